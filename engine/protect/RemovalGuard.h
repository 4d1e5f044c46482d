#pragma once
// What the removal engine never touches, whatever name it is given: paths that are not plain full
// paths or lead through a link, the product's own folder, the registry's roots and first-level keys
// under every name they have (HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes,
// HKEY_CURRENT_USER is HKEY_USERS\<user>), and the Engine's own class registration.
#include <optional>
#include <string>

namespace RemovalGuard {

// Why a file or folder path must not be removed; nothing when it may. The last component may be a
// link (the link itself goes); a link on the way to it is refused.
std::optional<std::string> PathRefusalOf(const std::string& sPath);

// Why a registry key must not be removed with its tree; nothing when it may.
std::optional<std::string> KeyRefusalOf(const std::string& sFullKeyPath);

// "hkey_local_machine\software\classes\clsid": the key with its root's aliases resolved, lower
// case, one separator; empty for an unknown root.
std::string CanonicalKey(const std::string& sFullKeyPath);

}  // namespace RemovalGuard
