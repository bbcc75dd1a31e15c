#include "Tessary/directors/DirectorChanges.h"

#include "Tessary/model/AppModel.h"

namespace tessary {

DirectorChanges::DirectorChanges(AppModel &model)
    : QObject(nullptr)
    , m_model(&model)
{
}

DirectorChanges *DirectorChanges::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *changes = new DirectorChanges(model);
    model.addFeature(changes);
    return changes;
}

DirectorChanges *DirectorChanges::of(const AppModel &model)
{
    return model.feature<DirectorChanges>();
}

void DirectorChanges::noteDirectorSaved()
{
    ++m_agentRevision;
    emit agentRevisionChanged();
}

} // namespace tessary
