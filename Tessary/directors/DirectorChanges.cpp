/*
 * Keeps one change counter and one pending brief request for an AppModel and signals when either
 * moves; attach looks for the feature before it makes one, so repeated calls give the same object.
 */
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

void DirectorChanges::setBriefRequest(std::optional<StoryChatBrief> brief)
{
    // A request is told apart from the last one by its id.
    const bool changed = brief.has_value() != m_briefRequest.has_value() || (brief && brief->id != m_briefRequest->id);
    // The new brief is stored even under an unchanged id, so its contents are replaced without a
    // signal.
    m_briefRequest = std::move(brief);
    if (changed)
        emit briefRequestChanged();
}

} // namespace tessary
