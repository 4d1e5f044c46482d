#pragma once
// The alert pipeline's ShieldMonitor through COM.
#include <functional>

#include "program/engine/ShieldMonitor.h"

namespace engine {
class _Monitor_Engine;
}

namespace vantrell::engine_client {

// The program's MonitorEng, asked for at each call (it is made after the settings and released
// before them); no engine raises error 91.
class ComShieldMonitor : public ShieldMonitor {
public:
    explicit ComShieldMonitor(std::function<engine::_Monitor_Engine*()> monitor) : monitor_(std::move(monitor)) {}
    std::optional<std::vector<ALERT_INFO>> GetChange(std::int16_t iShieldPathID) override;
    void Add2SheildData(const ALERT_INFO& alert) override;
    void EraseSheildData(SHEILD_TYPE s) override;
    void FillSheildData(SHEILD_TYPE s) override;
    void RefreshSheildPath(std::int16_t iShieldPathID) override;
    bool RestoreSheildValue(std::int16_t iShieldPathID, const std::string& sValueName) override;

private:
    engine::_Monitor_Engine& Engine();
    std::function<engine::_Monitor_Engine*()> monitor_;
};

}  // namespace vantrell::engine_client
