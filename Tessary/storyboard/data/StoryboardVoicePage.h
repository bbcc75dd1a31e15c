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

// The flag of a language code's region (of its most likely region for a bare language), as two regional-indicator
// symbols; the empty text when there is no two-letter region.
[[nodiscard]] QString languageRegionFlag(const QString &languageCode);

} // namespace tessary
