// The tooltip class over a window: its one tooltip window, its properties before and after Create,
// the parents it refuses and its two times; and the tip drawn through Qt over a Qt window.
#include "program/platform/CTooltip.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "components/popups/ToolTipWindow.h"
#include "components/qtui/HostedWindow.h"
#include "components/qtui/UiLoop.h"
#include "os/processes/Threads.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestMachine.h"

namespace vantrell::platform {
namespace {

using Clock = std::chrono::steady_clock;

// The tooltip windows of this thread.
std::vector<win::HWND> TooltipWindows() {
    std::vector<win::HWND> found;
    win::EnumThreadWindows(
        win::GetCurrentThreadId(),
        [](win::HWND hwnd, win::LPARAM list) {
            // The vector's address travels through the LPARAM, and returning TRUE keeps the walk
            // going over every window of this thread.
            if (win::WindowClassName(hwnd) == win::TOOLTIPS_CLASS)
                reinterpret_cast<std::vector<win::HWND>*>(list)->push_back(hwnd);
            return win::TRUE;
        },
        reinterpret_cast<win::LPARAM>(&found));
    return found;
}

win::HWND OnlyTooltip() {
    const auto windows = TooltipWindows();
    // This is 0 both when there is no tooltip and when there is more than one, so checks on it
    // also catch a leaked second window.
    return windows.size() == 1 ? windows.front() : 0;
}

bool PumpUntil(const std::function<bool()>& done) {
    // Waits in 10 ms steps, running events after each, until done holds. It gives false after 60
    // s.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 10, win::QS_ALLINPUT);
        win::DoEvents();
    }
    return true;
}

// When the control showed and hid its tip, and what it showed.
class TimingView : public win::ToolTipView {
public:
    // Every tip measures 100 by 20, so placement never depends on measuring text.
    win::SIZE Measure(const win::ToolTipLook&) override { return win::SIZE{100, 20}; }
    void Show(win::HWND, const win::ToolTipLook& look, const win::RECT&) override {
        // Only the first show sets shownAt, so timings refer to the first appearance; last keeps
        // the most recent look.
        if (shows++ == 0) shownAt = Clock::now();
        last = look;
    }
    void Hide(win::HWND) override { hiddenAt = Clock::now(); }
    int shows = 0;
    win::ToolTipLook last;
    Clock::time_point shownAt, hiddenAt;
};

class CTooltipTest : public ::testing::Test {
protected:
    // A plain owner window class is registered, and the recording view is installed before the
    // owner exists. TearDown puts the previous view back.
    void SetUp() override {
        win::WNDCLASSEX wc;
        wc.lpfnWndProc = win::DefWindowProc;
        wc.lpszClassName = "TooltipOwner";
        win::RegisterClassEx(&wc);
        previous_ = win::SetToolTipView(view_);
        owner_ = Window();
        ASSERT_NE(owner_, 0u);
    }
    void TearDown() override { win::SetToolTipView(previous_); }
    static win::HWND Window() {
        return win::CreateWindowEx(0, "TooltipOwner", "", win::WS_POPUP, 10, 10, 200, 40, 0, nullptr, nullptr, nullptr);
    }
    // Reads one stored time (initial or autopop) from the only tooltip window, as the window
    // itself holds it.
    win::LRESULT Delay(win::WPARAM which) { return win::SendMessage(OnlyTooltip(), win::TTM_GETDELAYTIME, which, 0); }

    test::TestMachine machine_;
    std::shared_ptr<TimingView> view_ = std::make_shared<TimingView>();
    std::shared_ptr<win::ToolTipView> previous_;
    win::HWND owner_ = 0;
};

TEST_F(CTooltipTest, OneTooltipWindowFromCreateToDestroy) {
    {
        CTooltip tip;
        EXPECT_TRUE(TooltipWindows().empty());
        // Before Create there is no window, and the defaults are a 500 ms delay and 5000 ms
        // visible time.
        EXPECT_EQ(tip.DelayTime(), 500);
        EXPECT_EQ(tip.VisibleTime(), 5000);

        ASSERT_TRUE(tip.Create(owner_));
        const win::HWND first = OnlyTooltip();
        ASSERT_NE(first, 0u);
        // One tool is registered for the owner, and the default style has no balloon bit.
        EXPECT_EQ(win::SendMessage(first, win::TTM_GETTOOLCOUNT, 0, 0), 1);
        EXPECT_EQ(static_cast<win::DWORD>(win::GetWindowLong(first, win::GWL_STYLE)) & win::TTS_BALLOON, 0u);

        // Create again replaces the window; the style and times it reads are the new ones.
        tip.SetStyle(1);
        tip.SetDelayTime(250);
        tip.SetVisibleTime(7000);
        // Style 1 gives TTS_BALLOON on the new window.
        ASSERT_TRUE(tip.Create(owner_));
        EXPECT_FALSE(win::IsWindow(first));
        const win::HWND second = OnlyTooltip();
        ASSERT_NE(second, 0u);
        EXPECT_NE(static_cast<win::DWORD>(win::GetWindowLong(second, win::GWL_STYLE)) & win::TTS_BALLOON, 0u);
        EXPECT_EQ(Delay(win::TTDT_INITIAL), 250);
        EXPECT_EQ(Delay(win::TTDT_AUTOPOP), 7000);

        tip.Destroy();
        EXPECT_TRUE(TooltipWindows().empty());
        tip.Destroy();  // twice is harmless
        ASSERT_TRUE(tip.Create(owner_));
    }
    // The end of the object takes its window along.
    EXPECT_TRUE(TooltipWindows().empty());
}

TEST_F(CTooltipTest, PropertiesSetBeforeAndAfterCreate) {
    // The cursor is put inside the owner, which spans 10 to 210 across and 10 to 50 down, so the
    // mouse move can show the tip.
    win::SetCursorPos(50, 30);
    CTooltip tip;
    tip.SetTipText("Before");
    tip.SetTitle("Title before");
    tip.SetIcon(win::TTI_INFO);
    tip.SetForeColor(win::RGB(10, 20, 30));
    tip.SetDelayTime(20);
    ASSERT_TRUE(tip.Create(owner_));

    // Times set after Create wait for the next one; the others reach the tip at once.
    tip.SetDelayTime(9000);
    tip.SetVisibleTime(9000);
    EXPECT_EQ(Delay(win::TTDT_INITIAL), 20);
    EXPECT_EQ(Delay(win::TTDT_AUTOPOP), 5000);
    tip.SetTipText("After");
    tip.SetBackColor(win::RGB(200, 210, 220));
    tip.SetIcon(win::TTI_NONE);
    tip.SetTitle("Title after");

    // A mouse move on the owner starts the wait; the 20 ms delay taken at Create lets the tip
    // appear quickly.
    win::SendMessage(owner_, win::WM_MOUSEMOVE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return view_->shows > 0; }));
    EXPECT_EQ(view_->last.text, "After");
    EXPECT_EQ(view_->last.title, "Title after");
    EXPECT_EQ(view_->last.icon, win::TTI_NONE);
    // The fore colour set before Create survives, and the back colour set after Create reaches the
    // shown look.
    EXPECT_EQ(view_->last.textColor, win::RGB(10, 20, 30));
    EXPECT_EQ(view_->last.backColor, win::RGB(200, 210, 220));
    // A title cleared while shown goes from the tip.
    tip.SetTitle("");
    EXPECT_EQ(view_->last.title, "");

    EXPECT_EQ(tip.TipText(), "After");
    EXPECT_EQ(tip.Title(), "");
    EXPECT_EQ(tip.Icon(), win::TTI_NONE);
    EXPECT_EQ(tip.ForeColor(), static_cast<long>(win::RGB(10, 20, 30)));
    EXPECT_EQ(tip.BackColor(), static_cast<long>(win::RGB(200, 210, 220)));
    // The getters return the last values set, 9000 included, though the window still holds 20 and
    // 5000.
    EXPECT_EQ(tip.DelayTime(), 9000);
    EXPECT_EQ(tip.VisibleTime(), 9000);

    // Times the control cannot hold become the longest it can.
    tip.SetVisibleTime(60000);
    tip.SetDelayTime(-5);
    ASSERT_TRUE(tip.Create(owner_));
    // Create passes the times to the window clamped: 60000 becomes 32767 and -5 becomes 0.
    EXPECT_EQ(Delay(win::TTDT_AUTOPOP), 32767);
    EXPECT_EQ(Delay(win::TTDT_INITIAL), 0);
}

TEST_F(CTooltipTest, ParentsThatAreNoUsableWindowAreRefused) {
    const win::HWND gone = Window();
    win::DestroyWindow(gone);
    win::HWND otherThread = 0;
    // This window is made on a thread that has already been joined.
    std::thread([&] { otherThread = Window(); }).join();

    CTooltip tip;
    ASSERT_TRUE(tip.Create(owner_));
    // Each refused Create also removes the window made before it, so none is left, and the setters
    // must still work without one.
    for (win::HWND bad : {win::HWND(0), win::HWND(0x7ffe0001), gone, otherThread}) {
        EXPECT_FALSE(tip.Create(bad)) << bad;
        EXPECT_TRUE(TooltipWindows().empty()) << bad;
        tip.SetTipText("still usable");
        tip.SetTitle("and quiet");
    }
    EXPECT_TRUE(tip.Create(owner_));
    EXPECT_EQ(TooltipWindows().size(), 1u);

    // The watched window going away leaves a tooltip without a tool, and nothing breaks.
    win::DestroyWindow(owner_);
    // The tooltip outlives the owner but has no tool left.
    EXPECT_EQ(win::SendMessage(OnlyTooltip(), win::TTM_GETTOOLCOUNT, 0, 0), 0);
    tip.SetTipText("after the owner");
    tip.Destroy();
}

TEST_F(CTooltipTest, TheTipWaitsForTheDelayAndStaysForTheVisibleTime) {
    CTooltip tip;
    tip.SetTipText("Timed");
    tip.SetDelayTime(300);
    tip.SetVisibleTime(600);
    ASSERT_TRUE(tip.Create(owner_));
    // Timing starts before the mouse move, so the measured wait covers the full 300 ms delay.
    const auto rested = Clock::now();
    win::SendMessage(owner_, win::WM_MOUSEMOVE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return view_->shows > 0; }));
    EXPECT_GE(view_->shownAt - rested, std::chrono::milliseconds(300));
    EXPECT_TRUE(win::IsWindowVisible(OnlyTooltip()));
    ASSERT_TRUE(PumpUntil([&] { return !win::IsWindowVisible(OnlyTooltip()); }));
    // The view's hide comes at least 600 ms, the visible time, after the show.
    EXPECT_GE(view_->hiddenAt - view_->shownAt, std::chrono::milliseconds(600));
}

// Over a Qt window the mouse's arrival starts the wait, and the balloon is drawn by Qt, centred
// under the window; the mouse leaving takes it away. Its picture goes to the build's snaps/.
TEST(CTooltipOnQt, BalloonOverAQtWindow) {
    test::QtTestApp();
    ui::AttachMessageQueue();
    test::TestMachine machine;
    auto view = std::make_shared<popups::QtToolTipView>();
    auto previous = win::SetToolTipView(view);
    // The Qt view draws tips as Qt windows. The screen is fixed at 1024 by 768 so placement is
    // predictable.
    win::SetScreenSize(1024, 768);
    QWidget form;
    form.setGeometry(200, 150, 320, 120);
    ui::HostedWindow hosted(&form, "VantrellTooltipForm", 0, "Form");
    form.show();

    CTooltip tip;
    tip.SetStyle(1);
    tip.SetCentered(true);
    tip.SetIcon(win::TTI_INFO);
    tip.SetTitle("Start-up entry");
    tip.SetTipText("C:\\WINDOWS\\system32\\ctfmon.exe");
    tip.SetDelayTime(50);
    ASSERT_TRUE(tip.Create(hosted.Hwnd()));
    const win::HWND tipWindow = OnlyTooltip();

    // The local point (20,20) equals the global point (220,170), because the form sits at
    // (200,150).
    QEnterEvent enter(QPointF(20, 20), QPointF(220, 170), QPointF(220, 170));
    QCoreApplication::sendEvent(&form, &enter);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    // A nested loop runs until the view has a window for this tooltip or 60 s pass.
    ui::RunNestedLoop([&] { return view->Window(tipWindow) != nullptr || Clock::now() > deadline; });
    popups::ToolTipWindow* shown = view->Window(tipWindow);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->Look().balloon);
    EXPECT_EQ(shown->Look().title, "Start-up entry");
    win::RECT r;
    win::GetWindowRect(hosted.Hwnd(), &r);
    // Centred means the tip's middle matches the owner's within a pixel, and its top sits at the
    // owner's bottom edge.
    EXPECT_NEAR(shown->x() + shown->width() / 2, (r.left + r.right) / 2, 1);
    EXPECT_EQ(shown->y(), r.bottom);
    win::GetWindowRect(tipWindow, &r);
    // The native tooltip window's rectangle follows the Qt window's geometry.
    EXPECT_EQ(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), shown->geometry());

    const char* build = std::getenv("VANTRELL_BUILD");
    // VANTRELL_BUILD chooses the folder; without it the picture goes under the current directory.
    const auto folder = std::filesystem::path(build != nullptr ? build : ".") / "snaps";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(shown->grab().toImage().save(QString::fromStdString((folder / "tooltip-balloon.png").string())));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&form, &leave);
    // Leave hides the tip at once, without any pumping.
    EXPECT_EQ(view->Window(tipWindow), nullptr);
    EXPECT_FALSE(win::IsWindowVisible(tipWindow));
    tip.Destroy();
    win::SetToolTipView(previous);
}

}  // namespace
}  // namespace vantrell::platform
