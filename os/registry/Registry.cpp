/*
 * Implements the registry calls on top of a database store. Each call turns its handle into an
 * OpenedKey: predefined roots map to stored paths through RootPath, and other handles are
 * RegKeyObject kernel objects from the handle table. An OpenedKey holds the store, the key's id,
 * the path as given, a lower-cased copy for lookups, and the granted access. Sub-key names are
 * joined onto that path, and access and read-only protection are checked before anything changes.
 * Every change runs inside store->Write transactions, and Guard turns store and memory exceptions
 * into error codes. Enumerations keep listings on the handle, and a change in the store's
 * generation tells them to read again.
 */
#include "os/registry/Registry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

#include "os/processes/KernelObject.h"
#include "os/machine/Machine.h"
#include "os/registry/internal/RegistryStore.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace win {

using reg::OpenedKey;
using reg::Store;
using reg::ValueRow;

namespace {

// Asking for any of these on a read-only key makes OpenExisting refuse the open. MAXIMUM_ALLOWED
// on such a key is narrowed to KEY_READ instead.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// An opened key. The listings are kept between calls so that enumerating by index does not read
// the database for every index; they are read again at index 0 and after this process writes.
class RegKeyObject : public KernelObject {
public:
    explicit RegKeyObject(OpenedKey key) : key_(std::move(key)) {}
    // NewHandle points the key's owner at this object, so any registrations the store made for
    // this handle are dropped with it.
    ~RegKeyObject() override {
        if (key_.store) key_.store->DropRegistrations(this);
    }
    OpenedKey& Key() { return key_; }

    // Guards the six listing fields below. SubKeyList, ValueList and WithItem each lock it while
    // they read or refill a list.
    std::mutex cacheMutex;
    bool haveSubKeys = false;
    // The store's Generation() when subKeys was read. A different current value means a write
    // since then, so the list is read again.
    std::uint64_t subKeysGeneration = 0;
    std::vector<std::string> subKeys;
    bool haveValues = false;
    std::uint64_t valuesGeneration = 0;
    std::vector<ValueRow> values;

private:
    OpenedKey key_;
};

// One row per root: its handle, its full name, its short forms, and whether this registry stores
// it.
struct RootInfo {
    HKEY key;
    const char* name;
    const char* shortName;
    const char* altShortName;
    bool held;  // false: a root of Windows this registry does not hold
};

// Lookups scan in this order and stop at the first match. HKEY_USERS has two short forms, and the
// last two roots are known only to callers that pass allRoots.
const RootInfo kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR", nullptr, true},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU", nullptr, true},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM", nullptr, true},
    {HKEY_USERS, "HKEY_USERS", "HKU", "HKUS", true},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", "HKCC", nullptr, true},
    {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA", "HKPD", nullptr, false},
    {HKEY_DYN_DATA, "HKEY_DYN_DATA", "HKDD", nullptr, false},
};

bool IsPredefined(HKEY key);

}  // namespace

namespace reg {

// HKEY_CLASSES_ROOT and HKEY_CURRENT_USER have no tree of their own. They name keys under
// HKEY_LOCAL_MACHINE and HKEY_USERS, so both spellings reach the same data. Any other handle,
// including the two roots that are not held, gives false.
bool RootPath(HKEY key, std::string& path) {
    if (key == HKEY_CLASSES_ROOT)
        path = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes";
    else if (key == HKEY_CURRENT_USER)
        path = "HKEY_USERS\\" + CurrentUserSid();
    else if (key == HKEY_LOCAL_MACHINE)
        path = "HKEY_LOCAL_MACHINE";
    else if (key == HKEY_USERS)
        path = "HKEY_USERS";
    else if (key == HKEY_CURRENT_CONFIG)
        path = "HKEY_CURRENT_CONFIG";
    else
        return false;
    return true;
}

}  // namespace reg

namespace {

using reg::RootPath;

bool IsPredefined(HKEY key) {
    // Handles in this range are treated as roots and never looked up in the handle table.
    const auto value = reinterpret_cast<std::uintptr_t>(key);
    return value >= 0x80000000u && value <= 0x80000006u;
}

// Appends a sub-key path to a key's paths; empty segments are skipped. With `follow` a path
// through the control set link becomes the path of the key it stands for.
DWORD JoinSubKey(const OpenedKey& parent, LPCSTR subKey, std::string& path, std::string& lpath, bool follow = true) {
    // path keeps the caller's case, while lpath is the ASCII lower-cased twin the store is
    // searched with. For example, parent "HKEY_LOCAL_MACHINE" with "Software\\\\Foo" gives
    // "HKEY_LOCAL_MACHINE\Software\Foo" and "hkey_local_machine\software\foo".
    path = parent.path;
    lpath = parent.lpath;
    // A null sub-key means the parent key itself.
    if (subKey == nullptr) return ERROR_SUCCESS;
    // Appended piece by piece in place: a scan opens keys tens of thousands of times.
    const std::string_view whole(subKey);
    for (size_t start = 0;;) {
        const size_t at = whole.find('\\', start);
        const std::string_view part = whole.substr(start, at == std::string_view::npos ? at : at - start);
        // Leading, trailing or doubled backslashes make empty parts, which are skipped, so
        // "\a\\b\" adds "\a\b".
        if (!part.empty()) {
            // An over-long segment fails the whole call before anything is opened.
            if (part.size() > MAX_KEY_NAME) return ERROR_INVALID_PARAMETER;
            path.append(1, '\\').append(part);
            lpath.append(1, '\\');
            for (const char c : part) lpath.push_back(ToLowerAscii(c));
        }
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    // FollowLink may rewrite both strings to the linked key's paths.
    if (follow) parent.store->FollowLink(path, lpath);
    return ERROR_SUCCESS;
}

// The sub-keys a key lists: its own, and under HKEY_LOCAL_MACHINE\SYSTEM the control set link as
// Windows lists it. Exports read the stored keys alone, so the linked tree is written once.
std::vector<std::string> ListedSubKeys(const OpenedKey& k, std::int64_t id) {
    std::vector<std::string> names = k.store->SubKeyNames(id);
    if (k.lpath == reg::ParentLpath(reg::kControlSetLink) && k.store->IsLink(reg::kControlSetLink)) {
        const std::string link = "CurrentControlSet";
        // lower_bound needs names in case-insensitive order, and inserting at its result keeps
        // that order.
        const auto at = std::lower_bound(names.begin(), names.end(), link,
                                         [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
        // A key of that name made while no set was selected is hidden by the link, as on Windows.
        if (at == names.end() || !EqualsNoCase(*at, link)) names.insert(at, link);
    }
    return names;
}

// Id 0 marks a key reached from a root handle, which is looked up by lpath on every call. An empty
// result means the key does not exist.
std::optional<std::int64_t> KeyId(OpenedKey& key) {
    if (key.id != 0) return key.id;
    return key.store->FindKey(key.lpath);
}

// Runs a call, turning a database failure into the registry's error code.
template <class F>
LONG Guard(F&& body) {
    // bad_alloc derives from std::exception, so it has to be caught before the general handler.
    try {
        const DWORD code = body();
        return static_cast<LONG>(code);
    } catch (const reg::StoreError&) {
        return static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
    } catch (const std::bad_alloc&) {
        return static_cast<LONG>(ERROR_OUTOFMEMORY);
    } catch (const std::exception&) {
        // No machine to hold a registry.
        return static_cast<LONG>(ERROR_CANTOPEN);
    }
}

HKEY NewHandle(OpenedKey key) {
    auto object = std::make_shared<RegKeyObject>(std::move(key));
    // The owner pointer lets the store tie registrations to this handle. The object lives as long
    // as the handle table holds it.
    object->Key().owner = object.get();
    return RegisterHandle(object);
}

// The parent's own access is not consulted: rights depend only on the request and on whether the
// target is protected. Other requests are granted exactly as asked.
DWORD OpenExisting(OpenedKey& parent, const std::string& path, const std::string& lpath, REGSAM access,
                   HKEY* result) {
    const auto id = parent.store->FindKey(lpath);
    if (!id) return ERROR_FILE_NOT_FOUND;
    const bool readOnly = parent.store->IsProtected(lpath);
    REGSAM granted = access;
    if (access & MAXIMUM_ALLOWED)
        granted = readOnly ? KEY_READ : KEY_ALL_ACCESS;
    else if (readOnly && (access & kWriteRights))
        return ERROR_ACCESS_DENIED;
    OpenedKey key{parent.store, *id, lpath, path, granted, nullptr};
    *result = NewHandle(std::move(key));
    return ERROR_SUCCESS;
}

std::shared_ptr<RegKeyObject> KeyObject(HKEY key) {
    // Roots have no object. Callers then read straight from the store without caching.
    return IsPredefined(key) ? nullptr : LookupHandleAs<RegKeyObject>(key);
}

// The caller must have checked that out has room for the name plus its terminating null.
void CopyName(const std::string& name, LPSTR out) {
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
}

}  // namespace

// A fixed string, so HKEY_CURRENT_USER always maps to the same key under HKEY_USERS.
std::string CurrentUserSid() { return "S-1-5-21-1004336348-1177238915-682003330-1003"; }

const char* RootKeyName(HKEY root, bool allRoots) {
    // A root not held by this registry is named only when allRoots is set. An unknown handle gives
    // an empty string.
    for (const RootInfo& info : kRoots)
        if (info.key == root && (info.held || allRoots)) return info.name;
    return "";
}

const char* RootKeyFourLetterName(HKEY root, bool allRoots) {
    for (const RootInfo& info : kRoots)
        if (info.key == root && (info.held || allRoots))
            return std::strlen(info.shortName) == 4 || info.altShortName == nullptr ? info.shortName : info.altShortName;
    return "";
}

// Matching ignores case. Short forms count only with shortForms, and the unheld roots only with
// allRoots. No match gives nullptr.
HKEY RootKeyFromName(std::string_view name, bool shortForms, bool allRoots) {
    for (const RootInfo& info : kRoots) {
        if (!info.held && !allRoots) continue;
        if (EqualsNoCase(name, info.name) ||
            (shortForms && (EqualsNoCase(name, info.shortName) ||
                            (info.altShortName != nullptr && EqualsNoCase(name, info.altShortName)))))
            return info.key;
    }
    return nullptr;
}

bool SplitRegistryPath(std::string_view keyPath, HKEY& root, std::string& subKey) {
    // Example: "HKLM\Software\X" gives the root from "HKLM" and the sub-key "Software\X". A bare
    // root name gives an empty sub-key. On failure both outputs are left untouched.
    const size_t at = keyPath.find('\\');
    const HKEY found = RootKeyFromName(keyPath.substr(0, at));
    if (found == nullptr) return false;
    root = found;
    subKey = at == std::string_view::npos ? std::string() : std::string(keyPath.substr(at + 1));
    return true;
}

namespace reg {

DWORD ResolveKey(HKEY key, OpenedKey& out) {
    // A root resolves to id 0 with full access on the current store. An opened handle gives a copy
    // of the OpenedKey it was opened with.
    if (IsPredefined(key)) {
        std::string path;
        if (!RootPath(key, path)) return ERROR_INVALID_HANDLE;
        out = OpenedKey{CurrentStore(), 0, ToLower(path), path, KEY_ALL_ACCESS, nullptr};
        return ERROR_SUCCESS;
    }
    auto object = LookupHandleAs<RegKeyObject>(key);
    if (!object) return ERROR_INVALID_HANDLE;
    out = object->Key();
    return ERROR_SUCCESS;
}

}  // namespace reg

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM access, HKEY* result) {
    // *result is cleared first, so it is null after any failure.
    if (result == nullptr) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    return Guard([&]() -> DWORD {
        OpenedKey parent;
        if (DWORD rc = reg::ResolveKey(key, parent)) return rc;
        std::string path, lpath;
        if (DWORD rc = JoinSubKey(parent, subKey, path, lpath)) return rc;
        return OpenExisting(parent, path, lpath, access, result);
    });
}

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, void*, HKEY* result,
                    LPDWORD disposition) {
    if (result == nullptr || subKey == nullptr) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    return Guard([&]() -> DWORD {
        OpenedKey parent;
        if (DWORD rc = reg::ResolveKey(key, parent)) return rc;
        std::string path, lpath;
        if (DWORD rc = JoinSubKey(parent, subKey, path, lpath)) return rc;
        // Only ERROR_FILE_NOT_FOUND leads on to creation. Success reports an existing key, and
        // other errors (such as a protected key) are returned as they are.
        const DWORD opened = OpenExisting(parent, path, lpath, access, result);
        if (opened != ERROR_FILE_NOT_FOUND) {
            if (opened == ERROR_SUCCESS && disposition != nullptr) *disposition = REG_OPENED_EXISTING_KEY;
            return opened;
        }
        if (DWORD rc = reg::CheckNewKeyPath(path)) return rc;
        // Root-resolved parents carry KEY_ALL_ACCESS, so this check limits only handles opened
        // without the create right.
        if (!(parent.access & KEY_CREATE_SUB_KEY) || parent.store->IsProtected(lpath)) return ERROR_ACCESS_DENIED;
        std::int64_t id = 0;
        const DWORD rc = parent.store->Write([&](reg::Transaction& t) -> DWORD {
            // The parent may have been deleted after it was opened. Root parents have id 0 and are
            // not checked.
            if (parent.id != 0 && !t.KeyExists(parent.id)) return ERROR_KEY_DELETED;
            bool created = false;
            id = t.EnsureKey(path, created);
            return ERROR_SUCCESS;
        });
        if (rc != ERROR_SUCCESS) return rc;
        // A key made here is not protected (checked above), so MAXIMUM_ALLOWED gets full access.
        const REGSAM granted = (access & MAXIMUM_ALLOWED) ? KEY_ALL_ACCESS : access;
        *result = NewHandle(OpenedKey{parent.store, id, lpath, path, granted, nullptr});
        if (disposition != nullptr) *disposition = REG_CREATED_NEW_KEY;
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY key) {
    // Closing a root does nothing and succeeds. Only handles that resolve to a registry key object
    // reach CloseHandle.
    if (IsPredefined(key)) return static_cast<LONG>(ERROR_SUCCESS);
    if (!KeyObject(key) || !CloseHandle(key)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    // data null with dataSize set asks only for the size. Example: a 10-byte value with *dataSize
    // 4 gives ERROR_MORE_DATA, sets *dataSize to 10, and copies nothing.
    if (data != nullptr && dataSize == nullptr) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return Guard([&]() -> DWORD {
        OpenedKey k;
        if (DWORD rc = reg::ResolveKey(key, k)) return rc;
        if (!(k.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        const auto id = KeyId(k);
        if (!id) return ERROR_FILE_NOT_FOUND;
        // A null value name means the default value, stored under an empty name.
        const auto value = k.store->GetValue(*id, valueName == nullptr ? "" : valueName);
        if (!value) return ERROR_FILE_NOT_FOUND;
        if (type != nullptr) *type = value->type;
        const auto size = static_cast<DWORD>(value->data.size());
        if (data != nullptr) {
            if (*dataSize < size) {
                *dataSize = size;
                return ERROR_MORE_DATA;
            }
            std::memcpy(data, value->data.data(), size);
        }
        if (dataSize != nullptr) *dataSize = size;
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    // Null data with size 0 stores an empty value.
    if (data == nullptr && dataSize != 0) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return Guard([&]() -> DWORD {
        OpenedKey k;
        if (DWORD rc = reg::ResolveKey(key, k)) return rc;
        if (DWORD rc = reg::CheckValueName(valueName == nullptr ? "" : valueName)) return rc;
        if (!(k.access & KEY_SET_VALUE) || k.store->IsProtected(k.lpath)) return ERROR_ACCESS_DENIED;
        const std::string_view bytes(reinterpret_cast<const char*>(data), data == nullptr ? 0 : dataSize);
        return k.store->Write([&](reg::Transaction& t) -> DWORD {
            std::int64_t id = k.id;
            // A root-resolved key is looked up inside the transaction, so a concurrent delete
            // gives ERROR_FILE_NOT_FOUND. An opened handle's key must still exist.
            if (id == 0) {
                const auto found = t.FindKey(k.lpath);
                if (!found) return ERROR_FILE_NOT_FOUND;
                id = *found;
            } else if (!t.KeyExists(id)) {
                return ERROR_KEY_DELETED;
            }
            t.SetValue(id, k.lpath, valueName == nullptr ? "" : valueName, type, bytes);
            return ERROR_SUCCESS;
        });
    });
}

LONG RegDeleteValue(HKEY key, LPCSTR valueName) {
    return Guard([&]() -> DWORD {
        OpenedKey k;
        if (DWORD rc = reg::ResolveKey(key, k)) return rc;
        if (!(k.access & KEY_SET_VALUE) || k.store->IsProtected(k.lpath)) return ERROR_ACCESS_DENIED;
        return k.store->Write([&](reg::Transaction& t) -> DWORD {
            // A missing key and a missing value both give ERROR_FILE_NOT_FOUND.
            const auto id = k.id != 0 ? std::optional<std::int64_t>(k.id) : t.FindKey(k.lpath);
            if (!id || !t.DeleteValue(*id, k.lpath, valueName == nullptr ? "" : valueName))
                return ERROR_FILE_NOT_FOUND;
            return ERROR_SUCCESS;
        });
    });
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
    if (subKey == nullptr) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return Guard([&]() -> DWORD {
        OpenedKey k;
        if (DWORD rc = reg::ResolveKey(key, k)) return rc;
        std::string path, lpath;
        // Joined without following the link, so the link itself can be recognised before it is
        // resolved.
        if (DWORD rc = JoinSubKey(k, subKey, path, lpath, false)) return rc;
        // The control set link stays (what it stands for is deleted through it like any key).
        if (k.store->IsLink(lpath)) return ERROR_ACCESS_DENIED;
        k.store->FollowLink(path, lpath);
        // The roots, and the keys that stand behind HKEY_CLASSES_ROOT and HKEY_CURRENT_USER, stay.
        std::string classes, user;
        RootPath(HKEY_CLASSES_ROOT, classes);
        RootPath(HKEY_CURRENT_USER, user);
        // A path with no backslash is a root itself.
        if (lpath.find('\\') == std::string::npos || lpath == ToLower(classes) || lpath == ToLower(user))
            return ERROR_ACCESS_DENIED;
        if (k.store->IsProtected(lpath)) return ERROR_ACCESS_DENIED;
        return k.store->Write([&](reg::Transaction& t) -> DWORD {
            const auto id = t.FindKey(lpath);
            if (!id) return ERROR_FILE_NOT_FOUND;
            // Outside Windows 9x mode, a key that still has sub-keys cannot be deleted.
            if (!k.store->Is9x() && t.HasSubKeys(*id)) return ERROR_ACCESS_DENIED;
            // Windows 9x takes the whole tree: a read-only key inside it stops the deletion.
            if (t.ProtectsBelow(lpath)) return ERROR_ACCESS_DENIED;
            t.DeleteTree(lpath);
            return ERROR_SUCCESS;
        });
    });
}

namespace {

// The listings of an opened key, read again when asked from the start or after a write.
DWORD SubKeyList(HKEY key, DWORD index, std::vector<std::string>& out) {
    // Root handles have no object, so their list is read afresh on each call. Opened handles
    // reread at index 0 or after any write.
    OpenedKey k;
    if (DWORD rc = reg::ResolveKey(key, k)) return rc;
    if (!(k.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    auto object = KeyObject(key);
    if (!object) {
        const auto id = KeyId(k);
        if (id) out = ListedSubKeys(k, *id);
        return ERROR_SUCCESS;
    }
    std::lock_guard lock(object->cacheMutex);
    const auto generation = k.store->Generation();
    if (index == 0 || !object->haveSubKeys || object->subKeysGeneration != generation) {
        // Handles always carry the id they were opened or created with, so k.id is used directly.
        object->subKeys = ListedSubKeys(k, k.id);
        object->haveSubKeys = true;
        object->subKeysGeneration = generation;
    }
    out = object->subKeys;
    return ERROR_SUCCESS;
}

DWORD ValueList(HKEY key, DWORD index, std::vector<ValueRow>& out) {
    OpenedKey k;
    if (DWORD rc = reg::ResolveKey(key, k)) return rc;
    // Listing values needs KEY_QUERY_VALUE, as RegQueryValueEx does.
    if (!(k.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    auto object = KeyObject(key);
    if (!object) {
        const auto id = KeyId(k);
        if (id) out = k.store->Values(*id);
        return ERROR_SUCCESS;
    }
    std::lock_guard lock(object->cacheMutex);
    const auto generation = k.store->Generation();
    if (index == 0 || !object->haveValues || object->valuesGeneration != generation) {
        object->values = k.store->Values(k.id);
        object->haveValues = true;
        object->valuesGeneration = generation;
    }
    out = object->values;
    return ERROR_SUCCESS;
}

// One item of a listing, without copying the whole list for every index.
template <class T, class F>
DWORD WithItem(DWORD (*list)(HKEY, DWORD, std::vector<T>&), HKEY key, DWORD index, F&& use) {
    // When the handle's cached list is still current, the item is used by reference while the lock
    // is held, with no copy.
    auto object = KeyObject(key);
    if (object) {
        // Fast path: the cached list on the handle.
        OpenedKey& k = object->Key();
        // Values need query rights and sub-keys need enumerate rights. This matches the checks in
        // ValueList and SubKeyList.
        const REGSAM needed = std::is_same_v<T, ValueRow> ? KEY_QUERY_VALUE : KEY_ENUMERATE_SUB_KEYS;
        if (!(k.access & needed)) return ERROR_ACCESS_DENIED;
        std::unique_lock lock(object->cacheMutex);
        const auto generation = k.store->Generation();
        bool fresh;
        std::vector<T>* items;
        if constexpr (std::is_same_v<T, ValueRow>) {
            fresh = index != 0 && object->haveValues && object->valuesGeneration == generation;
            items = &object->values;
        } else {
            fresh = index != 0 && object->haveSubKeys && object->subKeysGeneration == generation;
            items = &object->subKeys;
        }
        if (fresh) {
            if (index >= items->size()) return ERROR_NO_MORE_ITEMS;
            return use((*items)[index]);
        }
    }
    // The lock has been released by this point, because list() locks cacheMutex itself. It then
    // refills the cache and returns a copy.
    std::vector<T> items;
    if (DWORD rc = list(key, index, items)) return rc;
    // An index past the end ends the enumeration with ERROR_NO_MORE_ITEMS.
    if (index >= items.size()) return ERROR_NO_MORE_ITEMS;
    return use(items[index]);
}

}  // namespace

LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPSTR keyClass, LPDWORD classSize,
                  FILETIME* lastWriteTime) {
    if (name == nullptr || nameSize == nullptr) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return Guard([&]() -> DWORD {
        return WithItem<std::string>(&SubKeyList, key, index, [&](const std::string& item) -> DWORD {
            // *nameSize must also count the terminating null, so a 5-character name needs at least
            // 6. On success it is set to the length without the null.
            if (*nameSize <= item.size()) return ERROR_MORE_DATA;
            CopyName(item, name);
            *nameSize = static_cast<DWORD>(item.size());
            // The class is reported as empty and the write time as zero.
            if (keyClass != nullptr && classSize != nullptr && *classSize > 0) keyClass[0] = '\0';
            if (classSize != nullptr) *classSize = 0;
            if (lastWriteTime != nullptr) *lastWriteTime = FILETIME{};
            return ERROR_SUCCESS;
        });
    });
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
    if (name == nullptr) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return Guard([&]() -> DWORD {
        return WithItem<std::string>(&SubKeyList, key, index, [&](const std::string& item) -> DWORD {
            // nameSize is passed by value and is not updated.
            if (nameSize <= item.size()) return ERROR_MORE_DATA;
            CopyName(item, name);
            return ERROR_SUCCESS;
        });
    });
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD, LPDWORD type, LPBYTE data,
                  LPDWORD dataSize) {
    if (valueName == nullptr || valueNameSize == nullptr || (data != nullptr && dataSize == nullptr))
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return Guard([&]() -> DWORD {
        return WithItem<ValueRow>(&ValueList, key, index, [&](const ValueRow& item) -> DWORD {
            // Both sizes are checked before anything is written, so a too-small buffer leaves the
            // outputs as they were. The only exception is *dataSize, which receives the size
            // needed.
            if (*valueNameSize <= item.name.size()) return ERROR_MORE_DATA;
            const auto size = static_cast<DWORD>(item.data.size());
            if (data != nullptr && *dataSize < size) {
                *dataSize = size;
                return ERROR_MORE_DATA;
            }
            CopyName(item.name, valueName);
            *valueNameSize = static_cast<DWORD>(item.name.size());
            if (type != nullptr) *type = item.type;
            if (data != nullptr) std::memcpy(data, item.data.data(), size);
            if (dataSize != nullptr) *dataSize = size;
            return ERROR_SUCCESS;
        });
    });
}

LONG RegQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLen,
                     LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen, LPDWORD maxValueLen,
                     LPDWORD securityDescriptorSize, FILETIME* lastWriteTime) {
    return Guard([&]() -> DWORD {
        OpenedKey k;
        if (DWORD rc = reg::ResolveKey(key, k)) return rc;
        if (!(k.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        // Counts and lengths are computed from the store each call, not from a handle's cache. The
        // count includes the listed control set link.
        const auto id = KeyId(k);
        if (!id) return ERROR_KEY_DELETED;
        const auto names = ListedSubKeys(k, *id);
        const auto items = k.store->Values(*id);
        DWORD longestKey = 0, longestName = 0, longestData = 0;
        for (const auto& n : names) longestKey = std::max(longestKey, static_cast<DWORD>(n.size()));
        for (const auto& v : items) {
            longestName = std::max(longestName, static_cast<DWORD>(v.name.size()));
            longestData = std::max(longestData, static_cast<DWORD>(v.data.size()));
        }
        if (keyClass != nullptr && classSize != nullptr && *classSize > 0) keyClass[0] = '\0';
        if (classSize != nullptr) *classSize = 0;
        if (subKeys != nullptr) *subKeys = static_cast<DWORD>(names.size());
        if (maxSubKeyLen != nullptr) *maxSubKeyLen = longestKey;
        if (maxClassLen != nullptr) *maxClassLen = 0;
        if (values != nullptr) *values = static_cast<DWORD>(items.size());
        if (maxValueNameLen != nullptr) *maxValueNameLen = longestName;
        if (maxValueLen != nullptr) *maxValueLen = longestData;
        if (securityDescriptorSize != nullptr) *securityDescriptorSize = 0;
        if (lastWriteTime != nullptr) *lastWriteTime = FILETIME{};
        return ERROR_SUCCESS;
    });
}

LONG SetKeyReadOnlyForUser(std::string_view keyPath, bool readOnly) {
    HKEY root = nullptr;
    std::string subKey;
    // Embedded nulls are refused because the sub-key is passed on as a C string, which would cut
    // it short. No access right is checked before the protection is written.
    if (!SplitRegistryPath(keyPath, root, subKey) || keyPath.find('\0') != std::string_view::npos)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    return Guard([&]() -> DWORD {
        OpenedKey k;
        if (DWORD rc = reg::ResolveKey(root, k)) return rc;
        std::string path, lpath;
        if (DWORD rc = JoinSubKey(k, subKey.c_str(), path, lpath)) return rc;
        return k.store->Write([&](reg::Transaction& t) -> DWORD {
            t.SetProtected(lpath, readOnly);
            return ERROR_SUCCESS;
        });
    });
}

std::uint64_t RegistryChangeStamp() {
    // Without a registry to ask, a number never given before.
    static std::atomic<std::uint64_t> unknown{0};
    try {
        return reg::CurrentStore()->ChangeStamp();
    } catch (const std::exception&) {
        // Without a store, each call gives a new value counting down from the largest one, so
        // every caller sees a change.
        return ~std::uint64_t{0} - unknown++;
    }
}

bool KeyKeptForRegistryLink(std::string_view keyPath) {
    HKEY root = nullptr;
    std::string subKey;
    // Joined without following the link, so the question is asked about the path as written. Any
    // failure or exception gives false.
    if (!SplitRegistryPath(keyPath, root, subKey) || keyPath.find('\0') != std::string_view::npos) return false;
    try {
        OpenedKey k;
        if (reg::ResolveKey(root, k) != ERROR_SUCCESS) return false;
        std::string path, lpath;
        if (JoinSubKey(k, subKey.c_str(), path, lpath, false) != ERROR_SUCCESS) return false;
        return k.store->KeptForLink(lpath);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace win
