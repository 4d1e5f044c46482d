#pragma once
// The run-time error a call raises, for tables of calls and the errors they must raise.
#include <functional>

#include "os/types/RuntimeError.h"

namespace vantrell::test {

// The number of the run-time error `call` raises; 0 when it raises none.
inline long ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const win::RuntimeError& error) {
        return error.Number;
    }
    return 0;
}

}  // namespace vantrell::test
