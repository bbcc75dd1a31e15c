#pragma once

#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/chat/core/ChatModels.h"
#include "Tessary/chat/screen/ChatThreadRules.h"
#include "Tessary/chat/ui/ChatCards.h"
#include "Tessary/chat/ui/ChatGenerationFrame.h"
#include "Tessary/chat/ui/GeneralChatComposer.h"
#include "Tessary/chat/ui/PromptBlock.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/media/CachedImageView.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class ImagePipeline;
class MarkdownView;
class PendingChatBubble;
class TessaryButton;
class TypingDots;

namespace GeneralChat {

class GeneralChatController;

// The program's viewer of pieces as the chat screen holds it: its widget (a child of the screen, which lays it over
// itself), and the list it pages through and the piece it shows (none closes it).
struct ChatPieceViewer {
    QPointer<QWidget> view;
    std::function<void(std::vector<GeneratedAsset> assets)> setAssets;
    std::function<void(const GeneratedAsset &asset)> setCurrent;
};

// What the thread reaches outside the chat: the program fills it (the composition root), tests their fakes. Every
// member may be empty; the thread then offers less (no file actions, no cards, no report).
struct ChatThreadServices {
    // The answers' prompt blocks and links.
    PromptBlockServices markdown;
    // The generation frames' services, with the chat's own opening and priced retry.
    std::function<ChatGenerationFrameServices(std::function<void(const GeneratedAsset &asset)> open,
        std::function<void()> retry)>
        frameServices;
    // Opens a piece in the program's viewer.
    std::function<void(const GeneratedAsset &asset)> openAsset;
    // The viewer the chat screen lays over itself on the thread's pieces ("Chat" as its back title, the removal rules
    // of a chat's pieces); `closed` is called once it closed itself (Back, Escape, its last piece removed). None: a
    // piece opens through openAsset.
    std::function<ChatPieceViewer(QWidget *parent, std::function<void()> closed)> makeViewer;
    // The local copy of a piece (downloaded once into the media cache); throws when it cannot be had.
    std::function<QCoro::Task<QString>(GeneratedAsset asset)> localFile;
    // Shows a local picture in the program's preview over `over`.
    std::function<void(const QString &path, QWidget *over)> preview;
    // The file actions of a piece in a context menu.
    std::function<void(QMenu *menu, const GeneratedAsset &asset)> fileActions;
    // Starts dragging a piece out of `source`; whether a drag began.
    std::function<bool(QWidget *source, const GeneratedAsset &asset)> beginDrag;
    // The card under a message ("filmHandoff", "connection") for the open chat; none without one.
    std::function<QWidget *(const QString &kind, const QString &chatID, const Message &message,
        std::function<QCoro::Task<>()> refresh, QWidget *parent)>
        makeCard;
    // A panel of the chat screen `screen` ("chatBrowser": the browser beside the chat; "chatBrowserToggle": its
    // button for the title bar); none without one.
    std::function<QWidget *(const QString &id, QObject *screen, QWidget *parent)> makePanel;
    // Whether answers can be reported now, and the report of one answer (the report sheet opens for it).
    std::function<bool()> canReport;
    std::function<void(const QString &messageID)> report;
    // Puts a text on the clipboard (the application's clipboard when empty).
    std::function<void(const QString &text)> copyText;
    // A text of the application's tables in the interface language (the key itself when empty).
    std::function<QString(const QString &key)> localized;
    // The interface language as a locale name, for credits and times.
    std::function<QString()> language;
    // Goes back to the home screen (the sidebar's Home).
    std::function<void()> goHome;
    // The recovery actions of a message refused for credits or a spending limit (none: not offered).
    std::function<void()> buyCredits;
    std::function<void()> openSpendingLimit;
    // The proposal and script cards' reach (balance, spend rules, films).
    ChatCardServices cards;
    // The composer's reach (the picture picker, the access chip, dictation).
    ComposerServices composer;
    // Where pictures load from (the program's pipeline when none).
    ImagePipeline *imagePipeline = nullptr;
};

// The model offered instead of a paid one: the free chat's model when listed, else the first free model; none.
[[nodiscard]] std::optional<Model> freeModel(const std::vector<Model> &models, const std::optional<FreeChat> &freeChat);

// The generation frame's inputs for a message that carries a generation: its media, the aspect (the generation's,
// else the preceding proposal's choice, else "1:1"), the engine's name from the thread's proposals, the prompt of
// the preceding proposal, the start time and the media ids.
[[nodiscard]] GenerationFrameInputs generationInputs(const Message &message, const std::vector<Message> &messages);

// One picture of a message as a square tile (the picture fills it, cropped): a click opens it, it drags out as a
// file and its context menu holds the file actions. The thread decides what opening does. Like the program's other
// pictures, it loads whenever it is shown without its picture (a load that failed is tried again then) and stops
// loading when hidden.
class ChatPictureCard final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kMaxPixel = 520;

    ChatPictureCard(QUrl url, MediaKind kind, QWidget *parent = nullptr);

    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] MediaKind kind() const { return m_kind; }
    [[nodiscard]] bool hasPicture() const { return !m_picture.isNull(); }
    void setPipeline(ImagePipeline *pipeline) { m_load.setPipeline(pipeline); }
    // The piece a drag or the menu works on, made again for each use.
    std::function<GeneratedAsset()> makeAsset;
    std::function<void(QMenu *menu, const GeneratedAsset &asset)> fileActions;
    std::function<bool(QWidget *source, const GeneratedAsset &asset)> beginDrag;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return width; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void startLoad();

    QUrl m_url;
    MediaKind m_kind;
    CachedImageLoad m_load;
    QPixmap m_picture;
    QPoint m_pressedAt;
    ShowingWatch m_showing;
};

// The thread of the open chat, in its scroll area: "Earlier messages" while older ones exist, the loading line or
// the empty chat with its four starters, the messages (the person's on the right in a tinted bubble, the answers on
// the left with Markdown, pictures, clips, a sound, proposal and script, hand-off cards, and the actions row), the
// messages still being sent, the answer being streamed or the typing dots, and the failed turn's line. Rows are
// kept by message id and made again only when their message changes; a streamed delta touches only the streamed
// answer. The thread follows its end when the last message, the pending count or the streamed text's length in
// steps of 200 changes, and only while the person is at the end.
class ChatThreadView final : public QWidget {
    Q_OBJECT

public:
    ChatThreadView(GeneralChatController *controller, ChatThreadServices services, QWidget *parent = nullptr);
    ~ChatThreadView() override;

    // Reads the controller again (its thread changed).
    void refresh();
    // Reads the streamed answer again (a delta came).
    void refreshAnswer();

    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] QWidget *row(const QString &messageID) const;
    [[nodiscard]] QStringList rowIDs() const;
    [[nodiscard]] PendingChatBubble *pendingBubble(const QUuid &id) const;
    [[nodiscard]] MarkdownView *streamedAnswer() const { return m_streamed; }
    [[nodiscard]] TypingDots *typingDots() const { return m_dots; }
    [[nodiscard]] TessaryButton *earlierButton() const { return m_earlier; }
    [[nodiscard]] QWidget *emptyState() const { return m_empty; }
    [[nodiscard]] QWidget *loadingLine() const { return m_loading; }
    [[nodiscard]] QLabel *failureLine() const { return m_failure; }
    [[nodiscard]] std::vector<QAbstractButton *> starterButtons() const { return m_starters; }
    // How often the thread followed its end (for tests of the throttle).
    [[nodiscard]] int followCount() const { return m_followCount; }

    // A picture card was clicked: the thread's piece of that address opens in the viewer; a picture the thread's
    // pieces do not hold is fetched and previewed (a failure shows in the error line).
    void openPicture(const QUrl &url, MediaKind kind);

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Row;
    [[nodiscard]] QString text(const char *key) const;
    [[nodiscard]] QWidget *makeRow(const Message &message);
    [[nodiscard]] QWidget *makeContent(const Message &message, QWidget *parent);
    [[nodiscard]] QWidget *makeBubble(const Message &message, QWidget *parent);
    [[nodiscard]] QWidget *makeMediaGrid(const std::vector<QUrl> &urls, QWidget *parent);
    [[nodiscard]] QWidget *makeActions(const Message &message, QWidget *parent);
    void updateActions(Row &row);
    void buildEmptyState();
    void retranslate();
    void syncRows();
    void syncPending();
    void followIfNeeded();
    [[nodiscard]] bool atEnd() const;
    void scrollToEnd();
    QCoro::Task<> previewPicture(GeneratedAsset asset);

    QPointer<GeneralChatController> m_controller;
    ChatThreadServices m_services;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_layout = nullptr;
    TessaryButton *m_earlier = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyBlurb = nullptr;
    std::vector<QAbstractButton *> m_starters;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_pendingBox = nullptr;
    QVBoxLayout *m_pending = nullptr;
    QWidget *m_answerBox = nullptr;
    MarkdownView *m_streamed = nullptr;
    TypingDots *m_dots = nullptr;
    QLabel *m_failure = nullptr;
    std::vector<std::unique_ptr<Row>> m_rowList;
    std::map<QUuid, PendingChatBubble *> m_pendingBubbles;
    std::optional<QString> m_shownChat; // the chat (or the draft's id) the rows belong to
    std::optional<ThreadScrollKey> m_scrollKey;
    bool m_openedAtEnd = false;
    bool m_followsEnd = true; // the person is at the end: the thread keeps to it as it grows
    int m_followCount = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The neutral stand-in of a thread while the chat list or the first chat loads: four rows of bars in the primary
// colour at 6 %, read as "Loading". No motion.
class ThreadSkeleton final : public QWidget {
    Q_OBJECT

public:
    explicit ThreadSkeleton(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {760, 300}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace GeneralChat
} // namespace tessary
