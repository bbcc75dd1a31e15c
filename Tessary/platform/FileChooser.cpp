/*
 * Provides a chooser that answers each request with a cancel, and two helpers that apply a list of
 * file extensions: one builds a panel's filter, the other tests a chosen path.
 */
#include "Tessary/platform/FileChooser.h"

#include <QFileInfo>

namespace tessary {

QCoro::Task<std::optional<QString>> DecliningFileChooser::chooseFolder(FileChooserRequest)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DecliningFileChooser::openFile(FileChooserRequest)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QStringList>> DecliningFileChooser::openFiles(FileChooserRequest)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DecliningFileChooser::saveFile(FileChooserRequest)
{
    co_return std::nullopt;
}

QStringList fileChooserNameFilters(const QStringList &fileTypes)
{
    QStringList names;
    QStringList patterns;
    for (const QString &type : fileTypes) {
        const QString lower = QStringLiteral("*.") + type.toLower();
        // Compares in lower case, so "SRT" after "srt" is skipped instead of listed twice.
        if (type.isEmpty() || patterns.contains(lower))
            continue;
        names << type.toUpper();
        patterns << lower << QStringLiteral("*.") + type.toUpper();
    }
    if (patterns.isEmpty())
        return {};
    return {names.join(QStringLiteral(", ")) + QStringLiteral(" (") + patterns.join(u' ') + u')'};
}

bool fileChooserAccepts(const QStringList &fileTypes, const QString &path)
{
    if (fileTypes.isEmpty())
        return true;
    const QString name = QFileInfo(path).fileName();
    for (const QString &type : fileTypes) {
        if (type.isEmpty())
            continue;
        // The dot is part of the ending and the whole type is compared: "editlab.json" takes
        // "a.editlab.json" but not "a.json", and "srt" does not take "asrt".
        const QString ending = u'.' + type;
        if (name.size() > ending.size() && name.endsWith(ending, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace tessary
