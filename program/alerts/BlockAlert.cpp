#include "program/alerts/BlockAlert.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/ShieldLocationTable.h"
#include "common/VBRuntime.h"
#include "os/files/FileSystemObject.h"
#include "os/registry/Registry.h"
#include "os/types/RuntimeError.h"
#include "os/types/Text.h"
#include "os/processes/Threads.h"
#include "os/types/WinError.h"
#include "os/windows/Windows.h"
#include "program/modules/BackgroundRewrite.h"
#include "program/alerts/ExtractAlert.h"
#include "program/modules/CRegister.h"
#include "program/modules/OpenedKey.h"
#include "program/modules/modFileFolder.h"
#include "program/modules/modMain.h"
#include "program/modules/modReg.h"
#include "program/tools/modToolsRemove.h"
#include "program/tools/modToolsThreads.h"

namespace modSheilds {

namespace {

using vantrell::ALERT_INFO;
using vantrell::CRegister;
using vantrell::OpenedKey;
using vantrell::alerts::BlockTools;
namespace ShieldPath = vantrell::ShieldPath;

void RemoveActiveX(const BlockTools& tools, std::string& sListKey, const std::string& sClassId) {
    if (tools.removeActiveX) tools.removeActiveX(sListKey, sClassId);
}

void Fail(const std::string& what) { win::Raise(win::vbErrPermissionDenied, "Vantrell", what); }

OpenedKey OpenKey(win::HKEY root, const std::string& sSubKey, win::REGSAM access) {
    win::HKEY handle = nullptr;
    const win::LONG code = win::RegOpenKeyEx(root, sSubKey.c_str(), 0, access, &handle);
    if (code != 0) win::Raise(code, "Vantrell", "Unable to open " + sSubKey);
    return OpenedKey(handle);
}

bool ParseDword(const std::string& sText, win::DWORD& value) {
    if (sText.size() != 10 || sText.compare(0, 2, "0x") != 0) return false;
    if (!std::all_of(sText.begin() + 2, sText.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return false;
    value = static_cast<win::DWORD>(std::stoul(sText.substr(2), nullptr, 16));
    return true;
}

bool ParseHexPairs(const std::string& sText, std::vector<win::BYTE>& bytes) {
    std::istringstream in(sText);
    std::string pair;
    while (in >> pair) {
        if (pair.size() != 2 || !std::isxdigit(static_cast<unsigned char>(pair[0])) ||
            !std::isxdigit(static_cast<unsigned char>(pair[1])))
            return false;
        bytes.push_back(static_cast<win::BYTE>(std::stoul(pair, nullptr, 16)));
    }
    return true;
}

// Writes a value's previous data back. The snapshot holds data as text (strings as they are, a
// DWORD as "0x" and eight hex digits, binary as hex pairs); the type the value has now decides
// which of those the text is read as when it fits, and a string keeps its string type.
void RestoreValue(win::HKEY root, const std::string& sSubKey, const std::string& sName, const std::string& sData) {
    OpenedKey key = OpenKey(root, sSubKey, win::KEY_QUERY_VALUE | win::KEY_SET_VALUE);
    win::DWORD type = win::REG_SZ, size = 0;
    if (win::RegQueryValueEx(key.get(), sName.c_str(), nullptr, &type, nullptr, &size) != 0) type = win::REG_SZ;
    win::LONG code = 0;
    win::DWORD dword = 0;
    std::vector<win::BYTE> bytes;
    if (type == win::REG_DWORD && ParseDword(sData, dword)) {
        code = win::RegSetValueEx(key.get(), sName.c_str(), 0, win::REG_DWORD, reinterpret_cast<win::BYTE*>(&dword),
                                  sizeof dword);
    } else if (type == win::REG_BINARY && ParseHexPairs(sData, bytes)) {
        code = win::RegSetValueEx(key.get(), sName.c_str(), 0, win::REG_BINARY, bytes.data(),
                                  static_cast<win::DWORD>(bytes.size()));
    } else {
        const win::DWORD stringType = type == win::REG_EXPAND_SZ ? win::REG_EXPAND_SZ : win::REG_SZ;
        code = win::RegSetValueEx(key.get(), sName.c_str(), 0, stringType,
                                  reinterpret_cast<const win::BYTE*>(sData.c_str()),
                                  static_cast<win::DWORD>(sData.size() + 1));
    }
    if (code != 0) win::Raise(code, "Vantrell", "Unable to restore " + sName);
}

void BlockValue(const ALERT_INFO& alert, bool bRestorePrevious, vantrell::engine_client::ShieldMonitor* snapshots) {
    std::string path = alert.Shield_Path, subKey;
    const win::HKEY root = modReg::SplitRegPath(path, subKey);
    if (root == nullptr) Fail("Unknown root of " + alert.Shield_Path);
    const std::string& name = alert.sAlertItemReg.RegValueName;
    // The snapshot's own value, type and bytes, when the engine holds it; a new value it does not.
    if (bRestorePrevious && snapshots != nullptr && snapshots->RestoreSheildValue(alert.Path_ID, name)) {
        return;
    }
    if (bRestorePrevious && !alert.sOriginalItem.empty()) {
        RestoreValue(root, subKey, name, alert.sOriginalItem);
    } else {
        modReg::DeleteRegValue(root, subKey, name);
    }
}

// The folder and everything in it, whether it ends in "\" or not, in upper case with a final "\".
std::string FolderPrefix(const std::string& sFolder) {
    std::string prefix = win::ToUpper(sFolder);
    if (prefix.empty() || prefix.back() != '\\') prefix += '\\';
    return prefix;
}

void BlockPath(const ALERT_INFO& alert) {
    const std::string& item = alert.sAlertItem;
    const std::string prefix = FolderPrefix(alert.Shield_Path);
    // Only what lies inside the watched folder is ever deleted.
    if (item.size() <= prefix.size() || win::ToUpper(item).compare(0, prefix.size(), prefix) != 0 ||
        item.find("\\..") != std::string::npos) {
        return;
    }
    // The entry the shield saw, by its exact name: should it be gone since, another whose name
    // differs from it only in case is the user's and stays.
    if (!modFileFolder::Program::IsThereExactly(item)) return;
    const win::FileSystemObject fso;
    if (fso.FileExists(item)) {
        fso.DeleteFile(item, true);
    } else if (fso.FolderExists(item)) {
        fso.DeleteFolder(item, true);
    }
}

std::string WithoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// Drops the last line that is the reported one; every other line stays as the file has it now.
// The shield reports a line with the blanks around it dropped.
void BlockHostsLine(const ALERT_INFO& alert) {
    if (!win::FileSystemObject().FileExists(modFileFolder::Program::HostsFilePath())) return;
    const std::string wanted = VBRuntime::Trim(WithoutLineEnd(alert.sAlertItem));
    bool found = false;
    modFileFolder::Program::RemoveHostsLines([&](const std::string& sLine) {
        if (found || VBRuntime::Trim(sLine) != wanted) return false;
        return found = true;
    }, vantrell::RewriteFile);
}

// A bare sub-key name: never empty and never a path, so no other key is reached.
void RequireKeyName(const std::string& sName) {
    if (sName.empty() || sName.find('\\') != std::string::npos) Fail("Not a key name: " + sName);
}

// Deletes the provider's entry the way the tools page does: the entries after it move up and the
// catalog's count follows.
void BlockProvider(const ALERT_INFO& alert) {
    modTools::DeleteCatalogEntry(alert.Shield_Path, alert.sAlertItemReg.RegKeyName);
}

void BlockSubKey(const ALERT_INFO& alert) {
    RequireKeyName(alert.sAlertItemReg.RegKeyName);
    std::string path = alert.Shield_Path + "\\" + alert.sAlertItemReg.RegKeyName, subKey;
    const win::HKEY root = modReg::SplitRegPath(path, subKey);
    if (root == nullptr) Fail("Unknown root of " + alert.Shield_Path);
    modReg::DeleteKey(root, subKey);
}

void PumpFourTimes() {
    for (int i = 0; i < 4; ++i) modMain::PumpMessages();
}

}  // namespace

void BlockAlert(const ALERT_INFO& alert, bool /*bNoRefresh*/, const BlockTools& tools) {
    vantrell::ErrorTrap trap("BlockAlert");
    trap.SetExtra("Unable to block an alert");
    trap.step([&] {
        switch (alert.Path_ID) {
            case ShieldPath::UserRun: case ShieldPath::UserRunOnce: case ShieldPath::MachineRun:
            case ShieldPath::MachineRunOnce: case ShieldPath::MachineRunOnceEx: case ShieldPath::MachineRunServices:
                BlockValue(alert, true, tools.snapshots);
                PumpFourTimes();
                break;
            case ShieldPath::BrowserToolbars: {
                if (alert.sAlertItemReg.RegValueName.empty()) Fail("A toolbar without a class");
                // The module first: removing it blanks the toolbar's value, which then goes, so no
                // entry is left behind to be reported again.
                std::string listKey = alert.Shield_Path;
                RemoveActiveX(tools, listKey, alert.sAlertItemReg.RegValueName);
                BlockValue(alert, false, tools.snapshots);
                PumpFourTimes();
                break;
            }
            case ShieldPath::UserStartupFolder: case ShieldPath::CommonStartupFolder: case ShieldPath::CommonFavorites:
            case ShieldPath::UserFavorites: case ShieldPath::DownloadedProgramFiles:
                BlockPath(alert);
                break;
            case ShieldPath::BrowserMain:
                BlockValue(alert, true, tools.snapshots);
                break;
            case ShieldPath::HostsWindows9x: case ShieldPath::HostsFolder:
                BlockHostsLine(alert);
                break;
            case ShieldPath::BrowserHelperObjects: {
                RequireKeyName(alert.sAlertItemReg.RegKeyName);
                std::string listKey = alert.Shield_Path;
                RemoveActiveX(tools, listKey, alert.sAlertItemReg.RegKeyName);
                CRegister().REGDeleteSetting(win::HKEY_LOCAL_MACHINE,
                                             std::string(vantrell::kBhoSubKey) + "\\" + alert.sAlertItemReg.RegKeyName, "");
                break;
            }
            case ShieldPath::WinsockProviders:
                BlockProvider(alert);
                break;
            case ShieldPath::Services:
                BlockSubKey(alert);
                break;
            default:
                break;
        }
    });
}

void AddToShieldData(vantrell::engine_client::ShieldMonitor& monitor, const ALERT_INFO& alert) {
    vantrell::ErrorTrap trap("AddToShieldData");
    trap.SetExtra("Unable to add item to shield data");
    trap.step([&] { monitor.Add2SheildData(alert); });
}

void RefreshShields(vantrell::engine_client::ShieldMonitor& monitor, vantrell::SHEILD_TYPE iShield) {
    vantrell::ErrorTrap trap("RefreshShields");
    trap.SetExtra("Unable to Refresh Shield number " + std::to_string(static_cast<int>(iShield)));
    if (trap.step([&] { monitor.EraseSheildData(iShield); })) trap.step([&] { monitor.FillSheildData(iShield); });
}

void RefreshShieldPath(vantrell::engine_client::ShieldMonitor& monitor, std::int16_t iShieldPathID) {
    vantrell::ErrorTrap trap("RefreshShields");
    trap.SetExtra("Unable to Refresh Shield path " + std::to_string(iShieldPathID));
    trap.step([&] { monitor.RefreshSheildPath(iShieldPathID); });
}

}  // namespace modSheilds

namespace vantrell::alerts {

std::set<win::DWORD> IESuspension::BrowserFrameThreads() {
    std::set<win::DWORD> threads;
    for (win::HWND hwnd = win::FindWindowEx(0, 0, nullptr, nullptr); hwnd != 0;
         hwnd = win::FindWindowEx(0, hwnd, nullptr, nullptr)) {
        if (win::IsWindowVisible(hwnd) && win::ToUpper(win::WindowClassName(hwnd)).rfind("IEFRAME", 0) == 0) {
            win::DWORD process = 0;
            const win::DWORD thread = win::GetWindowThreadProcessId(hwnd, &process);
            if (thread != 0 && process != win::GetCurrentProcessId()) threads.insert(thread);
        }
        modMain::PumpMessages();
    }
    return threads;
}

IESuspension::IESuspension() {
    for (const win::DWORD thread : BrowserFrameThreads()) {
        modTools::Thread_Suspend(thread);
        suspended_.insert(thread);
    }
}

IESuspension::~IESuspension() {
    for (const win::DWORD thread : suspended_) modTools::Thread_Resume(thread);
}

}  // namespace vantrell::alerts
