#pragma once

// What the Studio's interactive benchmarks share: a 1080p30 test clip made once by the ffmpeg tool, turning the event
// loop until a condition holds, and mouse events sent straight to a widget.
#include "bench/editlab/FFmpegReference.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace tessary::bench {

// `name` in `folder`: a 1080p30 test picture `seconds` long with a key frame every `keyInterval` frames, made on the
// first run; the benchmark ends when it cannot be made.
inline QString studioClip(const QDir &folder, const QString &name, int seconds, int keyInterval)
{
    const QString path = folder.filePath(name);
    if (!QFile::exists(path) &&
        !runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1").arg(seconds), QStringLiteral("-c:v"),
                    QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                    QStringLiteral("-g"), QString::number(keyInterval), QStringLiteral("-pix_fmt"),
                    QStringLiteral("yuv420p"), path})) {
        std::fprintf(stderr, "could not make %s\n", qPrintable(path));
        std::exit(1);
    }
    return path;
}

// Turns the event loop until `done` holds, at most a minute.
template <typename Done>
bool until(Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A left-button press, move (with the button held) or release at `at` of `widget`.
inline void sendMouse(QWidget *widget, QEvent::Type type, const QPointF &at)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace tessary::bench
