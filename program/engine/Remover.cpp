/*
 * Wraps one lazily made RemoveEngine: every removal first goes through Engine(), which creates the
 * object on demand, then passes copies of its arguments by pointer. File and folder removals share
 * RemovePath through a member-function pointer, while registry removals call the engine directly.
 * Release drops the object, so the next call makes a new one.
 */
#include "program/engine/Remover.h"

#include "engine/EngineInterfaces.h"
#include "program/engine/EngineClient.h"

namespace vantrell::engine_client {

namespace {

// A file's or a folder's removal: the engine takes the same arguments for both.
using PathRemoval = win::HRESULT (engine::_RemoveEngine::*)(win::LONG*, std::string*, win::VARIANT_BOOL*,
                                                            win::VARIANT_BOOL*);

bool RemovePath(engine::_RemoveEngine& remove, PathRemoval removal, win::HWND hWnd, const std::string& sPath,
                bool bShred) {
    // The window handle is narrowed to the engine's LONG, and any nonzero `gone` flag counts as
    // true.
    auto handle = static_cast<win::LONG>(hWnd);
    std::string path = sPath;
    win::VARIANT_BOOL shred = bShred ? win::VARIANT_TRUE : win::VARIANT_FALSE;
    win::VARIANT_BOOL gone = 0;
    win::CheckHResult((remove.*removal)(&handle, &path, &shred, &gone));
    return gone != 0;
}

}  // namespace

Remover::Remover() = default;

Remover::~Remover() = default;

engine::_RemoveEngine& Remover::Engine() {
    // If creation throws, `remove_` stays empty, so the next call tries again.
    if (!remove_) remove_ = CreateEngineObject<engine::_RemoveEngine>(engine::kClsidRemoveEngine);
    return *remove_.Get();
}

bool Remover::RemoveFile(win::HWND hWnd, const std::string& sPath, bool bShred) {
    return RemovePath(Engine(), &engine::_RemoveEngine::RemoveFile, hWnd, sPath, bShred);
}

bool Remover::RemoveFolder(win::HWND hWnd, const std::string& sPath, bool bShred) {
    return RemovePath(Engine(), &engine::_RemoveEngine::RemoveFolder, hWnd, sPath, bShred);
}

bool Remover::RemoveRegKey(const std::string& sKey) {
    engine::_RemoveEngine& remove = Engine();
    std::string key = sKey;
    win::VARIANT_BOOL gone = 0;
    win::CheckHResult(remove.RemoveRegKey(&key, &gone));
    return gone != 0;
}

bool Remover::RemoveRegKeyValue(const std::string& sKey, const std::string& sValueName) {
    engine::_RemoveEngine& remove = Engine();
    std::string key = sKey;
    std::string name = sValueName;
    win::VARIANT_BOOL gone = 0;
    // The HRESULT is only tested, never thrown, and the `gone` flag is ignored, so any successful
    // call returns true.
    return !win::FAILED(remove.RemoveRegKeyValue(&key, &name, &gone));
}

void Remover::Release() { remove_ = nullptr; }

}  // namespace vantrell::engine_client
