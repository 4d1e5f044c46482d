/*
 * Returns the engine given to SetEngine, or a process-wide ComToolEngine while none is set;
 * passing null goes back to it.
 */
#include "program/engine/ToolEngine.h"

#include "program/engine/ComToolEngine.h"

namespace modTools {

namespace {

ToolEngine* g_engine = nullptr;

}  // namespace

ToolEngine& Engine() {
    static ComToolEngine com;
    return g_engine != nullptr ? *g_engine : com;
}

void SetEngine(ToolEngine* engine) { g_engine = engine; }

}  // namespace modTools
