#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/actions/SceneFootageCheck.h"
#include "Tessary/storyboard/actions/ScenePreparation.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <vector>

// The scene review's decisions and texts, without a screen: what a scene's full detail object says about the
// agent's preparation and the takes, the footage check's rows, the preparation section and its confirmation.
namespace tessary {

// --- The agent report

// A count the report shows: a number, or a text that reads wholly as one, that is a whole number from 0 up; none
// for anything else (fractions and negative values included).
[[nodiscard]] std::optional<qint64> reportCount(const JSONValue *value);

// One audit finding as one text: an object's "rule", "where", "fix", "note" and "text", in that order, without the
// missing and empty ones, one a line; a string, number or bool as its text; anything else the empty text.
[[nodiscard]] QString violationText(const JSONValue &violation);

struct AgentReportStep {
    QString name;
    QString at;
    QString text;
    // The step's findings, each non-empty.
    QStringList findings;
    bool operator==(const AgentReportStep &) const = default;
};

// One element of "takes": a take when its "url" has a text; and, whatever it is, the note that the server left
// older takes out when its "older_takes_hidden" is a count.
struct AgentReportTake {
    std::optional<QString> url;
    // "—" when the element names no time.
    QString createdAt;
    // Only the JSON true makes a take current.
    bool current = false;
    bool olderTakesHidden = false;
    bool operator==(const AgentReportTake &) const = default;
};

// What the report shows of a scene's detail object.
struct AgentReportModel {
    // The footage check of "agent_check", when it reads as one.
    std::optional<SceneFootageCheck> footage;
    // "agent_prep" is an object (otherwise the report says no preparation report came).
    bool hasPreparation = false;
    // The text of the preparation's "error" when it is a string, number or bool.
    std::optional<QString> preparationError;
    std::vector<AgentReportStep> steps;
    bool earlierStepsHidden = false;
    // The elements of "takes"; none when the detail holds no array there.
    std::optional<std::vector<AgentReportTake>> takes;
    bool operator==(const AgentReportModel &) const = default;
};

[[nodiscard]] AgentReportModel agentReportModel(const JSONValue::Object &detail);

// A step's name as the log shows it: a name the agent writes as an identifier ("shot_plan", lower case, digits and
// underscores) as words with a capital ("Shot plan"); any other text as sent.
[[nodiscard]] QString agentStepTitle(const QString &name);

// The detail object of a read_scenes reply for the scene `uid`: the reply's "scene" when it is an object whose
// "uid" reads as `uid` in plain text (the number 7 is "7"); none otherwise.
[[nodiscard]] std::optional<JSONValue::Object> sceneDetail(const JSONValue::Object &reply, const QString &uid);

// Whether a failure's text says the film has no director: it names "set_film_agent" as written and, lower-cased,
// "no agent".
[[nodiscard]] bool needsDirector(const QString &text);

// A failure as the report shows it: its text, and whether it is shown as the director notice. A service refusal
// coded NO_AGENT is one whatever its text; any other failure is judged by its text.
struct ReportFailure {
    QString text;
    bool director = false;
    bool operator==(const ReportFailure &) const = default;
};
[[nodiscard]] ReportFailure reportFailure(const std::exception_ptr &failure);
[[nodiscard]] ReportFailure reportFailure(const QString &text);

// --- The footage check

enum class ReviewTone { primary, secondary, mint, coral, amber };

struct FootageVerdictRow {
    QString label;
    QString status;
    QString symbol;
    ReviewTone symbolTone = ReviewTone::secondary;
    bool operator==(const FootageVerdictRow &) const = default;
};

struct FootageShortfall {
    QString text;
    // "Redo · <n> cr": only with a price and a project-engine source.
    std::optional<QString> redoTitle;
    bool operator==(const FootageShortfall &) const = default;
};

struct FootageRows {
    QString headline;
    QString headlineSymbol;
    ReviewTone headlineTone = ReviewTone::mint;
    std::optional<QString> staleNote;
    std::vector<FootageVerdictRow> verdicts;
    std::optional<FootageShortfall> shortfall;
    std::optional<QString> counts;
    std::optional<QString> partial;
    std::optional<QString> cuts;
    std::optional<QString> longestStatic;
    QStringList problems;
    std::optional<QString> checkedAt;
    bool operator==(const FootageRows &) const = default;
};

// Whether the footage falls short: both counts known, some planned and fewer than half of them on screen.
[[nodiscard]] bool footageShortfall(const SceneFootageCheck &check);
// The rows of the footage section; `redoPrice` is the price of shooting the scene again (none: no redo button),
// `redoSource` whether the project engine can shoot it. Numbers in the interface language `language`.
[[nodiscard]] FootageRows footageRows(const SceneFootageCheck &check, std::optional<double> redoPrice, bool redoSource,
    const QString &language);
// When the check ran: an ISO 8601 time in the language's short date and time (local time); any other text as sent.
[[nodiscard]] QString checkedAtText(const QString &raw, const QString &language);

// --- The preparation offer

// A credit amount on the prepare and confirm buttons: the amount sent, as paidPriceText writes it (12.5 reads
// "12.5").
[[nodiscard]] QString preparationPriceText(double credits, const QString &language);

// What the preparation section shows, from the preparation's state.
struct PreparationSnapshot {
    ScenePreparation::Availability availability = ScenePreparation::Availability::unknown;
    std::optional<ScenePreparation::Quote> quote;
    bool loading = false;
    bool starting = false;
    bool started = false;
    std::optional<QString> error;
    // The balance now, when known: the share of it the price takes follows it (the quote's own share otherwise).
    std::optional<double> balance;
    // A confirmed start is held, its answer lost: the button checks it again.
    bool held = false;

    [[nodiscard]] static PreparationSnapshot of(const ScenePreparation &preparation);
};

struct PreparationSection {
    // The section shows at all (the scene has no clip).
    bool visible = false;
    // The note of a server that cannot price a preparation.
    std::optional<QString> unsupportedNote;
    std::optional<QString> progress;
    std::optional<QString> startedLabel;
    struct Button {
        QString label;
        bool enabled = true;
        bool busy = false;
        bool operator==(const Button &) const = default;
    };
    std::optional<Button> button;
    std::optional<QString> shareLine;
    std::optional<ReportFailure> error;
    bool operator==(const PreparationSection &) const = default;
};

[[nodiscard]] PreparationSection preparationSection(const PreparationSnapshot &state, bool sceneHasVideo,
    qint64 scenePosition, const QString &language);

// The confirmation of a quote: its title, the confirming button and the message (the price's lines, then what the
// preparation does, one a line).
struct PreparationConfirmation {
    QString title;
    QString confirmTitle;
    QString message;
    bool operator==(const PreparationConfirmation &) const = default;
};
[[nodiscard]] PreparationConfirmation preparationConfirmation(const ScenePreparation::Quote &quote,
    const QString &language);

} // namespace tessary
