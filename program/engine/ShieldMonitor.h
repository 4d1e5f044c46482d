#pragma once
// What the alert pipeline asks of the program's Monitor_Engine: the changes of one location, and
// the snapshots it accepts changes into or re-takes. ComShieldMonitor goes through COM; tests put
// in their own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/ShieldRecords.h"

namespace vantrell::engine_client {

class ShieldMonitor {
public:
    virtual ~ShieldMonitor() = default;
    // Each throws a win::RuntimeError when the engine refuses.
    virtual std::optional<std::vector<ALERT_INFO>> GetChange(std::int16_t iShieldPathID) = 0;
    virtual void Add2SheildData(const ALERT_INFO& alert) = 0;
    virtual void EraseSheildData(SHEILD_TYPE s) = 0;
    virtual void FillSheildData(SHEILD_TYPE s) = 0;
    virtual void RefreshSheildPath(std::int16_t iShieldPathID) = 0;
    // Puts back a start-up or browser-page value as the snapshot holds it; false for a new value.
    virtual bool RestoreSheildValue(std::int16_t iShieldPathID, const std::string& sValueName) = 0;
};

}  // namespace vantrell::engine_client
