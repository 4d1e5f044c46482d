// A person's own hand on a screen without a window manager (the journeys' screens have none): the
// window system's clicks and keys (xdotool, through the X server as a mouse and a keyboard give
// them), and the pointer as the server shows it. Nobody but the program decides there which
// window takes the keys and which cursor a window shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/program/e2e/UserRoad.h"
#include "tests/support/RegistrySteps.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace vantrell::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRunLM = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kSchedule = "HKEY_CURRENT_USER\\Software\\Vantrell\\Settings\\Schedule Settings";

class ScreenHandJourney : public e2e::Journey {
protected:
    void TearDown() override {
        if (display_ != nullptr) XCloseDisplay(display_);
        display_ = nullptr;
    }

    // The centre of the control of `movie` that shows `label` on the screen, once it shows and
    // stands still (an alert slides in).
    std::pair<int, int> Where(const std::string& movie, const std::string& label) {
        std::pair<int, int> at{-1, -1}, before{-2, -2};
        user.Until([&] {
            const ProgramRun run = Program().Ctl("where " + e2e::Quote(movie) + " " + e2e::Quote(label));
            std::istringstream in(run.out);
            before = at;
            if (run.code != 0 || !(in >> at.first >> at.second)) at = {-1, -1};
            if (at.first >= 0 && at == before) return true;
            std::this_thread::sleep_for(150ms);
            return false;
        }, label + " on " + movie + " standing still");
        return at;
    }
    // The pointer moved to the control showing `label` and a click of the left button there.
    [[nodiscard]] bool Click(const std::string& movie, const std::string& label) {
        const auto [x, y] = Where(movie, label);
        return x >= 0 &&
               e2e::XDoRun(screen, "mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1").code == 0;
    }
    [[nodiscard]] bool PointTo(int x, int y) {
        return e2e::XDoRun(screen, "mousemove --sync " + std::to_string(x) + " " + std::to_string(y)).code == 0;
    }

    // The cursor the server shows now, as its size, hot spot and pixels.
    std::string Cursor() {
        if (display_ == nullptr) {
            setenv("XAUTHORITY", screen.Authority().c_str(), 1);
            display_ = XOpenDisplay(screen.Name().c_str());
            if (display_ == nullptr) return "no display";
        }
        XFixesCursorImage* image = XFixesGetCursorImage(display_);
        if (image == nullptr) return "no cursor";
        std::ostringstream out;
        out << image->width << "x" << image->height << " at " << image->xhot << "," << image->yhot << ":";
        for (int i = 0; i < image->width * image->height; ++i) out << " " << (image->pixels[i] & 0xFFFFFFFFul);
        XFree(image);
        return out.str();
    }
    // The cursor over the point once the server has moved the pointer there.
    std::string CursorAt(int x, int y) {
        if (!PointTo(x, y)) return "the pointer did not move";
        return Cursor();
    }

    // The start-up shield's alert about a new Run value, once it comes (the value is put again
    // until the shields, which start after the automation answers, report it).
    e2e::Popup RunValueAlert(const std::string& file) {
        e2e::Popup found;
        user.Until([&] {
            PutText(kRunLM, "Hand", "C:\\" + file);
            for (const auto end = std::chrono::steady_clock::now() + 2s; found.id.empty() && std::chrono::steady_clock::now() < end;
                 std::this_thread::sleep_for(50ms))
                for (const e2e::Popup& popup : user.Popups())
                    if (popup.kind == "alert" && popup.message.find(file) != std::string::npos) found = popup;
            if (found.id.empty()) DeleteValue(kRunLM, "Hand");
            return !found.id.empty();
        }, "an alert about " + file);
        return found;
    }

private:
    Display* display_ = nullptr;
};

// Remove in the ignore list disables the button under the pointer and rebuilds the list: the page
// lets the pointer go, and the window still shows the arrow, not the screen's bare cross.
TEST_F(ScreenHandJourney, ThePointerOverThePageStaysTheProgramsOwnAfterAListsRemove) {
    machine.WriteFile("C:\\Program Files\\Vantrell\\IgList.lst", "Adware.Cool\x0ELow\r\nSpy.Keylog\x0EHigh\r\n");
    ASSERT_TRUE(Start());
    // Nothing of the program lies in the screen's top left corner: the screen's own cursor.
    const std::string bare = CursorAt(2, 2);
    ASSERT_TRUE(Click("main", "Settings"));
    ASSERT_TRUE(Click("main", "Ignored"));
    ASSERT_TRUE(Click("main", "Adware.Cool"));
    const auto [x, y] = Where("main", "Remove");
    EXPECT_TRUE(CursorAt(x, y) != bare) << "the screen's bare cross on Remove before the click";
    ASSERT_TRUE(Click("main", "Remove"));
    ASSERT_TRUE(user.Until([&] { return !user.Shows("main", "Adware.Cool"); }, "the entry removed"));
    EXPECT_TRUE(user.Shows("main", "Spy.Keylog"));
    EXPECT_TRUE(Cursor() != bare) << "the screen's bare cross on Remove after the click";
    EXPECT_TRUE(CursorAt(x - 200, y - 120) != bare) << "the screen's bare cross over the list";
    user.ScreenSnap("hand-after-remove");
    Quit();
}

// An alert answered by a click gives the keyboard back to the main window that had it: the keys
// typed next go on with the schedule there.
TEST_F(ScreenHandJourney, KeysGoBackToTheMainWindowAfterAnAlertIsAnsweredByAClick) {
    PutText("HKEY_CURRENT_USER\\Software\\Vantrell\\Settings\\System Shields", "Is StartUp Shield Enabled", "True");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Click("main", "Settings"));
    ASSERT_TRUE(Click("main", "Schedule"));
    ASSERT_TRUE(Click("main", "Daily"));
    const e2e::Popup alert = RunValueAlert("hand.exe");
    ASSERT_FALSE(alert.id.empty());
    user.ScreenSnap("hand-alert-waiting");
    ASSERT_TRUE(Click(alert.id, "Block"));
    ASSERT_TRUE(user.WaitClosed(alert));
    EXPECT_TRUE(user.Until([] { return !ValueThere(kRunLM, "Hand"); }, "the change undone"));

    // From "Daily": "Weekly", "Monthly", the hour, the minute; then "AM", "PM" and Save.
    ASSERT_EQ(e2e::XDoRun(screen, "key --delay 80 Tab Tab Tab 9 Tab 4 5 Tab Tab Tab Return").code, 0);
    const e2e::Popup saved = user.WaitPopup("Vantrell.");
    ASSERT_FALSE(saved.id.empty());
    ASSERT_TRUE(Click(saved.id, "Ok"));
    ASSERT_TRUE(user.WaitClosed(saved));
    using namespace std::string_literals;
    EXPECT_EQ(TypedValueText(kSchedule, "Hour"), "1:9\0"s);
    EXPECT_EQ(TypedValueText(kSchedule, "Minute"), "1:45\0"s);
    Quit();
}

}  // namespace
}  // namespace vantrell::test
