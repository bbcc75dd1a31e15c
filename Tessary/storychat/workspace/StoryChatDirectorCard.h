#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace tessary {

class DirectorAvatarView;
class SpinnerView;
class StoryChatWorkspaceState;
class TessaryButton;

// What the director card shows, from the film screen's state: its titles, which buttons it offers and which of
// them can be pressed.
struct StoryChatDirectorCardContent {
    QString heading;
    // The second line: the director's name, "Loading director…", "No agent selected", or "%@ will direct this film".
    std::optional<QString> detail;
    // The heading is the large line (a film without a director), else the small one above the name.
    bool headingLarge = false;
    std::optional<QString> assignTitle;
    bool assignEnabled = false;
    bool rulesEnabled = false;
    QString chooseTitle;
    bool chooseEnabled = false;
    bool retryShown = false;
    bool operator==(const StoryChatDirectorCardContent &) const = default;
};
[[nodiscard]] StoryChatDirectorCardContent directorCardContent(const StoryChatWorkspaceState &state);

// The card at the head of the film conversation: who directs the film (avatar, titles, a spinner while the director
// loads), "Assign %@" for one of the person's own directors when the film has none, the director's error in coral,
// and "Director's rules", "Choose director" / "Change agent" and "Retry". Shown while a film is open or a film is
// being made.
class StoryChatDirectorCard final : public QWidget {
    Q_OBJECT

public:
    explicit StoryChatDirectorCard(StoryChatWorkspaceState &state, QWidget *parent = nullptr);

    [[nodiscard]] DirectorAvatarView *avatar() const { return m_avatar; }
    [[nodiscard]] QLabel *headingLabel() const { return m_heading; }
    [[nodiscard]] QLabel *detailLabel() const { return m_detail; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] TessaryButton *assignButton() const { return m_assign; }
    [[nodiscard]] TessaryButton *rulesButton() const { return m_rules; }
    [[nodiscard]] TessaryButton *chooseButton() const { return m_choose; }
    [[nodiscard]] TessaryButton *retryButton() const { return m_retry; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void restyle();
    void openRules();

    StoryChatWorkspaceState *m_state;
    DirectorAvatarView *m_avatar;
    QLabel *m_heading;
    QLabel *m_detail;
    SpinnerView *m_spinner;
    TessaryButton *m_assign;
    QLabel *m_error;
    TessaryButton *m_rules;
    TessaryButton *m_choose;
    TessaryButton *m_retry;
};

} // namespace tessary
