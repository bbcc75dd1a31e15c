#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tessary::test {

// A file's whole content, or nothing when it cannot be opened (a missing file compares unequal to any content).
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tessary::test
