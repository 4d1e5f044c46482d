// The least a scan's "current file" events cost enginectl, whatever the scan does to find them:
// each event's text made from its folder and its name, handed to enginectl's own printer through
// its event interface, and printed into a file. No definitions, no probe, no engine: what is left
// of a scan's time when everything but its events is free.
//   bench_scan_EventFloor EVENTS OUT RUNS
// EVENTS is what `enginectl scan` printed; its "event CurrentScannedFileFolder" lines give the texts,
// in their order. OUT is written RUNS times (removed before each run's clock starts) and must come
// out as those lines, byte for byte. Prints "<median ms> <events> <bytes>".
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/enginectl/PrintingSink.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kHead = "event CurrentScannedFileFolder\t";

struct Text {
    std::string_view folder;  // up to the last backslash, without it
    std::string_view name;
};

std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return std::move(all).str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: bench_scan_EventFloor EVENTS OUT RUNS\n";
        return 2;
    }
    const std::string events = ReadAll(argv[1]);
    const char* const out = argv[2];
    const int runs = std::max(1, std::atoi(argv[3]));
    std::vector<Text> texts;
    std::string expected;
    for (std::size_t at = 0; at < events.size();) {
        std::size_t end = events.find('\n', at);
        if (end == std::string::npos) end = events.size();
        const std::string_view line(events.data() + at, end - at);
        at = end + 1;
        if (line.substr(0, kHead.size()) != kHead) continue;
        const std::string_view text = line.substr(kHead.size());
        const std::size_t slash = text.rfind('\\');
        if (slash == std::string_view::npos) {
            texts.push_back({{}, text});
        } else {
            texts.push_back({text.substr(0, slash), text.substr(slash + 1)});
        }
        expected.append(line).push_back('\n');
    }
    if (texts.empty()) {
        std::cerr << "no \"current file\" events in " << argv[1] << "\n";
        return 1;
    }
    std::vector<double> took;
    for (int run = 0; run < runs; ++run) {
        ::unlink(out);
        const int fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) {
            std::perror(out);
            return 1;
        }
        const auto start = Clock::now();
        {
            auto printer = win::MakeComObject<PrintingSink>(fd);
            engine::__ScanEngine* const sink = printer.Get();
            std::string text;
            for (const Text& t : texts) {
                text.assign(t.folder);
                if (t.folder.data() != nullptr) text.push_back('\\');
                text.append(t.name);
                sink->CurrentScannedFileFolder(&text);
            }
            printer->Flush();
        }
        took.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        ::close(fd);
        if (ReadAll(out) != expected) {
            std::cerr << out << " does not hold the events' lines\n";
            return 1;
        }
    }
    ::unlink(out);
    std::sort(took.begin(), took.end());
    std::printf("%.0f %zu %zu\n", took[took.size() / 2], texts.size(), expected.size());
    return 0;
}
