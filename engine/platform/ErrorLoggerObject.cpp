// The ErrorLogger class as the Engine serves it (_ErrorLogger).
#include "engine/EngineClasses.h"
#include "engine/EngineInterfaces.h"
#include "engine/platform/ErrorLogger.h"
#include "os/com/ComBase.h"

namespace {

using win::ComBoundary;
using win::E_POINTER;
using win::HRESULT;
using win::S_OK;

// COM wrapper that owns one ErrorLogger and forwards each call to it. Each body runs inside
// ComBoundary, whose HRESULT is returned to the caller, and a null pointer argument gives
// E_POINTER before the logger is touched.
class ErrorLoggerObject final : public win::ComObject<engine::_ErrorLogger> {
public:
    HRESULT put_ErrLogPath(std::string* v) override {
        return ComBoundary([&] {
            if (!v) return E_POINTER;
            Logger.ErrLogPath(*v);
            return S_OK;
        });
    }
    HRESULT get_ErrLogPath(std::string* v) override {
        return ComBoundary([&] {
            if (!v) return E_POINTER;
            *v = Logger.ErrLogPath();
            return S_OK;
        });
    }
    HRESULT LoggError(win::ErrorInfo* ErrorObject, std::string* sMethod, std::string* AdditionalDesc) override {
        return ComBoundary([&] {
            if (!ErrorObject || !sMethod) return E_POINTER;
            // The caller's error fields are copied into a RuntimeError for the logger. A null
            // AdditionalDesc is logged as an empty string, while a null method name is refused.
            Logger.LoggError(win::RuntimeError(ErrorObject->Number, ErrorObject->Source, ErrorObject->Description),
                             *sMethod, AdditionalDesc ? *AdditionalDesc : std::string());
            return S_OK;
        });
    }
    HRESULT LoggString(std::string* sString) override {
        return ComBoundary([&] {
            if (!sString) return E_POINTER;
            Logger.LoggString(*sString);
            return S_OK;
        });
    }
    HRESULT DeleteErrorLog(win::VARIANT_BOOL* result) override {
        return ComBoundary([&] {
            if (!result) return E_POINTER;
            *result = Logger.DeleteErrorLog() ? win::VARIANT_TRUE : win::VARIANT_FALSE;
            return S_OK;
        });
    }

private:
    // The destructor is private, so no outside code can delete the object or declare one on the
    // stack.
    ~ErrorLoggerObject() override = default;
    ErrorLogger Logger;
};

// Registers the class with the engine under its class id, name and prog id. The factory lambda
// makes a fresh object on each call and hands it out as IUnknown.
engine::EngineClassEntry gErrorLoggerClass({engine::kClsidErrorLogger, "ErrorLogger", engine::kProgIdErrorLogger, true,
                                [] { return static_cast<win::IUnknown*>(new ErrorLoggerObject()); }});

}  // namespace
