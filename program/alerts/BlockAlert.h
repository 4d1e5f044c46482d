#pragma once
// Acting on a shield change once it is decided: undoing it on the machine (BlockAlert), taking it
// into the engine's snapshot (AddToShieldData), re-taking snapshots (RefreshShields), and holding
// the browser's windows still while an ActiveX alert is open (IESuspension).
#include <functional>
#include <set>
#include <string>

#include "common/ShieldRecords.h"
#include "os/types/WinTypes.h"
#include "program/engine/ShieldMonitor.h"

namespace vantrell::alerts {

// Removes the module of a helper object or toolbar class named under a list key; the tools page
// provides it.
using RemoveActiveXRoutine = std::function<void(std::string& sListKey, const std::string& sClassId)>;

// What blocking uses beyond the machine: the engine whose snapshots hold the previous start-up and
// browser-page values (without one a changed value is written back from the change's text), and
// the removal of a module (without one blocking such a change removes only its registry entry).
struct BlockTools {
    engine_client::ShieldMonitor* snapshots = nullptr;
    RemoveActiveXRoutine removeActiveX;
};

// The browser frame windows' threads suspended for the life of the object: each thread once, and
// exactly those resumed on every way out. Threads of this program are never suspended.
class IESuspension {
public:
    IESuspension();
    ~IESuspension();
    IESuspension(const IESuspension&) = delete;
    IESuspension& operator=(const IESuspension&) = delete;
    const std::set<win::DWORD>& Suspended() const { return suspended_; }

    // The threads of visible top-level windows whose class begins with "IEFRAME" (any case).
    static std::set<win::DWORD> BrowserFrameThreads();

private:
    std::set<win::DWORD> suspended_;
};

}  // namespace vantrell::alerts

namespace modSheilds {

// Undoes the change on the machine, by its location:
//   0-5 a new start-up value is deleted; a changed one (the engine reports its previous data)
//       gets that data back, keeping the value's type;
//   6-9, 11 the new file or folder (only inside the watched folder) is deleted;
//   10 the previous browser page is written back;
//   12, 13 only the reported hosts line goes, every other line stays as it is now;
//   14 the helper object's module and key, 15 the toolbar's value and module;
//   16 the provider's catalog entry, the others renumbered and the count updated;
//   17 the service's key.
// Failures are reported under "BlockAlert". The engine's snapshots are left as they are.
void BlockAlert(const vantrell::ALERT_INFO& alert, bool bNoRefresh, const vantrell::alerts::BlockTools& tools = {});

void AddToShieldData(vantrell::engine_client::ShieldMonitor& monitor, const vantrell::ALERT_INFO& alert);
// Re-takes every snapshot of the shield.
void RefreshShields(vantrell::engine_client::ShieldMonitor& monitor, vantrell::SHEILD_TYPE iShield);
// Re-takes the snapshot of one location only.
void RefreshShieldPath(vantrell::engine_client::ShieldMonitor& monitor, std::int16_t iShieldPathID);

}  // namespace modSheilds
