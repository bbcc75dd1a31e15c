#pragma once

#include "Tessary/directors/DirectorDecisions.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QAction;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class DirectorAvatarView;
class SpinnerView;
class StoryChatDecisionAnswers;
class StoryChatWorkspaceState;
class TessaryButton;

// The title of the dock's decisions panel and of the banner that opens it: "1 decision from the director", else
// "%lld decisions from the director" (0 included).
[[nodiscard]] QString decisionsCountText(std::size_t count);

// A choice on a decision card: a capsule with the label and, after it, its price ("· 13 cr") in monospaced type;
// filled in the accent colour for the option the director recommends, quiet (secondary ink, fainter fill) for
// "Why this decision" and "Do nothing".
class StoryChatDecisionCapsule final : public QPushButton {
    Q_OBJECT

public:
    StoryChatDecisionCapsule(QString label, QString price, bool primary, bool quiet, QWidget *parent = nullptr);

    [[nodiscard]] const QString &label() const { return m_label; }
    [[nodiscard]] const QString &price() const { return m_price; }
    [[nodiscard]] bool isPrimary() const { return m_primary; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont labelFont() const;

    QString m_label;
    QString m_price;
    bool m_primary;
    bool m_quiet;
};

// One decision card: the title and scene, the director's text, the options with their prices, "Why this decision"
// (when the director gave reasons) and "Do nothing" in a wrapping row, the reasons when unfolded and a spinner
// while this card is answered. Every button of every card is disabled while any card is answered.
class StoryChatDecisionCard final : public QWidget {
    Q_OBJECT

public:
    StoryChatDecisionCard(const DirectorDecisions::Card &card, StoryChatWorkspaceState &state,
        StoryChatDecisionAnswers &answers, QWidget *parent = nullptr);

    [[nodiscard]] const DirectorDecisions::Card &card() const { return m_card; }
    [[nodiscard]] QList<StoryChatDecisionCapsule *> optionButtons() const { return m_options; }
    [[nodiscard]] StoryChatDecisionCapsule *whyButton() const { return m_why; }
    [[nodiscard]] StoryChatDecisionCapsule *doNothingButton() const { return m_nothing; }
    [[nodiscard]] QWidget *reasons() const { return m_reasons; }
    [[nodiscard]] SpinnerView *spinner() const { return m_spinner; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DirectorDecisions::Card m_card;
    QList<StoryChatDecisionCapsule *> m_options;
    StoryChatDecisionCapsule *m_why = nullptr;
    StoryChatDecisionCapsule *m_nothing = nullptr;
    QWidget *m_reasons = nullptr;
    SpinnerView *m_spinner = nullptr;
};

// The dock over the composer while a film is open and a panel is chosen: a header naming the panel ("2 decisions
// from the director", or the director's avatar and "Conversation with Noir") with its key hint and a close button,
// above a body at most 360 px high that scrolls: the decision cards (or "No decisions are waiting.") with the
// decisions' error under them, or the conversation's history in compact rows with "Earlier messages", kept at its
// end as messages arrive. Above it, while the decisions panel is not shown, the banner that opens it; below it, while
// a resolved decision's command waits, "Send the director's next step", and the notice of the director's answer while
// another stage of that film shows. Esc closes the dock (Ctrl+J toggles the
// history, as in the composer).
class StoryChatDock final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaximumBodyHeight = 360;

    StoryChatDock(StoryChatWorkspaceState &state, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *panel() const { return m_panel; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *hintLabel() const { return m_hint; }
    [[nodiscard]] DirectorAvatarView *avatar() const { return m_avatar; }
    [[nodiscard]] QAbstractButton *closeButton() const { return m_close; }
    [[nodiscard]] QScrollArea *body() const { return m_scroll; }
    [[nodiscard]] QList<StoryChatDecisionCard *> cards() const;
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    [[nodiscard]] QLabel *decisionsError() const { return m_decisionsError; }
    [[nodiscard]] TessaryButton *earlierButton() const { return m_earlier; }
    // The compact rows of the history panel.
    [[nodiscard]] QList<QWidget *> historyRows() const;
    [[nodiscard]] QPushButton *banner() const { return m_banner; }
    [[nodiscard]] QLabel *bannerLabel() const { return m_bannerText; }
    [[nodiscard]] TessaryButton *sendCommandButton() const { return m_sendCommand; }
    // "The director answered: …" while another stage of the film it answered in shows, with "Open chat" and close.
    [[nodiscard]] QWidget *answeredNotice() const { return m_answered; }
    [[nodiscard]] QLabel *answeredLabel() const { return m_answeredText; }
    [[nodiscard]] TessaryButton *openAnsweredButton() const { return m_openAnswered; }
    [[nodiscard]] QAbstractButton *closeAnsweredButton() const { return m_closeAnswered; }
    // The action Esc triggers while the dock is open.
    [[nodiscard]] QAction *closeAction() const { return m_closeAction; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void rebuildDecisions();
    void rebuildHistory();
    void refreshChrome();
    void fitBody();
    void restyle();

    QPointer<StoryChatWorkspaceState> m_state;
    QPointer<StoryChatDecisionAnswers> m_answers;
    QPushButton *m_banner;
    QLabel *m_bannerDot;
    QLabel *m_bannerText;
    QLabel *m_bannerChevron;
    QWidget *m_panel;
    DirectorAvatarView *m_avatar;
    QLabel *m_title;
    QLabel *m_hint;
    QAbstractButton *m_close;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_contentColumn;
    QLabel *m_empty = nullptr;
    QLabel *m_decisionsError = nullptr;
    TessaryButton *m_earlier = nullptr;
    TessaryButton *m_sendCommand;
    QWidget *m_answered;
    QLabel *m_answeredGlyph;
    QLabel *m_answeredText;
    TessaryButton *m_openAnswered;
    QAbstractButton *m_closeAnswered;
    QAction *m_closeAction;
    QAction *m_historyAction;
    bool m_rebuildDue = false;
    std::size_t m_shownMessages = 0;
    std::optional<StoryChatDockPanel> m_shownPanel;
};

} // namespace tessary
