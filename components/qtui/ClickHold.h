#pragma once
// How long a window holds back a click meant for what stood there before (a page that has just
// turned, an alert that has just come): the second click of a double click must not land on
// what the first one brought. Qt's own double-click interval, or 500 ms when that is shorter:
// 500 ms is the longest a desktop takes two clicks for a double click by default, and an X
// server without a settings daemon gives Qt 400.
namespace vantrell::ui {

int ClickHoldMs();

}  // namespace vantrell::ui
