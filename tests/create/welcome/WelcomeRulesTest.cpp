// The welcome's decisions without a screen: the e-mail test, the new password's length in characters as seen, the
// failure texts, where Google is offered, the terms line and the language picker's list.
#include "Tessary/create/welcome/WelcomeRules.h"

#include <gtest/gtest.h>

using namespace tessary;

TEST(WelcomeRules, EmailIsTrimmedThenNeedsOneAtAndADotAfterIt)
{
    struct Case {
        const char *email;
        bool valid;
    } const cases[] = {
        {"ada@example.com", true},
        {"  ada@example.com \n", true},
        {"ada@example", false},
        {"a da@example.com", false},
        {"ada@ex@ample.com", false},
        {"@example.com", false},
        {"", false},
        {"ada@.com", false},
    };
    // EXPECT lets the loop go on after a failing row, and the streamed address tells which row it
    // was.
    for (const Case &c : cases)
        EXPECT_EQ(isEmailValid(QString::fromUtf8(c.email)), c.valid) << c.email;
}

TEST(WelcomeRules, NewPasswordCountsCharactersAsSeenAndSubmissionFollowsTheStep)
{
    // The emoji lies outside the basic plane, so QString stores it as a surrogate pair: 4 letters
    // plus 2 code units give a size of 6, while a reader sees 4 + 1 = 5 characters. Counting with
    // size() would let this password through.
    const QString fiveWithEmoji = QStringLiteral("abcd") + QString::fromUtf8("😀");
    const QString sixWithEmoji = QStringLiteral("abcde") + QString::fromUtf8("😀");
    // Six code units, five characters: not enough for a new account.
    ASSERT_EQ(fiveWithEmoji.size(), 6);
    // Six characters are the limit for a new account, and five fall just short. At the password
    // step any non-empty text will do, because that password already exists and the minimum
    // applies to new ones.
    EXPECT_FALSE(canSubmitPassword(WelcomeStep::create, fiveWithEmoji));
    EXPECT_TRUE(canSubmitPassword(WelcomeStep::create, sixWithEmoji));
    EXPECT_TRUE(canSubmitPassword(WelcomeStep::password, QStringLiteral("x")));
    EXPECT_FALSE(canSubmitPassword(WelcomeStep::password, QString()));

    // passwordSubmission separates two kinds of refusal. A short new password gets tooShort, while
    // an empty one at the password step is ignored, as is a good one when the last argument is
    // true.
    EXPECT_EQ(passwordSubmission(WelcomeStep::create, fiveWithEmoji, false), PasswordSubmission::tooShort);
    EXPECT_EQ(passwordSubmission(WelcomeStep::create, sixWithEmoji, false), PasswordSubmission::send);
    EXPECT_EQ(passwordSubmission(WelcomeStep::create, sixWithEmoji, true), PasswordSubmission::ignored);
    EXPECT_EQ(passwordSubmission(WelcomeStep::password, QString(), false), PasswordSubmission::ignored);
    // A single space is sent: a password is not trimmed, unlike the e-mail address, since spaces
    // may be part of it.
    EXPECT_EQ(passwordSubmission(WelcomeStep::password, QStringLiteral(" "), false), PasswordSubmission::send);

    EXPECT_EQ(stepAfterEmailCheck(true), WelcomeStep::password);
    EXPECT_EQ(stepAfterEmailCheck(false), WelcomeStep::create);
}

// The rows pin an order of precedence. signedIn is looked at first, so "Incorrect email or
// password." gives the connection text with it and a credentials text without it. Next, a new
// account's readable refusal is passed through. Only then is the message sorted into credentials,
// network or generic, with googleOffered choosing between the two credentials texts.
TEST(WelcomeRules, FailureMessagesMapToTheFixedTexts)
{
    const QString connect = QString::fromUtf8(kSignedInButNotConnectedText);
    const QString google = QString::fromUtf8(kCredentialsWithGoogleText);
    const QString reset = QString::fromUtf8(kCredentialsWithResetText);
    const QString network = QString::fromUtf8(kNetworkFailureText);
    const QString generic = QString::fromUtf8(kGenericFailureText);
    // The first four fields are errorText's arguments in their order. Rows that share a message
    // differ in the flags, so a swapped flag shows up as a wrong text.
    struct Case {
        const char *message;
        bool signedIn;
        bool creating;
        bool googleOffered;
        QString expected;
    } const cases[] = {
        // Once signed in, every failure is the connection's.
        {"Incorrect email or password.", true, false, true, connect},
        {"The request timed out.", true, true, true, connect},
        // A new account's refusal in plain words comes through as it is, letter case kept.
        {"This E-mail already has an account.", false, true, true, QStringLiteral("This E-mail already has an account.")},
        // ... unless it reads like a protocol failure.
        {"Authentication server returned HTTP 401.", false, true, true, google},
        {"{\"error\":\"x\"}", false, true, true, generic},
        {"", false, true, true, generic},
        {"Incorrect email or password.", false, false, true, google},
        {"INVALID_CREDENTIALS", false, false, false, reset},
        {"status 401", false, false, false, reset},
        {"The request timed out.", false, false, true, network},
        {"You appear to be offline", false, false, true, network},
        {"Something odd", false, false, true, generic},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(errorText(QString::fromUtf8(c.message), c.signedIn, c.creating, c.googleOffered), c.expected)
            << c.message;
    }
    // The generic text is recognised by exact comparison: one added space already makes it a
    // different text, as the last entry of the loop's list checks.
    EXPECT_TRUE(isGenericFailure(generic));
    for (const QString &other : QStringList{connect, google, reset, network, QString(generic + QStringLiteral(" "))})
        EXPECT_FALSE(isGenericFailure(other)) << other.toStdString();
}

// Either condition alone withdraws Google. Only the language part of the identifier counts, in any
// letter case: de-RU is German with a Russian region and keeps Google, whereas a bare RU is read
// as the language and loses it.
TEST(WelcomeRules, GoogleIsOfferedOutsideTheRegionalSiteAndRussian)
{
    EXPECT_TRUE(googleOffered(false, QStringLiteral("en")));
    EXPECT_TRUE(googleOffered(false, QStringLiteral("de-RU")));
    EXPECT_FALSE(googleOffered(false, QStringLiteral("ru")));
    EXPECT_FALSE(googleOffered(false, QStringLiteral("ru-RU")));
    EXPECT_FALSE(googleOffered(false, QStringLiteral("RU")));
    EXPECT_FALSE(googleOffered(true, QStringLiteral("en")));
}

TEST(WelcomeRules, TermsLineLinksEachNameOnceEscapesTheTextAndKeepsAMissingNamePlain)
{
    const QUrl terms(QStringLiteral("https://site.example/terms"));
    const QUrl policy(QStringLiteral("https://site.example/policy"));
    // The names are searched for in the sentence, and the text between them becomes parts of its
    // own, so two names inside this sentence give five parts.
    const auto parts = termsLineParts(QStringLiteral("By continuing, you agree to the Terms and Privacy Policy."),
        QStringLiteral("Terms"), terms, QStringLiteral("Privacy Policy"), policy);
    // A part without a link is plain text. The spaces around "and" stay in the plain parts, so
    // joining the parts gives back the sentence unchanged.
    const std::vector<TermsLinePart> expected{{QStringLiteral("By continuing, you agree to the "), std::nullopt},
        {QStringLiteral("Terms"), terms}, {QStringLiteral(" and "), std::nullopt},
        {QStringLiteral("Privacy Policy"), policy}, {QStringLiteral("."), std::nullopt}};
    EXPECT_EQ(parts, expected);

    // A translation that names the policy differently leaves it plain; markup in the text stays text.
    const auto translated = termsLineParts(QStringLiteral("<b>Terms</b> & the data rules"), QStringLiteral("Terms"),
        terms, QStringLiteral("Privacy Policy"), policy);
    // The parts are "<b>", "Terms" and "</b> & the data rules". The policy's name is not found and
    // adds no part, not even an empty one. The assertion also covers the index used next.
    ASSERT_EQ(translated.size(), 3u);
    EXPECT_EQ(translated[1].link, terms);
    const QString html = termsLineHTML(translated, QStringLiteral("#ff6f61"));
    // Escaping happens when the HTML is built, part by part, so the parts themselves hold raw text
    // and the only real tags are those of the link.
    EXPECT_TRUE(html.startsWith(QStringLiteral("&lt;b&gt;<a href=\"https://site.example/terms\"")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</a>&lt;/b&gt; &amp; the data rules")));
    EXPECT_EQ(html.count(QStringLiteral("<a ")), 1);
}

// Surrounding spaces do not stand in the way of a reset, but a missing @ does. With the second
// argument true, even a good address is refused.
TEST(WelcomeRules, PasswordResetSendsOnlyAnAddressWithAnAt)
{
    EXPECT_FALSE(canRequestPasswordReset(QString(), false));
    EXPECT_FALSE(canRequestPasswordReset(QStringLiteral("ada.example.com"), false));
    EXPECT_TRUE(canRequestPasswordReset(QStringLiteral(" a@b.c "), false));
    EXPECT_FALSE(canRequestPasswordReset(QStringLiteral("a@b.c"), true));
}

TEST(WelcomeRules, LanguageListFiltersByNamesOrIdStartAndFindsTheCurrentChoice)
{
    // Each entry holds the id, the language's own name and its English name, in that order. The
    // search looks at all three.
    const std::vector<AppLanguageChoice> choices{{QStringLiteral("de"), QStringLiteral("Deutsch"), QStringLiteral("German")},
        {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("English")},
        {QStringLiteral("pt"), QStringLiteral("Português"), QStringLiteral("Portuguese")},
        {QStringLiteral("ar"), QString::fromUtf8("العربية"), QStringLiteral("Arabic")},
        {QStringLiteral("nb"), QString::fromUtf8("Norsk bokmål"), QString::fromUtf8("Norwegian Bokmål")}};
    // A query of nothing but whitespace counts as no query: the whole list comes back in its
    // order.
    EXPECT_EQ(filteredLanguageChoices(choices, QStringLiteral(" \t ")), choices);
    // Capitals find the id by its start even where neither name holds the letters.
    const auto byId = filteredLanguageChoices(choices, QStringLiteral("NB"));
    // Stops before front(), which is undefined on an empty vector.
    ASSERT_EQ(byId.size(), 1u);
    EXPECT_EQ(byId.front().id, QStringLiteral("nb"));
    // Both names of this entry begin with the query, yet the entry is listed once.
    const auto byName = filteredLanguageChoices(choices, QStringLiteral("portug"));
    ASSERT_EQ(byName.size(), 1u);
    EXPECT_EQ(byName.front().id, QStringLiteral("pt"));
    EXPECT_TRUE(filteredLanguageChoices(choices, QStringLiteral("klingon")).empty());

    // An exact id is found directly, and pt-BR falls back to pt because the list has no entry for
    // the region. A language that is not listed gives an empty result, so callers must test it
    // before they dereference it.
    EXPECT_EQ(currentLanguageChoice(choices, QStringLiteral("en"))->id, QStringLiteral("en"));
    EXPECT_EQ(currentLanguageChoice(choices, QStringLiteral("pt-BR"))->id, QStringLiteral("pt"));
    EXPECT_FALSE(currentLanguageChoice(choices, QStringLiteral("fr")));
    EXPECT_TRUE(isRightToLeftLanguage(QStringLiteral("ar")));
    EXPECT_FALSE(isRightToLeftLanguage(QStringLiteral("en")));
}
