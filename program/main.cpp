// Vantrell: the main window with its movies. The start-up sequence builds on this.
#include <QApplication>

#include "program/platform/ProgramFolder.h"
#include "program/platform/ProgramPlatform.h"
#include "program/platform/frmMain.h"

int main(int argc, char** argv) {
    vantrell::program::PrepareProcess();
    QApplication app(argc, argv);
    vantrell::program::ProgramPlatform platform(app);
    vantrell::program::frmMain main(vantrell::program::ProgramFolder());
    main.LoadMovies();
    QObject::connect(&main, &vantrell::program::frmMain::closeRequested, &app, &QApplication::quit);
    platform.StartAutomation(main, [&app] { app.quit(); });
    platform.Show(main);
    return app.exec();
}
