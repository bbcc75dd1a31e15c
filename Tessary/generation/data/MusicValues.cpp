/*
 * Turns music choices into the text and addresses a request carries, and service JSON into voices.
 * Inspirations pass two separate checks: canAdd decides whether one more may join a list, and
 * urlArguments later picks which entries are sent; both take their limits per kind from kindLimit.
 * The enum names serve as stored or sent text, so their spelling matters beyond this code.
 */
#include "Tessary/generation/data/MusicValues.h"

#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/TextForms.h"

#include <cmath>

namespace tessary {

namespace {

// Indexed by the enumerator's value, so the names must stay in the order in which MusicMode
// declares them; the next array follows MusicInspo::Kind in the same way.
constexpr std::array<const char *, 3> kModeNames{"simple", "advanced", "sounds"};
constexpr std::array<const char *, 3> kInspoKindNames{"image", "video", "audio"};
constexpr qsizetype kFilmSummaryLength = 300;

// Texts shown to the person take the display form of a number member.
std::optional<QString> memberText(const JSONValue &json, const char *key)
{
    return json[key].stringValue();
}

// Identifiers go back to the service, so a number member takes the plain form ("12345", never "12,345").
std::optional<QString> memberID(const JSONValue &json, const char *key)
{
    return json[key].plainText();
}

std::optional<QUrl> memberURL(const JSONValue &json, const char *key)
{
    const auto text = memberID(json, key);
    return text ? json::parseURL(*text) : std::nullopt;
}

} // namespace

QString rawValue(MusicMode mode)
{
    return QString::fromLatin1(kModeNames[size_t(mode)]);
}

std::optional<MusicMode> musicModeFromRawValue(QStringView text)
{
    // Compares with rawValue, so both directions share one table. The match is exact: "Simple"
    // gives none.
    for (const MusicMode mode : kAllMusicModes) {
        if (text == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}

const QStringList &soundKeyChoices()
{
    // Built once, on the first call, so the returned reference stays valid. The order is "Any",
    // then "C" to "B", then "Cm" to "Bm", 25 entries in all.
    static const QStringList choices = [] {
        const QStringList notes{QStringLiteral("C"), QStringLiteral("C#"), QStringLiteral("D"), QStringLiteral("D#"),
            QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("F#"), QStringLiteral("G"), QStringLiteral("G#"),
            QStringLiteral("A"), QStringLiteral("A#"), QStringLiteral("B")};
        QStringList list{QStringLiteral("Any")};
        list += notes;
        for (const QString &note : notes)
            list.append(note + u'm');
        return list;
    }();
    return choices;
}

std::optional<MusicVoice> MusicVoice::fromJSON(const JSONValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    MusicVoice voice;
    const auto id = memberID(json, "id");
    const auto voiceID = memberID(json, "voice_id");
    if (!id && !voiceID)
        return std::nullopt;
    // The id is always filled, from "voice_id" when "id" is absent, but voiceID is not filled the
    // other way round: an object with only "id" leaves it empty.
    voice.id = id ? *id : *voiceID;
    voice.voiceID = voiceID;
    voice.name = memberText(json, "name").value_or(QString());
    voice.description = memberText(json, "description").value_or(QString());
    voice.ready = json["ready"].asBool().value_or(false);
    voice.previewAudio = memberURL(json, "preview_audio_url");
    voice.image = memberURL(json, "image_url");
    voice.error = memberText(json, "error");
    return voice;
}

QString rawValue(MusicInspo::Kind kind)
{
    return QString::fromLatin1(kInspoKindNames[size_t(kind)]);
}

qsizetype MusicInspo::kindLimit(Kind kind)
{
    switch (kind) {
    case Kind::image:
        return 5;
    case Kind::video:
        return 1;
    case Kind::audio:
        return 5;
    }
    return 0;
}

bool MusicInspo::canAdd(Kind kind, const std::vector<MusicInspo> &list)
{
    // The total is checked before the kind: 5 pictures and 5 sounds make 10, so a clip is refused
    // although none is in the list yet.
    if (qsizetype(list.size()) >= kMostInspirations)
        return false;
    // Failed entries and those still without an address count too, unlike in urlArguments.
    const auto count = std::count_if(list.begin(), list.end(), [kind](const MusicInspo &inspo) { return inspo.kind == kind; });
    return count < kindLimit(kind);
}

std::map<QString, QStringList> MusicInspo::urlArguments(const std::vector<MusicInspo> &list)
{
    std::map<QString, QStringList> arguments;
    for (const Kind kind : {Kind::image, Kind::video, Kind::audio}) {
        QStringList urls;
        for (const MusicInspo &inspo : list) {
            // Skipped entries use up no place: of six pictures with the second failed, the other
            // five are all sent.
            if (inspo.kind == kind && !inspo.failure && inspo.url && urls.size() < kindLimit(kind))
                urls.append(inspo.url->toString(QUrl::FullyEncoded));
        }
        if (!urls.isEmpty())
            arguments.emplace(rawValue(kind) + QStringLiteral("_urls"), urls);
    }
    return arguments;
}

QString MusicInspo::filmScorePrompt(const QString &title, const std::optional<QString> &summary)
{
    QString prompt = mcp::fillFormat(mcp::clientText("A film score for \"%@\""), {title});
    if (summary && !summary->isEmpty())
        prompt += QStringLiteral(": ") + graphemePrefix(*summary, kFilmSummaryLength);
    return prompt;
}

std::vector<QUrl> evenlySpaced(const std::vector<QUrl> &items, qsizetype count)
{
    const auto n = qsizetype(items.size());
    // The order of these early returns matters. Past them the list holds more than `count` items
    // and `count` is at least 2, so front() never meets an empty list and the division by count -
    // 1 never has a zero divisor.
    if (count >= n)
        return items;
    if (count <= 0)
        return {};
    if (count == 1)
        return {items.front()};
    std::vector<QUrl> picked;
    picked.reserve(size_t(count));
    // Six items and a count of 3 give 0, 2.5 and 5, so positions 0, 3 and 5 are picked. As `count`
    // is below n, the step is greater than 1 and no position comes up twice.
    for (qsizetype i = 0; i < count; ++i) {
        // std::round rounds halves away from zero.
        const auto position = qsizetype(std::round(double(i) * double(n - 1) / double(count - 1)));
        picked.push_back(items[size_t(position)]);
    }
    return picked;
}

} // namespace tessary
