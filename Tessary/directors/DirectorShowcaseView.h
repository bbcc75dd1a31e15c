#pragma once

#include "Tessary/directors/AccountDirector.h"
#include "Tessary/media/StyleLoopPlayer.h"

#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class AppModel;
class PromptSpotlight;

// The size of an example's media: for an aspect a above 0, min(480 ÷ a, 400) high and that × a wide, each rounded
// half away from zero; 320 × 400 otherwise.
[[nodiscard]] QSize exampleMediaSize(double aspect);
enum class ExampleShape { portrait, landscape, square };
// Whether a card of `holderWidth` shows its media above its text rather than beside it: when the text would have less
// than 360 px beside the media and the 28 px between them (never before the card has a width).
[[nodiscard]] bool cardStacks(int holderWidth, int mediaWidth);
// Below 0.95 portrait, above 1.05 landscape, square between (bounds included).
[[nodiscard]] ExampleShape exampleShape(double aspect);
// The chips' texts: the shape names when they all differ, else the trimmed kinds when none is empty and they all
// differ, else 1, 2, ...
[[nodiscard]] QStringList exampleLabels(const std::vector<AgentShowcase::Example> &examples);
// The persona director: shared, and without a task.
[[nodiscard]] bool isPersonaDirector(const AccountDirector &director);
// The position shown for `index`: itself inside the list, else the first; none for an empty list.
[[nodiscard]] std::optional<int> currentDirectorIndex(int index, int count);
// Where the "Mine" divider stands: the first own director's position, unless it is 0 or there is none.
[[nodiscard]] std::optional<int> firstOwnIndex(const std::vector<AccountDirector> &agents);
// The index after a step of ±1, or none when it would leave the list.
[[nodiscard]] std::optional<int> steppedIndex(int index, int step, int count);
// The step a released drag makes: +1 beyond -60 px (a swipe to the left), -1 beyond +60, else 0.
[[nodiscard]] int dragOutcome(qreal translation);

// The directors home's centrepiece: the account's directors one at a time as a large card (looping examples,
// promises, an idea field that starts a film), browsed by chevrons, a swipe of the card, the arrow keys and an avatar
// strip. It calls no tool: the film start and director creation go to its creator. Main thread only.
class DirectorShowcaseView final : public QWidget {
    Q_OBJECT

public:
    using Start = std::function<void(const AccountDirector &director, const QString &idea)>;
    using CreateDirector = std::function<void()>;

    // `model` resolves avatar addresses and keeps the spotlight's counter (none in tests); `makeEngine` the example
    // players' engines.
    DirectorShowcaseView(AppModel *model, std::vector<AccountDirector> agents, Start start, CreateDirector createDirector,
        QWidget *parent = nullptr, StyleLoopPlayer::MakeEngine makeEngine = {});
    ~DirectorShowcaseView() override;

    // A new list from the creator; the index stays (a stale one shows the first director).
    void setAgents(std::vector<AccountDirector> agents);
    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] int exampleIndex() const { return m_exampleIndex; }
    [[nodiscard]] std::optional<AccountDirector> currentDirector() const;
    void step(int delta);
    void select(int position);
    void selectExample(int position);

    [[nodiscard]] QPushButton *previousButton() const { return m_previous; }
    [[nodiscard]] QPushButton *nextButton() const { return m_next; }
    [[nodiscard]] QWidget *card() const { return m_card; }
    [[nodiscard]] QLineEdit *ideaField() const { return m_idea; }
    [[nodiscard]] QPushButton *startButton() const { return m_start; }
    [[nodiscard]] QPushButton *createButton() const { return m_create; }
    [[nodiscard]] QLabel *nameLabel() const { return m_name; }
    [[nodiscard]] StyleLoopPlayer *examplePlayer() const { return m_player; }
    [[nodiscard]] QWidget *mediaTile() const { return m_media; }
    [[nodiscard]] std::vector<QPushButton *> exampleChips() const { return m_exampleChips; }
    [[nodiscard]] std::vector<QPushButton *> stripChips() const { return m_stripChips; }
    [[nodiscard]] QWidget *mineDivider() const { return m_divider; }
    // The strip chip drawn with the coral ring; -1 for none.
    [[nodiscard]] int ringedChip() const;
    [[nodiscard]] qreal dragOffset() const { return m_dragOffset; }
    [[nodiscard]] bool examplePlaying() const { return m_playing; }
    // The card shows its media above its text (the width is short).
    [[nodiscard]] bool cardStacked() const { return m_stacked; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void rebuildCard(bool fade);
    void rebuildStrip();
    void refreshChevrons();
    void setPlaying(bool playing);
    void changeDirector(int index);
    [[nodiscard]] int holderWidth() const;
    [[nodiscard]] std::optional<QUrl> portraitURL(const AccountDirector &director) const;

    QPointer<AppModel> m_model;
    std::vector<AccountDirector> m_agents;
    Start m_startAction;
    CreateDirector m_createAction;
    StyleLoopPlayer::MakeEngine m_makeEngine;
    int m_index = 0;
    int m_exampleIndex = 0;
    qreal m_dragOffset = 0;
    std::optional<QPoint> m_dragStart;
    bool m_dragging = false;
    bool m_playing = false;
    int m_mediaWidth = 0;
    bool m_stacked = false;

    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QWidget *m_cardHolder = nullptr;
    QWidget *m_card = nullptr;
    QWidget *m_media = nullptr;
    StyleLoopPlayer *m_player = nullptr;
    QLabel *m_name = nullptr;
    QLineEdit *m_idea = nullptr;
    PromptSpotlight *m_spotlight = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_create = nullptr;
    QWidget *m_strip = nullptr;
    QHBoxLayout *m_stripLayout = nullptr;
    QWidget *m_divider = nullptr;
    std::vector<QPushButton *> m_exampleChips;
    std::vector<QPushButton *> m_stripChips;
};

} // namespace tessary
