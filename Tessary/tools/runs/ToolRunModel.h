#pragma once

#include "Tessary/generation/data/PendingGeneration.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/tools/runs/CatalogEntries.h"
#include "Tessary/tools/runs/ToolArgumentCheck.h"
#include "Tessary/tools/runs/ToolFormValues.h"
#include "Tessary/tools/runs/ToolRunCalls.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tessary {

class GenerationRuns;
class PaidCall;
enum class HeldCallButton;
class Sleeper;
struct ToolRunQueueEntry;

// What a tool run sheet runs: a catalogue tool or an effect.
class ToolRunSource {
public:
    [[nodiscard]] static ToolRunSource tool(CatalogTool tool) { return ToolRunSource(std::move(tool)); }
    [[nodiscard]] static ToolRunSource effect(CatalogEffect effect) { return ToolRunSource(std::move(effect)); }

    [[nodiscard]] bool isEffect() const { return std::holds_alternative<CatalogEffect>(m_entry); }
    [[nodiscard]] const CatalogTool *tool() const { return std::get_if<CatalogTool>(&m_entry); }
    [[nodiscard]] const CatalogEffect *effect() const { return std::get_if<CatalogEffect>(&m_entry); }
    // "tool.<id>" or "effect.<slug>".
    [[nodiscard]] QString sheetID() const;
    // The tool's id or the effect's slug.
    [[nodiscard]] QString entryID() const;
    // The tool's title or the effect's name.
    [[nodiscard]] QString title() const;
    [[nodiscard]] std::vector<ToolFormField> formFields() const;
    // The input schema the form is built from (null without one).
    [[nodiscard]] const JSONValue &inputSchema() const;

    bool operator==(const ToolRunSource &) const = default;

private:
    explicit ToolRunSource(std::variant<CatalogTool, CatalogEffect> entry) : m_entry(std::move(entry)) {}

    std::variant<CatalogTool, CatalogEffect> m_entry;
};

// A voice a run created.
struct ToolRunVoice {
    QString name;
    std::optional<QUrl> preview;

    bool operator==(const ToolRunVoice &) const = default;
};

// The recovery-queue kind of a run's result kind: pictures, clips ("video", "lipsync") and sounds ("audio",
// "speech", "music") reach the library; texts, voices and kinds this program does not know do not.
[[nodiscard]] std::optional<CreationKind> toolRunCreationKind(const QString &kind);

// The recovery-queue entry of a catalogue run that is still working on the service: followed with "tool_result"
// and its own arguments ({"run_id", "kind"}), whatever status tool the configuration names. None for a result
// kind that does not reach the library.
struct ToolRunJob {
    QString runID;
    QString kind;
    QString prompt;
    QUuid providerID;
    QString providerName;
    QString configurationRevision;
};
[[nodiscard]] std::optional<PendingGeneration> toolRunPendingGeneration(const ToolRunJob &job, const QUuid &id,
    const QDateTime &createdAt);

// The model behind one tool run sheet: the form's values, the price of the values on screen, the Run gate, and
// the run itself with its polling and outcome. Owned by its sheet; main thread only.
//
// The price is asked again (after 0.4 s without a further change) whenever the quote key changes. Every answer
// belongs to the key it was asked for: an answer or error that arrives after the key changed, or for a task that
// was replaced, changes nothing, so an old price or operation id never unlocks Run for new values.
//
// A run that keeps working is polled every 3 s, at most 240 times; a poll that fails is tried again three times
// with growing waits. When the sheet stops following (the polls used up, the retries failed, the sheet closed),
// the run is said to be still working on the server, never failed, and it stays in the recovery queue that
// keepRunsIn names, so its result reaches the library after a restart. A finished result leaves the queue.
class ToolRunModel final : public QObject {
    Q_OBJECT

public:
    // Waits between polls and before a quote sleep on `sleeper` (none: the system's).
    ToolRunModel(ToolRunSource source, std::shared_ptr<ToolRunCalls> calls, std::shared_ptr<Sleeper> sleeper,
        QObject *parent = nullptr);
    ~ToolRunModel() override;

    // Runs that keep working enter this recovery queue (for the storyboard workspace's provider), and a paid run's
    // receipt is kept in the model's saved work (a lost run found again when the sheet opens anew). Without one,
    // nothing is queued and receipts live in this model only.
    void keepRunsIn(GenerationRuns *runs);
    // Looks up the status and button texts (the configuration's tables first); empty: the application's own.
    std::function<QString(const QString &key)> localize;

    [[nodiscard]] const ToolRunSource &source() const { return m_source; }
    [[nodiscard]] const std::vector<ToolFormField> &fields() const { return m_fields; }

    // --- Values

    [[nodiscard]] const ToolFormValues &values() const { return m_values; }
    // Replaces the values; a change of the quote key asks for a price again after the debounce.
    void setValues(ToolFormValues values);
    [[nodiscard]] std::vector<ToolFormField> visibleFields() const;
    [[nodiscard]] std::vector<ToolFormField> missingFields() const;
    // What the one check of the arguments finds in the values of the shown fields against the input schema (each
    // text held to its limit, toolTextLimit): the first fault of each field, in form order. A text field that stands
    // for a list or an object is sent as a text on these sheets, and is left to the service.
    [[nodiscard]] const std::vector<std::pair<ToolFormField, ToolArgumentFault>> &argumentFaults() const { return m_faults; }
    // The first fault of a field, if it has one.
    [[nodiscard]] std::optional<ToolArgumentFault> argumentFault(const QString &field) const;
    // What a quote or a run sends: the values of the shown fields.
    [[nodiscard]] JSONValue::Object runParameters() const;
    // The files and texts the person gave fields that a choice now hides: kept (choosing back sends them again),
    // not sent, so not priced.
    [[nodiscard]] std::vector<UnsentToolInput> unsentInputs() const;
    // What the choice of the shown field `controller` keeps out of the call, one sentence a line ("photo.png is not
    // sent with this choice"); none when it keeps nothing out.
    [[nodiscard]] std::optional<QString> unsentInputsLine(const QString &controller) const;
    [[nodiscard]] QString quoteKey() const;
    // Never for an effect; for a tool, CatalogTool::isFreeRun of the current values.
    [[nodiscard]] bool isFreeRun() const;
    // A tool that works on a person's face or voice; never an effect.
    [[nodiscard]] bool needsConsent() const;
    [[nodiscard]] bool faceConsent() const { return m_faceConsent; }
    void setFaceConsent(bool on);

    // --- Quote

    // Clears the price and, unless the run is free, a needed field is missing or a value does not fit the schema,
    // asks for one (after 0.4 s with `debounce`), replacing the quote under way. `keepFailure` keeps the shown
    // failure when the price arrives.
    void refreshQuote(bool keepFailure, bool debounce);
    [[nodiscard]] std::optional<double> price() const { return m_price; }
    [[nodiscard]] bool estimate() const { return m_estimate; }
    [[nodiscard]] const std::optional<QString> &opID() const { return m_opID; }
    [[nodiscard]] bool quoting() const { return m_quoting; }

    // Not running, not quoting, a price known or a free run, nothing missing, no value the schema does not take, and
    // consent where it is needed; or a paid run whose answer was lost (Check again).
    [[nodiscard]] bool canRun() const;
    // "Working" (or the progress) while running, after a lost answer the held run's button ("Check again", or "Look
    // in My work" for one that is never sent again), "Run · free", "Run · 12 cr",
    // "Run · ≈ 12 cr", "Run", "Run · …".
    [[nodiscard]] QString runLabel() const;
    // What the run button's press does, for its tooltip and screen readers: a priced run spends its price on the
    // press, with no question after it; why it cannot run yet while it cannot.
    [[nodiscard]] QString runHint() const;
    // The lost answer's text, the first fault of a value ("Caption: must be at most 3 characters long."), "<title>
    // is needed", what a choice keeps out of the call ("photo.png is not sent with this choice", one a line), "No
    // price: Run waits until the server names one", "No price yet: Run waits for the server's price", or none.
    [[nodiscard]] std::optional<QString> statusLine() const;

    // A paid run whose answer was lost is held: Run sends it again (the same operation id and cost) until an answer
    // is read, and only "Make another" lets it go and prices a new, charged run.
    [[nodiscard]] bool hasLostRun() const;
    // What the button over that run does (the rule of kept calls): Check again, or for a run that is never sent
    // again (no operation id) Look in My work, which sends nothing; none without a lost run.
    [[nodiscard]] HeldCallButton heldButton() const;
    void makeAnother();
    // "Put away" of a lost run that is never sent again, once looked for: its receipt goes, a new run is priced.
    void putAway();
    [[nodiscard]] PaidCall &paidCall() const { return *m_paid; }

    // --- Run

    // The Run button: starts run() unless a run is under way.
    void startRun();
    // Runs the values on screen (nothing without a price unless the run is free), follows it to an outcome,
    // then forgets the operation id and, unless the run is free, asks for the price again at once. Never throws.
    QCoro::Task<> run();

    // The road's follower: the run a start's answer named (`outcome`, read from it), however that answer was read
    // (this sheet's Run or Check again, Activity, a launch), followed as Run follows it: polled with tool_result, its
    // result shown here and, for a kind that reaches it, kept in My work. `receiptID` names the kept call handed over
    // to the tool road's follower, told how it ended; `prompt` names the work in My work. Nothing while a run is under way here.
    void followStarted(ToolOutcome outcome, QUuid receiptID, QString prompt);

    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] const std::optional<QString> &progress() const { return m_progress; }
    [[nodiscard]] const std::optional<GenerationFailure> &failure() const { return m_failure; }
    [[nodiscard]] const std::optional<QUrl> &result() const { return m_result; }
    [[nodiscard]] const QString &resultKind() const { return m_resultKind; }
    [[nodiscard]] const std::optional<QString> &resultText() const { return m_resultText; }
    [[nodiscard]] const std::vector<TranscriptWord> &resultWords() const { return m_resultWords; }
    [[nodiscard]] const std::optional<ToolRunVoice> &resultVoice() const { return m_resultVoice; }
    [[nodiscard]] bool copied() const { return m_copied; }
    void setCopied(bool copied);

    // Poll limits.
    static constexpr int kMaximumPolls = 240;
    static constexpr int kPollRetries = 3;

signals:
    // Any of the state above changed.
    void changed();

private:
    [[nodiscard]] QString text(const char *key) const;
    [[nodiscard]] QString text(const QString &key) const;
    [[nodiscard]] QString unsentText(const UnsentToolInput &input) const;
    // The sentences of the inputs kept out for which `chosen` says whether the controlling fields are the ones.
    [[nodiscard]] std::optional<QString> unsentLines(const std::function<bool(const UnsentToolInput &)> &chosen) const;
    [[nodiscard]] Sleeper &sleeper() const;
    QCoro::Task<> askPrice(QString key, bool keepFailure, bool debounce, CancellationToken token);
    // The run after its start answer: polling and the outcome.
    QCoro::Task<> follow(ToolOutcome outcome, std::shared_ptr<ToolRunQueueEntry> queue, CancellationToken token);
    // A poll, tried again after a failure; none once every try failed.
    QCoro::Task<std::optional<ToolOutcome>> pollWithRetries(QString runID, QString kind, CancellationToken token);
    void setOutcome(const ToolOutcome &outcome);
    void stillWorking();

    ToolRunSource m_source;
    std::vector<ToolFormField> m_fields;
    std::shared_ptr<ToolRunCalls> m_calls;
    std::shared_ptr<Sleeper> m_sleeper;
    QPointer<GenerationRuns> m_runs;
    CancellationSource m_lifetime;
    TaskSlot m_quoteTask;
    std::unique_ptr<PaidCall> m_paid;

    ToolFormValues m_values;
    std::vector<std::pair<ToolFormField, ToolArgumentFault>> m_faults;
    // The check of the parameters, the source's schema read once (with the first check).
    std::unique_ptr<ToolArgumentsCheck> m_check;
    bool m_faceConsent = false;
    std::optional<double> m_price;
    bool m_estimate = false;
    std::optional<QString> m_opID;
    bool m_quoting = false;

    bool m_running = false;
    std::optional<QString> m_progress;
    std::optional<GenerationFailure> m_failure;
    std::optional<QUrl> m_result;
    QString m_resultKind = QStringLiteral("image");
    std::optional<QString> m_resultText;
    std::vector<TranscriptWord> m_resultWords;
    std::optional<ToolRunVoice> m_resultVoice;
    bool m_copied = false;
};

} // namespace tessary
