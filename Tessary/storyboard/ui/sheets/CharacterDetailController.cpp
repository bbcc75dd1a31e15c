#include "Tessary/storyboard/ui/sheets/CharacterDetailController.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"

#include <QPointer>

namespace tessary {

CharacterForm CharacterForm::of(const StoryboardCharacter &character)
{
    return CharacterForm{character.name, character.description, character.appearance, character.voiceProvider,
        character.voiceID, character.voiceName, character.voiceDescription};
}

JSONValue::Object characterPatch(const CharacterForm &form, const StoryboardCharacter &loaded)
{
    JSONValue::Object patch{{QStringLiteral("name"), JSONValue(form.name)},
        {QStringLiteral("description"), JSONValue(form.description)},
        {QStringLiteral("appearance_prompt"), JSONValue(form.appearance)},
        {QStringLiteral("voice_provider"), JSONValue(form.voiceProvider)},
        {QStringLiteral("voice_id"), JSONValue(form.voiceID)}, {QStringLiteral("voice_name"), JSONValue(form.voiceName)},
        {QStringLiteral("voice_description"), JSONValue(form.voiceDescription)}};
    if (loaded.appearanceTruncated && form.appearance == loaded.appearance)
        patch.erase(QStringLiteral("appearance_prompt"));
    return patch;
}

QString initialAnglePrompt(const StoryboardCharacter &character)
{
    const QString base = character.appearance.isEmpty() ? character.description : character.appearance;
    return base + QStringLiteral(", alternate camera angle, preserve the exact identity and wardrobe");
}

int initialPortraitStage(const StoryboardCharacter &character)
{
    if (character.imageURL)
        return 0;
    if (character.portraitURL)
        return 1;
    if (character.turnaroundURL)
        return 2;
    return 0;
}

QString offeredSourceID(const std::vector<GenerationSourceOption> &sources, const QString &selected)
{
    for (const GenerationSourceOption &source : sources) {
        if (source.identity() == selected)
            return selected;
    }
    return sources.empty() ? QString() : sources.front().identity();
}

CharacterDetailServices CharacterDetailServices::of(AppModel &model)
{
    const QPointer<StoryboardCastEditing> editing = StoryboardCastEditing::of(model);
    CharacterDetailServices services;
    services.loadFull = [editing](StoryboardCharacter character) -> QCoro::Task<StoryboardCharacter> {
        if (!editing)
            co_return character;
        co_return co_await editing->loadFullCharacter(std::move(character));
    };
    services.edit = [editing](StoryboardCharacter character, JSONValue::Object patch) -> QCoro::Task<bool> {
        if (!editing)
            co_return false;
        co_return co_await editing->editCharacter(std::move(character), std::move(patch));
    };
    services.remove = [editing](StoryboardCharacter character) -> QCoro::Task<bool> {
        if (!editing)
            co_return false;
        co_return co_await editing->removeCharacter(std::move(character));
    };
    return services;
}

CharacterDetailController::CharacterDetailController(StoryboardCharacter character,
    std::vector<GenerationSourceOption> sources, QString selectedSourceID, CharacterDetailServices services,
    QObject *parent)
    : QObject(parent)
    , m_character(std::move(character))
    , m_loaded(m_character)
    , m_sources(std::move(sources))
    , m_services(std::move(services))
    , m_form(CharacterForm::of(m_character))
    , m_selectedSourceID(std::move(selectedSourceID))
    , m_anglePrompt(initialAnglePrompt(m_character))
    , m_portraitStage(initialPortraitStage(m_character))
{
}

void CharacterDetailController::setForm(CharacterForm form)
{
    if (!m_editable || form == m_form)
        return;
    m_form = std::move(form);
    Q_EMIT changed();
}

bool CharacterDetailController::canSave() const
{
    return m_editable && !m_saving && nonEmptyTrimmed(m_form.name).has_value();
}

void CharacterDetailController::setSelectedSourceID(QString id)
{
    if (id == m_selectedSourceID)
        return;
    m_selectedSourceID = std::move(id);
    Q_EMIT changed();
}

void CharacterDetailController::setAnglePrompt(QString prompt)
{
    if (prompt == m_anglePrompt)
        return;
    m_anglePrompt = std::move(prompt);
    Q_EMIT changed();
}

void CharacterDetailController::setPortraitStage(int stage)
{
    if (stage == m_portraitStage || stage < 0 || stage > 2)
        return;
    m_portraitStage = stage;
    Q_EMIT changed();
}

QString CharacterDetailController::title(const std::function<QString(const QString &)> &localize) const
{
    if (!m_form.name.isEmpty())
        return m_form.name;
    const QString fallback = QStringLiteral("Character");
    return localize ? localize(fallback) : fallback;
}

QString CharacterDetailController::deleteTitle(const std::function<QString(const QString &)> &localize) const
{
    const QString format = QStringLiteral("Delete %@?");
    return mcp::fillFormat(localize ? localize(format) : format, {m_form.name});
}

QCoro::Task<> CharacterDetailController::reload()
{
    QPointer<CharacterDetailController> self(this);
    StoryboardCharacter full = m_character;
    if (m_services.loadFull) {
        try {
            full = co_await m_services.loadFull(m_character);
        } catch (...) {
            // The read reports its own failure; the form keeps the character it was given.
        }
    }
    if (!self)
        co_return;
    // The fields took no typing until now, so filling them loses nothing.
    m_loaded = full;
    m_form = CharacterForm::of(full);
    m_selectedSourceID = offeredSourceID(m_sources, m_selectedSourceID);
    m_editable = true;
    Q_EMIT changed();
}

QCoro::Task<bool> CharacterDetailController::save()
{
    if (!canSave() || !m_services.edit)
        co_return false;
    QPointer<CharacterDetailController> self(this);
    m_saving = true;
    Q_EMIT changed();
    const JSONValue::Object patch = characterPatch(m_form, m_loaded);
    const auto edit = m_services.edit;
    bool saved = false;
    try {
        saved = co_await edit(m_character, patch);
    } catch (...) {
        saved = false;
    }
    if (!self)
        co_return saved;
    m_saving = false;
    Q_EMIT changed();
    if (saved)
        Q_EMIT closeRequested();
    co_return saved;
}

QCoro::Task<bool> CharacterDetailController::deleteCharacter()
{
    if (!m_services.remove)
        co_return false;
    QPointer<CharacterDetailController> self(this);
    const auto remove = m_services.remove;
    bool removed = false;
    try {
        removed = co_await remove(m_character);
    } catch (...) {
        removed = false;
    }
    if (self && removed)
        Q_EMIT closeRequested();
    co_return removed;
}

} // namespace tessary
