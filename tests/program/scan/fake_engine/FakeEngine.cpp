// The Engine's ScanEngine, RemoveEngine and BackupEngine classes as the scan pages' tests need
// them, chosen by $VANTRELL_FAKE_ENGINE when an object is made:
//   fail      every method of every class fails with a run-time error;
//   failscan  the options are taken; StartScan starts the files phase, names one file and fails;
//   noend     StartScan gives an empty results recordset without ever raising ScanFinished;
//   slow:MS   StartScan names ten new files about every millisecond for MS milliseconds (or until
//             StopScan), then finishes with an empty results recordset.
// A ScanEngine that takes its scan properties writes each, as it is set, to the file that
// $VANTRELL_FAKE_ENGINE_TAKEN names (when set): one line "property=value", a Boolean as "true" or
// "false", AddCustomFolderPath's folder as a property of that name.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "engine/EngineInterfaces.h"
#include "os/com/ComEvents.h"
#include "os/com/ComServer.h"
#include "tests/components/grid/ResultsRecordsetBuilder.h"

namespace {

using win::HRESULT;
using win::LONG;
using win::VARIANT_BOOL;

std::string Mode() {
    // With the variable unset the mode is "fail", so an engine made without a mode fails every
    // call.
    const char* mode = std::getenv("VANTRELL_FAKE_ENGINE");
    return mode ? mode : "fail";
}

[[noreturn]] void Fail(const char* method) {
    // Fail never returns, and Call runs it inside win::ComBoundary, whose result the method
    // returns.
    win::Raise(win::vbErrPathFileAccess, "FakeEngine", std::string(method) + " failed");
}

void Record(const char* property, const std::string& value) {
    // The file is opened, appended to and closed for each property, so every line is on disk as
    // soon as it is set. With the variable unset, nothing is written.
    const char* file = std::getenv("VANTRELL_FAKE_ENGINE_TAKEN");
    if (file != nullptr) std::ofstream(file, std::ios::app) << property << '=' << value << '\n';
}

std::string BoolText(VARIANT_BOOL v) {
    // A value that is neither VARIANT_TRUE nor VARIANT_FALSE, such as 1, is written as its number
    // "1", so a test expecting "true" sees the difference.
    return v == win::VARIANT_TRUE ? "true" : v == win::VARIANT_FALSE ? "false" : std::to_string(v);
}

// A method that fails in mode "fail" and otherwise does `body`.
template <class Body>
HRESULT Call(bool failing, const char* method, Body&& body) {
    return win::ComBoundary([&]() -> HRESULT {
        // The failing check comes before the body, so in "fail" mode a setter records nothing.
        if (failing) Fail(method);
        return body();
    });
}

// FAILS passes true, not `failing_`, so these methods fail in every mode, not only in "fail".
#define FAILS(Name, ...) \
    HRESULT Name(__VA_ARGS__) override { return Call(true, #Name, [] { return win::S_OK; }); }
// Each recorded property is a setter that writes its Boolean under the property name without
// "put_", for example "IsScanReg=true".
#define TAKEN(Property) \
    HRESULT put_##Property(VARIANT_BOOL* v) override { \
        return Call(failing_, "put_" #Property, [v] { \
            Record(#Property, BoolText(*v)); \
            return win::S_OK; \
        }); \
    }
// The text is written as given, under the name given to the macro.
#define TAKEN_TEXT(Name, Property) \
    HRESULT Name(std::string* v) override { \
        return Call(failing_, #Name, [v] { \
            Record(#Property, *v); \
            return win::S_OK; \
        }); \
    }

class FakeScanEngine final : public win::ComObject<engine::_ScanEngine, win::IConnectionPointContainer> {
public:
    // The mode is read once, when the object is made, so changing the variable later affects only
    // engines made after that.
    FakeScanEngine() : mode_(Mode()), failing_(mode_ == "fail") {}

    // Only the setters record. Every getter here fails in every mode, and the two custom depth
    // properties have no getter declared.
    TAKEN(IsScanMemory)
    FAILS(get_IsScanMemory, VARIANT_BOOL*)
    TAKEN(IsScanReg)
    FAILS(get_IsScanReg, VARIANT_BOOL*)
    TAKEN(IsScanFilesFolders)
    FAILS(get_IsScanFilesFolders, VARIANT_BOOL*)
    TAKEN(IsScanCookies)
    FAILS(get_IsScanCookies, VARIANT_BOOL*)
    TAKEN(IsDeepMode)
    FAILS(get_IsDeepMode, VARIANT_BOOL*)
    TAKEN(IsAdvanced)
    FAILS(get_IsAdvanced, VARIANT_BOOL*)
    TAKEN(IsCustomScan)
    FAILS(get_IsCustomScan, VARIANT_BOOL*)
    TAKEN(IsDeepCustomScanMemory)
    TAKEN(IsDeepCustomScanRegistry)
    TAKEN(IsScanAllusersAccounts)
    FAILS(get_IsScanAllusersAccounts, VARIANT_BOOL*)
    TAKEN(IsSuspendMemPro)
    FAILS(get_IsSuspendMemPro, VARIANT_BOOL*)
    TAKEN_TEXT(put_SetDBParentFolder, SetDBParentFolder)
    TAKEN_TEXT(AddCustomFolderPath, AddCustomFolderPath)
    FAILS(IsSpyMemProcess, std::string*, LONG*, LONG*, VARIANT_BOOL*)
    FAILS(CheckMemory, VARIANT_BOOL*)
    FAILS(ScanCookies, Threats*, LONG*)
    FAILS(SearchPathForThreats, std::string*, Threats*, VARIANT_BOOL*, VARIANT_BOOL*, VARIANT_BOOL*)
    FAILS(AdvancedSearchPathForThreats, std::string*, Threats*, VARIANT_BOOL*, VARIANT_BOOL*)
    FAILS(GetTrustedList, Texts*)
    FAILS(RemoveCustomFolderList)
    FAILS(SaveLogString, std::string*)
    FAILS(ConvertDB2DirectQuick, Texts*)
    FAILS(ConvertDB2DirectDeep, Texts*)
    FAILS(ConvertDB2DirectCustom, Texts*)
    FAILS(Add2Paths, std::string*, Texts*, VARIANT_BOOL*, VARIANT_BOOL*, VARIANT_BOOL*)
    FAILS(InitScanSessionLog)
    FAILS(FinishScanSessionLog)
    FAILS(LoggString, std::string*)
    FAILS(Test, std::string*, std::string*, std::string*)

    HRESULT StopScan() override {
        // `stop_` is never reset, so once stopped, a later StartScan on the same object in a slow
        // mode raises its start and finish events with no files between them.
        return Call(failing_, "StopScan", [&] {
            stop_ = true;
            return win::S_OK;
        });
    }

    HRESULT StartScan(Threats*, ADODB::RecordsetPtr* result) override {
        return Call(failing_, "StartScan", [&]() -> HRESULT {
            // "failscan" raises the files phase and one file name, then fails from inside
            // StartScan, so any listener has already seen those two events.
            if (mode_ == "failscan") {
                events_.Raise([](engine::__ScanEngine* s) { s->StartScanningFilesFolders(); });
                std::string file = "C:\\one.txt";
                events_.Raise([&](engine::__ScanEngine* s) { s->CurrentScannedFileFolder(&file); });
                Fail("StartScan");
            }
            // "noend" returns results but never raises ScanFinished.
            if (mode_ == "noend") {
                *result = vantrell::test::ResultsRecordsetOf({});
                return win::S_OK;
            }
            // Every other mode counts as slow, with its milliseconds read after ':' by atoi.
            // "slow:250" gives 250. A mode with no ':' makes find return npos, and npos + 1 wraps
            // to 0, so atoi reads the whole text, such as "slow", as 0.
            Slow(std::atoi(mode_.substr(mode_.find(':') + 1).c_str()));
            *result = vantrell::test::ResultsRecordsetOf({});
            return win::S_OK;
        });
    }

    HRESULT FindConnectionPoint(win::REFIID iid, win::IConnectionPoint** point) override {
        // Listeners reach `events_` through this lookup, and every Raise in this class goes to
        // them.
        return win::FindConnectionPointIn(iid, point, events_);
    }

private:
    // A private destructor keeps the object from being deleted directly or made on the stack.
    ~FakeScanEngine() override = default;

    // The files phase is always raised first, even for 0 ms.
    void Slow(int milliseconds) {
        events_.Raise([](engine::__ScanEngine* s) { s->StartScanningFilesFolders(); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        // `stop_` and the clock are checked only before each batch of ten. Since `i` carries over,
        // the names run file0 to file9, then file10 and on, without repeats. With 0 ms the first
        // check already fails, and no file is named.
        for (long i = 0; !stop_ && std::chrono::steady_clock::now() < end;) {
            for (const long last = i + 10; i < last; ++i) {
                std::string file = "C:\\Tree\\file" + std::to_string(i) + ".txt";
                events_.Raise([&](engine::__ScanEngine* s) { s->CurrentScannedFileFolder(&file); });
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // ScanFinished is raised whether time ran out or StopScan set `stop_`.
        events_.Raise([](engine::__ScanEngine* s) { s->ScanFinished(); });
    }

    std::string mode_;
    bool failing_;
    // StopScan sets this flag, and the Slow loop reads it before each batch.
    std::atomic<bool> stop_{false};
    // `events_` is given this object's Unknown() and is declared last.
    win::ConnectionPoint<engine::__ScanEngine> events_{Unknown()};
};

// The removal engine fails every method in every mode.
class FailingRemoveEngine final : public win::ComObject<engine::_RemoveEngine> {
public:
    FAILS(RemoveFile, LONG*, std::string*, VARIANT_BOOL*, VARIANT_BOOL*)
    FAILS(RemoveFolder, LONG*, std::string*, VARIANT_BOOL*, VARIANT_BOOL*)
    FAILS(RemoveRegKey, std::string*, VARIANT_BOOL*)
    FAILS(RemoveRegKeyValue, std::string*, std::string*, VARIANT_BOOL*)
    FAILS(SaveLogString, std::string*)
    FAILS(ShredFile, std::string*, std::int16_t*, VARIANT_BOOL*)

private:
    ~FailingRemoveEngine() override = default;
};

// The backup engine likewise fails every method in every mode.
class FailingBackupEngine final : public win::ComObject<engine::_BackupEngine> {
public:
    FAILS(get_xRestoreJob, std::shared_ptr<vantrell::backupkit::RestoreJob>*)
    FAILS(putref_xRestoreJob, std::shared_ptr<vantrell::backupkit::RestoreJob>*)
    FAILS(get_xMain, std::shared_ptr<vantrell::backupkit::BackupKit>*)
    FAILS(putref_xMain, std::shared_ptr<vantrell::backupkit::BackupKit>*)
    FAILS(AddFile_Folder, std::string*)
    FAILS(AddRegKey, std::string*)
    FAILS(AddRegKeyValue, std::string*, std::string*)
    FAILS(put_OutputName, std::string*)
    FAILS(put_OutputFolder, std::string*)
    FAILS(StartBackUp)
    FAILS(UnBackUp, LONG*)
    FAILS(InitBackup)
    FAILS(InitRestore)
    FAILS(get_Outcome, LONG*)

private:
    ~FailingBackupEngine() override = default;
};

#undef FAILS
#undef TAKEN
#undef TAKEN_TEXT

const std::vector<win::ServerClass>& Classes() {
    // The static table is built on the first call. The fake scan engine is cast through
    // _ScanEngine because it derives from two interfaces, which would make a direct conversion to
    // IUnknown ambiguous.
    static const std::vector<win::ServerClass> classes = {
        {engine::kClsidScanEngine, "ScanEngine", engine::kProgIdScanEngine, true,
         [] { return static_cast<win::IUnknown*>(static_cast<engine::_ScanEngine*>(new FakeScanEngine)); }},
        {engine::kClsidRemoveEngine, "RemoveEngine", engine::kProgIdRemoveEngine, true,
         [] { return static_cast<win::IUnknown*>(new FailingRemoveEngine); }},
        {engine::kClsidBackupEngine, "BackupEngine", engine::kProgIdBackupEngine, true,
         [] { return static_cast<win::IUnknown*>(new FailingBackupEngine); }},
    };
    return classes;
}

}  // namespace

WIN_DLL_EXPORT win::HRESULT DllGetClassObject(const win::CLSID& clsid, const win::IID& iid, void** object) {
    return win::ServerGetClassObject(Classes(), clsid, iid, object);
}

WIN_DLL_EXPORT win::HRESULT DllCanUnloadNow() { return win::ServerCanUnloadNow(); }

WIN_DLL_EXPORT win::HRESULT DllRegisterServer() {
    // These are the same three classes DllGetClassObject serves, and the scan pages' fixture
    // registers this DLL with regsvr32.
    return win::ServerRegister(Classes(), reinterpret_cast<const void*>(&DllRegisterServer));
}

WIN_DLL_EXPORT win::HRESULT DllUnregisterServer() {
    return win::ServerUnregister(Classes(), reinterpret_cast<const void*>(&DllUnregisterServer));
}
