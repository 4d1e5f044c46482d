#pragma once
// The results grid's view over the main movie's results page, and the grid offered to the
// automation socket. The view is made when the grid first shows: the first widget of its kind
// costs the start-up several milliseconds. It lies where the main movie says (`gridSlot`) and
// stands at the movie's place for it in the page's keyboard order (`gridFocus`, `leaveGrid`).
#include <QObject>
#include <memory>

#include "components/grid/qt/QtResultsGrid.h"
#include "program/platform/Automation.h"
#include "program/platform/MainWindowWidget.h"
#include "program/modules/LangMessages.h"
#include "program/scan/ScanFront.h"

namespace vantrell::shell {

class QtResultsGridSlot : public QObject {
    Q_OBJECT
public:
    QtResultsGridSlot(scan::ScanFront& front, const LangMessages& lang, platform::MainWindowWidget& form,
                      platform::AutomationHooks& hooks);
    ~QtResultsGridSlot();
    QtResultsGridSlot(const QtResultsGridSlot&) = delete;
    QtResultsGridSlot& operator=(const QtResultsGridSlot&) = delete;

private slots:
    // The movie moved its slot (or a page that shows none came).
    void Place();
    // The keyboard reached the grid's place in the page's order.
    void TakeKeyboard();

private:
    void Changed();

    scan::ScanFront& front_;
    const LangMessages& lang_;
    platform::MainWindowWidget& form_;
    std::unique_ptr<grid::QtResultsGrid> view_;
};

}  // namespace vantrell::shell
