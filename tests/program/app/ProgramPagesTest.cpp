#include "program/app/ProgramPages.h"

#include <gtest/gtest.h>

#include "program/engine/ComToolEngine.h"
#include "program/scan/ScanFront.h"
#include "program/settings/modSettings.h"
#include "tests/program/shell/ShellFixture.h"
#include "tests/support/FakePageHost.h"

namespace vantrell::test {
namespace {

class ProgramPagesTest : public ShellTest {};

// The settings model's host; making the pages asks nothing of it.
struct IdleSettingsHost : settings::SettingsHost {
    void SetMainVar(const std::string&, const std::string&) override {}
    win::HWND TextBox() override { return 0; }
    void ScheduleOn() override {}
    void Run(const std::string&, const std::string&, const std::string&, int) override {}
    void Priority(bool) override {}
};

// The router and the movie name the pages; each name must make its own page, over the host the
// switcher hands it.
TEST_F(ProgramPagesTest, EachNameMakesItsOwnPageOverTheHostItIsHanded) {
    scan::ScanFront front;
    IdleSettingsHost settingsHost;
    settings::modSettings model(engine, settingsHost, false);
    engine_client::ComToolEngine tools;
    FakePageHost host;
    std::vector<std::string> names;
    for (const auto& [name, make] : shell::ProgramPages(front, model, tools)) {
        names.push_back(name);
        const std::unique_ptr<shell::PageForm> page = make(host);
        ASSERT_NE(page, nullptr) << name;
        EXPECT_EQ(page->Name(), name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"frmResults", "frmScan", "frmSettings", "frmTools", "frmXPPrivolt"}));

    // The tools page opens on its frame of the host's main movie.
    const auto toolsPage = shell::ProgramPages(front, model, tools).at("frmTools")(host);
    toolsPage->Load();
    ASSERT_FALSE(host.ownWindow.flash.Calls().empty());
    EXPECT_EQ(host.ownWindow.flash.Calls().back(),
              (player::RecordingPlayer::Call{"TGotoFrame", "_root.largForm", "110"}));
}

}  // namespace
}  // namespace vantrell::test
