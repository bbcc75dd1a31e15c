#pragma once

#include "Tessary/platform/async/TaskSlot.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QStyledItemDelegate>

class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QFrame;

namespace tessary {

class AgentTrainingConversation;

// The transcript of a training conversation as a list model: one row per message, the card texts as roles.
class TrainingTranscriptModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { captionRole = Qt::UserRole + 1, contentRole, hasMoreRole, idRole };

    explicit TrainingTranscriptModel(AgentTrainingConversation &conversation, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    // Takes the conversation's messages again.
    void reload();

private:
    AgentTrainingConversation &m_conversation;
};

// Draws a message as a card ("You" or "Director", the text, "Read more" when the message has a rest) and reports
// a click on "Read more". Only the rows in view are ever drawn.
class TrainingCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // Where "Read more" is drawn in a card of this rectangle.
    [[nodiscard]] static QRect readMoreRect(const QRect &card);

signals:
    void readMoreClicked(const QString &messageID);
};

// The window-modal "Teach agent" sheet over a training conversation: transcript, status of the pending request,
// a composer whose Return asks for the paid-send confirmation, and the two confirmations as panels in the sheet.
class AgentTrainingView final : public QDialog {
    Q_OBJECT

public:
    // Takes the conversation (it becomes the sheet's child) and opens its thread when first shown.
    explicit AgentTrainingView(AgentTrainingConversation *conversation, QWidget *parent = nullptr);

    [[nodiscard]] AgentTrainingConversation &conversation() const { return *m_conversation; }
    [[nodiscard]] QPlainTextEdit *composer() const { return m_composer; }
    [[nodiscard]] QPushButton *sendButton() const { return m_send; }
    [[nodiscard]] QFrame *sendConfirmation() const { return m_sendConfirmation; }
    [[nodiscard]] QLabel *sendConfirmationText() const { return m_sendConfirmationText; }
    [[nodiscard]] QPushButton *confirmSendButton() const { return m_confirmSend; }
    [[nodiscard]] QListView *transcript() const { return m_transcript; }
    [[nodiscard]] TrainingTranscriptModel *transcriptModel() const { return m_model; }
    // Beside a pending request: Check again over a lost paid message, else Resume checking.
    [[nodiscard]] QPushButton *resumeButton() const { return m_resume; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void start(std::function<QCoro::Task<>()> operation);

    AgentTrainingConversation *m_conversation;
    TrainingTranscriptModel *m_model;
    QLabel *m_failure;
    QPushButton *m_retry;
    QPushButton *m_older;
    QListView *m_transcript;
    QLabel *m_live;
    QLabel *m_status;
    QLabel *m_count = nullptr;
    QPushButton *m_resume;
    QPushButton *m_review;
    QPlainTextEdit *m_composer;
    QPushButton *m_refresh;
    QPushButton *m_send;
    QFrame *m_sendConfirmation;
    QLabel *m_sendConfirmationText;
    QPushButton *m_confirmSend;
    QFrame *m_reviewConfirmation;
    bool m_opened = false;
    TaskSlot m_open;
    // Button tasks run to their end even when another starts; one slot each.
    TaskSlot m_pageLoad;
    TaskSlot m_request;
};

} // namespace tessary
