/*
 * Gives each thread that initialises COM a single-threaded apartment with a hidden window, and
 * carries calls from other threads onto that thread. Invoke and Post store a call in the pending
 * map under a fresh number and post WM_OLE_CALL carrying that number; the window procedure hands
 * it to RunPosted, which takes the entry out and runs it, answering a waiting caller through the
 * entry's event. Shutdown marks the apartment dead, answers the callers still waiting with
 * RPC_E_DISCONNECTED and releases kept objects. The lock guards alive, lastId and both maps, and
 * threadCom holds each thread's count and apartment.
 */
#include "os/com/ComApartment.h"

#include <map>
#include <mutex>
#include <optional>

#include "os/com/ComError.h"
#include "os/processes/KernelObject.h"
#include "os/processes/Threads.h"
#include "os/types/WinError.h"
#include "os/windows/Windows.h"

namespace win {

struct Apartment::Impl {
    // Invoke fills waited and done, Post fills only posted; Shutdown uses done to tell which
    // entries have a caller waiting for an answer.
    struct Pending {
        std::function<HRESULT()> waited;  // a call someone waits for
        std::function<void()> posted;     // a call nobody waits for
        // hr and info are written by RunPosted or Shutdown before done is signalled, and the
        // waiting caller reads them only after the event is set.
        HRESULT hr = S_OK;
        std::optional<ErrorInfo> info;
        HANDLE done = nullptr;
    };

    DWORD threadId = 0;
    HWND hwnd = 0;
    mutable std::mutex lock;
    bool alive = true;
    // One counter numbers both pending calls and kept entries, so a number is never reused in
    // either map.
    std::uint64_t lastId = 0;
    std::map<std::uint64_t, std::shared_ptr<Pending>> pending;
    // Each entry holds one reference, which Shutdown releases unless Forget took the entry back
    // first.
    std::map<std::uint64_t, IUnknown*> kept;
};

namespace {

// count is the nesting depth of successful CoInitializeEx calls on this thread; apartment is made
// by the first of them.
struct ThreadCom {
    int count = 0;
    std::shared_ptr<Apartment> apartment;
    ~ThreadCom() {
        // A thread that ends without CoUninitialize: its window system state may already be gone,
        // so only fail the waiting callers and release what others were handed.
        if (apartment) apartment->Shutdown(false);
    }
};
// thread_local, so ~ThreadCom runs when the thread ends.
thread_local ThreadCom threadCom;

LRESULT OleWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_OLE_CALL) {
        const auto apartment = CurrentApartment();
        // The window check drops a message whose window does not belong to this thread's current
        // apartment, e.g. one arriving after CoUninitialize took the apartment off the thread.
        if (apartment && apartment->Window() == hwnd) apartment->RunPosted(static_cast<std::uint64_t>(lParam));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool RegisterOleWindowClass() {
    // Registered once per process by the static initialiser; an existing class also counts as
    // success.
    static const bool registered = [] {
        WNDCLASSEX wc;
        wc.lpfnWndProc = OleWindowProc;
        wc.lpszClassName = kOleWindowClass;
        return RegisterClassEx(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

Apartment::Apartment(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Apartment::~Apartment() = default;

DWORD Apartment::ThreadId() const { return impl_->threadId; }
HWND Apartment::Window() const { return impl_->hwnd; }
bool Apartment::IsAlive() const {
    std::lock_guard guard(impl_->lock);
    return impl_->alive;
}

HRESULT Apartment::Invoke(const std::function<HRESULT()>& call) {
    // On the owner thread the call runs directly, without RunPosted, so its error information
    // stays on the thread exactly as the call left it.
    if (GetCurrentThreadId() == impl_->threadId) {
        if (!IsAlive()) return RPC_E_DISCONNECTED;
        return call();
    }
    const auto caller = CurrentApartment();
    // The caller needs its own apartment, because its window is what gets served while it waits.
    if (!caller) return CO_E_NOTINITIALIZED;

    auto p = std::make_shared<Impl::Pending>();
    p->waited = call;
    // Manual-reset and initially unsignalled: once set it stays set, so both waits below see it.
    p->done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::uint64_t id;
    {
        std::lock_guard guard(impl_->lock);
        // Checked under the lock Shutdown takes, so a call is either registered before Shutdown
        // swaps the map out and is answered by it, or refused here.
        if (!impl_->alive) {
            CloseHandle(p->done);
            return RPC_E_DISCONNECTED;
        }
        id = ++impl_->lastId;
        impl_->pending[id] = p;
    }
    if (!PostMessage(impl_->hwnd, WM_OLE_CALL, 0, static_cast<LPARAM>(id))) {
        bool wasPending;
        {
            std::lock_guard guard(impl_->lock);
            // The erase result tells a plain post failure from the case where Shutdown already
            // took the entry and set its event.
            wasPending = impl_->pending.erase(id) > 0;
        }
        // Not pending any more means the apartment ended and already answered the call.
        if (wasPending) {
            CloseHandle(p->done);
            return RPC_E_DISCONNECTED;
        }
    }

    // Wait, but keep serving what reaches this thread meanwhile: messages sent to it (a sender
    // waiting on us would otherwise never return) and calls made on our own apartment.
    const HWND mine = caller->Window();
    for (;;) {
        // Returns when the event is set or when new input of any kind reaches this thread's queue.
        const DWORD r = MsgWaitForMultipleObjects(1, &p->done, FALSE, INFINITE, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) break;
        bool served = false;
        MSG msg;
        // Only WM_OLE_CALL for the caller's own window is removed and dispatched, so two
        // apartments that Invoke each other both keep running instead of waiting forever.
        while (mine && PeekMessage(&msg, mine, WM_OLE_CALL, WM_OLE_CALL, PM_REMOVE)) {
            DispatchMessage(&msg);
            served = true;
        }
        // The WM_NULL filter with PM_NOREMOVE delivers pending sent messages without taking any
        // posted message off the queue.
        PeekMessage(&msg, 0, WM_NULL, WM_NULL, PM_NOREMOVE);  // delivers sent messages
        // Other posted input stays queued for the thread's own loop; don't spin on it.
        if (!served && WaitForSingleObject(p->done, 5) == WAIT_OBJECT_0) break;
    }
    CloseHandle(p->done);
    // The callee's error information is moved onto this thread only for a failure, as its own
    // thread would have it.
    if (FAILED(p->hr) && p->info) SetErrorInfo(*p->info);
    return p->hr;
}

bool Apartment::Post(std::function<void()> call) {
    if (GetCurrentThreadId() == impl_->threadId) {
        if (!IsAlive()) return false;
        // Runs synchronously here, and an exception from call reaches the caller.
        call();
        return true;
    }
    auto p = std::make_shared<Impl::Pending>();
    p->posted = std::move(call);
    std::uint64_t id;
    {
        std::lock_guard guard(impl_->lock);
        if (!impl_->alive) return false;
        id = ++impl_->lastId;
        impl_->pending[id] = p;
    }
    // Unlike Invoke, there is no need to check whether Shutdown took the entry: nobody waits on a
    // posted call.
    if (!PostMessage(impl_->hwnd, WM_OLE_CALL, 0, static_cast<LPARAM>(id))) {
        std::lock_guard guard(impl_->lock);
        impl_->pending.erase(id);
        return false;
    }
    return true;
}

void Apartment::RunPosted(std::uint64_t id) {
    std::shared_ptr<Impl::Pending> p;
    {
        std::lock_guard guard(impl_->lock);
        const auto it = impl_->pending.find(id);
        // An unknown number, such as one whose entry Shutdown already took, is ignored.
        if (it == impl_->pending.end()) return;
        p = std::move(it->second);
        // Taken out before running, so a nested dispatch or Shutdown can no longer reach this
        // entry.
        impl_->pending.erase(it);
    }
    if (p->posted) {
        try {
            p->posted();
        } catch (...) {
        }
        return;
    }
    // Cleared so that information left earlier on this thread is not taken as this call's.
    ClearErrorInfo();
    HRESULT hr;
    try {
        hr = p->waited();
    } catch (...) {
        hr = E_UNEXPECTED;  // a method let an exception out; the caller still gets an answer
    }
    if (FAILED(hr)) {
        ErrorInfo info;
        // GetErrorInfo empties this thread's slot, so the information moves to the caller instead
        // of lingering here.
        if (GetErrorInfo(info)) p->info = std::move(info);
    }
    p->hr = hr;
    SetEvent(p->done);
}

std::uint64_t Apartment::Keep(IUnknown* object) {
    std::lock_guard guard(impl_->lock);
    const auto id = ++impl_->lastId;
    impl_->kept[id] = object;
    return id;
}

IUnknown* Apartment::Forget(std::uint64_t entry) {
    std::lock_guard guard(impl_->lock);
    const auto it = impl_->kept.find(entry);
    if (it == impl_->kept.end()) return nullptr;
    IUnknown* object = it->second;
    impl_->kept.erase(it);
    return object;
}

IUnknown* Apartment::Kept(std::uint64_t entry) const {
    std::lock_guard guard(impl_->lock);
    const auto it = impl_->kept.find(entry);
    return it == impl_->kept.end() ? nullptr : it->second;
}

void Apartment::Shutdown(bool destroyWindow) {
    std::map<std::uint64_t, std::shared_ptr<Impl::Pending>> pending;
    std::map<std::uint64_t, IUnknown*> kept;
    {
        std::lock_guard guard(impl_->lock);
        // A second Shutdown, e.g. at thread exit after CoUninitialize, does nothing.
        if (!impl_->alive) return;
        impl_->alive = false;
        // Both maps are swapped out under the lock and handled after it is released, so a Release
        // that calls back into Forget or Keep does not block on the non-recursive mutex.
        pending.swap(impl_->pending);
        kept.swap(impl_->kept);
    }
    for (auto& [id, p] : pending) {
        if (p->done) {
            p->hr = RPC_E_DISCONNECTED;
            SetEvent(p->done);
        }
    }
    // Drops this side's references; each waiting caller still holds its own Pending.
    pending.clear();
    for (auto& [id, object] : kept) object->Release();
    // destroyWindow is false from ThreadCom's destructor.
    if (destroyWindow && impl_->hwnd) DestroyWindow(impl_->hwnd);
}

std::shared_ptr<Apartment> CurrentApartment() { return threadCom.apartment; }

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
    // Any mode without COINIT_APARTMENTTHREADED is refused: RPC_E_CHANGED_MODE if the thread
    // already has an apartment, CO_E_NOT_SUPPORTED otherwise.
    if (!(coInit & COINIT_APARTMENTTHREADED)) return threadCom.count > 0 ? RPC_E_CHANGED_MODE : CO_E_NOT_SUPPORTED;
    if (threadCom.count > 0) {
        ++threadCom.count;
        // Each nested S_FALSE call needs its own CoUninitialize.
        return S_FALSE;
    }
    if (!RegisterOleWindowClass()) return E_UNEXPECTED;
    auto impl = std::make_unique<Apartment::Impl>();
    impl->threadId = GetCurrentThreadId();
    impl->hwnd = CreateWindowEx(0, kOleWindowClass, kOleWindowTitle, WS_POPUP, 0, 0, 0, 0, 0, nullptr, nullptr,
                                nullptr);
    // A zero last error becomes ERROR_NOT_ENOUGH_MEMORY, so the result is still a failure;
    // threadCom is left untouched, with count 0.
    if (!impl->hwnd) return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY);
    threadCom.apartment = std::make_shared<Apartment>(std::move(impl));
    threadCom.count = 1;
    return S_OK;
}

void CoUninitialize() {
    // Calls beyond the matching CoInitialize ones are ignored.
    if (threadCom.count == 0) return;
    if (--threadCom.count > 0) return;
    // The apartment is taken off the thread before Shutdown, so CurrentApartment is null while it
    // runs.
    auto apartment = std::move(threadCom.apartment);
    threadCom.apartment.reset();
    apartment->Shutdown(true);
}

}  // namespace win
