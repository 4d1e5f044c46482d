// Apartments, their hidden windows, and calls through interfaces marshalled to other threads.
#include "os/com/ComApartment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "os/com/ComError.h"
#include "os/com/ComMarshal.h"
#include "os/processes/Threads.h"
#include "os/windows/Windows.h"

namespace {

using namespace win;

// Lists the class name and title of each window on the thread. The captureless lambda converts to
// a plain callback, and the vector reaches it through LPARAM.
std::vector<std::pair<std::string, std::string>> ThreadWindows(DWORD threadId) {
    std::vector<std::pair<std::string, std::string>> found;
    EnumThreadWindows(
        threadId,
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* list = reinterpret_cast<std::vector<std::pair<std::string, std::string>>*>(param);
            list->emplace_back(WindowClassName(hwnd), WindowText(hwnd));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Returns the first window on the thread whose class is kOleWindowClass, or 0 if there is none.
// Returning FALSE from the callback stops the enumeration at the match.
HWND FindOleWindow(DWORD threadId) {
    HWND found = 0;
    EnumThreadWindows(
        threadId,
        [](HWND hwnd, LPARAM param) -> BOOL {
            char name[256] = {};
            GetClassName(hwnd, name, sizeof name);
            if (std::string(name) != kOleWindowClass) return TRUE;
            *reinterpret_cast<HWND*>(param) = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST(Apartment, OwnsAHiddenOleWindowOnItsThreadForItsLife) {
    const DWORD self = GetCurrentThreadId();
    // Before CoInitialize the thread has no OLE window.
    EXPECT_EQ(FindOleWindow(self), 0u);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // A second init in the same mode returns S_FALSE. Asking for the multithreaded mode instead
    // returns RPC_E_CHANGED_MODE.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    const HWND window = FindOleWindow(self);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(WindowText(window), kOleWindowTitle);
    EXPECT_EQ(CurrentApartment()->Window(), window);

    // Another thread's apartment has a window of its own, on that thread.
    HWND otherWindow = 0;
    std::thread([&] {
        CoInitialize(nullptr);
        otherWindow = FindOleWindow(GetCurrentThreadId());
        // The apartment's window is the only window on the new thread.
        EXPECT_EQ(ThreadWindows(GetCurrentThreadId()).size(), 1u);
        CoUninitialize();
        EXPECT_EQ(FindOleWindow(GetCurrentThreadId()), 0u);
    }).join();
    EXPECT_NE(otherWindow, 0u);
    EXPECT_NE(otherWindow, window);
    // The other thread's CoUninitialize destroyed that thread's window.
    EXPECT_FALSE(IsWindow(otherWindow));

    // Two inits were counted (S_OK and S_FALSE), so the window survives the first CoUninitialize
    // and goes away with the second.
    CoUninitialize();
    EXPECT_NE(FindOleWindow(self), 0u);  // still counted once
    CoUninitialize();
    EXPECT_EQ(FindOleWindow(self), 0u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(CurrentApartment(), nullptr);
}

class ICounter : public IUnknown {
public:
    // IID of the test interface, used when marshalling and to find its registered proxy.
    static constexpr IID kIid = MakeGuid("{22222222-0000-0000-0000-000000000001}");
    virtual HRESULT Add(LONG amount, LONG* total) = 0;
    virtual HRESULT Fail(LONG number) = 0;
    // Sends WM_SETTEXT to `window` and reports the thread the call ran on.
    virtual HRESULT Poke(HWND window, DWORD* threadId) = 0;
};

// The proxy handed to other apartments. Each method passes Forward a lambda that calls the same
// method on the target `t` with the captured arguments.
class CounterProxy final : public InterfaceProxy<ICounter> {
public:
    using InterfaceProxy::InterfaceProxy;
    HRESULT Add(LONG amount, LONG* total) override { return Forward([&](ICounter* t) { return t->Add(amount, total); }); }
    HRESULT Fail(LONG number) override { return Forward([&](ICounter* t) { return t->Fail(number); }); }
    HRESULT Poke(HWND window, DWORD* threadId) override {
        return Forward([&](ICounter* t) { return t->Poke(window, threadId); });
    }
};
// Registers CounterProxy for ICounter so that ICounter can be marshalled. IClassFactory has no
// such registration here and is refused in a later test.
ProxyRegistration<ICounter, CounterProxy> counterProxy;

class Counter final : public ComObject<ICounter> {
public:
    explicit Counter(std::atomic<bool>* destroyed) : destroyed_(destroyed) {}
    ~Counter() override {
        // Static, so a test can read it after the object is gone.
        destroyedOn = GetCurrentThreadId();
        *destroyed_ = true;
    }
    HRESULT Add(LONG amount, LONG* total) override {
        ranOn = GetCurrentThreadId();
        calls++;
        total_ += amount;
        // onAdd may call into another apartment, and its result joins the total. This is how the
        // callback test reaches 1 + 10 = 11.
        if (onAdd) total_ += onAdd();
        *total = total_;
        return S_OK;
    }
    // Runs inside Add, on the object's thread; its result is added too.
    std::function<LONG()> onAdd;
    HRESULT Fail(LONG number) override {
        // Raise inside ComBoundary becomes the returned HRESULT plus error information, which the
        // error test checks for number 76.
        return ComBoundary([&]() -> HRESULT { Raise(number, "Counter", "Counted wrong"); });
    }
    HRESULT Poke(HWND window, DWORD* threadId) override {
        *threadId = GetCurrentThreadId();
        // Sends to a window of the caller's thread while that thread is still waiting for this
        // call to return.
        SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("poked"));
        return S_OK;
    }
    std::atomic<int> calls{0};
    DWORD ranOn = 0;
    static inline std::atomic<DWORD> destroyedOn{0};

private:
    std::atomic<bool>* destroyed_;
    LONG total_ = 0;
};

// Pumps the calling thread until `done` is set.
void PumpUntil(const std::atomic<bool>& done) {
    while (!done) {
        // Waits up to 50 ms for any input, then DoEvents dispatches whatever arrived, so `done` is
        // rechecked at least that often.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        DoEvents();
    }
}

class Marshalling : public ::testing::Test {
protected:
    // Each Marshalling test runs with an apartment on the test thread, which TearDown ends.
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(Marshalling, CallRunsOnTheOwnerThreadOnlyWhenItPumps) {
    std::atomic<bool> destroyed = false;
    auto counter = MakeComObject<Counter>(&destroyed);
    IStream* stream = nullptr;
    // The stream holds a marshalled reference to counter, which another thread unmarshals once.
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(ICounter::kIid, counter.Get(), &stream), S_OK);

    std::atomic<bool> returned = false;
    std::atomic<bool> released = false;
    LONG total = 0;
    HRESULT callResult = E_FAIL;
    std::thread caller([&] {
        CoInitialize(nullptr);
        ComPtr<ICounter> proxy;
        EXPECT_EQ(CoGetInterfaceAndReleaseStream(stream, ICounter::kIid, proxy.Out()), S_OK);
        // In another apartment the caller gets a proxy, not the object itself.
        EXPECT_NE(static_cast<void*>(proxy.Get()), static_cast<void*>(counter.Get()));
        callResult = proxy->Add(5, &total);
        returned = true;
        proxy.Reset();
        released = true;
        CoUninitialize();
    });

    // The call arrives as a message of this thread; until it is dispatched the caller waits.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    // Input has arrived, but nothing has run yet. The method runs only when the message is
    // dispatched below.
    EXPECT_EQ(counter->calls, 0);
    EXPECT_FALSE(returned);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    // The call reaches this thread as WM_OLE_CALL on the apartment's hidden window.
    EXPECT_EQ(msg.hwnd, CurrentApartment()->Window());
    EXPECT_EQ(msg.message, WM_OLE_CALL);
    EXPECT_FALSE(returned);
    DispatchMessage(&msg);
    EXPECT_EQ(counter->calls, 1);
    EXPECT_EQ(counter->ranOn, GetCurrentThreadId());

    // The proxy's release hands the reference back here, when this thread pumps again.
    PumpUntil(released);
    caller.join();
    // Dispatches any messages still queued for this thread after the caller has ended.
    DoEvents();
    EXPECT_EQ(callResult, S_OK);
    EXPECT_EQ(total, 5);
    EXPECT_FALSE(destroyed);
    // The proxy's reference has been handed back, so only `counter` remains. Dropping it destroys
    // the object on this thread.
    counter.Reset();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Counter::destroyedOn, GetCurrentThreadId());
}

TEST_F(Marshalling, InTheSameApartmentTheObjectItselfComesBack) {
    std::atomic<bool> destroyed = false;
    auto counter = MakeComObject<Counter>(&destroyed);
    IStream* stream = nullptr;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(ICounter::kIid, counter.Get(), &stream), S_OK);
    ComPtr<ICounter> same;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, ICounter::kIid, same.Out()), S_OK);
    // Unmarshalled in its own apartment, the stream yields the object itself, with no proxy.
    EXPECT_EQ(same.Get(), static_cast<ICounter*>(counter.Get()));
    same.Reset();
    counter.Reset();
    EXPECT_TRUE(destroyed);

    // A stream released unread gives its reference back; an interface without a proxy cannot cross.
    std::atomic<bool> gone = false;
    auto another = MakeComObject<Counter>(&gone);
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(ICounter::kIid, another.Get(), &stream), S_OK);
    // Releasing the unread stream must drop its reference, or `another` would not be destroyed
    // below.
    stream->Release();
    // IClassFactory has no registered proxy, so marshalling it fails with REGDB_E_IIDNOTREG.
    EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IClassFactory::kIid, another.Get(), &stream), REGDB_E_IIDNOTREG);
    another.Reset();
    EXPECT_TRUE(gone);
}

TEST_F(Marshalling, ErrorsAndSentMessagesCrossWhileTheCallerWaits) {
    std::atomic<bool> destroyed = false;
    auto counter = MakeComObject<Counter>(&destroyed);
    IStream* stream = nullptr;
    // Marshalled as IUnknown; the caller asks for ICounter afterwards.
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IUnknown, counter.Get(), &stream), S_OK);

    std::atomic<bool> finished = false;
    DWORD pokedOn = 0;
    std::string windowText;
    HRESULT failResult = S_OK;
    ErrorInfo info;
    bool hasInfo = false;
    std::thread caller([&] {
        CoInitialize(nullptr);
        // The caller's own window: the owner sends to it while the caller is blocked in the call.
        WNDCLASSEX wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "ComTestCallerWindow";
        RegisterClassEx(&wc);
        const HWND mine = CreateWindowEx(0, "ComTestCallerWindow", "", 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr);
        {
            ComPtr<IUnknown> unknown;
            EXPECT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_IUnknown, unknown.Out()), S_OK);
            ComPtr<ICounter> proxy;
            ASSERT_EQ(unknown.As(proxy), S_OK);  // asked of the object on its own thread
            // Poke makes the owner send WM_SETTEXT to `mine`. That send can finish only because
            // the caller's thread handles sent messages while it waits for the call.
            EXPECT_EQ(proxy->Poke(mine, &pokedOn), S_OK);
            windowText = WindowText(mine);
            // Number 76 comes back as HResultFromNumber(76), and its error information lands on
            // the caller's thread.
            failResult = proxy->Fail(76);
            hasInfo = GetErrorInfo(info);
        }
        DestroyWindow(mine);
        CoUninitialize();
        finished = true;
    });
    PumpUntil(finished);
    caller.join();

    // Poke ran on the owner thread, which is the test thread.
    EXPECT_EQ(pokedOn, GetCurrentThreadId());
    EXPECT_EQ(windowText, "poked");
    EXPECT_EQ(failResult, HResultFromNumber(76));
    ASSERT_TRUE(hasInfo);
    EXPECT_EQ(info.Number, 76);
    EXPECT_EQ(info.Source, "Counter");
    EXPECT_EQ(info.Description, "Counted wrong");
    // The owner's own error information is untouched by the call.
    ErrorInfo mine;
    // The error information went only to the caller, so the owner has none.
    EXPECT_FALSE(GetErrorInfo(mine));
    DoEvents();
    counter.Reset();
    EXPECT_TRUE(destroyed);
}

TEST_F(Marshalling, TheWaitingCallerServesCallsBackIntoItsApartment) {
    // The caller hands its own object to this thread, then calls ours; our method calls back
    // into the caller's object while the caller still waits for its answer.
    std::atomic<bool> ourDestroyed = false;
    // Our object, which the caller will call; its onAdd is set below, once the caller's object is
    // reachable.
    auto ours = MakeComObject<Counter>(&ourDestroyed);
    IStream* toCaller = nullptr;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(ICounter::kIid, ours.Get(), &toCaller), S_OK);
    std::atomic<IStream*> fromCaller = nullptr;
    std::atomic<bool> finished = false;
    std::atomic<bool> theirsDestroyed = false;
    DWORD callerThread = 0;
    DWORD callbackRanOn = 0;
    LONG total = 0;
    std::thread caller([&] {
        CoInitialize(nullptr);
        callerThread = GetCurrentThreadId();
        auto theirs = MakeComObject<Counter>(&theirsDestroyed);
        IStream* stream = nullptr;
        CoMarshalInterThreadInterfaceInStream(ICounter::kIid, theirs.Get(), &stream);
        fromCaller = stream;
        ComPtr<ICounter> proxy;
        EXPECT_EQ(CoGetInterfaceAndReleaseStream(toCaller, ICounter::kIid, proxy.Out()), S_OK);
        // While this call waits, the owner's Add calls back into `theirs` on this thread.
        EXPECT_EQ(proxy->Add(1, &total), S_OK);
        callbackRanOn = theirs->ranOn;
        proxy.Reset();
        theirs.Reset();  // the owner's proxy still holds it
        finished = true;
        CoUninitialize();
    });
    while (!fromCaller) std::this_thread::yield();
    ComPtr<ICounter> theirProxy;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(fromCaller, ICounter::kIid, theirProxy.Out()), S_OK);
    // Set before pumping, so it is in place when the caller's Add arrives. Add adds 1, then calls
    // the caller's object, which adds 10 and returns 10, so the caller sees 11.
    ours->onAdd = [&] {
        LONG theirTotal = 0;
        EXPECT_EQ(theirProxy->Add(10, &theirTotal), S_OK);
        return theirTotal;
    };
    PumpUntil(finished);
    caller.join();
    EXPECT_EQ(total, 11);
    // The callback ran on the caller's thread while it waited, so a waiting caller serves incoming
    // calls.
    EXPECT_EQ(callbackRanOn, callerThread);
    // The caller's apartment has ended: it released the object our proxy stood for.
    EXPECT_TRUE(theirsDestroyed);
    LONG ignored = 0;
    // The proxy outlives the apartment it pointed into, and calls through it now fail with
    // RPC_E_DISCONNECTED.
    EXPECT_EQ(theirProxy->Add(1, &ignored), RPC_E_DISCONNECTED);
    // Drops the callback, which refers to the local theirProxy, before the test's locals are
    // destroyed.
    ours->onAdd = nullptr;
}

TEST_F(Marshalling, CallsFailOnceTheOwnerHasEnded) {
    std::atomic<bool> destroyed = false;
    std::atomic<bool> marshalled = false;
    std::atomic<bool> ownerDone = false;
    IStream* stream = nullptr;
    std::thread owner([&] {
        CoInitialize(nullptr);
        auto counter = MakeComObject<Counter>(&destroyed);
        CoMarshalInterThreadInterfaceInStream(ICounter::kIid, counter.Get(), &stream);
        counter.Reset();  // only the marshalled reference keeps it now
        marshalled = true;
        CoUninitialize();  // releases what other threads were handed
        ownerDone = true;
    });
    owner.join();
    // The owner's CoUninitialize released the marshalled reference, so the object is gone before
    // anyone unmarshals it.
    EXPECT_TRUE(destroyed);
    ComPtr<ICounter> proxy;
    // Unmarshalling still succeeds and yields a proxy. Only calling through it fails.
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, ICounter::kIid, proxy.Out()), S_OK);
    LONG total = 0;
    EXPECT_EQ(proxy->Add(1, &total), RPC_E_DISCONNECTED);
}

}  // namespace
