/*
 * Runs the two file-choosing flows as coroutines: ask the chooser, wait, then hand the answer to
 * the document. The parameters are taken by value so that they live in the coroutine's frame while
 * the panel is open.
 */
#include "Tessary/editstudio/library/MediaImport.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/kit/StudioColors.h"

#include <QFileInfo>
#include <QStringList>

#include <optional>

namespace tessary::editstudio {

QCoro::Task<> importChosenMedia(QPointer<editlab::EditLabDocument> document, std::shared_ptr<FileChooser> chooser,
                                FileChooserRequest request)
{
    auto choosing = chooser->openFiles(request);
    const std::optional<QStringList> chosen = co_await choosing;
    // The document can be destroyed during the wait, which sets the QPointer to null, so it is
    // tested after the `co_await`.
    if (!document || !chosen)
        co_return;
    auto importing = document->importMedia(*chosen);
    co_await importing;
}

QCoro::Task<> findMissingMedia(QPointer<editlab::EditLabDocument> document, std::shared_ptr<FileChooser> chooser,
                               QString path)
{
    if (!document || !chooser)
        co_return;
    const QFileInfo missing(document->resolve(path));
    FileChooserRequest request;
    request.message = studioText(QStringLiteral("Where is %1?")).arg(missing.fileName());
    request.startFolder = QFileInfo::exists(missing.absolutePath()) ? missing.absolutePath() : document->baseFolder();
    auto choosing = chooser->openFile(request);
    const std::optional<QString> chosen = co_await choosing;
    // Tested a second time because the check at the top says nothing about the document after the
    // wait.
    if (!document || !chosen)
        co_return;
    document->relinkMedia(path, *chosen);
}

} // namespace tessary::editstudio
