#pragma once

#include "Tessary/directors/AccountDirector.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storychat/StoryChatIntent.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessary {

// What a person hands a director to start a film. An absent flag and a false flag are different values; the
// rules treat both as not true.
struct DirectorBriefDraft {
    // A product photo or logo that goes to the director with the brief.
    struct ProductImage {
        QString id;
        QString name;
        std::optional<QString> url;

        [[nodiscard]] JSONValue toJSON() const;
        [[nodiscard]] static ProductImage decode(const JSONValue &value);
        bool operator==(const ProductImage &) const = default;
    };

    static constexpr int kChoicesVersion = 2;
    static constexpr qint64 kShortestSeconds = 10;
    static constexpr qint64 kLongestSeconds = 3600;
    static constexpr qsizetype kIdeaLimit = 12000;

    QString idea;
    QString duration = QStringLiteral("60"); // seconds as typed
    QString aspectRatio = QStringLiteral("9:16");
    QString language = QStringLiteral("ru");
    std::optional<QString> agentID;
    std::optional<QString> agentTask;
    std::optional<QString> agentScope;
    std::optional<QString> script;
    std::optional<ChatHandoffLink> chatHandoff;
    std::optional<QString> title;
    std::optional<JSONValue::Object> pendingArguments;
    std::optional<QString> operationID;
    std::optional<bool> durationChosen;
    std::optional<bool> aspectChosen;
    std::optional<qint64> choicesVersion;
    std::optional<std::vector<ProductImage>> productImages;
    std::optional<bool> productRightsConfirmed;

    // Optional fields are written only when present.
    [[nodiscard]] JSONValue toJSON() const;
    // "idea", "duration", "aspectRatio" and "language" required as strings; other keys may be missing or null; a
    // value of the wrong type fails the whole reading (decode throws JSONDecodeError, fromJSON gives none).
    [[nodiscard]] static DirectorBriefDraft decode(const JSONValue &value);
    [[nodiscard]] static std::optional<DirectorBriefDraft> fromJSON(const JSONValue &value);

    // Whole seconds from 10 to 3600 read from the trimmed duration (an optional sign and ASCII digits only).
    [[nodiscard]] std::optional<qint64> seconds() const;
    // A non-blank idea of at most 12,000 characters as stored, readable seconds and one of the three formats.
    [[nodiscard]] bool isComplete() const;
    [[nodiscard]] bool needsRightsConfirmation() const;
    // The pictures with an address as board pictures, labelled "Product <n>" by their place in the whole list.
    [[nodiscard]] std::vector<StoryChatIntent::BoardPicture> productImageReferences() const;
    // Takes over a director's length and format where the person has not chosen them.
    void adoptDefaults(const std::optional<AgentShowcase::Defaults> &defaults);
    // Whether the brief is meant for the director.
    [[nodiscard]] static bool targets(const AccountDirector &director, const DirectorBriefDraft &draft);

    bool operator==(const DirectorBriefDraft &) const = default;
};

// A brief handed from the screen that made it to the story-chat workspace, once.
struct StoryChatBrief {
    QUuid id = QUuid::createUuid();
    QString directionID; // empty when none
    DirectorBriefDraft draft;
    QString style; // empty when none
};

// An optional sign and one or more ASCII digits in the signed 64-bit range, untrimmed; none for anything else.
[[nodiscard]] std::optional<qint64> wholeDecimal(const QString &text);

// The frame formats a complete brief may have.
[[nodiscard]] bool isBriefAspectRatio(const QString &text);

} // namespace tessary
