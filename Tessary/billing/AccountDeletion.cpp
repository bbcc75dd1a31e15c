/*
 * Converts between the service's JSON and the program's types for deleting an account and
 * reporting content. The terms are read member by member, so one that is absent or unreadable
 * leaves its field at the default and the rest is still read.
 */
#include "Tessary/billing/AccountDeletion.h"

#include "Tessary/billing/AccountReading.h"
#include "Tessary/platform/TextForms.h"

namespace tessary {

namespace {

constexpr qsizetype kReportDetailsLimit = 1000;

std::optional<QString> termText(const JSONValue *value)
{
    return value ? value->stringValue() : std::nullopt;
}

} // namespace

AccountDeletionTerms accountDeletionTermsFromJSON(const JSONValue::Object &answer)
{
    AccountDeletionTerms terms;
    // Gives a pointer into `answer`, null when the key is absent, so nothing is copied during the
    // lookup.
    const auto member = [&answer](const char *key) -> const JSONValue * {
        const auto found = answer.find(QString::fromLatin1(key));
        return found == answer.end() ? nullptr : &found->second;
    };
    terms.email = termText(member("email")).value_or(QString());
    if (const JSONValue *balance = member("balance_credits"))
        terms.balance = accountAmount(*balance);
    // Both a list and a single text are accepted: a list of two texts gives two lines, a lone text
    // gives one. List entries without a text value are skipped.
    if (const JSONValue *deleted = member("what_is_deleted")) {
        if (const JSONValue::Array *lines = deleted->asArray()) {
            for (const JSONValue &line : *lines) {
                if (auto text = line.stringValue())
                    terms.whatIsDeleted.push_back(*text);
            }
        } else if (auto text = deleted->stringValue()) {
            terms.whatIsDeleted.push_back(*text);
        }
    }
    return terms;
}

JSONValue::Object reportContentArguments(const ReportTarget &target, const QString &reason, const QString &details)
{
    JSONValue::Object arguments{{QStringLiteral("reason"), JSONValue(reason)}};
    const QString key = target.kind == ReportTarget::Kind::message ? QStringLiteral("message_id")
                                                                   : QStringLiteral("media_id");
    arguments.insert_or_assign(key, JSONValue(target.id));
    // Trimmed before the cut, so blanks at the start do not use up the limit: 5 blanks and 1000
    // letters keep all 1000 letters. Details of blanks alone leave the key out.
    const QString trimmed = details.trimmed();
    if (!trimmed.isEmpty())
        arguments.insert_or_assign(QStringLiteral("details"), JSONValue(graphemePrefix(trimmed, kReportDetailsLimit)));
    return arguments;
}

} // namespace tessary
