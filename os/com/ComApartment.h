#pragma once
// Single-threaded apartments: one per thread that initialises COM. Each apartment owns a hidden
// window (class "OleMainThreadWndClass", title "OleMainThreadWndName") on its thread; calls made
// on its objects from other threads are posted to that window and run when the thread dispatches
// messages.
#include <functional>
#include <memory>

#include "os/com/ComBase.h"
#include "os/types/WinTypes.h"

namespace win {

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

inline constexpr const char* kOleWindowClass = "OleMainThreadWndClass";
inline constexpr const char* kOleWindowTitle = "OleMainThreadWndName";
// The message that carries a call to an apartment's window (wParam 0, lParam the call's number).
constexpr UINT WM_OLE_CALL = 0x0400 + 0x0F0;

// The first call on a thread makes its apartment (S_OK); later ones only count (S_FALSE). Only
// single-threaded apartments exist: COINIT_MULTITHREADED is refused with CO_E_NOT_SUPPORTED.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
// The last call ends the apartment: calls still waiting for it fail with RPC_E_DISCONNECTED,
// objects it handed to other threads are released and its window is destroyed.
void CoUninitialize();

class Apartment;
// The calling thread's apartment, or null.
std::shared_ptr<Apartment> CurrentApartment();

class Apartment : public std::enable_shared_from_this<Apartment> {
public:
    struct Impl;
    explicit Apartment(std::unique_ptr<Impl> impl);
    ~Apartment();

    DWORD ThreadId() const;
    HWND Window() const;
    bool IsAlive() const;

    // Runs `call` on this apartment's thread and returns its result, with the error information
    // it left. From the apartment's own thread the call runs at once; from another thread it is
    // posted to the apartment's window and the caller waits, still handling messages sent to its
    // own thread and calls made on its own apartment meanwhile. RPC_E_DISCONNECTED when the
    // apartment has ended.
    HRESULT Invoke(const std::function<HRESULT()>& call);
    // Runs `call` on the apartment's thread without waiting (at once when called there); false
    // when the apartment has ended and the call will never run.
    bool Post(std::function<void()> call);

    // Keeps `object` (one reference, taken over) until it is handed back by Forget or the
    // apartment ends; returns the entry's number.
    std::uint64_t Keep(IUnknown* object);
    // Takes an entry back (the caller now owns the reference): null when the apartment has
    // already released it. Owner thread only.
    IUnknown* Forget(std::uint64_t entry);
    // The object of a kept entry, without a reference; null when gone. Owner thread only.
    IUnknown* Kept(std::uint64_t entry) const;

    // Runs the posted call with that number (the window procedure's part).
    void RunPosted(std::uint64_t id);
    void Shutdown(bool destroyWindow);

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace win
