#include "Tessary/storyboard/ui/sheets/CharacterDetailController.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/ui/sheets/SheetBlockRules.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"

#include <QLocale>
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

QString sheetPortraitPrompt(const CharacterForm &form)
{
    return nonEmptyTrimmed(form.appearance) ? form.appearance : form.description;
}

QString portraitGenerateTitle(std::optional<double> price, bool pricing, const QString &language,
    const std::function<QString(const QString &)> &localize)
{
    const auto text = [&localize](const QString &key) { return localize ? localize(key) : key; };
    if (!price)
        return text(pricing ? QStringLiteral("Calculating…") : QStringLiteral("Check price before generating"));
    // The interface language's decimal sign, at the number's own precision (12.5 reads "12,5" in German).
    const QString figure = QLocale(language).toString(*price, 'g', QLocale::FloatingPointShortest);
    return mcp::fillFormat(text(QStringLiteral("Generate portrait · ~%@ cr")), {figure});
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
    const QPointer<GenerationRuns> runs = GenerationRuns::of(model);
    services.quotePortrait = [runs](GenerationSourceOption source, QString prompt, QString aspect) -> QCoro::Task<double> {
        if (!runs)
            throw CancellationError();
        co_return co_await runs->quotePortrait(std::move(source), std::move(prompt), std::move(aspect));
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

std::optional<GenerationSourceOption> CharacterDetailController::selectedSource() const
{
    return currentSource(m_sources, m_selectedSourceID);
}

bool CharacterDetailController::canGeneratePortrait() const
{
    return selectedSource().has_value() && m_portraitPrice.has_value()
        && nonEmptyTrimmed(sheetPortraitPrompt(m_form)).has_value();
}

QCoro::Task<> CharacterDetailController::refreshPortraitPrice()
{
    QPointer<CharacterDetailController> self(this);
    const QUuid token = QUuid::createUuid();
    m_portraitQuoteRequest = token;
    m_portraitPrice.reset();
    m_portraitPricing = true;
    m_portraitPriceError.reset();
    Q_EMIT changed();
    const std::optional<GenerationSourceOption> source = selectedSource();
    if (!source || !m_services.quotePortrait) {
        m_portraitPricing = false;
        m_portraitPriceError = mcp::clientText("Connect an image service and select a model to calculate the portrait price.");
        Q_EMIT changed();
        co_return;
    }
    const auto quote = m_services.quotePortrait;
    const QString prompt = sheetPortraitPrompt(m_form);
    const QString aspect = QStringLiteral("4:5");
    std::optional<double> price;
    std::optional<QString> failure;
    try {
        price = co_await quote(*source, prompt, aspect);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        failure = actionFailureMessage(error);
    }
    // Only the newest question's answer counts.
    if (!self || m_portraitQuoteRequest != token)
        co_return;
    m_portraitPricing = false;
    m_portraitPrice = price;
    m_portraitPriceError = price ? std::nullopt : failure;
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
