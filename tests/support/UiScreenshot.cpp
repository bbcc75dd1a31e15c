/*
 * Saves a widget's picture as a PNG when the environment names a folder for it, and returns an
 * empty path when it cannot.
 */
#include "tests/support/UiScreenshot.h"

#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <QWidget>

namespace tessary::test {

QString saveUiScreenshot(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("TESSARY_UI_SCREENSHOTS");
    if (folder.isEmpty() || name.isEmpty() || !QDir().mkpath(folder))
        return {};
    QString fileName = name;
    for (QChar &c : fileName) {
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u'.')
            c = u'_';
    }
    widget.ensurePolished();
    if (!widget.testAttribute(Qt::WA_WState_Created) && !widget.testAttribute(Qt::WA_Resized))
        widget.resize(widget.sizeHint().expandedTo(widget.minimumSizeHint()));
    const QImage picture = widget.grab().toImage();
    const QString path = QDir(folder).filePath(fileName + QStringLiteral(".png"));
    // QSaveFile puts the data under its final name only at commit(), so a failed save leaves no
    // half-written picture and keeps an earlier one.
    QSaveFile file(path);
    if (picture.isNull() || !file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit())
        return {};
    return path;
}

} // namespace tessary::test
