#pragma once
// One QApplication for a test program, on Qt's offscreen platform unless the caller chose one.
#include <QApplication>
#include <cstdlib>

namespace vantrell::test {

inline QApplication& QtTestApp() {
    static int argc = 1;
    static char name[] = "vantrell-test";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace vantrell::test
