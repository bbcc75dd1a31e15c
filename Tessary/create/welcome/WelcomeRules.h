#pragma once

// The decisions of the welcome sign-in screens, apart from any widget: the e-mail test, the steps, the password
// length of a new account, where "Continue with Google" is offered, the fixed failure texts, the terms line and the
// language picker's list.
#include "Tessary/config/AppLanguage.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace tessary {

// The sign-in step on show: the e-mail, the password of an existing account, or a new account's password.
enum class WelcomeStep { email, password, create };

// The shortest new password, counted in characters as the person sees them.
inline constexpr int kNewPasswordMinimumLength = 6;

// The address with white space and line breaks trimmed at both ends.
[[nodiscard]] QString trimmedEmail(const QString &email);
// The trimmed address is something without "@" or white space, "@", a domain with a full stop, the same rule for
// each part.
[[nodiscard]] bool isEmailValid(const QString &email);
// The step after the e-mail check: the password of the account that uses the e-mail, else a new one.
[[nodiscard]] WelcomeStep stepAfterEmailCheck(bool accountExists);
// "Sign in" (any password) or "Create account" (at least kNewPasswordMinimumLength characters) may be pressed.
[[nodiscard]] bool canSubmitPassword(WelcomeStep step, const QString &password);

// What submitting the password does.
enum class PasswordSubmission { ignored, tooShort, send };
[[nodiscard]] PasswordSubmission passwordSubmission(WelcomeStep step, const QString &password, bool connecting);

// Google sign-in is offered unless the site in use is the regional one or the interface language is Russian.
[[nodiscard]] bool googleOffered(bool regionalSite, const QString &interfaceLanguage);

// The five fixed failure texts (English keys of the application's tables).
inline constexpr char kSignedInButNotConnectedText[] =
    "Sign-in succeeded, but your workspace couldn't connect. Try connecting again. If the problem continues, sign in "
    "again.";
inline constexpr char kCredentialsWithGoogleText[] =
    "We couldn't sign you in. Check your email and password, or continue with Google.";
inline constexpr char kCredentialsWithResetText[] =
    "We couldn't sign you in. Check your email and password, or reset the password.";
inline constexpr char kNetworkFailureText[] =
    "We couldn't reach Vemaris. Check your internet connection and try again.";
inline constexpr char kGenericFailureText[] =
    "Sign-in couldn't finish. Please try again. If it keeps happening, contact support.";

// A failure message as the screen shows it: the connection text once signed in; a new account's plain-language
// refusal as it came; otherwise the credentials, network or generic text in the interface language.
// `googleOffered` picks the credentials text's advice.
[[nodiscard]] QString errorText(const QString &message, bool signedIn, bool creating, bool googleOffered);
// The text is the generic failure text in the interface language (which offers the support link).
[[nodiscard]] bool isGenericFailure(const QString &text);

// One run of the terms line: plain text, or a linked name.
struct TermsLinePart {
    QString text;
    std::optional<QUrl> link;
    bool operator==(const TermsLinePart &) const = default;
};
// The filled sentence cut at the first occurrence of each name (a name missing from a translation stays plain).
[[nodiscard]] std::vector<TermsLinePart> termsLineParts(const QString &sentence, const QString &termsName,
    const QUrl &termsURL, const QString &policyName, const QUrl &policyURL);
// The parts as rich text: every text escaped, the links in `linkColor` (a "#rrggbb" name).
[[nodiscard]] QString termsLineHTML(const std::vector<TermsLinePart> &parts, const QString &linkColor);

// The password reset sends only an address with an "@" (the trimmed address is tested and sent).
[[nodiscard]] bool canRequestPasswordReset(const QString &email, bool sending);

// The language picker: the choice of the interface language (exact id, else one id a prefix of the other), and
// the choices a query finds (all for a query of only spaces and tabs; else by either name, ignoring case, or by
// the id's start).
[[nodiscard]] std::optional<AppLanguageChoice> currentLanguageChoice(const std::vector<AppLanguageChoice> &choices,
    const QString &current);
[[nodiscard]] std::vector<AppLanguageChoice> filteredLanguageChoices(const std::vector<AppLanguageChoice> &choices,
    const QString &query);
// The interface language is written right to left.
[[nodiscard]] bool isRightToLeftLanguage(const QString &language);

} // namespace tessary
