#pragma once

#include "Tessary/ui/GrowingTextField.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <map>

class QHBoxLayout;
class QLabel;

namespace tessary {

class SpinnerView;
class StoryChatComposerActions;
class StoryChatContextCompaction;
class StoryChatDictation;
class StoryChatIdeaControls;
class StoryChatWorkspaceState;
class ToolbarGlyphButton;

// The open film's settings over the workspace's idea state, as the film screen shows them: in full (the transcript's
// head, with Language and Creativity) or as the composer's compact row. Save stores the changed settings of the open
// film, a discarded pending save reads them again, and the choices follow the workspace configuration and tools. The
// owner holds them while a request is pending (`setHeld`).
[[nodiscard]] StoryChatIdeaControls *makeFilmIdeaControls(StoryChatWorkspaceState &state, bool full, QWidget *parent);

// The director's context size and "Compact" in a capsule, coral while the service calls the context long; shows
// a small spinner while the compaction runs.
class StoryChatContextGauge final : public QAbstractButton {
    Q_OBJECT

public:
    explicit StoryChatContextGauge(QWidget *parent = nullptr);

    void setTokens(qint64 tokens, bool heavy, bool busy);
    [[nodiscard]] bool isHeavy() const { return m_heavy; }
    [[nodiscard]] const QString &tokensText() const { return m_tokens; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_tokens;
    bool m_heavy = false;
    bool m_busy = false;
};

// The send button: an arrow on the accent while the text can go, dimmed otherwise.
class StoryChatSendButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit StoryChatSendButton(QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One attached picture: its thumbnail (decoded scaled off the main thread), a spinner while it uploads (on Send), a
// coral outline when its upload failed, and the remove badge.
class StoryChatAttachmentCell final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 44;

    StoryChatAttachmentCell(QUuid id, QUrl file, QWidget *parent = nullptr);

    void setStatus(bool uploading, const std::optional<QString> &failure);
    [[nodiscard]] QAbstractButton *removeButton() const { return m_remove; }
    [[nodiscard]] bool hasThumbnail() const { return !m_thumbnail.isNull(); }
    [[nodiscard]] bool thumbnailSettled() const { return m_settled; }
    [[nodiscard]] bool uploading() const { return m_uploading; }

signals:
    void removeRequested(const QUuid &id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUuid m_id;
    QUrl m_file;
    QImage m_thumbnail;
    bool m_settled = false;
    bool m_failed = false;
    bool m_uploading = false;
    SpinnerView *m_spinner;
    QAbstractButton *m_remove;
};

// The message field: plain text growing from one to six lines.
class StoryChatComposerField final : public GrowingTextField {
    Q_OBJECT

public:
    explicit StoryChatComposerField(QWidget *parent = nullptr);
};

// The composer of the film screen's request bar while a film is open: the message box (the attached pictures, the
// status line and the row of Attach, the text, Dictate, History and Send), the context gauge and the film's
// settings as capsules beside it (held while a request runs). Pictures
// dropped onto the box are attached (files that are none are named on the status line). Send and Return upload the
// pictures, then send, when the text may go and no send is uploading; Shift+Return starts a new line; Ctrl+J opens
// and closes the history.
class StoryChatComposer final : public QWidget {
    Q_OBJECT

public:
    explicit StoryChatComposer(StoryChatWorkspaceState &state, QWidget *parent = nullptr);

    [[nodiscard]] StoryChatComposerField *field() const { return m_field; }
    [[nodiscard]] ToolbarGlyphButton *attachButton() const { return m_attach; }
    [[nodiscard]] ToolbarGlyphButton *dictateButton() const { return m_dictate; }
    [[nodiscard]] ToolbarGlyphButton *historyButton() const { return m_history; }
    [[nodiscard]] StoryChatSendButton *sendButton() const { return m_send; }
    [[nodiscard]] StoryChatContextGauge *gauge() const { return m_gauge; }
    // The open film's settings as a strip of capsules beside the gauge.
    [[nodiscard]] StoryChatIdeaControls *ideaControls() const { return m_ideaControls; }
    [[nodiscard]] QLabel *statusLine() const { return m_status; }
    [[nodiscard]] std::vector<StoryChatAttachmentCell *> cells() const;

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void refreshPictures();
    void retranslate();
    void restyle();

    QPointer<StoryChatWorkspaceState> m_state;
    StoryChatComposerActions *m_actions;
    StoryChatContextCompaction *m_compaction;
    StoryChatDictation *m_dictation = nullptr;
    QWidget *m_box;
    QWidget *m_strip;
    QHBoxLayout *m_stripRow;
    std::map<QUuid, StoryChatAttachmentCell *> m_cells;
    QLabel *m_status;
    ToolbarGlyphButton *m_attach;
    StoryChatComposerField *m_field;
    ToolbarGlyphButton *m_dictate;
    ToolbarGlyphButton *m_history;
    StoryChatSendButton *m_send;
    StoryChatContextGauge *m_gauge;
    StoryChatIdeaControls *m_ideaControls;
    bool m_writingText = false;
};

} // namespace tessary
