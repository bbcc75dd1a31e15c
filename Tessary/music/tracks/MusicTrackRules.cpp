/*
 * Decides which tracks the music list shows, how ratings are stored, which paid actions a track
 * offers and at what price, and how its files and links are named. The functions hold no changing
 * state: prices, the tool's schema and the stored ratings come in as arguments. Price and schema
 * lookups both go through actionPriceName, so an action has the same name in each. musicTrackMenu
 * takes such answers as callbacks and joins them with mp3Source into one value.
 */
#include "Tessary/music/tracks/MusicTrackRules.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/mcp/MediaLinkRule.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/music/tracks/MusicTrackTexts.h"
#include "Tessary/platform/CreditFigures.h"
#include "Tessary/platform/TextForms.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr int kFileTitleCharacters = 80;

const QRegularExpression &instrumentalMark()
{
    // The brackets are escaped because bare ones would make a character class that matches single
    // letters. isInstrumental and promptLine share this pattern, so what marks a track is exactly
    // what is cut from its line.
    static const QRegularExpression mark(QStringLiteral(R"(\[instrumental\])"),
        QRegularExpression::CaseInsensitiveOption);
    return mark;
}

} // namespace

QString rawValue(MusicTrackFilter filter)
{
    return filter == MusicTrackFilter::songs ? QStringLiteral("songs") : QStringLiteral("sounds");
}

bool isServiceTrack(const GeneratedAsset &track)
{
    if (!track.remoteID || track.remoteID->isEmpty())
        return false;
    const MusicEngineParts parts = musicEngineParts(track);
    return parts.family == QLatin1String("kie") || (parts.engine && parts.engine->startsWith(QLatin1String("kie-")));
}

std::vector<GeneratedAsset> filteredTracks(const std::vector<GeneratedAsset> &tracks, MusicTrackFilter filter)
{
    std::vector<GeneratedAsset> kept;
    for (const GeneratedAsset &track : tracks) {
        if (isSong(track) == (filter == MusicTrackFilter::songs))
            kept.push_back(track);
    }
    return kept;
}

QString ratingKey(const GeneratedAsset &track)
{
    if (track.remoteID)
        return *track.remoteID;
    // QUuid writes lower-case digits and ratings are looked up by exact text, so the case must
    // stay upper for stored keys to be found again.
    return track.id.toString(QUuid::WithoutBraces).toUpper();
}

std::map<QString, int> decodeRatings(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    std::map<QString, int> ratings;
    const QJsonObject object = document.object();
    for (auto member = object.begin(); member != object.end(); ++member) {
        const double number = member.value().toDouble(std::nan(""));
        // One unfit member discards the whole map: {"a":1,"b":1.5} gives no ratings at all, since
        // 1.5 differs from its truncation 1. The bound keeps the cast to int below in range.
        if (!member.value().isDouble() || !std::isfinite(number) || number != std::trunc(number)
            || std::abs(number) > 2147483647.0)
            return {};
        ratings.emplace(member.key(), int(number));
    }
    return ratings;
}

QString toggledRatings(const QString &json, const QString &key, int value)
{
    std::map<QString, int> ratings = decodeRatings(json);
    const auto found = ratings.find(key);
    // With {"a":1} stored, pressing 1 for "a" gives {} and pressing -1 gives {"a":-1}. Other keys
    // are carried over unchanged.
    if (found != ratings.end() && found->second == value)
        ratings.erase(found);
    else
        ratings[key] = value;
    QJsonObject object;
    for (const auto &[name, rating] : ratings)
        object.insert(name, rating);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

int shownVariantIndex(int groupSize, std::optional<int> chosen)
{
    if (groupSize <= 0)
        return 0;
    // The early return is needed because clamp is undefined when its upper bound, here groupSize -
    // 1, lies below 0. A choice of 1 in a group that now has one track gives 0.
    return std::clamp(chosen.value_or(0), 0, groupSize - 1);
}

QString actionPriceName(MusicTrackAction action)
{
    return action == MusicTrackAction::useVoice ? MusicTrackAction(MusicTrackAction::cover).rawValue()
                                                : action.rawValue();
}

bool isActionAvailable(MusicTrackAction action, const std::map<QString, double> &prices,
    const std::optional<MCPTool> &actionTool)
{
    if (!prices.contains(actionPriceName(action)))
        return false;
    if (action != MusicTrackAction::useVoice)
        return true;
    if (!actionTool)
        return false;
    const JSONValue *properties = actionTool->inputSchema.find("properties");
    return properties && properties->isObject() && properties->find("persona_id") != nullptr;
}

bool isActionListed(MusicTrackAction action, const std::optional<MCPTool> &actionTool)
{
    if (!actionTool)
        return false;
    const JSONValue *properties = actionTool->inputSchema.find("properties");
    if (!properties || !properties->isObject())
        return false;
    if (action == MusicTrackAction::useVoice && properties->find("persona_id") == nullptr)
        return false;
    const JSONValue *property = properties->find("action");
    const JSONValue *names = property ? property->find("enum") : nullptr;
    const JSONValue::Array *listed = names ? names->asArray() : nullptr;
    if (!listed)
        return false;
    const QString name = actionPriceName(action);
    return std::any_of(listed->begin(), listed->end(), [&](const JSONValue &each) { return each.plainText() == name; });
}

QString actionTitle(MusicTrackAction action, const std::map<QString, double> &prices, const QString &language,
    const std::function<QString(const QString &)> &localize)
{
    const auto price = prices.find(actionPriceName(action));
    if (price == prices.end())
        return action.title();
    // The title fills the first placeholder and the price the second. The translation is looked up
    // by this exact text, so a change here must be made there too.
    const QString format = QStringLiteral("%@ \u00B7 %@ cr");
    return mcp::fillFormat(localize ? localize(format) : format,
        {action.title(), formatCredits(price->second, language)});
}

const std::array<MusicTrackAction, 4> &remixActions()
{
    static const std::array<MusicTrackAction, 4> actions{MusicTrackAction::cover, MusicTrackAction::extend,
        MusicTrackAction::mashup, MusicTrackAction::useVoice};
    return actions;
}

const std::array<MusicTrackAction, 5> &editActions()
{
    static const std::array<MusicTrackAction, 5> actions{MusicTrackAction::replaceSection,
        MusicTrackAction::addVocals, MusicTrackAction::addInstrumental, MusicTrackAction::stems,
        MusicTrackAction::stemsSplit};
    return actions;
}

const std::array<MusicTrackAction, 4> &downloadActions()
{
    static const std::array<MusicTrackAction, 4> actions{MusicTrackAction::wav, MusicTrackAction::midi,
        MusicTrackAction::musicVideo, MusicTrackAction::albumArt};
    return actions;
}

MusicTrackMenu musicTrackMenu(const GeneratedAsset &track, const std::function<bool(MusicTrackAction)> &isAvailable,
    const std::function<bool(MusicTrackAction)> &isListed, bool serviceMakesVoices)
{
    MusicTrackMenu menu;
    // The lambda is generic because the arrays differ in length. An available action goes in
    // enabled, one that is only listed goes in disabled, and one that is neither is left out; an
    // empty callback counts as no. The arrays' order becomes the menu's order.
    const auto keep = [&](const auto &actions, std::vector<MusicMenuAction> &into) {
        for (const MusicTrackAction action : actions) {
            const bool available = isAvailable && isAvailable(action);
            if (available || (isListed && isListed(action)))
                into.push_back({action, available});
        }
    };
    keep(remixActions(), menu.remix);
    keep(editActions(), menu.edit);
    keep(downloadActions(), menu.download);
    menu.mp3 = mp3Source(track);
    menu.createVoice = serviceMakesVoices;
    return menu;
}

std::optional<QUrl> mp3Source(const GeneratedAsset &track)
{
    // The download address wins whenever it is present, before the check: if it then fails
    // isFetchableMediaLink the result is none, and sourceURL is not tried.
    const std::optional<QUrl> &address = track.downloadURL ? track.downloadURL : track.sourceURL;
    if (!address || !isFetchableMediaLink(*address))
        return std::nullopt;
    return address;
}

QString mp3FileName(const GeneratedAsset &track)
{
    QString title;
    for (const QChar character : trackTitle(track)) {
        // The line and paragraph separators are named because Unicode puts them outside the
        // control category. A slash becomes a blank, so the words on either side stay apart.
        if (character.category() == QChar::Other_Control || character == u'\u2028' || character == u'\u2029')
            continue;
        title.append(character == u'/' ? u' ' : character);
    }
    // Runs after the replacement and before the cut, so blanks made from slashes are skipped too
    // and the 80 characters count from the first one kept: "/.hidden" becomes " .hidden" and then
    // "hidden".
    qsizetype dots = 0;
    while (dots < title.size() && (title[dots] == u'.' || title[dots].isSpace()))
        ++dots;
    title = graphemePrefix(QStringView(title).mid(dots), kFileTitleCharacters);
    return suggestedFileName(title, QStringLiteral("mp3"));
}

std::optional<QUrl> shareLink(const GeneratedAsset &track)
{
    if (!track.sourceURL || track.sourceURL->isLocalFile() || !track.sourceURL->isValid())
        return std::nullopt;
    return track.sourceURL;
}

bool opensInBrowser(const QUrl &url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !url.host().isEmpty();
}

bool isInstrumental(const GeneratedAsset &track)
{
    return track.prompt.contains(instrumentalMark());
}

QString promptLine(const GeneratedAsset &track)
{
    QString line = track.prompt;
    // The mark goes first and the trim comes last: "[Instrumental]\nSlow piano" loses the mark,
    // its line feed becomes a blank, and the trim leaves "Slow piano".
    line.remove(instrumentalMark());
    line.replace(u'\n', u' ');
    return line.trimmed();
}

} // namespace tessary
