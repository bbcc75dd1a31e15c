/*
 * Holds the decisions behind the sign-in view and the language picker as functions that keep no
 * state between calls, so each answer follows from the arguments and, for the failure texts, from
 * the interface language. The view asks the same rules twice, once to enable a button and once
 * when the action runs, because the Return key does not go through the button. The terms line
 * takes two steps: termsLineParts cuts the sentence into runs, and termsLineHTML turns these into
 * escaped rich text.
 */
#include "Tessary/create/welcome/WelcomeRules.h"

#include "Tessary/platform/TextForms.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace tessary {

namespace {

// The search is case-sensitive, so the caller passes lower-case text and the markers have to be
// written in lower case.
bool containsAny(const QString &lowered, std::initializer_list<const char *> markers)
{
    return std::any_of(markers.begin(), markers.end(),
        [&](const char *marker) { return lowered.contains(QLatin1String(marker)); });
}

QString localized(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

} // namespace

QString trimmedEmail(const QString &email)
{
    return email.trimmed();
}

bool isEmailValid(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(trimmedEmail(email)).hasMatch();
}

WelcomeStep stepAfterEmailCheck(bool accountExists)
{
    return accountExists ? WelcomeStep::password : WelcomeStep::create;
}

bool canSubmitPassword(WelcomeStep step, const QString &password)
{
    switch (step) {
    case WelcomeStep::create:
        return graphemeCount(password) >= kNewPasswordMinimumLength;
    case WelcomeStep::password:
        return !password.isEmpty();
    case WelcomeStep::email:
        break;
    }
    return false;
}

// The order of the tests decides the answer. A running connection comes first, so a repeated
// Return does nothing. An empty new password counts 0 characters, fewer than 6, and is answered
// with tooShort, while an empty password for an existing account is ignored.
PasswordSubmission passwordSubmission(WelcomeStep step, const QString &password, bool connecting)
{
    if (connecting || step == WelcomeStep::email)
        return PasswordSubmission::ignored;
    if (step == WelcomeStep::create && graphemeCount(password) < kNewPasswordMinimumLength)
        return PasswordSubmission::tooShort;
    if (password.isEmpty())
        return PasswordSubmission::ignored;
    return PasswordSubmission::send;
}

bool googleOffered(bool regionalSite, const QString &interfaceLanguage)
{
    // Tests the start of the id, so "ru" and "ru-RU" both count.
    return !regionalSite && !interfaceLanguage.toLower().startsWith(QLatin1String("ru"));
}

// The tests run from the most to the least specific. For a new account "This email is taken" is
// returned as it came, while "HTTP 401" holds the marker "http", falls through to the next test
// and becomes the credentials text. An empty message ends at the generic text.
QString errorText(const QString &message, bool signedIn, bool creating, bool google)
{
    if (signedIn)
        return localized(kSignedInButNotConnectedText);
    const QString lowered = message.toLower();
    // A new account's refusal in the service's own words, unless it reads like a transport or protocol failure.
    if (creating && !message.isEmpty()
        && !containsAny(lowered, {"network", "offline", "timed out", "http", "{", "status"}))
        return message;
    if (containsAny(lowered, {"401", "invalid_credentials", "incorrect"}))
        return localized(google ? kCredentialsWithGoogleText : kCredentialsWithResetText);
    if (containsAny(lowered, {"network", "offline", "timed out"}))
        return localized(kNetworkFailureText);
    return localized(kGenericFailureText);
}

bool isGenericFailure(const QString &text)
{
    // Compares with the text in the language of the moment, so the text has to come from errorText
    // in that same language.
    return text == localized(kGenericFailureText);
}

// With "Agree to Terms and Privacy Policy." the names are found at 9 (length 5) and 19 (length
// 14), which gives five parts: "Agree to ", "Terms", " and ", "Privacy Policy" and ".". Joined
// together, the parts give the sentence back unchanged.
std::vector<TermsLinePart> termsLineParts(const QString &sentence, const QString &termsName, const QUrl &termsURL,
    const QString &policyName, const QUrl &policyURL)
{
    struct Found {
        qsizetype at;
        qsizetype length;
        QUrl link;
    };
    std::vector<Found> found;
    const auto find = [&](const QString &name, const QUrl &url) {
        if (name.isEmpty())
            return;
        const qsizetype at = sentence.indexOf(name);
        if (at < 0)
            return;
        // A name inside the other's linked range stays plain.
        for (const Found &other : found) {
            // Two ranges overlap when each starts before the other ends. Ranges that merely touch
            // are both kept.
            if (at < other.at + other.length && other.at < at + name.size())
                return;
        }
        found.push_back({at, name.size(), url});
    };
    find(termsName, termsURL);
    find(policyName, policyURL);
    // A translation may name the policy before the terms, and the cutting below needs the ranges
    // in reading order.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.at < b.at; });

    std::vector<TermsLinePart> parts;
    qsizetype position = 0;
    for (const Found &each : found) {
        if (each.at > position)
            parts.push_back({sentence.mid(position, each.at - position), std::nullopt});
        parts.push_back({sentence.mid(each.at, each.length), each.link});
        position = each.at + each.length;
    }
    if (position < sentence.size())
        parts.push_back({sentence.mid(position), std::nullopt});
    return parts;
}

QString termsLineHTML(const std::vector<TermsLinePart> &parts, const QString &linkColor)
{
    QString html;
    for (const TermsLinePart &part : parts) {
        const QString text = part.text.toHtmlEscaped();
        if (!part.link) {
            html += text;
            continue;
        }
        // The arg call with three values replaces the markers in one pass. Chained calls would
        // take a "%20" in the encoded address for another marker and spoil the link.
        html += QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: none;\">%3</a>")
                    .arg(part.link->toString(QUrl::FullyEncoded).toHtmlEscaped(), linkColor.toHtmlEscaped(), text);
    }
    return html;
}

bool canRequestPasswordReset(const QString &email, bool sending)
{
    return !sending && trimmedEmail(email).contains(QLatin1Char('@'));
}

std::optional<AppLanguageChoice> currentLanguageChoice(const std::vector<AppLanguageChoice> &choices,
    const QString &current)
{
    for (const AppLanguageChoice &choice : choices) {
        if (choice.id == current)
            return choice;
    }
    // Runs after the search for an exact id has failed, so with "pt" listed before "pt-BR" a
    // current "pt-BR" still gets its own entry. A current "de-AT" falls back to "de".
    for (const AppLanguageChoice &choice : choices) {
        if (current.startsWith(choice.id) || choice.id.startsWith(current))
            return choice;
    }
    return std::nullopt;
}

// Blank means a space or a tab here; other white space stays part of the query. The matches keep
// the order of the given list.
std::vector<AppLanguageChoice> filteredLanguageChoices(const std::vector<AppLanguageChoice> &choices,
    const QString &query)
{
    QString trimmed = query;
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (!trimmed.isEmpty() && isBlank(trimmed.front()))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && isBlank(trimmed.back()))
        trimmed.chop(1);
    if (trimmed.isEmpty())
        return choices;
    const QString lowered = trimmed.toLower();
    std::vector<AppLanguageChoice> found;
    for (const AppLanguageChoice &choice : choices) {
        // The id is compared with the lower-cased query, so "DE" finds the id "de".
        if (choice.native.contains(trimmed, Qt::CaseInsensitive) || choice.english.contains(trimmed, Qt::CaseInsensitive)
            || choice.id.startsWith(lowered))
            found.push_back(choice);
    }
    return found;
}

bool isRightToLeftLanguage(const QString &language)
{
    // QLocale falls back to the C locale for a name it does not know, and that one reads left to
    // right.
    return QLocale(language).textDirection() == Qt::RightToLeft;
}

} // namespace tessary
