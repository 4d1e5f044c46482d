// Setting 100,000 variables of the main movie on the Qt player, as a scan's progress does, up to
// the movie having seen the last value.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QQuickWindow>

#include "components/player/QuickPlayer.h"
#include "components/qtui/UiLoop.h"
#include "os/Machine.h"
#include "os/MachineSetup.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
    Setup() {
        // The final 0 keeps a platform already set in the environment; only an unset one becomes
        // offscreen.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The software renderer must be chosen before any window exists.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // Static because QApplication keeps referring to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        vantrell::ui::AttachMessageQueue();
        // The process id keeps simultaneous runs from sharing or deleting each other's machine
        // folder.
        folder = fs::temp_directory_path() / ("vantrell-bench-player-" + std::to_string(getpid()));
        win::InitMachine(folder, {});
        win::UseMachine(folder);
        const fs::path movies = fs::path(VANTRELL_SOURCE_DIR) / "resources" / "movies";
        const fs::path target = folder / "drive_c" / "Program Files" / "Vantrell";
        fs::create_directories(target);
        fs::copy(movies, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        form = new QWidget();
        hosted = new vantrell::ui::HostedWindow(form, "BenchForm", 0, "Bench");
        player = new vantrell::player::QuickPlayer(form, hosted->Hwnd());
        player->Widget()->resize(640, 420);
        player->LoadMovie(0, "C:\\Program Files\\Vantrell\\Main.swf");
        form->resize(640, 420);
        form->show();
    }
    ~Setup() {
        std::error_code ec;
        // The error_code overload lets a failed removal pass silently instead of throwing during
        // exit.
        fs::remove_all(folder, ec);
    }
    QApplication* app;
    fs::path folder;
    QWidget* form;
    vantrell::ui::HostedWindow* hosted;
    vantrell::player::QuickPlayer* player;
};

// Function-local static, so the application, machine folder and player are built once, on the
// first benchmark call and outside its timed loop, and torn down at program exit.
Setup& Get() {
    static Setup setup;
    return setup;
}

void BM_SetVariables100k(benchmark::State& state) {
    Setup& s = Get();
    const char* names[] = {"_root.NumOfScans_N", "_root.LastScan_D", "_root.NumOfInfItems_N", "_root.DefFile_N"};
    for (auto _ : state) {
        // i % 4 cycles the four names, so each gets 25,000 writes; the last, 99999, goes to
        // _root.DefFile_N.
        for (int i = 0; i < 100000; ++i) s.player->SetVariable(names[i % 4], std::to_string(i));
        vantrell::ui::WaitMs(20);  // one frame: the movie takes the last values and draws
        benchmark::DoNotOptimize(s.player->GetVariable("_root.NumOfScans_N"));
    }
}
// Five fixed iterations, each 100,000 writes plus the wait, reported in milliseconds.
BENCHMARK(BM_SetVariables100k)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
