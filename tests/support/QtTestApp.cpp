#include "tests/support/QtTestApp.h"

#include <cstdlib>

#include "tests/support/TestHome.h"

namespace vantrell::test {

QApplication& QtTestApp() {
    static int argc = 1;
    static char name[] = "vantrell-test";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    UseTestHome();
    // Lives as long as the test program, as the program's own does.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace vantrell::test

// Fontconfig keeps its cache, which Qt fills, until the process ends: not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
