/*
 * Reads and writes class registrations under HKEY_CLASSES_ROOT, loads in-process servers and
 * unregisters them by class or by file. CoCreateInstance asks CoGetClassObject for a class
 * factory. CoGetClassObject reads InprocServer32 and hands the path to LoadServer, which caches
 * each dlopen handle by canonical host path under a mutex and never closes it. Unregistering a
 * file collects every CLSID whose InprocServer32 SameServer matches, then deletes each class's key
 * tree and its ProgID only while it still points back.
 */
#include "os/com/ComRegistration.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <system_error>

#include "os/com/ComApartment.h"
#include "os/com/ComError.h"
#include "os/machine/Paths.h"
#include "os/processes/internal/ProcFs.h"
#include "os/registry/Registry.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "os/road/internal/Road.h"

namespace win {

namespace {

using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);

// A registry value of type REG_SZ or REG_EXPAND_SZ, cut at its first NUL.
std::optional<std::string> ReadText(HKEY root, const std::string& subKey, const char* valueName) {
    // The first query passes no buffer and learns only type and size; the second fills a buffer of
    // that size.
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != static_cast<LONG>(ERROR_SUCCESS))
        return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    std::optional<std::string> result;
    if (RegQueryValueEx(key, valueName, nullptr, &type, nullptr, &size) == static_cast<LONG>(ERROR_SUCCESS) &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::string data(size, '\0');
        if (RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) ==
            static_cast<LONG>(ERROR_SUCCESS)) {
            // Keeps the size the second read reported. For stored "abc" with its terminator, size
            // is 4, and the text is cut back to "abc".
            data.resize(size);
            result = StripAtNul(data);
        }
    }
    // Closed on every path once opened, also when the value is missing or of another type.
    RegCloseKey(key);
    return result;
}

LONG WriteText(HKEY root, const std::string& subKey, const char* valueName, const std::string& text) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyEx(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                             nullptr);
    if (rc != static_cast<LONG>(ERROR_SUCCESS)) return rc;
    // One byte more than the text so the terminating NUL is stored: "abc" writes 4 bytes.
    rc = RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return rc;
}

std::string ClsidKey(REFCLSID clsid) { return "CLSID\\" + GuidText(clsid); }

// Libraries loaded for their classes stay loaded for the life of the process.
std::mutex& ModulesLock() {
    static std::mutex lock;
    return lock;
}
std::map<std::string, void*>& LoadedModules() {
    static std::map<std::string, void*> modules;
    return modules;
}

HRESULT LoadServer(const std::string& windowsPath, DllGetClassObjectFn& entry) {
    // The server's file as the road reaches it: a library through a link, on the way or in the
    // file's place, is never loaded.
    const auto place = ReachMachinePlace(CurrentMachine(), windowsPath);
    if (!place || !place->exists || !S_ISREG(place->info.st_mode)) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    std::error_code ec;
    // Keyed by canonical host path, so two spellings of one file share one handle.
    const std::string key = std::filesystem::weakly_canonical(place->host, ec).string();
    void* handle = nullptr;
    {
        std::lock_guard guard(ModulesLock());
        const auto it = LoadedModules().find(key);
        if (it != LoadedModules().end()) handle = it->second;
    }
    if (!handle) {
        // Not under the lock: the library's initialisers may use COM themselves. Loading it twice
        // at once only counts it twice in the loader; it is never unloaded either way.
        handle = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
        // Any dlopen failure maps to ERROR_BAD_EXE_FORMAT.
        if (!handle) return HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT);
        std::lock_guard guard(ModulesLock());
        // emplace keeps the first entry if another thread stored one meanwhile.
        LoadedModules().emplace(key, handle);
    }
    // Looked up on each call; a library without the symbol gives CO_E_ERRORINDLL.
    entry = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    return entry ? S_OK : CO_E_ERRORINDLL;
}

// Two Windows paths naming the same file: the same host file when both exist, else the same
// normalised text.
// Two names differing only in case can be two files here: those are two servers.
bool SameServer(std::string_view a, std::string_view b) {
    const auto na = NormalizeWindowsPath(a);
    const auto nb = NormalizeWindowsPath(b);
    // A path that cannot be normalised matches nothing.
    if (!na || !nb) return false;
    if (*na == *nb) return true;
    bool missingA = false, missingB = false;
    const auto ha = HostPath(*na, &missingA);
    const auto hb = HostPath(*nb, &missingB);
    std::error_code ec;
    // Only when both files exist is the host identity compared; an error in equivalent counts as
    // different.
    if (ha && hb && !missingA && !missingB) return std::filesystem::equivalent(*ha, *hb, ec);
    return EqualsNoCase(*na, *nb);
}

}  // namespace

HRESULT CLSIDFromProgID(LPCSTR progId, CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = GUID_NULL;
    // A null or empty ProgID fails before the registry is read.
    if (!progId || !*progId) return CO_E_CLASSSTRING;
    const auto text = ReadText(HKEY_CLASSES_ROOT, std::string(progId) + "\\CLSID", "");
    if (!text) return CO_E_CLASSSTRING;
    // Only exact S_OK counts; any other result becomes CO_E_CLASSSTRING.
    return CLSIDFromString(*text, clsid) == S_OK ? S_OK : CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string& progId) {
    progId.clear();
    const auto text = ReadText(HKEY_CLASSES_ROOT, ClsidKey(clsid) + "\\ProgID", "");
    // An empty ProgID value counts as no registration.
    if (!text || text->empty()) return REGDB_E_CLASSNOTREG;
    progId = *text;
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!CurrentApartment()) return CO_E_NOTINITIALIZED;
    // Only the in-process bit matters: CLSCTX_LOCAL_SERVER (0x4) alone fails here, while
    // CLSCTX_ALL (0x17) contains 0x1 and goes on.
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    const auto path = ReadText(HKEY_CLASSES_ROOT, ClsidKey(clsid) + "\\InprocServer32", "");
    if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
    DllGetClassObjectFn entry = nullptr;
    const HRESULT hr = LoadServer(*path, entry);
    if (FAILED(hr)) return hr;
    return entry(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    // The class object is always asked for as IClassFactory; the caller's iid goes to
    // CreateInstance.
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.Out());
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(outer, iid, object);
}

HRESULT RegisterClassServer(const ClassRegistration& reg) {
    const std::string key = ClsidKey(reg.clsid);
    const std::string clsidText = GuidText(reg.clsid);
    // Each write runs only while every earlier one succeeded, so the first failing code is kept.
    // Keys already written stay, and any failure returns SELFREG_E_CLASS.
    LONG rc = WriteText(HKEY_CLASSES_ROOT, key, "", reg.name);
    if (rc == static_cast<LONG>(ERROR_SUCCESS)) rc = WriteText(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "", reg.serverPath);
    if (rc == static_cast<LONG>(ERROR_SUCCESS))
        rc = WriteText(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel", reg.threadingModel);
    // With no ProgID, all three ProgID writes are skipped.
    if (!reg.progId.empty()) {
        if (rc == static_cast<LONG>(ERROR_SUCCESS)) rc = WriteText(HKEY_CLASSES_ROOT, key + "\\ProgID", "", reg.progId);
        if (rc == static_cast<LONG>(ERROR_SUCCESS)) rc = WriteText(HKEY_CLASSES_ROOT, reg.progId, "", reg.name);
        if (rc == static_cast<LONG>(ERROR_SUCCESS))
            rc = WriteText(HKEY_CLASSES_ROOT, reg.progId + "\\CLSID", "", clsidText);
    }
    return rc == static_cast<LONG>(ERROR_SUCCESS) ? S_OK : SELFREG_E_CLASS;
}

LONG DeleteKeyTree(HKEY root, const std::string& subKey) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyEx(root, subKey.c_str(), 0, KEY_READ, &key);
    if (rc != static_cast<LONG>(ERROR_SUCCESS)) return rc;
    std::vector<std::string> children;
    // Names are collected first and the key closed before any deletion, so deleting cannot shift
    // the enumeration indexes. Enumeration stops at the first non-success, the end of the list
    // included.
    for (DWORD i = 0;; ++i) {
        char name[MAX_KEY_NAME + 1];
        DWORD size = sizeof name;
        if (RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != static_cast<LONG>(ERROR_SUCCESS))
            break;
        // After the call, size holds the name's length without its terminator.
        children.emplace_back(name, size);
    }
    RegCloseKey(key);
    // Children go first and the key last. The first failure stops the walk and is returned,
    // leaving the rest in place.
    for (const auto& child : children) {
        rc = DeleteKeyTree(root, subKey + "\\" + child);
        if (rc != static_cast<LONG>(ERROR_SUCCESS)) return rc;
    }
    return RegDeleteKey(root, subKey.c_str());
}

HRESULT UnregisterClassServer(REFCLSID clsid) {
    const std::string key = ClsidKey(clsid);
    const auto progId = ReadText(HKEY_CLASSES_ROOT, key + "\\ProgID", "");
    bool failed = false;
    if (progId && !progId->empty()) {
        // Only the ProgID that still names this class: another server may have taken it over.
        CLSID named;
        if (CLSIDFromProgID(progId->c_str(), &named) == S_OK && named == clsid) {
            const LONG rc = DeleteKeyTree(HKEY_CLASSES_ROOT, *progId);
            // A key already gone counts as removed.
            failed |= rc != static_cast<LONG>(ERROR_SUCCESS) && rc != static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        }
    }
    // The class key is deleted even when deleting the ProgID failed; both results are merged.
    const LONG rc = DeleteKeyTree(HKEY_CLASSES_ROOT, key);
    failed |= rc != static_cast<LONG>(ERROR_SUCCESS) && rc != static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    return failed ? SELFREG_E_CLASS : S_OK;
}

std::vector<RegisteredClass> ClassesOfServer(std::string_view serverPath) {
    std::vector<RegisteredClass> found;
    HKEY clsidRoot = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &clsidRoot) != static_cast<LONG>(ERROR_SUCCESS))
        return found;
    // Every subkey name is read before the root closes; then each is checked with keys of its own.
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[MAX_KEY_NAME + 1];
        DWORD size = sizeof name;
        if (RegEnumKeyEx(clsidRoot, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            static_cast<LONG>(ERROR_SUCCESS))
            break;
        names.emplace_back(name, size);
    }
    RegCloseKey(clsidRoot);
    for (const auto& name : names) {
        CLSID clsid;
        // Subkeys whose names do not parse as a CLSID are skipped.
        if (CLSIDFromString(name, &clsid) != S_OK) continue;
        const auto path = ReadText(HKEY_CLASSES_ROOT, "CLSID\\" + name + "\\InprocServer32", "");
        if (!path || !SameServer(*path, serverPath)) continue;
        const auto progId = ReadText(HKEY_CLASSES_ROOT, "CLSID\\" + name + "\\ProgID", "");
        // A class without a ProgID is listed with an empty one.
        found.push_back({clsid, progId.value_or("")});
    }
    return found;
}

HRESULT UnregisterServerFile(std::string_view serverPath, int* removed) {
    if (removed) *removed = 0;
    HRESULT result = S_OK;
    // Goes on after a failure, so the result is the last failing HRESULT and removed counts only
    // the classes that succeeded.
    for (const auto& c : ClassesOfServer(serverPath)) {
        const HRESULT hr = UnregisterClassServer(c.clsid);
        if (FAILED(hr))
            result = hr;
        else if (removed)
            ++*removed;
    }
    return result;
}

std::optional<std::string> ModuleWindowsPath(const void* address) {
    Dl_info info{};
    // dladdr names the file the loader holds for the address; without a name there is no path.
    if (!dladdr(address, &info) || !info.dli_fname) return std::nullopt;
    // Both sides canonical: the machine may sit behind a symbolic link (a temporary folder).
    std::error_code ec;
    // Canonical like the drive below, so a machine folder reached through a link still maps to its
    // Windows path.
    const auto file = std::filesystem::weakly_canonical(info.dli_fname, ec);
    if (ec) return std::nullopt;
    const auto drive = procfs::CanonicalDriveC();
    if (!drive) return std::nullopt;
    return procfs::MachinePath(file, *drive);
}

}  // namespace win
