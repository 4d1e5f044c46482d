#pragma once
// HRESULTs and the per-thread error information that travels with them across the COM boundary.
//
// Inside a deliverable an error is a win::RuntimeError; a method of a COM class turns it into an
// HRESULT plus error information (ComBoundary), and the caller turns the pair back into the same
// RuntimeError (CheckHResult).
#include <new>
#include <string>
#include <string_view>

#include "os/types/RuntimeError.h"
#include "os/types/WinTypes.h"

namespace win {

constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106);
constexpr HRESULT CO_E_NOT_SUPPORTED = static_cast<HRESULT>(0x80004021);
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201);
constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200);
constexpr HRESULT CONNECT_E_ADVISELIMIT = static_cast<HRESULT>(0x80040201);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202);
constexpr HRESULT CLASS_E_CLASSNOTREGISTERED = REGDB_E_CLASSNOTREG;
constexpr HRESULT REGDB_E_READREGDB = static_cast<HRESULT>(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = static_cast<HRESULT>(0x80040151);
// Run-time errors numbered by the language travel in this facility: 0x800A0000 | number.
constexpr DWORD FACILITY_CONTROL = 10;

struct ErrorInfo {
    long Number = 0;
    std::string Source;
    std::string Description;
};

// The calling thread's error information; GetErrorInfo takes it (the slot is empty afterwards)
// and returns false when there is none.
void SetErrorInfo(const ErrorInfo& info);
void ClearErrorInfo();
bool GetErrorInfo(ErrorInfo& info);

// Run-time error number <-> HRESULT, the way the language's runtime maps them.
HRESULT HResultFromNumber(long number);
long NumberFromHResult(HRESULT hr);
// The runtime's text for a well-known number or HRESULT, "Automation error" otherwise.
std::string DefaultDescription(long number);

// Turns the error into an HRESULT and leaves its information on the thread.
HRESULT ReportError(const RuntimeError& error);

// Runs a method's body at the COM boundary: no exception ever leaves it. Success clears the
// thread's error information.
template <class Body>
HRESULT ComBoundary(Body&& body) noexcept {
    try {
        ClearErrorInfo();
        return body();
    } catch (const RuntimeError& e) {
        return ReportError(e);
    } catch (const std::bad_alloc&) {
        return ReportError(RuntimeError(vbErrOutOfMemory, "", DefaultDescription(vbErrOutOfMemory)));
    } catch (const std::exception& e) {
        return ReportError(RuntimeError(NumberFromHResult(E_FAIL), "", e.what()));
    } catch (...) {
        return ReportError(RuntimeError(NumberFromHResult(E_FAIL), "", DefaultDescription(NumberFromHResult(E_FAIL))));
    }
}

// On the caller's side: a failed HRESULT raises the RuntimeError it carries (the thread's error
// information when there is some, else the runtime's own text for the code).
void CheckHResult(HRESULT hr);

}  // namespace win
