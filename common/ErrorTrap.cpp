/*
 * Keeps one process-wide error reporter behind a mutex. ErrorReporterInstalled swaps one in for
 * its lifetime and restores the previous one. ReportError copies the reporter under the lock and
 * calls it after releasing it, so a reporter that reports or installs again does not deadlock on
 * the non-recursive mutex. ErrorTrap turns whatever a step threw into a RuntimeError, keeps it as
 * its last error and reports it.
 */
#include "common/ErrorTrap.h"

#include <mutex>
#include <new>
#include <string>
#include <utility>

namespace vantrell {

namespace {

std::mutex gReporterMutex;
ErrorReporter gReporter;

}  // namespace

void SetErrorReporter(ErrorReporter reporter) {
    std::lock_guard lock(gReporterMutex);
    gReporter = std::move(reporter);
}

ErrorReporterInstalled::ErrorReporterInstalled(ErrorReporter reporter) {
    std::lock_guard lock(gReporterMutex);
    previous_ = std::exchange(gReporter, std::move(reporter));
}

ErrorReporterInstalled::~ErrorReporterInstalled() {
    std::lock_guard lock(gReporterMutex);
    gReporter = std::move(previous_);
}

void ReportError(const win::RuntimeError& error, const std::string& method, const std::string& extra) {
    ErrorReporter reporter;
    {
        std::lock_guard lock(gReporterMutex);
        reporter = gReporter;
    }
    if (!reporter) return;
    try {
        reporter(error, method, extra);
    } catch (...) {
        // A reporter that fails must not turn a trapped error into an escaping one.
    }
}

win::RuntimeError CurrentError(std::exception_ptr thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const win::RuntimeError& error) {
        return error;
    } catch (const std::bad_alloc&) {
        return win::RuntimeError(win::vbErrOutOfMemory, "", "Out of memory");
    } catch (const std::exception& error) {
        return win::RuntimeError(win::vbErrInternalError, "", error.what());
    } catch (...) {
        return win::RuntimeError(win::vbErrInternalError, "", "Internal error");
    }
}

void ErrorTrap::Report(std::exception_ptr thrown) { fail(CurrentError(thrown)); }

void ErrorTrap::fail(const win::RuntimeError& error) {
    last_ = error;
    // A silenced error is still kept as the last error, so Failed() sees it.
    if (silent_ != 0 && last_.Number == silent_) return;
    // Built once, on a report; the text then stays the extra for later reports until SetExtra is
    // called again.
    if (numbered_) extra_.assign(prefix_).append(std::to_string(number_));
    numbered_ = false;
    ReportError(last_, method_, extra_);
}

}  // namespace vantrell
