#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardVoice.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace tessary {

// The filters the voice catalogue offers.
struct VoiceFacets {
    struct Option {
        QString code; // never empty
        QString label;
        std::optional<qint64> count;

        bool operator==(const Option &) const = default;
    };

    std::vector<Option> languages;
    std::vector<Option> genders;
    std::vector<Option> accents;

    // The options of one facet list of the facets object; never fails.
    static std::vector<Option> optionList(const JSONValue::Object &facets, QStringView key);

    bool operator==(const VoiceFacets &) const = default;
};

// One page of the voice catalogue.
struct StoryboardVoicePage {
    std::vector<StoryboardVoice> voices;
    std::optional<qint64> nextOffset;
    std::optional<VoiceFacets> facets; // none differs from three empty lists

    static StoryboardVoicePage fromJSON(const JSONValue::Object &page);

    bool operator==(const StoryboardVoicePage &) const = default;
};

// The flag of a language code's region, as two regional-indicator symbols: the region subtag written in the code
// itself ("en-GB", "pt_BR"), or for a code without one the language's most likely region ("de" -> Germany); the
// empty text when there is no two-letter region ("es-419") or the code is no language code.
[[nodiscard]] QString languageRegionFlag(const QString &languageCode);

// Every character of a region code moved to its regional-indicator symbol (the code point plus 127397, so "A" gives
// U+1F1E6); a result beyond U+10FFFF is left out. Checks neither the length nor that the characters are letters.
[[nodiscard]] QString regionFlag(const QString &region);

} // namespace tessary
