/*
 * Forwards the progress view's calls to an owned frmProgress, which is shown over the owner
 * window. Texts are read as Latin-1.
 */
#include "program/app/QtProgressView.h"

namespace vantrell::shell {

void QtProgressView::Show() { window_.ShowOver(owner_); }

void QtProgressView::Hide() { window_.hide(); }

void QtProgressView::SetTitle(const std::string& s) { window_.lblTitle()->setText(QString::fromLatin1(s.c_str())); }

void QtProgressView::SetContent(const std::string& s) {
    window_.lblContent()->setText(QString::fromLatin1(s.c_str()));
}

// The value goes to the bar unchanged, checked against the bar's own range.
void QtProgressView::SetValue(int v) { window_.ProgressBar1()->setValue(v); }

}  // namespace vantrell::shell
