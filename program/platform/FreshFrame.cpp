/*
 * Keeps only the visible movies that have a scene window and asks each of them to update. It then
 * runs a local event loop until every one has reported afterRendering once, or until ten seconds
 * pass.
 */
#include "program/platform/FreshFrame.h"

#include <QEventLoop>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <memory>

namespace vantrell::platform {

void RenderFreshFrames(const std::vector<QQuickWidget*>& all) {
    std::vector<QQuickWidget*> movies;
    for (QQuickWidget* movie : all)
        if (movie != nullptr && movie->isVisible() && movie->quickWindow() != nullptr) movies.push_back(movie);
    if (movies.empty()) return;
    QEventLoop loop;
    auto left = std::make_shared<std::size_t>(movies.size());
    std::vector<QMetaObject::Connection> links;
    for (QQuickWidget* movie : movies) {
        // The flag makes each window count only once, so a second frame from one movie cannot
        // stand in for another's.
        auto done = std::make_shared<bool>(false);
        links.push_back(QObject::connect(movie->quickWindow(), &QQuickWindow::afterRendering, &loop, [&loop, left, done] {
            if (*done) return;
            *done = true;
            if (--*left == 0) loop.quit();
        }, Qt::QueuedConnection));
        movie->quickWindow()->update();
    }
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    for (const auto& link : links) QObject::disconnect(link);
}

}  // namespace vantrell::platform
