#include "Tessary/storyboard/data/StoryboardVoicePage.h"

#include "Tessary/storyboard/data/StoryboardReading.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace tessary {

using namespace storyboardjson;

std::vector<VoiceFacets::Option> VoiceFacets::optionList(const JSONValue::Object &facets, QStringView key)
{
    std::vector<Option> options;
    const JSONValue::Array *elements = arrayMember(facets, key);
    if (!elements)
        return options;
    for (const JSONValue &element : *elements) {
        const JSONValue::Object *object = element.asObject();
        if (!object || object->empty())
            continue;
        const auto code = text(*object, u"code");
        if (!code || code->isEmpty())
            continue;
        options.push_back({*code, text(*object, u"label").value_or(*code), integer(*object, u"count")});
    }
    return options;
}

StoryboardVoicePage StoryboardVoicePage::fromJSON(const JSONValue::Object &object)
{
    StoryboardVoicePage page;
    if (const JSONValue::Array *voices = arrayMember(object, u"voices")) {
        for (const JSONValue &element : *voices) {
            if (auto voice = StoryboardVoice::fromJSON(element))
                page.voices.push_back(std::move(*voice));
        }
    }
    page.nextOffset = integer(object, u"next_offset");
    if (const JSONValue::Object *facets = objectMember(object, u"facets")) {
        page.facets = VoiceFacets{
            VoiceFacets::optionList(*facets, u"languages"),
            VoiceFacets::optionList(*facets, u"genders"),
            VoiceFacets::optionList(*facets, u"accents"),
        };
    }
    return page;
}

namespace {

bool isASCIILetters(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); });
}

bool isASCIIDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The region of a language code as written: "en-GB", "pt_BR", "sr-Latn-RS" and "pt_BR.UTF-8" give the two
// letters; "es-419" gives the area's digits; a code without a region gives the empty text.
struct LanguageCode {
    QString language; // with its script when one is written ("zh-Hant"); empty when the code is not readable
    QString region;
};

LanguageCode splitLanguageCode(const QString &code)
{
    QString text = code.trimmed();
    // A POSIX locale name may carry an encoding or a modifier after the region.
    static const QRegularExpression encodingOrModifier(QStringLiteral("[.@]"));
    const qsizetype suffix = text.indexOf(encodingOrModifier);
    if (suffix >= 0)
        text.truncate(suffix);
    QStringList subtags = text.replace(u'_', u'-').split(u'-');
    LanguageCode result;
    if (subtags.isEmpty() || subtags[0].size() < 2 || subtags[0].size() > 8 || !isASCIILetters(subtags[0]))
        return result;
    result.language = subtags.takeFirst();
    if (!subtags.isEmpty() && subtags[0].size() == 4 && isASCIILetters(subtags[0]))
        result.language += u'-' + subtags.takeFirst();
    if (!subtags.isEmpty()
        && ((subtags[0].size() == 2 && isASCIILetters(subtags[0])) || (subtags[0].size() == 3 && isASCIIDigits(subtags[0]))))
        result.region = subtags[0];
    return result;
}

} // namespace

QString languageRegionFlag(const QString &languageCode)
{
    const LanguageCode code = splitLanguageCode(languageCode);
    if (code.language.isEmpty())
        return {};
    QString region = code.region;
    if (region.isEmpty()) {
        // Only a code without a region asks QLocale, for the language's most likely territory ("de" -> Germany).
        // A language it does not know gives the C locale, which has no territory. QLocale would also replace a
        // region it has no data for with the language's default, so a written region is never taken from it.
        const QLocale locale(code.language);
        if (locale.language() == QLocale::C || locale.territory() == QLocale::AnyTerritory)
            return {};
        region = QLocale::territoryToCode(locale.territory());
    }
    if (region.size() != 2 || !isASCIILetters(region))
        return {};
    return regionFlag(region.toUpper());
}

QString regionFlag(const QString &region)
{
    QString flag;
    for (const char32_t character : region.toUcs4()) {
        const char32_t indicator = character + 127397;
        if (indicator <= 0x10FFFF && (indicator < 0xD800 || indicator > 0xDFFF))
            flag += QString::fromUcs4(&indicator, 1);
    }
    return flag;
}

} // namespace tessary
