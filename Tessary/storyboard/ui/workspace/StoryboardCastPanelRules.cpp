/*
 * Decides what a cast card and the panel around it show, from the data handed in, and keeps no
 * state between calls. castDrawingState builds on castPictureURL, so a card's look and its picture
 * follow the same choice. The model's callbacks are asked here which title a button gets. Only the
 * last functions touch storage, to read and write the panel's open flag.
 */
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanelRules.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"

#include <algorithm>

namespace tessary {

namespace {

// Compares the whole text without trimming. castDrawingState and referenceThumbBusy trim first,
// while narratorShown does not, so a speaker written with a leading space does not match there.
bool equalsIgnoringCase(const QString &text, QStringView word)
{
    return text.compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QUrl> castPictureURL(const StoryboardCharacter &character)
{
    // The main picture wins even when its address cannot be read: the portrait is a fallback for a missing main
    // picture, not for a bad one.
    if (character.imageURL)
        return httpsURL(*character.imageURL);
    if (character.portraitURL)
        return httpsURL(*character.portraitURL);
    return std::nullopt;
}

CastCardState castDrawingState(const StoryboardCharacter &character)
{
    const QString status = character.imageStatus.trimmed();
    for (const QStringView drawing : {u"processing", u"queued", u"generating"}) {
        // Checked before the picture, so a character that already has one still counts as drawing
        // while the status says so.
        if (equalsIgnoringCase(status, drawing))
            return CastCardState::drawing;
    }
    return castPictureURL(character) ? CastCardState::picture : CastCardState::noPicture;
}

qint64 castMissingPortraits(const std::vector<StoryboardCharacter> &characters)
{
    // Counts by whether an address is present, not whether it can be read: a character with an
    // unreadable main address is left out here, although castDrawingState gives it noPicture.
    return qint64(std::count_if(characters.begin(), characters.end(), [](const StoryboardCharacter &character) {
        return !character.imageURL && !character.portraitURL;
    }));
}

bool narratorShown(bool narratorSet, const std::vector<StoryboardScene> &scenes)
{
    if (narratorSet)
        return true;
    return std::any_of(scenes.begin(), scenes.end(), [](const StoryboardScene &scene) {
        return std::any_of(scene.speakers.begin(), scene.speakers.end(),
            [](const QString &speaker) { return equalsIgnoringCase(speaker, u"Narrator"); });
    });
}

std::vector<StoryboardCharacter> collapsedPortraits(const std::vector<StoryboardCharacter> &characters)
{
    // The limit keeps the end iterator inside the vector: 3 characters copy 3, 8 copy 5, and none
    // give an empty list.
    const auto count = std::min(characters.size(), kCollapsedPortraitLimit);
    return {characters.begin(), characters.begin() + std::ptrdiff_t(count)};
}

const char *castGenerateTitle(const CastPanelModel &model, const StoryboardCharacter &character)
{
    // Each callback is tested before its call, because calling an empty std::function throws. A
    // held call is asked about first and hides the offer to attach.
    if (model.portraitHeld && model.portraitHeld(character))
        return model.portraitNeverSentAgain && model.portraitNeverSentAgain(character) ? "Look in My work" : "Check again";
    if (model.portraitUnattached && model.portraitUnattached(character))
        return "Attach the drawn picture";
    return nullptr;
}

QString generateOnePrompt(const StoryboardCharacter &character)
{
    if (const auto appearance = nonEmptyTrimmed(character.appearance))
        return *appearance;
    if (const auto description = nonEmptyTrimmed(character.description))
        return *description;
    return character.name;
}

QString castCardName(const StoryboardCharacter &character)
{
    // Trimming serves only the blank test; a name with outer spaces is returned with them.
    return character.name.trimmed().isEmpty() ? QStringLiteral("?") : character.name;
}

QString castCardTooltip(const StoryboardCharacter &character)
{
    return character.appearance.isEmpty() ? character.name : character.appearanceSummary();
}

bool generateAllShown(const CastPanelModel &model)
{
    return bool(model.generateAll) && model.missingPortraits > 0;
}

QString generateAllTitle(qint64 missing)
{
    // The text is looked up with its placeholder still in it, since that is the key, and filled
    // afterwards: 3 gives "Generate Characters (3)" in English.
    return mcp::fillFormat(applicationText(QStringLiteral("Generate Characters (%lld)")), {QString::number(missing)});
}

std::optional<QString> renameCommit(const QString &oldTitle, const QString &text)
{
    const QString trimmed = text.trimmed();
    // The old title is compared untrimmed, so an old title "Cat " left unedited becomes "Cat" and
    // is sent as a rename.
    if (trimmed.isEmpty() || trimmed == oldTitle)
        return std::nullopt;
    return trimmed;
}

QString removeConfirmationTitle(const StoryboardReferenceCard &card)
{
    const QString named = card.title.trimmed().isEmpty() ? applicationText(QStringLiteral("this reference")) : card.title;
    return mcp::fillFormat(applicationText(QStringLiteral("Remove %@ from the board?")), {named});
}

QString referenceThumbTitle(const StoryboardReferenceCard &card)
{
    return card.title.trimmed().isEmpty() ? applicationText(QStringLiteral("Describe…")) : card.title;
}

QString referenceThumbTooltip(const StoryboardReferenceCard &card)
{
    return card.kind + QStringLiteral(": ") + (card.description.isEmpty() ? card.title : card.description);
}

bool referenceThumbBusy(const StoryboardReferenceCard &card, bool working)
{
    const QString status = card.analysisStatus.trimmed();
    return working || equalsIgnoringCase(status, u"pending") || equalsIgnoringCase(status, u"analyzing");
}

QColor castPanelAmber()
{
    return StoryboardPalette::honey();
}

QColor castPictureRing()
{
    return StoryboardPalette::mossGreen();
}

bool castPanelOpen(const Defaults *defaults)
{
    if (!defaults)
        return true;
    const QVariant value = defaults->value(QString::fromUtf8(kCastPanelOpenKey));
    // An invalid value means that nothing was stored under the key.
    if (!value.isValid())
        return true;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Any number but 0 means open.
        return value.toLongLong() != 0;
    default:
        break;
    }
    // The INI store gives back text.
    const QString text = value.toString().trimmed();
    // Just "false" in any letter case and "0" close the panel; other text, the empty one included,
    // leaves it open.
    if (equalsIgnoringCase(text, u"false") || text == u"0")
        return false;
    return true;
}

void setCastPanelOpen(Defaults *defaults, bool open)
{
    // Without a store the choice is dropped, and castPanelOpen goes on answering true.
    if (defaults)
        defaults->setValue(QString::fromUtf8(kCastPanelOpenKey), open);
}

std::shared_ptr<Defaults> castPanelDefaults(const AppEnvironment &environment)
{
    // The result can be null when both are; the two functions above accept that.
    return environment.standardDefaults ? environment.standardDefaults : environment.defaults;
}

} // namespace tessary
