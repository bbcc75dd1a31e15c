#pragma once

#include "Tessary/billing/SpendRules.h"
#include "Tessary/config/CreationKind.h"
#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/generation/data/GenerationState.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tessary {

class AppModel;
class Credits;
class SpendRuleToggle;

// --- What the quote confirmation shows, decided without a screen

// The first non-empty line of the server's message when it is under 180 characters, else the provider's name
// (or "The provider" when none is configured) followed by " returned a generation quote for this request.".
[[nodiscard]] QString quoteSummary(const QString &message, const QString &providerName, const QString &language);
// Whether the quote is a scene shot of the storyboard workspace: a scene target (or one without a destination)
// and the workspace's scene tool.
[[nodiscard]] bool quoteIsSceneShot(const GenerationQuote &quote, const std::optional<WorkspaceConfiguration> &workspace);
// The kind of spending the waiting quote is: a storyboard target's frame or animation, else the kind of the draft
// the quote was made for (`currentDraftKind` only for a quote that keeps no draft).
[[nodiscard]] std::optional<SpendKind> quoteSpendKind(const std::optional<GenerationQuote> &waiting,
    CreationKind currentDraftKind);
// The quote of a state waiting for confirmation; none otherwise.
[[nodiscard]] std::optional<GenerationQuote> waitingQuote(const GenerationState &state);

// What the sheet reads of the model, gathered once per redraw.
struct QuoteConfirmationInputs {
    std::optional<GenerationQuote> quote;
    std::optional<double> storyChatBalance;
    std::optional<double> filmCreditsPerSecond;
    bool sceneShot = false;
    bool hasPricingPage = false;
    QString providerName;
    QString language;
    // The quote is of the service whose account is signed in: its balance, its film rate, its purchase and its spend
    // rules are the quote's. Another service's price is judged by what that service names alone.
    bool ofAccount = true;
};

struct QuoteConfirmationContent {
    bool showsQuote = false;
    QString summary;
    // The cost card, status and balance lines exist only with an expected cost.
    bool showsCost = false;
    QString costLabel;
    QString costAmount;
    QString statusText; // empty: no status line
    bool statusIsShortfall = false;
    QString balanceText; // empty: no balance line
    QString primaryTitle;
    bool primaryBuysCredits = false;

    bool operator==(const QuoteConfirmationContent &) const = default;
};

// The balance the sheet compares against: the account's published one for a quote of its own service, else the
// quote's own.
[[nodiscard]] std::optional<double> quoteBalanceInEffect(const QuoteConfirmationInputs &inputs);
// The share of `balance` a price of `credits` takes, in percent, as the program works it out from the price and the
// balance it holds; none without a balance above 0. A share the server names is never shown in its place: where the
// two agree it is this figure anyway.
[[nodiscard]] std::optional<double> shareOfBalance(double credits, std::optional<double> balance);
// The share of the balance with no or one fraction digit in the system locale, then "% of your balance".
[[nodiscard]] QString shareOfBalanceText(double share, const QString &language);
[[nodiscard]] QuoteConfirmationContent quoteConfirmationContent(const QuoteConfirmationInputs &inputs);

// How the sheet ends a step. The generation runs own both operations; the shell hands them in.
struct QuoteRunControl {
    // Starts the confirmed, charged call while the state still waits for confirmation; nothing otherwise.
    std::function<void()> confirmQuote;
    // Stops the run and returns the state to idle.
    std::function<void()> stopWaiting;
};

// The sheet in which the person confirms a priced single generation before anything is charged: the price, how it
// compares with the balance, the rule to stop asking for the kind, and Cancel, Confirm or Buy and come back. It
// reads everything from the model on each change and holds only its rule switch. Closing it clears the model's
// showingQuote.
class QuoteConfirmationView final : public QWidget {
    Q_OBJECT

public:
    QuoteConfirmationView(AppModel &model, QuoteRunControl control, QWidget *parent = nullptr);

    [[nodiscard]] std::optional<SpendKind> spendKind() const;
    [[nodiscard]] std::optional<double> quotedCredits() const;
    [[nodiscard]] const QuoteConfirmationContent &content() const { return m_content; }

    void cancel();
    void confirm();
    void buyAndShoot(double credits);

    [[nodiscard]] QLabel *summaryLabel() const { return m_summary; }
    [[nodiscard]] QWidget *costCard() const { return m_costCard; }
    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    [[nodiscard]] QLabel *balanceLabel() const { return m_balance; }
    [[nodiscard]] SpendRuleToggle *ruleToggle() const { return m_toggle; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton *primaryButton() const { return m_primary; }

private:
    void redraw();
    [[nodiscard]] QuoteConfirmationInputs inputs() const;
    void primaryClicked();

    QPointer<AppModel> m_model;
    QPointer<Credits> m_credits;
    QuoteRunControl m_control;
    QString m_language;
    QuoteConfirmationContent m_content;
    // The quote shown is of the signed-in account's service (QuoteConfirmationInputs::ofAccount).
    bool m_ofAccount = true;

    QLabel *m_summary;
    QWidget *m_costCard;
    QLabel *m_costLabel;
    QLabel *m_costAmount;
    QLabel *m_status;
    QLabel *m_balance;
    SpendRuleToggle *m_toggle;
    QPushButton *m_cancel;
    QPushButton *m_primary;
};

} // namespace tessary
