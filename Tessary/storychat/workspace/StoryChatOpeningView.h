#pragma once

#include <QWidget>

class QLabel;

namespace tessary {

class SpinnerView;
class StoryChatThreadOpening;
class StoryChatWorkspaceState;
class TessaryButton;

// What the film screen's stage region shows while a film is being opened, centred: the film's title (at most two
// lines), its scene and shot counts and "Loading the film…" with a spinner; "Opening the film…" when the film has
// no title to show; and once the opening has taken 10 seconds, "Vemaris did not open the film in 10 seconds." with
// "Try again" and "Back to Create". It shows and hides itself with the opening.
class StoryChatOpeningView final : public QWidget {
    Q_OBJECT

public:
    StoryChatOpeningView(StoryChatWorkspaceState &state, StoryChatThreadOpening &opening, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *countsLabel() const { return m_counts; }
    [[nodiscard]] QLabel *progressLabel() const { return m_progress; }
    [[nodiscard]] QLabel *stalledLabel() const { return m_stalled; }
    [[nodiscard]] TessaryButton *tryAgainButton() const { return m_tryAgain; }
    [[nodiscard]] TessaryButton *backButton() const { return m_back; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void retranslate();
    void restyle();

    StoryChatWorkspaceState *m_state;
    StoryChatThreadOpening *m_opening;
    QWidget *m_loading;
    QLabel *m_title;
    QLabel *m_counts;
    SpinnerView *m_spinner;
    QLabel *m_progress;
    QWidget *m_prompt;
    QLabel *m_stalled;
    TessaryButton *m_tryAgain;
    TessaryButton *m_back;
};

} // namespace tessary
