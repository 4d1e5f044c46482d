/*
 * Forwards each ShieldMonitor call to whatever Monitor_Engine the constructor's function returns
 * at the time of the call. Arguments are copied into locals because the engine takes non-const
 * pointers, and every failing HRESULT is thrown by CheckHResult.
 */
#include "program/engine/ComShieldMonitor.h"

#include "engine/EngineInterfaces.h"
#include "os/com/ComError.h"
#include "os/types/RuntimeError.h"

namespace vantrell::engine_client {

// An empty std::function is treated like a null engine rather than called, which would otherwise
// throw std::bad_function_call.
engine::_Monitor_Engine& ComShieldMonitor::Engine() {
    engine::_Monitor_Engine* monitor = monitor_ ? monitor_() : nullptr;
    if (monitor == nullptr) win::Raise(win::vbErrObjectVariableNotSet, "Vantrell", "Object variable or With block variable not set");
    return *monitor;
}

// The engine writes into `result`, which stays empty if the engine leaves it untouched.
std::optional<std::vector<ALERT_INFO>> ComShieldMonitor::GetChange(std::int16_t iShieldPathID) {
    std::optional<std::vector<ALERT_INFO>> result;
    win::CheckHResult(Engine().GetChange(&iShieldPathID, &result));
    return result;
}

// The copy keeps the caller's record unchanged whatever the engine does to it. The shield type
// sent is always STARTUP_MONITOR.
void ComShieldMonitor::Add2SheildData(const ALERT_INFO& alert) {
    ALERT_INFO copy = alert;
    SHEILD_TYPE none = STARTUP_MONITOR;
    win::CheckHResult(Engine().Add2SheildData(&copy, &none));
}

void ComShieldMonitor::EraseSheildData(SHEILD_TYPE s) { win::CheckHResult(Engine().EraseSheildData(&s)); }

void ComShieldMonitor::FillSheildData(SHEILD_TYPE s) { win::CheckHResult(Engine().FillSheildData(&s)); }

bool ComShieldMonitor::RestoreSheildValue(std::int16_t iShieldPathID, const std::string& sValueName) {
    std::string name = sValueName;
    win::VARIANT_BOOL restored = win::VARIANT_FALSE;
    win::CheckHResult(Engine().RestoreSheildValue(&iShieldPathID, &name, &restored));
    // Any value other than VARIANT_FALSE counts as restored, so both VARIANT_TRUE (-1) and 1 give
    // true.
    return restored != win::VARIANT_FALSE;
}

void ComShieldMonitor::RefreshSheildPath(std::int16_t iShieldPathID) {
    win::CheckHResult(Engine().RefreshSheildPath(&iShieldPathID));
}

}  // namespace vantrell::engine_client
