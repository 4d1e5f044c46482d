#include "engine/protect/Worker.h"

#include <algorithm>
#include <cstdlib>

#include "common/modMain.h"
#include "engine/EngineClasses.h"
#include "engine/EngineInterfaces.h"
#include "engine/platform/ThreadControl.h"
#include "os/ChangeNotify.h"
#include "os/ComError.h"
#include "os/Messages.h"
#include "os/Registry.h"
#include "os/Text.h"
#include "os/Threads.h"
#include "os/WinError.h"
#include "os/Windows.h"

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

}  // namespace

std::string WatchSpecField(const std::string& sWatchSpec, int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const std::size_t hash = sWatchSpec.find('#', start);
        if (hash == std::string::npos) return "";
        start = hash + 1;
    }
    const std::size_t end = sWatchSpec.find('#', start);
    return sWatchSpec.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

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

bool Worker::Report(HWND hWnd, const std::string& sPathId) const {
    SendMessageWithStop(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(sPathId.c_str()), CurrentThreadStopEvent(), nullptr);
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

void Worker::WatchKey(const std::string& sWatchSpec) {
    const std::string sKeyPath = WatchSpecField(sWatchSpec, 1);
    HKEY key = nullptr;
    OpenWatchedKey(sKeyPath, kWatchKeyAccess, key, true);
    // A key that can be neither opened nor created is not watched at all.
    if (key == nullptr) return;
    SetRegNotifyStopEvent(CurrentThreadStopEvent());
    // The wait itself is armed inside RegNotifyChangeKeyValue, right after this.
    MarkWorkerReady();
    DWORD delay = kFirstBackOff;
    while (!Stopping()) {
        if (key == nullptr) {
            if (!BackOff(delay)) break;
            OpenWatchedKey(sKeyPath, kWatchKeyAccess, key, true);
            continue;
        }
        const LONG rc = RegNotifyChangeKeyValue(key, WatchSpecField(sWatchSpec, 2) == "1", kRegFilter, nullptr, FALSE);
        if (Stopping()) break;
        bool healthy = rc == static_cast<LONG>(ERROR_SUCCESS);
        if (healthy) {
            const auto hWnd = static_cast<HWND>(std::strtoul(WatchSpecField(sWatchSpec, 3).c_str(), nullptr, 10));
            if (!Report(hWnd, WatchSpecField(sWatchSpec, 4))) break;
            // Deleted under us: the key is opened (and created) anew rather than watched dead.
            HKEY present = nullptr;
            healthy = OpenWatchedKey(sKeyPath, KEY_QUERY_VALUE, present, false) == static_cast<LONG>(ERROR_SUCCESS);
            if (present != nullptr) RegCloseKey(present);
        }
        if (healthy) {
            delay = kFirstBackOff;
        } else {
            RegCloseKey(key);
            key = nullptr;
        }
    }
    SetRegNotifyStopEvent(nullptr);
    if (key != nullptr) RegCloseKey(key);
}

void Worker::WatchFolder(const std::string& sWatchSpec) {
    const std::string sFolder = WatchSpecField(sWatchSpec, 1);
    const DWORD filter = modMain::GetOSPlatform() == 0 ? kFolderFilter9x : kFolderFilterNT;
    const bool subtree = WatchSpecField(sWatchSpec, 2) == "1";
    HANDLE change = FindFirstChangeNotification(sFolder.c_str(), subtree ? TRUE : FALSE, filter);
    // Changes are kept from here on (a folder that cannot be watched yet is tried again later).
    MarkWorkerReady();
    DWORD delay = kFirstBackOff;
    while (!Stopping()) {
        if (change == INVALID_HANDLE_VALUE) {
            if (!BackOff(delay)) break;
            change = FindFirstChangeNotification(sFolder.c_str(), subtree ? TRUE : FALSE, filter);
            continue;
        }
        const DWORD waited = WaitWithStop(1, &change, INFINITE);
        if (waited == WAIT_STOP_REQUESTED || Stopping()) break;
        if (waited != WAIT_OBJECT_0) {
            FindCloseChangeNotification(change);
            change = INVALID_HANDLE_VALUE;
            continue;
        }
        const auto hWnd = static_cast<HWND>(std::strtoul(WatchSpecField(sWatchSpec, 3).c_str(), nullptr, 10));
        if (!Report(hWnd, WatchSpecField(sWatchSpec, 4))) break;
        for (int i = 0; i < kYieldsAfterReport; ++i) DoEvents();
        if (FindNextChangeNotification(change)) {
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
    const std::string sWatchSpec = data.value_or("");
    return ComBoundary([&]() -> HRESULT {
        const std::string kind = ToUpper(WatchSpecField(sWatchSpec, 0));
        if (kind == "REG")
            WatchKey(sWatchSpec);
        else if (kind == "FOLDER")
            WatchFolder(sWatchSpec);
        return S_OK;
    });
}
