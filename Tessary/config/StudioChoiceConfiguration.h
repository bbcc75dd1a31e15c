#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QHash>
#include <QString>

#include <optional>

namespace tessary {

// One entry of a choice menu: what is sent, what the menu shows, and an optional second line.
struct StudioChoiceConfiguration {
    QString value;
    QString label;
    std::optional<QString> detail;

    bool operator==(const StudioChoiceConfiguration &) const = default;

    // Strict: `value` and `label` must be strings; `detail` may be absent or null but not another type.
    [[nodiscard]] static StudioChoiceConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

size_t qHash(const StudioChoiceConfiguration &choice, size_t seed = 0);

} // namespace tessary
