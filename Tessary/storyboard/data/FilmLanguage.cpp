/*
 * Works out which film languages can be offered, how each is shown and which one is chosen at
 * first. The choices come from the "language" property in a creation tool's input schema, or from
 * a built-in table when no such tool lists any codes. The codes of those choices are then matched
 * against the user's preferred tags, from an exact match to a looser one, with English and then
 * the first choice as fallbacks. The functions keep no state besides constant tables.
 */
#include "Tessary/storyboard/data/FilmLanguage.h"

#include <QLocale>

#include <algorithm>
#include <array>

namespace tessary {

namespace {

// Gives null both for a value that is not an object and for a missing key. The pointer refers into
// `value` and lives no longer than it does.
const JSONValue *member(const JSONValue &value, const char *key)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return nullptr;
    const auto found = object->find(QString::fromLatin1(key));
    return found == object->end() ? nullptr : &found->second;
}

// The "language" property of a tool's input schema, when the schema has one.
const JSONValue *languageProperty(const MCPTool &tool)
{
    // Both levels must be objects, so a caller that gets a pointer can look up members in it
    // directly.
    const JSONValue *properties = member(tool.inputSchema, "properties");
    if (!properties || !properties->asObject())
        return nullptr;
    const JSONValue *language = member(*properties, "language");
    return language && language->asObject() ? language : nullptr;
}

QStringList codesOf(const JSONValue &language)
{
    const JSONValue *list = member(language, "x-enum-suggestions");
    // The fallback to "enum" depends on the suggestions being absent or not an array, not on their
    // length. Elements that give no plain text are skipped, and the schema's order is kept, which
    // matters because match and preferred favour earlier codes.
    if (!list || !list->asArray())
        list = member(language, "enum");
    QStringList codes;
    if (!list || !list->asArray())
        return codes;
    for (const JSONValue &element : *list->asArray()) {
        if (std::optional<QString> code = element.plainText())
            codes.append(*code);
    }
    return codes;
}

} // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. It mixes bare codes such as "de" with regional ones such as "fr-FR"; match copes
// with both.
const QList<FilmLanguage> &FilmLanguage::builtIn()
{
    static const QList<FilmLanguage> languages{
        {QStringLiteral("ar-SA"), QStringLiteral("العربية (Arabic)")},
        {QStringLiteral("bg"), QStringLiteral("Български (Bulgarian)")},
        {QStringLiteral("zh"), QStringLiteral("中文 (Chinese)")},
        {QStringLiteral("hr"), QStringLiteral("Hrvatski (Croatian)")},
        {QStringLiteral("cs"), QStringLiteral("Čeština (Czech)")},
        {QStringLiteral("da"), QStringLiteral("Dansk (Danish)")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands (Dutch)")},
        {QStringLiteral("en-US"), QStringLiteral("English (US)")},
        {QStringLiteral("en-GB"), QStringLiteral("English (UK)")},
        {QStringLiteral("fil"), QStringLiteral("Filipino")},
        {QStringLiteral("fi"), QStringLiteral("Suomi (Finnish)")},
        {QStringLiteral("fr-FR"), QStringLiteral("Français (French)")},
        {QStringLiteral("de"), QStringLiteral("Deutsch (German)")},
        {QStringLiteral("el"), QStringLiteral("Ελληνικά (Greek)")},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी (Hindi)")},
        {QStringLiteral("id"), QStringLiteral("Bahasa Indonesia")},
        {QStringLiteral("it"), QStringLiteral("Italiano (Italian)")},
        {QStringLiteral("ja"), QStringLiteral("日本語 (Japanese)")},
        {QStringLiteral("ko"), QStringLiteral("한국어 (Korean)")},
        {QStringLiteral("ms"), QStringLiteral("Bahasa Melayu (Malay)")},
        {QStringLiteral("pl"), QStringLiteral("Polski (Polish)")},
        {QStringLiteral("pt-BR"), QStringLiteral("Português (Brasil)")},
        {QStringLiteral("pt-PT"), QStringLiteral("Português (Portugal)")},
        {QStringLiteral("ro"), QStringLiteral("Română (Romanian)")},
        {QStringLiteral("ru"), QStringLiteral("Русский (Russian)")},
        {QStringLiteral("sk"), QStringLiteral("Slovenčina (Slovak)")},
        {QStringLiteral("es-ES"), QStringLiteral("Español (España)")},
        {QStringLiteral("es-MX"), QStringLiteral("Español (México)")},
        {QStringLiteral("sv"), QStringLiteral("Svenska (Swedish)")},
        {QStringLiteral("ta"), QStringLiteral("தமிழ் (Tamil)")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe (Turkish)")},
        {QStringLiteral("uk"), QStringLiteral("Українська (Ukrainian)")},
        {QStringLiteral("uz"), QStringLiteral("O'zbek (Uzbek)")},
    };
    return languages;
}

QList<FilmLanguage> FilmLanguage::options(const QList<MCPTool> &tools)
{
    // Order of preference: the first tool that yields any codes supplies the whole list, and lists
    // are not merged. A tool that is absent, has no language object or lists no codes passes the
    // turn to the next name.
    static const std::array<QString, 2> names{QStringLiteral("create_film"), QStringLiteral("create_storyboard")};
    for (const QString &name : names) {
        const auto tool = std::find_if(tools.cbegin(), tools.cend(), [&](const MCPTool &each) { return each.name == name; });
        if (tool == tools.cend())
            continue;
        const JSONValue *language = languageProperty(*tool);
        if (!language)
            continue;
        const QStringList codes = codesOf(*language);
        if (codes.isEmpty())
            continue;
        const JSONValue *labels = member(*language, "x-enum-labels");
        QList<FilmLanguage> options;
        for (const QString &code : codes) {
            // A code without a text label gets the code itself as its label, which name()
            // recognises as unlabelled and replaces with a readable name.
            std::optional<QString> label;
            if (const JSONValue::Object *table = labels ? labels->asObject() : nullptr) {
                const auto entry = table->find(code);
                if (entry != table->end())
                    label = entry->second.stringValue();
            }
            options.append({code, label.value_or(code)});
        }
        return options;
    }
    return builtIn();
}

QString FilmLanguage::name(const FilmLanguage &language)
{
    if (!language.label.isEmpty() && language.label != language.code)
        return language.label;
    // A bare code is named in the interface's language (its texts are English), as the rest of the sheet reads.
    const QLocale locale(language.code);
    // QLocale falls back to the C locale for a tag it does not know; the raw code is then shown
    // instead of the name "C".
    if (locale.language() == QLocale::C || language.code.isEmpty())
        return language.code;
    // QLocale fills in a likely territory even for a bare code, so the region is added by looking
    // at the tag and not at the locale: "de" becomes "German", "pt-BR" becomes "Portuguese
    // (Brazil)".
    QString named = QLocale::languageToString(locale.language());
    // A region only where the tag names one.
    if (language.code.contains(u'-') || language.code.contains(u'_'))
        named += QStringLiteral(" (%1)").arg(QLocale::territoryToString(locale.territory()));
    return named;
}

// Three passes, each over all codes: the full tag, then its base language alone, then the first
// regional code of that base. Against the built-in table "de-AT" ends at "de" in the second pass,
// and "fr-CA" at "fr-FR" in the third. The result is spelled as in `codes`, not as in the tag, so
// it can be compared with the options.
std::optional<QString> FilmLanguage::match(const QString &tag, const QStringList &codes)
{
    for (const QString &code : codes) {
        if (code.compare(tag, Qt::CaseInsensitive) == 0)
            return code;
    }
    QString base = tag.toLower();
    // Takes the first piece that is not empty, so a stray leading dash does not hide the language:
    // "-de" gives "de".
    for (const QString &piece : tag.split(u'-')) {
        if (!piece.isEmpty()) {
            base = piece.toLower();
            break;
        }
    }
    if (base.isEmpty())
        return std::nullopt;
    for (const QString &code : codes) {
        if (code.toLower() == base)
            return code;
    }
    // The dash belongs to the prefix; without it "fi" would also accept "fil", a different
    // language.
    const QString prefix = base + u'-';
    for (const QString &code : codes) {
        if (code.toLower().startsWith(prefix))
            return code;
    }
    return std::nullopt;
}

QString FilmLanguage::preferred(const QList<FilmLanguage> &options, const QStringList &preferredTags)
{
    QStringList codes;
    for (const FilmLanguage &option : options)
        codes.append(option.code);
    // The user's order outranks the quality of the match: with "fr-CA" before "de" and the
    // built-in table the result is "fr-FR", although "de" would match exactly.
    for (const QString &tag : preferredTags) {
        if (std::optional<QString> code = match(tag, codes))
            return *code;
    }
    if (std::optional<QString> code = match(QStringLiteral("en-US"), codes))
        return *code;
    if (std::optional<QString> code = match(QStringLiteral("en"), codes))
        return *code;
    // With no options at all the result is still a usable code, "en".
    return codes.isEmpty() ? QStringLiteral("en") : codes.first();
}

} // namespace tessary
