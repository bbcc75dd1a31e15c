/*
 * Turns recipe path texts into absolute file paths and back by text alone, without asking the
 * disk.
 */
#include "Tessary/editlab/recipe/EditLabMediaPaths.h"

#include <QDir>

namespace tessary::editlab {

QString resolveRecipePath(const QString &path, const QString &baseFolder, const QString &homeFolder)
{
    QString expanded = path;
    // Only the "~" is replaced: with home /home/u, "~/a.mp4" becomes "/home/u/a.mp4".
    if (expanded == QStringLiteral("~"))
        expanded = homeFolder;
    else if (expanded.startsWith(QStringLiteral("~/")))
        expanded = homeFolder + expanded.mid(1);
    if (expanded.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(expanded);
    return QDir::cleanPath(baseFolder + QLatin1Char('/') + expanded);
}

QString recipePathFor(const QString &filePath, const QString &baseFolder)
{
    QString base = QDir::cleanPath(baseFolder);
    // The root folder already ends in "/"; a second one would match no path.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString path = QDir::cleanPath(filePath);
    if (path.startsWith(base) && path.size() > base.size())
        return path.mid(base.size());
    return path;
}

} // namespace tessary::editlab
