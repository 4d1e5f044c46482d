/*
 * Defines the exception that stands for a run-time error. It carries the error's number, source
 * and description, and is joined by the error numbers the traps compare against and by Raise,
 * which throws it. A trap can catch it as RuntimeError to read Number, or as std::runtime_error,
 * whose what() gives the description.
 */
#pragma once
// A run-time error inside a deliverable: what an error trap catches and reports.
#include <stdexcept>
#include <string>

namespace win {

class RuntimeError : public std::runtime_error {
public:
    // The description is passed to std::runtime_error before it is moved into Description, so both
    // hold the text.
    RuntimeError(long number, std::string source, std::string description)
        : std::runtime_error(description), Number(number), Source(std::move(source)),
          Description(std::move(description)) {}

    long Number;
    std::string Source;
    std::string Description;
};

// Run-time error numbers the product's traps test for.
constexpr long vbErrSubscriptOutOfRange = 9;
constexpr long vbErrBadFileNameOrNumber = 52;
constexpr long vbErrFileNotFound = 53;
constexpr long vbErrFileAlreadyOpen = 55;
constexpr long vbErrInputPastEnd = 62;
constexpr long vbErrFileAlreadyExists = 58;
constexpr long vbErrPermissionDenied = 70;
constexpr long vbErrPathFileAccess = 75;
constexpr long vbErrPathNotFound = 76;
constexpr long vbErrObjectRequired = 424;
constexpr long vbErrCantCreateObject = 429;
constexpr long vbErrClassDoesNotSupportAutomation = 430;
constexpr long vbErrInvalidProcedureCall = 5;
constexpr long vbErrTypeMismatch = 13;
constexpr long vbErrOverflow = 6;
constexpr long vbErrOutOfMemory = 7;
constexpr long vbErrInternalError = 51;
constexpr long vbErrBadFileMode = 54;
constexpr long vbErrDeviceIo = 57;
constexpr long vbErrObjectVariableNotSet = 91;
constexpr long vbErrObjectDoesntSupportProperty = 438;
constexpr long vbErrDllEntryPointNotFound = 453;

// Always throws and never returns, so code after a Raise call is not reached.
[[noreturn]] inline void Raise(long number, const std::string& source, const std::string& description) {
    throw RuntimeError(number, source, description);
}

}  // namespace win
