#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tessary {

class StoryChatIdeaState;
class TessaryButton;

// The script overview of a story-chat film beside its conversation: the header "Script" with Refresh, then in a
// scroll area the film's title, its idea, the facts (scene count and target duration), the state of the script
// (loading, an error, or none yet) and one card per scene; at the foot Regenerate with its note. The panel changes
// nothing: Refresh and Regenerate call the embedding view's functions, and Regenerate, a paid request, answers only
// when nothing else runs (`setBusy`), the idea state is ready and its settings are saved.
class StoryChatScenarioPanel final : public QWidget {
    Q_OBJECT

public:
    explicit StoryChatScenarioPanel(StoryChatIdeaState &state, QWidget *parent = nullptr);

    // Starts the paid regeneration (the embedding view asks about the price first).
    std::function<void()> regenerate;
    // Reads the script again.
    std::function<void()> refresh;

    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }

    [[nodiscard]] QToolButton *refreshButton() const { return m_refresh; }
    [[nodiscard]] TessaryButton *regenerateButton() const { return m_regenerate; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *ideaLabel() const { return m_idea; }
    [[nodiscard]] QLabel *factsLabel() const { return m_facts; }
    // The loading line, the error line and the no-script line; at most one shows.
    [[nodiscard]] QWidget *loadingLine() const { return m_loading; }
    [[nodiscard]] QLabel *errorLine() const { return m_error; }
    [[nodiscard]] QLabel *noScriptLine() const { return m_noScript; }
    // The scene cards, in order.
    [[nodiscard]] const std::vector<QWidget *> &sceneCards() const { return m_cards; }
    // The heading, title and summary labels of one card.
    [[nodiscard]] static QLabel *cardHeading(QWidget *card);
    [[nodiscard]] static QLabel *cardTitle(QWidget *card);
    [[nodiscard]] static QLabel *cardSummary(QWidget *card);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuildCards();
    void refreshView();
    void retranslate();
    void restyle();

    StoryChatIdeaState &m_state;
    bool m_busy = false;
    QLabel *m_header;
    QToolButton *m_refresh;
    QScrollArea *m_scroll;
    QLabel *m_title;
    QLabel *m_ideaCaption;
    QLabel *m_idea;
    QLabel *m_facts;
    QWidget *m_loading;
    QProgressBar *m_loadingBar;
    QLabel *m_loadingText;
    QLabel *m_error;
    QLabel *m_noScript;
    QVBoxLayout *m_cardColumn;
    std::vector<QWidget *> m_cards;
    TessaryButton *m_regenerate;
    QLabel *m_note;
};

} // namespace tessary
