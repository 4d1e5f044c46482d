// The folder-name walk: every folder of a tree is checked by its own name against the folder-name
// fields and probed for the file names and wildcard paths of the definitions.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/VBRuntime.h"
#include "common/modFileFolderLists.h"
#include "common/modMain.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/scan/ScanEngine.h"
#include "os/files/FileAttributes.h"
#include "os/files/FindFiles.h"
#include "os/types/Text.h"
#include "os/windows/Windows.h"

using namespace vantrell;

namespace {

constexpr std::int64_t kFolderSizeLimit = 5000000;

// The values of one field of one definition as they are now, into `out`; none when the field is
// missing.
void ValuesOf(size_t iRecord, int iField, std::vector<std::string>& out) {
    out.clear();
    const auto& DBThreats = ModuleState().DBThreats;
    if (iRecord >= DBThreats.size()) return;
    const auto values = DBThreats.Values(iRecord, static_cast<size_t>(iField));
    for (size_t i = 0; i < values.size(); ++i) out.emplace_back(values[i]);
}

}  // namespace

void ScanEngine::SearchPathForThreats(const std::string& PathIn, Threats& Infected, bool bSubDirs, bool bAdvanced,
                                      bool bCheckFolderSize) {
    EventFlush flushOnReturn{*this};
    if (StopRequested()) return;
    // An empty path names no folder: it is not taken for the root of the current drive.
    if (PathIn.empty()) return;
    std::string Path = PathIn;
    if (Path.back() != '\\') Path += '\\';

    vantrell::ErrorTrap trap("SearchPathForThreats");
    trap.SetExtra("a Recursive File/Folder searching has failed at some point");

    trap.step([&] { CheckThreatFileFolder(Path, "", Infected); });

    std::vector<std::string> subFolders;
    win::WIN32_FIND_DATA data;
    const win::HANDLE find = win::FindFirstFile((Path + "*").c_str(), &data);
    if (find != win::INVALID_HANDLE_VALUE) {
        bool stopped = false;
        do {
            std::string name = data.cFileName;
            modMain::StripNulls(name);
            if (name == "." || name == "..") continue;
            const std::string sFull = Path + name;
            trap.step([&] { RaiseCurrentScannedFileFolder(sFull); });
            const win::DWORD attributes = win::GetFileAttributes(sFull.c_str());
            // A link to a folder is not followed: it is neither checked nor walked.
            const bool isFolder = attributes != win::INVALID_FILE_ATTRIBUTES &&
                                  (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                  (attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) == 0;
            if (!isFolder) continue;
            trap.step([] { win::DoEvents(); });
            if (StopRequested()) {
                stopped = true;
                break;
            }
            std::string sSub = sFull;
            trap.step([&] { CheckThreatFileFolder(sSub, name, Infected); });
            subFolders.push_back(name);
        } while (win::FindNextFile(find, &data));
        win::FindClose(find);
        if (stopped) return;
    }

    if (!bSubDirs) return;
    for (const std::string& name : subFolders) {
        if (bCheckFolderSize) {
            bool tooBig = true;
            trap.step([&] { tooBig = static_cast<std::int64_t>(FSO().GetFolder(Path + name).Size()) > kFolderSizeLimit; });
            if (tooBig) continue;
        }
        SearchPathForThreats(Path + name + "\\", Infected, bSubDirs, bAdvanced, bCheckFolderSize);
    }
}

void ScanEngine::CheckThreatFileFolder(const std::string& sPathIn, const std::string& sFolderName, Threats& Infected) {
    vantrell::ErrorTrap trap("CheckThreatFileFolder");
    std::string sPath = sPathIn;
    if (sPath.empty() || sPath.back() != '\\') sPath += '\\';
    long iThreat = 0;
    std::int16_t iItem = 0;
    const std::string sFolderUpper = win::ToUpper(sFolderName);

    auto record = [&](size_t r, int f, size_t i, const std::string& sItem) {
        bool recorded = true;
        trap.step([&] {
            recorded = AddItem2InfectedList(static_cast<long>(r), f, static_cast<long>(i), Infected, iThreat, iItem, sItem);
        });
        if (recorded) trap.step([&] { RaiseSpyFileFolderFound(iThreat, static_cast<std::int16_t>(f), iItem); });
        trap.step([] { win::DoEvents(); });
    };

    // One group: the fields in order for every definition; false when a stop request ended it.
    std::vector<std::string> values;
    auto group = [&](std::initializer_list<int> fields, auto&& test) {
        for (size_t r = 0; r < ModuleState().DBThreats.size(); ++r) {
            for (int f : fields) {
                ValuesOf(r, f, values);
                for (size_t i = 0; i < values.size(); ++i) {
                    if (StopRequested()) return false;
                    if (values[i].empty()) continue;
                    trap.step([&] { test(r, f, i, values[i]); });
                }
                trap.step([] { win::DoEvents(); });
            }
        }
        return true;
    };

    const bool names = group({FIELD_FOLDER_NAME_1, FIELD_FOLDER_NAME_2, FIELD_FOLDER_NAME_3, FIELD_FOLDER_NAME_4,
                               FIELD_FOLDER_NAME_5},
                              [&](size_t r, int f, size_t i, const std::string& value) {
        if (!sFolderUpper.empty() && sFolderUpper == win::ToUpper(value)) record(r, f, i, sPath);
    });
    if (!names) return;
    const bool files = group({FIELD_FILE_NAME_1, FIELD_FILE_NAME_2, FIELD_FILE_NAME_3, FIELD_FILE_NAME_4,
                               FIELD_FILE_NAME_5},
                              [&](size_t r, int f, size_t i, const std::string& value) {
        if (FSO().FileExists(sPath + value)) record(r, f, i, sPath + value);
    });
    if (!files) return;
    // Wildcard paths under this folder: 39 matches files, 40 folders; every match is a finding.
    // One below the files pass (40 files, 41 folders), as the walk has always read them: found items
    // keep these numbers.
    group({FIELD_OLD_WILDCARD_PATH, FIELD_FILE_WILDCARD}, [&](size_t r, int f, size_t i, const std::string& value) {
        std::string sPattern = sPath + value;
        const std::string sList = modFileFolder::GetWildPaths(sPattern, f == FIELD_FILE_WILDCARD);
        if (VBRuntime::Trim(sList).empty()) return;
        size_t from = 0;
        for (size_t at = 0; at != std::string::npos; from = at + 1) {
            at = sList.find('*', from);
            const std::string piece = sList.substr(from, at == std::string::npos ? std::string::npos : at - from);
            if (!VBRuntime::Trim(piece).empty()) record(r, f, i, piece);
        }
    });
}
