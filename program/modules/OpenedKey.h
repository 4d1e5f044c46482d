#pragma once
// An open registry key that is closed on every way out of the routine that opened it.
#include <memory>

#include "os/registry/Registry.h"

namespace vantrell {

struct RegKeyCloser {
    void operator()(win::HKEY key) const { win::RegCloseKey(key); }
};
using OpenedKey = std::unique_ptr<void, RegKeyCloser>;

}  // namespace vantrell
