#pragma once
// Makes an in-process COM object and hands back the asked interface; a failure throws as the
// HRESULT's runtime error.
#include "os/com/ComBase.h"
#include "os/com/ComError.h"
#include "os/com/ComRegistration.h"

namespace vantrell::shell {

template <class I>
win::ComPtr<I> Create(const win::CLSID& clsid) {
    win::ComPtr<I> object;
    win::CheckHResult(win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, win::IidOf<I>(), object.Out()));
    return object;
}

}  // namespace vantrell::shell
