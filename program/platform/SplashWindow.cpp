/*
 * Builds the splash picture: the file splash.spl in the program folder when it loads as a picture,
 * otherwise a 400 x 220 picture drawn here with a ring, a name and a subtitle. The constructor
 * records which of the two it got for FromFile and keeps the window above others.
 */
#include "program/platform/SplashWindow.h"

#include <QPainter>
#include <QPixmap>

#include "components/qtui/LoadPicture.h"

namespace vantrell::platform {

namespace {

QPixmap Picture(const std::string& programFolder, bool& fromFile) {
    QPixmap picture = ui::LoadPicture(programFolder + "\\splash.spl");
    // A null pixmap means the file was missing or did not load as a picture; that result goes back
    // through `fromFile` before the drawn fallback is made.
    fromFile = !picture.isNull();
    if (fromFile) return picture;
    picture = QPixmap(400, 220);
    picture.fill(QColor(0x17, 0x32, 0x4d));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x13, 0xa8, 0x9e));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(70, 110), 26, 26);
    // The ring is a 26-pixel circle with an 11-pixel circle in the background colour painted over
    // its middle, at the same centre.
    p.setBrush(QColor(0x17, 0x32, 0x4d));
    p.drawEllipse(QPoint(70, 110), 11, 11);
    p.setPen(QColor(0xe8, 0xf0, 0xf7));
    QFont font = p.font();
    font.setPixelSize(34);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(112, 80, 280, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vantrell"));
    font.setPixelSize(13);
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(0x9f, 0xb4, 0xc8));
    p.drawText(QRect(114, 124, 280, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Anti-spyware protection"));
    return picture;
}

}  // namespace

SplashWindow::SplashWindow(const std::string& programFolder) {
    bool fromFile = false;
    setPixmap(Picture(programFolder, fromFile));
    fromFile_ = fromFile;
    setWindowFlag(Qt::WindowStaysOnTopHint);
}

}  // namespace vantrell::platform
