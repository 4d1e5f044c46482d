// Reading every chapter of a results recordset of 5,000 threats with 10 found items each: through
// the recordset's indexed lookup, and through a walk of every child row per parent (how chapters
// were found before), over the same rows in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "components/Recordset.h"
#include "tests/components/grid/ResultsRecordsetBuilder.h"

namespace {

// 5,000 parents of 10 items make 50,000 child rows.
constexpr int kThreats = 5000;
constexpr int kItems = 10;

// Built once on the first call and shared by both benchmarks, so they read the same rows.
const ADODB::RecordsetPtr& Results() {
    static const ADODB::RecordsetPtr rs = [] {
        std::vector<vantrell::test::ResultsRow> rows;
        for (int i = 0; i < kThreats; ++i) {
            vantrell::test::ResultsRow row{"Threat." + std::to_string(i), "High", "Remove", {}};
            for (int j = 0; j < kItems; ++j)
                row.items.push_back("C:\\Folder" + std::to_string(i) + "\\file" + std::to_string(j) + ".exe");
            rows.push_back(std::move(row));
        }
        return vantrell::test::ResultsRecordsetOf(rows);
    }();
    return rs;
}

// The child rows as the recordset keeps them: ItemID, SubItem.
const std::vector<std::vector<ADODB::Variant>>& ChildRows() {
    // Flattened in parent order, one pair per child row, 50,000 in all; built once on the first
    // call, outside the timing.
    static const std::vector<std::vector<ADODB::Variant>> rows = [] {
        std::vector<std::vector<ADODB::Variant>> all;
        const ADODB::RecordsetPtr& rs = Results();
        for (long r = 0; r < rs->RecordCount(); ++r) {
            const ADODB::RecordsetPtr items = rs->Cell(r, 4).AsRecordset();
            for (long i = 0; i < items->RecordCount(); ++i) all.push_back({items->Cell(i, 0), items->Cell(i, 1)});
        }
        return all;
    }();
    return rows;
}

void BM_ReadEveryChapterIndexed(benchmark::State& state) {
    const ADODB::RecordsetPtr& rs = Results();
    for (auto _ : state) {
        size_t text = 0;
        for (long r = 0; r < rs->RecordCount(); ++r) {
            // Column 4 of each parent is opened as its own recordset of that parent's items.
            const ADODB::RecordsetPtr items = rs->Cell(r, 4).AsRecordset();
            for (long i = 0; i < items->RecordCount(); ++i) text += items->Cell(i, 1).AsText().size();
        }
        benchmark::DoNotOptimize(text);
        // Both benchmarks report this total, so equal counters show they read the same text.
        state.counters["text"] = static_cast<double>(text);
    }
}
BENCHMARK(BM_ReadEveryChapterIndexed)->Unit(benchmark::kMillisecond);

void BM_ReadEveryChapterLinear(benchmark::State& state) {
    const ADODB::RecordsetPtr& rs = Results();
    const auto& children = ChildRows();
    for (auto _ : state) {
        size_t text = 0;
        for (long r = 0; r < rs->RecordCount(); ++r) {
            // Column 0 of the parent is compared with column 0 of every child row: 5,000 parents
            // times 50,000 rows is 250 million comparisons, hence the single iteration below.
            const ADODB::Variant key = rs->Cell(r, 0);
            std::vector<size_t> rows;
            for (size_t i = 0; i < children.size(); ++i)
                if (children[i][0] == key) rows.push_back(i);
            for (size_t i : rows) text += children[i][1].AsText().size();
        }
        benchmark::DoNotOptimize(text);
        state.counters["text"] = static_cast<double>(text);
    }
}
BENCHMARK(BM_ReadEveryChapterLinear)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
