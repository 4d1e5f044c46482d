#pragma once
// How a class named under a list key (browser helper objects, toolbars) is registered: its display
// name, its in-process server module, whether the module is there, its version and description.
// The tools page lists these; the shields' alert texts, lists and block action read them too.
// Every key is opened for reading only, so reading a registration never needs more rights than
// the user has to look at it.
#include <string>
#include <vector>

#include "program/tools/ActiveXSource.h"

namespace modTools {

// Whether the record is the empty one ("not found").
inline bool IsEmptyInfo(const ACTIVEX_INFO& info) {
    return info.Name.empty() && info.Status.empty() && info.Description.empty() && info.Version.empty() &&
           info.Path.empty() && info.CLSID.empty();
}
inline bool operator==(const ACTIVEX_INFO& a, const ACTIVEX_INFO& b) {
    return a.Name == b.Name && a.Status == b.Status && a.Description == b.Description && a.Version == b.Version &&
           a.Path == b.Path && a.CLSID == b.CLSID;
}

inline constexpr char kStatusEnabled[] = "Enabled";
inline constexpr char kStatusError[] = "ERROR";
inline constexpr char kNotRegistred[] = "Module is not Registred";
inline constexpr char kNotCorrectlyRegistred[] = "Module is not correctly registred";
inline constexpr char kPathNotFound[] = "Module Path is not found(UnClean Removal)";
inline constexpr char kModuleNotFound[] = "Module is not found(UnClean Removal)";

// One record per class named under `sListKey` (a root's full name, "\" and the sub-key path), in
// enumeration order: mode 0 the key's direct sub-keys name the classes, mode 1 its values do.
// A missing key gives an empty list.
std::vector<ACTIVEX_INFO> LoadRegActiveX(const std::string& sListKey, int iListMode);

// The first record of LoadRegActiveX(sListKey, 0) whose CLSID equals `sClassId` (case counts);
// the empty record when there is none.
ACTIVEX_INFO GetDllnfo(const std::string& sListKey, const std::string& sClassId);

// The registration of one class identifier under HKEY_CLASSES_ROOT\CLSID; Name stays empty.
ACTIVEX_INFO GetCLSIDlnfo(const std::string& sClassId);

// The file a module path names: environment references expanded, surrounding blanks and quotes
// dropped. The registry keeps the path as written; only the file test and removal use this.
std::string ModuleFilePath(const std::string& sPath);

}  // namespace modTools
