// Vantrell: the main window with its movies, started and ended by the shell.
#include <QApplication>
#include <string>

#include "os/com/ComApartment.h"
#include "program/platform/ProgramPlatform.h"
#include "program/platform/StartupWarmUp.h"
#include "program/app/ProgramParts.h"

namespace {

// The argument text after the program's own name, as one text.
std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vantrell;
    platform::PrepareProcess();
    QApplication app(argc, argv);
    // Windows let go through deleteLater are deleted by the loop; a program that ends during its
    // start-up never runs it, so what is left goes here, after everything else.
    struct DeleteLeftWindows {
        ~DeleteLeftWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    } deleteLeftWindows;
    platform::StartupWarmUp warmUp;
    platform::ProgramPlatform platform(app);
    win::CoInitialize(nullptr);

    shell::ProgramParts parts(app, platform);
    return parts.Run(CommandLine(argc, argv));
}
