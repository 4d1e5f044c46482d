#pragma once
// The one table of the program's pages: each page form by the name the movie and the router use,
// and what it is made from. The page switcher makes a page from here when it becomes the active
// page and hands it the shell's PageHost.
#include "program/shell/PageForm.h"

namespace vantrell::engine_client {
class ToolEngine;
}
namespace vantrell::scan {
struct ScanFront;
}
namespace vantrell::settings {
class modSettings;
}

namespace vantrell::shell {

// The scan and results pages share `scan` (the findings and the grid); the settings page works on
// `settings`; the tools page archives and removes, and the settings page restores, through
// `tools`. All must outlive the pages.
PageTable ProgramPages(scan::ScanFront& scan, settings::modSettings& settings, engine_client::ToolEngine& tools);

}  // namespace vantrell::shell
