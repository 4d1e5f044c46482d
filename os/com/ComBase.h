#pragma once
// Component objects: GUIDs, IUnknown, class factories, and the helpers our classes are built on.
//
// Interfaces are C++ abstract classes; an interface names its identifier as `kIid`, so
// `IidOf<I>()` plays the part of __uuidof.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "os/types/WinTypes.h"

namespace win {

struct GUID {
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    BYTE Data4[8] = {};

    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return false;
        return true;
    }
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};

namespace detail {
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace detail

// Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", with or without braces.
constexpr std::optional<GUID> ParseGuid(std::string_view text) {
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}') return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36) return std::nullopt;
    BYTE bytes[16] = {};
    int n = 0;
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int hi = detail::HexDigit(text[i]);
        const int lo = detail::HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[n++] = static_cast<BYTE>(hi * 16 + lo);
        i += 2;
    }
    GUID g;
    g.Data1 = (DWORD{bytes[0]} << 24) | (DWORD{bytes[1]} << 16) | (DWORD{bytes[2]} << 8) | bytes[3];
    g.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
    return g;
}

// A GUID written in the source; a malformed literal does not compile when used as a constant.
consteval GUID MakeGuid(std::string_view text) {
    const auto g = ParseGuid(text);
    if (!g) throw "malformed GUID literal";
    return *g;
}

// "{ED0A8977-3D4F-402D-A82F-955A9425AAB1}": upper case, braces.
std::string GuidText(REFGUID guid);
HRESULT StringFromCLSID(REFCLSID clsid, std::string& text);
// Accepts the braced form only, as the registry holds it; CO_E_CLASSSTRING otherwise.
HRESULT CLSIDFromString(std::string_view text, CLSID* clsid);
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }

class IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{00000000-0000-0000-C000-000000000046}");
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{00000001-0000-0000-C000-000000000046}");
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

template <class I>
constexpr const IID& IidOf() {
    return I::kIid;
}
inline constexpr const IID& IID_IUnknown = IUnknown::kIid;
inline constexpr const IID& IID_IClassFactory = IClassFactory::kIid;

// A counted reference; Attach takes over a reference, the constructor from a raw pointer adds one.
template <class I>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(I* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
    ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~ComPtr() { Reset(); }
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    static ComPtr Attach(I* p) {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    I* Detach() {
        I* p = p_;
        p_ = nullptr;
        return p;
    }
    void Reset() {
        if (p_) {
            I* p = p_;
            p_ = nullptr;
            p->Release();
        }
    }
    // For out parameters: releases what is held and returns the slot.
    void** Out() {
        Reset();
        return reinterpret_cast<void**>(&p_);
    }
    I** OutTyped() {
        Reset();
        return &p_;
    }
    template <class J>
    HRESULT As(ComPtr<J>& out) const {
        if (!p_) return E_POINTER;
        return p_->QueryInterface(IidOf<J>(), out.Out());
    }
    I* Get() const { return p_; }
    I* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    I* p_ = nullptr;
};

// Objects alive in this module plus server locks: what DllCanUnloadNow asks about. Server
// libraries are built with hidden visibility, so each has its own count.
inline std::atomic<long>& ModuleObjectCount() {
    static std::atomic<long> count{0};
    return count;
}

// Reference counting and QueryInterface for a class that implements `Interfaces...`; IUnknown is
// answered with the first interface. A class can answer more identifiers through QueryMore.
template <class... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject() { ++ModuleObjectCount(); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(static_cast<First*>(this));
        } else {
            (void)((iid == IidOf<Interfaces>() ? (*object = static_cast<Interfaces*>(this), true) : false) || ...);
        }
        if (!*object) *object = QueryMore(iid);
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override {
        const long left = --refs_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

protected:
    virtual ~ComObject() { --ModuleObjectCount(); }
    // An interface pointer for another identifier (no reference added), or nullptr.
    virtual void* QueryMore(REFIID) { return nullptr; }
    IUnknown* Unknown() { return static_cast<IUnknown*>(static_cast<First*>(this)); }

private:
    template <class F, class...>
    struct FirstOf {
        using type = F;
    };
    using First = typename FirstOf<Interfaces...>::type;
    std::atomic<long> refs_{1};
};

// Makes an object of a class built on ComObject; the result holds the one first reference.
template <class T, class... Args>
ComPtr<T> MakeComObject(Args&&... args) {
    return ComPtr<T>::Attach(new T(std::forward<Args>(args)...));
}

// A class factory that makes `T` with its default constructor; aggregation is not offered.
template <class T>
class SimpleClassFactory : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto made = MakeComObject<T>();
        return made->QueryInterface(iid, object);
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            ++ModuleObjectCount();
        else
            --ModuleObjectCount();
        return S_OK;
    }
};

}  // namespace win
