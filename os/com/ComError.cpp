/*
 * Keeps one error-information slot per thread and maps between the language's run-time error
 * numbers and HRESULTs. Numbers travel as FACILITY_CONTROL codes, 0x800A0000 | number, and
 * negative numbers are already HRESULTs. CheckHResult prefers the thread's information when its
 * number matches the failing code and otherwise builds the error from the code itself.
 */
#include "os/com/ComError.h"

#include <optional>

namespace win {

namespace {

// The slot is per thread: a method's error information is read by a caller on the same thread, and
// Apartment moves it between threads itself.
thread_local std::optional<ErrorInfo> threadErrorInfo;

// The table is used only from HRESULT to number; HResultFromNumber ignores it, so vbErrOutOfMemory
// maps to a FACILITY_CONTROL code, not to E_OUTOFMEMORY.
struct KnownCode {
    HRESULT hr;
    long number;
};
// HRESULTs the runtime reports under a run-time error number of its own.
constexpr KnownCode kKnownCodes[] = {
    {E_OUTOFMEMORY, vbErrOutOfMemory},
    {E_INVALIDARG, vbErrInvalidProcedureCall},
    {REGDB_E_CLASSNOTREG, vbErrCantCreateObject},
    {CO_E_CLASSSTRING, vbErrCantCreateObject},
    {E_NOINTERFACE, vbErrClassDoesNotSupportAutomation},
    {E_POINTER, vbErrObjectVariableNotSet},
};

}  // namespace

void SetErrorInfo(const ErrorInfo& info) { threadErrorInfo = info; }
void ClearErrorInfo() { threadErrorInfo.reset(); }

bool GetErrorInfo(ErrorInfo& info) {
    if (!threadErrorInfo) return false;
    info = std::move(*threadErrorInfo);
    threadErrorInfo.reset();
    return true;
}

HRESULT HResultFromNumber(long number) {
    // Already an HRESULT (vbObjectError + n, ...), as a negative Long or as its unsigned bits.
    if (number < 0 || (number >= 0x80000000L && number <= 0xFFFFFFFFL))
        return static_cast<HRESULT>(static_cast<DWORD>(number));
    // Example: number 11 gives 0x800A000B; 0 and numbers above 0xFFFF become E_FAIL.
    if (number == 0 || number > 0xFFFF) return E_FAIL;
    return static_cast<HRESULT>(0x80000000u | (FACILITY_CONTROL << 16) | static_cast<DWORD>(number));
}

long NumberFromHResult(HRESULT hr) {
    const DWORD code = static_cast<DWORD>(hr);
    // Example: 0x800A000B gives back 11.
    if ((code & 0xFFFF0000u) == (0x80000000u | (FACILITY_CONTROL << 16))) return static_cast<long>(code & 0xFFFF);
    for (const auto& k : kKnownCodes)
        if (k.hr == hr) return k.number;
    // An unmatched code comes back as its negative value, which HResultFromNumber maps to the same
    // HRESULT.
    return static_cast<long>(hr);
}

std::string DefaultDescription(long number) {
    switch (number) {
        case vbErrInvalidProcedureCall: return "Invalid procedure call or argument";
        case vbErrOverflow: return "Overflow";
        case vbErrOutOfMemory: return "Out of memory";
        case vbErrSubscriptOutOfRange: return "Subscript out of range";
        case vbErrTypeMismatch: return "Type mismatch";
        case vbErrFileNotFound: return "File not found";
        case vbErrPermissionDenied: return "Permission denied";
        case vbErrObjectVariableNotSet: return "Object variable or With block variable not set";
        case vbErrCantCreateObject: return "ActiveX component can't create object";
        case vbErrClassDoesNotSupportAutomation:
            return "Class does not support Automation or does not support expected interface";
        default: return "Automation error";
    }
}

HRESULT ReportError(const RuntimeError& error) {
    SetErrorInfo(ErrorInfo{error.Number, error.Source, error.Description});
    return HResultFromNumber(error.Number);
}

void CheckHResult(HRESULT hr) {
    if (SUCCEEDED(hr)) return;
    ErrorInfo info;
    // The information is taken either way, but it is used only when its number maps to this very
    // HRESULT, so information from another failure is dropped.
    if (GetErrorInfo(info) && HResultFromNumber(info.Number) == hr)
        throw RuntimeError(info.Number, info.Source,
                           info.Description.empty() ? DefaultDescription(info.Number) : info.Description);
    const long number = NumberFromHResult(hr);
    throw RuntimeError(number, "", DefaultDescription(number));
}

}  // namespace win
