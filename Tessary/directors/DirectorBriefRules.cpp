/*
 * Restores, measures and saves a director's brief, working on plain values and a key-value store.
 * restoreBrief merges the stored record, the opening values and the director's defaults into one
 * draft plus its two length fields. Lengths pass between whole seconds and field texts through
 * lengthFields and syncedDuration, so briefLength gives just what the typed fields would give.
 * canOpenBrief is the test for going on; openBrief checks again before it writes, because its two
 * records must be left untouched when it refuses.
 */
#include "Tessary/directors/DirectorBriefRules.h"

#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/DefaultsKey.h"

#include <algorithm>

namespace tessary {

namespace {

// Any exception while encoding becomes none, so a caller skips the write and the record stored
// before stays in place.
std::optional<QByteArray> encoded(const DirectorBriefDraft &draft)
{
    try {
        return draft.toJSON().serialized();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

QString briefDraftKey(const QString &scope, const QString &directorID)
{
    return legacyBriefIdeaKey(scope, directorID) + QStringLiteral(".v2");
}

QString legacyBriefIdeaKey(const QString &scope, const QString &directorID)
{
    return QStringLiteral("agent.brief.") + defaultsKeyPart(scope) + u'.' + defaultsKeyPart(directorID);
}

QString storyChatBriefKey(const QString &scope)
{
    return QStringLiteral("storychat.agentBrief.") + defaultsKeyPart(scope);
}

RestoredBrief restoreBrief(const Defaults &defaults, DirectorBriefDraft current, const BriefOpening &opening)
{
    const AccountDirector &director = opening.director;
    std::optional<DirectorBriefDraft> stored;
    const QByteArray data = defaults.data(briefDraftKey(opening.scope, director.id));
    if (!data.isEmpty()) {
        try {
            stored = DirectorBriefDraft::fromJSON(JSONValue::parse(data));
        } catch (...) {
            stored.reset();
        }
    }
    // An empty or unreadable record counts as no record, and the older idea, interface language
    // and starting length are filled in only in that case.
    DirectorBriefDraft draft = stored ? *stored : std::move(current);
    if (!stored) {
        draft.idea = defaults.string(legacyBriefIdeaKey(opening.scope, director.id));
        draft.language = opening.interfaceLanguage;
        draft.duration = opening.accountHasFilms ? QStringLiteral("60") : QStringLiteral("15");
    }
    if (!opening.initialIdea.isEmpty())
        draft.idea = opening.initialIdea;
    // The director is named by task or by id; the other field is cleared so that a stored record
    // cannot keep both.
    if (director.isAvailable) {
        draft.agentID.reset();
        draft.agentTask = director.task;
    } else {
        draft.agentID = director.id;
        draft.agentTask.reset();
    }
    draft.agentScope = opening.scope;
    // This runs before the defaults are adopted: flags from another version would otherwise hold
    // back the director's own length and format.
    if (draft.choicesVersion != DirectorBriefDraft::kChoicesVersion) {
        draft.durationChosen.reset();
        draft.aspectChosen.reset();
        draft.choicesVersion = DirectorBriefDraft::kChoicesVersion;
    }
    if (const auto showcase = director.resolvedShowcase())
        draft.adoptDefaults(showcase->defaults);
    // Set after the defaults, so the length asked for at opening wins; 5 comes out as "10", 45 as
    // "45".
    if (opening.initialSeconds)
        draft.duration = QString::number(std::max<qint64>(*opening.initialSeconds, DirectorBriefDraft::kShortestSeconds));
    const std::optional<qint64> length = wholeDecimal(draft.duration);
    return RestoredBrief{draft, lengthFields(length.value_or(60))};
}

QString syncedDuration(const BriefLengthFields &fields)
{
    const std::optional<qint64> minutes = wholeDecimal(fields.minutes);
    const std::optional<qint64> seconds = wholeDecimal(fields.seconds);
    // Fields "1" and "15" give "75". Seconds of 60 or more are refused, not carried into the
    // minutes, so "1" and "75" give an empty text.
    if (!minutes || !seconds || *minutes < 0 || *minutes > 60 || *seconds < 0 || *seconds > 59)
        return {};
    return QString::number(*minutes * 60 + *seconds);
}

BriefLengthFields lengthFields(qint64 seconds)
{
    return BriefLengthFields{QString::number(seconds / 60), QString::number(seconds % 60)};
}

BriefLength briefLength(qint64 seconds)
{
    const BriefLengthFields fields = lengthFields(seconds);
    // For example 90 gives fields "1" and "30" and the duration "90"; 3660 gives minutes "61",
    // which syncedDuration refuses, so the duration is empty.
    return BriefLength{syncedDuration(fields), fields};
}

std::optional<QString> ownLengthDigits(const QString &typed)
{
    QString digits;
    for (const QChar character : typed) {
        if (character.isNumber())
            digits.append(character);
    }
    if (digits.isEmpty())
        return std::nullopt;
    return digits;
}

int productPhotoRoom(const DirectorBriefDraft &draft, int uploading)
{
    // With 5 attached and 2 uploading there is room for 1.
    const int attached = draft.productImages ? int(draft.productImages->size()) : 0;
    return std::max(0, kProductPhotoLimit - attached - uploading);
}

QString briefFormatLabel(const QString &ratio)
{
    if (ratio == u"9:16")
        return QStringLiteral("Portrait");
    if (ratio == u"16:9")
        return QStringLiteral("Landscape");
    return QStringLiteral("Square");
}

QString briefSummary(const DirectorBriefDraft &draft, const QString &secondsWord)
{
    const QString separator = QStringLiteral(" \u00B7 ");
    return draft.duration + u' ' + secondsWord + separator + draft.aspectRatio + separator + draft.language.toUpper();
}

bool canOpenBrief(const DirectorBriefDraft &draft, const AccountDirector &director,
    const std::optional<QString> &currentScope, const QString &scope)
{
    // A missing current scope never equals the given one, so a signed-out account cannot open a
    // brief.
    if (!draft.isComplete() || currentScope != scope)
        return false;
    return director.task != QStringLiteral("ad") || !draft.needsRightsConfirmation();
}

void saveBriefDraft(Defaults &defaults, const QString &scope, const QString &directorID, const DirectorBriefDraft &draft)
{
    if (const auto data = encoded(draft))
        defaults.setValue(briefDraftKey(scope, directorID), *data);
}

std::optional<StoryChatBrief> openBrief(Defaults &defaults, const DirectorBriefDraft &draft,
    const AccountDirector &director, const std::optional<QString> &currentScope, const QString &scope,
    const QString &style)
{
    if (!draft.isComplete() || !DirectorBriefDraft::targets(director, draft) || currentScope != scope)
        return std::nullopt;
    saveBriefDraft(defaults, scope, director.id, draft);
    if (const auto data = encoded(draft))
        defaults.setValue(storyChatBriefKey(scope), *data);
    StoryChatBrief brief;
    brief.directionID = director.id;
    brief.draft = draft;
    brief.style = style;
    return brief;
}

} // namespace tessary
