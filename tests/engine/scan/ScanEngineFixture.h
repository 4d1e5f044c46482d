#pragma once
// A ScanEngine behind its COM object with a recording sink, on a machine of its own, with the
// session log and the results recordset ready as StartScan would leave them for a phase.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/ErrorTrap.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/scan/ScanEngine.h"
#include "engine/scan/ScanEngineObject.h"
#include "os/com/ComEvents.h"
#include "os/registry/RegFile.h"
#include "os/registry/Registry.h"
#include "tests/engine/scan/ScanEventRecorder.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {

// One definition: its name and, per field number, its values (the empty placeholder is added).
inline vantrell::DB_THREAT Definition(const std::string& name,
                                      std::initializer_list<std::pair<int, std::vector<std::string>>> fields) {
    vantrell::DB_THREAT d;
    d.Name = name;
    d.Level = "01";
    d.Fields.resize(vantrell::FIELD_TYPE_LAST + 1);
    for (auto& f : d.Fields) f.sValues.assign(1, "");
    for (const auto& [field, values] : fields)
        d.Fields[static_cast<size_t>(field)].sValues.insert(d.Fields[static_cast<size_t>(field)].sValues.end(),
                                                            values.begin(), values.end());
    return d;
}

// A definition as the loader leaves one, with a type, a level and an action, and its values as
// (field, value) pairs in order.
inline vantrell::DB_THREAT Threat(const std::string& name, const std::vector<std::pair<int, std::string>>& values) {
    vantrell::DB_THREAT t = Definition(name, {});
    t.type = "01 Spyware";
    t.Level = "02 High";
    t.Action = "Remove";
    for (const auto& [field, value] : values) t.Fields[static_cast<size_t>(field)].sValues.push_back(value);
    return t;
}

// A fresh ScanEngine behind its COM object with a recording sink, on a machine of its own with the
// logs on. Trapped errors are kept in `reported`; those of number 0 (a failed system call that
// writes no log line, an unreadable process) only when `keepUnlogged`.
class ScanEngineObjectTest : public ::testing::Test {
protected:
    explicit ScanEngineObjectTest(bool keepUnlogged, win::OsKind os = win::OsKind::Xp)
        : m(os), keepUnlogged_(keepUnlogged) {}
    void SetUp() override {
        ModuleState() = EngineModuleState{};
        TurnOnLogs(m);
        vantrell::SetErrorReporter([this](const win::RuntimeError& error, const std::string& method,
                                          const std::string& extra) {
            if (keepUnlogged_ || error.Number != 0)
                reported.push_back(method + ": " + std::to_string(error.Number) + " " + extra);
        });
        object = win::MakeComObject<ScanEngineObject>();
        sink = win::MakeComObject<ScanEventRecorder>();
        ASSERT_EQ(win::AdviseSink(Unk(), engine::__ScanEngine::kIid, sink.Get(), &cookie), win::S_OK);
    }
    void TearDown() override {
        win::UnadviseSink(Unk(), engine::__ScanEngine::kIid, cookie);
        vantrell::SetErrorReporter(nullptr);
        ModuleState() = EngineModuleState{};
    }
    ScanEngine& engine() { return object->Inner(); }
    win::IUnknown* Unk() { return static_cast<engine::_ScanEngine*>(object.Get()); }
    std::string SessionLog() const {
        const char* const log = "C:\\Logs\\Scan Session.txt";
        return std::filesystem::exists(m.Host(log)) ? m.ReadFile(log) : "";
    }

    TestMachine m;
    std::vector<std::string> reported;
    win::ComPtr<ScanEngineObject> object;
    win::ComPtr<ScanEventRecorder> sink;
    win::DWORD cookie = 0;
    std::vector<vantrell::DB_THREAT> Infected;

private:
    bool keepUnlogged_;
};

// The same with the session log and the results recordset ready as StartScan would leave them for
// a phase.
class ScanPhaseTest : public ScanEngineObjectTest {
protected:
    explicit ScanPhaseTest(win::OsKind os = win::OsKind::Xp) : ScanEngineObjectTest(true, os) {}
    void SetUp() override {
        ScanEngineObjectTest::SetUp();
        if (HasFatalFailure()) return;
        engine().InitScanSessionLog();
        ASSERT_TRUE(engine().CreateResultsRecordset());
    }
    void TearDown() override {
        engine().FinishScanSessionLog();
        ScanEngineObjectTest::TearDown();
    }

    // Applies a registry file's text ("Windows Registry Editor Version 5.00" is added).
    static void Import(const std::string& body) {
        const auto content = win::ParseRegFile("Windows Registry Editor Version 5.00\r\n\r\n" + body);
        ASSERT_EQ(win::ApplyRegFile(content), 0);
    }
    std::vector<std::string> Items(size_t threat, int field) const {
        if (threat >= Infected.size() || Infected[threat].Fields.size() <= static_cast<size_t>(field)) return {};
        return Infected[threat].Fields[static_cast<size_t>(field)].sValues;
    }
    void Define(std::vector<vantrell::DB_THREAT> threats) { ModuleState().DBThreats = std::move(threats); }
    // The items recorded for one field of the finding of that name.
    std::vector<std::string> Found(const std::string& threat, int field) const {
        for (const auto& t : Infected)
            if (t.Name == threat && static_cast<size_t>(field) < t.Fields.size())
                return t.Fields[static_cast<size_t>(field)].sValues;
        return {};
    }
    // The texts of the CurrentScannedFileFolder events, in order.
    std::vector<std::string> Scanned() const {
        std::vector<std::string> kept;
        for (const auto& e : sink->events)
            if (e.rfind("CurrentScannedFileFolder ", 0) == 0) kept.push_back(e.substr(25));
        return kept;
    }
    // Stops the scan when the event with this text arrives.
    void StopAt(const std::string& event) {
        sink->onEvent = [this, event](const std::string& e) {
            if (e == event) engine().StopScan();
        };
    }
};

}  // namespace vantrell::test
