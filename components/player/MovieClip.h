#pragma once
// `Clip` in a movie: an item with numbered frames, some of them stops, addressed by the path of
// clip names from the movie's root ("_root.contents_mc.start_form_mc"). `Movie` is the root
// clip ("_root") and declares the movie's variables with their first values.
#include <QQuickItem>
#include <QTimer>
#include <QVariantMap>

namespace vantrell::player {

class MovieRuntime;

class MovieClip : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(int frame READ frame WRITE setFrame NOTIFY frameChanged)
    Q_PROPERTY(int frames READ frames WRITE setFrames NOTIFY framesChanged)
    Q_PROPERTY(QList<int> stops READ stops WRITE setStops NOTIFY stopsChanged)
    Q_PROPERTY(int fps READ fps WRITE setFps)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(QString path READ path NOTIFY pathChanged)
public:
    explicit MovieClip(QQuickItem* parent = nullptr);
    ~MovieClip() override;

    QString name() const { return name_; }
    void setName(const QString& name);
    int frame() const { return frame_; }
    void setFrame(int frame);
    int frames() const { return frames_; }
    void setFrames(int frames);
    QList<int> stops() const { return stops_; }
    void setStops(const QList<int>& stops);
    int fps() const { return fps_; }
    void setFps(int fps) { fps_ = fps > 0 ? fps : 24; }
    bool playing() const { return timer_.isActive(); }
    QString path() const { return path_; }

    // Advances frame by frame to the next stop frame (or the last frame).
    Q_INVOKABLE void play();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void gotoAndStop(int frame);

signals:
    void nameChanged();
    void frameChanged();
    void framesChanged();
    void stopsChanged();
    void playingChanged();
    void pathChanged();
    // The clip reached the frame it was played to.
    void stopped();

protected:
    void componentComplete() override;
    virtual bool isRoot() const { return false; }

private:
    void step();

    QString name_;
    QString path_;
    int frame_ = 0;
    int frames_ = 1;
    int target_ = 0;
    int fps_ = 24;
    QList<int> stops_;
    QTimer timer_;
    MovieRuntime* runtime_ = nullptr;
};

class MovieRoot : public MovieClip {
    Q_OBJECT
    Q_PROPERTY(QVariantMap variables READ variables WRITE setVariables)
public:
    using MovieClip::MovieClip;
    QVariantMap variables() const { return variables_; }
    void setVariables(const QVariantMap& variables) { variables_ = variables; }

protected:
    void componentComplete() override;
    bool isRoot() const override { return true; }

private:
    QVariantMap variables_;
};

// Registers Clip and Movie for "import Vantrell.Movie" (once per process).
void RegisterMovieTypes();

}  // namespace vantrell::player
