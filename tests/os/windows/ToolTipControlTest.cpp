// The tooltip control without a screen: its class, the tools it takes or refuses, the tool
// windows it watches, and when it shows and hides the tip.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "os/processes/Threads.h"
#include "os/types/WinError.h"
#include "os/windows/CommCtrl.h"
#include "tests/support/TestMachine.h"

namespace {

using namespace win;
using Clock = std::chrono::steady_clock;

// What the control asked its view to draw.
class RecordingView : public ToolTipView {
public:
    struct Shown {
        HWND tip;
        ToolTipLook look;
        RECT rect;
        Clock::time_point at;
    };
    SIZE Measure(const ToolTipLook&) override { return SIZE{120, 30}; }
    void Show(HWND tip, const ToolTipLook& look, const RECT& rect) override {
        shown.push_back({tip, look, rect, Clock::now()});
    }
    void Hide(HWND tip) override {
        hidden.push_back(tip);
        hiddenAt = Clock::now();
    }
    std::vector<Shown> shown;
    std::vector<HWND> hidden;
    Clock::time_point hiddenAt;
};

std::vector<std::string> gToolCalls;
LRESULT ToolProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MOUSEMOVE) gToolCalls.push_back("tool:move");
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
WNDPROC gUnder = nullptr;
LRESULT OnTopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MOUSEMOVE) gToolCalls.push_back("on top:move");
    return CallWindowProc(gUnder, hwnd, msg, wParam, lParam);
}

// Pumps the thread's queue until `done` holds; a minute is plenty on a loaded machine.
bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        DoEvents();
    }
    return true;
}

class ToolTipControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        WNDCLASSEX wc;
        wc.lpfnWndProc = ToolProc;
        wc.lpszClassName = "ToolHost";
        RegisterClassEx(&wc);
        gToolCalls.clear();
        previous_ = SetToolTipView(view_);
        SetScreenSize(1024, 768);
        tool_ = CreateWindowEx(0, "ToolHost", "tool", WS_POPUP, 100, 200, 300, 40, 0, nullptr, nullptr, nullptr);
        ASSERT_NE(tool_, 0u);
    }
    void TearDown() override {
        SetToolTipView(previous_);
        if (IsWindow(tool_)) DestroyWindow(tool_);
    }
    HWND MakeTip(DWORD style = 0) {
        return CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP | style, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, nullptr, nullptr, nullptr);
    }
    BOOL Add(HWND tip, HWND window, const char* text, UINT flags = TTF_IDISHWND | TTF_SUBCLASS,
             UINT size = TTTOOLINFOA_V2_SIZE) {
        TOOLINFO ti;
        ti.cbSize = size;
        ti.uFlags = flags;
        ti.hwnd = window;
        ti.uId = window;
        ti.lpszText = const_cast<char*>(text);
        return static_cast<BOOL>(SendMessage(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
    }
    // Short times so that a test waits little; the order of events is what is checked.
    void Quick(HWND tip, int initial = 30, int autoPop = 30000) {
        SendMessage(tip, TTM_SETDELAYTIME, TTDT_INITIAL, initial);
        SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, autoPop);
    }
    bool ShowsAfterRest(HWND tip, HWND window) {
        SendMessage(window, WM_MOUSEMOVE, 0, 0);
        return PumpUntil([&] { return IsWindowVisible(tip) != FALSE; });
    }

    vantrell::test::TestMachine machine_;
    std::shared_ptr<RecordingView> view_ = std::make_shared<RecordingView>();
    std::shared_ptr<ToolTipView> previous_;
    HWND tool_ = 0;
};

TEST_F(ToolTipControlTest, ClassComesWithTheCommonControlsAndStartsWithStandardTimes) {
    INITCOMMONCONTROLSEX wrong;
    wrong.dwSize = 3;
    EXPECT_EQ(InitCommonControlsEx(&wrong), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(InitCommonControlsEx(nullptr), FALSE);

    const HWND tip = MakeTip();
    ASSERT_NE(tip, 0u);
    EXPECT_EQ(WindowClassName(tip), "tooltips_class32");
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
    EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 5000);

    // The time is a signed 16-bit number: a negative one, or one above 32767, is the default.
    struct Case {
        WPARAM which;
        LPARAM value;
        LRESULT initial, autoPop;
    };
    const Case cases[] = {
        {TTDT_INITIAL, 250, 250, 5000},   {TTDT_AUTOPOP, 32767, 250, 32767}, {TTDT_AUTOPOP, 40000, 250, 5000},
        {TTDT_INITIAL, -1, 500, 5000},    {TTDT_AUTOMATIC, 200, 200, 2000},  {TTDT_INITIAL, 0, 0, 2000},
    };
    for (const Case& c : cases) {
        SendMessage(tip, TTM_SETDELAYTIME, c.which, c.value);
        EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), c.initial) << c.value;
        EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), c.autoPop) << c.value;
    }
    DestroyWindow(tip);
}

TEST_F(ToolTipControlTest, ToolsThatCannotBeWatchedAreRefused) {
    const HWND tip = MakeTip();
    const HWND gone = CreateWindowEx(0, "ToolHost", "", WS_POPUP, 0, 0, 10, 10, 0, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    HWND otherThread = 0;
    std::thread([&] {
        otherThread = CreateWindowEx(0, "ToolHost", "", WS_POPUP, 0, 0, 10, 10, 0, nullptr, nullptr, nullptr);
    }).join();

    EXPECT_EQ(SendMessage(tip, TTM_ADDTOOLA, 0, 0), FALSE);
    EXPECT_EQ(Add(tip, tool_, "short record", TTF_IDISHWND | TTF_SUBCLASS, TTTOOLINFOA_V1_SIZE - 4), FALSE);
    EXPECT_EQ(Add(tip, tool_, "long record", TTF_IDISHWND | TTF_SUBCLASS, TTTOOLINFOA_V3_SIZE + 4), FALSE);
    for (HWND bad : {HWND(0), HWND(0x7fff1234), gone, otherThread}) EXPECT_EQ(Add(tip, bad, "x"), FALSE) << bad;
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 0);

    EXPECT_EQ(Add(tip, tool_, "first", TTF_IDISHWND | TTF_SUBCLASS, TTTOOLINFOA_V1_SIZE), TRUE);
    EXPECT_EQ(Add(tip, tool_, "the same tool again"), FALSE);
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    DestroyWindow(tip);
}

TEST_F(ToolTipControlTest, WatchingATool) {
    const auto own = GetWindowLong(tool_, GWL_WNDPROC);
    const HWND tip = MakeTip();
    ASSERT_EQ(Add(tip, tool_, "tip"), TRUE);
    EXPECT_NE(GetWindowLong(tool_, GWL_WNDPROC), own);
    // The tool's own procedure still sees its messages.
    SendMessage(tool_, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(gToolCalls, std::vector<std::string>{"tool:move"});
    DestroyWindow(tip);
    EXPECT_EQ(GetWindowLong(tool_, GWL_WNDPROC), own);

    // A procedure put on top while the tip watched stays in place, and the chain under it works.
    const HWND second = MakeTip();
    ASSERT_EQ(Add(second, tool_, "tip"), TRUE);
    gUnder = reinterpret_cast<WNDPROC>(SetWindowLong(tool_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&OnTopProc)));
    DestroyWindow(second);
    EXPECT_EQ(GetWindowLong(tool_, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&OnTopProc));
    gToolCalls.clear();
    SendMessage(tool_, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(gToolCalls, (std::vector<std::string>{"on top:move", "tool:move"}));

    // A tool window that goes away takes its tool with it.
    const HWND third = MakeTip();
    ASSERT_EQ(Add(third, tool_, "tip"), TRUE);
    DestroyWindow(tool_);
    EXPECT_EQ(SendMessage(third, TTM_GETTOOLCOUNT, 0, 0), 0);
    DestroyWindow(third);
}

TEST_F(ToolTipControlTest, ShowsWhenTheMouseRestsAndGoesWhenItLeavesOrClicks) {
    SetCursorPos(150, 210);
    const HWND tip = MakeTip();
    Quick(tip);
    ASSERT_EQ(Add(tip, tool_, "Plain tip"), TRUE);
    SendMessage(tip, TTM_SETTITLEA, TTI_WARNING, reinterpret_cast<LPARAM>("Heads up"));
    SendMessage(tip, TTM_SETTIPTEXTCOLOR, RGB(1, 2, 3), 0);

    ASSERT_TRUE(ShowsAfterRest(tip, tool_));
    ASSERT_EQ(view_->shown.size(), 1u);
    const RecordingView::Shown& shown = view_->shown.back();
    EXPECT_EQ(shown.look.text, "Plain tip");
    EXPECT_EQ(shown.look.title, "Heads up");
    EXPECT_EQ(shown.look.icon, TTI_WARNING);
    EXPECT_EQ(shown.look.textColor, RGB(1, 2, 3));
    EXPECT_EQ(shown.look.backColor, RGB(0xFF, 0xFF, 0xE1));
    EXPECT_FALSE(shown.look.balloon);
    // Below the cursor, in the size the view asked for.
    EXPECT_EQ(shown.rect.left, 150);
    EXPECT_EQ(shown.rect.top, 230);
    EXPECT_EQ(shown.rect.right - shown.rect.left, 120);
    RECT r;
    GetWindowRect(tip, &r);
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.bottom, 260);

    // A change while shown is drawn at once.
    TOOLINFO ti;
    ti.hwnd = tool_;
    ti.uId = tool_;
    ti.lpszText = const_cast<char*>("New text");
    SendMessage(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(view_->shown.back().look.text, "New text");

    SendMessage(tool_, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_EQ(view_->hidden, std::vector<HWND>{tip});

    // A click takes the tip away, and it stays away until the mouse has left the tool.
    ASSERT_TRUE(ShowsAfterRest(tip, tool_));
    SendMessage(tool_, WM_LBUTTONDOWN, 0, 0);
    EXPECT_FALSE(IsWindowVisible(tip));
    SendMessage(tool_, WM_MOUSEMOVE, 0, 0);
    const auto calm = Clock::now() + std::chrono::milliseconds(200);
    PumpUntil([&] { return Clock::now() > calm; });
    EXPECT_FALSE(IsWindowVisible(tip));
    SendMessage(tool_, WM_MOUSELEAVE, 0, 0);
    ASSERT_TRUE(ShowsAfterRest(tip, tool_));

    // Destroying a shown tip takes it off the screen.
    DestroyWindow(tip);
    EXPECT_EQ(view_->hidden.back(), tip);

    // A tool without text shows nothing.
    const HWND empty = MakeTip();
    Quick(empty);
    ASSERT_EQ(Add(empty, tool_, ""), TRUE);
    const std::size_t before = view_->shown.size();
    SendMessage(tool_, WM_MOUSEMOVE, 0, 0);
    const auto later = Clock::now() + std::chrono::milliseconds(200);
    PumpUntil([&] { return Clock::now() > later; });
    EXPECT_FALSE(IsWindowVisible(empty));
    EXPECT_EQ(view_->shown.size(), before);
    DestroyWindow(empty);
}

TEST_F(ToolTipControlTest, TheTipGoesByItselfAfterTheAutoPopTime) {
    const HWND tip = MakeTip();
    Quick(tip, 30, 300);
    ASSERT_EQ(Add(tip, tool_, "tip"), TRUE);
    ASSERT_TRUE(ShowsAfterRest(tip, tool_));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) == FALSE; }));
    EXPECT_GE(view_->hiddenAt - view_->shown.back().at, std::chrono::milliseconds(300));
    // Moves on the same tool do not bring it back.
    SendMessage(tool_, WM_MOUSEMOVE, 0, 0);
    const auto calm = Clock::now() + std::chrono::milliseconds(200);
    PumpUntil([&] { return Clock::now() > calm; });
    EXPECT_FALSE(IsWindowVisible(tip));
    DestroyWindow(tip);
}

TEST_F(ToolTipControlTest, CentredAndBalloonTipsArePlacedInsideTheScreen) {
    struct Case {
        DWORD style;
        UINT flags;
        int cursorX, cursorY;
        LONG left, top;
    };
    // The tool spans 100..400 x 200..240; the view asks for 120 x 30 on a 1024 x 768 screen.
    const Case cases[] = {
        {0, TTF_CENTERTIP, 990, 10, 190, 240},             // centred under the tool, wherever the cursor is
        {TTS_BALLOON, 0, 300, 300, 300 - 16, 320},         // the stem, 16 in, under the cursor
        {0, 0, 1000, 100, 1024 - 120, 120},                // pulled in at the right
        {0, 0, 500, 760, 500, 768 - 30},                   // and at the bottom
        {TTS_BALLOON, 0, 5, 100, 0, 120},                  // never past the left edge
    };
    for (const Case& c : cases) {
        const HWND tip = MakeTip(c.style);
        Quick(tip);
        ASSERT_EQ(Add(tip, tool_, "tip", TTF_IDISHWND | TTF_SUBCLASS | c.flags), TRUE);
        SetCursorPos(c.cursorX, c.cursorY);
        ASSERT_TRUE(ShowsAfterRest(tip, tool_));
        const RecordingView::Shown& shown = view_->shown.back();
        EXPECT_EQ(shown.look.balloon, c.style == TTS_BALLOON);
        EXPECT_EQ(shown.rect.left, c.left) << c.cursorX << "," << c.cursorY;
        EXPECT_EQ(shown.rect.top, c.top) << c.cursorX << "," << c.cursorY;
        SendMessage(tool_, WM_MOUSELEAVE, 0, 0);
        DestroyWindow(tip);
    }
}

}  // namespace
