// The program from the keyboard alone, once a click has put the focus on a page: Tab through the
// schedule, digits typed into its time fields, Return on Save and on the "Saved." box; Return on
// the finished scan.
#include <gtest/gtest.h>

#include "tests/program/e2e/UserRoad.h"
#include "tests/support/RegistrySteps.h"

namespace vantrell::test {
namespace {

class KeyboardJourney : public e2e::Journey {};

constexpr const char* kSchedule = "HKEY_CURRENT_USER\\Software\\Vantrell\\Settings\\Schedule Settings";

TEST_F(KeyboardJourney, AScheduledTimeTypedAndSavedFromTheKeyboard) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.Press("main", "Schedule"));
    ASSERT_TRUE(user.Press("main", "Daily"));
    // From "Daily": "Weekly", "Monthly", the hour, the minute; then "AM", "PM" and Save.
    ASSERT_TRUE(user.Key("main", "Tab Tab Tab 9 Tab 4 5 Tab Tab"));
    user.Snap("keyboard-schedule");
    ASSERT_TRUE(user.Key("main", "Tab Return"));
    const e2e::Popup saved = user.WaitPopup("Vantrell.");
    ASSERT_FALSE(saved.id.empty());
    ASSERT_TRUE(user.Key(saved.id, "Return"));
    ASSERT_TRUE(user.WaitClosed(saved));
    // REG_SZ texts with their NUL.
    using namespace std::string_literals;
    EXPECT_EQ(TypedValueText(kSchedule, "Hour"), "1:9\0"s);
    EXPECT_EQ(TypedValueText(kSchedule, "Minute"), "1:45\0"s);
    EXPECT_EQ(TypedValueText(kSchedule, "Schedule Type"), "1:1\0"s);
    Quit();
}

// The scan panel takes the keyboard while it shows: Return on the finished scan proceeds to the
// results.
TEST_F(KeyboardJourney, ReturnProceedsFromTheFinishedScan) {
    PlantThreat();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(user.Press("main", "Scan now"));
    ASSERT_TRUE(user.WaitPage("Scan", false));
    ASSERT_TRUE(user.Press("main", "Start"));
    ASSERT_TRUE(user.WaitVar("scan", "_root.AbortScan", "Proceed"));
    ASSERT_TRUE(user.Key("scan", "Return"));
    EXPECT_TRUE(user.WaitPage("Results", true));
    Quit();
}

}  // namespace
}  // namespace vantrell::test
