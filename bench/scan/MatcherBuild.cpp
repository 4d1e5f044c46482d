// What building the registry scan's field-12 matcher costs by the number of texts it holds: made-up
// texts as the every-field mix of bench/support/definitions.sh writes them (half class ids, half names), upper case as the
// scan makes them. For 4,096 to 65,536 texts prints the best of five builds (and the first, on memory not yet used), its time per byte of
// text and what the matcher keeps allocated.
//   bench_scan_MatcherBuild
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/scan/MultiPatternMatcher.h"

namespace {

// Bytes allocated now, large blocks (mapped on their own) included.
size_t Held() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace

int main() {
    for (size_t count = 4096; count <= 65536; count *= 2) {
        std::mt19937 rng(43);
        std::vector<std::string> texts;
        size_t bytes = 0;
        for (size_t i = 0; i < count; ++i) {
            char text[64];
            if (i % 2 == 0)
                std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%04X%08X}", static_cast<unsigned>(rng()),
                              static_cast<unsigned>(rng() & 0xFFFF), static_cast<unsigned>(rng() & 0xFFFF),
                              static_cast<unsigned>(rng() & 0xFFFF), static_cast<unsigned>(rng() & 0xFFFF),
                              static_cast<unsigned>(rng()));
            else
                std::snprintf(text, sizeof text, "BENCHTOOLBAR%zu SEARCH HELPER", i);
            texts.push_back(text);
            bytes += texts.back().size();
        }
        double best = 1e30, first = 0;
        size_t kept = 0;
        for (int run = 0; run < 5; ++run) {
            const size_t before = Held();
            const auto start = std::chrono::steady_clock::now();
            vantrell::MultiPatternMatcher matcher(texts);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            best = std::min(best, ms);
            if (run == 0) first = ms;
            kept = Held() - before;
        }
        std::printf("Build %6zu texts, %8zu bytes: %7.2f ms (the first %7.2f ms), %5.1f ns a byte; keeps %6.1f MB, "
                    "%5.1f bytes a byte of text\n",
                    count, bytes, best, first, best * 1e6 / static_cast<double>(bytes), static_cast<double>(kept) / 1e6,
                    static_cast<double>(kept) / static_cast<double>(bytes));
    }
    return 0;
}
