#pragma once
// The runtime a movie sees as `movie`: the variable store (`movie.vars.NAME`, with change
// notification), `movie.fscommand(command, argument)`, `movie.keyboardInUse` and the clips by
// path.
#include <QHash>
#include <QObject>
#include <QQmlPropertyMap>
#include <QSet>
#include <QTimer>
#include <functional>
#include <map>

namespace vantrell::player {

class MovieClip;

class MovieRuntime : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQmlPropertyMap* vars READ vars CONSTANT)
    Q_PROPERTY(bool keyboardInUse READ keyboardInUse NOTIFY keyboardInUseChanged)
public:
    explicit MovieRuntime(QObject* parent = nullptr);

    QQmlPropertyMap* vars() { return &vars_; }

    // From the program. Repaints are coalesced: the movie sees new values at its next frame.
    void SetVariable(const QString& key, const QString& value);
    QString Variable(const QString& key) const;
    // A variable the movie declares; a value the program set already wins.
    void Declare(const QString& key, const QString& value);
    // Sends what is pending to the movie now.
    void Flush();

    void GotoFrame(const QString& path, int frame);
    void Play(const QString& path);
    // -1 when the clip is unknown and nobody sent it to a frame.
    int CurrentFrame(const QString& path) const;

    void AddClip(MovieClip* clip);
    void RemoveClip(MovieClip* clip);
    // Forgets the clips of an unloaded movie; variables stay.
    void Reset();

    // The movie's command, delivered to the program after the movie's own code has returned.
    Q_INVOKABLE void fscommand(const QString& command, const QString& argument = QString());
    Q_INVOKABLE QString value(const QString& name) const;

    std::function<void(const QString&, const QString&)> onCommand;

    // Whether the user's last input was a key rather than a click: the focus ring shows then.
    bool keyboardInUse() const { return keyboardInUse_; }
    void SetKeyboardInUse(bool inUse) {
        if (inUse == keyboardInUse_) return;
        keyboardInUse_ = inUse;
        emit keyboardInUseChanged();
    }

signals:
    void keyboardInUseChanged();

private:
    QHash<QString, QString> values_;
    QSet<QString> pending_;
    // What vars_ holds, name by name: its own look-up walks a plain list of every name, so a page
    // that sets its whole list again on each change would cost the square of the list.
    QHash<QString, QVariant> shown_;
    QTimer flushTimer_;
    QQmlPropertyMap vars_;
    std::map<QString, MovieClip*> clips_;
    // Frames sent to clips the movie has not (yet) made.
    QHash<QString, int> orphanFrames_;
    bool keyboardInUse_ = true;
};

}  // namespace vantrell::player
