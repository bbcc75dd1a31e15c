#pragma once

#include "Tessary/directors/DirectorDecisions.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/ui/SheetDialog.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class CachedImageView;
class ChatScreenState;
class MediaDownload;
class PendingChatBubble;
class SheetDialog;
class TessaryButton;

// A picture of a message as the shared file actions see it: an image of the service ("Vemaris") at its address,
// titled by its name, made now.
[[nodiscard]] GeneratedAsset messagePictureAsset(const StoryChatMessage::UploadedImage &picture);

// The conversation's way to a local copy of a picture (downloaded once to the media cache) and to its preview.
struct ChatPictureServices {
    std::function<QCoro::Task<QUrl>(GeneratedAsset asset)> localFile;
    // Shows a local file in the program's preview.
    std::function<void(const QString &path, QWidget *over)> preview;
    // Saves the picture where the person chooses.
    std::function<void(const GeneratedAsset &asset)> save;
    // The local copy made earlier for a picture's address, if any (the view keeps them while it lives).
    std::function<std::optional<QUrl>(const QUrl &source)> knownCopy;

    // The program's: the media cache, the preview dialog and a save panel.
    [[nodiscard]] static ChatPictureServices program();
};

// A picture of a message: a 96 px thumbnail that opens the preview once its copy is local; dragged, it carries that
// local file; its menu saves a copy.
class ChatPictureButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kSide = 96;

    ChatPictureButton(StoryChatMessage::UploadedImage picture, const ChatPictureServices &services,
        QWidget *parent = nullptr);

    [[nodiscard]] const GeneratedAsset &asset() const { return m_asset; }
    // The local copy once downloaded (the drag's file).
    [[nodiscard]] const std::optional<QUrl> &localFile() const { return m_local; }
    // Downloads the copy if needed and opens the preview.
    QCoro::Task<> openPreview();
    // The data a drag carries now: the local file, none before the download finished.
    [[nodiscard]] std::optional<QUrl> dragFile() const { return m_local; }
    [[nodiscard]] QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QCoro::Task<std::optional<QUrl>> fetch();

    GeneratedAsset m_asset;
    ChatPictureServices m_services;
    CachedImageView *m_image;
    std::optional<QUrl> m_local;
    QPoint m_pressAt;
};

// The open thread's conversation in the chat window: the header (title, "Open the film", the window's error with
// Retry for a kept decision command), the transcript ("Earlier messages", the messages with their pictures and
// "Read the rest", the director's open decisions, the pending bubble with the reply being written, the line that
// shows the director at work with Stop) and, below, the composer it is given. Binds to the window's state.
class ChatConversationView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kColumnWidth = 940;

    ChatConversationView(ChatScreenState *state, ChatPictureServices pictures, QWidget *parent = nullptr);

    // The composer block under the transcript (the view takes it).
    void setComposer(QWidget *composer);
    // Whether the window offers "Open the film" (it has a film opener).
    void setOffersFilm(bool offers);

    [[nodiscard]] QLabel *title() const { return m_title; }
    [[nodiscard]] QLabel *errorLine() const { return m_error; }
    [[nodiscard]] TessaryButton *retryButton() const { return m_retry; }
    [[nodiscard]] TessaryButton *filmButton() const { return m_film; }
    [[nodiscard]] QScrollArea *transcript() const { return m_scroll; }
    [[nodiscard]] TessaryButton *earlierButton() const { return m_earlier; }
    [[nodiscard]] QLabel *emptyLine() const { return m_emptyLine; }
    [[nodiscard]] QLabel *decisionsError() const { return m_decisionsError; }
    [[nodiscard]] PendingChatBubble *pendingBubble() const { return m_bubble; }
    [[nodiscard]] QLabel *statusLine() const { return m_status; }
    [[nodiscard]] TessaryButton *stopButton() const { return m_stop; }
    [[nodiscard]] SheetDialog *confirmation() const { return m_confirmation; }
    // The bodies shown, oldest first (the director's markdown source, the person's text).
    [[nodiscard]] QStringList shownMessages() const;
    [[nodiscard]] QList<QPushButton *> readRestButtons() const;
    [[nodiscard]] QList<ChatPictureButton *> pictureButtons() const;
    // The decision cards shown: their frames (objectName "chatScreen.decision", property "cardID").
    [[nodiscard]] QList<QWidget *> decisionCards() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuildRows();
    void rebuildTail();
    void refreshHeader();
    void syncConfirmation();
    void applyColors();
    QWidget *messageRow(const StoryChatMessage &message);
    QWidget *decisionCard(const DirectorDecisions::Card &card);
    // Keeps the reading position when a page went in front, else the end in view when the person reads there.
    void placeView(bool prepended, bool wasAtEnd, int fromBottom);

    QPointer<ChatScreenState> m_state;
    ChatPictureServices m_pictures;
    bool m_offersFilm = false;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_title = nullptr;
    TessaryButton *m_film = nullptr;
    QLabel *m_error = nullptr;
    TessaryButton *m_retry = nullptr;
    QWidget *m_headerLine = nullptr;
    QWidget *m_composerLine = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_page = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QVBoxLayout *m_tail = nullptr;
    TessaryButton *m_earlier = nullptr;
    QLabel *m_emptyLine = nullptr;
    QLabel *m_decisionsError = nullptr;
    PendingChatBubble *m_bubble = nullptr;
    QLabel *m_status = nullptr;
    TessaryButton *m_stop = nullptr;
    QPointer<SheetDialog> m_confirmation;
    // The local copies of the pictures, by their addresses: rows built again keep them.
    std::shared_ptr<std::map<QUrl, QUrl>> m_copies = std::make_shared<std::map<QUrl, QUrl>>();
    QString m_firstShownID;
    QString m_lastShownID;
};

} // namespace tessary
