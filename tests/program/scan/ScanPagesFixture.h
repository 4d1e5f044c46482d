#pragma once
// The scan and results pages on the shell's fakes, with the real Engine installed in the test's
// machine and its definitions loaded on the test's thread, as the program's start-up loads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/EngineInterfaces.h"
#include "os/com/ComApartment.h"
#include "os/com/ComError.h"
#include "os/com/ComRegistration.h"
#include "program/scan/ScanFront.h"
#include "program/scan/frmResults.h"
#include "program/scan/frmScan.h"
#include "os/registry/Registry.h"
#include "program/modules/CRegister.h"
#include "tests/program/shell/ShellFixture.h"
#include "tests/support/InstalledEngine.h"

namespace vantrell::test {

// A recording scan movie that lets a test act while the page sets a variable (inside a scan).
class HookPlayer : public player::RecordingPlayer {
public:
    void SetVariable(const std::string& name, const std::string& value) override {
        RecordingPlayer::SetVariable(name, value);
        if (onSet) onSet(name, value);
    }
    std::function<void(const std::string&, const std::string&)> onSet;
};

class HookWindow : public FakeMainWindow {
public:
    player::MoviePlayer& Flash2() override { return scan; }
    HookPlayer scan;
};

class ScanPagesTest : public ShellTest {
protected:
    using ShellTest::ShellTest;
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_EQ(win::CoInitialize(nullptr), win::S_OK);
        shell::ShellParts parts = Parts();
        parts.window = &hooked;
        parts.pages["frmScan"] = [this](shell::PageHost& host) { return std::make_unique<scan::frmScan>(front, host); };
        parts.pages["frmResults"] = [this](shell::PageHost& host) {
            return std::make_unique<scan::frmResults>(front, host);
        };
        form = std::make_unique<shell::frmMain>(parts, host);
        form->ShowPage("frmMain");
        settings.s.QurantinePath = std::string(kAppFolder) + "\\Quarantine\\";
    }
    void TearDown() override {
        unsetenv("VANTRELL_FAKE_ENGINE");
        form.reset();
        loader.Reset();
        win::CoUninitialize();
        ShellTest::TearDown();
    }

    // The product in the machine and its definitions loaded.
    void Install() {
        std::filesystem::remove(m.Host(std::string(kAppFolder) + "\\Def1.vd1"));
        const ProgramRun r = InstallProduct(m);
        ASSERT_EQ(r.code, 0) << r.out;
        LoadDefinitions();
    }
    // The fake engine (fake_engine/FakeEngine.cpp) in the place of the Engine's scan, removal and
    // backup classes; `mode` chooses how it behaves for the objects made from now on.
    void InstallFakeEngine(const std::string& mode) {
        Install();
        UseFakeEngine(mode);
        const char* path = "C:\\Program Files\\Vantrell\\FakeEngine.dll";
        std::filesystem::copy_file(VANTRELL_SCAN_FAKE_ENGINE, m.Host(path));
        ASSERT_EQ(RunProgram({BuiltProgram("regsvr32").string(), "/s", "--machine", m.Folder().string(), path}), 0);
    }
    void UseFakeEngine(const std::string& mode) { setenv("VANTRELL_FAKE_ENGINE", mode.c_str(), 1); }
    // The product in the machine with only these "[threat]" sections as its definitions, built
    // with the definitions compiler and loaded.
    void InstallDefinitions(const std::string& threats) {
        Install();
        std::string source =
            "[definitions]\nseparator = 31\n[table 0]\n0 = record type\n1 = Spyware\n[table 1]\n0 = level\n1 = Severe\n"
            "2 = High\n[table 2]\n0 = action\n1 = Remove\n[table 3]\n0 = field type\n";
        for (int f = 1; f <= 50; ++f) source += std::to_string(f) + " = Field " + std::to_string(f) + "\n";
        const std::filesystem::path src = m.Folder() / "test.defs";
        {
            std::ofstream out(src, std::ios::binary);
            out << source << threats;
        }
        const std::filesystem::path program = m.Host(kAppFolder);
        std::filesystem::remove(program / "Def1.vd1");
        std::filesystem::remove(program / "Def2.vd1");
        const ProgramRun built = RunBuiltProgram(m.Folder(), "vdc", {"build", src.string(), "-o", program.string()});
        ASSERT_EQ(built.code, 0) << built.out << built.err;
        LoadDefinitions();
    }
    void LoadDefinitions() {
        loader.Reset();
        win::CheckHResult(win::CoCreateInstance(engine::kClsidLoadingEngine, nullptr, win::CLSCTX_INPROC_SERVER,
                                                win::IidOf<engine::_LoadingEngine>(), loader.Out()));
        std::string folder = std::string(kAppFolder) + "\\";
        win::CheckHResult(loader->put_DataBasePath(&folder));
        win::VARIANT_BOOL ignored = 0;
        win::CheckHResult(loader->IntializeDB(&ignored));
    }
    static constexpr const char* kDesktopThreat = "C:\\Documents and Settings\\User\\Desktop\\vantrell-test-threat.txt";
    void PlantTestThreat() {
        m.WriteFile(kDesktopThreat, "VANTRELL-HARMLESS-SPYWARE-TEST-FILE!");
        ASSERT_TRUE(CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, "Software\\Vantrell Test Threat", "TestValue", "1"));
    }
    bool TestKeyExists() {
        return CRegister().REGGetSetting(win::HKEY_CURRENT_USER, "Software\\Vantrell Test Threat", "TestValue", "<none>") !=
               "<none>";
    }
    // A scan command through the router, the scan page made active first.
    void Scan(const std::string& command, const std::string& arg = "") {
        form->Flash_FSCommand("IDC_FS_Scan", "");
        form->Flash_FSCommand(command, arg);
    }
    std::string ScanVar(const std::string& name) { return hooked.scan.GetVariable(name); }
    std::string MainVar(const std::string& name) { return hooked.flash.GetVariable(name); }
    std::string Active() { return form->Pages().ActivePageName(); }
    grid::GridRow* Row(const std::string& name) {
        for (auto& row : front.Grid.Rows())
            if (row.Threat_Name == name) return &row;
        return nullptr;
    }

    HookWindow hooked;
    std::unique_ptr<shell::frmMain> form;
    scan::ScanFront front;
    win::ComPtr<engine::_LoadingEngine> loader;
    // The pages' log lines, which the shell gives to the engine's logger.
    std::vector<std::string>& logged = engine.lines;
};

}  // namespace vantrell::test
