#pragma once
// What a shield alert's box does with the user's answer beyond the lists: the shields' alerts
// (program/alerts) carry it out.
#include <string>

#include "common/ShieldRecords.h"

namespace vantrell::shell {

class AlertAnswers {
public:
    virtual ~AlertAnswers() = default;

    // Block: the change is undone on the machine; the engine's snapshots are left as they are
    // when `bKeepSnapshot`.
    virtual void BlockAlert(const ALERT_INFO& alert, bool bKeepSnapshot) = 0;
    // Allow: the change is taken into the engine's snapshot.
    virtual void AddToShieldData(const ALERT_INFO& alert) = 0;
    // Allow of a thread the memory shield held still: it goes on.
    virtual void Thread_Resume(long lThreadId) = 0;
    // The box with this text left the screen: an alert waiting for a place takes it.
    virtual void RemoveFromShownAlerts(const std::string& sAlert) = 0;
};

}  // namespace vantrell::shell
