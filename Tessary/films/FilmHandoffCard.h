#pragma once

#include "Tessary/films/FilmHandoffCardState.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/ui/ChatHandoffCard.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tessary {

class ExclusiveChoice;
class FilmBusyIndicator;
class TessaryButton;

// One choice of where the film is made: a radio mark, a title with an optional badge and a detail that wraps.
class FilmPlaceOption final : public QAbstractButton {
    Q_OBJECT

public:
    explicit FilmPlaceOption(QWidget *parent = nullptr);
    void setTexts(const QString &title, const QString &badge, const QString &detail);
    [[nodiscard]] QString detail() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QLabel *m_title;
    QLabel *m_badge;
    QLabel *m_detail;
};

// The card under a general-chat message whose idea the chat model offers as a film: while no film exists, the
// script choice, where to make it and the main button; once made, the button that opens the film; the link
// failure with "Try again", and the creation failure with "Buy credits" when the account lacks credits. A price
// the service asks for before it creates the storyboard is put to the person in a confirmation, unless a spend rule
// lets it through.
class FilmHandoffCard final : public ChatHandoffCard {
    Q_OBJECT

public:
    static constexpr int kMaximumWidth = 560;

    // The card lends its own confirmation to the host's actions.
    FilmHandoffCard(AppModel &model, GeneralChat::FilmHandoff handoff, ChatHandoffLink link,
        FilmHandoffCardState::Host host, QWidget *parent = nullptr);

    [[nodiscard]] FilmHandoffCardState &state() const { return *m_state; }

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *summaryLabel() const { return m_summary; }
    [[nodiscard]] TessaryButton *openButton() const { return m_open; }
    [[nodiscard]] QLabel *ownScriptLabel() const { return m_ownScriptLabel; }
    [[nodiscard]] TessaryButton *writeForMeButton() const { return m_writeForMe; }
    [[nodiscard]] TessaryButton *haveMyOwnButton() const { return m_haveMyOwn; }
    [[nodiscard]] QPlainTextEdit *scriptEditor() const { return m_editor; }
    [[nodiscard]] QLabel *counterLabel() const { return m_counter; }
    [[nodiscard]] FilmPlaceOption *agentOption() const { return m_agent; }
    [[nodiscard]] FilmPlaceOption *storyboardOption() const { return m_storyboard; }
    [[nodiscard]] TessaryButton *mainButton() const { return m_main; }
    [[nodiscard]] QLabel *creditsNote() const { return m_creditsNote; }
    [[nodiscard]] QLabel *linkFailureLabel() const { return m_linkFailure; }
    [[nodiscard]] TessaryButton *tryAgainButton() const { return m_tryAgain; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] TessaryButton *buyCreditsButton() const { return m_buyCredits; }
    // confirmation(): the price confirmation while it is open.

protected:
    void showEvent(QShowEvent *event) override;
    void retranslate() override;

private:
    // Puts the price to the person; answers whether to go on (a closed confirmation is a no).
    QCoro::Task<bool> askToConfirm(double credits);
    void redraw();
    // Loads the directors when the card is shown, and again for another agent task or account.
    void loadDirectorsWhenDue();
    [[nodiscard]] QString text(const char *key) const;

    FilmHandoffCardState *m_state;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_idea;
    QLabel *m_summary;
    TessaryButton *m_open;
    QWidget *m_choosing;
    QLabel *m_scriptHeading;
    QLabel *m_ownScriptLabel;
    QWidget *m_picker;
    ExclusiveChoice *m_scriptChoice;
    TessaryButton *m_writeForMe;
    TessaryButton *m_haveMyOwn;
    QWidget *m_editorBox;
    QPlainTextEdit *m_editor;
    QLabel *m_counter;
    QLabel *m_placeHeading;
    ExclusiveChoice *m_placeChoice;
    FilmPlaceOption *m_agent;
    FilmPlaceOption *m_storyboard;
    TessaryButton *m_main;
    FilmBusyIndicator *m_busy;
    QLabel *m_creditsNote;
    QWidget *m_linkRow;
    QLabel *m_linkFailure;
    TessaryButton *m_tryAgain;
    QLabel *m_failure;
    TessaryButton *m_buyCredits;
    // The agent task and the account the directors were last loaded for.
    std::optional<QString> m_loadedTask;
    std::optional<QString> m_loadedScope;
    bool m_directorsLoaded = false;
    TaskSlot m_directors;
    TaskSlot m_work;
    TaskSlot m_link;
};

} // namespace tessary
