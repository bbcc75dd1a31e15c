#include "Tessary/editstudio/library/MediaImport.h"

#include "Tessary/editlab/document/EditLabDocument.h"

#include <QStringList>

#include <optional>

namespace tessary::editstudio {

QCoro::Task<> importChosenMedia(QPointer<editlab::EditLabDocument> document, std::shared_ptr<FileChooser> chooser,
                                FileChooserRequest request)
{
    auto choosing = chooser->openFiles(request);
    const std::optional<QStringList> chosen = co_await choosing;
    if (!document || !chosen)
        co_return;
    auto importing = document->importMedia(*chosen);
    co_await importing;
}

} // namespace tessary::editstudio
