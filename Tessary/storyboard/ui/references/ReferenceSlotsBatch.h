#pragma once

#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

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
// run under another account (or signed out) is refused and the items dropped. Main thread only.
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
    // confirmation; false for an ignored call, a failure or no proposals.
    QCoro::Task<bool> quote(std::vector<StoryboardReferenceSlot> proposals, std::optional<QString> imageProvider,
        QString storyboardID);
    // Draws the priced items in order, stops at the first error, then reloads the storyboard. Items whose proposals
    // the open storyboard no longer holds (read again since, or another one open) are dropped unsent.
    QCoro::Task<> run();

Q_SIGNALS:
    void changed();

private:
    void setBusy(bool busy);
    void setFailure(std::optional<QString> failure);
    void setItems(std::vector<Item> items);
    void setDone(int done);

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
};

} // namespace tessary
