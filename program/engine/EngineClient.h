#pragma once
// The program's one road to the Engine. Engine objects are made here, through COM from the
// machine's registered Engine, on a thread that has entered its apartment; the program's parts
// reach them through these, and no part outside this folder calls an engine interface:
//   ShellEngine   (ComShellEngine)    the objects the shell holds for the program's life
//   ShieldMonitor (ComShieldMonitor)  the alert pipeline's Monitor_Engine
//   ToolEngine    (ComToolEngine)     the tools' archives and removals
//   Scanner                           the scan page's ScanEngine, its typed scan properties and
//                                     its events
//   Remover, BackupArchive            the results' removals and quarantine archives, made and
//                                     used on the thread that applies the actions
// Tests fake the three interfaces by deriving from them and handing the fake in; the scan pages'
// tests put a fake Engine in the machine instead.
#include "engine/EngineInterfaces.h"
#include "os/com/ComBase.h"
#include "os/com/ComError.h"
#include "os/com/ComRegistration.h"

namespace vantrell::engine_client {

// A new object of an engine class with the asked interface; a refusal throws as the HRESULT's
// runtime error.
template <class I>
win::ComPtr<I> CreateEngineObject(const win::CLSID& clsid) {
    win::ComPtr<I> object;
    win::CheckHResult(win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, win::IidOf<I>(), object.Out()));
    return object;
}

}  // namespace vantrell::engine_client
