#pragma once
// The registry of the machine: keys, values and change notification, with the Windows calls.
#include <string>
#include <string_view>

#include "os/types/WinTypes.h"

namespace win {

// Predefined roots. Opened keys are handles of the kernel-object table.
inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u));
inline const HKEY HKEY_PERFORMANCE_DATA = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000004u));
inline const HKEY HKEY_CURRENT_CONFIG = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000005u));
inline const HKEY HKEY_DYN_DATA = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000006u));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM DELETE = 0x00010000;
constexpr REGSAM READ_CONTROL = 0x00020000;
constexpr REGSAM WRITE_DAC = 0x00040000;
constexpr REGSAM WRITE_OWNER = 0x00080000;
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;
constexpr REGSAM KEY_READ = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
constexpr REGSAM KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr DWORD REG_NOTIFY_CHANGE_NAME = 0x1;
constexpr DWORD REG_NOTIFY_CHANGE_ATTRIBUTES = 0x2;
constexpr DWORD REG_NOTIFY_CHANGE_LAST_SET = 0x4;
constexpr DWORD REG_NOTIFY_CHANGE_SECURITY = 0x8;

// The longest key name a key may hold.
constexpr DWORD MAX_KEY_NAME = 255;
// The longest value name.
constexpr DWORD MAX_VALUE_NAME = 16383;
// How many levels a key may lie below its hive's root.
constexpr DWORD MAX_KEY_DEPTH = 512;

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                    void* securityAttributes, HKEY* result, LPDWORD disposition);
LONG RegCloseKey(HKEY key);
LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValue(HKEY key, LPCSTR valueName);
// NT refuses a key that has sub-keys; Windows 9x deletes the whole tree.
LONG RegDeleteKey(HKEY key, LPCSTR subKey);
LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                  LPDWORD classSize, FILETIME* lastWriteTime);
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved, LPDWORD type,
                  LPBYTE data, LPDWORD dataSize);
LONG RegQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                     LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen,
                     LPDWORD maxValueLen, LPDWORD securityDescriptorSize, FILETIME* lastWriteTime);
// With an event (asynchronous) the event is set at the next matching change; without one the call
// waits for it. A waiting call also ends, with ERROR_OPERATION_ABORTED, when the calling thread's
// stop event (SetRegNotifyStopEvent) is set or the key is closed.
LONG RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD notifyFilter, HANDLE event, BOOL asynchronous);

// The stop event that also ends this thread's waiting RegNotifyChangeKeyValue calls (0: none).
void SetRegNotifyStopEvent(HANDLE stopEvent);

// Marks a key (and everything below it) as one the user may read but not change: opens asking
// for write rights fail with ERROR_ACCESS_DENIED, as for a limited account. `keyPath` is a full
// path ("HKEY_LOCAL_MACHINE\SOFTWARE\..." or a short root form); the key need not exist.
LONG SetKeyReadOnlyForUser(std::string_view keyPath, bool readOnly);

// A number that stays the same while the registry does: any write since, of this process or of
// another, moves it, and so does anything that keeps it from telling. A caller that keeps what it
// listed lists again once it moved.
std::uint64_t RegistryChangeStamp();

// Whether the tree of `keyPath` (a full path, as above) stays for a registry link:
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet while it links to a control set, the control set
// it names (ControlSet001 when Select "Current" names none), and the keys above them. A link is
// never deleted and never left naming nothing, so such a tree cannot be deleted whole; a tree
// delete asks first, as the link would stop it only after the tree it stands for had gone.
bool KeyKeptForRegistryLink(std::string_view keyPath);

// "HKLM\Software" -> (HKEY_LOCAL_MACHINE, "Software"). Accepts the full root names and the short
// forms HKCR, HKCU, HKLM, HKU (HKUS), HKCC. False for any other root.
bool SplitRegistryPath(std::string_view keyPath, HKEY& root, std::string& subKey);
// The root a name stands for, in any case: the full names, and with `shortForms` the short forms
// above. nullptr for any other name. With `allRoots`, also the roots this registry does not hold
// (HKEY_PERFORMANCE_DATA "HKPD", HKEY_DYN_DATA "HKDD"), which cannot be opened.
HKEY RootKeyFromName(std::string_view name, bool shortForms = true, bool allRoots = false);
// "HKEY_LOCAL_MACHINE" for HKEY_LOCAL_MACHINE, and so on; empty for anything else.
const char* RootKeyName(HKEY root, bool allRoots = false);
// The four-letter short form of a root: "HKLM" for HKEY_LOCAL_MACHINE, "HKUS" for HKEY_USERS, and so
// on; empty for anything else.
const char* RootKeyFourLetterName(HKEY root, bool allRoots = false);
// The name the machine's user has under HKEY_USERS (HKEY_CURRENT_USER is that key).
std::string CurrentUserSid();

}  // namespace win
