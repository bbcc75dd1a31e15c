// Failure classification: server error bodies by code, error texts by what they say (English and Russian), the
// credit amounts they name, and the texts in the interface language.
#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/generation/routing/MusicEngineWording.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

using FailureKind = GenerationFailure::Kind;

// Runs a block with the interface language set, restoring the system's choice after.
template<typename Block>
void inLanguage(const char *language, Block block)
{
    // The choice is global state, so it has to be put back before another test reads it. A fatal
    // assertion inside the block would return from the block alone, and the restoring call would
    // still run.
    AppLanguage::setChosen(QString::fromLatin1(language));
    block();
    AppLanguage::setChosen(std::nullopt);
}

// The same 402 goes with each body, so any difference between the results comes from the body.
GenerationFailure classifiedBody(const char *body)
{
    return classifyFailure(MCPClientError::transport(402, QString::fromUtf8(body)));
}

} // namespace

TEST(GenerationFailureClassify, TransportBodiesByCode)
{
    // The expected messages hold formatted numbers and dates, such as 1,250 and Monday, March 10,
    // which follow the interface language. Fixing it makes the result independent of the machine's
    // settings.
    inLanguage("en", [] {
        // The code is found under error_code, code or error, in either letter case. A code that is
        // not known, such as WEIRD, hands the decision to the detail text, which here names a
        // credits failure of 30.
        const struct {
            const char *name;
            const char *body;
            // One code can lead to two kinds. UNAVAILABLE is toolsBusy when its detail says that
            // the app tools are busy, and otherwise a plain failure whose detail becomes the
            // message.
            FailureKind kind;
            // A required_credits number in the body is used as it stands. Without one the amount
            // is read from the detail, so "You need 1 250 credits" also gives 1250. No value means
            // that no amount was named, and the message then leaves it out.
            std::optional<double> required;
            // A free limit names its renewal day when resets_at can be read and is later than the
            // epoch. A missing, unreadable or zero time falls back to "next week", so a date in
            // 1970 is not shown.
            QString message;
            // When the body has no explanation the code itself stands here, as in the budget and
            // timeout rows. Some kinds drop the explanation altogether: the subscription row sends
            // "x" and expects none. The text also passes through the music engine wording, which
            // takes the brand name out of the busy row.
            std::optional<QString> detail;
        } cases[] = {
            {"lower-case code with amount", R"({"error_code": "insufficient_credits", "required_credits": 1250, "detail": "Top up"})",
                FailureKind::credits, 1250, QStringLiteral("Not enough credits · 1,250 required"), QStringLiteral("Top up")},
            {"amount from the detail", R"({"code": "NOT_ENOUGH_CREDITS", "detail": "You need 1 250 credits"})",
                FailureKind::credits, 1250, QStringLiteral("Not enough credits · 1,250 required"), QStringLiteral("You need 1 250 credits")},
            {"no amount", R"({"error": "INSUFFICIENT_FUNDS", "message": "Add funds"})", FailureKind::credits, std::nullopt,
                QStringLiteral("Not enough credits"), QStringLiteral("Add funds")},
            {"budget", R"({"error": "KEY_BUDGET_EXCEEDED"})", FailureKind::budget, std::nullopt,
                QStringLiteral("This app has reached the spending limit set for it. Change it in Settings"),
                QStringLiteral("KEY_BUDGET_EXCEEDED")},
            {"free limit without a date", R"({"error": "FREE_LIMIT_REACHED"})", FailureKind::freeLimit, std::nullopt,
                QStringLiteral("You've used this week's free chat limit. It renews next week"), std::nullopt},
            {"free limit with an unreadable date", R"({"error": "FREE_LIMIT_REACHED", "resets_at": "soon"})", FailureKind::freeLimit,
                std::nullopt, QStringLiteral("You've used this week's free chat limit. It renews next week"), std::nullopt},
            {"free limit with a time of zero", R"({"error": "FREE_LIMIT_REACHED", "resets_at": "1970-01-01T00:00:00.000Z"})",
                FailureKind::freeLimit, std::nullopt,
                QStringLiteral("You've used this week's free chat limit. It renews next week"), std::nullopt},
            {"free limit with a date", R"({"error": "FREE_LIMIT_REACHED", "resets_at": "2025-03-10T12:00:00.000Z"})",
                FailureKind::freeLimit, std::nullopt,
                QStringLiteral("You've used this week's free chat limit. It renews on Monday, March 10"), std::nullopt},
            {"subscription", R"({"error": "SUBSCRIPTION_REQUIRED", "detail": "x"})", FailureKind::subscription, std::nullopt,
                QStringLiteral("This model is available with a subscription"), std::nullopt},
            {"video too small", R"({"error": "VIDEO_TOO_SMALL"})", FailureKind::videoTooSmall, std::nullopt,
                QStringLiteral("This clip is too small for this tool. Enlarge it with Upscale video first, or pick a larger "
                               "clip. Nothing was charged."),
                std::nullopt},
            {"already running", R"({"error": "ALREADY_RUNNING", "detail": "Suno v4.5 is busy"})", FailureKind::busy,
                std::nullopt, QStringLiteral("Another answer is being written, here or in another chat. Send again when it finishes"),
                QStringLiteral("v4.5 is busy")},
            {"app tools busy", R"({"error": "UNAVAILABLE", "detail": "App tools are busy"})", FailureKind::toolsBusy,
                std::nullopt, QStringLiteral("The model's browser is busy right now. You can send this without it"), std::nullopt},
            {"unavailable by its detail", R"({"error": "UNAVAILABLE", "detail": "Service unavailable"})", FailureKind::other,
                std::nullopt, QStringLiteral("Service unavailable"), std::nullopt},
            {"moderation", R"({"error": "CONTENT_POLICY", "detail": "no"})", FailureKind::moderation, std::nullopt,
                QStringLiteral("The service refused this request: a face, a logo or its own rule"), QStringLiteral("no")},
            {"timeout", R"({"error": "TIMEOUT"})", FailureKind::timeout, std::nullopt,
                QStringLiteral("The service did not answer in time. It may still be working — check Activity"),
                QStringLiteral("TIMEOUT")},
            {"unknown code goes by its detail", R"({"error": "WEIRD", "detail": "Insufficient balance: 30 credits needed"})",
                FailureKind::credits, 30, QStringLiteral("Not enough credits · 30 required"),
                QStringLiteral("Insufficient balance: 30 credits needed")},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            const GenerationFailure failure = classifiedBody(c.body);
            EXPECT_EQ(failure.kind, c.kind);
            // Compares the optionals themselves, so a missing amount and an amount of zero are
            // different results.
            EXPECT_EQ(failure.required, c.required);
            EXPECT_EQ(failure.message, c.message);
            EXPECT_EQ(failure.detail, c.detail);
        }
    });
}

// The refusals the stand-in's paid workspace tools give, as a person reads them: the program's own words for a code
// it knows (a credits refusal with the amount the service named), the service's explanation otherwise; never the
// code.
TEST(GenerationFailureClassify, WorkspaceToolRefusalsByCode)
{
    inLanguage("en", [] {
        // An empty detail shows what the program says on its own: a code it has words for gets
        // them, and CONFIRM_REQUIRED falls back to the general sentence. REQUEST_REFUSED and
        // PRICE_CHANGED show the service's explanation as the message.
        const struct {
            const char *code;
            const char *detail;
            FailureKind kind;
            // Read from the explanation: "40 credits are required" gives 40, and a refusal that
            // names no number gives no amount even though the kind is still credits.
            std::optional<double> required;
            QString message;
        } cases[] = {
            {"INSUFFICIENT_CREDITS", "Not enough credits.", FailureKind::credits, std::nullopt,
                QStringLiteral("Not enough credits")},
            {"INSUFFICIENT_CREDITS", "Not enough credits: 40 credits are required.", FailureKind::credits, 40,
                QStringLiteral("Not enough credits · 40 required")},
            {"insufficient_balance", "", FailureKind::credits, std::nullopt, QStringLiteral("Not enough credits")},
            {"NO_BUDGET", "This key has no budget.", FailureKind::budget, std::nullopt,
                QStringLiteral("This app has reached the spending limit set for it. Change it in Settings")},
            {"ALREADY_RUNNING", "The scene is being shot.", FailureKind::busy, std::nullopt,
                QStringLiteral("Another answer is being written, here or in another chat. Send again when it finishes")},
            {"REQUEST_REFUSED", "The request was refused. Nothing was charged.", FailureKind::other, std::nullopt,
                QStringLiteral("The request was refused. Nothing was charged.")},
            {"PRICE_CHANGED", "The price changed.", FailureKind::other, std::nullopt, QStringLiteral("The price changed.")},
            {"PRICING_UNAVAILABLE", "", FailureKind::other, std::nullopt,
                QStringLiteral("The server did not authorize spending. Check the key budget and pricing availability. "
                               "No automatic retry will run.")},
            {"CONFIRM_REQUIRED", "", FailureKind::other, std::nullopt, QStringLiteral("The service could not finish this")},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.code);
            const StoryChatRemoteError refusal(QString::fromLatin1(c.code), QString::fromUtf8(c.detail), std::nullopt);
            // The error travels as an exception pointer, so classification has to recover its
            // concrete type to reach the code. The busy row depends on this, since its text about
            // a scene being shot says nothing of another answer.
            const GenerationFailure failure = classifyFailure(std::make_exception_ptr(refusal));
            EXPECT_EQ(failure.kind, c.kind);
            EXPECT_EQ(failure.required, c.required);
            EXPECT_EQ(failure.message, c.message);
            // Ignores letter case because one row sends its code in lower case. The error's own
            // message is checked as well, since it can be shown without passing through
            // classification.
            EXPECT_FALSE(failure.message.contains(QString::fromLatin1(c.code), Qt::CaseInsensitive));
            EXPECT_FALSE(refusal.message().contains(QString::fromLatin1(c.code), Qt::CaseInsensitive));
        }
    });
}

TEST(GenerationFailureClassify, OtherErrorsGoByTheirText)
{
    // The text of an RPC error decides its kind and is kept unchanged as the detail.
    const GenerationFailure rpc = classifyFailure(MCPClientError::rpc(RPCErrorPayload{-32000, QStringLiteral("Request timed out"), {}}));
    EXPECT_EQ(rpc.kind, FailureKind::timeout);
    EXPECT_EQ(rpc.detail, QStringLiteral("Request timed out"));
    // Classification accepts an exception object as well as a pointer to one, and both forms go by
    // the text.
    EXPECT_EQ(classifyFailure(std::runtime_error("not connected")).kind, FailureKind::disconnected);
    EXPECT_EQ(classifyFailure(std::make_exception_ptr(std::runtime_error("Blocked by safety"))).kind, FailureKind::moderation);
    // A null pointer holds no error to read, and the result is the general sentence instead of a
    // crash.
    EXPECT_EQ(classifyFailure(std::exception_ptr()).message, QStringLiteral("The service could not finish this"));
    // A transport error whose body names no code goes by the error's own text.
    EXPECT_EQ(classifiedBody("<html>gateway timeout</html>").kind, FailureKind::timeout);
}

TEST(GenerationFailureClassify, MessagesInEnglishAndRussian)
{
    // The order of the checks matters where a text fits two kinds: "Key budget reached: not enough
    // credits" is a budget failure, so budget has to be tested before credits. "Connection reset"
    // shows that the word connection alone does not mean disconnected.
    const struct {
        const char *text;
        FailureKind kind;
        std::optional<double> required;
    } cases[] = {
        {"Budget exceeded for this key", FailureKind::budget, std::nullopt},
        {"Key budget reached: not enough credits", FailureKind::budget, std::nullopt},
        {"Insufficient balance: 30 credits needed", FailureKind::credits, 30},
        {"Недостаточно кредитов: требуется 1 250", FailureKind::credits, 1250},
        {"Не хватает кредитов", FailureKind::credits, std::nullopt},
        {"Content blocked by moderation", FailureKind::moderation, std::nullopt},
        {"Запрос запрещён", FailureKind::moderation, std::nullopt},
        {"Deadline passed", FailureKind::timeout, std::nullopt},
        {"Превышено время ожидания", FailureKind::timeout, std::nullopt},
        {"Could not connect to host", FailureKind::disconnected, std::nullopt},
        {"Connection reset", FailureKind::other, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The table holds Cyrillic text, so it has to be decoded as UTF-8. Latin-1 would garble
        // those rows and none of their words would match.
        const GenerationFailure failure = classifyFailureMessage(QString::fromUtf8(c.text));
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.required, c.required);
        // An unrecognised text becomes the message itself, and repeating it as the detail would
        // show it twice. For a recognised kind the message is the program's own, and the service's
        // text is kept as the detail.
        if (c.kind == FailureKind::other) {
            EXPECT_EQ(failure.message, QString::fromUtf8(c.text));
            EXPECT_FALSE(failure.detail);
        } else {
            EXPECT_EQ(failure.detail, QString::fromUtf8(c.text));
        }
    }
    // Text made of spaces, tabs or line breaks counts as no text, so the person gets the general
    // sentence and not an empty message.
    for (const char *blank : {"", "  \n\t "}) {
        const GenerationFailure failure = classifyFailureMessage(QString::fromLatin1(blank));
        EXPECT_EQ(failure.kind, FailureKind::other);
        EXPECT_EQ(failure.message, QStringLiteral("The service could not finish this"));
        EXPECT_FALSE(failure.detail);
    }
    // Even an unrecognised text is trimmed and has the brand name replaced before it is shown.
    EXPECT_EQ(classifyFailureMessage(QStringLiteral("  Suno's servers are full ")).message, QStringLiteral("The music engine servers are full"));
    // The code is not simply the enumerator's name in capitals: toolsBusy becomes APP_TOOLS_BUSY.
    // A renamed enumerator should therefore leave these strings alone.
    EXPECT_EQ(GenerationFailure::code(FailureKind::toolsBusy), QStringLiteral("APP_TOOLS_BUSY"));
    EXPECT_EQ(GenerationFailure::code(FailureKind::other), QStringLiteral("OTHER"));
}

TEST(GenerationFailureClassify, RequiredCreditAmounts)
{
    // A plain, no-break or narrow no-break space may group thousands. A comma is read by what
    // follows it: three digits make it a group mark, so 1,250 is 1250, while two make it a decimal
    // mark, so 12,50 is 12.5. With both marks, 1,250.5 gives 1250.5. An amount of zero is treated
    // as no amount, because nothing would be missing.
    const struct {
        const char *text;
        std::optional<double> amount;
    } cases[] = {
        {"You need 1 250 credits", 1250},
        {"You need 1\u00A0250 credits", 1250},
        {"You need 1\u202F250 credits", 1250},
        {"requires 1,250", 1250},
        {"needs 12.5 credits.", 12.5},
        {"needs 12,50", 12.5},
        {"requires 1,250.5 credits", 1250.5},
        {"Need 0 credits", std::nullopt},
        {"costs 45 cr here", 45},
        {"no number at all", std::nullopt},
        {"требуется 300", 300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GenerationFailure::requiredCredits(QString::fromUtf8(c.text)), c.amount);
    }
}

TEST(GenerationFailureClassify, TextsInTheInterfaceLanguage)
{
    // Noon UTC is still March 10 in zones from UTC-12 to UTC+11, so the expected day holds there
    // even if the text is made in local time.
    const QDateTime renewal = QDateTime::fromString(QStringLiteral("2025-03-10T12:00:00Z"), Qt::ISODate);
    // Dates and numbers follow the interface language, while the sentence around the credit amount
    // is expected in English for all three languages tried here.
    inLanguage("en", [&] {
        EXPECT_EQ(GenerationFailure::renewalDateText(renewal), QStringLiteral("Monday, March 10"));
        EXPECT_EQ(GenerationFailure::creditsText(120), QStringLiteral("Not enough credits · 120 required"));
    });
    inLanguage("ru", [&] {
        EXPECT_EQ(GenerationFailure::renewalDateText(renewal), QStringLiteral("понедельник, 10 марта"));
        // Russian groups thousands with a no-break space.
        EXPECT_EQ(GenerationFailure::creditsText(1250.4), QStringLiteral("Not enough credits · 1\u00A0250,4 required"));
    });
    // German groups thousands with a full stop, so 12.500 here is twelve thousand five hundred and
    // not twelve and a half.
    inLanguage("de", [] { EXPECT_EQ(GenerationFailure::creditsText(12500), QStringLiteral("Not enough credits · 12.500 required")); });
}

TEST(MusicEngineWordingTest, BrandMentionsBecomeNeutral)
{
    // The replacement depends on its surroundings. Before a version number the name is dropped, at
    // the start of a text it becomes "The music engine", and later in a text the article is in
    // lower case. A domain ending or a possessive goes with the name. Words that merely contain
    // the same letters stay, as the last row shows.
    const struct {
        const char *text;
        const char *result;
    } cases[] = {
        {"Suno v4.5 failed", "v4.5 failed"},
        {"Error from suno.com", "Error from the music engine"},
        {"Suno's servers are full", "The music engine servers are full"},
        {"SUNO", "The music engine"},
        {"Sunol, unsung", "Sunol, unsung"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(musicEngineWording(QString::fromUtf8(c.text)), QString::fromUtf8(c.result)) << c.text;
}
