#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

namespace tessary::test {

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

QString sourcePath(const QString &relative)
{
    QString root = qEnvironmentVariable("TESSARY_SOURCE_DIR");
    if (root.isEmpty())
        root = QStringLiteral(".");
    return QDir(root).filePath(relative);
}

} // namespace tessary::test
