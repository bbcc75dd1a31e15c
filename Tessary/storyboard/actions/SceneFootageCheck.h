#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tessary {

// The service's audit of a scene's clip (the "agent_check" of a scene's detail), read leniently: only the pass
// flag is required. A plain value.
struct SceneFootageCheck {
    enum class Verdict { ok, bad, none, unknown };

    bool passed = false;
    std::optional<QString> checkedAt;
    bool stale = false;
    std::optional<Verdict> identity;
    std::optional<Verdict> dialogue;
    QStringList problems;
    std::optional<qint64> planned;
    std::optional<qint64> onScreen;
    std::optional<qint64> partial;
    std::optional<qint64> cuts;
    std::optional<double> cutsPerMinute;
    std::optional<double> longestStatic;

    // None when the value is absent, not an object, an empty object, or its "ok" is not a bool. Counts that are
    // negative, not finite or 2^63 and more are absent; measures are kept as given (NaN and infinities included).
    [[nodiscard]] static std::optional<SceneFootageCheck> fromJSON(const JSONValue *json);

    // The verdict whose text is exactly `raw` (case-sensitive).
    [[nodiscard]] static std::optional<Verdict> verdict(const QString &raw);
    [[nodiscard]] static QString rawValue(Verdict verdict);

    // A measure for display in the current locale with at most `decimals` fraction digits; "–" for a value that
    // is not finite, which no locale formats sensibly.
    [[nodiscard]] static QString displayMeasure(double value, int decimals = 1);

    bool operator==(const SceneFootageCheck &) const = default;
};

} // namespace tessary
