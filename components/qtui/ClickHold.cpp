/*
 * Returns the larger of Qt's double-click interval and 500 ms; when Qt reports 400, the result is
 * 500.
 */
#include "components/qtui/ClickHold.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <algorithm>

namespace vantrell::ui {

namespace {
constexpr int kLongestDefaultDoubleClickMs = 500;
}  // namespace

int ClickHoldMs() {
    return std::max(kLongestDefaultDoubleClickMs, QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

}  // namespace vantrell::ui
