#pragma once

#include "Tessary/platform/FileChooser.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

// Asks `chooser` for files with `request` and imports those chosen into `document`, if it is still there then.
// Nothing is imported when the panel is cancelled. Main thread.
QCoro::Task<> importChosenMedia(QPointer<editlab::EditLabDocument> document, std::shared_ptr<FileChooser> chooser,
                                FileChooserRequest request);

// The person looks for a missing file of the project (recipe path `path`): the chooser opens in the folder the file
// was in (the project's when that is gone too), and the file chosen takes the missing one's place in the project
// (EditLabDocument::relinkMedia). Cancelling changes nothing.
QCoro::Task<> findMissingMedia(QPointer<editlab::EditLabDocument> document, std::shared_ptr<FileChooser> chooser,
                               QString path);

} // namespace tessary::editstudio
