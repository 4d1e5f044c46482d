#include "components/player/MovieRuntime.h"

#include <bit>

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
    if (!added.isEmpty()) {
        ReserveNumberedNames(added);
        vars_.insert(added);
    }
    if (!changed.isEmpty()) vars_.insert(changed);
}

void MovieRuntime::ReserveNumberedNames(QVariantHash& added) {
    QVariantHash reserved;
    for (auto it = added.constBegin(); it != added.constEnd(); ++it) {
        const QString& key = it.key();
        qsizetype digits = key.size();
        while (digits > 0 && key[digits - 1].isDigit()) --digits;
        const qsizetype length = key.size() - digits;
        // Only a plain number, as a list's entries are named.
        if (length == 0 || length > 7 || (length > 1 && key[digits] == QLatin1Char('0'))) continue;
        const int number = key.mid(digits).toInt();
        const QString stem = key.left(digits);
        // Only a list that grows: the entry before is there (every name added is in shown_).
        if (number == 0 || !shown_.contains(stem + QString::number(number - 1))) continue;
        // Up to the next power of two, as a growing array reserves: a list that gains an entry
        // at a time renames the map's type a logarithmic number of times.
        for (int next = number + 1; next < static_cast<int>(std::bit_ceil(static_cast<unsigned>(number) + 1)); ++next) {
            const QString name = stem + QString::number(next);
            if (shown_.contains(name) || added.contains(name) || reserved.contains(name)) continue;
            reserved.insert(name, QString());
        }
    }
    for (auto it = reserved.constBegin(); it != reserved.constEnd(); ++it) {
        shown_.insert(it.key(), it.value());
        added.insert(it.key(), it.value());
    }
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
