#pragma once
// A scan engine behind its COM object with an event recorder, on a machine of its own, with
// definitions built by the test and the folder table filled.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/modFileFolder.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/scan/ScanEngineObject.h"
#include "os/ComEvents.h"
#include "os/Registry.h"
#include "tests/engine/scan/ScanEventRecorder.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

class ScanFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ModuleState() = EngineModuleState{};
        modFileFolder::InitDirPaths();
        // Findings are written to the session log the scan keeps open.
        vantrell::test::TurnOnLogs(m);
        vantrell::SetErrorReporter([this](const win::RuntimeError& error, const std::string& method,
                                          const std::string&) {
            reported.push_back(method + ": " + std::to_string(error.Number));
        });
        object = win::MakeComObject<ScanEngineObject>();
        sink = win::MakeComObject<ScanEventRecorder>();
        ASSERT_EQ(win::AdviseSink(Unk(), engine::__ScanEngine::kIid, sink.Get(), &cookie), win::S_OK);
        ASSERT_TRUE(engine().CreateResultsRecordset());
        engine().InitScanSessionLog();
    }
    void TearDown() override {
        engine().FinishScanSessionLog();
        win::UnadviseSink(Unk(), engine::__ScanEngine::kIid, cookie);
        vantrell::SetErrorReporter(nullptr);
        ModuleState() = EngineModuleState{};
    }
    ScanEngine& engine() { return object->Inner(); }
    win::IUnknown* Unk() { return static_cast<engine::_ScanEngine*>(object.Get()); }

    // A definition as the loader leaves one: 51 fields, each with its empty placeholder.
    static vantrell::DB_THREAT Threat(const std::string& name, std::vector<std::pair<int, std::string>> values) {
        vantrell::DB_THREAT t;
        t.Name = name;
        t.type = "01 Spyware";
        t.Level = "02 High";
        t.Action = "Remove";
        t.Fields.resize(51);
        for (auto& f : t.Fields) f.sValues = {""};
        for (auto& [field, value] : values) t.Fields[static_cast<size_t>(field)].sValues.push_back(value);
        return t;
    }
    void Define(std::vector<vantrell::DB_THREAT> threats) { ModuleState().DBThreats = std::move(threats); }

    // The items recorded for one field of the finding of that name.
    std::vector<std::string> Found(const std::string& threat, int field) const {
        for (const auto& t : Infected)
            if (t.Name == threat && static_cast<size_t>(field) < t.Fields.size()) return t.Fields[static_cast<size_t>(field)].sValues;
        return {};
    }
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

    vantrell::test::TestMachine m;
    std::vector<std::string> reported;
    win::ComPtr<ScanEngineObject> object;
    win::ComPtr<ScanEventRecorder> sink;
    win::DWORD cookie = 0;
    std::vector<vantrell::DB_THREAT> Infected;
};
