#pragma once
// What the error traps report while it lives: each report's error number, procedure and text.
#include <string>
#include <vector>

#include "common/ErrorTrap.h"

namespace vantrell::test {

struct Report {
    long number;
    std::string method;
    std::string extra;
};

class TrappedReports {
public:
    // `errorsOnly` keeps only the reports that carry a run-time error: number 0 is a progress text
    // the error log never writes.
    explicit TrappedReports(bool errorsOnly = false) {
        vantrell::SetErrorReporter([this, errorsOnly](const win::RuntimeError& error, const std::string& method,
                                                      const std::string& extra) {
            if (!errorsOnly || error.Number != 0) list.push_back({error.Number, method, extra});
        });
    }
    ~TrappedReports() { vantrell::SetErrorReporter(nullptr); }
    TrappedReports(const TrappedReports&) = delete;
    TrappedReports& operator=(const TrappedReports&) = delete;

    std::vector<Report> list;
};

}  // namespace vantrell::test
