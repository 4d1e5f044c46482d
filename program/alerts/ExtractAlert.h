#pragma once
// What a shield alert shows and under which key its decision is kept: the text of a detected
// change, the record an alert carries, the shield a watched location belongs to, the DLL of a
// Winsock provider and the change's key in the allowed and blocked lists.
#include <string>
#include <vector>

#include "common/ShieldRecords.h"
#include "program/modules/LangMessages.h"

namespace modSheilds {

using vantrell::ALERT_INFO;
using vantrell::SHEILD_TYPE;

// The lines of the changes in the list; empty when no record has a known type or the text could
// not be built (reported under "ExtractAlert").
std::string ExtractAlert(const vantrell::LangMessages& lang, const std::vector<ALERT_INFO>& alerts);

// The lines of one registry or folder change, chosen by its location; each begins with CR.
std::string FormatAlertItem(const vantrell::LangMessages& lang, const ALERT_INFO& alert, const std::string& sItemText);

// The last record whose type is set; an all-empty record when there is none.
ALERT_INFO GetLastAlert(const std::vector<ALERT_INFO>& alerts);

SHEILD_TYPE ShieldTypeOfPath(int iPathID);

// The file name (with ".dll") of the provider DLL of a catalog entry: `sCatalogEntry` under the
// catalog key, or the alert's own entry when it is empty. "" when the entry has no DLL path.
std::string GetLSPName(const ALERT_INFO& alert, const std::string& sCatalogEntry);

// The text under which the window of a change is held in the alerts on screen: its alert text
// and, for a registry change, the names of the key and value it is about, which the text may not
// show (a start-up value shows its data). Two changes that read alike but are not the same change,
// such as a second value with the data of another, each have a window of their own.
std::string ShownAlertText(const ALERT_INFO& alert, const std::string& sAlertText);

// The text under which the change is kept in the allowed and blocked lists: the location, "|"
// and the changed item. Control characters in the item are escaped, so data chosen by another
// program can never make a second line of a list file.
std::string AlertKey(const ALERT_INFO& alert);

}  // namespace modSheilds
