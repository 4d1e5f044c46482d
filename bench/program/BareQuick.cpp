// bench_bare_quick: a QQuickWidget showing a one-line QML file; prints "shown <microseconds since the
// epoch>" once its first frame is drawn, and ends.
#include <QApplication>
#include <QFile>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    // When the platform is offscreen, the software renderer is chosen before QApplication is
    // built.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && std::string(platform) == "offscreen")
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    // The temporary folder and Line.qml last until main returns.
    QTemporaryDir dir;
    QFile file(dir.filePath("Line.qml"));
    if (!file.open(QIODevice::WriteOnly)) return 2;
    file.write("import QtQuick; Text { width: 640; height: 420; text: \"Hello\" }\n");
    file.close();
    QQuickWidget widget;
    widget.resize(640, 420);
    widget.setSource(QUrl::fromLocalFile(file.fileName()));
    // afterRendering fires after every frame, possibly on the render thread; DirectConnection runs
    // the lambda there.
    QObject::connect(
        widget.quickWindow(), &QQuickWindow::afterRendering, &app,
        [&app] {
            // The static flag limits printing to the first frame.
            static bool printed = false;
            if (printed) return;
            printed = true;
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("shown %lld\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
            std::fflush(stdout);
            // The quit is queued, so it runs on the application's own thread.
            QMetaObject::invokeMethod(&app, &QApplication::quit, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    widget.show();
    return app.exec();
}
