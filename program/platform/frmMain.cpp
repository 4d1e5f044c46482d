/*
 * Builds the main window: frameless, 640 x 420 and centred on the primary screen's work area. It
 * carries an os/ window hosted on the form, a player over the whole form, a hidden scan area
 * holding a second player, and a hidden edit box with its own hosted window. The children's hosted
 * windows are given the form's hosted window handle, so the form's must be made first. Closing the
 * window only emits closeRequested.
 */
#include "program/platform/frmMain.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

namespace vantrell::program {

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 420;
// The work area of the main movie, where the scan movie is shown over it.
const QRect kScanArea(150, 36, 490, 384);
}  // namespace

frmMain::frmMain(const std::string& programFolder) : folder_(programFolder) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Vantrell"));
    setFixedSize(kWidth, kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The centre minus half the fixed size puts the form's middle on the work area's middle.
        move(area.center() - QPoint(kWidth / 2, kHeight / 2));
    }
    hosted_ = std::make_unique<ui::HostedWindow>(this, "VantrellMainForm", 0, "Vantrell");

    flash_ = std::make_unique<player::QuickPlayer>(this, hosted_->Hwnd());
    flash_->Widget()->setGeometry(0, 0, kWidth, kHeight);

    scanning_ = new QWidget(this);
    scanning_->setGeometry(kScanArea);
    scanningHosted_ = std::make_unique<ui::HostedWindow>(scanning_, "VantrellFrame", hosted_->Hwnd(), "");
    flash2_ = std::make_unique<player::QuickPlayer>(scanning_, scanningHosted_->Hwnd());
    flash2_->Widget()->setGeometry(0, 0, kScanArea.width(), kScanArea.height());
    // The scan area and its player exist from the start but stay hidden until shown over the main
    // movie.
    scanning_->hide();

    monitorBox_ = new QLineEdit(this);
    monitorBox_->hide();
    monitor_ = std::make_unique<ui::HostedWindow>(monitorBox_, "Edit", hosted_->Hwnd(), "");
}

frmMain::~frmMain() {
    // Players and their windows before the form's own window.
    flash2_.reset();
    flash_.reset();
    monitor_.reset();
    scanningHosted_.reset();
}

bool frmMain::LoadMovies() {
    // Both loads run even when the first fails, because each result is stored before they are
    // combined; the result is true only if both movies loaded.
    const bool main = flash_->LoadMovie(0, folder_ + "\\Main.swf");
    const bool scan = flash2_->LoadMovie(0, folder_ + "\\scan.swf");
    return main && scan;
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The window closes only through the program's orderly exit.
    event->ignore();
    // The close is ignored first, so the window stays open while the signal's receivers decide.
    emit closeRequested();
}

}  // namespace vantrell::program
