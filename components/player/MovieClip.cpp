/*
 * Implements the Clip and Movie QML items. Each clip keeps its frame in range, and a timer steps
 * it one frame at a time toward a target frame. When QML finishes building a clip, it gets a
 * dotted path from its ancestors' names and registers under that path with the runtime found as
 * the context property "movie". Movie also hands its declared variables to that runtime.
 */
#include "components/player/MovieClip.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <algorithm>

#include "components/player/MovieRuntime.h"

namespace vantrell::player {

MovieClip::MovieClip(QQuickItem* parent) : QQuickItem(parent) {
    connect(&timer_, &QTimer::timeout, this, &MovieClip::step);
}

MovieClip::~MovieClip() {
    // RemoveClip drops the entry only while it still maps this clip's path to this clip.
    if (runtime_ != nullptr) runtime_->RemoveClip(this);
}

void MovieClip::setName(const QString& name) {
    if (name_ == name) return;
    name_ = name;
    emit nameChanged();
}

void MovieClip::setFrame(int frame) {
    // A movie may give the frame before the frame count; it is brought in range once complete.
    if (isComponentComplete()) frame = std::clamp(frame, 0, std::max(frames_ - 1, 0));
    if (frame_ == frame) return;
    frame_ = frame;
    emit frameChanged();
}

void MovieClip::setFrames(int frames) {
    // At least 1, so the clamp in setFrame never gets an upper bound below 0; the current frame is
    // then brought into the new range.
    frames_ = std::max(frames, 1);
    emit framesChanged();
    setFrame(frame_);
}

void MovieClip::setStops(const QList<int>& stops) {
    stops_ = stops;
    emit stopsChanged();
}

void MovieClip::play() {
    // Played on its last frame, a clip starts over, as a movie loops.
    if (frame_ >= frames_ - 1 && frames_ > 1) setFrame(0);
    // With 10 frames and stops {3, 7}, playing from frame 0 targets 3, and from 3 it targets 7.
    int target = frames_ - 1;
    for (int stop : stops_)
        if (stop > frame_ && stop < target) target = stop;
    // A one-frame clip has no frame to advance to, so it reports stopped at once and never starts
    // the timer.
    if (target <= frame_) {
        emit stopped();
        return;
    }
    target_ = target;
    // At the default 24 fps this is 41 ms a frame.
    timer_.start(1000 / fps_);
    emit playingChanged();
}

void MovieClip::stop() {
    if (!timer_.isActive()) return;
    timer_.stop();
    emit playingChanged();
}

void MovieClip::gotoAndStop(int frame) {
    stop();
    setFrame(frame);
}

void MovieClip::step() {
    setFrame(frame_ + 1);
    if (frame_ >= target_) {
        stop();
        emit stopped();
    }
}

void MovieClip::componentComplete() {
    QQuickItem::componentComplete();
    // Clamps a frame that was set before the frame count was known.
    setFrame(frame_);
    // Every clip's path hangs on its ancestors' names, which are all set by now.
    QStringList parts;
    for (QQuickItem* item = this; item != nullptr; item = item->parentItem()) {
        auto* clip = qobject_cast<MovieClip*>(item);
        if (clip == nullptr) continue;
        if (clip->isRoot()) {
            parts.prepend(QStringLiteral("_root"));
            break;
        }
        if (!clip->name_.isEmpty()) parts.prepend(clip->name_);
    }
    // A clip with no Movie among its ancestors still gets the prefix: clip "a" under plain items
    // becomes "_root.a".
    if (parts.isEmpty() || parts.front() != QStringLiteral("_root")) parts.prepend(QStringLiteral("_root"));
    path_ = parts.join(QLatin1Char('.'));
    emit pathChanged();
    if (QQmlContext* context = qmlContext(this)) {
        runtime_ = qobject_cast<MovieRuntime*>(context->contextProperty(QStringLiteral("movie")).value<QObject*>());
        // An unnamed clip other than the root would share an ancestor's path, so it is left
        // unregistered.
        if (runtime_ != nullptr && (isRoot() || !name_.isEmpty())) runtime_->AddClip(this);
    }
}

void MovieRoot::componentComplete() {
    MovieClip::componentComplete();
    if (QQmlContext* context = qmlContext(this)) {
        auto* runtime = qobject_cast<MovieRuntime*>(context->contextProperty(QStringLiteral("movie")).value<QObject*>());
        if (runtime == nullptr) return;
        // Declare keeps any value the program already set, and the flush sends them all at once.
        for (auto it = variables_.cbegin(); it != variables_.cend(); ++it) runtime->Declare(it.key(), it.value().toString());
        runtime->Flush();
    }
}

void RegisterMovieTypes() {
    static const bool done = [] {
        qmlRegisterType<MovieClip>("Vantrell.Movie", 1, 0, "Clip");
        qmlRegisterType<MovieRoot>("Vantrell.Movie", 1, 0, "Movie");
        return true;
    }();
    (void)done;
}

}  // namespace vantrell::player
