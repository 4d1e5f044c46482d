#include "engine/protect/Worker.h"

#include <algorithm>

#include "common/modMain.h"
#include "engine/EngineClasses.h"
#include "engine/EngineInterfaces.h"
#include "engine/platform/ThreadControl.h"
#include "os/files/ChangeNotify.h"
#include "os/com/ComError.h"
#include "os/files/FindFiles.h"
#include "os/processes/KernelObject.h"
#include "os/windows/Messages.h"
#include "os/registry/Registry.h"
#include "os/processes/Threads.h"
#include "os/types/WinError.h"
#include "os/windows/Windows.h"

using namespace win;

namespace {

engine::EngineClassEntry gWorkerClass({engine::kClsidWorker, "Worker", engine::kProgIdWorker, true,
                                       []() -> IUnknown* { return static_cast<_Worker*>(new Worker()); }});

constexpr LONG kBadKey = 1010;  // ERROR_BADKEY
constexpr LONG kWatchKeyAccess = 0x3F;
constexpr DWORD kRegFilter = 15;
constexpr DWORD kFolderFilter9x = 7;
constexpr DWORD kFolderFilterNT = 0x11F;
// A location that went away is watched again after this, then after twice as long, up to the limit.
constexpr DWORD kFirstBackOff = 250;
constexpr DWORD kLongestBackOff = 4000;
constexpr int kYieldsAfterReport = 7;

bool HoldsAnything(HKEY key) {
    DWORD subKeys = 0;
    DWORD values = 0;
    if (RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                        nullptr) != static_cast<LONG>(ERROR_SUCCESS))
        return true;  // cannot tell: let the program look
    return subKeys + values > 0;
}

bool HoldsAnything(const std::string& sFolder) {
    const std::string pattern = sFolder + (!sFolder.empty() && sFolder.back() == '\\' ? "*.*" : "\\*.*");
    WIN32_FIND_DATA found;
    const HANDLE find = FindFirstFile(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool any = false;
    do {
        const std::string name = found.cFileName;
        any = name != "." && name != "..";
    } while (!any && FindNextFile(find, &found));
    FindClose(find);
    return any;
}

}  // namespace

bool Worker::Stopping() const { return lStopFlag->load() != 0 || IsStopRequested(); }

bool Worker::BackOff(DWORD& delay) const {
    const HANDLE stop = CurrentThreadStopEvent();
    if (stop != nullptr) {
        if (WaitForSingleObject(stop, delay) == WAIT_OBJECT_0) return false;
    } else {
        Sleep(delay);
    }
    delay = std::min(delay * 2, kLongestBackOff);
    return !Stopping();
}

bool Worker::Report(const shields::WatchTarget& target, const std::string& sPathId) const {
    SendMessageWithStop(static_cast<HWND>(target.iTextBoxhWnd), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(sPathId.c_str()),
                        CurrentThreadStopEvent(), nullptr);
    return !Stopping();
}

LONG Worker::OpenWatchedKey(const std::string& sKeyPath, LONG OpenMode, HKEY& hRetKey, bool bCreate) {
    LONG result = kBadKey;
    try {
        HKEY root = nullptr;
        std::string sub;
        // The full name anywhere in the path, in its case, picks the root: the shield's own rule.
        for (const HKEY r : {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
            const std::string name = RootKeyName(r);
            if (sKeyPath.find(name) == std::string::npos) continue;
            root = r;
            const std::size_t from = name.size() + 1;
            sub = sKeyPath.size() > from ? sKeyPath.substr(from) : "";
            break;
        }
        result = RegOpenKeyEx(root, sub.c_str(), 0, static_cast<REGSAM>(OpenMode), &hRetKey);
        if (hRetKey == nullptr && bCreate)
            RegCreateKeyEx(root, sub.c_str(), 0, nullptr, 0, kWatchKeyAccess, nullptr, &hRetKey, nullptr);
    } catch (const std::exception&) {
    }
    return result;
}

HRESULT Worker::RegGetKeyHandle(const std::string& sKeyPath, LONG OpenMode, HKEY* hRetKey, VARIANT_BOOL bCreate,
                                LONG* result) {
    return ComBoundary([&]() -> HRESULT {
        if (hRetKey == nullptr || result == nullptr) return E_POINTER;
        *result = OpenWatchedKey(sKeyPath, OpenMode, *hRetKey, bCreate != 0);
        return S_OK;
    });
}

void Worker::WatchKey(const shields::WatchTarget& target, const std::string& sPathId) {
    const std::string& sKeyPath = target.Location.sPath;
    HKEY key = nullptr;
    OpenWatchedKey(sKeyPath, kWatchKeyAccess, key, true);
    // A key that can be neither opened nor created is not watched at all.
    if (key == nullptr) return;
    const HANDLE changed = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // False when the key cannot be watched or is gone (deleted under us): it is then opened (and
    // created) anew rather than watched dead.
    const auto arm = [&] {
        ResetEvent(changed);
        if (RegNotifyChangeKeyValue(key, target.Location.bSubtree, kRegFilter, changed, TRUE) !=
            static_cast<LONG>(ERROR_SUCCESS))
            return false;
        HKEY present = nullptr;
        const bool there = OpenWatchedKey(sKeyPath, KEY_QUERY_VALUE, present, false) == static_cast<LONG>(ERROR_SUCCESS);
        if (present != nullptr) RegCloseKey(present);
        return there;
    };
    bool armed = arm();
    MarkWorkerReady();
    DWORD delay = kFirstBackOff;
    while (!Stopping()) {
        if (key == nullptr) {
            if (!BackOff(delay)) break;
            OpenWatchedKey(sKeyPath, kWatchKeyAccess, key, true);
            if (key == nullptr) continue;
            armed = arm();
            // Whatever came into the key while it was not watched is read now.
            if (armed && HoldsAnything(key) && !Report(target, sPathId)) break;
            continue;
        }
        if (!armed) {
            RegCloseKey(key);
            key = nullptr;
            continue;
        }
        const DWORD waited = WaitWithStop(1, &changed, INFINITE);
        if (waited == WAIT_STOP_REQUESTED || Stopping()) break;
        if (waited != WAIT_OBJECT_0) {
            armed = false;
            continue;
        }
        // Armed again before the program reads: a change made while it reads wakes the next wait.
        armed = arm();
        if (!Report(target, sPathId)) break;
        if (armed) delay = kFirstBackOff;
    }
    if (key != nullptr) RegCloseKey(key);
    CloseHandle(changed);
}

void Worker::WatchFolder(const shields::WatchTarget& target, const std::string& sPathId) {
    const char* sFolder = target.Location.sPath.c_str();
    const DWORD filter = modMain::GetOSPlatform() == 0 ? kFolderFilter9x : kFolderFilterNT;
    const BOOL subtree = target.Location.bSubtree ? TRUE : FALSE;
    HANDLE change = FindFirstChangeNotification(sFolder, subtree, filter);
    // Changes are kept from here on (a folder that cannot be watched yet is tried again later).
    MarkWorkerReady();
    DWORD delay = kFirstBackOff;
    while (!Stopping()) {
        if (change == INVALID_HANDLE_VALUE) {
            if (!BackOff(delay)) break;
            change = FindFirstChangeNotification(sFolder, subtree, filter);
            // Whatever came into the folder while it was not watched is read now.
            if (change != INVALID_HANDLE_VALUE && HoldsAnything(sFolder) && !Report(target, sPathId)) break;
            continue;
        }
        const DWORD waited = WaitWithStop(1, &change, INFINITE);
        if (waited == WAIT_STOP_REQUESTED || Stopping()) break;
        if (waited != WAIT_OBJECT_0) {
            FindCloseChangeNotification(change);
            change = INVALID_HANDLE_VALUE;
            continue;
        }
        // Armed again before the program reads: a change made while it reads wakes the next wait.
        const bool rearmed = FindNextChangeNotification(change) != FALSE;
        if (!Report(target, sPathId)) break;
        for (int i = 0; i < kYieldsAfterReport; ++i) DoEvents();
        if (rearmed) {
            delay = kFirstBackOff;
        } else {
            // The folder itself went away: set the watch up again once it is back.
            FindCloseChangeNotification(change);
            change = INVALID_HANDLE_VALUE;
        }
    }
    if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
}

HRESULT Worker::ThreadLaunch_Go(_ThreadControl** Controller, LONG ThreadDataCookie, LONG* result) {
    if (result != nullptr) *result = 0;
    if (Controller == nullptr || *Controller == nullptr) return E_POINTER;
    ThreadStartData data;
    const HRESULT hr = (*Controller)->RegisterNewThread(ThreadDataCookie, lStopFlag, Controller, &data);
    if (FAILED(hr)) return hr;
    return ComBoundary([&]() -> HRESULT {
        // Read once; the watcher keeps it for its whole life.
        const std::optional<shields::WatchTarget> target = shields::ParseWatchSpec(data.value_or(""));
        if (!target) return S_OK;
        const std::string sPathId = std::to_string(target->Location.ShieldPathId);
        if (target->Location.bFolder)
            WatchFolder(*target, sPathId);
        else
            WatchKey(*target, sPathId);
        return S_OK;
    });
}
