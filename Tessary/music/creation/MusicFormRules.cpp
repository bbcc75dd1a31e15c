/*
 * Derives from a music tool's input schema which choices the form can offer, and limits, reads and
 * formats the texts of its fields. The yes-or-no tests take the property map that schemaProperties
 * returns and look only at whether a name is present in it. Nothing here keeps state apart from
 * two constant lists, so the functions can be called in any order.
 */
#include "Tessary/music/creation/MusicFormRules.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/platform/TextForms.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

const JSONValue::Object *propertiesOf(const MCPTool &tool)
{
    return tool.inputSchema[u"properties"].asObject();
}

} // namespace

JSONValue::Object schemaProperties(const std::optional<MCPTool> &tool)
{
    const JSONValue::Object *properties = tool ? propertiesOf(*tool) : nullptr;
    return properties ? *properties : JSONValue::Object();
}

// Keeps two cases apart that schemaProperties merges: none means there is no tool, an empty map
// means a tool whose schema lists no properties.
std::optional<JSONValue::Object> soundSchemaProperties(const std::optional<MCPTool> &tool)
{
    if (!tool)
        return std::nullopt;
    return schemaProperties(tool);
}

std::vector<MusicMode> availableModes(const JSONValue::Object &musicProperties)
{
    // Simple and sounds are offered whatever the schema says. A map with "style" gives simple,
    // advanced, sounds; an empty one gives simple, sounds.
    std::vector<MusicMode> modes{MusicMode::simple};
    if (musicProperties.contains(QStringLiteral("lyrics")) || musicProperties.contains(QStringLiteral("style")))
        modes.push_back(MusicMode::advanced);
    modes.push_back(MusicMode::sounds);
    return modes;
}

MusicMode ensureAvailableMode(MusicMode current, const std::vector<MusicMode> &modes)
{
    // Simple can serve as the fallback because availableModes puts it in every list it returns.
    return std::find(modes.begin(), modes.end(), current) != modes.end() ? current : MusicMode::simple;
}

bool takesVoice(const JSONValue::Object &musicProperties, bool serviceListsVoices)
{
    return serviceListsVoices && musicProperties.contains(QStringLiteral("persona_id"));
}

bool takesInspo(const JSONValue::Object &musicProperties, MusicInspo::Kind kind)
{
    return musicProperties.contains(rawValue(kind) + QStringLiteral("_urls"));
}

bool takesAnyInspo(const JSONValue::Object &musicProperties)
{
    return takesInspo(musicProperties, MusicInspo::Kind::image) || takesInspo(musicProperties, MusicInspo::Kind::video)
        || takesInspo(musicProperties, MusicInspo::Kind::audio);
}

bool hasMoreOptions(const JSONValue::Object &musicProperties)
{
    for (const char *name : {"vocal_gender", "weirdness_constraint", "style_weight", "negative_tags"}) {
        if (musicProperties.contains(QString::fromLatin1(name)))
            return true;
    }
    return false;
}

QString limitedText(const QString &text, int limit)
{
    // The limit counts graphemes, so an emoji made of several code units counts as one and is not
    // cut in half.
    return graphemeCount(text) > limit ? graphemePrefix(text, limit) : text;
}

int textCount(const QString &text)
{
    return int(graphemeCount(text));
}

const QStringList &styleSuggestions()
{
    static const QStringList suggestions{QStringLiteral("dark orchestral"), QStringLiteral("chill"),
        QStringLiteral("rap hip hop"), QStringLiteral("soft vocals"), QStringLiteral("synthwave"),
        QStringLiteral("lo-fi"), QStringLiteral("cinematic"), QStringLiteral("acoustic guitar"),
        QStringLiteral("indie pop"), QStringLiteral("epic choir"), QStringLiteral("jazz piano"),
        QStringLiteral("ambient")};
    return suggestions;
}

bool isStyleChosen(const QString &styles, const QString &suggestion)
{
    // Case is ignored, so a typed "Jazz Piano" marks "jazz piano" as chosen.
    return styles.contains(suggestion, Qt::CaseInsensitive);
}

std::optional<QString> stylesAdding(const QString &styles, const QString &suggestion)
{
    const QString trimmed = styles.trimmed();
    const QString added = trimmed.isEmpty() ? suggestion : trimmed + QStringLiteral(", ") + suggestion;
    // The joined text is measured, separator included: "chill" and "synthwave" make "chill,
    // synthwave", 16 graphemes. A text over the limit is refused whole, not shortened.
    if (graphemeCount(added) > kStylesLimit)
        return std::nullopt;
    return added;
}

const QStringList &vocalGenderOptions()
{
    static const QStringList options{QStringLiteral("m"), QStringLiteral("f")};
    return options;
}

QString vocalGenderLabel(const JSONValue::Object &musicProperties, const QString &option,
    const std::function<QString(const QString &)> &localize)
{
    // Calling an empty std::function throws, so without a translator the text is used as it is.
    const auto translated = [&](const QString &text) { return localize ? localize(text) : text; };
    const auto property = musicProperties.find(QStringLiteral("vocal_gender"));
    if (property != musicProperties.end()) {
        const JSONValue &entry = property->second[u"x-enum-labels"][option];
        // A text as it is, a number as the language writes it, a flag as "true" or "false".
        if (const std::optional<QString> label = entry.stringValue())
            return translated(*label);
    }
    return translated(option == u"m" ? QStringLiteral("Male") : QStringLiteral("Female"));
}

QString percentText(double value)
{
    // Converting NaN or an infinity to an integer is undefined, so they are answered before the
    // cast.
    if (!std::isfinite(value))
        return QStringLiteral("0%");
    // Rounding comes before the cast, which cuts off decimals: 0.29 * 100 is slightly below 29 in
    // a double and would otherwise show as 28%.
    return QString::number(qint64(std::round(value * 100))) + u'%';
}

QString tempoText(const std::optional<qint64> &tempo)
{
    return tempo ? QString::number(*tempo) : QString();
}

// The first member of the result tells whether the entry is acceptable, the second holds the
// tempo. A text without digits is acceptable and means no tempo; a number outside the limits is
// refused and not moved to the nearest one.
TempoEntry tempoFromText(const QString &text)
{
    QString digits;
    for (const QChar character : text) {
        // Other characters are skipped and digits after the third ignored, so "1a2b05" reads as
        // 120 and the number cannot overflow. Digits of other scripts are turned into ASCII ones,
        // which toLongLong needs.
        if (character.isDigit() && digits.size() < 3)
            digits.append(QChar(u'0' + character.digitValue()));
    }
    if (digits.isEmpty())
        return {true, std::nullopt};
    const qint64 tempo = digits.toLongLong();
    if (tempo < kLowestTempo || tempo > kHighestTempo)
        return {false, std::nullopt};
    return {true, tempo};
}

} // namespace tessary
