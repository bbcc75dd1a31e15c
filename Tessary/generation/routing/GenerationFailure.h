#pragma once

#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>

namespace tessary {

// Any failure of a paid or long-running call, turned into one of eleven kinds with a fixed text for the person
// and, where it helps, the server's own explanation. Callers show `message`, may show `detail`, branch on `kind`.
struct GenerationFailure {
    enum class Kind { credits, moderation, timeout, disconnected, budget, busy, toolsBusy, freeLimit, subscription, videoTooSmall, other };

    Kind kind = Kind::other;
    // The credits the service said were needed (credits only).
    std::optional<double> required;
    QString message;
    std::optional<QString> detail;

    bool operator==(const GenerationFailure &) const = default;

    // The stable code of a kind: "INSUFFICIENT_CREDITS", "GENERATION_REFUSED", ...
    [[nodiscard]] static QString code(Kind kind);
    // "Not enough credits · 1,250 required" in the interface language.
    [[nodiscard]] static QString creditsText(double required);
    // The first positive credit amount a text names ("You need 1 250 credits" -> 1250, "needs 12.5" -> 12.5).
    [[nodiscard]] static std::optional<double> requiredCredits(const QString &text);
    // "Monday, January 5" in the interface language and the current time zone.
    [[nodiscard]] static QString renewalDateText(const QDateTime &date);
};

// Classifies an error raised by an MCP call or by the program's own checks. Never fails.
[[nodiscard]] GenerationFailure classifyFailure(const std::exception &error);
[[nodiscard]] GenerationFailure classifyFailure(const std::exception_ptr &error);
// Classifies an error text or a tool's error result by what it says (English and Russian). Never fails.
[[nodiscard]] GenerationFailure classifyFailureMessage(const QString &text);

} // namespace tessary
