// The COM face of RemoveEngine: each method runs on the caller's thread and turns a run-time
// error into an HRESULT with its error information.
#include "engine/EngineClasses.h"
#include "engine/protect/RemoveEngine.h"
#include "engine/protect/RemoveEngineInterface.h"
#include "os/ComError.h"

namespace {

using win::HRESULT;
using win::VARIANT_BOOL;

VARIANT_BOOL Vb(bool value) { return value ? win::VARIANT_TRUE : win::VARIANT_FALSE; }

void NeedSlot(const void* slot) {
    if (!slot) win::Raise(win::vbErrInvalidProcedureCall, "Engine.RemoveEngine", "No result slot");
}

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

class RemoveEngineObject final : public win::ComObject<engine::_RemoveEngine> {
public:
    HRESULT RemoveFile(win::LONG hWnd, const char* fPath, VARIANT_BOOL bShred, VARIANT_BOOL* result) override {
        return win::ComBoundary([&] {
            NeedSlot(result);
            *result = Vb(engine_.RemoveFile(hWnd, Text(fPath), bShred != 0));
            return win::S_OK;
        });
    }
    HRESULT RemoveFolder(win::LONG hWnd, std::string* Path, VARIANT_BOOL bShred, VARIANT_BOOL* result) override {
        return win::ComBoundary([&] {
            NeedSlot(result);
            NeedSlot(Path);
            *result = Vb(engine_.RemoveFolder(hWnd, *Path, bShred != 0));
            return win::S_OK;
        });
    }
    HRESULT RemoveRegKey(const char* sFullKeyPath, VARIANT_BOOL* result) override {
        return win::ComBoundary([&] {
            NeedSlot(result);
            *result = Vb(engine_.RemoveRegKey(Text(sFullKeyPath)));
            return win::S_OK;
        });
    }
    HRESULT RemoveRegKeyValue(const char* sFullKeyPath, const char* sValueName, VARIANT_BOOL* result) override {
        return win::ComBoundary([&] {
            NeedSlot(result);
            *result = Vb(engine_.RemoveRegKeyValue(Text(sFullKeyPath), Text(sValueName)));
            return win::S_OK;
        });
    }
    HRESULT SaveLogString(const char* s) override {
        return win::ComBoundary([&] {
            engine_.SaveLogString(Text(s));
            return win::S_OK;
        });
    }
    HRESULT ShredFile(const char* Path, win::SHORT Tims, VARIANT_BOOL* result) override {
        return win::ComBoundary([&] {
            NeedSlot(result);
            *result = Vb(engine_.ShredFile(Text(Path), Tims));
            return win::S_OK;
        });
    }

private:
    RemoveEngine engine_;
};

const engine::EngineClassEntry entry({engine::kClsidRemoveEngine, "RemoveEngine", engine::kProgIdRemoveEngine, true,
                                      [] {
                                          return static_cast<win::IUnknown*>(
                                              static_cast<engine::_RemoveEngine*>(new RemoveEngineObject));
                                      }});
const engine::EngineStartupStep startup(&InstallRegValueRemover);

}  // namespace

engine::_RemoveEngine* engine::CreateRemoveEngineObject() { return new RemoveEngineObject; }
