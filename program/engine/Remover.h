#pragma once
// One RemoveEngine for a run of removals, made at its first call and kept until Release (or the
// end of the Remover), on the thread that makes the calls.
#include <string>

#include "os/com/ComBase.h"
#include "os/types/WinTypes.h"

namespace engine {
class _RemoveEngine;
}

namespace vantrell::engine_client {

class Remover {
public:
    Remover();
    ~Remover();
    Remover(const Remover&) = delete;
    Remover& operator=(const Remover&) = delete;

    // Each raises what the engine raised; true when the engine says the item is gone (it says
    // false for a delete left for the next start too).
    bool RemoveFile(win::HWND hWnd, const std::string& sPath, bool bShred);
    bool RemoveFolder(win::HWND hWnd, const std::string& sPath, bool bShred);
    bool RemoveRegKey(const std::string& sKey);
    // False when the engine raised (as it does for a value already gone); nothing is thrown.
    bool RemoveRegKeyValue(const std::string& sKey, const std::string& sValueName);
    void Release();

private:
    engine::_RemoveEngine& Engine();
    win::ComPtr<engine::_RemoveEngine> remove_;
};

}  // namespace vantrell::engine_client
