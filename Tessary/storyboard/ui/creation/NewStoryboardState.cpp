/*
 * Keeps the wizard's form and its answers in step with the rest of the model. Changes of
 * configuration, provider and connection all lead to one re-read of the creation section, which
 * signals only when the section really differs. Every write of the answers goes through a single
 * replacing step that compares, stores, mirrors into the draft and then signals, so listeners
 * always find the new answers in place. Coming on screen first settles the answers and then lays a
 * waiting hand-over on top of them.
 */
#include "Tessary/storyboard/ui/creation/NewStoryboardState.h"

#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/StoryboardDraft.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QLocale>

namespace tessary {

NewStoryboardState::NewStoryboardState(AppModel &model, QObject *parent)
    : QObject(parent)
    , preferredLanguages([] { return QLocale().uiLanguages(); })
    , m_model(&model)
{
    // Read before connecting, so the fields are there when the first values are loaded; nobody can
    // be listening to this object's signals yet.
    readConfiguration();
    // The workspace in effect follows the configuration, the selected provider and its tool list.
    connect(&model, &AppModel::configurationChanged, this, &NewStoryboardState::readConfiguration);
    connect(&model, &AppModel::providersChanged, this, &NewStoryboardState::readConfiguration);
    if (ProviderConnections *connections = ProviderConnections::of(model)) {
        connect(connections, &ProviderConnections::serverInfoChanged, this, &NewStoryboardState::readConfiguration);
        connect(connections, &ProviderConnections::connectionsChanged, this, &NewStoryboardState::readConfiguration);
    }
    // A hand-over while the wizard is on screen is applied at once.
    if (DirectorsHome *home = DirectorsHome::of(model)) {
        connect(home, &DirectorsHome::storyboardPresetChanged, this, [this] {
            if (m_onScreen)
                applyPreset();
        });
    }
}

void NewStoryboardState::readConfiguration()
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const std::optional<WorkspaceConfiguration> workspace =
        projects ? projects->currentStoryboardWorkspace() : std::nullopt;
    std::optional<StoryboardCreationConfiguration> creation = workspace ? workspace->creation : std::nullopt;
    // Many of the connected signals leave the section as it was; stopping here spares listeners a
    // rebuild of the form.
    if (creation == m_configuration)
        return;
    m_configuration = std::move(creation);
    // Replaces the whole vector, so a pointer got earlier from field() must not be kept across a
    // configuration change.
    m_fields = m_configuration ? m_configuration->allFields() : std::vector<StoryboardCreationField>{};
    // The answers stay as they are: those of fields that went are kept (and not sent), new fields start empty.
    emit configurationChanged();
}

JSONValue NewStoryboardState::answer(const QString &key) const
{
    const auto found = m_answers.find(key);
    return found == m_answers.end() ? JSONValue() : found->second;
}

void NewStoryboardState::setAnswer(const QString &key, JSONValue value)
{
    // Edits a copy: changed in place, the answers would equal themselves in replaceAnswers, and
    // neither the draft nor the listeners would hear of it.
    JSONValue::Object answers = m_answers;
    answers.insert_or_assign(key, std::move(value));
    replaceAnswers(std::move(answers));
}

void NewStoryboardState::replaceAnswers(JSONValue::Object answers)
{
    if (answers == m_answers)
        return;
    m_answers = std::move(answers);
    if (StoryboardDraft *draft = m_model ? StoryboardDraft::of(*m_model) : nullptr)
        draft->setAnswers(m_answers);
    emit answersChanged();
}

void NewStoryboardState::loadValues()
{
    if (!m_answers.empty())
        return;
    const StoryboardDraft *draft = m_model ? StoryboardDraft::of(*m_model) : nullptr;
    if (draft && !draft->isEmpty()) {
        replaceAnswers(draft->answers());
        return;
    }
    // The language source is a public function that may be set empty, and calling an empty
    // std::function throws.
    replaceAnswers(initialCreationAnswers(m_fields, preferredLanguages ? preferredLanguages() : QStringList()));
}

void NewStoryboardState::applyPreset()
{
    DirectorsHome *home = m_model ? DirectorsHome::of(*m_model) : nullptr;
    if (!home || !home->storyboardPreset())
        return;
    // Taken and cleared first, so that it is applied once.
    const StoryboardPreset preset = *home->storyboardPreset();
    // The preset was copied by value because this call ends the one held by the home. Should
    // clearing signal a change, the nested applyPreset finds nothing and returns.
    home->setStoryboardPreset(std::nullopt);
    replaceAnswers(answersWithPreset(m_answers, m_fields, preset.style, preset.idea));
    // Raised even when the preset changes no answer, a case in which answersChanged stays silent.
    ++m_revealStyle;
    emit styleRevealed();
}

// A QCoro task starts running at once, so the answers and the hand-over are settled before the
// caller gets the task back; only the loading of the options is waited for. No member is used
// after the await.
QCoro::Task<> NewStoryboardState::prepare()
{
    loadValues();
    applyPreset();
    const QPointer<AppModel> model = m_model;
    if (StoryboardProjects *projects = model ? StoryboardProjects::of(*model) : nullptr)
        co_await projects->loadCreationOptions();
}

void NewStoryboardState::tryShowcaseItem(const ShowcaseItem &item)
{
    bool styleSet = false;
    replaceAnswers(answersWithShowcaseItem(m_answers, m_fields, item, &styleSet));
    if (styleSet) {
        ++m_revealStyle;
        emit styleRevealed();
    }
}

void NewStoryboardState::selectPreferredLanguage(const StoryboardCreationField &field)
{
    if (const std::optional<QString> code =
            preferredLanguageAnswer(field, preferredLanguages ? preferredLanguages() : QStringList()))
        setAnswer(field.id, JSONValue(*code));
}

} // namespace tessary
