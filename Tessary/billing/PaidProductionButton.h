#pragma once

#include "Tessary/billing/SpendRules.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
// The film's thread (ensuredThreadID, ensureFilmThread), which the button's users ask for beside it.
#include "Tessary/storyboard/projects/FilmThread.h"

#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;

class QProgressBar;

namespace tessary {

class AppModel;
class Credits;
class StoryboardProjects;
class TessaryButton;
class WorkspaceToolHub;

// --- The button's decisions and texts, without a screen

// The credits a price stands for: the amount of an exact price or an estimate, 0 for an unpriced action, none for
// every price that cannot be confirmed.
[[nodiscard]] std::optional<double> paidPriceCredits(const ScenePaidAction::Price &price);
// "<title> · <n> cr", "<title> · ≈ <n> cr, estimate", "<title> · free", else the title alone; n the credits the run
// sends, as paidPriceText writes them (12.5 reads 12.5); only 0 is free.
[[nodiscard]] QString paidButtonLabel(const QString &title, const ScenePaidAction::Price &price, const QString &language);

struct PaidConfirmAction {
    enum class Role { run, runAndRemember, cancel };
    Role role = Role::cancel;
    QString title;
    bool operator==(const PaidConfirmAction &) const = default;
};
// The dialog's buttons in their order: the confirm button (unless nothing can be confirmed), the one that also
// remembers a rule (a price above 0 and nothing pending), then Cancel.
[[nodiscard]] std::vector<PaidConfirmAction> paidConfirmActions(const ScenePaidAction::Price &price, bool pending,
    SpendKind kind, const QString &language);
// The explanation, a line break, the sentence of the price's kind, and the above-usual warning when there is one.
[[nodiscard]] QString paidConfirmMessage(const QString &explanation, const ScenePaidAction::Price &price,
    const std::optional<QString> &aboveUsual, const QString &language);
// "<scope>/<storyboard>/<target>/<action>", the scope empty when signed out.
[[nodiscard]] QString paidQuoteKey(const std::optional<QString> &scope, const QString &storyboardID,
    const QString &target, const QString &action);

// The one button through which a storyboard screen starts a paid production action on the open film: it finds the
// film's thread, prices the action, shows the price, asks the person (or goes on under a spend rule, with its
// notice), runs the action and says when it has started. A confirmed request still open always asks again.
class PaidProductionButton final : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        QString title;
        QString symbol;
        QString action;
        JSONValue::Object parameters;
        QString target;
        QString storyboardID;
        QString explanation;
        bool priceOnButton = false;
        std::function<void()> onStarted;
    };

    PaidProductionButton(AppModel &model, Setup setup, QWidget *parent = nullptr);

    [[nodiscard]] ScenePaidAction &operation() { return *m_operation; }
    [[nodiscard]] std::optional<double> priceCredits() const;
    [[nodiscard]] SpendKind spendKind() const;
    [[nodiscard]] QString label() const;
    [[nodiscard]] std::vector<PaidConfirmAction> confirmActions() const;
    [[nodiscard]] QString confirmMessage() const;
    [[nodiscard]] const std::optional<QString> &thread() const { return m_thread; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    // Whether the view hides itself for good (an unpriceable action with priceOnButton).
    [[nodiscard]] bool hiddenForGood() const { return m_hiddenForGood; }

    QCoro::Task<> refreshQuote();
    QCoro::Task<QString> ensureThread(QString scope);
    // What a click does; the returned task ends once the click's decision is made (and a rule's run is done).
    QCoro::Task<> press();
    QCoro::Task<> run(double credits);
    void confirmAndRemember(double credits);

    [[nodiscard]] TessaryButton *button() const { return m_button; }
    // "Make another · charged again", shown while the action's request is lost.
    [[nodiscard]] TessaryButton *makeAnotherButton() const { return m_makeAnother; }
    // The confirmation dialog while it is open.
    [[nodiscard]] QMessageBox *confirmationDialog() const { return m_dialog; }
    // The dialog's button of that title, if open.
    [[nodiscard]] QAbstractButton *dialogButton(const QString &title) const;
    [[nodiscard]] QLabel *notNamedNote() const { return m_notNamedNote; }
    [[nodiscard]] QLabel *startedNote() const { return m_startedNote; }
    [[nodiscard]] QLabel *errorNote() const { return m_errorNote; }
    // Beside a refusal for want of credits, where the account can buy them.
    [[nodiscard]] QPushButton *getCreditsButton() const { return m_getCredits; }
    [[nodiscard]] QLabel *unavailableNote() const { return m_unavailableNote; }

signals:
    // After every change of what the button shows (tests wait on it).
    void redrawn();

private:
    void redraw();
    void openDialog();
    void chooseDialogAction(PaidConfirmAction::Role role);
    void startRun(double credits);
    void quoteWhenKeyChanges();
    [[nodiscard]] std::optional<QString> scope() const;
    [[nodiscard]] bool filmIsOpen() const;

    QPointer<AppModel> m_model;
    QPointer<Credits> m_credits;
    QPointer<StoryboardProjects> m_projects;
    QPointer<WorkspaceToolHub> m_hub;
    Setup m_setup;
    QString m_language;
    ScenePaidAction *m_operation;
    std::optional<QString> m_thread;
    std::optional<QString> m_failure;
    std::optional<QString> m_quotedKey;
    bool m_hiddenForGood = false;

    TessaryButton *m_button;
    TessaryButton *m_makeAnother;
    QProgressBar *m_progress;
    QLabel *m_notNamedNote;
    QLabel *m_startedNote;
    QLabel *m_errorNote;
    QPushButton *m_getCredits;
    QLabel *m_unavailableNote;
    QPointer<QMessageBox> m_dialog;
    TaskSlot m_quoteSlot;
    TaskSlot m_clickSlot;
    TaskSlot m_runSlot;
};

} // namespace tessary
