#include "Tessary/storyboard/data/StoryboardVoicePage.h"

#include "Tessary/storyboard/data/StoryboardReading.h"

#include <QLocale>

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

QString languageRegionFlag(const QString &languageCode)
{
    // QLocale("") would be the system's locale, not "no language".
    if (languageCode.trimmed().isEmpty())
        return {};
    // QLocale fills a bare language with its most likely territory ("de" -> Germany). A text it cannot read gives
    // the C locale, which has no territory.
    const QLocale locale(languageCode);
    if (locale.language() == QLocale::C || locale.territory() == QLocale::AnyTerritory)
        return {};
    const QString region = QLocale::territoryToCode(locale.territory());
    if (region.size() != 2)
        return {};
    QString flag;
    for (const QChar letter : region.toUpper()) {
        if (letter < u'A' || letter > u'Z')
            continue; // would not be a regional indicator
        const char32_t indicator = char32_t(letter.unicode()) + 127397;
        flag += QString::fromUcs4(&indicator, 1);
    }
    return flag;
}

} // namespace tessary
