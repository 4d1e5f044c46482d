#include "program/app/QtResultsGridSlot.h"

#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTimer>

#include "program/scan/ResultsTables.h"
#include "program/modules/LanguageTexts.h"
#include "program/shell/MovieContract.h"

namespace vantrell::shell {

QtResultsGridSlot::QtResultsGridSlot(scan::ScanFront& front, const LangMessages& lang,
                                     platform::MainWindowWidget& form, platform::AutomationHooks& hooks)
    : front_(front), lang_(lang), form_(form) {
    front_.Grid.onChanged = [this] { Changed(); };
    hooks.grid = [this] {
        return front_.Grid.Lines([this](const std::string& sCode) { return scan::ActionCodeText(lang_, sCode); });
    };
    hooks.gridShown = [this] { return view_ != nullptr && view_->isVisible(); };
    hooks.gridAction = [this](const std::string& id, const std::string& action) {
        if (id.empty() || id.size() > 9 || id.find_first_not_of("0123456789") != std::string::npos) return false;
        // A code ("0" to "3") or the action's shown name.
        const std::string code = action.size() == 1 ? action : scan::GetActionCode(lang_, action);
        return front_.Grid.PickAction(std::stol(id), code);
    };
}

QtResultsGridSlot::~QtResultsGridSlot() { front_.Grid.onChanged = nullptr; }

void QtResultsGridSlot::Changed() {
    if (!view_ && !front_.Grid.Visible()) return;
    if (!view_) {
        view_ = std::make_unique<grid::QtResultsGrid>(front_.Grid, &form_);
        view_->Model().display = [this](const std::string& sCode) { return scan::ActionCodeText(lang_, sCode); };
        view_->Model().headers[0] = lang_.GetLangMessage(LangText::ThreatNameHeader);
        view_->Model().headers[1] = lang_.GetLangMessage(LangText::LevelHeader);
        view_->Model().headers[2] = lang_.GetLangMessage(LangText::ActionHeader);
        // The grid lies over the results page alone: the movie says which page it shows.
        if (QQuickItem* movie = form_.Flash()->Widget()->rootObject()) {
            view_->pageShown = [movie = QPointer<QQuickItem>(movie)] {
                return movie && movie->property("page").toString() == QLatin1String(movie::page::Results);
            };
            QQmlProperty(movie, QStringLiteral("page")).connectNotifySignal(view_.get(), SLOT(FollowPage()));
            QQmlProperty(movie, QStringLiteral("gridSlot")).connectNotifySignal(this, SLOT(Place()));
            // Taken from the loop: the movie is in the middle of moving its focus.
            QQmlProperty(movie, QStringLiteral("gridFocus")).connectNotifySignal(this, SLOT(TakeKeyboard()));
            // Tab and Shift+Tab go on in the movie from the grid's place.
            view_->leave = [this, movie = QPointer<QQuickItem>(movie)](bool next) {
                if (!movie) return;
                QMetaObject::invokeMethod(movie, "leaveGrid", Q_ARG(QVariant, next));
                // Not as a Tab: the movie keeps the control it was just given.
                form_.Flash()->Widget()->setFocus(Qt::OtherFocusReason);
            };
        }
        Place();
    }
    view_->Refresh();
}

void QtResultsGridSlot::TakeKeyboard() {
    QTimer::singleShot(0, this, [this] {
        QQuickItem* movie = form_.Flash()->Widget()->rootObject();
        if (!view_ || movie == nullptr || !movie->property("gridFocus").toBool() || !view_->isVisible()) return;
        view_->setFocus(Qt::TabFocusReason);
        // The movie lets its place go, so that a click on the movie keeps the keyboard there.
        QMetaObject::invokeMethod(movie, "gridTaken");
    });
}

void QtResultsGridSlot::Place() {
    if (!view_) return;
    QQuickItem* movie = form_.Flash()->Widget()->rootObject();
    const QRect slot = movie ? movie->property("gridSlot").toRectF().toRect() : QRect();
    // Off the results page the slot is empty: the grid keeps its place, hidden.
    if (!slot.isEmpty()) view_->setGeometry(slot);
}

}  // namespace vantrell::shell
