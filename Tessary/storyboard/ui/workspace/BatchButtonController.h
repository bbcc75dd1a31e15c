#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace tessary {

class AppModel;
class Defaults;
class SavedWork;
class Sleeper;
class StoryboardProjects;
class WorkspaceToolHub;

// --- The batch button's rules, without a screen

// "all.<type>", then ".force" for the force variant: the key of the batch's receipt.
[[nodiscard]] QString batchReceiptKey(const QString &generateType, bool force);
// {"generate_type": <type>}, plus "force": true for the force variant.
[[nodiscard]] JSONValue::Object batchParameters(const QString &generateType, bool force);
// "<project>/<type>/<true|false>/<scene count>": the identity the price of a shown full button follows; a new
// identity quotes again.
[[nodiscard]] QString batchIdentity(const QString &projectID, const QString &generateType, bool force,
    qsizetype sceneCount);
// The price as the button takes it: an exact price or an estimate whose credits are not a finite number of at
// least 0 is unavailable, never free.
[[nodiscard]] ScenePaidAction::Price batchPrice(const ScenePaidAction::Price &price);
// The credits of a named price (an exact one or an estimate, as batchPrice takes it); none otherwise.
[[nodiscard]] std::optional<double> batchNamedCredits(const ScenePaidAction::Price &price);
// Credits as the button writes them: the figure a run sends as expected_cost, as paidPriceText writes it.
[[nodiscard]] QString batchCreditText(double credits, const QString &language);
// A named price as the button and its description write it: "<n> cr"; for an estimate "≈ <n> cr", or the range
// "from <n> cr, up to <m> cr" when the service named how far it may go.
[[nodiscard]] QString batchPriceText(const PaidCallQuote &quote, bool estimate, const QString &language);
// The button's tooltip, the first that applies: the unavailable price's reason; the not-named text; the error; the
// title with the named price as batchPriceText writes it ("<title> · <n> cr", "<title> · ≈ <n> cr" for an estimate,
// up to `upTo` when one is named); the title.
[[nodiscard]] QString batchTooltip(const QString &title, const ScenePaidAction::Price &price,
    const std::optional<QString> &error, const QString &language, std::optional<double> upTo = std::nullopt);
// "Confirm · <n> cr", or for a variable price "Confirm · from <n> cr, up to <m> cr".
[[nodiscard]] QString batchConfirmTitle(const PaidCallQuote &quote, const QString &language);
// "· " and batchPriceText, shown after the title of a full button with a named price.
[[nodiscard]] QString batchPriceSuffix(const PaidCallQuote &quote, const QString &language, bool estimate = false);
// Whether the saved work holds a batch of the film under the account `scope` names and the receipt key (whatever
// its thread), its answer lost, for the account signed in now; one set aside by Make another is not held.
[[nodiscard]] bool holdsBatch(const SavedWork &savedWork, const QString &projectID, const QString &scope,
    const QString &receiptKey);

// A channel through which one view asks a batch button to start: it sets a generate type, the plain (not force)
// button of that type takes the request, clears it and starts as if pressed. Other values are left as they are.
class BatchRequest final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] const std::optional<QString> &value() const { return m_value; }
    void setValue(std::optional<QString> value);

Q_SIGNALS:
    void valueChanged();

private:
    std::optional<QString> m_value;
};

// What a batch button of the open film does, without its drawing: it owns the paid action of "generate_all" for one
// generate type (and force flag), the film's story-chat thread once known and whether the confirmation is asked.
// A pressed button asks for the price when it has none (or its last batch has completed) and then asks the person
// to confirm that exact figure; the confirmed run sends it as the expected cost, asks again when the service names
// another price, and reloads the storyboard afterwards. While a full button is shown its price follows its
// identity (project, type, force flag, number of scenes). Every call is made for the account scope read when the
// work began. The receipt the paid action keeps lets a run cut off by a quit resume on the next press instead of
// paying twice. Main thread only.
class BatchButtonController final : public QObject {
    Q_OBJECT

public:
    static constexpr char kAction[] = "generate_all";

    struct Setup {
        QString title;
        QString generateType;
        bool force = false;
        QString projectID;
        // A compact button asks for no price before it is pressed.
        bool compact = false;
    };

    BatchButtonController(AppModel &model, Setup setup, QObject *parent = nullptr);
    ~BatchButtonController() override;

    [[nodiscard]] const Setup &setup() const { return m_setup; }
    [[nodiscard]] ScenePaidAction &operation() const { return *m_operation; }
    [[nodiscard]] const std::optional<QString> &thread() const { return m_thread; }
    [[nodiscard]] QString language() const;

    // The paid action's price as the button takes it (batchPrice), its credits when named, the tooltip.
    [[nodiscard]] ScenePaidAction::Price price() const;
    [[nodiscard]] std::optional<double> namedCredits() const;
    [[nodiscard]] QString tooltip() const;
    // Whether a quote or a run is under way (the full button shows its spinner).
    [[nodiscard]] bool working() const;
    [[nodiscard]] QString identity() const;

    // Whether the confirmation is asked now, and the credits it offers: the named price when it opened.
    [[nodiscard]] bool confirming() const { return m_confirming; }
    [[nodiscard]] const std::optional<double> &confirmingCredits() const { return m_confirmingCredits; }
    // The quote the question names (a variable price with its ceiling).
    [[nodiscard]] const std::optional<PaidCallQuote> &confirmingQuote() const { return m_confirmingQuote; }

    // The request channel to follow from now on (its present value is not taken); none stops following.
    void setRequest(BatchRequest *request);
    // The view came into sight or left it: while shown, a full button quotes for each new identity.
    void setShown(bool shown);

    // What a press does, in a task of its own.
    void press();
    // The confirmation's confirm button: runs at the offered credits, or asks again when the price moved since.
    void confirm();
    // The confirmation was closed without confirming.
    void dismissConfirmation();

    // The procedures. start: the price when there is none (or the last batch completed), then the confirmation
    // when a price is named. quote: the thread (kept once known), then the price. run: the confirmed batch, then a
    // new confirmation when the price changed, else the storyboard reloaded.
    QCoro::Task<> start();
    QCoro::Task<> quote();
    QCoro::Task<> run(double credits);

Q_SIGNALS:
    // After any change of what the button shows (price, busy, error, completion, thread).
    void changed();
    void confirmingChanged();

private:
    void setConfirming(bool confirming);
    void requestChanged();
    void followIdentity();
    [[nodiscard]] std::optional<QString> accountScope() const;
    [[nodiscard]] WorkspaceToolCaller toolCaller(const QString &scope) const;

    QPointer<AppModel> m_model;
    QPointer<WorkspaceToolHub> m_hub;
    QPointer<StoryboardProjects> m_projects;
    Setup m_setup;
    // The paid action keeps references to these; holding them here keeps them alive as long as it.
    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<Sleeper> m_sleeper;
    ScenePaidAction *m_operation;
    std::optional<QString> m_thread;
    bool m_confirming = false;
    std::optional<double> m_confirmingCredits;
    std::optional<PaidCallQuote> m_confirmingQuote;
    bool m_shown = false;
    QPointer<BatchRequest> m_request;
    KeyedTaskSlot<QString> m_prefetch;
    TaskSlot m_pressSlot;
    TaskSlot m_runSlot;
};

} // namespace tessary
