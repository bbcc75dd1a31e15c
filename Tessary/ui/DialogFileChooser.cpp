#include "Tessary/ui/DialogFileChooser.h"

#include "Tessary/platform/async/Completion.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>

namespace tessary {

DialogFileChooser::DialogFileChooser(OpenedHook opened) : m_opened(std::move(opened)) {}

QString DialogFileChooser::savePath(const QString &chosen, const QStringList &fileTypes)
{
    if (fileTypes.isEmpty() || fileTypes.first().isEmpty() || chosen.isEmpty())
        return chosen;
    // A leading dot (".profile") names the file, it is no extension.
    const QString name = QFileInfo(chosen).fileName();
    if (name.lastIndexOf(u'.') > 0)
        return chosen;
    return chosen + u'.' + fileTypes.first();
}

QString DialogFileChooser::defaultStartFolder()
{
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir())
        return videos;
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

QCoro::Task<std::optional<QString>> DialogFileChooser::chooseFolder(FileChooserRequest request)
{
    const std::optional<QStringList> chosen = co_await ask(Panel::folder, std::move(request));
    co_return chosen ? std::optional<QString>(chosen->first()) : std::nullopt;
}

QCoro::Task<std::optional<QString>> DialogFileChooser::openFile(FileChooserRequest request)
{
    const std::optional<QStringList> chosen = co_await ask(Panel::openFile, std::move(request));
    co_return chosen ? std::optional<QString>(chosen->first()) : std::nullopt;
}

QCoro::Task<std::optional<QStringList>> DialogFileChooser::openFiles(FileChooserRequest request)
{
    return ask(Panel::openFiles, std::move(request));
}

QCoro::Task<std::optional<QString>> DialogFileChooser::saveFile(FileChooserRequest request)
{
    const QStringList fileTypes = request.fileTypes;
    const std::optional<QStringList> chosen = co_await ask(Panel::save, std::move(request));
    co_return chosen ? std::optional<QString>(savePath(chosen->first(), fileTypes)) : std::nullopt;
}

QCoro::Task<std::optional<QStringList>> DialogFileChooser::ask(Panel panel, FileChooserRequest request)
{
    // Parented to the window in front, so the dialog is modal to it alone and goes away with it. A window that is
    // no longer shown (a dialog just closed, not yet deleted) would take the new dialog down with it.
    QWidget *window = QApplication::activeWindow();
    if (window && !window->isVisible())
        window = nullptr;
    QPointer<QFileDialog> dialog = new QFileDialog(window);
    // However the wait ends (an answer, or the caller abandoning it), the dialog goes.
    const auto closeDialog = qScopeGuard([dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    if (!request.message.isEmpty())
        dialog->setWindowTitle(request.message);
    // Without a folder of its own the dialog would open in the program's working folder.
    dialog->setDirectory(request.startFolder.isEmpty() ? defaultStartFolder() : request.startFolder);
    if (!request.prompt.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, request.prompt);
    switch (panel) {
    case Panel::folder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
        break;
    case Panel::openFile:
    case Panel::openFiles:
        dialog->setFileMode(panel == Panel::openFile ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
        dialog->setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
        break;
    case Panel::save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!request.fileTypes.isEmpty())
            dialog->setDefaultSuffix(request.fileTypes.first());
        if (!request.suggestedName.isEmpty())
            dialog->selectFile(request.suggestedName);
        break;
    }
    if (panel != Panel::folder) {
        const QStringList filters = fileChooserNameFilters(request.fileTypes);
        if (!filters.isEmpty())
            dialog->setNameFilters(filters);
    }

    Completion<bool> answered;
    // The connections end with this wait however it ends.
    QObject context;
    QObject::connect(dialog, &QDialog::finished, &context,
                     [answered](int result) mutable { answered.complete(result == QDialog::Accepted); });
    QObject::connect(dialog, &QObject::destroyed, &context, [answered]() mutable { answered.complete(false); });
    dialog->open();
    if (m_opened)
        m_opened(*dialog);
    const bool accepted = co_await answered;
    if (!accepted || !dialog)
        co_return std::nullopt;
    QStringList chosen = dialog->selectedFiles();
    chosen.removeAll(QString());
    // The types only steer the dialog's list: a file typed in by its name comes back whatever its name, for the road
    // that asked to judge by what it holds (and to say so when it takes none of it).
    if (chosen.isEmpty())
        co_return std::nullopt;
    if (panel != Panel::openFiles)
        chosen = QStringList{chosen.first()};
    co_return chosen;
}

} // namespace tessary
