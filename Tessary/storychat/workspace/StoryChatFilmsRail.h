#pragma once

#include "Tessary/storychat/workspace/StoryChatShootAll.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tessary {

class FilmListSection;
class ProjectViewSwitch;
class StoryChatStageRail;
class StoryChatStatusPanel;
class StoryChatWorkspaceState;
class WindowMetrics;

// The films rail of the film screen: Back to Home, the switch to the storyboard editor for the film shown, and in a
// scroll area the director and film status panel, the stages, how many film scenes are shot, the account's films
// (choosing the open one does nothing, another opens it) and "Reconnecting…" while the film list waits to retry.
class StoryChatFilmsRail final : public QWidget {
    Q_OBJECT

public:
    StoryChatFilmsRail(StoryChatWorkspaceState &state, WindowMetrics *metrics, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *homeButton() const { return m_home; }
    [[nodiscard]] ProjectViewSwitch *projectViewSwitch() const { return m_switch; }
    [[nodiscard]] StoryChatStatusPanel *statusPanel() const { return m_status; }
    [[nodiscard]] StoryChatStageRail *stageRail() const { return m_stages; }
    [[nodiscard]] QWidget *progressRow() const { return m_progress; }
    [[nodiscard]] QLabel *progressText() const { return m_progressText; }
    [[nodiscard]] FilmListSection *filmList() const { return m_films; }
    [[nodiscard]] QLabel *reconnectingLine() const { return m_reconnecting; }

    void setCompact(bool compact);
    // The film list's choice: nothing for the film already open, else it is opened.
    void openListedFilm(const StoryChatConversation &film);

private:
    void refresh();
    void restyle();

    QPointer<StoryChatWorkspaceState> m_state;
    bool m_compact = false;
    QPushButton *m_home;
    ProjectViewSwitch *m_switch = nullptr;
    StoryChatStatusPanel *m_status;
    StoryChatStageRail *m_stages;
    QWidget *m_progress;
    QLabel *m_progressText;
    QProgressBar *m_progressBar;
    FilmListSection *m_films;
    QLabel *m_reconnecting;
};

} // namespace tessary
