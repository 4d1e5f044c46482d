#include "program/app/ProgramPages.h"

#include "program/scan/frmResults.h"
#include "program/scan/frmScan.h"
#include "program/settings/frmSettings.h"
#include "program/tools/frmTools.h"
#include "program/tools/frmXPPrivolt.h"

namespace vantrell::shell {

PageTable ProgramPages(scan::ScanFront& scan, settings::modSettings& settings, engine::ToolEngine& tools) {
    return {
        {"frmScan", [&scan](PageHost& host) { return std::make_unique<scan::frmScan>(scan, host); }},
        {"frmResults", [&scan](PageHost& host) { return std::make_unique<scan::frmResults>(scan, host); }},
        {"frmSettings",
         [&settings, &tools](PageHost& host) { return std::make_unique<settings::frmSettings>(settings, host, tools); }},
        {"frmTools", [&tools](PageHost& host) { return std::make_unique<tools::frmTools>(host, tools); }},
        {"frmXPPrivolt", [](PageHost& host) { return std::make_unique<tools::frmXPPrivolt>(host); }},
    };
}

}  // namespace vantrell::shell
