/*
 * Checks how run-time error information crosses a COM call boundary. ComBoundary turns a Raise, or
 * any exception, into an HRESULT and stores the error information, and CheckHResult turns a
 * failing HRESULT back into a RuntimeError, taking that information. Stored information is used
 * only when it matches the code; otherwise the number and text come from the code alone.
 */
#include "os/com/ComError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace win;

TEST(ComError, RuntimeErrorCrossesTheBoundaryAndComesBackWhole) {
    struct Case {
        long number;
        HRESULT hr;
    } cases[] = {
        {53, static_cast<HRESULT>(0x800A0035)},
        {5, static_cast<HRESULT>(0x800A0005)},
        {-2147220991, static_cast<HRESULT>(0x80040201)},  // vbObjectError + 513, a negative Long
    };
    // For these numbers the HRESULT is 0x800A0000 plus the number, so 53 (0x35) gives 0x800A0035;
    // -2147220991 is 0x80040201 as 32 bits and is kept as it is.
    for (const auto& c : cases) {
        const HRESULT hr = ComBoundary([&]() -> HRESULT { Raise(c.number, "Engine.Worker", "It broke"); });
        EXPECT_EQ(hr, c.hr);
        try {
            CheckHResult(hr);
            ADD_FAILURE() << "no error raised for " << c.number;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number, c.number);
            EXPECT_EQ(e.Source, "Engine.Worker");
            EXPECT_EQ(e.Description, "It broke");
        }
        // The information is taken once.
        ErrorInfo left;
        // CheckHResult consumed the stored information, so a second read finds none.
        EXPECT_FALSE(GetErrorInfo(left));
    }
}

TEST(ComError, WithoutMatchingInformationTheCodeSpeaksForItself) {
    struct Case {
        HRESULT hr;
        long number;
        const char* description;
    } cases[] = {
        {REGDB_E_CLASSNOTREG, 429, "ActiveX component can't create object"},
        {E_NOINTERFACE, 430, "Class does not support Automation or does not support expected interface"},
        {RPC_E_DISCONNECTED, static_cast<long>(RPC_E_DISCONNECTED), "Automation error"},
    };
    for (const auto& c : cases) {
        // Left over from an unrelated failure: not this error's information.
        SetErrorInfo({76, "Old", "Path not found"});
        try {
            // REGDB_E_CLASSNOTREG maps to 429 and E_NOINTERFACE to 430; any other code becomes its
            // own number with the text "Automation error".
            CheckHResult(c.hr);
            ADD_FAILURE();
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number, c.number);
            EXPECT_EQ(e.Description, c.description);
            EXPECT_EQ(e.Source, "");
        }
    }
    // Information without a text gets the runtime's text for its number.
    try {
        CheckHResult(ComBoundary([]() -> HRESULT { Raise(9, "Engine", ""); }));
        ADD_FAILURE();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number, 9);
        EXPECT_EQ(e.Source, "Engine");
        EXPECT_EQ(e.Description, "Subscript out of range");
    }
    // S_FALSE is a success code, so nothing is thrown.
    EXPECT_NO_THROW(CheckHResult(S_FALSE));
    // The same code written as unsigned bits is the same HRESULT.
    EXPECT_EQ(HResultFromNumber(0x80040201L), static_cast<HRESULT>(0x80040201));
}

TEST(ComError, NoExceptionLeavesTheBoundary) {
    // A std::exception becomes E_FAIL, and its what() text is stored as the description.
    EXPECT_EQ(ComBoundary([]() -> HRESULT { throw std::runtime_error("disk on fire"); }), E_FAIL);
    ErrorInfo info;
    ASSERT_TRUE(GetErrorInfo(info));
    EXPECT_EQ(info.Description, "disk on fire");
    // An exception of any other type is also caught and gives E_FAIL.
    EXPECT_EQ(ComBoundary([]() -> HRESULT { throw 42; }), E_FAIL);
    // bad_alloc gets its own code, run-time number 7 in the 0x800A range, instead of E_FAIL.
    EXPECT_EQ(ComBoundary([]() -> HRESULT { throw std::bad_alloc(); }), static_cast<HRESULT>(0x800A0007));
    // Success clears what an earlier failure left.
    SetErrorInfo({5, "x", "y"});
    EXPECT_EQ(ComBoundary([] { return S_OK; }), S_OK);
    EXPECT_FALSE(GetErrorInfo(info));
}

}  // namespace
