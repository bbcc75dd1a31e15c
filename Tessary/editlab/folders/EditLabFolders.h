#pragma once

#include "Tessary/editlab/folders/FolderAccess.h"

#include <QObject>

namespace tessary {
class AppModel;
}

namespace tessary::editlab {

// The Studio's folders in the running program: the one folder-access context of the run (the standard user
// defaults, the environment's file chooser and Movies folder, the system's file facts). The document, the project
// list and the commands that remember chosen files reach it through `of(model)`.
class EditLabFolders final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once and returns it (the one attached before, when there is one).
    static EditLabFolders *attach(AppModel &model);
    // The model's feature, or nothing when none was attached.
    [[nodiscard]] static EditLabFolders *of(const AppModel &model);

    [[nodiscard]] FolderAccessContext &context() { return m_context; }

private:
    explicit EditLabFolders(FolderAccessContext context);

    FolderAccessContext m_context;
};

} // namespace tessary::editlab
