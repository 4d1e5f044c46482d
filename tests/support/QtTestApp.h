#pragma once
// One QApplication for a test program, on Qt's offscreen platform unless the caller chose one.
#include <QApplication>

namespace vantrell::test {

QApplication& QtTestApp();

}  // namespace vantrell::test
