#include "components/player/MovieRuntime.h"

#include "components/player/MovieClip.h"

namespace vantrell::player {

MovieRuntime::MovieRuntime(QObject* parent) : QObject(parent) {
    flushTimer_.setSingleShot(true);
    // About one display frame: a burst of sets costs one repaint.
    flushTimer_.setInterval(16);
    connect(&flushTimer_, &QTimer::timeout, this, &MovieRuntime::Flush);
    connect(&vars_, &QQmlPropertyMap::valueChanged, this,
            [this](const QString& key, const QVariant& value) {
                values_[key] = value.toString();
                shown_[key] = value;
            });
}

void MovieRuntime::SetVariable(const QString& key, const QString& value) {
    values_[key] = value;
    pending_.insert(key);
    if (!flushTimer_.isActive()) flushTimer_.start();
}

QString MovieRuntime::Variable(const QString& key) const { return values_.value(key); }

void MovieRuntime::Declare(const QString& key, const QString& value) {
    if (values_.contains(key)) {
        pending_.insert(key);
        return;
    }
    values_[key] = value;
    pending_.insert(key);
}

void MovieRuntime::Flush() {
    flushTimer_.stop();
    const QSet<QString> keys = std::move(pending_);
    pending_.clear();
    // One insert for the lot: each new name rebuilds the map's type, so names added one at a time
    // cost the square of their number (a movie declares over a hundred at load).
    // New names go in before any known one changes: a part that a change makes reads the names
    // set along with it.
    // A value the movie already shows is left out: the map would not notify it anyway.
    QVariantHash added;
    QVariantHash changed;
    for (const QString& key : keys) {
        const QVariant value(values_[key]);
        const auto shown = shown_.constFind(key);
        if (shown == shown_.constEnd()) {
            added.insert(key, value);
            shown_.insert(key, value);
        } else if (*shown != value) {
            changed.insert(key, value);
            shown_[key] = value;
        }
    }
    if (!added.isEmpty()) vars_.insert(added);
    if (!changed.isEmpty()) vars_.insert(changed);
}

void MovieRuntime::GotoFrame(const QString& path, int frame) {
    const auto it = clips_.find(path);
    if (it == clips_.end()) {
        orphanFrames_[path] = frame;
        return;
    }
    it->second->gotoAndStop(frame);
}

void MovieRuntime::Play(const QString& path) {
    const auto it = clips_.find(path);
    if (it != clips_.end()) it->second->play();
}

int MovieRuntime::CurrentFrame(const QString& path) const {
    const auto it = clips_.find(path);
    if (it != clips_.end()) return it->second->frame();
    return orphanFrames_.value(path, -1);
}

void MovieRuntime::AddClip(MovieClip* clip) {
    clips_[clip->path()] = clip;
    const auto orphan = orphanFrames_.find(clip->path());
    if (orphan != orphanFrames_.end()) {
        clip->gotoAndStop(orphan.value());
        orphanFrames_.erase(orphan);
    }
}

void MovieRuntime::RemoveClip(MovieClip* clip) {
    const auto it = clips_.find(clip->path());
    if (it != clips_.end() && it->second == clip) clips_.erase(it);
}

void MovieRuntime::Reset() {
    clips_.clear();
    orphanFrames_.clear();
}

void MovieRuntime::fscommand(const QString& command, const QString& argument) {
    // Out of the movie's script first: the program's handler may run a nested loop.
    QMetaObject::invokeMethod(
        this, [this, command, argument] { if (onCommand) onCommand(command, argument); }, Qt::QueuedConnection);
}

QString MovieRuntime::value(const QString& name) const {
    return values_.value(name.startsWith(QStringLiteral("_root.")) ? name.mid(6) : name);
}

}  // namespace vantrell::player
