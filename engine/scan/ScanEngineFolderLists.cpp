// The folder lists of the name pass: the quick list (each system and special folder alone), the
// deep list (several folders with their direct sub-folders, the restore folder with its tree) and
// the custom list (each custom folder with its tree). Folders are stored without a trailing "\".
//
// The folder table's entries are handed over as copies: building a list must not change the
// folders that later macro expansions on the thread give.
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/modFileFolder.h"
#include "common/modFileFolderLists.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/platform/PacedYield.h"
#include "engine/scan/ScanEngine.h"
#include "os/types/Text.h"

namespace {

struct Step {
    std::string modFileFolder::DIR_PATHS::* folder;
    bool bNotRecursive, bDoNotAddThatPath, bOnlyThatPath;
};

using D = modFileFolder::DIR_PATHS;

// Each list adds its head folders, then the Windows drive and "C:" alone, then its tail folders.
const Step kQuickHead[] = {
    {&D::Windows, true, false, true},   {&D::System, true, false, true},           {&D::ProgramFiles, true, false, true},
    {&D::CommonFiles, true, false, true}, {&D::Temp, true, false, true},         {&D::AppData, true, false, true},
    {&D::DesktopDirectory, true, false, true}, {&D::StartMenu, true, false, true}, {&D::Programs, true, false, true},
    {&D::Personal, true, false, true},
};
const Step kQuickTail[] = {{&D::History, true, false, true}, {&D::InternetCache, true, false, true}};
const Step kQuickAllUsers[] = {
    {&D::CommonStartMenu, true, false, true},        {&D::CommonPrograms, true, false, true},
    {&D::CommonDesktopDirectory, true, false, true}, {&D::CommonFavorites, true, false, true},
    {&D::CommonStartup, true, false, true},          {&D::CommonDocuments, true, false, true},
};

const Step kDeepHead[] = {
    {&D::Windows, true, false, false},         {&D::System, true, true, false},         {&D::ProgramFiles, true, false, false},
    {&D::CommonFiles, true, true, false},      {&D::Temp, true, false, false},          {&D::AppData, true, false, false},
    {&D::DesktopDirectory, true, false, true}, {&D::StartMenu, true, false, false},     {&D::Programs, true, true, false},
    {&D::Personal, true, false, true},
};
const Step kDeepTail[] = {
    {&D::History, true, false, true}, {&D::InternetCache, true, false, true}, {&D::LocalSettings, true, false, true}};
const Step kDeepAllUsers[] = {
    {&D::CommonStartMenu, true, false, false},       {&D::CommonPrograms, true, true, false},
    {&D::CommonDesktopDirectory, true, false, true}, {&D::CommonFavorites, true, false, false},
    {&D::CommonDocuments, true, false, true},
};

// Add2Paths on the caller's own text: one trailing "\" goes, and listing sub-folders puts it back.
void AddFolder(std::string& sPath, std::vector<std::string>& Paths, bool bNotRecursive, bool bDoNotAddThatPath,
               bool bOnlyThatPath) {
    // A list without any element has no place to add to.
    if (Paths.empty()) return;
    if (!sPath.empty() && sPath.back() == '\\') sPath.pop_back();
    if (!bDoNotAddThatPath) {
        if (Paths.size() == 1 && Paths[0].empty())
            Paths[0] = sPath;
        else
            Paths.push_back(sPath);
        if (bOnlyThatPath) return;
    }
    try {
        const std::string listed = modFileFolder::GetAllSubFolders(sPath, bNotRecursive);
        for (const std::string& piece : win::Split(listed, '*')) {
            if (piece.find_first_not_of(' ') == std::string::npos) continue;
            Paths.push_back(piece);
        }
    } catch (...) {
        // Whatever was added stays; a folder that cannot be listed brings no sub-folders.
    }
}

void Begin(std::vector<std::string>& sPaths) {
    if (sPaths.empty())
        sPaths.assign(1, "");
    else
        sPaths.resize(1);
}

// After each folder's listing the thread's loop runs once its time has come: a scan makes its
// lists before its first phase, on the window's thread, and a list of big folders takes a while.
void Run(vantrell::ErrorTrap& trap, const Step& step, std::vector<std::string>& sPaths) {
    trap.step([&] {
        std::string folder = modFileFolder::DirPaths().*step.folder;
        AddFolder(folder, sPaths, step.bNotRecursive, step.bDoNotAddThatPath, step.bOnlyThatPath);
    });
    trap.step([] { vantrell::PacedYield(); });
}

void RunText(vantrell::ErrorTrap& trap, std::string folder, const Step& arguments, std::vector<std::string>& sPaths) {
    trap.step([&] { AddFolder(folder, sPaths, arguments.bNotRecursive, arguments.bDoNotAddThatPath, arguments.bOnlyThatPath); });
    trap.step([] { vantrell::PacedYield(); });
}

}  // namespace

void ScanEngine::Add2Paths(const std::string& sPath, std::vector<std::string>& Paths, bool bNotRecursive,
                           bool bDoNotAddThatPath, bool bOnlyThatPath) {
    std::string folder = sPath;
    AddFolder(folder, Paths, bNotRecursive, bDoNotAddThatPath, bOnlyThatPath);
}

void ScanEngine::ConvertDB2DirectQuick(std::vector<std::string>& sPaths) {
    vantrell::ErrorTrap trap("ConvertDB2DirectQuick");
    Begin(sPaths);
    const Step alone{nullptr, true, false, true};
    for (const Step& step : kQuickHead) Run(trap, step, sPaths);
    RunText(trap, modFileFolder::DirPaths().Windows.substr(0, 2), alone, sPaths);
    RunText(trap, "C:", alone, sPaths);
    for (const Step& step : kQuickTail) Run(trap, step, sPaths);
    if (IsScanAllusersAccounts)
        for (const Step& step : kQuickAllUsers) Run(trap, step, sPaths);
}

void ScanEngine::ConvertDB2DirectDeep(std::vector<std::string>& sPaths) {
    vantrell::ErrorTrap trap("ConvertDB2DirectDeep");
    Begin(sPaths);
    const Step alone{nullptr, true, false, true};
    for (const Step& step : kDeepHead) Run(trap, step, sPaths);
    const std::string drive = modFileFolder::DirPaths().Windows.substr(0, 2);
    RunText(trap, drive, alone, sPaths);
    RunText(trap, "C:", alone, sPaths);
    for (const Step& step : kDeepTail) Run(trap, step, sPaths);
    const std::string restore = drive + "\\System Volume Information";
    bool exists = true;
    trap.step([&] { exists = FSO().FolderExists(restore); });
    if (exists) RunText(trap, restore, Step{nullptr, false, false, false}, sPaths);
    if (IsScanAllusersAccounts)
        for (const Step& step : kDeepAllUsers) Run(trap, step, sPaths);
}

void ScanEngine::ConvertDB2DirectCustom(std::vector<std::string>& sPaths) {
    vantrell::ErrorTrap trap("ConvertDB2DirectCustom");
    Begin(sPaths);
    // The folders as they stand now: a handler may change them while the loop runs between two.
    const std::vector<std::string> folders = CustomFolders;
    for (const std::string& folder : folders) RunText(trap, folder, Step{nullptr, false, false, false}, sPaths);
}
