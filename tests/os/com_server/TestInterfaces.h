#pragma once
// Interfaces of the test server library, shared by the library and the tests.
#include "os/com/ComBase.h"

namespace comtest {

using win::HRESULT;
using win::LONG;

inline constexpr win::CLSID kClsidTestObject = win::MakeGuid("{6A3E1C52-8B0D-4E61-9F2A-3C7D5B1E0A91}");
inline constexpr win::CLSID kClsidHiddenObject = win::MakeGuid("{6A3E1C52-8B0D-4E61-9F2A-3C7D5B1E0A92}");
inline constexpr const char* kProgIdTestObject = "VantrellTest.Object";

class ITestObject : public win::IUnknown {
public:
    static constexpr win::IID kIid = win::MakeGuid("{6A3E1C52-8B0D-4E61-9F2A-3C7D5B1E0B01}");
    virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;
    // Fails with the run-time error (number, "TestObject", description), raised inside.
    virtual HRESULT Fail(LONG number, const char* description) = 0;
    // Raises Fired(value) on every sink.
    virtual HRESULT Fire(LONG value) = 0;
    // Objects of the server library alive now.
    virtual HRESULT LiveObjects(LONG* count) = 0;

protected:
    ~ITestObject() = default;
};

class ITestEvents : public win::IUnknown {
public:
    static constexpr win::IID kIid = win::MakeGuid("{6A3E1C52-8B0D-4E61-9F2A-3C7D5B1E0B02}");
    virtual HRESULT Fired(LONG value) = 0;

protected:
    ~ITestEvents() = default;
};

}  // namespace comtest
