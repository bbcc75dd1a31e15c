#pragma once

#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/ui/SheetDialog.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace tessary {

class AccountScopeWatch;
class AppModel;
class DirectorShowcaseView;


// The directors home: the account's directors to pick one with an idea (its brief opens in a sheet), or, by the
// catalogue's state, a note to connect the account, the error with "Try again" and a film without a director, the
// reconnecting note with "Retry now", the loading note, or the way to the first director. It loads when shown and
// for every new account, takes up director requests of other screens, and during an outage reloads when its window
// becomes active. Full-screen it scrolls and has its intro row; embedded it does neither.
class DirectorsHomeView final : public QWidget {
    Q_OBJECT

public:
    using ProjectCreated = std::function<void(const StoryChatBrief &brief)>;

    DirectorsHomeView(AppModel &model, bool embedded, ProjectCreated onProjectCreated, QWidget *parent = nullptr);
    ~DirectorsHomeView() override;

    [[nodiscard]] DirectorsHomeState state() const { return m_state; }
    [[nodiscard]] const std::optional<QString> &chosenID() const { return m_chosenID; }
    [[nodiscard]] DirectorShowcaseView *showcase() const { return m_showcase; }
    // The open brief's selection; none while no brief is open.
    [[nodiscard]] const std::optional<DirectorSelection> &selection() const { return m_selection; }
    [[nodiscard]] SheetDialog *briefSheet() const { return m_briefSheet; }

    // The showcase's start: remembers the director and, with an account, opens its brief.
    void start(const AccountDirector &director, const QString &idea);
    void startWithoutDirector();
    void takeDirectorRequest();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void select(std::optional<DirectorSelection> selection);
    void openCreateSheet();
    void loadInBackground(bool reconnect);
    // Loads the directors, then takes a director request that came meanwhile.
    void loadThenTakeRequest();
    void closeSheets();

    QPointer<AppModel> m_model;
    QPointer<DirectorsHome> m_home;
    bool m_embedded;
    ProjectCreated m_onProjectCreated;
    AccountScopeWatch *m_scope;
    QVBoxLayout *m_stateColumn = nullptr;
    QWidget *m_stateView = nullptr;
    DirectorShowcaseView *m_showcase = nullptr;
    DirectorsHomeState m_state = DirectorsHomeState::connect;
    std::optional<QString> m_chosenID;
    std::optional<DirectorSelection> m_selection;
    QPointer<SheetDialog> m_briefSheet;
    QPointer<QWidget> m_createSheet;
    bool m_shownOnce = false;
    size_t m_agentCount = 0;
};

} // namespace tessary
