#pragma once
// The folder table and the path macros. Definitions name the places a threat lives with macros
// such as "%WIN%" and "%PF%", so one definitions file serves every Windows version, language and
// user. The engine keeps one table per thread; the program has its own copy of the routines with
// one table for the process (namespace modFileFolder::Program).
#include <string>

#include "os/types/WinTypes.h"

namespace modFileFolder {

struct DIR_PATHS {
    std::string Desktop;
    std::string Programs;
    std::string Personal;
    std::string Favorites;
    std::string UserProfile;  // upper case; the program's table leaves it empty
    std::string Startup;
    std::string Recent;
    std::string SendTo;
    std::string StartMenu;
    std::string DesktopDirectory;
    std::string NetHood;
    std::string Fonts;
    std::string Templates;
    std::string CommonStartMenu;
    std::string CommonPrograms;
    std::string CommonStartup;
    std::string CommonDesktopDirectory;
    std::string AppData;
    std::string PrintHood;
    std::string CommonFavorites;
    std::string InternetCache;
    std::string Cookies;
    std::string History;
    std::string Windows;
    std::string System;
    std::string Temp;  // keeps the trailing backslash Windows gives it
    std::string ProgramFiles;
    std::string CommonFiles;
    std::string DownloadedProgramFiles;
    std::string LocalSettings;
    std::string CommonDocuments;
};

// The engine's table of the calling thread: empty until InitDirPaths runs on that thread.
DIR_PATHS& DirPaths();

// Refills the whole table of the calling thread.
void InitDirPaths();
// Expands the first macro (in table order) found in the path, whatever its case: the result is the
// path upper-cased with every occurrence of that macro replaced by its folder. A path without "%"
// comes back unchanged; one with "%" but no known macro gives "".
std::string CleanDirString(const std::string& sPath);
// The same into `sCleaned`, whose room a caller cleaning many paths keeps from one to the next.
void CleanDirString(const std::string& sPath, std::string& sCleaned);

std::string GetWindowsFolder();
std::string GetSystemFolder();
// With the trailing backslash Windows gives.
std::string GetTemporaryFolder();
std::string GetProgramFilesFolder();
// The special folder (CSIDL) `lCSIDL`, created when missing; "" when Windows has none.
std::string getFolderIDLocation(win::LONG lCSIDL);
std::string getCommonFilesFolder();
std::string getCommonDocuments();
std::string getDownloadedPF();

// The program's copies: one table per process, no UserProfile entry, "%USERPROFILE%" from the
// profile folder itself, and a path without a known macro comes back unchanged.
namespace Program {

DIR_PATHS& DirPaths();
void InitDirPaths();
std::string CleanDirString(const std::string& sPath);
std::string GetSystemFolder();
// Reports its failures, unlike the engine's.
std::string GetProgramFilesFolder();
// The user's profile folder without a trailing backslash. No error trap: on a system without
// userenv (Windows 9x) it raises a run-time error.
std::string GetUserProfileFolder();

}  // namespace Program

}  // namespace modFileFolder
