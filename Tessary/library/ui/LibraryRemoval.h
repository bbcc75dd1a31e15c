#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QString>

#include <vector>

class QWidget;

namespace tessary {

class AppModel;

// Removes pieces from My work through the library's actions (hidden at once; the service's pieces deleted there
// after the undo time) as one undo step named `title` on the undo stack of the window `where` is in. Undo cancels the
// waiting deletions and shows the pieces again; once a deletion it covers was sent, the step is withdrawn, since the
// service's copy can no longer come back. Without a window stack the pieces are removed all the same.
void removeFromLibraryWithUndo(AppModel &model, std::vector<GeneratedAsset> assets, const QString &title, QWidget *where);

} // namespace tessary
