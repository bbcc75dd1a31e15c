#include "Tessary/editlab/folders/EditLabFolders.h"

#include "Tessary/model/AppModel.h"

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
