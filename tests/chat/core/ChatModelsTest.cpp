// The chat models and the free chat: reading chat_models, the model a chat uses and how it is remembered, free
// messages, the model menu's sections, provider names, price texts and the share of the allowance left.
#include "Tessary/chat/core/ChatModels.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/DefaultsKey.h"
#include "tests/chat/core/ChatTestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;
namespace gc = tessary::GeneralChat;

namespace {

// The label copies the id, so a model can be recognised by either. Arguments are positional,
// price, then tier, then provider, so a call that needs only a provider passes std::nullopt for
// the two before it.
gc::Model model(const char *id, std::optional<double> price = std::nullopt, std::optional<QString> tier = std::nullopt,
    std::optional<QString> provider = std::nullopt)
{
    gc::Model made;
    made.id = QString::fromLatin1(id);
    made.label = made.id;
    made.creditsPerMessage = price;
    made.tier = std::move(tier);
    made.provider = std::move(provider);
    return made;
}

// Writes each section as "Title:id,id", so one comparison checks the titles, the order of the
// sections and the order of the models in them, and an unexpected section shows up as an extra
// entry.
QStringList sectionsText(const std::vector<gc::ModelSection> &sections)
{
    QStringList listed;
    for (const gc::ModelSection &section : sections) {
        QStringList ids;
        for (const gc::Model &each : section.models)
            ids << each.id;
        listed << section.title + u':' + ids.join(u',');
    }
    return listed;
}

} // namespace

TEST(ChatModels, ReadsTheModelList)
{
    // Six entries go in and three come out: those without an id, with an empty id or that are no
    // object are dropped, and the rest keep their order. The numbers in quotes check that texts
    // are read as numbers where a number is expected.
    const gc::ModelList list = gc::ModelList::fromJSON(json(R"({
        "models": [
            {"id": "swift", "label": "Swift", "provider": "openai", "default": "true",
             "credits_per_message_estimate": "2.5", "typical_high_credits": "n/a", "credits_per_message_high": 3,
             "free": true, "tier": "Best"},
            {"label": "No id"},
            {"id": "", "label": "Empty id"},
            {"id": 42, "default": true, "credits_per_message_estimate": 4, "credits_per_message_high": 9,
             "requires_subscription": true, "free": 1},
            {"id": "deep", "label": "", "typical_high_credits": 7, "credits_per_message_high": 3, "tier": 2},
            "not a model"
        ],
        "free_chat": {"model": "deep", "weekly_tokens": "1000", "tokens_left": 250,
                      "resets_at": "2026-03-16T00:00:00.000Z", "subscriber": true},
        "default": 42})"));
    // Has to hold before the models are taken by index below.
    ASSERT_EQ(list.models.size(), 3u);
    const gc::Model &swift = list.models[0];
    EXPECT_EQ(swift.label, QStringLiteral("Swift"));
    EXPECT_EQ(swift.provider, QStringLiteral("openai"));
    EXPECT_FALSE(swift.isDefault); // the text "true" is no flag
    EXPECT_EQ(swift.creditsPerMessage, 2.5);
    EXPECT_EQ(swift.creditsPerMessageHigh, std::nullopt); // a present typical_high_credits decides
    EXPECT_TRUE(swift.isFree);
    // Tiers are lowercased when read, so "Best" and "best" lead to the same section.
    EXPECT_EQ(swift.tier, QStringLiteral("best"));
    const gc::Model &numbered = list.models[1];
    EXPECT_EQ(numbered.id, QStringLiteral("42"));
    EXPECT_EQ(numbered.label, QStringLiteral("42")); // no label: the id
    EXPECT_TRUE(numbered.isDefault);
    // This entry has no typical_high_credits, so credits_per_message_high is used. Compare swift,
    // where "n/a" yields no price and the 3 beside it is not used, and deep, where 7 wins over 3.
    EXPECT_EQ(numbered.creditsPerMessageHigh, 9.0);
    EXPECT_TRUE(numbered.requiresSubscription);
    // The number 1 is no flag either; only a real true sets it.
    EXPECT_FALSE(numbered.isFree);
    const gc::Model &deep = list.models[2];
    EXPECT_EQ(deep.label, QString()); // an empty label stays empty
    EXPECT_EQ(deep.creditsPerMessageHigh, 7.0);
    // A numeric tier is kept in its text form.
    EXPECT_EQ(deep.tier, QStringLiteral("2"));

    ASSERT_TRUE(list.freeChat);
    EXPECT_EQ(list.freeChat->model, QStringLiteral("deep"));
    EXPECT_EQ(list.freeChat->weeklyTokens, 1000.0);
    EXPECT_EQ(list.freeChat->tokensLeft, 250.0);
    EXPECT_EQ(list.freeChat->resetsAt, QDateTime(QDate(2026, 3, 16), QTime(0, 0), QTimeZone::utc()));
    EXPECT_TRUE(list.freeChat->subscriber);
    // The numeric default gets the same text form as the model's numeric id, so the two can be
    // compared.
    EXPECT_EQ(list.serverDefault, QStringLiteral("42"));

    // A free chat needs a non-empty object whose model has a text form (an empty one is accepted).
    EXPECT_FALSE(gc::FreeChat::fromJSON(json("{}")));
    // An allowance without a model does not make a free chat.
    EXPECT_FALSE(gc::FreeChat::fromJSON(json(R"({"weekly_tokens": 5})")));
    EXPECT_FALSE(gc::FreeChat::fromJSON(json(R"({"model": null})")));
    EXPECT_FALSE(gc::FreeChat::fromJSON(json(R"([{"model": "m"}])")));
    EXPECT_EQ(gc::FreeChat::fromJSON(json(R"({"model": ""})"))->model, QString());

    // An object where the list of models belongs, and an array where the free chat belongs, both
    // count as absent, so the result equals an empty list.
    EXPECT_EQ(gc::ModelList::fromJSON(json(R"({"models": {"id": "m"}, "free_chat": []})")), gc::ModelList());
    EXPECT_EQ(gc::ModelList::fromJSON(json("null")), gc::ModelList());
}

TEST(ChatModels, ChoiceOfTheModel)
{
    gc::Model locked = model("pro");
    locked.requiresSubscription = true;
    gc::Model marked = model("marked");
    marked.isDefault = true;
    // The marked model stands last and the locked one in the middle, so falling back to the first
    // model and to the marked one give different answers.
    const std::vector<gc::Model> models{model("first"), locked, marked};
    gc::FreeChat subscriber;
    subscriber.subscriber = true;
    // Left at its defaults, which must mean no subscription for the locked case below to fall
    // back.
    const gc::FreeChat notSubscriber;

    struct Case {
        const char *name;
        std::optional<QString> requested;
        std::vector<gc::Model> models;
        std::optional<QString> serverDefault;
        std::optional<gc::FreeChat> freeChat;
        std::optional<QString> chosen;
    };
    // The requested model is used if it is listed and not locked; otherwise the server default,
    // then the first marked model, then the first of all. The server default is taken without
    // looking it up, which is why it also answers for an empty list. Without one an empty list
    // gives no model.
    const Case cases[] = {
        {"a listed request stays", QStringLiteral("first"), models, QStringLiteral("marked"), std::nullopt,
            QStringLiteral("first")},
        {"locked without a free chat", QStringLiteral("pro"), models, QStringLiteral("server"), std::nullopt,
            QStringLiteral("server")},
        {"locked for a non-subscriber", QStringLiteral("pro"), models, std::nullopt, notSubscriber,
            QStringLiteral("marked")},
        {"unlocked for a subscriber", QStringLiteral("pro"), models, std::nullopt, subscriber, QStringLiteral("pro")},
        {"an unlisted request", QStringLiteral("gone"), models, std::nullopt, std::nullopt, QStringLiteral("marked")},
        {"an unlisted server default still wins", std::nullopt, models, QStringLiteral("unlisted"), std::nullopt,
            QStringLiteral("unlisted")},
        {"no server default: the first marked", std::nullopt, models, std::nullopt, std::nullopt,
            QStringLiteral("marked")},
        {"nothing marked: the first model", std::nullopt, {model("a"), model("b")}, std::nullopt, std::nullopt,
            QStringLiteral("a")},
        {"an empty list", QStringLiteral("a"), {}, std::nullopt, std::nullopt, std::nullopt},
        {"an empty list with a server default", QStringLiteral("a"), {}, QStringLiteral("server"), std::nullopt,
            QStringLiteral("server")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gc::effectiveModelID(c.requested, c.models, c.serverDefault, c.freeChat), c.chosen);
    }
}

TEST(ChatModels, MemoryOfTheChosenModel)
{
    // One store is used for the whole test, and each step relies on the keys written before it, so
    // the order of the blocks matters.
    MemoryDefaults defaults;
    EXPECT_EQ(gc::savedModelID(defaults, QStringLiteral("chat-1")), std::nullopt);
    EXPECT_EQ(gc::savedModelID(defaults, std::nullopt), std::nullopt);

    // Without a model nothing is written, not even under the chat's own key.
    gc::saveModelID(defaults, std::nullopt, QStringLiteral("chat-1"));
    EXPECT_TRUE(defaults.keys().isEmpty());

    // Without a chat id only the shared last choice is written, and any chat with no choice of its
    // own then reads it.
    gc::saveModelID(defaults, QStringLiteral("swift"), std::nullopt);
    EXPECT_EQ(defaults.keys(), QStringList{QStringLiteral("chat.model.last")});
    EXPECT_EQ(gc::savedModelID(defaults, QStringLiteral("chat-1")), QStringLiteral("swift"));

    // Saving for a chat writes both its own key and the shared one.
    gc::saveModelID(defaults, QStringLiteral("deep"), QStringLiteral("chat-1"));
    EXPECT_EQ(defaults.string(QStringLiteral("chat.model.chat-1")), QStringLiteral("deep"));
    EXPECT_EQ(defaults.string(QStringLiteral("chat.model.last")), QStringLiteral("deep"));
    // Moves the shared choice to "swift" while chat-1 keeps "deep", so the reads below can tell
    // which key answered.
    gc::saveModelID(defaults, QStringLiteral("swift"), QStringLiteral("chat-2"));
    // The chat's own choice first, then the last one anywhere.
    EXPECT_EQ(gc::savedModelID(defaults, QStringLiteral("chat-1")), QStringLiteral("deep"));
    EXPECT_EQ(gc::savedModelID(defaults, QStringLiteral("chat-3")), QStringLiteral("swift"));
    EXPECT_EQ(gc::savedModelID(defaults, std::nullopt), QStringLiteral("swift"));

    // A chat id from the service never reshapes the key.
    const QString oddID = QStringLiteral("a/b\\c");
    // The expected key is built with defaultsKeyPart, so saving must use the same encoding; the
    // raw id must not appear as a key, and reading has to encode it the same way to find the value
    // again.
    gc::saveModelID(defaults, QStringLiteral("deep"), oddID);
    EXPECT_TRUE(defaults.contains(QStringLiteral("chat.model.") + defaultsKeyPart(oddID)));
    EXPECT_FALSE(defaults.contains(QStringLiteral("chat.model.a/b\\c")));
    EXPECT_EQ(gc::savedModelID(defaults, oddID), QStringLiteral("deep"));

    // Only the presence of a free chat counts, since a default one already stores true. Its
    // absence stores false and does not remove the key.
    gc::markFreeChatOffered(defaults, gc::FreeChat{});
    EXPECT_EQ(defaults.value(QStringLiteral("chat.freeChatOffered")), QVariant(true));
    gc::markFreeChatOffered(defaults, std::nullopt);
    EXPECT_EQ(defaults.value(QStringLiteral("chat.freeChatOffered")), QVariant(false));
}

TEST(ChatModels, FreeMessagesAndTheShareLeft)
{
    gc::Model freeModel = model("free");
    freeModel.isFree = true;
    // Not marked free itself; it qualifies only when the free chat names it as its model.
    const gc::Model covered = model("covered");
    const gc::Model paid = model("paid");
    gc::FreeChat usedUp;
    usedUp.model = QStringLiteral("covered");
    usedUp.tokensLeft = 0;
    // Copied from the used-up chat, so the subscription is the only difference between the two.
    gc::FreeChat usedUpSubscriber = usedUp;
    usedUpSubscriber.subscriber = true;

    EXPECT_TRUE(freeModel.sendsFree(std::nullopt));
    EXPECT_FALSE(covered.sendsFree(std::nullopt));
    // Neither marked free nor named by the free chat, so the allowance does not matter.
    EXPECT_FALSE(paid.sendsFree(usedUp));
    // Without a subscription a qualifying model is always free; a subscriber's allowance runs out.
    EXPECT_TRUE(covered.sendsFree(usedUp));
    EXPECT_TRUE(freeModel.sendsFree(usedUp));
    EXPECT_FALSE(covered.sendsFree(usedUpSubscriber));
    // A spent allowance also ends free sending for a model that is itself marked free.
    EXPECT_FALSE(freeModel.sendsFree(usedUpSubscriber));
    gc::FreeChat subscriberWithTokens = usedUpSubscriber;
    subscriberWithTokens.tokensLeft = 10;
    EXPECT_TRUE(covered.sendsFree(subscriberWithTokens));
    // An unknown number of tokens left is not the same as zero: the allowance then counts as not
    // used up.
    gc::FreeChat subscriberUncounted = usedUpSubscriber;
    subscriberUncounted.tokensLeft.reset();
    EXPECT_TRUE(covered.sendsFree(subscriberUncounted));

    struct Share {
        std::optional<double> weekly;
        std::optional<double> left;
        std::optional<int> percent;
    };
    // The share is rounded to a whole percent and held between 0 and 100. Of 1000 tokens, 335 is
    // 33.5 and gives 34, 5 is 0.5 and gives 1, and 4.9 is 0.49 and gives 0. A weekly amount of
    // zero or less, or either number missing, gives no percentage.
    const Share shares[] = {
        {1000, 1250, 100}, {1000, -5, 0}, {1000, 333, 33}, {1000, 335, 34}, {1000, 5, 1}, {1000, 4.9, 0},
        {0, 10, std::nullopt}, {-5, 1, std::nullopt}, {1000, std::nullopt, std::nullopt}, {std::nullopt, 1, std::nullopt},
    };
    for (const Share &share : shares) {
        gc::FreeChat freeChat;
        freeChat.weeklyTokens = share.weekly;
        freeChat.tokensLeft = share.left;
        // The -1 printed here stands for a missing number and only helps to find the failing row.
        EXPECT_EQ(freeChat.percentLeft(), share.percent)
            << share.weekly.value_or(-1) << " / " << share.left.value_or(-1);
    }
}

TEST(ChatModels, MenuSections)
{
    const ChatLanguageScope english("en");
    // Its price of 9 and its provider play no part in the expected result, because the free flag
    // puts it in its own section first.
    gc::Model freeModel = model("free", 9, std::nullopt, QStringLiteral("zeta"));
    freeModel.isFree = true;
    // Fast is expected in the order Anthropic, Google, OpenAI, Other. The two Anthropic models
    // keep their input order, and the model without a price or provider comes last.
    const std::vector<gc::Model> priced{freeModel, model("ten", 10, std::nullopt, QStringLiteral("openai")),
        model("cheap", 3.9, std::nullopt, QStringLiteral("anthropic")),
        model("four", 4, std::nullopt, QStringLiteral("anthropic")), model("tiered", 0.1, QStringLiteral("best")),
        model("fastTier", 50, QStringLiteral("fast"), QStringLiteral("google")), model("unpriced")};
    // The highest price among the others is 50 (a tier does not keep it out): 0.4 × 50 = 20, so no untiered price
    // reaches Best and only the tier does.
    EXPECT_EQ(sectionsText(gc::menuSections(priced, std::nullopt)),
        (QStringList{QStringLiteral("Free:free"), QStringLiteral("Best:tiered"),
            QStringLiteral("Fast:cheap,four,fastTier,ten,unpriced")}));

    // Prices 10, 3.9 and 4: 10 and 4 are Best, 3.9 is Fast; each section sorted by provider.
    const std::vector<gc::Model> untiered{model("ten", 10, std::nullopt, QStringLiteral("openai")),
        model("cheap", 3.9, std::nullopt, QStringLiteral("anthropic")),
        model("four", 4, std::nullopt, QStringLiteral("Anthropic"))};
    // The highest price is 10 and 0.4 × 10 = 4, so a price equal to the limit still counts as
    // Best. Four comes before ten although it was listed later, since Anthropic sorts before
    // OpenAI.
    EXPECT_EQ(sectionsText(gc::menuSections(untiered, std::nullopt)),
        (QStringList{QStringLiteral("Best:four,ten"), QStringLiteral("Fast:cheap")}));

    // Without any price every untiered model is Fast; the free chat's model is Free, unless used up by a subscriber.
    gc::FreeChat freeChat;
    freeChat.model = QStringLiteral("b");
    EXPECT_EQ(sectionsText(gc::menuSections({model("a"), model("b")}, freeChat)),
        (QStringList{QStringLiteral("Free:b"), QStringLiteral("Fast:a")}));
    // With the allowance spent the model loses its place in Free, and that section disappears
    // instead of staying empty. Neither model has a provider, so a and b keep their order.
    freeChat.subscriber = true;
    freeChat.tokensLeft = 0;
    EXPECT_EQ(sectionsText(gc::menuSections({model("a"), model("b")}, freeChat)), QStringList{QStringLiteral("Fast:a,b")});
    EXPECT_TRUE(gc::menuSections({}, std::nullopt).empty());

    // A stable sort by display name, character by character ("Other" for no provider).
    const std::vector<gc::Model> sorted = gc::sortedByProvider({model("1", std::nullopt, std::nullopt, QStringLiteral("xai")),
        model("2", std::nullopt, std::nullopt, QStringLiteral("gemini")), model("3"),
        model("4", std::nullopt, std::nullopt, QStringLiteral("google")),
        model("5", std::nullopt, std::nullopt, QStringLiteral("anthropic"))});
    QStringList order;
    for (const gc::Model &each : sorted)
        order << each.id;
    // Gemini and google share the display name Google, so 2 stays ahead of 4 as in the input;
    // sorting by the raw provider text would place them by different keys.
    EXPECT_EQ(order, (QStringList{QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("3"),
                         QStringLiteral("1")}));
}

TEST(ChatModels, ProviderNamesAndPriceTexts)
{
    // Both "Other" and the price texts depend on the language, as does the comma in 1,500.
    const ChatLanguageScope english("en");
    struct Name {
        std::optional<QString> provider;
        QString shown;
    };
    // Known providers are found whatever their case, and several names may share one display name.
    // For an unknown one only the first letter is raised and the rest is kept, so tinyLab becomes
    // TinyLab; the é shows that this is not limited to ASCII. An empty name is treated like a
    // missing one.
    const Name names[] = {
        {QStringLiteral("OpenAI"), QStringLiteral("OpenAI")}, {QStringLiteral("gemini"), QStringLiteral("Google")},
        {QStringLiteral("GROK"), QStringLiteral("xAI")}, {QStringLiteral("deepseek"), QStringLiteral("DeepSeek")},
        {QStringLiteral("mistral-ai"), QStringLiteral("Mistral-ai")}, {QStringLiteral("tinyLab"), QStringLiteral("TinyLab")},
        {QStringLiteral("émile"), QStringLiteral("Émile")}, {QString(), QStringLiteral("Other")},
        {std::nullopt, QStringLiteral("Other")},
    };
    for (const Name &name : names)
        EXPECT_EQ(gc::providerDisplayName(name.provider), name.shown);

    struct Price {
        double low;
        std::optional<double> high;
        bool compact;
        QString text;
    };
    // A range is shown only if the high price is above the low one: 2 and 5 give "2–5", while 2
    // and 2, or 2 and 1, give "from 2", the same as with no high price. The compact flag changes
    // only the unit's wording.
    const Price prices[] = {
        {2, 5, true, QStringLiteral("2–5 cr / message")},
        {2, 5, false, QStringLiteral("2–5 credits a message")},
        {2, 2, true, QStringLiteral("from 2 cr / message")},
        {2, 1, false, QStringLiteral("from 2 credits a message")},
        {1500, std::nullopt, true, QStringLiteral("from 1,500 cr / message")},
    };
    for (const Price &price : prices)
        EXPECT_EQ(gc::chatPriceText(price.low, price.high, price.compact), price.text);
}
