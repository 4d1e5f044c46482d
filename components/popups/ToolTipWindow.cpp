/*
 * Draws the tooltips of the machine's tooltip controls as Qt windows. QtToolTipView keeps one
 * ToolTipWindow per tip handle, created on the first Show and destroyed by Hide, and Measure
 * reports the size SizeFor computes for a look. SizeFor and paintEvent lay out the same padding,
 * heading line, icon and 4-pixel gap, so a change to one must be made in the other or the text is
 * clipped. A balloon adds a stem above its body that points at the anchor.
 */
#include "components/popups/ToolTipWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QThread>

namespace vantrell::popups {

namespace {

constexpr int kPadding = 6;
constexpr int kBalloonPadding = 10;
constexpr int kStemHeight = 12;
constexpr int kStemWidth = 14;
constexpr int kIconSize = 16;
constexpr int kIconGap = 6;
constexpr int kRadius = 8;
const QColor kFrame(0x76, 0x76, 0x76);

QColor FromColorRef(win::COLORREF c) { return QColor(win::GetRValue(c), win::GetGValue(c), win::GetBValue(c)); }

QFont TextFont() {
    QFont font = QApplication::font();
    font.setPixelSize(12);
    return font;
}

QFont TitleFont() {
    QFont font = TextFont();
    font.setBold(true);
    return font;
}

bool HasHeading(const win::ToolTipLook& look) { return !look.title.empty() || look.icon != win::TTI_NONE; }

// Each byte becomes one character, with no multi-byte decoding.
QString FromAnsi(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// The three title icons; larger numbers stand for handles this control does not draw.
QIcon TitleIcon(int icon) {
    switch (icon) {
        case win::TTI_INFO: return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
        case win::TTI_WARNING: return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        case win::TTI_ERROR: return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
        default: return {};
    }
}

}  // namespace

ToolTipWindow::ToolTipWindow() {
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The corners outside the rounded body and the area beside the stem stay transparent.
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize ToolTipWindow::SizeFor(const win::ToolTipLook& look) {
    const int padding = look.balloon ? kBalloonPadding : kPadding;
    // With no flags, size() measures every line of text that holds line breaks.
    const QSize text = QFontMetrics(TextFont()).size(0, FromAnsi(look.text));
    int width = text.width(), height = text.height();
    if (HasHeading(look)) {
        const QFontMetrics title(TitleFont());
        // An icon value outside the three known ones reserves no room, yet a title still makes a
        // heading.
        const int iconWidth = TitleIcon(look.icon).isNull() ? 0 : kIconSize + kIconGap;
        width = std::max(width, iconWidth + title.horizontalAdvance(FromAnsi(look.title)));
        // The 4 pixels match the gap paintEvent leaves below the heading.
        height += std::max(title.height(), iconWidth > 0 ? kIconSize : 0) + 4;
    }
    QSize size(width + 2 * padding, height + 2 * padding);
    if (look.balloon) size.rheight() += kStemHeight;
    return size;
}

void ToolTipWindow::SetLook(const win::ToolTipLook& look) {
    look_ = look;
    update();
}

void ToolTipWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor back = FromColorRef(look_.backColor);
    const QColor ink = FromColorRef(look_.textColor);
    // The half-pixel inset puts the 1-pixel frame on pixel centres, so it is not cut at the
    // window's edge.
    QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    int padding = kPadding;
    if (look_.balloon) {
        padding = kBalloonPadding;
        body.setTop(body.top() + kStemHeight);
        // The stem points up at the anchor; its foot stays on the straight part of the top edge.
        const qreal tipX = std::clamp<qreal>(look_.anchor.x - x(), 1, width() - 1);
        const qreal stemLeft = std::clamp<qreal>(tipX, kRadius + 1, width() - kRadius - kStemWidth - 1);
        QPainterPath shape;
        shape.addRoundedRect(body, kRadius, kRadius);
        QPainterPath stem;
        // Starting one pixel into the body makes the stem overlap it, so the united outline has no
        // line across the stem's foot.
        stem.moveTo(stemLeft, body.top() + 1);
        stem.lineTo(tipX, 0.5);
        stem.lineTo(stemLeft + kStemWidth, body.top() + 1);
        stem.closeSubpath();
        shape = shape.united(stem);
        p.setPen(QPen(kFrame, 1));
        p.setBrush(back);
        p.drawPath(shape);
    } else {
        p.setPen(QPen(kFrame, 1));
        p.setBrush(back);
        p.drawRect(body);
    }
    QRect inner = body.toAlignedRect().adjusted(padding, padding, -padding, -padding);
    if (HasHeading(look_)) {
        const QIcon icon = TitleIcon(look_.icon);
        const QFontMetrics title(TitleFont());
        const int line = std::max(title.height(), icon.isNull() ? 0 : kIconSize);
        int left = inner.left();
        if (!icon.isNull()) {
            // The icon is centred vertically in the heading line, which is as tall as the taller
            // of title text and icon.
            icon.paint(&p, QRect(left, inner.top() + (line - kIconSize) / 2, kIconSize, kIconSize));
            left += kIconSize + kIconGap;
        }
        p.setPen(ink);
        p.setFont(TitleFont());
        p.drawText(QRect(left, inner.top(), inner.right() - left + 1, line), Qt::AlignLeft | Qt::AlignVCenter,
                   FromAnsi(look_.title));
        inner.setTop(inner.top() + line + 4);
    }
    p.setPen(ink);
    p.setFont(TextFont());
    p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, FromAnsi(look_.text));
}

QtToolTipView::~QtToolTipView() = default;

win::SIZE QtToolTipView::Measure(const win::ToolTipLook& look) {
    const QSize size = ToolTipWindow::SizeFor(look);
    return win::SIZE{size.width(), size.height()};
}

void QtToolTipView::Show(win::HWND tip, const win::ToolTipLook& look, const win::RECT& rect) {
    // Calls from any thread but the application's, or before an application exists, are ignored.
    if (qApp == nullptr || QThread::currentThread() != qApp->thread()) return;
    auto& window = windows_[tip];
    if (!window) window = std::make_unique<ToolTipWindow>();
    window->SetLook(look);
    // RECT's right and bottom lie just outside the area, so their differences are the width and
    // height.
    window->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    window->show();
    window->raise();
}

void QtToolTipView::Hide(win::HWND tip) {
    if (qApp == nullptr || QThread::currentThread() != qApp->thread()) return;
    // Erasing destroys the window along with its entry; the next Show for this tip makes a new
    // one.
    windows_.erase(tip);
}

ToolTipWindow* QtToolTipView::Window(win::HWND tip) const {
    const auto it = windows_.find(tip);
    return it == windows_.end() ? nullptr : it->second.get();
}

}  // namespace vantrell::popups
