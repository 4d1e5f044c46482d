// A whole deep scan as the program runs it: the definitions loaded through the machine's
// registered Engine.dll, then a deep scan of the registry, the cookies and the files and folders
// with the content walk, on the calling thread, with a listener that takes every event as the scan
// page does. Alternates the definition folders given, RUNS times each.
//   bench_scan_DeepScan MACHINE RUNS TREE FOLDER...
// FOLDER is a Windows folder ending in "\" holding Def1.vd1 and Def2.vd1; TREE is the name of a
// folder under the Windows folder whose every file the scan must announce. Before the timed runs,
// a run of each folder counts the files of TREE it announced; each timed run must deliver as many
// events as that run. Prints per folder "<median ms> <median ms of the loading> <file and folder
// events> <registry events> <files of TREE>".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "bench/support/PageListener.h"
#include "engine/EngineInterfaces.h"
#include "os/com/ComApartment.h"
#include "os/com/ComError.h"
#include "os/com/ComEvents.h"
#include "os/com/ComRegistration.h"
#include "os/machine/Machine.h"

namespace {

using Clock = std::chrono::steady_clock;

// Also counts the files of the tree it is told of.
class TreeListener final : public vantrell::bench::PageListener {
public:
    explicit TreeListener(const std::string& tree)
        : tree_("\\" + tree + "\\"),
          file_("\\\\" + tree + "\\\\g[0-9]+\\\\f[0-9]+\\\\[pd][0-9]+\\.(exe|dll|txt)$") {}
    HRESULT CurrentScannedFileFolder(std::string* s) override {
        if (s->find(tree_) != std::string::npos && std::regex_search(*s, file_)) ++treeFiles;
        return PageListener::CurrentScannedFileFolder(s);
    }
    long treeFiles = 0;

private:
    std::string tree_;
    std::regex file_;
};

template <class I>
win::ComPtr<I> Create(const win::CLSID& clsid) {
    win::ComPtr<I> object;
    win::CheckHResult(win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, win::IidOf<I>(), object.Out()));
    return object;
}

struct Run {
    double ms = 0, loadMs = 0;
    long files = 0, regItems = 0, treeFiles = 0;
};

double Since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

void Set(win::HRESULT (engine::_ScanEngine::*put)(win::VARIANT_BOOL*), engine::_ScanEngine* scan, bool value) {
    win::VARIANT_BOOL v = value ? win::VARIANT_TRUE : win::VARIANT_FALSE;
    win::CheckHResult((scan->*put)(&v));
}

Run Scan(std::string folder, vantrell::bench::PageListener& listener) {
    Run run;
    const auto start = Clock::now();
    auto loader = Create<engine::_LoadingEngine>(engine::kClsidLoadingEngine);
    win::CheckHResult(loader->put_DataBasePath(&folder));
    win::VARIANT_BOOL ignored = 0;
    win::CheckHResult(loader->IntializeDB(&ignored));
    run.loadMs = Since(start);
    auto scan = Create<engine::_ScanEngine>(engine::kClsidScanEngine);
    win::DWORD cookie = 0;
    win::CheckHResult(win::AdviseSink(scan.Get(), engine::__ScanEngine::kIid, &listener, &cookie));
    using S = engine::_ScanEngine;
    for (auto put : {&S::put_IsScanReg, &S::put_IsScanCookies, &S::put_IsScanFilesFolders, &S::put_IsAdvanced,
                     &S::put_IsDeepMode})
        Set(put, scan.Get(), true);
    std::vector<vantrell::DB_THREAT> infected;
    ADODB::RecordsetPtr results;
    win::CheckHResult(scan->StartScan(&infected, &results));
    run.ms = Since(start);
    win::UnadviseSink(scan.Get(), engine::__ScanEngine::kIid, cookie);
    if (!results) throw std::runtime_error("the definitions in " + folder + " did not load");
    run.files = listener.scanned;
    run.regItems = listener.regItems;
    return run;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[(v.size() - 1) / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: bench_scan_DeepScan MACHINE RUNS TREE FOLDER...\n";
        return 2;
    }
    win::UseMachine(argv[1]);
    const int runs = std::stoi(argv[2]);
    const std::string tree = argv[3];
    const std::vector<std::string> folders(argv + 4, argv + argc);
    win::CheckHResult(win::CoInitialize(nullptr));
    std::vector<Run> checked;
    for (const auto& folder : folders) {
        const auto listener = win::MakeComObject<TreeListener>(tree);
        checked.push_back(Scan(folder, *listener.Get()));
        checked.back().treeFiles = listener->treeFiles;
    }
    std::vector<std::vector<double>> ms(folders.size()), loadMs(folders.size());
    for (int r = 0; r < runs; ++r) {
        for (std::size_t f = 0; f < folders.size(); ++f) {
            const auto listener = win::MakeComObject<vantrell::bench::PageListener>();
            const Run run = Scan(folders[f], *listener.Get());
            if (run.files != checked[f].files || run.regItems != checked[f].regItems) {
                std::cerr << "a scan with " << folders[f] << " delivered " << run.files << " and " << run.regItems
                          << " events, not " << checked[f].files << " and " << checked[f].regItems << "\n";
                return 1;
            }
            ms[f].push_back(run.ms);
            loadMs[f].push_back(run.loadMs);
        }
    }
    for (std::size_t f = 0; f < folders.size(); ++f)
        std::printf("%.0f %.0f %ld %ld %ld\n", Median(ms[f]), Median(loadMs[f]), checked[f].files, checked[f].regItems,
                    checked[f].treeFiles);
    win::CoUninitialize();
    return 0;
}
