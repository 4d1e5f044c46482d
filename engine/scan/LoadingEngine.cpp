#include "engine/scan/LoadingEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/DefinitionsText.h"
#include "common/EngineConfig.h"
#include "common/ErrorTrap.h"
#include "common/VBRuntime.h"
#include "common/modFileFolder.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/platform/ErrorLogger.h"
#include "engine/platform/modMain.h"
#include "os/files/FileHandles.h"
#include "os/processes/LargeBlocks.h"
#include "os/types/WinError.h"
#include "os/types/RuntimeError.h"
#include "os/processes/KernelObject.h"
#include "os/processes/Threads.h"

namespace {

using vantrell::DefinitionsIssue;
using vantrell::DefinitionsIssueKind;

// The time and the date of the session's first line, in the system's formats.
std::string TimeAndDateNow() {
    win::SYSTEMTIME now;
    win::GetLocalTime(&now);
    return VBRuntime::FormatDateTime(now, VBRuntime::vbLongTime) + " : " +
           VBRuntime::FormatDateTime(now, VBRuntime::vbShortDate);
}

void SessionLine(const char* key, const char* text) {
    NormalLogObject().LoggString(modMain::GetLangMessage(key, text));
}

// The run-time error a faulty part of the text stands for: a length or field code that is no
// number is a type mismatch, an element or table that is not there a subscript out of range, a
// length past the end or an empty text reading past the end.
win::RuntimeError IssueError(const DefinitionsIssue& issue) {
    switch (issue.Kind) {
    case DefinitionsIssueKind::NoText:
    case DefinitionsIssueKind::LengthPastEnd:
        return {win::vbErrInputPastEnd, "IntializeDB", "Input past end of file"};
    case DefinitionsIssueKind::BadLength:
    case DefinitionsIssueKind::BadFieldCode:
        return {win::vbErrTypeMismatch, "IntializeDB", "Type mismatch"};
    case DefinitionsIssueKind::TableNotStarted:
    case DefinitionsIssueKind::NoFieldTable:
    case DefinitionsIssueKind::MissingTexts:
    case DefinitionsIssueKind::ValueWithoutCode:
    case DefinitionsIssueKind::FieldOutOfRange:
        break;
    }
    return {win::vbErrSubscriptOutOfRange, "IntializeDB", "Subscript out of range"};
}

// One error-log line per faulty part, naming the file and the place in its text.
void LogIssues(const vantrell::DefinitionsParseResult& result, const char* fileName) {
    for (const DefinitionsIssue& issue : result.Issues) {
        ErrorLogObject().LoggError(IssueError(issue), "IntializeDB", std::string(fileName) + " " + issue.Describe());
    }
}

// The size of a file, 0 when it cannot be read or is too large to be: the second file's, so that
// the first file's parse reserves room for the records of both. Asked of the open file, as the
// read will open it: a listing of the folder would open the machine's database of file flags,
// which a load has no other use for.
std::size_t SizeOfFile(const std::string& path) {
    const win::HANDLE file =
        win::CreateFile(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING, 0, nullptr);
    if (file == win::INVALID_HANDLE_VALUE) return 0;
    win::LARGE_INTEGER size{};
    const bool known = win::GetFileSizeEx(file, &size) != 0;
    win::CloseHandle(file);
    if (!known || size.QuadPart < 0) return 0;
    const auto bytes = static_cast<std::uint64_t>(size.QuadPart);
    return bytes <= vantrell::kDefinitionsMaxFileSize ? static_cast<std::size_t>(bytes) : 0;
}

}  // namespace

// The deciphered text must not outlive the load, not even in freed memory.
void LoadingEngine::FileText::Wipe() {
    if (bytes && size > released) explicit_bzero(bytes.get() + released, size - released);
    bytes.reset();
    size = 0;
    released = 0;
    plain = {};
}

void LoadingEngine::FileText::Release(const char* end) {
    // Only a place inside the buffer: the text is deciphered where it was read.
    if (!bytes || end < bytes.get() || end > bytes.get() + size) return;
    const auto offset = static_cast<std::size_t>(end - bytes.get());
    const std::size_t upTo = win::LargePagesBelow(bytes.get_deleter().bytes, std::min(offset, size));
    if (upTo <= released) return;
    explicit_bzero(bytes.get() + released, upTo - released);
    win::DiscardLargePages(bytes.get(), released, upTo);
    released = upTo;
}

std::string LoadingEngine::DataBasePath() const { return ModuleState().DataBasePath; }

void LoadingEngine::DataBasePath(const std::string& sPath) { ModuleState().DataBasePath = sPath; }

std::string LoadingEngine::NormalLogFilePath() const { return ModuleState().NormalLogFilePath; }

void LoadingEngine::NormalLogFilePath(const std::string& sPath) {
    ModuleState().NormalLogFilePath = sPath;
    NormalLogObject().ErrLogPath(sPath);
}

std::vector<vantrell::SINGLE_STRUCT> LoadingEngine::GetStructures() const { return DefinitionTables; }

void LoadingEngine::SaveLogString(const std::string& s) { NormalLogObject().LoggString(s); }

bool LoadingEngine::IntializeDB() {
    vantrell::ErrorTrap trap("IntializeDB");
    EngineModuleState& state = ModuleState();
    // A load writes a few session lines, each with a language text: the language file is read
    // once a load, and the logging switch once, as a scan does.
    const modMain::LangTextsHeld langTexts;
    const LogSettingsHeld logSettings;

    trap.step([] {
        NormalLogObject().LoggString(modMain::GetLangMessage("93", "Start Session...") + TimeAndDateNow());
    });
    trap.step([] { SessionLine("94", "Start Loading Data Base..."); });

    const std::string first = state.DataBasePath + "Def1.vd1";
    bool found = false;
    trap.step([&] { found = FSO().FileExists(first); });
    if (!found) {
        state.bDBNotFound = true;
        trap.step([] { SessionLine("95", "Data Base File is not Found..."); });
        trap.step([] { SessionLine("96", "Quit Session..."); });
        trap.step([] {
            win::Raise(kErrDataBaseNotFound, "IntializeDB-Loading Engine",
                       modMain::GetLangMessage("94", "DataBase File is not exist."));
        });
        return false;
    }

    InitEncryption();

    // The one deciphered copy of each file: in memory, wiped as soon as it is parsed.
    FileText text;
    vantrell::Definitions records;
    vantrell::DefinitionsHeader header;
    bool headerRead = false;
    // Why a file that is there cannot be used; such a load ends as a missing first file does, since
    // a scan without (all) the definitions would call an infected machine clean.
    std::string damage;

    const std::string second = state.DataBasePath + "Def" + std::to_string(2) + ".vd1";
    if (DecryptFile(first, text)) {
        trap.step([&] {
            const auto result = vantrell::ParseFirstDefinitionsText(text.plain, header, records, SizeOfFile(second),
                                                                    [&text](const char* end) { text.Release(end); });
            LogIssues(result, "Def1.vd1");
            // A stop inside the header leaves no separator or field table for the records.
            headerRead = !(result.Stopped && !result.Issues.empty() && result.Issues.back().Record < 0);
            if (!headerRead) {
                damage = "Def1.vd1: " + (result.Issues.empty() ? std::string("no header") : result.Issues.back().Describe());
            }
            if (!text.plain.empty()) FieldSeparator.assign(1, header.FieldSeparator);
            if (headerRead) DefinitionTables = header.DefinitionTables;
        });
        if (!headerRead && damage.empty()) damage = "Def1.vd1: the header cannot be read";
    } else {
        damage = DecryptFailure;
    }
    text.Wipe();

    // The second file's records are split and sized by the first file's header only.
    if (headerRead) {
        if (DecryptFile(second, text)) {
            trap.step([&] {
                const auto result = vantrell::ParseSecondDefinitionsText(
                    text.plain, header.FieldSeparator, header.HighestField, records,
                    [&text](const char* end) { text.Release(end); });
                LogIssues(result, "Def2.vd1");
            });
        } else if (FSO().FileExists(second)) {
            damage = DecryptFailure;
        } else {
            // A text that did not decipher is a copy that cannot be read.
            trap.step([] { win::Raise(win::vbErrFileNotFound, "IntializeDB", "File not found"); });
        }
        text.Wipe();
    }

    if (!damage.empty()) {
        state.bDBNotFound = true;
        trap.step([&] { NormalLogObject().LoggString("Data Base File is damaged: " + damage); });
        trap.step([] { SessionLine("96", "Quit Session..."); });
        return false;
    }

    // The array is resized record by record as they are read: a load that read none leaves it.
    if (!records.empty()) state.DBThreats = std::move(records);

    trap.step([] { modFileFolder::InitDirPaths(); });
    trap.step([] { SessionLine("98", "Data Base Loaded Sucessfuly."); });
    return false;
}

void LoadingEngine::InitEncryption() {
    vantrell::ErrorTrap trap("InitEncryption");
    trap.SetExtra("Unable to intialize the decryption engine");
    trap.step([&] {
        Decryptor = std::make_unique<vantrell::DefinitionsCipher>();
        if (!Decryptor->SetKey(vantrell::DefinitionsPassPhrase(), 256)) {
            win::Raise(win::vbErrInvalidProcedureCall, "InitEncryption", "Invalid procedure call or argument");
        }
    });
}

bool LoadingEngine::DecryptFile(const std::string& sSource, FileText& sText) {
    vantrell::ErrorTrap trap("DecryptFile");
    trap.SetExtra("Unable to decrypt th the Defintions file");
    sText.Wipe();
    DecryptFailure = sSource.substr(sSource.rfind('\\') + 1) + ": cannot be deciphered";
    return trap.guard(false, [&] {
        if (!Decryptor) win::Raise(win::vbErrObjectVariableNotSet, "DecryptFile", "Object variable or With block variable not set");
        if (!FSO().FileExists(sSource)) win::Raise(win::vbErrFileNotFound, "DecryptFile", "File not found");
        const std::string name = sSource.substr(sSource.rfind('\\') + 1);
        std::string error;
        // Read and deciphered in the one buffer, where it stays: the text is never held twice.
        if (!win::ReadWholeFile(sSource.c_str(), sText.bytes, sText.size, vantrell::kDefinitionsMaxFileSize)) {
            error = "cannot be read (error " + std::to_string(win::GetLastError()) + ")";
        } else if (Decryptor->DecipherInPlace(sText.bytes.get(), sText.size, sText.plain, error)) {
            return true;
        }
        DecryptFailure = name + ": " + error;
        win::Raise(kErrDecipherFailed, "DecryptFile", "The definitions file cannot be deciphered: " + DecryptFailure);
    });
}
