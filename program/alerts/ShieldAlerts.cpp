/*
 * Passes the alert boxes' answers on: blocking gets the COM monitor as its snapshot source and a
 * removal routine that goes through the handler, and freeing a shown text also tells the handler
 * that the alert was answered.
 */
#include "program/alerts/ShieldAlerts.h"

#include "program/alerts/BlockAlert.h"
#include "program/alerts/ShownAlerts.h"
#include "program/tools/modToolsThreads.h"

namespace vantrell::alerts {

// handler_ keeps the address of monitor_, which is declared before it and so is already built.
ShieldAlerts::ShieldAlerts(std::function<engine::_Monitor_Engine*()> monitor, AlertHandlerHost& host)
    : monitor_(std::move(monitor)), handler_(&monitor_, host) {}

void ShieldAlerts::BlockAlert(const ALERT_INFO& alert, bool bKeepSnapshot) {
    modSheilds::BlockAlert(alert, bKeepSnapshot, {&monitor_, [this](std::string& key, const std::string& id) {
                               handler_.RemoveActiveX(key, id);
                           }});
}

void ShieldAlerts::AddToShieldData(const ALERT_INFO& alert) { modSheilds::AddToShieldData(monitor_, alert); }

void ShieldAlerts::Thread_Resume(long lThreadId) { modTools::Thread_Resume(static_cast<win::DWORD>(lThreadId)); }

void ShieldAlerts::RemoveFromShownAlerts(const std::string& sAlert) {
    modSheilds::RemoveFromShownAlerts(sAlert);
    handler_.AlertAnswered(sAlert);
}

}  // namespace vantrell::alerts
