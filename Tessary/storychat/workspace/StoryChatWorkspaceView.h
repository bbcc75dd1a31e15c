#pragma once

#include "Tessary/storychat/workspace/StoryChatSendRoad.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMessageBox;

namespace tessary {

class AccountDirectorPicker;
class SpinnerView;
class StoryChatComposer;
class StoryChatDock;
class StoryChatNewFilmBar;
struct DecisionQuestion;
class StoryChatRequestStatus;
class StoryChatScenarioPanel;
class StoryChatStagePane;
class StoryChatFilmsRail;
class StoryChatStageRail;
class StoryChatStatusPanel;
class StoryChatTranscriptView;
class StoryChatWorkspaceState;
class TessaryButton;
class WindowMetrics;

// The frame of the film screen: the films rail (220 px, 58 when compact) on the rail colour, a hairline, and the
// content column of the status line (the outage banner while the service does not answer, else the error line),
// the stage pane (all the room left) and the request bar (its natural height, on the panel colour under a
// hairline). The rail, the stage pane and the request bar are slots their own parts fill. It owns its state.
class StoryChatWorkspaceView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRailWidth = 220;
    static constexpr int kCompactRailWidth = 58;
    static constexpr int kScenarioWidth = 300;

    // `metrics`: the window's, whose rail class the film list follows (none: never compact).
    explicit StoryChatWorkspaceView(StoryChatWorkspaceState *state, QWidget *parent = nullptr,
        WindowMetrics *metrics = nullptr);

    [[nodiscard]] StoryChatWorkspaceState &state() const { return *m_state; }
    [[nodiscard]] QWidget *railSlot() const { return m_rail; }
    [[nodiscard]] StoryChatStageRail *stageRail() const { return m_stageRail; }
    // The middle of the screen between the status line and the request bar (the stage pane).
    [[nodiscard]] QWidget *stageSlot() const;
    // The middle of the screen: the Idea stage, the stage's production step or the board.
    [[nodiscard]] StoryChatStagePane *stagePane() const { return m_pane; }
    [[nodiscard]] StoryChatFilmsRail *filmsRail() const { return m_filmsRail; }
    // The director and film status with the next step, at the head of the rail.
    [[nodiscard]] StoryChatStatusPanel *statusPanel() const { return m_statusPanel; }
    // The conversation of the open film in the stage pane.
    [[nodiscard]] StoryChatTranscriptView *transcript() const { return m_transcript; }
    // The open film's script beside the conversation, on its Idea stage.
    [[nodiscard]] StoryChatScenarioPanel *scenarioPanel() const { return m_scenario; }
    [[nodiscard]] QWidget *requestSlot() const { return m_request; }
    // The composer in the request bar (shown while a film is open).
    [[nodiscard]] StoryChatComposer *composer() const { return m_composer; }
    // The dock over the request status: the decision cards or the history, its banner and the command retry.
    [[nodiscard]] StoryChatDock *dock() const { return m_dock; }
    // "Start the film" in the composer's place while a brief waits to become a film.
    [[nodiscard]] StoryChatNewFilmBar *newFilmBar() const { return m_newFilmBar; }
    // The status of the director's request above the composer.
    [[nodiscard]] StoryChatRequestStatus *requestStatus() const { return m_requestStatus; }
    [[nodiscard]] QWidget *outageBanner() const { return m_banner; }
    [[nodiscard]] TessaryButton *retryButton() const { return m_retry; }
    [[nodiscard]] SpinnerView *retrySpinner() const { return m_spinner; }
    [[nodiscard]] QLabel *errorLine() const { return m_error; }

    void setRailCompact(bool compact);
    // The director picker over the screen (window-modal), unless one is open or a request is pending; its choice
    // goes to the film's director assignment. The state's chooseDirector step.
    void openDirectorPicker();
    [[nodiscard]] AccountDirectorPicker *directorPicker() const;
    // The paid-send question (window-modal): send, send and remember the ceiling, or cancel. The send road's ask.
    QCoro::Task<PaidSendChoice> askPaidSend(PaidSendQuestion question);
    // The question while it shows.
    [[nodiscard]] QMessageBox *paidSendQuestion() const;
    // "Choose this option?" (window-modal): true when the confirming button was pressed. The decision answers' ask.
    QCoro::Task<bool> askDecision(DecisionQuestion question);
    [[nodiscard]] QMessageBox *decisionQuestion() const;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void retranslate();
    void restyle();

    StoryChatWorkspaceState *m_state;
    QWidget *m_rail;
    QWidget *m_railLine;
    StoryChatFilmsRail *m_filmsRail;
    StoryChatStageRail *m_stageRail;
    StoryChatStatusPanel *m_statusPanel;
    QWidget *m_banner;
    SpinnerView *m_spinner;
    QLabel *m_bannerText;
    TessaryButton *m_retry;
    QLabel *m_error;
    QWidget *m_stage;
    StoryChatTranscriptView *m_transcript = nullptr;
    QWidget *m_scenarioColumn = nullptr;
    QWidget *m_scenarioLine = nullptr;
    StoryChatScenarioPanel *m_scenario = nullptr;
    StoryChatStagePane *m_pane = nullptr;
    QWidget *m_requestBar;
    QWidget *m_requestLine;
    QWidget *m_request;
    StoryChatComposer *m_composer = nullptr;
    StoryChatRequestStatus *m_requestStatus = nullptr;
    StoryChatDock *m_dock = nullptr;
    StoryChatNewFilmBar *m_newFilmBar = nullptr;
    QPointer<AccountDirectorPicker> m_picker;
};

} // namespace tessary
