#include "program/alerts/AlertHandler.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/ErrorTrap.h"
#include "common/ShieldLocationTable.h"
#include "os/types/RuntimeError.h"
#include "program/alerts/BlockAlert.h"
#include "program/alerts/ExtractAlert.h"
#include "program/alerts/FilterAlerts.h"
#include "program/alerts/ShownAlerts.h"
#include "program/settings/modLists.h"
#include "program/modules/LanguageTexts.h"
#include "program/modules/modMain.h"

namespace vantrell::alerts {

namespace {

using vantrell::ALERT_INFO;
using vantrell::shell::ALLOWED_LIST;
using vantrell::shell::BLOCKED_LIST;

// Clears the text box however the handler ends.
class ClearOnExit {
public:
    explicit ClearOnExit(AlertHandlerHost& host) : host_(host) {}
    ~ClearOnExit() {
        vantrell::ErrorTrap("txtMonitor_Change").step([this] { host_.ClearTextBox(); });
    }

private:
    AlertHandlerHost& host_;
};

}  // namespace

AlertHandler::AlertHandler(engine_client::ShieldMonitor* monitor, AlertHandlerHost& host)
    : monitor_(monitor), host_(host) {}

AlertHandler::~AlertHandler() = default;

std::int16_t ShieldPathIdOf(const std::string& sText) {
    size_t at = 0;
    while (at < sText.size() && sText[at] == ' ') ++at;
    size_t end = at;
    if (end < sText.size() && (sText[end] == '-' || sText[end] == '+')) ++end;
    const size_t digits = end;
    while (end < sText.size() && sText[end] >= '0' && sText[end] <= '9') ++end;
    size_t tail = end;
    while (tail < sText.size() && sText[tail] == ' ') ++tail;
    if (end == digits || tail != sText.size()) win::Raise(win::vbErrTypeMismatch, "Vantrell", "Type mismatch");
    long value = 0;
    for (size_t i = digits; i < end; ++i) {
        value = value * 10 + (sText[i] - '0');
        if (value > 32768) win::Raise(win::vbErrOverflow, "Vantrell", "Overflow");
    }
    if (sText[at] == '-') value = -value;
    if (value > 32767) win::Raise(win::vbErrOverflow, "Vantrell", "Overflow");
    return static_cast<std::int16_t>(value);
}

void AlertHandler::txtMonitor_Change(const std::string& sText) {
    if (sText.empty()) return;
    const ClearOnExit clear(host_);
    std::string alertText;
    try {
        if (monitor_ == nullptr)
            win::Raise(win::vbErrObjectVariableNotSet, "Vantrell", "Object variable or With block variable not set");
        const std::int16_t id = ShieldPathIdOf(sText);
        std::optional<std::vector<ALERT_INFO>> changes = monitor_->GetChange(id);
        if (!changes || changes->empty()) {
            // Only this location: a sibling's change still queued must not be taken in unseen.
            modSheilds::RefreshShieldPath(*monitor_, id);
            return;
        }
        modSheilds::FilterAlerts(*changes);
        bool first = true;
        for (const ALERT_INFO& change : *changes) {
            if (change.Path_ID == ShieldPath::Dropped) continue;
            // A burst brings a thousand changes in one report: the window's loop runs between
            // two, as it does inside an undo.
            if (!first) modMain::PumpMessages();
            first = false;
            alertText.clear();
            HandleChange(change, alertText);
        }
    } catch (...) {
        vantrell::ReportError(vantrell::CurrentError(std::current_exception()), "txtMonitor_Change",
                              "Unable to handle an Alert, Alert Data:" + sText + ":" + alertText);
    }
}

void AlertHandler::HandleChange(const ALERT_INFO& change, std::string& sAlertText) {
    const auto Lang = [this](const LangText::Text& text) { return host_.Lang().GetLangMessage(text); };
    const std::vector<ALERT_INFO> one{change};
    sAlertText = modSheilds::ExtractAlert(host_.Lang(), one);
    const ALERT_INFO record = modSheilds::GetLastAlert(one);
    // Nothing to show for this change; the rest of the batch is still handled.
    if (sAlertText.empty()) return;
    // Only the same change is on screen already, not another that reads alike.
    const std::string shownAs = modSheilds::ShownAlertText(record, sAlertText);
    const std::string key = modSheilds::AlertKey(record);
    // A key in both lists counts as allowed.
    const bool allowed = settings::IsItemInList(key, host_.ReadList(ALLOWED_LIST));
    const bool blocked = !allowed && settings::IsItemInList(key, host_.ReadList(BLOCKED_LIST));
    // The lists decide about a change whose approval is still up (the user listed its data on the
    // alert of another change): that approval no longer asks, and its notice tells what was done.
    if (allowed || blocked) WithdrawApproval(shownAs);
    const bool onScreen = modSheilds::IsInShownAlerts(shownAs);

    if (allowed) {
        if (onScreen) return;
        modSheilds::AddToShieldData(*monitor_, record);
        Show(0, record, 1, 2, Lang(LangText::ChangeAllowed), "", Lang(LangText::Ok), "", sAlertText, shownAs, key);
    } else if (blocked) {
        modSheilds::BlockAlert(record, true, {monitor_, [this](std::string& key, const std::string& id) {
                                                  host_.RemoveActiveX(key, id);
                                              }});
        if (!onScreen) {
            Show(0, record, 1, 0, Lang(LangText::ChangeBlocked), "", Lang(LangText::Ok), "", sAlertText, shownAs, key);
        }
    } else if (!onScreen) {
        // The browser stays still while an ActiveX control waits for the answer.
        std::shared_ptr<IESuspension> suspension;
        if (record.Shield_type == vantrell::ACTIVEX) suspension = std::make_shared<IESuspension>();
        Show(0, record, 2, 0, Lang(LangText::ChangeNeedsApproval), Lang(LangText::Allow), "", Lang(LangText::Block),
             sAlertText, shownAs, key, std::move(suspension));
    }
}

void AlertHandler::Show(long ShowType, const ALERT_INFO& alert, long iNumberOfButtons, long miTYpe,
                        const std::string& sLabel, const std::string& sLeft, const std::string& sMiddle,
                        const std::string& sRight, const std::string& sAlertText, const std::string& sShownAs,
                        const std::string& sKey, std::shared_ptr<IESuspension> suspension) {
    Alert shown{++nextId_, ShowType, iNumberOfButtons, miTYpe, alert, sLabel + sAlertText, sLeft, sMiddle, sRight,
                sShownAs, sKey, 0, std::move(suspension)};
    shown.slot = modSheilds::Add2ShownAlerts(sShownAs);
    // After those that wait already: the user's order holds.
    if (!waiting_.empty() || open_.size() >= Room()) {
        waiting_.push_back(std::move(shown));
        TellWaiting();
        return;
    }
    Open(std::move(shown));
    TellWaiting();
}

void AlertHandler::Open(Alert alert) {
    const auto Lang = [this](const LangText::Text& text) { return host_.Lang().GetLangMessage(text); };
    const std::uint64_t id = alert.id;
    const size_t slot = alert.slot;
    const std::string text = alert.sShownAs;
    // Counted on screen before the window shows: its answer may come before ShowAlert returns.
    open_.push_back(alert);
    const auto forget = [&] {
        std::erase_if(open_, [&](const Alert& a) { return a.id == id; });
        modSheilds::FreeShownAlertSlot(slot, text);
    };
    bool shown = false;
    try {
        shown = host_.ShowAlert(alert.ShowType, alert.alert, alert.iNumberOfButtons, alert.miTYpe, alert.sMessage,
                                Lang(LangText::MonitoringAlertTitle), alert.sLeft, alert.sMiddle, alert.sRight, text,
                                alert.sKey);
    } catch (...) {
        forget();
        throw;
    }
    if (!shown) forget();
}

bool AlertHandler::WithdrawApproval(const std::string& sShownAs) {
    const auto asking = [&](const Alert& a) { return a.Asks() && a.sShownAs == sShownAs; };
    bool withdrawn = false;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (!asking(*it)) {
            ++it;
            continue;
        }
        modSheilds::FreeShownAlertSlot(it->slot, it->sShownAs);
        it = waiting_.erase(it);
        withdrawn = true;
    }
    if (withdrawn) TellWaiting();
    const auto open = std::find_if(open_.begin(), open_.end(), asking);
    if (open == open_.end()) return withdrawn;
    const Alert gone = std::move(*open);
    open_.erase(open);
    modSheilds::FreeShownAlertSlot(gone.slot, gone.sShownAs);
    // Closed before anything else runs (an undo lets the loop run): no click answers it any more.
    host_.WithdrawAlert(gone.sShownAs);
    OpenWaitingLater();
    return true;
}

void AlertHandler::AlertAnswered(const std::string& sAlertText) {
    const auto it = std::find_if(open_.begin(), open_.end(), [&](const Alert& a) { return a.sShownAs == sAlertText; });
    if (it == open_.end()) return;
    open_.erase(it);
    OpenWaitingLater();
}

void AlertHandler::OpenWaitingLater() {
    if (openingLater_ || waiting_.empty() || open_.size() >= Room()) return;
    openingLater_ = true;
    host_.Later([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        openingLater_ = false;
        if (!waiting_.empty() && open_.size() < Room()) {
            Alert next = std::move(waiting_.front());
            waiting_.pop_front();
            // One window that fails to open does not hold up those behind it.
            vantrell::ErrorTrap("txtMonitor_Change").step([&] { Open(std::move(next)); });
            TellWaiting();
        }
        OpenWaitingLater();
    });
}

size_t AlertHandler::Room() const {
    return std::max<size_t>(1, host_.AlertRoom());
}

void AlertHandler::TellWaiting() {
    host_.ShowWaiting(waiting_.size());
}

}  // namespace vantrell::alerts
