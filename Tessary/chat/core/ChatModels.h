#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tessary {

class Defaults;

namespace GeneralChat {

// The user defaults of the chat model choice: the model chosen last anywhere, the prefix of the model chosen last
// in one chat (followed by the chat id through defaultsKeyPart), and whether the last model list offered a free chat.
inline constexpr char kLastModelKey[] = "chat.model.last";
inline constexpr char kModelKeyPrefix[] = "chat.model.";
inline constexpr char kFreeChatOfferedKey[] = "chat.freeChatOffered";

struct FreeChat;

// One chat model of the chat_models result.
struct Model {
    QString id; // never empty; sent back to the service
    QString label;
    std::optional<QString> provider;
    bool isDefault = false;
    std::optional<double> creditsPerMessage;
    std::optional<double> creditsPerMessageHigh; // a typical upper bound of one message
    bool isFree = false;
    bool requiresSubscription = false;
    std::optional<QString> tier; // lower case ("best", ...)

    // None unless an object with a non-empty "id".
    static std::optional<Model> fromJSON(const JSONValue &value);
    // Whether a message to this model goes through the free chat and costs nothing: a free model or the free chat's
    // model, unless a subscriber has used up the week's tokens.
    [[nodiscard]] bool sendsFree(const std::optional<FreeChat> &freeChat) const;

    bool operator==(const Model &) const = default;
};

// The weekly free-chat allowance of the account.
struct FreeChat {
    QString model; // the model the free chat covers (may be empty)
    std::optional<double> weeklyTokens;
    std::optional<double> tokensLeft;
    std::optional<QDateTime> resetsAt;
    bool subscriber = false;

    // None unless a non-empty object whose "model" has a text form.
    static std::optional<FreeChat> fromJSON(const JSONValue &value);
    // The share of the week's tokens left, 0 to 100, rounded half away from zero; none without a positive weekly
    // allowance and a count left.
    [[nodiscard]] std::optional<int> percentLeft() const;

    bool operator==(const FreeChat &) const = default;
};

// What chat_models answers: the models in the service's order (unreadable entries left out), the free chat and
// the id of the service's default model.
struct ModelList {
    std::vector<Model> models;
    std::optional<FreeChat> freeChat;
    std::optional<QString> serverDefault;

    // Never fails: anything but an object reads as an empty list.
    static ModelList fromJSON(const JSONValue &value);

    bool operator==(const ModelList &) const = default;
};

// One section of the model menu.
struct ModelSection {
    QString title;
    std::vector<Model> models;

    bool operator==(const ModelSection &) const = default;
};

// The model a chat uses: the requested id when a listed model has it and the person may use it (a model that
// needs a subscription only for a subscriber); otherwise the server's default (listed or not), the first model
// marked default, the first model, or none with an empty list and no server default.
[[nodiscard]] std::optional<QString> effectiveModelID(const std::optional<QString> &requested,
    const std::vector<Model> &models, const std::optional<QString> &serverDefault,
    const std::optional<FreeChat> &freeChat);

// The model remembered for a scope (a chat id), else the one chosen last anywhere, else none.
[[nodiscard]] std::optional<QString> savedModelID(const Defaults &defaults, const std::optional<QString> &scope);
// Remembers a model as the last one and, with a scope, as that scope's; without an id nothing changes.
void saveModelID(Defaults &defaults, const std::optional<QString> &modelID, const std::optional<QString> &scope);
// Records whether the latest model list offered a free chat.
void markFreeChatOffered(Defaults &defaults, const std::optional<FreeChat> &freeChat);

// The menu's sections "Free", "Best" and "Fast" (titles translated), empty ones left out. Free models keep the
// service's order; the others are sorted by provider.
[[nodiscard]] std::vector<ModelSection> menuSections(const std::vector<Model> &models,
    const std::optional<FreeChat> &freeChat);
// A stable sort by the providers' display names, compared character by character.
[[nodiscard]] std::vector<Model> sortedByProvider(std::vector<Model> models);
// The name shown for a model's provider: a known maker's own spelling, else the text with its first character
// raised, else the translated "Other".
[[nodiscard]] QString providerDisplayName(const std::optional<QString> &provider);

// The price of one message: a range when an upper bound above `low` is given, else "from"; compact for tight
// places. The format is translated before the amounts go in.
[[nodiscard]] QString chatPriceText(double low, std::optional<double> high, bool compact);

} // namespace GeneralChat
} // namespace tessary
