/*
 * Maps model ids, output modes, language tags and project statuses to the badges, colours, flags
 * and labels shown for them. Each lookup compares against fixed values and ends in a fallback, so
 * an unknown value still gets a result. Labels are kept as keys and go through applicationText on
 * each call, so the tables stay valid when the interface language changes.
 */
#include "Tessary/storyboard/ui/workspace/StoryboardWorkspaceRules.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/data/StoryboardVoicePage.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace tessary {

namespace {

QString text(const char *key)
{
    return applicationText(QString::fromUtf8(key));
}

// Goes through UTF-32 because a code above U+FFFF needs two UTF-16 units and does not fit in one
// QChar.
QString scalar(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

// A palette colour, when set, wins over the plain one, and rows that have it leave the plain
// colour invalid. A row therefore needs one of the two.
struct BadgeRow {
    const char *modelID;
    std::optional<StoryboardColor> paletteColor;
    QColor color;
    const char *vendor;
    const char *tag;
    bool translated;
};

const BadgeRow kBadgeRows[] = {
    {"gemini-3-flash-preview", std::nullopt, QColor(66, 133, 244), "Google", "Fast", true},
    {"gemini-3.1-pro-preview", StoryboardColor::violet, {}, "Google", "Pro", true},
    // A version number, not a word: shown as written.
    {"gemini-3.7-flash", std::nullopt, QColor(6, 182, 212), "Google", "3.7", false},
    {"grok-4-1-fast-reasoning", StoryboardColor::amber, {}, "xAI", "Think", true},
    {"grok-4-1-fast-non-reasoning", std::nullopt, QColor(249, 115, 22), "xAI", "Cheap", true},
    {"gpt-5.4", StoryboardColor::emerald, {}, "OpenAI", "Smart", true},
    {"grok-4.3", std::nullopt, QColor(225, 29, 72), "xAI", "Agents", true},
    {"claude-opus-4-8", std::nullopt, QColor(217, 119, 87), "Anthropic", "Writer", true},
};

// Bare languages and the country whose flag stands for them.
struct LanguageRegion {
    const char *language;
    const char *region;
};

// Languages must be written in lower case, since only the looked-up value is lowered, and regions
// in upper case, since they are passed on as they stand.
const LanguageRegion kLanguageRegions[] = {{"bg", "BG"}, {"zh", "CN"}, {"hr", "HR"}, {"cs", "CZ"}, {"da", "DK"},
    {"nl", "NL"}, {"fil", "PH"}, {"fi", "FI"}, {"de", "DE"}, {"el", "GR"}, {"hi", "IN"}, {"id", "ID"}, {"it", "IT"},
    {"ja", "JP"}, {"ko", "KR"}, {"ms", "MY"}, {"pl", "PL"}, {"ro", "RO"}, {"ru", "RU"}, {"sk", "SK"}, {"sv", "SE"},
    {"ta", "IN"}, {"tr", "TR"}, {"uk", "UA"}, {"uz", "UZ"}, {"en", "US"}, {"es", "ES"}, {"fr", "FR"}, {"pt", "PT"},
    {"ar", "SA"}};

std::optional<QString> regionOfLanguage(const QString &language)
{
    const QString lowered = language.toLower();
    for (const LanguageRegion &row : kLanguageRegions) {
        if (lowered == QLatin1String(row.language))
            return QString::fromLatin1(row.region);
    }
    return std::nullopt;
}

struct StatusRow {
    QStringList statuses;
    const char *label;
    StoryboardColor color;
};

// Built once, on the first call. The statuses must be in lower case to be found, because
// storyboardStatusLabel lowers its input before comparing.
const std::vector<StatusRow> &statusRows()
{
    static const std::vector<StatusRow> rows{
        {{QStringLiteral("exported"), QStringLiteral("completed_export")}, "Exported", StoryboardColor::coral},
        {{QStringLiteral("ready"), QStringLiteral("completed"), QStringLiteral("draft_ready"),
             QStringLiteral("narration_ready"), QStringLiteral("audio_ready")},
            "Ready", StoryboardColor::green},
        {{QStringLiteral("exporting")}, "Exporting", StoryboardColor::blue},
        {{QStringLiteral("generating"), QStringLiteral("processing"), QStringLiteral("generating_scenes"),
             QStringLiteral("generating_audio")},
            "Processing", StoryboardColor::blue},
        {{QStringLiteral("failed"), QStringLiteral("error")}, "Failed", StoryboardColor::red},
    };
    return rows;
}

} // namespace

// Ids must match exactly, including case. An unknown model gets coral with an empty vendor and
// tag.
ChatModelBadge chatModelBadge(const QString &modelID)
{
    for (const BadgeRow &row : kBadgeRows) {
        if (modelID != QLatin1String(row.modelID))
            continue;
        const QColor color = row.paletteColor ? storyboardColor(*row.paletteColor) : row.color;
        const QString tag = row.translated ? text(row.tag) : QString::fromLatin1(row.tag);
        return {color, QString::fromLatin1(row.vendor), tag};
    }
    return {StoryboardPalette::coral(), QString(), QString()};
}

// The comparison is case-sensitive, so "Video" falls through to coral like an unknown mode.
QColor voiceModeColor(const QString &outputMode)
{
    if (outputMode == QLatin1String("video"))
        return StoryboardPalette::indigo();
    if (outputMode == QLatin1String("video_voiceover"))
        return StoryboardPalette::purple();
    if (outputMode == QLatin1String("voiceover"))
        return StoryboardPalette::leafGreen();
    if (outputMode == QLatin1String("voice_first"))
        return StoryboardPalette::amber();
    if (outputMode == QLatin1String("first_last_frame"))
        return StoryboardPalette::pink();
    return StoryboardPalette::coral();
}

QString languageFlag(const QString &tag)
{
    // Tested before the split, since "auto" is not in the language table and would otherwise end
    // as the globe.
    if (tag == QLatin1String("auto"))
        return scalar(kMagnifyingGlass);
    // "en" has one piece and takes US from the table, while "pt-br" gives BR from its second
    // piece. Later pieces are not looked at: "zh-Hant-TW" yields HANT, which is not two characters
    // long and becomes the globe. A tag made only of hyphens leaves no pieces.
    const QStringList pieces = tag.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return scalar(kGlobe);
    QString region;
    if (pieces.size() == 1) {
        const std::optional<QString> usual = regionOfLanguage(pieces.first());
        if (!usual)
            return scalar(kGlobe);
        region = *usual;
    } else {
        region = pieces.at(1).toUpper();
    }
    // Counted in characters, not UTF-16 units.
    if (region.toUcs4().size() != 2)
        return scalar(kGlobe);
    return regionFlag(region);
}

StoryboardStatusLabel storyboardStatusLabel(const QString &status)
{
    // "Completed" is lowered and found in the Ready row. A status in no row is shown as a draft.
    const QString lowered = status.toLower();
    for (const StatusRow &row : statusRows()) {
        if (row.statuses.contains(lowered))
            return {text(row.label), row.color};
    }
    return {text("Draft"), StoryboardColor::grey};
}

SectionHeaderTile sectionHeaderTile(qreal size)
{
    // The other two measures grow with the size: 40 gives 12 and 17.6.
    return {size, 0.3 * size, 0.44 * size};
}

} // namespace tessary
