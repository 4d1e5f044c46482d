/*
 * Each entry pairs a page name with a factory that makes a fresh form from the captured references
 * and the host it is given; the privacy page captures nothing and needs only the host.
 */
#include "program/app/ProgramPages.h"

#include "program/scan/frmResults.h"
#include "program/scan/frmScan.h"
#include "program/settings/frmSettings.h"
#include "program/shell/PageNames.h"
#include "program/tools/frmTools.h"
#include "program/tools/frmXPPrivolt.h"

namespace vantrell::shell {

// The references are captured, not copied, so the forms work on the caller's own scan, settings
// and tool objects.
PageTable ProgramPages(scan::ScanFront& scan, settings::modSettings& settings, engine_client::ToolEngine& tools) {
    return {
        {page::Scan, [&scan](PageHost& host) { return std::make_unique<scan::frmScan>(scan, host); }},
        {page::Results, [&scan](PageHost& host) { return std::make_unique<scan::frmResults>(scan, host); }},
        {page::Settings,
         [&settings, &tools](PageHost& host) { return std::make_unique<settings::frmSettings>(settings, host, tools); }},
        {page::Tools, [&tools](PageHost& host) { return std::make_unique<tools::frmTools>(host, tools); }},
        {page::Privacy, [](PageHost& host) { return std::make_unique<tools::frmXPPrivolt>(host); }},
    };
}

}  // namespace vantrell::shell
