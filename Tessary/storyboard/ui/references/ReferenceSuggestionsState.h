#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tessary {

class AppModel;
class Defaults;
class SceneFreeAction;
class Sleeper;

// What the suggestions sheet reaches: the account and the open storyboard now, the workspace's tools for an account,
// the board's proposals as last read, the quiet reload of the open storyboard, where the analysis keeps its receipt,
// how it waits, and the batch that draws the chosen proposals. An empty member is not done.
struct ReferenceSuggestionServices {
    std::function<std::optional<QString>()> accountScope;
    std::function<std::optional<QString>()> selectedStoryboardID;
    std::function<QCoro::Task<JSONValue::Object>(QString name, JSONValue::Object arguments, QString scope)> callTool;
    std::function<std::vector<StoryboardReferenceSlot>()> proposals;
    std::function<QCoro::Task<>()> refresh;
    std::shared_ptr<Defaults> defaults;
    std::shared_ptr<Sleeper> sleeper;
    std::function<void(std::vector<StoryboardReferenceSlot> proposals, GenerationSourceOption source)> startBatch;
    // Opens one proposal's own sheet (drawn from an edited prompt, or filled with one's own picture); none: the rows
    // offer no such button.
    std::function<void(StoryboardReferenceSlot slot)> openSlot;
    // Whether the film's reference batch is drawing: a proposal is then not opened on its own as well. None: never.
    std::function<bool()> batchBusy;
    // The receipt keys (referenceReceiptKey) of the proposals whose draw was sent and is held, its answer lost: their
    // rows read Check again. None: none is held.
    std::function<QStringList()> heldDraws;
    // Checks the held draws again, each as it was sent: nothing priced, nothing asked.
    std::function<void()> checkHeld;

    // The model's hub, storyboard projects and environment; `startBatch`, `openSlot`, `batchBusy`, `heldDraws` and
    // `checkHeld` are left to the opener.
    [[nodiscard]] static ReferenceSuggestionServices of(AppModel &model);
};

// The state of the sheet that asks the film's director for reference proposals: the free action suggest_references
// in the film's story-chat thread (its receipt cleared once it completed, so that the next analysis is a new
// request), then a look for new proposals on the board every 5 s, at most 24 times; new proposals arrive ticked.
// After the last look finds none the sheet is idle again ("No new proposals yet.") and may analyse once more. The
// chosen proposals still on the board go to the batch with the sheet's image source. Main thread only.
class ReferenceSuggestionsState final : public QObject {
    Q_OBJECT

public:
    ReferenceSuggestionsState(QString projectID, std::optional<GenerationSourceOption> source,
        ReferenceSuggestionServices services, QObject *parent = nullptr);
    ~ReferenceSuggestionsState() override;

    static constexpr char kAction[] = "suggest_references";

    [[nodiscard]] const QString &projectID() const { return m_projectID; }
    [[nodiscard]] const ReferenceSuggestionServices &services() const { return m_services; }
    [[nodiscard]] const std::optional<GenerationSourceOption> &source() const { return m_source; }
    [[nodiscard]] const QString &brief() const { return m_brief; }
    void setBrief(QString brief) { m_brief = std::move(brief); }
    [[nodiscard]] bool waiting() const { return m_waiting; }
    [[nodiscard]] const std::set<QString> &slotsBefore() const { return m_slotsBefore; }
    [[nodiscard]] const std::set<QString> &chosen() const { return m_chosen; }
    [[nodiscard]] SceneFreeAction *analysis() const { return m_analysis; }
    // "No new proposals yet." after a wait that found none; none otherwise.
    [[nodiscard]] const std::optional<QString> &note() const { return m_note; }
    // The board's proposals now, and those that came since the analysis started.
    [[nodiscard]] std::vector<StoryboardReferenceSlot> proposals() const;
    [[nodiscard]] std::vector<StoryboardReferenceSlot> newProposals() const;
    // The looks for new proposals made by the last wait.
    [[nodiscard]] int passes() const { return m_passes; }

    // Whether the analysis button takes a press: no analysis running and none waiting for its proposals.
    [[nodiscard]] bool canAnalyze() const;
    // Whether Generate takes a press: an image source and a ticked proposal still on the board.
    [[nodiscard]] bool canGenerate() const;

    void setChosen(const QString &id, bool on);
    void toggleAll();
    // The board's proposals changed (a reload): new ones ticked, those gone dropped.
    void proposalsChanged();

    // Runs the analysis. Without a scope, for another open storyboard or without the film's thread nothing is sent
    // and nothing is said. Never throws.
    QCoro::Task<> analyze();
    // Hands the chosen proposals on the board, in board order, to the batch. False (nothing handed) without a source
    // or without such a proposal.
    bool generate();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> waitForProposals(CancellationToken token);
    void setWaiting(bool waiting);

    QString m_projectID;
    std::optional<GenerationSourceOption> m_source;
    ReferenceSuggestionServices m_services;
    QString m_brief;
    bool m_waiting = false;
    std::set<QString> m_slotsBefore;
    std::set<QString> m_chosen;
    std::optional<QString> m_note;
    int m_passes = 0;
    // The board's proposal ids in order as last seen: a change ticks the new ones.
    QStringList m_lastIDs;
    SceneFreeAction *m_analysis = nullptr;
    // The look for proposals; cancelled with the sheet.
    TaskSlot m_wait;
};

} // namespace tessary
