#pragma once
// Interfaces that cross threads. An object is marshalled in its own apartment into a stream;
// another thread takes it out and gets a proxy whose every call runs on the object's thread
// (see Apartment::Invoke). There are no generated proxies: an interface that crosses threads
// registers a proxy class (InterfaceProxy<I>) under its identifier, whose methods each forward
// through Forward(). In the object's own apartment unmarshalling returns the object itself.
#include <memory>
#include <utility>

#include "os/com/ComApartment.h"
#include "os/com/ComBase.h"
#include "os/com/ComError.h"

namespace win {

constexpr HRESULT REGDB_E_IIDNOTREG = static_cast<HRESULT>(0x80040155);

class IStream : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{0000000C-0000-0000-C000-000000000046}");

protected:
    ~IStream() = default;
};

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, IUnknown* object, IStream** stream);
// Always releases the stream, also on failure.
HRESULT CoGetInterfaceAndReleaseStream(IStream* stream, REFIID iid, void** object);

// One reference to an object, held by the object's apartment for a proxy elsewhere. Dropping
// the last Stub hands the reference back on the object's thread.
class Stub {
public:
    Stub(std::shared_ptr<Apartment> owner, std::uint64_t entry) : owner_(std::move(owner)), entry_(entry) {}
    ~Stub();
    Stub(const Stub&) = delete;
    Stub& operator=(const Stub&) = delete;

    const std::shared_ptr<Apartment>& Owner() const { return owner_; }
    // The object, on the owner's thread only; null once the owner has ended.
    IUnknown* Object() const { return owner_->Kept(entry_); }

private:
    std::shared_ptr<Apartment> owner_;
    std::uint64_t entry_;
};

// Keeps `object` (adding a reference) in the calling thread's apartment for use from elsewhere.
HRESULT MakeStub(IUnknown* object, std::shared_ptr<Stub>& stub);

// A proxy for an interface pointer held by a stub. Made for the IID it was asked for.
using ProxyFactory = IUnknown* (*)(std::shared_ptr<Stub> stub);
void RegisterProxy(REFIID iid, ProxyFactory factory);
ProxyFactory FindProxy(REFIID iid);
// A proxy for `iid` on the object behind `stub` (the stub holds that interface's pointer).
HRESULT MakeProxy(REFIID iid, std::shared_ptr<Stub> stub, void** object);

// Base of a proxy class for interface I: reference counting, QueryInterface (other interfaces
// are asked of the object on its thread and get proxies of their own) and Forward.
template <class I>
class InterfaceProxy : public I {
public:
    explicit InterfaceProxy(std::shared_ptr<Stub> stub) : stub_(std::move(stub)) {}
    virtual ~InterfaceProxy() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IidOf<I>()) {
            *object = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        if (!FindProxy(iid)) return E_NOINTERFACE;
        std::shared_ptr<Stub> other;
        const HRESULT hr = stub_->Owner()->Invoke([&]() -> HRESULT {
            IUnknown* target = stub_->Object();
            if (!target) return RPC_E_DISCONNECTED;
            ComPtr<IUnknown> asked;
            HRESULT q = target->QueryInterface(iid, asked.Out());
            if (FAILED(q)) return q;
            return MakeStub(asked.Get(), other);
        });
        if (FAILED(hr)) return hr;
        return MakeProxy(iid, std::move(other), object);
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override {
        const long left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

protected:
    // Runs `method(I* target)` on the object's thread and waits for its HRESULT.
    template <class Method>
    HRESULT Forward(Method&& method) {
        return stub_->Owner()->Invoke([&]() -> HRESULT {
            IUnknown* target = stub_->Object();
            if (!target) return RPC_E_DISCONNECTED;
            return method(static_cast<I*>(target));
        });
    }

private:
    std::shared_ptr<Stub> stub_;
    std::atomic<long> refs_{1};
};

// Registers proxy class P for interface I when the program or library is loaded:
//   static win::ProxyRegistration<_ThreadControl, ThreadControlProxy> reg;
template <class I, class P>
struct ProxyRegistration {
    ProxyRegistration() {
        RegisterProxy(IidOf<I>(), [](std::shared_ptr<Stub> stub) -> IUnknown* {
            return static_cast<I*>(new P(std::move(stub)));
        });
    }
};

}  // namespace win
