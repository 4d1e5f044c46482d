// Binding the results grid's rows to the results recordset, 5,000 threats of 10 found items each:
// the bind the results page does, and the bind with every row's items read (as if every row were
// expanded). No view, no window and no loop take part: what the window's loop stands still for
// while a grid fills on screen is bench/program/results-grid.sh's.
#include <benchmark/benchmark.h>

#include "components/grid/ResultsGrid.h"
#include "tests/components/grid/ResultsRecordsetBuilder.h"

namespace {

const ADODB::RecordsetPtr& Results() {
    static const ADODB::RecordsetPtr rs = [] {
        std::vector<vantrell::test::ResultsRow> rows;
        for (int i = 0; i < 5000; ++i) {
            vantrell::test::ResultsRow row{"Threat." + std::to_string(i), "High", "Remove", {}};
            for (int j = 0; j < 10; ++j) row.items.push_back("C:\\Folder" + std::to_string(i) + "\\file" + std::to_string(j) + ".exe");
            rows.push_back(std::move(row));
        }
        return vantrell::test::ResultsRecordsetOf(rows);
    }();
    return rs;
}

std::string Same(const std::string& s) { return s; }

void BM_BindGrid(benchmark::State& state) {
    const auto& rs = Results();
    for (auto _ : state) {
        vantrell::grid::ResultsGrid grid;
        grid.Bind(rs, Same);
        benchmark::DoNotOptimize(grid.Rows().data());
    }
}
BENCHMARK(BM_BindGrid)->Unit(benchmark::kMillisecond);

void BM_BindGridAndReadEveryItem(benchmark::State& state) {
    const auto& rs = Results();
    for (auto _ : state) {
        vantrell::grid::ResultsGrid grid;
        grid.Bind(rs, Same);
        size_t items = 0;
        for (size_t r = 0; r < grid.Rows().size(); ++r) items += grid.Items(r).size();
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_BindGridAndReadEveryItem)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
