#include "Tessary/directors/DirectorsHome.h"

#include "Tessary/model/AppModel.h"

namespace tessary {

DirectorsHome::DirectorsHome(AppModel &model)
    : QObject(nullptr)
    , m_model(&model)
{
}

DirectorsHome *DirectorsHome::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *home = new DirectorsHome(model);
    model.addFeature(home);
    return home;
}

DirectorsHome *DirectorsHome::of(const AppModel &model)
{
    return model.feature<DirectorsHome>();
}

void DirectorsHome::requestDirector(std::optional<QString> request, std::optional<QString> idea,
    std::optional<qint64> seconds, std::optional<QString> style)
{
    if (request == m_directorRequest && idea == m_directorIdea && seconds == m_directorSeconds
        && style == m_directorStyle)
        return;
    m_directorRequest = std::move(request);
    m_directorIdea = std::move(idea);
    m_directorSeconds = seconds;
    m_directorStyle = std::move(style);
    emit directorRequestChanged();
}

void DirectorsHome::clearDirectorRequest()
{
    requestDirector(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

void DirectorsHome::setStoryboardPreset(std::optional<StoryboardPreset> preset)
{
    if (preset == m_storyboardPreset)
        return;
    m_storyboardPreset = std::move(preset);
    emit storyboardPresetChanged();
}

} // namespace tessary
