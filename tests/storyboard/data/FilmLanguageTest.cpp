// The film languages a workspace's server offers, and the one preselected for the person's languages.
#include "Tessary/storyboard/data/FilmLanguage.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// Fills in only the name and the input schema; every other field of the tool keeps its default, so
// the cases below can depend on these two alone.
MCPTool tool(const char *name, const char *schema)
{
    MCPTool made;
    made.name = QString::fromLatin1(name);
    // The schema is handed over as raw JSON text and parsed here, so a typing mistake in a case's
    // literal would surface as a wrong list of options and not as a compile error.
    made.inputSchema = JSONValue::parse(QByteArray(schema));
    return made;
}

// Keeps the order of the options, which matters because the choice of a preferred language can
// fall back to the first one. It lets the built-in list be used in a table whose rows hold plain
// codes.
QStringList codes(const QList<FilmLanguage> &options)
{
    QStringList result;
    for (const FilmLanguage &option : options)
        result.append(option.code);
    return result;
}

// Each row gives a set of tools and the exact list expected, order and labels included. The
// built-in list is the last resort, used when no tool yields a single usable language.
TEST(FilmLanguage, OptionsComeFromTheFilmToolThenTheStoryboardToolElseTheBuiltInList)
{
    // Only one of the two codes has a label here, so the same tool covers both outcomes: "nl"
    // becomes "Nederlands", while "fr-FR" has to stand as its own label.
    const MCPTool storyboard = tool("create_storyboard",
        R"({"properties": {"language": {"x-enum-suggestions": ["nl", "fr-FR"], "x-enum-labels": {"nl": "Nederlands"}}}})");
    struct Case {
        const char *name;
        QList<MCPTool> tools;
        QList<FilmLanguage> expected;
    };
    const QList<FilmLanguage> fromStoryboard{{QStringLiteral("nl"), QStringLiteral("Nederlands")},
                                             {QStringLiteral("fr-FR"), QStringLiteral("fr-FR")}};
    // An empty list, or one holding only objects, counts as no answer and the search moves on. In
    // "film tool first" the storyboard tool comes earlier in the list and still loses, so
    // precedence goes by tool name and not by position. The enum is read when the suggestions are
    // a plain string; its duplicates stay and the number 7 becomes the text "7".
    const std::vector<Case> cases{
        {"no tool", {}, FilmLanguage::builtIn()},
        {"film tool without a language property",
            {tool("create_film", R"({"properties": {"title": {"type": "string"}}})")}, FilmLanguage::builtIn()},
        {"suggestions all objects", {tool("create_film", R"({"properties": {"language": {"x-enum-suggestions": [{}, {"a": 1}]}}})")},
            FilmLanguage::builtIn()},
        {"empty film list falls through", {tool("create_film", R"({"properties": {"language": {"x-enum-suggestions": []}}})"), storyboard},
            fromStoryboard},
        {"film tool first",
            {storyboard, tool("create_film", R"({"properties": {"language": {"x-enum-suggestions": ["de"], "x-enum-labels": {"de": "Deutsch"}}}})")},
            {{QStringLiteral("de"), QStringLiteral("Deutsch")}}},
        {"enum when suggestions are not a list",
            {tool("create_film", R"({"properties": {"language": {"x-enum-suggestions": "de", "enum": ["it", "it", 7]}}})")},
            {{QStringLiteral("it"), QStringLiteral("it")}, {QStringLiteral("it"), QStringLiteral("it")},
                {QStringLiteral("7"), QStringLiteral("7")}}},
        {"suggestions win over enum",
            {tool("create_film", R"({"properties": {"language": {"x-enum-suggestions": ["sv"], "enum": ["it"]}}})")},
            {{QStringLiteral("sv"), QStringLiteral("sv")}}},
    };
    for (const Case &each : cases)
        EXPECT_EQ(FilmLanguage::options(each.tools), each.expected) << each.name;

    // The size and both ends pin the built-in list, so adding, removing or reordering entries
    // there can require a change here.
    EXPECT_EQ(FilmLanguage::builtIn().size(), 33);
    EXPECT_EQ(FilmLanguage::builtIn().first(), (FilmLanguage{QStringLiteral("ar-SA"), QStringLiteral("العربية (Arabic)")}));
    EXPECT_EQ(FilmLanguage::builtIn().last(), (FilmLanguage{QStringLiteral("uz"), QStringLiteral("O'zbek (Uzbek)")}));
    // A label given as a number is shown as a number.
    const QList<FilmLanguage> numbered = FilmLanguage::options(
        {tool("create_film", R"({"properties": {"language": {"enum": ["xx"], "x-enum-labels": {"xx": 12}}}})")});
    EXPECT_EQ(numbered.first().label, QStringLiteral("12"));
}

// A picker lists languages by name: the label the server or the built-in list gives, else the language and region
// the tag names in the interface's language, never a bare tag where a name can be had.
TEST(FilmLanguage, APickerListsLanguagesByName)
{
    // A label equal to its code counts as no label: "es-ES" labelled "es-ES" gives "Spanish
    // (Spain)", while a real label is shown untouched. An underscore works as a separator too, as
    // "pt_BR" shows, and "7", which names no language, comes back as it is.
    const struct {
        const char *code;
        const char *label;
        const char *name;
    } cases[] = {
        {"nl", "Nederlands", "Nederlands"},
        {"es-ES", "es-ES", "Spanish (Spain)"},
        {"es-ES", "Español (España)", "Español (España)"},
        {"en", "en", "English"},
        {"es-AR", "es-AR", "Spanish (Argentina)"},
        {"pt_BR", "", "Portuguese (Brazil)"},
        {"cy", "cy", "Welsh"},
        {"7", "7", "7"},
    };
    for (const auto &each : cases) {
        // The labels and names hold letters such as ñ and need UTF-8 decoding; the codes are plain
        // ASCII.
        EXPECT_EQ(FilmLanguage::name({QString::fromLatin1(each.code), QString::fromUtf8(each.label)}), QString::fromUtf8(each.name))
            << each.code;
    }
}

TEST(FilmLanguage, ThePreferredOptionFollowsThePersonsLanguages)
{
    // The code doubles as the label because the rows compare codes only.
    const auto options = [](QStringList list) {
        QList<FilmLanguage> result;
        for (const QString &code : list)
            result.append({code, code});
        return result;
    };
    struct Case {
        QStringList options;
        QStringList preferred;
        QString expected;
    };
    // An exact tag beats an earlier option of the same language: "pt-PT" is chosen although
    // "pt-BR" comes first. Otherwise the language part decides, so "fr-CA" finds "fr-FR" and
    // "de-AT" finds "de", and letter case is ignored. The person's later languages are tried
    // before any fallback. With no match an English option is taken, then the first option, and
    // for an empty list plain "en".
    const std::vector<Case> cases{
        {{QStringLiteral("de"), QStringLiteral("en-US")}, {QStringLiteral("de-AT")}, QStringLiteral("de")},
        {{QStringLiteral("en-US"), QStringLiteral("fr-FR")}, {QStringLiteral("fr-CA")}, QStringLiteral("fr-FR")},
        {{QStringLiteral("pt-BR"), QStringLiteral("pt-PT")}, {QStringLiteral("pt-PT")}, QStringLiteral("pt-PT")},
        {codes(FilmLanguage::builtIn()), {QStringLiteral("zh-Hans-CN")}, QStringLiteral("zh")},
        {{QStringLiteral("de"), QStringLiteral("en-US")}, {QStringLiteral("EN")}, QStringLiteral("en-US")},
        {{QStringLiteral("de"), QStringLiteral("en-US")}, {QStringLiteral("en-us")}, QStringLiteral("en-US")},
        {{QStringLiteral("de"), QStringLiteral("en-GB")}, {QStringLiteral("ja"), QStringLiteral("ko")}, QStringLiteral("en-GB")},
        {{QStringLiteral("de"), QStringLiteral("fr-FR")}, {QStringLiteral("ja")}, QStringLiteral("de")},
        {{QStringLiteral("de"), QStringLiteral("fr-FR")}, {QStringLiteral("ja"), QStringLiteral("fr")}, QStringLiteral("fr-FR")},
        {{}, {QStringLiteral("de")}, QStringLiteral("en")},
    };
    for (const Case &each : cases) {
        EXPECT_EQ(FilmLanguage::preferred(options(each.options), each.preferred), each.expected)
            << each.preferred.join(u',').toStdString() << " in " << each.options.join(u',').toStdString();
    }
    // A leading hyphen does not prevent a match.
    EXPECT_EQ(FilmLanguage::match(QStringLiteral("-de"), {QStringLiteral("de")}), QStringLiteral("de"));
    // Unlike the preferred choice, a match has no fallback: an unmatched language gives no value,
    // so a caller can tell a real match from a default.
    EXPECT_EQ(FilmLanguage::match(QStringLiteral("ja"), {QStringLiteral("de")}), std::nullopt);
}

} // namespace
} // namespace tessary
