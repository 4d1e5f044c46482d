#pragma once
// The Engine server's class table. Every engine class adds itself where it is defined:
//   static engine::EngineClassEntry entry({kClsidWorker, "Worker", kProgIdWorker, true,
//                                          [] { return Worker::Create(); }});
// Header only, so each library that includes it keeps the table of its own module; the Engine
// library links the engine's folders whole, so no entry is dropped by the linker.
#include <vector>

#include "os/com/ComServer.h"

namespace engine {

inline std::vector<win::ServerClass>& EngineClassTable() {
    static std::vector<win::ServerClass> table;
    return table;
}

struct EngineClassEntry {
    explicit EngineClassEntry(win::ServerClass c) { EngineClassTable().push_back(std::move(c)); }
};

// Steps the server runs once, before its first class object is handed out (a class that needs
// the engine wired up adds one the way it adds its class entry).
inline std::vector<void (*)()>& EngineStartupSteps() {
    static std::vector<void (*)()> steps;
    return steps;
}

struct EngineStartupStep {
    explicit EngineStartupStep(void (*step)()) { EngineStartupSteps().push_back(step); }
};

inline void RunEngineStartup() {
    static const bool done = [] {
        for (auto step : EngineStartupSteps()) step();
        return true;
    }();
    (void)done;
}

}  // namespace engine
