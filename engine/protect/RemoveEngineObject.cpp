// The COM face of RemoveEngine: each method runs on the caller's thread and turns a run-time
// error into an HRESULT with its error information.
#include "engine/EngineClasses.h"
#include "engine/EngineInterfaces.h"
#include "engine/protect/RemoveEngine.h"
#include "os/com/ComError.h"

namespace {

using win::HRESULT;
using win::VARIANT_BOOL;

// Turns the engine's bool into the VARIANT_TRUE or VARIANT_FALSE that goes back through the result
// slot.
VARIANT_BOOL Vb(bool value) { return value ? win::VARIANT_TRUE : win::VARIANT_FALSE; }

// A null required slot raises "Argument not optional" before the engine is reached, so nothing is
// removed or logged, and ComBoundary turns the error into the failing HRESULT.
void NeedRemoveSlot(const void* slot) {
    if (!slot) win::Raise(win::vbErrInvalidProcedureCall, "Engine.RemoveEngine", "Argument not optional");
}

template <class T>
const T& RemoveArg(const T* p) {
    NeedRemoveSlot(p);
    return *p;
}

// An absent flag, or one holding zero, reads as False; any nonzero value reads as True, not only
// VARIANT_TRUE.
bool Optional(const VARIANT_BOOL* b) { return b && *b != 0; }

class RemoveEngineObject final : public win::ComObject<engine::_RemoveEngine> {
public:
    HRESULT RemoveFile(win::LONG* hWnd, std::string* fPath, VARIANT_BOOL* bShred, VARIANT_BOOL* result) override {
        return win::ComBoundary([&] {
            // The result slot is checked before the arguments and before any engine work, so a
            // call without it changes nothing on disk.
            NeedRemoveSlot(result);
            *result = Vb(engine_.RemoveFile(hWnd ? *hWnd : 0, RemoveArg(fPath), Optional(bShred)));
            return win::S_OK;
        });
    }
    HRESULT RemoveFolder(win::LONG* hWnd, std::string* Path, VARIANT_BOOL* bShred, VARIANT_BOOL* result) override {
        return win::ComBoundary([&] {
            NeedRemoveSlot(result);
            // Checked here rather than through RemoveArg because RemoveFolder takes the caller's
            // string by non-const reference and may append "\" to it in place.
            NeedRemoveSlot(Path);
            *result = Vb(engine_.RemoveFolder(hWnd ? *hWnd : 0, *Path, Optional(bShred)));
            return win::S_OK;
        });
    }
    HRESULT RemoveRegKey(std::string* sFullKeyPath, VARIANT_BOOL* result) override {
        return win::ComBoundary([&] {
            NeedRemoveSlot(result);
            *result = Vb(engine_.RemoveRegKey(RemoveArg(sFullKeyPath)));
            return win::S_OK;
        });
    }
    HRESULT RemoveRegKeyValue(std::string* sFullKeyPath, std::string* sValueName, VARIANT_BOOL* result) override {
        return win::ComBoundary([&] {
            NeedRemoveSlot(result);
            *result = Vb(engine_.RemoveRegKeyValue(RemoveArg(sFullKeyPath), RemoveArg(sValueName)));
            return win::S_OK;
        });
    }
    HRESULT SaveLogString(std::string* s) override {
        return win::ComBoundary([&] {
            engine_.SaveLogString(RemoveArg(s));
            return win::S_OK;
        });
    }
    HRESULT ShredFile(std::string* Path, std::int16_t* Tims, VARIANT_BOOL* result) override {
        return win::ComBoundary([&] {
            NeedRemoveSlot(result);
            *result = Vb(engine_.ShredFile(RemoveArg(Path), RemoveArg(Tims)));
            return win::S_OK;
        });
    }

private:
    // Each COM object owns its own engine, so the process snapshot is taken when the object is
    // created and serves every call on it.
    RemoveEngine engine_;
};

// Registers the class under its CLSID and ProgId; the factory casts through _RemoveEngine first so
// the IUnknown pointer handed out is the interface's own base.
const engine::EngineClassEntry gRemoveEngineClass({engine::kClsidRemoveEngine, "RemoveEngine", engine::kProgIdRemoveEngine, true,
                                      [] {
                                          return static_cast<win::IUnknown*>(
                                              static_cast<engine::_RemoveEngine*>(new RemoveEngineObject));
                                      }});
// Runs InstallRegValueRemover as one of the engine's startup steps, so DelValueIfExistInKeyValues
// can delete values without this class ever being created.
const engine::EngineStartupStep gRegValueRemoverStep(&InstallRegValueRemover);

}  // namespace

// Builds the same object as the registered factory, but hands it out typed as the interface.
engine::_RemoveEngine* engine::CreateRemoveEngineObject() { return new RemoveEngineObject; }
