#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tessary {

// One credit movement of the account: negative credits were spent, zero or more were added.
struct SpendingEntry {
    QString id;
    QDateTime date;
    QString title;
    QString kind;
    double credits = 0;
    std::optional<qint64> count;
    std::optional<QString> detail;

    // None unless `json` is an object with readable credits. Never throws.
    [[nodiscard]] static std::optional<SpendingEntry> fromJSON(const JSONValue &json);
    bool operator==(const SpendingEntry &) const = default;
};

struct SpendingHistoryPage {
    std::vector<SpendingEntry> entries;
    // None: the history ends here.
    std::optional<qint64> nextOffset;

    // Unreadable rows left out; entries that are no array give an empty page.
    [[nodiscard]] static SpendingHistoryPage fromJSON(const JSONValue::Object &page);
};

} // namespace tessary
