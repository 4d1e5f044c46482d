/*
 * Maps interface identifiers to proxy factories in a process-wide table, filled by
 * ProxyRegistration objects as libraries load, and marshals interfaces across threads on top of
 * it. CoMarshalInterThreadInterfaceInStream asks the object for the interface, keeps it in the
 * calling apartment behind a Stub and packs that stub into a MarshalStream.
 * CoGetInterfaceAndReleaseStream takes the stub out once. In the owning apartment it returns the
 * object itself; elsewhere it builds a registered proxy. When the last Stub goes, the kept
 * reference is released on the owner's thread.
 */
#include "os/com/ComMarshal.h"

#include <map>
#include <mutex>

namespace win {

namespace {

// Orders identifiers by their text, so IIDs with equal text are one key.
struct IidLess {
    bool operator()(const IID& a, const IID& b) const { return GuidText(a) < GuidText(b); }
};

// Function-local statics are built on first use, so registrations run by static objects of other
// files find them constructed.
std::mutex& ProxyLock() {
    static std::mutex lock;
    return lock;
}
std::map<IID, ProxyFactory, IidLess>& Proxies() {
    static std::map<IID, ProxyFactory, IidLess> proxies;
    return proxies;
}

// The stream of a marshalled interface: the stub and the interface it was asked for. Taken out
// once; a stream released unread hands its reference back.
class MarshalStream final : public ComObject<IStream> {
public:
    MarshalStream(const IID& iid, std::shared_ptr<Stub> stub) : iid_(iid), stub_(std::move(stub)) {}
    const IID& Iid() const { return iid_; }
    // Moving out leaves stub_ empty, so a second Take returns null. A stream released unread drops
    // the Stub here, and its destructor hands the reference back.
    std::shared_ptr<Stub> Take() { return std::move(stub_); }

    static constexpr IID kSelfIid = MakeGuid("{5C0B4F6E-29A1-4F0B-9D37-0B7E6A1D2C41}");

protected:
    // Only this identifier answers, so CoGetInterfaceAndReleaseStream can tell its own streams
    // from any other IStream before casting.
    void* QueryMore(REFIID iid) override { return iid == kSelfIid ? this : nullptr; }

private:
    IID iid_;
    std::shared_ptr<Stub> stub_;
};

// IUnknown crosses threads like any other interface.
class UnknownProxy final : public InterfaceProxy<IUnknown> {
public:
    using InterfaceProxy::InterfaceProxy;
};
ProxyRegistration<IUnknown, UnknownProxy> unknownProxy;

}  // namespace

// Owner and entry are copied because the posted task runs after this Stub is gone. Forget runs on
// the owner's thread, and the object is released there only if an entry was still kept.
Stub::~Stub() {
    const auto owner = owner_;
    const auto entry = entry_;
    owner->Post([owner, entry] {
        if (IUnknown* object = owner->Forget(entry)) object->Release();
    });
}

HRESULT MakeStub(IUnknown* object, std::shared_ptr<Stub>& stub) {
    if (!object) return E_POINTER;
    const auto apartment = CurrentApartment();
    if (!apartment) return CO_E_NOTINITIALIZED;
    object->AddRef();
    stub = std::make_shared<Stub>(apartment, apartment->Keep(object));
    return S_OK;
}

void RegisterProxy(REFIID iid, ProxyFactory factory) {
    std::lock_guard guard(ProxyLock());
    // A later registration for the same IID replaces the earlier one.
    Proxies()[iid] = factory;
}

ProxyFactory FindProxy(REFIID iid) {
    std::lock_guard guard(ProxyLock());
    const auto it = Proxies().find(iid);
    return it == Proxies().end() ? nullptr : it->second;
}

HRESULT MakeProxy(REFIID iid, std::shared_ptr<Stub> stub, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    const ProxyFactory factory = FindProxy(iid);
    if (!factory) return REGDB_E_IIDNOTREG;
    IUnknown* proxy = factory(std::move(stub));
    if (!proxy) return E_OUTOFMEMORY;
    *object = proxy;  // the factory returns the pointer of the asked interface
    return S_OK;
}

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, IUnknown* object, IStream** stream) {
    if (!stream) return E_POINTER;
    *stream = nullptr;
    if (!object) return E_INVALIDARG;
    if (!CurrentApartment()) return CO_E_NOTINITIALIZED;
    // Checked before any reference is taken, so an unregistered interface leaves nothing kept in
    // the apartment.
    if (!FindProxy(iid)) return REGDB_E_IIDNOTREG;
    ComPtr<IUnknown> asked;
    HRESULT hr = object->QueryInterface(iid, asked.Out());
    if (FAILED(hr)) return hr;
    std::shared_ptr<Stub> stub;
    hr = MakeStub(asked.Get(), stub);
    if (FAILED(hr)) return hr;
    *stream = new MarshalStream(iid, std::move(stub));
    return S_OK;
}

HRESULT CoGetInterfaceAndReleaseStream(IStream* stream, REFIID iid, void** object) {
    // The stream is released on every path, even with no place to put the result.
    if (!object) {
        if (stream) stream->Release();
        return E_POINTER;
    }
    *object = nullptr;
    if (!stream) return E_INVALIDARG;
    ComPtr<IStream> held = ComPtr<IStream>::Attach(stream);
    void* self = nullptr;
    if (FAILED(stream->QueryInterface(MarshalStream::kSelfIid, &self))) return E_INVALIDARG;
    auto* marshal = static_cast<MarshalStream*>(self);
    std::shared_ptr<Stub> stub = marshal->Take();
    const IID streamIid = marshal->Iid();
    // Balances the reference the query returned; `held` still owns the caller's reference.
    marshal->Release();
    if (!stub) return E_INVALIDARG;  // taken out already
    if (!CurrentApartment()) return CO_E_NOTINITIALIZED;

    // In the owning apartment no proxy is needed. The local stub drops on return and posts the
    // release of its kept reference.
    if (stub->Owner() == CurrentApartment()) {
        IUnknown* target = stub->Object();
        if (!target) return RPC_E_DISCONNECTED;
        return target->QueryInterface(iid, object);
    }
    if (iid == streamIid) return MakeProxy(iid, std::move(stub), object);
    // Another interface than the one marshalled: ask the object for it on its thread.
    ComPtr<IUnknown> proxy;
    // The proxy is built for the marshalled interface, and its QueryInterface fetches the other
    // interface on the object's thread.
    HRESULT hr = MakeProxy(streamIid, std::move(stub), proxy.Out());
    if (FAILED(hr)) return hr;
    return proxy->QueryInterface(iid, object);
}

}  // namespace win
