/*
 * Exercises the COM base layer: GUID text parsing and formatting, the reference counting and
 * QueryInterface identity of ComObject, and event delivery through ConnectionPoint to advised
 * sinks. The interfaces (IFirst, ISecond, IPing) and objects (Counted, Source, Sink, SelfLeaving)
 * are built on ComObject so that each test can watch counts, destruction and the order of calls.
 * Source owns one ConnectionPoint<IPing> and raises events through it either one at a time or as a
 * run. Sink logs its name plus the value it receives, and can run a hook in the middle of an event
 * to advise or unadvise sinks while the raise is still going.
 */
#include "os/com/ComBase.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "os/com/ComEvents.h"

namespace {

using namespace win;

TEST(Guid, TextRoundTripsAndRejectsMalformedText) {
    // MakeGuid parses the braced text: the first group becomes Data1, and the last two hex digits,
    // b1, land in Data4[7].
    const GUID g = MakeGuid("{ed0a8977-3d4f-402d-a82f-955a9425aab1}");
    EXPECT_EQ(g.Data1, 0xED0A8977u);
    EXPECT_EQ(g.Data4[7], 0xB1);
    std::string text;
    // StringFromCLSID writes upper case with braces, so the lower-case input comes back in upper
    // case, and parsing that text must give the same GUID.
    StringFromCLSID(g, text);
    EXPECT_EQ(text, "{ED0A8977-3D4F-402D-A82F-955A9425AAB1}");
    CLSID back;
    ASSERT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_EQ(back, g);

    // Each entry breaks one rule of the braced form, and every one must be refused.
    const char* bad[] = {
        "",
        "ED0A8977-3D4F-402D-A82F-955A9425AAB1",    // the registry form has braces
        "{ED0A8977-3D4F-402D-A82F-955A9425AAB}",   // one digit short
        "{ED0A8977-3D4F-402D-A82F-955A9425AAB1",   // no closing brace
        "{ED0A8977-3D4F-402DA-82F-955A9425AAB1}",  // dash misplaced
        "{ED0A8977-3D4F-402D-A82F-955A9425AAG1}",  // not hexadecimal
    };
    for (const char* text : bad) {
        // out starts as g rather than GUID_NULL, so the next check proves that a failed parse
        // writes GUID_NULL instead of leaving the slot untouched.
        CLSID out = g;
        EXPECT_EQ(CLSIDFromString(text, &out), CO_E_CLASSSTRING) << text;
        EXPECT_EQ(out, GUID_NULL) << text;
    }
}

// Two unrelated interfaces, each with its own kIid, so that one object can be asked for either and
// QueryInterface can be checked across them.
class IFirst : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{11111111-0000-0000-0000-000000000001}");
    virtual int First() = 0;
};
class ISecond : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{11111111-0000-0000-0000-000000000002}");
    virtual int Second() = 0;
};

// Implements both interfaces, with ComObject supplying IUnknown; the destroyed flag lets a test
// see exactly which Release deletes the object.
class Counted final : public ComObject<IFirst, ISecond> {
public:
    explicit Counted(bool* destroyed) : destroyed_(destroyed) {}
    ~Counted() override { *destroyed_ = true; }
    int First() override { return 1; }
    int Second() override { return 2; }

private:
    bool* destroyed_;
};

TEST(ComObject, QueryInterfaceFollowsTheIdentityAndCountingRules) {
    bool destroyed = false;
    // The new object starts with one reference, held through first.
    IFirst* first = new Counted(&destroyed);

    ISecond* second = nullptr;
    // A successful query adds a reference, so the count is now two.
    ASSERT_EQ(first->QueryInterface(ISecond::kIid, reinterpret_cast<void**>(&second)), S_OK);
    EXPECT_EQ(second->Second(), 2);

    // IUnknown is one pointer whichever interface it is asked through.
    IUnknown* u1 = nullptr;
    IUnknown* u2 = nullptr;
    // Each IUnknown query adds one more reference, which makes four once u2 is set.
    first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u1));
    second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u2));
    EXPECT_EQ(u1, u2);

    // A refused interface leaves the out slot empty and the count unchanged.
    void* none = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(first->QueryInterface(IClassFactory::kIid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // A null out slot gives E_POINTER; the AddRef check below shows that neither refused query
    // added a reference.
    EXPECT_EQ(first->QueryInterface(ISecond::kIid, nullptr), E_POINTER);

    // first, second, u1, u2: four references.
    EXPECT_EQ(first->AddRef(), 5u);
    EXPECT_EQ(first->Release(), 4u);
    u1->Release();
    u2->Release();
    second->Release();
    EXPECT_FALSE(destroyed);
    // The last Release returns 0 and deletes the object, which sets destroyed.
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

// Connection points, in one apartment: the source raises on every sink in Advise order.
class IPing : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{11111111-0000-0000-0000-000000000010}");
    virtual HRESULT Ping(int value) = 0;
};

class Source final : public ComObject<IConnectionPointContainer> {
public:
    // Delegates to FindConnectionPointIn with the single point this source owns, so advising for
    // any other iid fails, as the IFirst case below shows.
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        return FindConnectionPointIn(iid, point, pings_);
    }
    void Raise(int value) {
        // The lambda runs once for each connected sink.
        pings_.Raise([&](IPing* sink) { sink->Ping(value); });
    }
    void RaiseMany(const std::vector<int>& values) {
        // Delivers values.size() events in one pass; the callback gets the event index i and
        // bOnly, and each call adds one flag to onlies and one entry to the sink's log, so the two
        // stay index-aligned.
        pings_.RaiseMany(values.size(), [&](IPing* sink, std::size_t i, bool bOnly) {
            onlies.push_back(bOnly);
            sink->Ping(values[i]);
        });
    }

    std::vector<bool> onlies;  // of each call RaiseMany made: no other sink took that event

private:
    ConnectionPoint<IPing> pings_{Unknown()};
};

class Sink final : public ComObject<IPing> {
public:
    // Each log entry is the name followed by the value, for example "a" and 2 give "a2"; the run
    // test compares the second character of each entry.
    Sink(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    HRESULT Ping(int value) override {
        log_->push_back(name_ + std::to_string(value));
        // The hook runs after logging, so a sink that unadvises itself still has this call
        // recorded.
        if (onPing) onPing();
        return S_OK;
    }
    std::function<void()> onPing;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

TEST(ConnectionPoint, RaisesOnEverySinkInOrderUntilUnadvised) {
    std::vector<std::string> log;
    auto source = MakeComObject<Source>();
    auto a = MakeComObject<Sink>(&log, "a");
    auto b = MakeComObject<Sink>(&log, "b");
    DWORD ca = 0, cb = 0;
    ASSERT_EQ(AdviseSink(source.Get(), IPing::kIid, a.Get(), &ca), S_OK);
    ASSERT_EQ(AdviseSink(source.Get(), IPing::kIid, b.Get(), &cb), S_OK);
    // Every connection gets its own cookie.
    EXPECT_NE(ca, cb);
    source->Raise(1);

    // A sink that unadvises itself while handling an event still lets the event reach the rest.
    a->onPing = [&] { UnadviseSink(source.Get(), IPing::kIid, ca); };
    source->Raise(2);
    source->Raise(3);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2", "b2", "b3"}));

    // Unadvising the same cookie a second time, or a cookie that was never issued, gives
    // CONNECT_E_NOCONNECTION.
    EXPECT_EQ(UnadviseSink(source.Get(), IPing::kIid, ca), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(UnadviseSink(source.Get(), IPing::kIid, 999), CONNECT_E_NOCONNECTION);
    DWORD cookie = 0;
    // The source has no connection point for IFirst.
    EXPECT_EQ(AdviseSink(source.Get(), IFirst::kIid, a.Get(), &cookie), CONNECT_E_NOCONNECTION);
    // A sink that lacks the event interface cannot connect.
    bool wrongDestroyed = false;
    auto wrong = MakeComObject<Counted>(&wrongDestroyed);
    // Counted does not implement IPing, so the connection point refuses it with
    // CONNECT_E_CANNOTCONNECT.
    EXPECT_EQ(AdviseSink(source.Get(), IPing::kIid, static_cast<IFirst*>(wrong.Get()), &cookie),
              CONNECT_E_CANNOTCONNECT);
    a->onPing = nullptr;
}

// A run of events raised together reaches the sinks exactly as the same events raised one by one,
// also when a handler advises or unadvises a sink in the middle of the run.
TEST(ConnectionPoint, ARunOfEventsReachesTheSinksAsEventsOneByOne) {
    // The changes a's handler may make to the connections when it gets its second event.
    enum class During { Nothing, UnadviseSelf, AdviseAnother, UnadviseOther, AdviseAndUnadviseAnother, ReplaceSelf };
    for (const bool twoSinks : {false, true}) {
        for (const During during : {During::Nothing, During::UnadviseSelf, During::AdviseAnother, During::UnadviseOther,
                                    During::AdviseAndUnadviseAnother, During::ReplaceSelf}) {
            SCOPED_TRACE(std::to_string(twoSinks) + " " + std::to_string(static_cast<int>(during)));
            std::vector<std::string> logs[2];
            // Each combination runs twice with fresh objects: one by one into logs[0], then as a
            // run into logs[1].
            for (const bool together : {false, true}) {
                std::vector<std::string>& log = logs[together];
                auto source = MakeComObject<Source>();
                auto a = MakeComObject<Sink>(&log, "a");
                auto b = MakeComObject<Sink>(&log, "b");
                auto c = MakeComObject<Sink>(&log, "c");
                DWORD ca = 0, cb = 0, cc = 0;
                ASSERT_EQ(AdviseSink(source.Get(), IPing::kIid, a.Get(), &ca), S_OK);
                if (twoSinks) {
                    ASSERT_EQ(AdviseSink(source.Get(), IPing::kIid, b.Get(), &cb), S_OK);
                }
                int seen = 0;
                a->onPing = [&] {
                    // Acts only on the second event a receives, which falls in the middle of the
                    // four-event run.
                    if (++seen != 2) return;
                    if (during == During::UnadviseSelf) UnadviseSink(source.Get(), IPing::kIid, ca);
                    if (during == During::AdviseAnother) AdviseSink(source.Get(), IPing::kIid, c.Get(), &cc);
                    // UnadviseOther applies only when b was advised.
                    if (during == During::UnadviseOther && twoSinks) UnadviseSink(source.Get(), IPing::kIid, cb);
                    // c connects and leaves inside the same handler, so it must receive nothing.
                    if (during == During::AdviseAndUnadviseAnother) {
                        AdviseSink(source.Get(), IPing::kIid, c.Get(), &cc);
                        UnadviseSink(source.Get(), IPing::kIid, cc);
                    }
                    if (during == During::ReplaceSelf) {
                        UnadviseSink(source.Get(), IPing::kIid, ca);
                        AdviseSink(source.Get(), IPing::kIid, c.Get(), &cc);
                    }
                };
                const std::vector<int> values = {1, 2, 3, 4};
                if (together) {
                    source->RaiseMany(values);
                    // A call says it is the event's only one exactly when no other sink took it.
                    for (size_t k = 0; k < log.size(); ++k) {
                        const char value = log[k][1];
                        const auto same = std::count_if(log.begin(), log.end(), [&](const std::string& e) { return e[1] == value; });
                        EXPECT_EQ(source->onlies[k], same == 1) << log[k];
                    }
                } else {
                    for (const int v : values) source->Raise(v);
                }
                a->onPing = nullptr;
            }
            EXPECT_EQ(logs[1], logs[0]);
            // At least two entries prove that a got its second event, so the handler's change was
            // actually exercised.
            EXPECT_GE(logs[0].size(), 2u);
        }
    }
}

// A sink whose connection holds its last reference, and which unadvises itself while handling an
// event: it must live until the raise that called it returns, then go.
class SelfLeaving final : public ComObject<IPing> {
public:
    // Ping unadvises the sink first and then records whether it is still alive, so alive gains one
    // entry for every ping received.
    SelfLeaving(Source* source, bool* destroyed, std::vector<bool>* aliveAfterLeaving)
        : source_(source), destroyed_(destroyed), alive_(aliveAfterLeaving) {}
    ~SelfLeaving() override { *destroyed_ = true; }
    HRESULT Ping(int) override {
        UnadviseSink(source_, IPing::kIid, cookie);
        // The entry is true only if the destructor has not yet run and the cookie was set by
        // AdviseSink.
        alive_->push_back(!*destroyed_ && cookie != 0);
        return S_OK;
    }
    DWORD cookie = 0;

private:
    Source* source_;
    bool* destroyed_;
    std::vector<bool>* alive_;
};

TEST(ConnectionPoint, ASinkThatUnadvisesItselfLivesUntilTheRaiseReturns) {
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "a run of events" : "one event");
        auto source = MakeComObject<Source>();
        bool destroyed = false;
        std::vector<bool> alive;
        {
            // This ComPtr goes out of scope at the closing brace, so the connection's reference
            // becomes the only one.
            auto sink = MakeComObject<SelfLeaving>(source.Get(), &destroyed, &alive);
            ASSERT_EQ(AdviseSink(source.Get(), IPing::kIid, sink.Get(), &sink->cookie), S_OK);
        }
        ASSERT_FALSE(destroyed);
        if (together) {
            // A run of three events; the sink leaves on the first, so it must receive exactly one.
            source->RaiseMany({1, 2, 3});
        } else {
            source->Raise(1);
        }
        // One ping, alive while it ran, then destroyed once the raise returned.
        EXPECT_EQ(alive, std::vector<bool>{true});
        EXPECT_TRUE(destroyed);
        // With no sinks left, a further raise reaches nobody and adds nothing.
        source->Raise(4);
        EXPECT_EQ(alive.size(), 1u);
    }
}

}  // namespace
