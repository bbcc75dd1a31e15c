#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"

#include <QString>

namespace tessary {

// What delete_account's first call answers: the e-mail, the credits lost and the service's lines on what goes.
// Never throws on outside data.
[[nodiscard]] AccountDeletionTerms accountDeletionTermsFromJSON(const JSONValue::Object &answer);

// What a content report is about.
struct ReportTarget {
    enum class Kind { media, message };
    Kind kind = Kind::media;
    QString id;
    bool operator==(const ReportTarget &) const = default;
};

// The arguments of report_content: the reason, media_id or message_id, and the details trimmed and cut to their
// first 1000 characters as a person counts them, only when something is left.
[[nodiscard]] JSONValue::Object reportContentArguments(const ReportTarget &target, const QString &reason,
    const QString &details);

} // namespace tessary
