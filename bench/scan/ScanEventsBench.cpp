// The cost of raising a scan event: with no sink advised (the memory check's engine) and with one
// sink that does nothing, for an event without arguments, with a text and with three numbers.
#include <benchmark/benchmark.h>

#include "bench/support/QuietScanSink.h"
#include "engine/scan/ScanEngineObject.h"
#include "os/com/ComEvents.h"

namespace {

// Only the two events the text and found benchmarks raise are overridden; ScanFinished, raised by
// the first benchmark, keeps the inherited handler that does nothing.
class NullSink final : public vantrell::bench::QuietScanSink {
public:
    HRESULT CurrentScannedFileFolder(std::string* s) override {
        // DoNotOptimize on the size forces the handler to read the text it was given, so the
        // compiler cannot reduce the call to nothing.
        benchmark::DoNotOptimize(s->size());
        return win::S_OK;
    }
    HRESULT SpyFileFolderFound(win::LONG* r, std::int16_t*, std::int16_t*) override {
        benchmark::DoNotOptimize(*r);
        return win::S_OK;
    }
};

// With withSink false the engine object has no advised sink, so a raise measures the cost with
// nobody listening. With true, one NullSink is advised on the engine's event interface, and the
// destructor unadvises it with the cookie AdviseSink filled in.
struct Source {
    explicit Source(bool withSink) {
        if (!withSink) return;
        sink = win::MakeComObject<NullSink>();
        win::AdviseSink(static_cast<engine::_ScanEngine*>(object.Get()), engine::__ScanEngine::kIid, sink.Get(), &cookie);
    }
    ~Source() {
        if (sink) win::UnadviseSink(static_cast<engine::_ScanEngine*>(object.Get()), engine::__ScanEngine::kIid, cookie);
    }
    // Member initializers run before the constructor body, so the engine object already exists
    // when AdviseSink is called on it.
    win::ComPtr<ScanEngineObject> object = win::MakeComObject<ScanEngineObject>();
    win::ComPtr<NullSink> sink;
    win::DWORD cookie = 0;
};

void BM_RaiseNoArguments(benchmark::State& state) {
    Source s(state.range(0) != 0);
    for (auto _ : state) s.object->Inner().RaiseScanFinished();
}
// Arg 0 raises with no sink and Arg 1 with one; ArgName labels the two runs "sink:0" and "sink:1".
BENCHMARK(BM_RaiseNoArguments)->ArgName("sink")->Arg(0)->Arg(1);

void BM_RaiseText(benchmark::State& state) {
    Source s(state.range(0) != 0);
    const std::string path = "C:\\Documents and Settings\\user\\Application Data\\Some Vendor\\file.dat";
    for (auto _ : state) s.object->Inner().RaiseCurrentScannedFileFolder(path);
}
BENCHMARK(BM_RaiseText)->ArgName("sink")->Arg(0)->Arg(1);

void BM_RaiseFound(benchmark::State& state) {
    Source s(state.range(0) != 0);
    // Three fixed numbers, so every iteration delivers the same arguments.
    for (auto _ : state) s.object->Inner().RaiseSpyFileFolderFound(3, 29, 1);
}
BENCHMARK(BM_RaiseFound)->ArgName("sink")->Arg(0)->Arg(1);

}  // namespace
BENCHMARK_MAIN();
