#pragma once
// Classes registered in HKEY_CLASSES_ROOT and creating them:
//   CLSID\{clsid}                   default = the class's name
//   CLSID\{clsid}\InprocServer32    default = the server's Windows path, "ThreadingModel"
//   CLSID\{clsid}\ProgID            default = the ProgID
//   <ProgID>                        default = the class's name
//   <ProgID>\CLSID                  default = {clsid}
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/com/ComBase.h"

namespace win {

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = 0x17;

HRESULT CLSIDFromProgID(LPCSTR progId, CLSID* clsid);
HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string& progId);

// Reads the class's InprocServer32, loads that library of the machine once (it stays loaded)
// and asks its DllGetClassObject. REGDB_E_CLASSNOTREG for a class that is not registered.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID reserved, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// What a server writes for one of its classes.
struct ClassRegistration {
    CLSID clsid;
    std::string name;
    std::string progId;  // may be empty
    std::string serverPath;  // Windows path of the server library
    std::string threadingModel = "Apartment";
};
HRESULT RegisterClassServer(const ClassRegistration& reg);
// Removes the class's CLSID key and the ProgID key that points at it.
HRESULT UnregisterClassServer(REFCLSID clsid);

struct RegisteredClass {
    CLSID clsid;
    std::string progId;
};
// The classes whose InprocServer32 names `serverPath` (compared as Windows paths, without
// regard to case, long or short form).
std::vector<RegisteredClass> ClassesOfServer(std::string_view serverPath);
// Unregisters every class of the server without loading it; returns how many there were.
HRESULT UnregisterServerFile(std::string_view serverPath, int* removed);

// The Windows path of the library holding `address` (a function of that library), when the
// library lies inside the machine.
std::optional<std::string> ModuleWindowsPath(const void* address);

// Deletes a key with everything below it.
LONG DeleteKeyTree(HKEY root, const std::string& subKey);

}  // namespace win
