/*
 * Decides which page form owns the main movie and keeps each loaded form in a Loaded record that
 * holds a count of its running commands and a deferred-unload flag. ShowPage moves the active
 * place: it unloads or defers the leaving page, then either revives a deferred page of the new
 * name or makes and loads a new one. ParseFSCommand counts the active page's running command, and
 * when the command returns, a deferred page is released. The first ShowPage call marks start-up;
 * before it, the active name is empty.
 */
#include "program/shell/PageSwitcher.h"

#include <algorithm>
#include <utility>

#include "os/types/RuntimeError.h"

namespace vantrell::shell {
namespace {

// A name the page table does not list: the movie may still ask for it, so the page takes every
// command and does nothing.
class UnlistedPage : public PageForm {
public:
    explicit UnlistedPage(std::string name) : name_(std::move(name)) {}
    std::string Name() const override { return name_; }
    void ParseFSCommand(const std::string&, const std::string&) override {}

private:
    std::string name_;
};

}  // namespace

PageSwitcher::~PageSwitcher() = default;

std::string PageSwitcher::ActivePageName() const {
    if (active_ != nullptr) return active_->form->Name();
    // Before the first ShowPage the name is ""; after it, no active form means the home page.
    return started_ ? page::Home : "";
}

void PageSwitcher::ShowPage(const std::string& sForm) {
    // A repeat of the active page does nothing, but only after start-up, so the first call always
    // sets started_.
    if (started_ && ActivePageName() == sForm) return;
    if (active_ != nullptr) {
        Loaded* leaving = active_;
        // Cleared before Unload, so a leaving page that asks for the active page or shows one
        // during its unload does not find itself.
        active_ = nullptr;
        Unload(leaving);
    }
    started_ = true;
    if (sForm == page::Home) return;
    // A page whose unload still waits for its command comes back as it is.
    for (auto& page : pages_) {
        // The revived page keeps its state and gets no second Load.
        if (page->unloadLater && page->form->Name() == sForm) {
            page->unloadLater = false;
            active_ = page.get();
            return;
        }
    }
    auto page = std::make_unique<Loaded>();
    page->form = Make(sForm);
    // Set active and stored before Load, so a Load that reaches back into the switcher finds
    // itself active.
    active_ = page.get();
    pages_.push_back(std::move(page));
    active_->form->Load();
}

std::unique_ptr<PageForm> PageSwitcher::Make(const std::string& sForm) {
    const auto found = table_.find(sForm);
    if (found != table_.end() && found->second) {
        if (auto page = found->second(host_)) return page;
    }
    return std::make_unique<UnlistedPage>(sForm);
}

void PageSwitcher::Unload(Loaded* page) {
    // A count above zero means this page's ParseFSCommand is still on the stack; releasing now
    // would destroy the form under it.
    if (page->running > 0) {
        page->unloadLater = true;
        return;
    }
    Release(page);
}

void PageSwitcher::Release(Loaded* page) {
    // Taken out first: an Unload that shows another page must not find this one.
    auto it = std::find_if(pages_.begin(), pages_.end(), [&](const auto& p) { return p.get() == page; });
    if (it == pages_.end()) return;
    std::unique_ptr<Loaded> owned = std::move(*it);
    pages_.erase(it);
    // `owned` keeps the form alive through its Unload; it is destroyed when Release returns.
    owned->form->Unload();
}

void PageSwitcher::ParseFSCommand(const std::string& sCommand, const std::string& sArg) {
    Loaded* page = active_;
    if (page == nullptr) throw win::RuntimeError(win::vbErrObjectDoesntSupportProperty, "Vantrell", "Object doesn't support this property or method");
    ++page->running;
    // The destructor runs on return and on a throw alike. With nested commands, running goes 2→1→0
    // and only the outermost return releases a page that ShowPage deferred meanwhile.
    struct Done {
        PageSwitcher* self;
        Loaded* page;
        ~Done() {
            if (--page->running == 0 && page->unloadLater) self->Release(page);
        }
    } done{this, page};
    page->form->ParseFSCommand(sCommand, sArg);
}

bool PageSwitcher::ScanRunning() const {
    return std::any_of(pages_.begin(), pages_.end(), [](const auto& p) {
        // The scan page counts only while one of its commands is running.
        return p->form->Busy() || (p->form->Name() == page::Scan && p->running > 0);
    });
}

void PageSwitcher::UnloadActive() {
    if (active_ == nullptr) return;
    Loaded* leaving = active_;
    active_ = nullptr;
    Unload(leaving);
}

}  // namespace vantrell::shell
