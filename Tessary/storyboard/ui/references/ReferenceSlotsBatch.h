#pragma once

#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class Defaults;
class ScenePaidAction;
class Sleeper;

// Draws several proposed references of a film's board in one go: a pricing pass quotes each proposal as its own
// paid action (generate_reference), so the person confirms one total; the run then draws them one after another
// with each item's own priced receipt, stopping at the first error. Items are priced and run for one account: a
// run under another account (or signed out) is refused and the items dropped. A draw of a proposal whose answer was
// lost is held in the saved work (whichever button sent it): while the open film's board holds one, the batch checks
// it again in place of a new pricing, asking nothing. Main thread only.
class ReferenceSlotsBatch final : public QObject {
    Q_OBJECT

public:
    static constexpr char kAction[] = "generate_reference";

    struct Item {
        StoryboardReferenceSlot slot;
        // The action that priced the proposal and holds its receipt (owned by the batch).
        ScenePaidAction *action = nullptr;
        double credits = 0;
        QString target;
    };

    // Over the model's defaults, sleeper and workspace tools.
    explicit ReferenceSlotsBatch(AppModel &model, QObject *parent = nullptr);
    ~ReferenceSlotsBatch() override;

    [[nodiscard]] const std::vector<Item> &items() const { return m_items; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] int done() const { return m_done; }
    [[nodiscard]] const std::optional<QString> &thread() const { return m_thread; }
    // The sum of the whole credits each item sends as its expected cost; 0 without items.
    [[nodiscard]] double totalCredits() const;

    // Prices the proposals in order, stopping at the first that has no usable price. True when items wait for a
    // confirmation; false for an ignored call, a failure or no proposals, and over a held draw of the film (found
    // once its thread is known), which is checked again in place of any pricing or question.
    QCoro::Task<bool> quote(std::vector<StoryboardReferenceSlot> proposals, std::optional<QString> imageProvider,
        QString storyboardID);
    // Draws the priced items in order, stops at the first error, then reloads the storyboard. Items drawn already
    // are not sent again; items still to send whose proposals the open storyboard no longer holds (read again since,
    // or another one open) are dropped unsent.
    QCoro::Task<> run();

    // The keys (referenceReceiptKey) of the open film's reference draws held for the signed-in account (an answer
    // lost, kept for Check again; whether or not the board still proposes them), in the order kept; none until the
    // film's thread is known (findHeld).
    [[nodiscard]] QStringList heldDraws() const;
    // Learns the open film's thread for the signed-in account, once per film and account, so that heldDraws can
    // find held draws before any pricing (after a relaunch). A failed read is not asked again until the next film.
    QCoro::Task<> findHeld();
    // Checks the held draws again: each sends the call kept as it was (the same op_id and expected cost), with no
    // price asked. When they belong to the batch confirmed in this run of the program, its items not sent yet are
    // drawn after them under that confirmation; otherwise only the held ones go. Nothing without a held draw.
    QCoro::Task<> checkAgain();
    // The items checkAgain draws after the held ones under the confirmation given in this run of the program (the
    // batch's items not sent yet); 0 when only the held draws go.
    [[nodiscard]] int itemsAfterHeld() const;

Q_SIGNALS:
    void changed();

private:
    void setBusy(bool busy);
    void setFailure(std::optional<QString> failure);
    void setItems(std::vector<Item> items);
    void setDone(int done);
    // The open film's id and the signed-in account when the thread known is theirs.
    [[nodiscard]] std::optional<QString> knownThread() const;
    // Whether the held draws belong to the batch confirmed in this run (for the open film and the account signed in).
    [[nodiscard]] bool holdsOwnItems(const QStringList &held) const;
    // Emits changed when the held proposals are not those last seen.
    void noteHeld();

    QPointer<AppModel> m_model;
    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<Sleeper> m_sleeper;
    std::vector<Item> m_items;
    bool m_busy = false;
    std::optional<QString> m_failure;
    int m_done = 0;
    std::optional<QString> m_thread;
    // The account the items were priced under, and the storyboard whose board proposed them.
    std::optional<QString> m_pricedScope;
    QString m_storyboardID;
    // The film's thread as asked for one storyboard and account ("<storyboard>\n<scope>"), and what was asked last.
    std::optional<QString> m_knownThread;
    QString m_knownThreadFor;
    QString m_threadAskedFor;
    QStringList m_heldSeen;
};

} // namespace tessary
