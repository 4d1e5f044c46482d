#pragma once
// The settings model on a machine of its own: a recording main movie, an engine that records the
// shields it is asked to start and stop, and the calls the model makes on the main window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>

#include "common/ErrorTrap.h"
#include "components/BackupKit.h"
#include "components/player/RecordingPlayer.h"
#include "os/registry/Registry.h"
#include "program/engine/ToolEngine.h"
#include "program/settings/modSettings.h"
#include "program/modules/CRegister.h"
#include "program/modules/modMain.h"
#include "tests/program/shell/ShellFixture.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {

inline std::string Stored(const std::string& section, const std::string& name, const std::string& missing = "<missing>") {
    return CRegister().REGGetSetting(win::HKEY_CURRENT_USER, std::string(settings::kSettingsKey) + section, name, missing);
}
// A quarantine entry as the backup engine leaves one: the folder with the kit's archive of its own
// name (a manifest, nothing else).
inline void WriteQuarantineEntry(TestMachine& m, const std::string& folder) {
    namespace bk = vantrell::backupkit;
    std::filesystem::create_directories(m.Host(folder));
    bk::BackupKit kit;
    bk::BackupJob job;
    job.Set("ArchiveFolder", folder);
    job.Set("ArchiveName", folder.substr(folder.rfind('\\') + 1));
    job.Set("Password", std::string("test-password"));
    long status = -1;
    kit.RunBackup(job, status);
    ASSERT_EQ(status, bk::kStatusOk) << kit.LastOutcome().error;
}

// A tools engine that records the restores asked of it ("entry folder|name") and archives nothing.
class RestoreRecorder : public engine_client::ToolEngine {
public:
    long Backup(const std::vector<std::string>&, const std::vector<std::string>&, const std::string&,
                const std::string&) override {
        return 2002;
    }
    long Restore(const std::string& sFolder, const std::string& sName) override {
        restored.push_back(sFolder + "|" + sName);
        return 0;
    }
    bool RemoveFile(win::HWND, const std::string&) override { return false; }
    std::vector<std::string> restored;
};

inline void Store(const std::string& section, const std::string& name, const std::string& text) {
    ASSERT_TRUE(CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, std::string(settings::kSettingsKey) + section, name, text));
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m.WriteFile(std::string(kAppFolder) + "\\Vantrell.exe", "");
        SetErrorReporter([this](const win::RuntimeError& e, const std::string& method, const std::string& extra) {
            errors.push_back(method + "|" + std::to_string(e.Number) + "|" + extra);
        });
    }
    void TearDown() override {
        model.reset();
        SetErrorReporter(nullptr);
    }
    settings::modSettings& Model() {
        if (!model) model = std::make_unique<settings::modSettings>(engine, settingsHost, windows9x);
        return *model;
    }
    // The errors reported under one procedure name.
    size_t ErrorsOf(const std::string& method) const {
        size_t n = 0;
        for (const auto& e : errors) n += e.starts_with(method + "|") ? 1 : 0;
        return n;
    }
    // The names of the variables set, in order.
    std::vector<std::string> VariablesSet() const {
        std::vector<std::string> names;
        for (const auto& call : flash.Calls())
            if (call.what == "SetVariable") names.push_back(call.target);
        return names;
    }

    TestMachine m;
    FakeEngine engine;
    player::RecordingPlayer flash;
    bool windows9x = false;
    int scheduleOn = 0;
    std::vector<std::string> runs;
    std::vector<bool> priorities;
    std::vector<std::string> errors;
    // The main window and the system as the model sees them: the movie (the recording one unless a
    // test loads a real one), and what it asks recorded.
    struct Host : settings::SettingsHost {
        explicit Host(SettingsTest& t) : test(t), movie(&t.flash) {}
        void SetMainVar(const std::string& n, const std::string& v) override { movie->SetVariable(n, v); }
        win::HWND TextBox() override { return static_cast<win::HWND>(0x4001); }
        void ScheduleOn() override { ++test.scheduleOn; }
        void Run(const std::string& f, const std::string& a, const std::string& d, int show) override {
            test.runs.push_back(f + "|" + a + "|" + d + "|" + std::to_string(show));
        }
        void Priority(bool high) override { test.priorities.push_back(high); }
        SettingsTest& test;
        player::MoviePlayer* movie;
    } settingsHost{*this};
    std::unique_ptr<settings::modSettings> model;
};

}  // namespace vantrell::test
