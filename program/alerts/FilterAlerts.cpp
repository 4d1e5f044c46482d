/*
 * Marks records to drop in three passes over the batch. It first collects, upper-cased, the
 * folders named by folder records that exist now, then marks each existing file whose parent
 * folder is among them. It then marks browser-page records whose registry fields are all empty,
 * and folder records with no path. The folder set must be complete before the second pass, and the
 * upper-casing makes the parent match ignore case; each filesystem test runs in its own trap step.
 */
#include "program/alerts/FilterAlerts.h"

#include <set>
#include <string>

#include "common/ErrorTrap.h"
#include "common/ShieldLocationTable.h"
#include "os/files/FileSystemObject.h"
#include "os/types/Text.h"

namespace modSheilds {

namespace {

// The folders a new file or folder appears in; the hosts file's folder is watched for one file only.
bool IsFolderLocation(int iPathID) {
    return vantrell::IsFolderPath(iPathID) && vantrell::ShieldOfPath(iPathID) != vantrell::Hosts;
}

}  // namespace

void FilterAlerts(std::vector<vantrell::ALERT_INFO>& alerts) {
    vantrell::ErrorTrap trap("FilterAlerts");
    const win::FileSystemObject fso;
    std::set<std::string> folders;
    for (const auto& alert : alerts) {
        trap.step([&] {
            if (IsFolderLocation(alert.Path_ID) && fso.FolderExists(alert.sAlertItem)) {
                folders.insert(win::ToUpper(alert.sAlertItem));
            }
        });
    }
    // With no new folder no file can be covered, so the second pass is skipped.
    if (!folders.empty()) {
        for (auto& alert : alerts) {
            trap.step([&] {
                if (IsFolderLocation(alert.Path_ID) && fso.FileExists(alert.sAlertItem) &&
                    folders.count(win::ToUpper(fso.GetParentFolderName(alert.sAlertItem))) != 0) {
                    alert.Path_ID = vantrell::ShieldPath::Dropped;
                }
            });
        }
    }
    for (auto& alert : alerts) {
        const vantrell::REG_ITEM& reg = alert.sAlertItemReg;
        if (alert.Path_ID == vantrell::ShieldPath::BrowserMain && reg.RegPath.empty() && reg.RegKeyName.empty() && reg.RegValueName.empty() &&
            reg.RegValueValue.empty()) {
            alert.Path_ID = vantrell::ShieldPath::Dropped;
        }
        if (IsFolderLocation(alert.Path_ID) && alert.sAlertItem.empty()) alert.Path_ID = vantrell::ShieldPath::Dropped;
    }
}

}  // namespace modSheilds
