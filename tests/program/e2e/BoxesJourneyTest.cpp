// The boxes as a person meets them on a real screen: each drawn with its text and buttons as the
// display server holds it, modal, titled and answered as it says; the outcome of applied actions
// is such a box; the finished scan stays behind the box about threats ignored before; a second
// start's box stays above the instance it activated, and its Ok ends that start.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/program/e2e/UserRoad.h"
#include "tests/support/RegistrySteps.h"

namespace vantrell::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kUserRun = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The share of a picture's pixels near a colour.
double ShareOf(const std::string& file, QColor colour) {
    const QImage picture = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) return 0;
    long hits = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (std::abs(qRed(p) - colour.red()) <= 24 && std::abs(qGreen(p) - colour.green()) <= 24 &&
                std::abs(qBlue(p) - colour.blue()) <= 24)
                ++hits;
        }
    return static_cast<double>(hits) / (picture.width() * picture.height());
}

// The boxes are drawn with OpenGL, as on a desktop without a graphics card.
class BoxesJourney : public e2e::Journey {
protected:
    BoxesJourney() : Journey(VirtualDisplay::Movies::OpenGl) {}

    // Whether the program's windows list a visible message box titled `title`.
    bool BoxWindowTitled(const std::string& title) {
        return Program().Ctl("windows").out.find("\tVantrellMessage\t" + title + "\tvisible\n") != std::string::npos;
    }
};

// "Saved." (Settings), "Sure?." (Tools > Start-up > Remove), "Not saved" (Privacy), the line
// about the missing updater (Update) and the quit dialog: each drawn on the screen, its window
// titled as the box, the keyboard back in the window once it is answered; Return takes the quit
// dialog's default, Cancel, and the program stays.
TEST_F(BoxesJourney, EveryBoxDrawsOnTheScreenAndAnswersAsItSays) {
    PutText(kUserRun, "Updater", "C:\\Acme\\updater.exe /silent");
    ASSERT_TRUE(Start());

    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.Press("main", "General"));
    ASSERT_TRUE(user.Press("main", "Save"));
    const e2e::Popup saved = user.WaitPopup("Vantrell.");
    EXPECT_EQ(saved.modal, "modal");
    EXPECT_TRUE(user.SeesDrawn(saved, "box-saved"));
    EXPECT_TRUE(BoxWindowTitled("Vantrell.")) << Program().Ctl("windows").out;
    ASSERT_TRUE(user.Key(saved.id, "Return"));
    ASSERT_TRUE(user.WaitClosed(saved));
    // Answered, the box gives the keyboard back to the window: Return presses Save again.
    ASSERT_TRUE(user.Key("main", "Return"));
    const e2e::Popup again = user.WaitPopup("Vantrell.");
    ASSERT_NE(again.id, saved.id);
    ASSERT_TRUE(user.Key(again.id, "Escape"));
    ASSERT_TRUE(user.WaitClosed(again));

    ASSERT_TRUE(user.Press("main", "Tools"));
    ASSERT_TRUE(user.Press("main", "Start-up"));
    ASSERT_TRUE(user.Press("main", "Updater"));
    ASSERT_TRUE(user.Press("main", "Remove"));
    const e2e::Popup sure = user.WaitPopup("Sure?.");
    EXPECT_TRUE(user.SeesDrawn(sure, "box-sure"));
    EXPECT_TRUE(BoxWindowTitled("Sure?.")) << Program().Ctl("windows").out;
    ASSERT_TRUE(user.Press(sure.id, "No"));
    ASSERT_TRUE(user.WaitClosed(sure));
    EXPECT_TRUE(ValueThere(kUserRun, "Updater"));

    // On a fresh machine this box reads ticked for a key that is missing: unticked, it cannot be
    // saved. The box has the layout of "Saved.": its (warning) sign beside the text.
    ASSERT_TRUE(user.Press("main", "Privacy"));
    ASSERT_TRUE(user.Press("main", "Browser"));
    ASSERT_TRUE(user.Press("main", "Do not complete typed addresses inline"));
    ASSERT_TRUE(user.Press("main", "Save"));
    const e2e::Popup notSaved = user.WaitPopup("Vantrell.");
    EXPECT_EQ(notSaved.message.rfind("Not saved:", 0), 0u) << notSaved.message;
    EXPECT_TRUE(user.SeesDrawn(notSaved, "box-not-saved"));
    EXPECT_GT(ShareOf((SnapFolder() / "e2e-box-not-saved-screen.png").string(), QColor(0xe0, 0xa2, 0x1b)), 0.01)
        << "the warning sign";
    ASSERT_TRUE(user.Key(notSaved.id, "Return"));
    ASSERT_TRUE(user.WaitClosed(notSaved));

    ASSERT_TRUE(user.Press("main", "Update"));
    const e2e::Popup update = user.WaitPopup("Vantrell.");
    EXPECT_EQ(update.message, "No updater is installed, so Vantrell cannot update itself.");
    EXPECT_TRUE(user.SeesDrawn(update, "box-no-updater"));
    ASSERT_TRUE(user.Key(update.id, "Escape"));
    ASSERT_TRUE(user.WaitClosed(update));

    ASSERT_TRUE(user.Press("main", "\u2715"));  // the title bar's close button
    const e2e::Popup quit = user.WaitPopup("Really Quit?");
    EXPECT_EQ(quit.modal, "modal");
    EXPECT_TRUE(user.SeesDrawn(quit, "box-really-quit"));
    ASSERT_TRUE(user.Key(quit.id, "Return"));
    ASSERT_TRUE(user.WaitClosed(quit));
    EXPECT_NE(Program().Ctl("windows").out.find("\tVantrellMainForm\tVantrell\tvisible\n"), std::string::npos);
    EXPECT_TRUE(user.WaitPage("Privacy", false));
    Quit();
}

// A threat always ignored before and another found: Proceed tells of the ignored one over the
// finished scan, and the results come after its Ok. Applied, the outcome is a modal box over the
// page the window went back to: a sidebar click waits for its Ok.
TEST_F(BoxesJourney, TheIgnoredThreatsAndTheOutcomeAreBoxesOverTheirPages) {
    PlantThreat();
    PutText("HKEY_LOCAL_MACHINE\\Software\\DialMate", "Number", "0900");
    machine.WriteFile("C:\\Program Files\\Vantrell\\IgList.lst", "Fictional.DialMate\x0eHigh\r\n");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(user.Press("main", "Scan now"));
    ASSERT_TRUE(user.WaitPage("Scan", false));
    ASSERT_TRUE(user.Press("main", "Start"));
    ASSERT_TRUE(user.WaitVar("scan", "_root.AbortScan", "Proceed"));
    ASSERT_TRUE(user.Press("scan", "Proceed"));

    const e2e::Popup told = user.WaitPopup("Ignored Threats Detected");
    ASSERT_FALSE(told.id.empty());
    EXPECT_TRUE(user.SeesDrawn(told, "box-ignored-threats"));
    user.ScreenSnap("ignored-threats-over-the-finished-scan");
    // Behind it the finished scan, not the scan page's start cards.
    EXPECT_TRUE(user.Shows("scan", "Proceed")) << user.Labels("scan");
    EXPECT_EQ(user.Page(), "Scan\tgrid hidden");
    ASSERT_TRUE(user.Press(told.id, "Ok"));
    ASSERT_TRUE(user.WaitClosed(told));
    ASSERT_TRUE(user.WaitPage("Results", true));
    const std::string grid = Program().Ctl("grid").out;
    EXPECT_NE(grid.find("\tVantrell.TestThreat\tLow\tAlways Ignore\tshown\n"), std::string::npos) << grid;
    EXPECT_NE(grid.find("\tFictional.DialMate\tHigh\tRemove\thidden\n"), std::string::npos) << grid;

    ASSERT_TRUE(user.Press("main", "Apply actions"));
    const e2e::Popup done = user.WaitPopup("Done");
    ASSERT_FALSE(done.id.empty());
    EXPECT_EQ(done.modal, "modal");
    EXPECT_TRUE(user.SeesDrawn(done, "box-done"));
    user.ScreenSnap("outcome-over-home");
    EXPECT_TRUE(user.WaitPage("Home", false));
    ASSERT_TRUE(user.Press("main", "Settings"));
    EXPECT_EQ(user.Page(), "Home\tgrid hidden");
    ASSERT_TRUE(user.Key(done.id, "Return"));
    ASSERT_TRUE(user.WaitClosed(done));
    ASSERT_TRUE(user.Press("main", "Settings"));
    EXPECT_TRUE(user.WaitPage("Settings", false));
    Quit();
}

// A second start while the program waits in the tray: the running one shows itself, the second's
// box stays above it and above windows raised over it, and a click on that box's Ok (at its place
// on the screen) ends the start.
TEST_F(BoxesJourney, ASecondStartsBoxStaysAboveTheRunningWindowAndItsOkEndsIt) {
    ASSERT_TRUE(Start(true, {"/STARTUP"}));
    RunningProgram second(machine, {}, false, &screen);
    ASSERT_TRUE(user.Until([&] {
        return Program().Ctl("windows").out.find("\tVantrellMainForm\tVantrell\tvisible\n") != std::string::npos;
    }, "the running window to show itself"));
    // The box, the one message box of the screen (335 x 140), and the running window (640 x 420).
    std::string box, running;
    int x = 0, y = 0;
    ASSERT_TRUE(user.Until([&] {
        std::istringstream ids(e2e::XDo(screen, "search --onlyvisible --class Vantrell"));
        for (std::string id; std::getline(ids, id);) {
            const QRect place = e2e::WindowRect(screen, id);
            if (place.size() == QSize(640, 420)) running = id;
            if (place.size() != QSize(335, 140)) continue;
            box = id;
            // Its one button, Ok, at the bottom right.
            x = place.x() + 335 - 10 - 42;
            y = place.y() + 140 - 10 - 14;
        }
        return !box.empty() && !running.empty();
    }, "the second start's box and the running window on the screen"));
    // The running window raised over the box once more, as when it shows itself a moment after
    // the box, while the mouse is away from both: nothing else happens on the screen, and the
    // box comes back above it.
    e2e::XDo(screen, "mousemove 1 1");
    e2e::XDo(screen, "windowraise " + running);
    e2e::XDo(screen, "mousemove " + std::to_string(x) + " " + std::to_string(y));
    // A click on the Ok of the box on top; once more while the start has not ended (its movie may
    // not take clicks yet when its window first shows).
    std::string under;
    const bool ended = user.Until([&] {
        // The box may be gone already while the second start is still ending.
        if (second.Ended()) return true;
        under = e2e::XDo(screen, "getmouselocation --shell");
        if (under.find("WINDOW=" + box + "\n") == std::string::npos) return false;
        e2e::XDo(screen, "click 1");
        for (int i = 0; i < 20 && !second.Ended(); ++i) std::this_thread::sleep_for(50ms);
        return second.Ended();
    }, "the second start to end at a click on its box's Ok, the box above every window");
    if (!ended) {
        const auto at = under.find("WINDOW=");
        const std::string window = at == std::string::npos ? "" : under.substr(at + 7, under.find('\n', at) - at - 7);
        ADD_FAILURE() << "the box " << box << ", its Ok at " << x << "," << y << "; under the pointer " << window
                      << ": " << e2e::XDo(screen, "getwindowname " + window) << e2e::XDo(screen, "getwindowgeometry " + window)
                      << RunShellCommand("DISPLAY=" + screen.Name() + " XAUTHORITY=" + e2e::Quote(screen.Authority()) +
                                         " xwininfo -root -children 2>&1").out;
    }
    EXPECT_TRUE(second.EndsWell());
    Quit();
}

}  // namespace
}  // namespace vantrell::test
