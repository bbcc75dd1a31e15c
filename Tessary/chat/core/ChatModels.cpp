/*
 * Reads the chat models and the free-chat allowance from JSON, picks the model a chat uses,
 * remembers the choice in the user defaults and prepares the menu's sections and price texts.
 * ModelList::fromJSON yields the models, free chat and server default that effectiveModelID and
 * menuSections take as arguments. An id from savedModelID is only a remembered text;
 * effectiveModelID is what checks a requested id against the list and the subscription.
 * Model::sendsFree decides which models menuSections puts under "Free" before the rest are split
 * by tier or price.
 */
#include "Tessary/chat/core/ChatModels.h"

#include "Tessary/chat/core/ChatReading.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/DefaultsKey.h"

#include <algorithm>
#include <cmath>

namespace tessary::GeneralChat {

namespace {

// Below this share of the dearest price a model without a tier counts as fast.
constexpr double kBestShareOfHighestPrice = 0.4;

QString modelKey(const QString &scope)
{
    // Reading and saving both build the key here, so a scope finds again what was stored for it.
    return QString::fromLatin1(kModelKeyPrefix) + defaultsKeyPart(scope);
}

std::optional<QString> storedText(const Defaults &defaults, const QString &key)
{
    if (!defaults.contains(key))
        return std::nullopt;
    const QString stored = defaults.string(key);
    // An empty stored text counts as nothing stored, which lets savedModelID go on from the
    // scope's key to the last model.
    if (stored.isEmpty())
        return std::nullopt;
    return stored;
}

// The text with its first character (a whole code point) in upper case and the rest as it is.
QString withFirstRaised(const QString &text)
{
    if (text.isEmpty())
        return text;
    // A surrogate pair is two units but one character, so both are raised together. The upper case
    // may be longer than the original, as "ß" becomes "SS", which is why the text is rebuilt and
    // not changed in place.
    const qsizetype width = text.front().isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate() ? 2 : 1;
    return text.left(width).toUpper() + text.mid(width);
}

// The format with each "%@" replaced by the next argument, in order.
QString filledFormat(QString format, std::initializer_list<QString> arguments)
{
    // The search resumes behind each inserted argument, so a "%@" inside an argument is not filled
    // in turn. "%@–%@ cr / message" with "2" and "5" gives "2–5 cr / message". If a format has
    // fewer places than arguments, the remaining arguments are dropped.
    qsizetype from = 0;
    for (const QString &argument : arguments) {
        const qsizetype at = format.indexOf(QStringLiteral("%@"), from);
        if (at < 0)
            break;
        format.replace(at, 2, argument);
        from = at + argument.size();
    }
    return format;
}

} // namespace

std::optional<Model> Model::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    auto id = idText(*object, u"id");
    if (!id || id->isEmpty())
        return std::nullopt;
    Model model;
    model.id = *id;
    // The id stands in only when the label has no text form; an empty label is kept as it is.
    model.label = text(*object, u"label").value_or(*id);
    model.provider = text(*object, u"provider");
    model.isDefault = flag(*object, u"default");
    model.creditsPerMessage = number(*object, u"credits_per_message_estimate");
    // A present "typical_high_credits" decides even when it has no number.
    if (const JSONValue *typicalHigh = member(*object, u"typical_high_credits"))
        model.creditsPerMessageHigh = number(typicalHigh);
    else
        model.creditsPerMessageHigh = number(*object, u"credits_per_message_high");
    model.isFree = flag(*object, u"free");
    model.requiresSubscription = flag(*object, u"requires_subscription");
    // Lowered here because menuSections compares with "best" exactly; a tier sent as "Best" would
    // otherwise end up under "Fast".
    if (const auto tier = text(*object, u"tier"))
        model.tier = tier->toLower();
    return model;
}

bool Model::sendsFree(const std::optional<FreeChat> &freeChat) const
{
    // The subscription requirement plays no part here. For a qualifying model, a subscriber with 0
    // tokens left gets false, a subscriber whose count is unknown gets true, and a person without
    // a subscription gets true even at 0.
    const bool qualifies = isFree || (freeChat && freeChat->model == id);
    if (!qualifies)
        return false;
    // The allowance limits subscribers; without a subscription a qualifying model is always free.
    const bool usedUp = freeChat && freeChat->subscriber && freeChat->tokensLeft && *freeChat->tokensLeft <= 0;
    return !usedUp;
}

std::optional<FreeChat> FreeChat::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    // An empty object means no free chat at all, so markFreeChatOffered would then record false.
    if (!object || object->empty())
        return std::nullopt;
    const auto model = text(*object, u"model");
    if (!model)
        return std::nullopt;
    FreeChat freeChat;
    freeChat.model = *model;
    freeChat.weeklyTokens = number(*object, u"weekly_tokens");
    freeChat.tokensLeft = number(*object, u"tokens_left");
    freeChat.resetsAt = date(*object, u"resets_at");
    freeChat.subscriber = flag(*object, u"subscriber");
    return freeChat;
}

std::optional<int> FreeChat::percentLeft() const
{
    // The positive allowance keeps the division below from dividing by zero and gives std::clamp a
    // lower bound that is not above the upper one.
    if (!weeklyTokens || !(*weeklyTokens > 0) || !tokensLeft)
        return std::nullopt;
    // With a week of 1000 tokens, 250 left gives 25, 1200 gives 100 and -5 gives 0. 4 left also
    // rounds to 0, so a result of 0 does not prove that the tokens are used up; sendsFree looks at
    // the raw count instead.
    const double left = std::clamp(*tokensLeft, 0.0, *weeklyTokens);
    return int(std::round(left / *weeklyTokens * 100));
}

ModelList ModelList::fromJSON(const JSONValue &value)
{
    ModelList list;
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return list;
    if (const JSONValue *models = member(*object, u"models"); models && models->asArray()) {
        for (const JSONValue &entry : *models->asArray()) {
            if (auto model = Model::fromJSON(entry))
                list.models.push_back(std::move(*model));
        }
    }
    if (const JSONValue *freeChat = member(*object, u"free_chat"))
        list.freeChat = FreeChat::fromJSON(*freeChat);
    // Kept even if no listed model has this id; effectiveModelID returns it as a fallback without
    // looking it up.
    list.serverDefault = idText(*object, u"default");
    return list;
}

std::optional<QString> effectiveModelID(const std::optional<QString> &requested, const std::vector<Model> &models,
    const std::optional<QString> &serverDefault, const std::optional<FreeChat> &freeChat)
{
    // The fallback is settled first because three cases below share it: nothing requested, an id
    // that is not listed, and a model the person may not use. Neither the server's default nor the
    // other fallbacks are tested for a subscription.
    std::optional<QString> fallback = serverDefault;
    if (!fallback) {
        const auto marked =
            std::find_if(models.begin(), models.end(), [](const Model &model) { return model.isDefault; });
        if (marked != models.end())
            fallback = marked->id;
        else if (!models.empty())
            fallback = models.front().id;
    }
    if (!requested)
        return fallback;
    const auto listed =
        std::find_if(models.begin(), models.end(), [&](const Model &model) { return model.id == *requested; });
    if (listed == models.end())
        return fallback;
    // Whether the person subscribes is known only through the free chat. Without one, a model that
    // requires a subscription falls back.
    const bool subscriber = freeChat && freeChat->subscriber;
    if (listed->requiresSubscription && !subscriber)
        return fallback;
    return requested;
}

std::optional<QString> savedModelID(const Defaults &defaults, const std::optional<QString> &scope)
{
    if (scope) {
        if (auto saved = storedText(defaults, modelKey(*scope)))
            return saved;
    }
    return storedText(defaults, QString::fromLatin1(kLastModelKey));
}

void saveModelID(Defaults &defaults, const std::optional<QString> &modelID, const std::optional<QString> &scope)
{
    if (!modelID)
        return;
    // The last model is written even when a scope is given, so a chat without a choice of its own
    // starts from the newest choice made anywhere.
    defaults.setValue(QString::fromLatin1(kLastModelKey), *modelID);
    if (scope)
        defaults.setValue(modelKey(*scope), *modelID);
}

void markFreeChatOffered(Defaults &defaults, const std::optional<FreeChat> &freeChat)
{
    // Records the presence of the offer, not what is left of it: a free chat with no tokens left
    // still stores true.
    defaults.setValue(QString::fromLatin1(kFreeChatOfferedKey), freeChat.has_value());
}

std::vector<ModelSection> menuSections(const std::vector<Model> &models, const std::optional<FreeChat> &freeChat)
{
    std::vector<Model> free;
    for (const Model &model : models) {
        if (model.sendsFree(freeChat))
            free.push_back(model);
    }
    std::vector<Model> others;
    for (const Model &model : models) {
        // Compared by id, so an entry that shares its id with a free model is left out of the
        // other sections too.
        const bool isFreeModel =
            std::any_of(free.begin(), free.end(), [&](const Model &each) { return each.id == model.id; });
        if (!isFreeModel)
            others.push_back(model);
    }
    // Only models outside "Free" set the highest price, so a dear model that the free chat covers
    // does not push the others into "Fast". It stays 0 when none has a price, and pricedAsBest is
    // then false throughout.
    double highest = 0;
    for (const Model &model : others) {
        if (model.creditsPerMessage)
            highest = std::max(highest, *model.creditsPerMessage);
    }
    std::vector<Model> best;
    std::vector<Model> fast;
    for (const Model &model : others) {
        // A tier decides; without one, a price near the dearest one (when any model has a price).
        const bool pricedAsBest = highest > 0 && model.creditsPerMessage
            && *model.creditsPerMessage >= kBestShareOfHighestPrice * highest;
        // With untiered prices of 10, 5 and 3 the limit is 0.4 * 10 = 4, so 10 and 5 are best and
        // 3 is fast. Any tier other than "best" means fast, even for the dearest model, and so
        // does having neither tier nor price.
        const bool isBest = model.tier ? *model.tier == QLatin1String("best") : pricedAsBest;
        (isBest ? best : fast).push_back(model);
    }

    std::vector<ModelSection> sections;
    const auto add = [&](const char *title, std::vector<Model> sectionModels) {
        if (!sectionModels.empty())
            sections.push_back({applicationText(QString::fromLatin1(title)), std::move(sectionModels)});
    };
    add("Free", std::move(free));
    add("Best", sortedByProvider(std::move(best)));
    add("Fast", sortedByProvider(std::move(fast)));
    return sections;
}

std::vector<Model> sortedByProvider(std::vector<Model> models)
{
    // Being stable, the sort keeps the service's order within one provider. It compares display
    // names, so "google" and "gemini" form one group.
    std::stable_sort(models.begin(), models.end(), [](const Model &a, const Model &b) {
        return providerDisplayName(a.provider) < providerDisplayName(b.provider);
    });
    return models;
}

QString providerDisplayName(const std::optional<QString> &provider)
{
    const QString given = provider.value_or(QString());
    if (given.isEmpty())
        return applicationText(QStringLiteral("Other"));
    static const std::pair<const char *, const char *> known[] = {
        {"openai", "OpenAI"}, {"anthropic", "Anthropic"}, {"google", "Google"}, {"gemini", "Google"},
        {"xai", "xAI"}, {"grok", "xAI"}, {"deepseek", "DeepSeek"}, {"meta", "Meta"}, {"mistral", "Mistral"},
        {"qwen", "Qwen"},
    };
    // Lowered for the lookup only, so the keys of the table must be lower case to match.
    const QString lower = given.toLower();
    for (const auto &[key, name] : known) {
        if (lower == QLatin1String(key))
            return QString::fromLatin1(name);
    }
    // Built from the text as given, not the lowered one: an unknown "acmeAI" becomes "AcmeAI" and
    // keeps its inner capitals.
    return withFirstRaised(given);
}

QString chatPriceText(double low, std::optional<double> high, bool compact)
{
    const QString language = AppLanguage::current();
    const QString lowText = formatCredits(low, language);
    // An upper bound equal to or below the low price makes no range: 2 and 5 give a range, while 2
    // and 2 give the "from" form.
    if (high && *high > low) {
        const QString format = applicationText(compact ? QStringLiteral("%@–%@ cr / message")
                                                       : QStringLiteral("%@–%@ credits a message"));
        return filledFormat(format, {lowText, formatCredits(*high, language)});
    }
    const QString format = applicationText(compact ? QStringLiteral("from %@ cr / message")
                                                   : QStringLiteral("from %@ credits a message"));
    return filledFormat(format, {lowText});
}

} // namespace tessary::GeneralChat
