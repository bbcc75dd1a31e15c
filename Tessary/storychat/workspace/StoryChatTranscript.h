#pragma once

#include "Tessary/chat/core/PendingChatMessage.h"
#include "Tessary/chat/ui/PromptBlock.h"
#include "Tessary/storychat/StoryChatIntent.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/ui/QueuedRefresh.h"

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>
#include <span>
#include <vector>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace tessary {

class PendingChatBubble;
class StoryChatDirectorMessageText;
class StoryChatIdeaControls;
class StoryChatWorkspaceState;
class TessaryButton;
class TypingDots;

// The newest director message of a thread (the last one whose role is not "user"): the only one whose answers
// can be chosen. None when the director has not written.
[[nodiscard]] std::optional<QString> storyChatAnsweringMessageID(std::span<const StoryChatMessage> messages);

// The message shown as the pending bubble after the thread: the text waiting for its price or confirmation when it
// was written to the open thread, else the session's pending plain message to the open thread (no creation parameters, the same thread, some text) with
// the session's error as its failure. Its id follows the request, so the bubble of one request stays the same one.
[[nodiscard]] std::optional<PendingChatMessage> storyChatPendingBubbleMessage(
    const std::optional<PendingChatMessage> &quoting, const std::optional<QString> &quotingThreadID,
    const std::optional<StoryChatIntent> &pending,
    const std::optional<QString> &sessionError, const std::optional<QString> &openThreadID);

// How high a message row is thought to be before it is built, at a column width: the padding, the caption and its
// text's lines at the body size, and the rows of its answers, card notice and "Show more".
[[nodiscard]] int estimatedTranscriptRowHeight(const StoryChatMessage &message, int width);

// One message of the transcript: "You" or "Director" above its text (the person's as plain selectable text, the
// director's as markdown with its answers), the notice of a card, and "Show more" while the service holds more of
// it. The person's messages sit on the surface colour.
class StoryChatTranscriptRow final : public QWidget {
    Q_OBJECT

public:
    StoryChatTranscriptRow(PromptBlockServices services, QWidget *parent = nullptr);

    // `choose` is given to the director's answers (none: shown disabled); "Show more" is disabled while `busy`.
    void setMessage(const StoryChatMessage &message, std::function<void(const QString &)> choose, bool busy);
    [[nodiscard]] const StoryChatMessage &message() const { return m_message; }
    // The dock's history form: tighter padding, no "You" or "Director" caption, every message on a bubble.
    void setCompact(bool compact);

    [[nodiscard]] QLabel *roleLabel() const { return m_role; }
    [[nodiscard]] QLabel *plainText() const { return m_plain; }
    [[nodiscard]] StoryChatDirectorMessageText *directorText() const { return m_director; }
    [[nodiscard]] QLabel *cardNotice() const { return m_card; }
    [[nodiscard]] TessaryButton *showMoreButton() const { return m_showMore; }

signals:
    void showMoreRequested(const QString &messageID);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    PromptBlockServices m_services;
    StoryChatMessage m_message;
    QVBoxLayout *m_column;
    QLabel *m_role;
    QLabel *m_plain = nullptr;
    StoryChatDirectorMessageText *m_director = nullptr;
    QLabel *m_card;
    TessaryButton *m_showMore;
    bool m_compact = false;
};

// The messages of the open thread, oldest first, as one column whose rows are built only when they are in or near
// the view of the scroll area around it (the others stand in at an estimated height, corrected once built), so
// that a long thread costs what the visible part costs. Rows far from the view are let go again.
class StoryChatMessageColumn final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSpacing = 24;

    using RowSetup = std::function<void(StoryChatTranscriptRow &row, const StoryChatMessage &message)>;

    StoryChatMessageColumn(QScrollArea *scroller, PromptBlockServices services, RowSetup setup,
        QWidget *parent = nullptr);

    // The messages to show: rows of ids already shown are kept (and set up again), the others are new.
    void setMessages(const std::vector<StoryChatMessage> &messages);
    // Sets every built row up again (what may be chosen, whether "Show more" is enabled).
    void refreshRows();
    // Builds and places the rows that are in or near the view now.
    void fillView();

    [[nodiscard]] qsizetype rowCount() const { return qsizetype(m_entries.size()); }
    // The top of a row in the column, and its height (estimated until it is built).
    [[nodiscard]] int rowTop(qsizetype index) const;
    [[nodiscard]] int rowHeight(qsizetype index) const { return m_entries[std::size_t(index)].height; }
    [[nodiscard]] std::optional<qsizetype> indexOf(const QString &messageID) const;
    // The built row of a message, or null while it stands in.
    [[nodiscard]] StoryChatTranscriptRow *row(qsizetype index) const;
    [[nodiscard]] qsizetype builtRowCount() const;

signals:
    // Row heights changed after they were built or the width changed: the scroller places its view again.
    void heightsChanged();
    void showMoreRequested(const QString &messageID);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        StoryChatMessage message;
        int height = 0;
        bool measured = false;
        QPointer<StoryChatTranscriptRow> row;
    };

    void recomputeTops();
    void applyHeight();
    int measure(StoryChatTranscriptRow &row) const;
    // Re-reads the heights of the built rows; true when one changed.
    bool remeasure();

    QPointer<QScrollArea> m_scroller;
    PromptBlockServices m_services;
    RowSetup m_setup;
    std::vector<Entry> m_entries;
    std::vector<int> m_tops;
    bool m_filling = false;
};

// The conversation of the film screen in a scroll area: the director card, the open film's settings in full (held
// while a request is pending), the heading, "Earlier messages" while
// the thread has an earlier page, the messages (or "No messages in this chat yet."), the pending bubble with the
// director's reply being written (or the typing dots), and room at the end. Without an open film it shows the brief
// being prepared. A page put in front keeps the reading position; new messages and the pending bubble bring the end
// into view when the person reads at the end.
class StoryChatTranscriptView final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kMaximumColumnWidth = 760;
    static constexpr int kEndRoom = 72;

    explicit StoryChatTranscriptView(StoryChatWorkspaceState &state, QWidget *parent = nullptr);

    [[nodiscard]] StoryChatMessageColumn *messageColumn() const { return m_messages; }
    [[nodiscard]] TessaryButton *earlierButton() const { return m_earlier; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    [[nodiscard]] QLabel *headingLabel() const { return m_heading; }
    [[nodiscard]] StoryChatIdeaControls *ideaControls() const { return m_ideaControls; }
    [[nodiscard]] PendingChatBubble *pendingBubble() const { return m_bubble; }
    [[nodiscard]] StoryChatDirectorMessageText *partialReply() const { return m_partial; }
    [[nodiscard]] TypingDots *typingDots() const { return m_dots; }
    // Whether the view follows the end (the person reads at the end).
    [[nodiscard]] bool followsEnd() const { return m_followEnd; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Anchor {
        QString messageID;
        int offset = 0; // the row's top below the view's top
    };

    void scheduleRefresh();
    void refresh();
    void refreshPending();
    void retranslate();
    void restyle();
    void noteScroll();
    // Sizes the content for its column at the view's width, so that the scroll range is right at once.
    void fitContent();
    // Places the view again after the content changed: at the end when it follows the end, else with the anchor row
    // where it was.
    void placeView();
    [[nodiscard]] int columnTopInContent() const;
    [[nodiscard]] std::function<void(const QString &)> chooseFor(const StoryChatMessage &message) const;

    QPointer<StoryChatWorkspaceState> m_state;
    QWidget *m_content;
    QVBoxLayout *m_stack;
    QWidget *m_cardFrame = nullptr;
    StoryChatIdeaControls *m_ideaControls;
    QFrame *m_ideaDivider;
    QLabel *m_heading;
    QLabel *m_continue;
    QLabel *m_draftIdea;
    QLabel *m_draftLine;
    TessaryButton *m_earlier;
    QLabel *m_empty;
    StoryChatMessageColumn *m_messages;
    QWidget *m_pendingArea;
    QVBoxLayout *m_pendingColumn;
    PendingChatBubble *m_bubble = nullptr;
    StoryChatDirectorMessageText *m_partial = nullptr;
    TypingDots *m_dots = nullptr;
    QWidget *m_dotsRow = nullptr;
    std::optional<PendingChatMessage> m_shownPending;
    std::optional<QString> m_shownThread;
    QStringList m_shownIDs;
    std::optional<Anchor> m_anchor;
    bool m_followEnd = true;
    bool m_placing = false;
    QueuedRefresh m_queuedRefresh{this, [this] { refresh(); }};
    int m_changing = 0;
};

} // namespace tessary
