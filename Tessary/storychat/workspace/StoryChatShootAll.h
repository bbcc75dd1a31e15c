#pragma once

#include "Tessary/directors/AgentRunState.h"
#include "Tessary/storychat/StoryChatValues.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tessary {

class SpendRules;
class StoryChatWorkspaceState;

// Where the open film stands, as the status panel of the rail reads it.
struct FilmStatusFacts {
    bool filmSelected = false;
    // The film has no script yet: judged by the open storyboard's scenes when the model has this film open (no scene
    // with a prompt, a picture or a video), else by the project's scene count.
    bool scriptMissing = false;
    // The film has scenes and none is left to shoot (the run's count when known, else its videos against its scenes).
    bool everythingShot = false;
    AgentRunState::Phase::Kind phase = AgentRunState::Phase::Kind::none;
    std::optional<qint64> pendingScenes;
    bool loading = false;
    std::optional<bool> agentAssigned;
    // A director is resolved for the film and not being loaded.
    bool directorReady = false;
    bool hasRunError = false;
    // The film's director, when one is resolved.
    std::optional<QString> agentName;
    // The director comes from the service's list of available directors (it never needs assigning).
    bool agentIsAvailable = false;
    StoryChatStage stage = StoryChatStage::idea;

    [[nodiscard]] static FilmStatusFacts of(const StoryChatWorkspaceState &state);
};

// The one-line status of the open film; the first rule that holds wins.
[[nodiscard]] QString filmStatusText(const FilmStatusFacts &facts);

// The panel's next step for the open film; none without a film.
enum class FilmNextStep { assign, writeScript, assemble, shootAll };
[[nodiscard]] std::optional<FilmNextStep> filmNextStep(const FilmStatusFacts &facts);

// The shooting progress of the open film (shot, total), when the model has its storyboard open and it has film
// scenes.
struct ShotProgress {
    qint64 shot = 0;
    qint64 total = 0;
    bool operator==(const ShotProgress &) const = default;
};
[[nodiscard]] std::optional<ShotProgress> filmProgress(const StoryChatWorkspaceState &state);

// A quoted run goes on without the question: a rule for director runs covers it (more than 0, within the ceiling
// and half a credit) and the known balance covers it too.
[[nodiscard]] bool shootAllStartsWithoutAsking(const AgentRunState::Quote &quote, const SpendRules &rules,
    std::optional<double> balance);
// The remaining price on the Shoot all button ("120 cr"); none unless both the price and a pending count above 0
// are known.
[[nodiscard]] std::optional<QString> shootAllEstimate(const AgentRunState &run, const QString &language);

// What Shoot all says of itself: why it cannot be pressed; over a run whose start's answer was lost (its button reads
// Check again), that it asks for that start as it was sent, charging nothing new (it neither shoots anew nor asks a
// price); else that the director shoots every scripted scene once the price is shown.
[[nodiscard]] QString shootAllHint(const AgentRunState &run);
// The button's title: "Check again" over a lost start, else "Shoot all".
[[nodiscard]] QString shootAllTitle(const AgentRunState &run);

// The question before a run, as the dialog shows it.
struct ShootAllQuestion {
    QString title;
    QString message;
    // Only "Not enough credits · Buy and shoot" (and Cancel): the known balance is short of the price.
    bool buyOnly = false;
    QString confirmLabel;
    // The ceiling the second button stores for director runs; none: no such button (a free run).
    std::optional<double> rememberCeiling;
    QString rememberLabel;

    [[nodiscard]] static ShootAllQuestion of(const AgentRunState::Quote &quote, std::optional<double> balance,
        std::optional<double> creditsPerSecond, const SpendRules &rules, const QString &language);
};
// The lines of the question's message: scenes and price, the video it buys, the balance's shortfall or share, the
// run's ceiling, and that nothing is charged before the answer.
[[nodiscard]] QString shootAllSummary(const AgentRunState::Quote &quote, std::optional<double> balance,
    std::optional<double> creditsPerSecond, const QString &language);

enum class ShootAllChoice { cancel, shoot, shootAndRemember, buy };

// Shoot all for the film screen's open film: the price asked of the service, the run started at once under a rule
// that covers it or after the person's answer, at exactly the quoted price with the operation id kept per scope and
// film; buying credits for the run, after which the price is asked again and the question always shows. A child of
// the state; main thread only.
class StoryChatShootAll final : public QObject {
    Q_OBJECT

public:
    static StoryChatShootAll *install(StoryChatWorkspaceState &state);
    [[nodiscard]] static StoryChatShootAll *of(const StoryChatWorkspaceState &state);

    // Asks the person (the view's dialog). Empty: every question is answered Cancel.
    std::function<QCoro::Task<ShootAllChoice>(ShootAllQuestion question)> ask;

    // Asks for the price and starts the run when a rule allows it, else asks. `afterPurchase`: always asks. While a
    // start whose answer was lost is held, sends that start again instead (Check again: no price, no question).
    QCoro::Task<> requestShootAllQuote(bool afterPurchase = false);
    // Starts the run at the quote's price, then reads the film's run again.
    QCoro::Task<> startShootAll(AgentRunState::Quote quote);
    // The error row's "Not enough credits · Buy and shoot": the amount the failure names, else the run's price,
    // else the balance + 1 (1 when unknown); the price is asked again after the purchase.
    void buyCreditsForRun(const QString &error);
    // Whether a question is open.
    [[nodiscard]] bool asking() const { return m_asking; }
    // Where the open film's start keeps its receipt (the program's saved work, under the account's scope); none
    // without a signed-in scope.
    [[nodiscard]] std::optional<AgentRunState::StartRepeat> startRepeat() const;

signals:
    void changed();

private:
    explicit StoryChatShootAll(StoryChatWorkspaceState &state);
    void buyFor(double need);

    QPointer<StoryChatWorkspaceState> m_state;
    bool m_asking = false;
};

} // namespace tessary
