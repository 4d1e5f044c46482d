#pragma once
// What the alert pipeline asks of the program's Monitor_Engine: the changes of one location, and
// the snapshots it accepts changes into or re-takes. ComShieldMonitor goes through COM; tests put
// in their own.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ShieldRecords.h"

namespace engine {
class _Monitor_Engine;
}

namespace modSheilds {

class ShieldMonitor {
public:
    virtual ~ShieldMonitor() = default;
    // Each throws a win::RuntimeError when the engine refuses.
    virtual std::optional<std::vector<vantrell::ALERT_INFO>> GetChange(std::int16_t iShieldPathID) = 0;
    virtual void Add2SheildData(const vantrell::ALERT_INFO& alert) = 0;
    virtual void EraseSheildData(vantrell::SHEILD_TYPE s) = 0;
    virtual void FillSheildData(vantrell::SHEILD_TYPE s) = 0;
    virtual void RefreshSheildPath(std::int16_t iShieldPathID) = 0;
    // Puts back a start-up or browser-page value as the snapshot holds it; false for a new value.
    virtual bool RestoreSheildValue(std::int16_t iShieldPathID, const std::string& sValueName) = 0;
};

// The program's MonitorEng, asked for at each call (it is made after the settings and released
// before them); no engine raises error 91.
class ComShieldMonitor : public ShieldMonitor {
public:
    explicit ComShieldMonitor(std::function<engine::_Monitor_Engine*()> monitor) : monitor_(std::move(monitor)) {}
    std::optional<std::vector<vantrell::ALERT_INFO>> GetChange(std::int16_t iShieldPathID) override;
    void Add2SheildData(const vantrell::ALERT_INFO& alert) override;
    void EraseSheildData(vantrell::SHEILD_TYPE s) override;
    void FillSheildData(vantrell::SHEILD_TYPE s) override;
    void RefreshSheildPath(std::int16_t iShieldPathID) override;
    bool RestoreSheildValue(std::int16_t iShieldPathID, const std::string& sValueName) override;

private:
    engine::_Monitor_Engine& Engine();
    std::function<engine::_Monitor_Engine*()> monitor_;
};

}  // namespace modSheilds
