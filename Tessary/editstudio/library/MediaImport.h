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

} // namespace tessary::editstudio
