#include "Tessary/editlab/folders/EditLabFolders.h"

#include "Tessary/editlab/folders/EditLabRecents.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/KeepingNotices.h"

namespace tessary::editlab {

EditLabFolders *EditLabFolders::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    const AppEnvironment &environment = model.environment();
    FolderAccessContext context;
    context.defaults = environment.standardDefaults;
    // A model built without the composition root (unit tests) has no chooser: it declines, as the program's does.
    context.chooser = environment.fileChooser ? environment.fileChooser : std::make_shared<DecliningFileChooser>();
    context.moviesFolder = environment.moviesFolder;
    context.facts = std::make_shared<SystemFileSystemFacts>();
    // The projects whose latest edits could be kept nowhere when the program was last told to stop are told of once.
    if (KeepingNotices *notices = KeepingNotices::of(model); notices && context.defaults) {
        for (const QString &name : EditLabRecents::takeNotKept(*context.defaults)) {
            notices->add(EditLabTexts::format(
                QStringLiteral("The latest edits of the Studio project “%@” could not be kept when the program was "
                               "closed."),
                {name}));
        }
    }
    auto *feature = new EditLabFolders(std::move(context));
    model.addFeature(feature);
    return feature;
}

EditLabFolders *EditLabFolders::of(const AppModel &model)
{
    return model.feature<EditLabFolders>();
}

EditLabFolders::EditLabFolders(FolderAccessContext context)
    : m_context(std::move(context))
{
}

} // namespace tessary::editlab
