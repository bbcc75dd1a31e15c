#pragma once

#include "Tessary/storychat/workspace/StoryChatShootAll.h"

#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace tessary {

class DirectorAvatarView;
class StoryChatWorkspaceState;
class TessaryButton;

// The director and film status at the head of the films rail: a head button (the director's portrait, name and the
// film's status) that opens the director picker, a quiet placeholder while a film is being opened, one next step for
// the open film (Assign the director, Write the script, Assemble the film, or Shoot all with its remaining price),
// each with its symbol, and the last error of the director run, with "Not enough credits · Buy and shoot" when it is
// about credits. In the compact rail only the portrait and the symbols stay (the texts move to the tooltips). Shoot
// all asks its question in a window-modal box over the panel (StoryChatShootAll::ask).
class StoryChatStatusPanel final : public QWidget {
    Q_OBJECT

public:
    explicit StoryChatStatusPanel(StoryChatWorkspaceState &state, QWidget *parent = nullptr);

    [[nodiscard]] QAbstractButton *headButton() const { return m_head; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    [[nodiscard]] TessaryButton *nextStepButton() const { return m_next; }
    [[nodiscard]] std::optional<FilmNextStep> nextStep() const { return m_step; }
    [[nodiscard]] QWidget *openingPlaceholder() const { return m_placeholder; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] TessaryButton *buyButton() const { return m_buy; }
    // The Shoot all question while it shows.
    [[nodiscard]] QMessageBox *shootAllQuestion() const { return m_question; }

    QCoro::Task<ShootAllChoice> askShootAll(ShootAllQuestion question);

    // The compact rail's form: the head's texts, the button texts and the error row go.
    void setCompact(bool compact);
    [[nodiscard]] bool isCompact() const { return m_compact; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void pressNextStep();
    void restyle();

    QPointer<StoryChatWorkspaceState> m_state;
    QAbstractButton *m_head;
    DirectorAvatarView *m_avatar;
    QLabel *m_title;
    QLabel *m_status;
    QWidget *m_titles;
    QWidget *m_placeholder;
    TessaryButton *m_next;
    std::optional<FilmNextStep> m_step;
    QLabel *m_error;
    TessaryButton *m_buy;
    QPointer<QMessageBox> m_question;
    bool m_compact = false;
};

} // namespace tessary
