#pragma once
// Drops the noise from one batch of shield changes before anything is shown.
#include <vector>

#include "common/ShieldRecords.h"

namespace modSheilds {

// Sets Path_ID to ShieldPath::Dropped (-1) in the records to drop, in place: a file reported together with the new
// folder it lies in (the folder's alert covers it), a browser-page change of a value other than
// the start, search and local pages, and a folder record without a path.
void FilterAlerts(std::vector<vantrell::ALERT_INFO>& alerts);

}  // namespace modSheilds
