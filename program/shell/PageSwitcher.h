#pragma once
// `ActivePage` and `ShowPage`: which page form owns the main movie. The home page (page::Home)
// has no form of its own here. A page whose command is still running (a scan inside its
// ParseFSCommand) is never unloaded under it: it leaves the active place at once, and its unload
// waits until that command has returned.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "program/shell/PageForm.h"
#include "program/shell/PageHost.h"
#include "program/shell/PageNames.h"

namespace vantrell::shell {

class PageSwitcher {
public:
    // Pages are made from the table, each over `host`; a name the table lacks is an empty page.
    PageSwitcher(PageTable table, PageHost& host) : table_(std::move(table)), host_(host) {}
    ~PageSwitcher();

    // "" until the start-up sets the home page.
    std::string ActivePageName() const;
    // The active page form; nullptr on the home page.
    PageForm* ActivePage() const { return active_ ? active_->form.get() : nullptr; }

    void ShowPage(const std::string& sForm);
    // Hands a command to the active page's ParseFSCommand; throws (438) on the home page, which
    // has none. The page stays loaded until the call returns.
    void ParseFSCommand(const std::string& sCommand, const std::string& sArg);
    // Whether any loaded page form is busy or has a command running that it marked as a scan.
    bool ScanRunning() const;
    // Unloads the active page unless it is the home page (at shutdown).
    void UnloadActive();

    // Page forms loaded now, the active one included (tests).
    size_t LoadedCount() const { return pages_.size(); }

private:
    struct Loaded {
        std::unique_ptr<PageForm> form;
        int running = 0;       // commands on the stack
        bool unloadLater = false;
    };
    void Unload(Loaded* page);
    void Release(Loaded* page);

    std::unique_ptr<PageForm> Make(const std::string& sForm);

    PageTable table_;
    PageHost& host_;
    bool started_ = false;
    Loaded* active_ = nullptr;  // nullptr: the home page
    std::vector<std::unique_ptr<Loaded>> pages_;
};

}  // namespace vantrell::shell
