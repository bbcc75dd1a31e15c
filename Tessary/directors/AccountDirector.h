#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace tessary {

// The card that sells a director on the directors screens.
struct AgentShowcase {
    struct Example {
        QString kind;
        std::optional<QUrl> videoURL;  // https with a host
        std::optional<QUrl> posterURL; // https with a host
        double aspect = 16.0 / 9.0;    // width ÷ height
        std::optional<double> duration;

        // None for a non-object or one with neither address.
        [[nodiscard]] static std::optional<Example> fromJSON(const JSONValue &value);
        bool operator==(const Example &) const = default;
    };

    // What a brief takes over from the director unless the person chose otherwise.
    struct Defaults {
        std::optional<qint64> targetDuration; // seconds
        std::optional<QString> aspectRatio;

        // None for a non-object or one with neither member.
        [[nodiscard]] static std::optional<Defaults> fromJSON(const JSONValue &value);
        bool operator==(const Defaults &) const = default;
    };

    QString tagline;
    QString intro;
    QStringList promises; // none empty
    std::optional<QUrl> portraitURL;
    std::vector<Example> examples;
    std::optional<Defaults> defaults;

    // None for a non-object or a card with nothing in it.
    [[nodiscard]] static std::optional<AgentShowcase> fromJSON(const JSONValue &value);
    bool operator==(const AgentShowcase &) const = default;
};

// A director agent: one of the account's own, or one the service offers for a task ("task:<task>").
struct AccountDirector {
    QString id;
    QString name;
    bool isDefault = false;
    bool locked = false; // a shared director: editing it makes a personal copy
    std::optional<qint64> rules;
    std::optional<qint64> lessons;
    std::optional<qint64> films;
    std::optional<QString> task; // "ad", "cartoon", "music_video" are the known ones
    bool isAvailable = false;
    std::optional<QString> manner;
    std::optional<QUrl> coverURL; // https with a host
    std::optional<QString> avatar; // a full address or a short picture name; never empty
    std::optional<AgentShowcase> showcase;

    // One entry of a list_agents answer (or a director object of another answer); `available` marks an entry of
    // the "available" list. None when it is not an object, lacks its identity (a non-empty id; a task for an
    // available one) or has no name text. Never throws.
    [[nodiscard]] static std::optional<AccountDirector> fromJSON(const JSONValue &value, bool available);

    // Its own showcase, else the built-in card: the persona for a locked director without a task, else the card of
    // its task ("ad", "cartoon", "music_video", exactly); none otherwise.
    [[nodiscard]] std::optional<AgentShowcase> resolvedShowcase() const;
    // The avatar as an address on `base`'s host (the workspace endpoint) or as its own https address.
    [[nodiscard]] std::optional<QUrl> avatarURL(const std::optional<QUrl> &base) const;

    bool operator==(const AccountDirector &) const = default;
};

// The ratio of a "w:h" text: the pieces between colons that read as decimal numbers; exactly two positive ones
// give w ÷ h, anything else 16 ÷ 9.
[[nodiscard]] double aspectRatioValue(const std::optional<QString> &text);

// The built-in cards, with their texts from the application's tables and their media on the content host.
[[nodiscard]] AgentShowcase personaShowcase();
[[nodiscard]] std::optional<AgentShowcase> taskShowcase(const QString &task);

// Showcase order: locked directors without a task, then the other available ones, then the rest; stable.
[[nodiscard]] std::vector<AccountDirector> orderedDirectors(const std::vector<AccountDirector> &directors);
// The directors the home shelves offer (available, or locked without a task), in showcase order.
[[nodiscard]] std::vector<AccountDirector> filterOfferedDirectors(const std::vector<AccountDirector> &directors);

} // namespace tessary
