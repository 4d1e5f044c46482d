#pragma once
// The Engine server's class table. Every engine class adds itself where it is defined:
//   static engine::EngineClassEntry entry({kClsidWorker, "Worker", "Engine.Worker", true,
//                                          [] { return Worker::Create(); }});
// Header only, so each library that includes it keeps the table of its own module; the Engine
// library links the engine's folders whole, so no entry is dropped by the linker.
#include <vector>

#include "os/ComServer.h"

namespace engine {

inline std::vector<win::ServerClass>& EngineClassTable() {
    static std::vector<win::ServerClass> table;
    return table;
}

struct EngineClassEntry {
    explicit EngineClassEntry(win::ServerClass c) { EngineClassTable().push_back(std::move(c)); }
};

}  // namespace engine
