#pragma once
// Connection-point events: a source offers one connection point per event interface; clients
// Advise a sink and get a cookie back, and the source raises each event on every sink in the
// order they were advised.
#include <cstddef>
#include <utility>
#include <vector>

#include "os/com/ComBase.h"
#include "os/com/ComError.h"

namespace win {

class IConnectionPoint : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

// A connection point for the event interface `Sink`, kept as a member of its source object; its
// references count on the source, so the point lives exactly as long as the source.
template <class Sink>
class ConnectionPoint final : public IConnectionPoint {
public:
    explicit ConnectionPoint(IUnknown* source) : source_(source) {}
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IConnectionPoint::kIid) return E_NOINTERFACE;
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return source_->AddRef(); }
    ULONG Release() override { return source_->Release(); }

    HRESULT GetConnectionInterface(IID* iid) override {
        if (!iid) return E_POINTER;
        *iid = IidOf<Sink>();
        return S_OK;
    }
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override {
        if (!sink || !cookie) return E_POINTER;
        *cookie = 0;
        ComPtr<Sink> typed;
        if (FAILED(sink->QueryInterface(IidOf<Sink>(), typed.Out()))) return CONNECT_E_CANNOTCONNECT;
        *cookie = ++lastCookie_;
        sinks_.push_back({*cookie, std::move(typed)});
        ++changes_;
        return S_OK;
    }
    HRESULT Unadvise(DWORD cookie) override {
        for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
            if (it->cookie == cookie) {
                ComPtr<Sink> gone = std::move(it->sink);
                sinks_.erase(it);
                ++changes_;
                // A sink unadvised by a handler lives until the raise that called it returns.
                if (raising_ != 0) leaving_.push_back(std::move(gone));
                return S_OK;  // `gone` is released after the list is consistent again
            }
        }
        return CONNECT_E_NOCONNECTION;
    }

    // Calls `event(Sink*)` on every sink advised when the event is raised, in order; a sink
    // advised or unadvised by a handler takes effect from the next event.
    template <class Event>
    void Raise(Event&& event) {
        if (sinks_.empty()) return;
        // One sink is the common case, and some events come a million times a scan: no list, and
        // no reference taken (an unadvised sink is kept until the raise returns).
        if (sinks_.size() == 1) {
            const Raising raising(*this);
            event(sinks_.front().sink.Get());
            return;
        }
        std::vector<ComPtr<Sink>> now;
        now.reserve(sinks_.size());
        for (const auto& s : sinks_) now.push_back(s.sink);
        for (const auto& s : now) event(s.Get());
    }
    // Raises `count` events in order, `event(Sink*, i, bOnly)` being the i-th, exactly as `count`
    // calls of Raise would; bOnly tells that no other sink takes event i. While one sink listens,
    // and stays the one, the run calls it without looking the list up again.
    template <class Event>
    void RaiseMany(std::size_t count, Event&& event) {
        std::size_t i = 0;
        while (i < count && !sinks_.empty()) {
            if (sinks_.size() != 1) {
                Raise([&](Sink* s) { event(s, i, false); });
                ++i;
                continue;
            }
            const unsigned changes = changes_;
            const Raising raising(*this);
            Sink* const only = sinks_.front().sink.Get();
            // A handler that advises or unadvises ends the run at its event.
            do {
                event(only, i, true);
                ++i;
            } while (i < count && changes_ == changes);
        }
    }
    bool HasSinks() const { return !sinks_.empty(); }

private:
    struct Connection {
        DWORD cookie;
        ComPtr<Sink> sink;
    };
    // Marks a raise under way: the sinks unadvised meanwhile are released when the outermost
    // raise returns, not while one of them may still be running. Counting costs no atomic
    // reference per run, which a scan's million events would pay.
    struct Raising {
        explicit Raising(ConnectionPoint& p) : point(p) { ++point.raising_; }
        ~Raising() {
            if (--point.raising_ == 0 && !point.leaving_.empty()) {
                std::vector<ComPtr<Sink>> gone;
                gone.swap(point.leaving_);
            }
        }
        Raising(const Raising&) = delete;
        Raising& operator=(const Raising&) = delete;
        ConnectionPoint& point;
    };
    IUnknown* source_;
    DWORD lastCookie_ = 0;
    std::vector<Connection> sinks_;
    unsigned changes_ = 0;  // advises and unadvises so far: a run of events checks one number
    unsigned raising_ = 0;  // raises under way on this thread's calls
    std::vector<ComPtr<Sink>> leaving_;  // unadvised while raising
};

// FindConnectionPoint over a source's connection points.
template <class... Points>
HRESULT FindConnectionPointIn(REFIID iid, IConnectionPoint** point, Points&... points) {
    if (!point) return E_POINTER;
    *point = nullptr;
    auto match = [&](auto& p) {
        IID its;
        p.GetConnectionInterface(&its);
        if (its != iid) return false;
        *point = &p;
        p.AddRef();
        return true;
    };
    return (match(points) || ...) ? S_OK : CONNECT_E_NOCONNECTION;
}

// The client's side: subscribe `sink` to the events `iid` of `source`.
inline HRESULT AdviseSink(IUnknown* source, REFIID iid, IUnknown* sink, DWORD* cookie) {
    if (!source) return E_POINTER;
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = source->QueryInterface(IConnectionPointContainer::kIid, container.Out());
    if (FAILED(hr)) return hr;
    ComPtr<IConnectionPoint> point;
    hr = container->FindConnectionPoint(iid, point.OutTyped());
    if (FAILED(hr)) return hr;
    return point->Advise(sink, cookie);
}

inline HRESULT UnadviseSink(IUnknown* source, REFIID iid, DWORD cookie) {
    if (!source) return E_POINTER;
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = source->QueryInterface(IConnectionPointContainer::kIid, container.Out());
    if (FAILED(hr)) return hr;
    ComPtr<IConnectionPoint> point;
    hr = container->FindConnectionPoint(iid, point.OutTyped());
    if (FAILED(hr)) return hr;
    return point->Unadvise(cookie);
}

}  // namespace win
