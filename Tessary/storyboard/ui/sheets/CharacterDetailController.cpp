/*
 * Holds the state behind a character's detail view and turns the user's actions into calls on the
 * functions in CharacterDetailServices. The form starts from the character given, but setForm
 * refuses edits until reload() has finished; save() then sends a patch built from the form and the
 * character as loaded. Changes of state are announced with changed(), and a successful save or
 * delete asks for closing with closeRequested(). The controller may be destroyed during a wait, so
 * coroutines that go on to use it check a QPointer to it first.
 */
#include "Tessary/storyboard/ui/sheets/CharacterDetailController.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/ui/sheets/SheetBlockRules.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/platform/CreditFigures.h"
#include "Tessary/platform/FileChooser.h"

#include <QFileInfo>
#include <QPointer>

namespace tessary {

CharacterForm CharacterForm::of(const StoryboardCharacter &character)
{
    // The braces fill the members by position, so this list has to follow their declaration order.
    // Two members of the same type could be swapped without an error from the compiler.
    return CharacterForm{character.name, character.description, character.appearance, character.voiceProvider,
        character.voiceID, character.voiceName, character.voiceDescription};
}

// Sends the form's fields whether they changed or not, with one exception for the appearance text.
JSONValue::Object characterPatch(const CharacterForm &form, const StoryboardCharacter &loaded)
{
    JSONValue::Object patch{{QStringLiteral("name"), JSONValue(form.name)},
        {QStringLiteral("description"), JSONValue(form.description)},
        {QStringLiteral("appearance_prompt"), JSONValue(form.appearance)},
        {QStringLiteral("voice_provider"), JSONValue(form.voiceProvider)},
        {QStringLiteral("voice_id"), JSONValue(form.voiceID)}, {QStringLiteral("voice_name"), JSONValue(form.voiceName)},
        {QStringLiteral("voice_description"), JSONValue(form.voiceDescription)}};
    // A text that was loaded cut short and not edited is left out, because sending it back would
    // replace the longer stored text with the short one. An untouched cut text gives a patch of
    // six keys; after changing one letter all seven are sent.
    if (loaded.appearanceTruncated && form.appearance == loaded.appearance)
        patch.erase(QStringLiteral("appearance_prompt"));
    return patch;
}

QString initialAnglePrompt(const StoryboardCharacter &character)
{
    // The appearance is preferred and the description stands in for it. An appearance of "red
    // coat" gives "red coat, alternate camera angle, preserve the exact identity and wardrobe".
    const QString base = character.appearance.isEmpty() ? character.description : character.appearance;
    return base + QStringLiteral(", alternate camera angle, preserve the exact identity and wardrobe");
}

// Picks the first view that has a picture, using the numbers of previewURL(): 0 for imageURL, 1
// for portraitURL, 2 for turnaroundURL. A character with just a turnaround opens on 2, and one
// with no picture at all on 0.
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

// Keeps the selection while it is still on offer and otherwise falls back to the first source.
// With sources a and b, "b" stays "b" and "c" becomes "a"; with no sources the result is an empty
// string.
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
    // nonEmptyTrimmed serves as a test here and the text is returned as typed. The price quote and
    // the generation both take their prompt from this function, so the quoted text follows the
    // same rule as the generated one.
    return nonEmptyTrimmed(form.appearance) ? form.appearance : form.description;
}

QString portraitGenerateTitle(std::optional<double> price, bool pricing, const QString &language,
    const std::function<QString(const QString &)> &localize)
{
    // Without a localize function the English key itself is shown.
    const auto text = [&localize](const QString &key) { return localize ? localize(key) : key; };
    // A known price wins over the pricing flag. With no price, the flag tells a running quote from
    // one that is missing or has failed.
    if (!price)
        return text(pricing ? QStringLiteral("Calculating…") : QStringLiteral("Check price before generating"));
    // The format is translated before the figure goes in, so the lookup sees the same key whatever
    // the price is.
    return mcp::fillFormat(text(QStringLiteral("Generate portrait · ~%@ cr")), {formatCredits(*price, language)});
}

QStringList characterPictureFileTypes()
{
    return chosenFileTypes(ChosenFileKind::picture);
}

// Describes the picture by its URL without fetching it. Each call makes a new ID, so two calls for
// the same URL give two separate assets. The time is passed in, which lets the caller's clock
// decide. The name "Guard" gives the title "Guard · extra view".
GeneratedAsset characterViewAsset(const QString &name, const QUrl &url, const QString &prompt, const QDateTime &now)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.createdAt = now;
    asset.kind = MediaKind::image;
    asset.title = name + QStringLiteral(" \u00b7 extra view");
    asset.sourceURL = url;
    asset.providerName = QStringLiteral("Vemaris Storyboard");
    asset.prompt = prompt;
    return asset;
}

// Ties the controller to the open model. The functions hold QPointers and check them at each call,
// so they can outlive the objects behind them. Every function has an answer for that case:
// loadFull returns the character it was given, and the edits and uploads report false.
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
        // A double has no spare value that could mean "no price", so the missing object is
        // reported by throwing. refreshPortraitPrice() catches it.
        if (!runs)
            throw CancellationError();
        co_return co_await runs->quotePortrait(std::move(source), std::move(prompt), std::move(aspect));
    };
    const QPointer<StoryboardProjects> projects = StoryboardProjects::of(model);
    // Searches the current cast by ID, so a character that has been removed in the meantime gives
    // no result.
    services.liveCharacter = [projects](const QString &id) -> std::optional<StoryboardCharacter> {
        if (!projects)
            return std::nullopt;
        for (const StoryboardCharacter &each : projects->storyboardCharacters()) {
            if (each.id == id)
                return each;
        }
        return std::nullopt;
    };
    const QPointer<StoryboardRendering> rendering = StoryboardRendering::of(model);
    services.generatePortrait = [rendering](StoryboardCharacter character, QString prompt, GenerationSourceOption source,
                                    bool useCurrent, bool asMainImage) {
        if (rendering)
            rendering->generatePortrait(character, prompt, source, useCurrent, asMainImage);
    };
    services.generateView = [rendering](StoryboardCharacter character, QString prompt, GenerationSourceOption source) {
        if (rendering)
            rendering->generateCharacterAngle(character, prompt, source);
    };
    services.generationBusy = [rendering] { return rendering && rendering->isGenerationBusy(); };
    services.choosePicture = [chooser = model.environment().fileChooser]() -> QCoro::Task<std::optional<QString>> {
        // No file chooser gives the same empty result as a file that was not chosen, and
        // choosePictureFile() treats both alike.
        if (!chooser)
            co_return std::nullopt;
        FileChooserRequest request;
        request.fileTypes = characterPictureFileTypes();
        co_return co_await chooser->openFile(std::move(request));
    };
    services.uploadPortrait = [editing](StoryboardCharacter character, QString file, bool asMainImage) -> QCoro::Task<bool> {
        if (!editing)
            co_return false;
        co_return co_await editing->uploadCharacterPortrait(std::move(character), std::move(file), asMainImage);
    };
    services.uploadView = [editing](StoryboardCharacter character, QString file) -> QCoro::Task<bool> {
        if (!editing)
            co_return false;
        co_return co_await editing->uploadCharacterView(std::move(character), std::move(file));
    };
    services.detachView = [editing](StoryboardCharacter character, QUrl url) -> QCoro::Task<bool> {
        if (!editing)
            co_return false;
        co_return co_await editing->detachCharacterView(std::move(character), std::move(url));
    };
    const QPointer<AppModel> held(&model);
    // Once the model is gone, the time comes from the system clock in UTC.
    services.now = [held] { return held ? held->now() : QDateTime::currentDateTimeUtc(); };
    return services;
}

// The parameter is moved into m_character, so the later initialisers read the member and not the
// emptied parameter. Members are initialised in the order of their declaration, so m_character has
// to be declared before those that read it.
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
    // Input before reload() has finished is dropped, as the loaded character would overwrite it.
    // The comparison keeps a view that writes the shown values back from setting off another
    // changed().
    if (!m_editable || form == m_form)
        return;
    m_form = std::move(form);
    Q_EMIT changed();
}

bool CharacterDetailController::canSave() const
{
    // A name of blanks alone does not count. While a save is running this is false, which also
    // makes a second save() return at once.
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
    // A number outside 0 to 2 is ignored, not clamped: 3 leaves the stage as it was. The switches
    // on the stage rely on this when they treat default as 2.
    if (stage == m_portraitStage || stage < 0 || stage > 2)
        return;
    m_portraitStage = stage;
    Q_EMIT changed();
}

void CharacterDetailController::setPortraitOnly(bool portraitOnly)
{
    if (portraitOnly == m_portraitOnly)
        return;
    m_portraitOnly = portraitOnly;
    Q_EMIT changed();
}

void CharacterDetailController::setUseCurrentPortrait(bool use)
{
    if (use == m_useCurrentPortrait)
        return;
    m_useCurrentPortrait = use;
    Q_EMIT changed();
}

// Looks the character up afresh so that pictures added after opening are seen. If the lookup is
// absent or finds nothing, the character the controller was opened with is used.
StoryboardCharacter CharacterDetailController::liveCharacter() const
{
    if (m_services.liveCharacter) {
        if (std::optional<StoryboardCharacter> live = m_services.liveCharacter(m_character.id))
            return *live;
    }
    return m_character;
}

std::optional<QUrl> CharacterDetailController::previewURL() const
{
    const StoryboardCharacter live = liveCharacter();
    // With portraitOnly the stage plays no part: the main image is shown, or else the portrait.
    // Otherwise a stage shows its own picture or none, and missingViewMessage() has the words for
    // the empty case.
    if (m_portraitOnly)
        return live.imageURL ? live.imageURL : live.portraitURL;
    switch (m_portraitStage) {
    case 0:
        return live.imageURL;
    case 1:
        return live.portraitURL;
    default:
        return live.turnaroundURL;
    }
}

QString CharacterDetailController::missingViewMessage() const
{
    // The other messages promise that further views exist, so they are used only when the live
    // character has some picture. With just a portrait and stage 0, the text says that the
    // full-body image is missing.
    if (m_portraitOnly || !liveCharacter().pictureURL())
        return QStringLiteral("Nothing is drawn for this character yet.");
    switch (m_portraitStage) {
    case 0:
        return QStringLiteral("There is no full-body image yet. Other views of this character are ready: switch above.");
    case 1:
        return QStringLiteral("There is no portrait yet. Other views of this character are ready: switch above.");
    default:
        return QStringLiteral(
            "There is no turnaround sheet yet. Other views of this character are ready: switch above.");
    }
}

std::optional<QUrl> CharacterDetailController::referencePicture() const
{
    return m_portraitOnly ? liveCharacter().imageURL : m_character.pictureURL();
}

bool CharacterDetailController::generationBusy() const
{
    return m_services.generationBusy && m_services.generationBusy();
}

bool CharacterDetailController::canGenerateView() const
{
    // A new view is drawn from an existing picture, so a character without one cannot have it,
    // whatever the prompt says.
    return selectedSource().has_value() && m_character.pictureURL().has_value()
        && nonEmptyTrimmed(m_anglePrompt).has_value() && !generationBusy();
}

void CharacterDetailController::startPortraitGeneration()
{
    const std::optional<GenerationSourceOption> source = selectedSource();
    // The source and the busy state are checked again at the start, since either may have changed
    // after the button was drawn.
    if (!source || !m_services.generatePortrait || generationBusy())
        return;
    // The prompt comes from the form as it stands, saved or not. m_portraitOnly decides whether
    // the result is meant as the main image.
    m_services.generatePortrait(m_character, sheetPortraitPrompt(m_form), *source, m_useCurrentPortrait, m_portraitOnly);
}

void CharacterDetailController::startViewGeneration()
{
    const std::optional<GenerationSourceOption> source = selectedSource();
    if (!source || !m_services.generateView || generationBusy())
        return;
    m_services.generateView(m_character, m_anglePrompt, *source);
}

// Gives a path only for a picture that passed the check. No chooser, no choice, a refused file and
// a controller destroyed during a wait all give an empty result, so callers need a single test.
QCoro::Task<std::optional<QString>> CharacterDetailController::choosePictureFile()
{
    QPointer<CharacterDetailController> self(this);
    if (!m_services.choosePicture)
        co_return std::nullopt;
    // The copy lives in this coroutine's frame. A lambda coroutine reaches its captures through
    // its closure, which would die with m_services if the controller were destroyed during the
    // wait.
    const auto choose = m_services.choosePicture;
    std::optional<QString> file = co_await choose();
    if (!self || !file)
        co_return std::nullopt;
    // Judged by its contents before anything of it leaves.
    const ChosenFileJudgement judged = co_await checkChosenFile(*file, ChosenFileKind::picture);
    if (!self)
        co_return std::nullopt;
    // An accepted file clears the refusal of an earlier one. Closing the chooser without a choice
    // returns before this and leaves the earlier message standing.
    m_uploadRefusal = judged.file ? std::nullopt : std::optional<QString>(judged.refusal);
    Q_EMIT changed();
    co_return judged.file ? file : std::nullopt;
}

QCoro::Task<> CharacterDetailController::uploadPortrait()
{
    QPointer<CharacterDetailController> self(this);
    const std::optional<QString> file = co_await choosePictureFile();
    // choosePictureFile() can also come back empty because the controller is gone, so self is
    // tested before any member is read.
    if (!self || !file || !m_services.uploadPortrait)
        co_return;
    const auto upload = m_services.uploadPortrait;
    try {
        // m_portraitOnly is read now, after the file has been chosen, so a switch made while the
        // chooser was open still counts.
        co_await upload(m_character, *file, m_portraitOnly);
    } catch (...) {
        // The upload tells its failure in the status line.
    }
}

QCoro::Task<> CharacterDetailController::uploadView()
{
    QPointer<CharacterDetailController> self(this);
    const std::optional<QString> file = co_await choosePictureFile();
    if (!self || !file || !m_services.uploadView)
        co_return;
    // Copied for the same reason as in choosePictureFile(): the function has to survive the wait
    // even if the controller does not.
    const auto upload = m_services.uploadView;
    try {
        co_await upload(m_character, *file);
    } catch (...) {
        // The upload tells its failure in the status line.
    }
}

// Uses the angle prompt as it reads now, which may differ from the one a view was made with if it
// was edited since.
GeneratedAsset CharacterDetailController::viewAsset(const QUrl &url) const
{
    const QDateTime now = m_services.now ? m_services.now() : QDateTime::currentDateTimeUtc();
    return characterViewAsset(m_character.name, url, m_anglePrompt, now);
}

QCoro::Task<bool> CharacterDetailController::detachView(QUrl url)
{
    if (!m_services.detachView)
        co_return false;
    const auto detach = m_services.detachView;
    try {
        // No member is read after the wait, so no QPointer is needed here. An exception is
        // reported as false, like a refusal.
        co_return co_await detach(m_character, std::move(url));
    } catch (...) {
        co_return false;
    }
}

std::optional<GenerationSourceOption> CharacterDetailController::selectedSource() const
{
    return currentSource(m_sources, m_selectedSourceID);
}

bool CharacterDetailController::canGeneratePortrait() const
{
    // A price is required, so generating stays closed while refreshPortraitPrice() is asking and
    // after a quote has failed.
    return selectedSource().has_value() && m_portraitPrice.has_value()
        && nonEmptyTrimmed(sheetPortraitPrompt(m_form)).has_value() && !generationBusy();
}

// Quotes can overlap, for instance when the prompt changes while one is running. Each call stores
// a new token, and an answer counts only if its token is still the stored one: if A is asked and
// then B, A's late answer is dropped and B's is shown.
QCoro::Task<> CharacterDetailController::refreshPortraitPrice()
{
    QPointer<CharacterDetailController> self(this);
    const QUuid token = QUuid::createUuid();
    m_portraitQuoteRequest = token;
    // The old price goes before the wait, so a figure for an earlier prompt or source is not shown
    // for the new one.
    m_portraitPrice.reset();
    m_portraitPricing = true;
    m_portraitPriceError.reset();
    Q_EMIT changed();
    const std::optional<GenerationSourceOption> source = selectedSource();
    // The pricing flag is taken back here too; otherwise the button's title would stay on
    // "Calculating…".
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
        // The failure is kept in a local for now, because an outdated quote must not put its error
        // into the state either.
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
    // A name the user typed is shown untranslated; only the fallback word goes through localize.
    if (!m_form.name.isEmpty())
        return m_form.name;
    const QString fallback = QStringLiteral("Character");
    return localize ? localize(fallback) : fallback;
}

QString CharacterDetailController::deleteTitle(const std::function<QString(const QString &)> &localize) const
{
    const QString format = QStringLiteral("Delete %@?");
    // The name is filled in after translation, so that the lookup key stays the same for every
    // character. It is the name in the form, even if it has not been saved: "Guard" gives "Delete
    // Guard?".
    return mcp::fillFormat(localize ? localize(format) : format, {m_form.name});
}

// Has to run before anything can be edited or saved, since it alone sets m_editable. A failed read
// opens the form as well, with the character the controller was given.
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
    // The source chosen at opening may not be among those offered, and selectedSource() is looked
    // up by this ID.
    m_selectedSourceID = offeredSourceID(m_sources, m_selectedSourceID);
    m_editable = true;
    Q_EMIT changed();
}

QCoro::Task<bool> CharacterDetailController::save()
{
    if (!canSave() || !m_services.edit)
        co_return false;
    QPointer<CharacterDetailController> self(this);
    // Set before the first wait, so canSave() is false in the meantime and the same edit is not
    // sent twice.
    m_saving = true;
    Q_EMIT changed();
    // The patch is fixed here. Typing during the wait changes the form but not what this save
    // sends.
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
    // Cleared whether or not the save worked, so that after a failure the form can be sent again
    // with its input intact.
    m_saving = false;
    Q_EMIT changed();
    if (saved)
        Q_EMIT closeRequested();
    // The result is a local, so it can be returned even if a slot of closeRequested() has
    // destroyed the controller.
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
    // Closing is asked for only after a confirmed removal. After a refusal or an exception the
    // view stays open and the caller gets false.
    if (self && removed)
        Q_EMIT closeRequested();
    co_return removed;
}

} // namespace tessary
