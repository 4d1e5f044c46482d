#pragma once
// Error traps. A procedure that traps its own errors makes an ErrorTrap with its fixed name; each
// statement that may fail runs as a step, and a failure is reported through the deliverable's
// error reporter (the engine's and the program's LoggError) before the procedure goes on or
// returns its neutral result.
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "os/types/RuntimeError.h"

namespace vantrell {

using ErrorReporter =
    std::function<void(const win::RuntimeError& error, const std::string& method, const std::string& extra)>;

// Each deliverable installs its reporter once; without one, errors are dropped.
void SetErrorReporter(ErrorReporter reporter);
void ReportError(const win::RuntimeError& error, const std::string& method, const std::string& extra = "");

// Installs a reporter for as long as it lives, then puts back the one it replaced. A reporter
// that reaches an object is installed by a member declared after that object, so no error report
// comes to it once the object is gone.
class ErrorReporterInstalled {
public:
    explicit ErrorReporterInstalled(ErrorReporter reporter);
    ~ErrorReporterInstalled();
    ErrorReporterInstalled(const ErrorReporterInstalled&) = delete;
    ErrorReporterInstalled& operator=(const ErrorReporterInstalled&) = delete;

private:
    ErrorReporter previous_;
};

// The run-time error of whatever a step threw: a RuntimeError as it is, anything else as an
// internal error.
win::RuntimeError CurrentError(std::exception_ptr thrown);

class ErrorTrap {
public:
    explicit ErrorTrap(std::string method) : method_(std::move(method)) {}

    // Text written after " - " in the log line for errors trapped from now on.
    // Kept in the trap's own room: a pass may name each of thousands of records in turn.
    void SetExtra(std::string_view extra) {
        extra_.assign(extra);
        numbered_ = false;
    }
    // The same for `prefix` followed by `number`, the text made only when an error is reported:
    // a pass may name each of thousands of records in turn. `prefix` must outlive the trap.
    void SetExtra(std::string_view prefix, std::size_t number) {
        prefix_ = prefix;
        number_ = number;
        numbered_ = true;
    }

    // Errors of this number are still trapped, but passed over without a report (a procedure for
    // which a missing element is no error, say). 0 reports every error again.
    void PassOverSilently(long number) { silent_ = number; }

    // Resume-next: runs `statement`; a failure is reported and the procedure goes on.
    // Returns whether the statement completed.
    template <class F>
    bool step(F&& statement) {
        try {
            std::forward<F>(statement)();
            return true;
        } catch (...) {
            Report(std::current_exception());
            return false;
        }
    }

    // Runs `body`; a failure is reported and `neutral` returned instead.
    template <class T, class F>
    T guard(T neutral, F&& body) {
        try {
            return std::forward<F>(body)();
        } catch (...) {
            Report(std::current_exception());
            return neutral;
        }
    }

    // Reports `error` as if a step had raised it; for failures frequent enough that throwing
    // them would cost more than the work they interrupt.
    void fail(const win::RuntimeError& error);

    // The last error this trap caught (number 0 when none).
    const win::RuntimeError& LastError() const { return last_; }
    bool Failed() const { return last_.Number != 0; }

private:
    void Report(std::exception_ptr thrown);

    std::string method_;
    std::string extra_;
    std::string_view prefix_;
    std::size_t number_ = 0;
    bool numbered_ = false;
    long silent_ = 0;
    win::RuntimeError last_{0, "", ""};
};

}  // namespace vantrell
