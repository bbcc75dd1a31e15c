/*
 * Shows one chat thread as a header, a scrolling transcript and a live tail, with room for a
 * composer below. The view keeps no messages: signals from the state, its decisions and its
 * session lead to rebuildRows(), rebuildTail(), refreshHeader() or syncConfirmation(), which read
 * the state afresh. rebuildRows() also refreshes header and tail, then has placeView() set the
 * scroll position once the new heights are known. Buttons hand their actions to the state, and the
 * results come back as signals. Pictures fetch local copies through services whose results the
 * view remembers, so rebuilt rows find them.
 */
#include "Tessary/storychat/chatwindow/ChatConversationView.h"

#include "Tessary/chat/ui/MarkdownView.h"
#include "Tessary/chat/ui/PendingChatBubble.h"
#include "Tessary/chat/ui/PromptBlock.h"
#include "Tessary/chat/ui/TypingDots.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/LocalMediaFiles.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/media/MediaPreviewDialog.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/chatwindow/ChatScreenRules.h"
#include "Tessary/storychat/chatwindow/ChatScreenState.h"
#include "Tessary/storychat/workspace/StoryChatDirectorMessageText.h"
#include "Tessary/storychat/workspace/StoryChatDock.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/RoundedFill.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Plain text is forced because the strings include messages, titles and streamed replies: with
// QLabel's automatic detection, text that looks like HTML would be rendered instead of shown as
// typed.
QLabel *textLabel(const QString &text, qreal px, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(text, parent);
    label->setFont(uiFont(px, weight));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The line gets its colour from the Window role of its palette, which applyColors() sets. Without
// the automatic background fill that colour would not be painted.
QWidget *hairline(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    return line;
}

// Handles direct widget items, which is what m_rows and m_tail hold; a nested layout's widgets
// would not be reached. takeAt() passes ownership of the item to the caller, hence the delete at
// the end of each round.
void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater() leaves the widget alive until control is back in the event loop, so it
            // is hidden first to keep old and new rows from showing together. A direct delete
            // could destroy a button whose own click led to this rebuild.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// A rounded panel filled with one colour: a message's bubble, a decision's frame.
class RoundedPanel final : public RoundedFill {
public:
    // The colour comes in as a function, not a value, so the callers' lambdas can look up the
    // current scheme each time they are asked.
    RoundedPanel(std::function<QColor()> fill, QWidget *parent) : RoundedFill(std::move(fill), 12, parent) {}
};

} // namespace

// Wraps an uploaded picture as an asset, so that the media helpers can fetch, name and save it.
// The id and the creation time are made anew on each call, so two assets of one picture differ in
// both; use the source URL to recognise the same picture.
GeneratedAsset messagePictureAsset(const StoryChatMessage::UploadedImage &picture)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.createdAt = QDateTime::currentDateTimeUtc();
    asset.kind = MediaKind::image;
    asset.title = picture.name;
    asset.sourceURL = picture.url;
    asset.providerName = QStringLiteral("Vemaris");
    return asset;
}

// The services the running program uses. knownCopy stays unset here; ChatConversationView fills it
// in when it wraps localFile.
ChatPictureServices ChatPictureServices::program()
{
    ChatPictureServices services;
    // The asset is taken by value so that it lives in the coroutine's own frame: a reference could
    // dangle once the task is suspended.
    services.localFile = [](GeneratedAsset asset) -> QCoro::Task<QUrl> { co_return co_await localMediaFile(asset); };
    services.preview = [](const QString &path, QWidget *over) { MediaPreviewDialog::show(path, over); };
    services.save = [](const GeneratedAsset &asset) {
        if (!asset.sourceURL)
            return;
        // The download has no parent and deletes itself when the save task ends. It therefore does
        // not depend on the picture button, which a rebuild of the rows may delete while the save
        // panel is still open.
        auto *download = new MediaDownload();
        QCoro::connect(download->saveWithPanel(*asset.sourceURL, localMediaFileName(asset)), download,
            [download] { download->deleteLater(); });
    };
    return services;
}

// The button keeps copies of the asset and the services, so it does not depend on the message it
// was built from, which the state may replace.
ChatPictureButton::ChatPictureButton(StoryChatMessage::UploadedImage picture, const ChatPictureServices &services,
    QWidget *parent)
    : QAbstractButton(parent)
    , m_asset(messagePictureAsset(picture))
    , m_services(services)
{
    setObjectName(QStringLiteral("chatScreen.picture"));
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(picture.name);
    setAccessibleName(picture.name);
    m_image = new CachedImageView(240, this);
    // The image covers the whole button; without this attribute it would receive the mouse events
    // in the button's place, and clicks, drags and the context menu would have to get past it.
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image->setContentMode(ImageContentMode::fill);
    m_image->setPlaceholderColor(namedColor(NamedColor::appCard));
    m_image->setGeometry(rect());
    m_image->setURL(picture.url);
    // A copy fetched by an earlier row for the same URL is taken over at once, so a picture can be
    // dragged straight after a rebuild without another fetch.
    if (m_services.knownCopy)
        m_local = m_services.knownCopy(picture.url);
    connect(this, &QAbstractButton::clicked, this, [this] { QCoro::connect(openPreview(), this, [] {}); });
}

// Yields the local copy, or nothing when there is none. A known copy is returned without calling
// the service. Pressing and clicking may each start a fetch while no copy is there yet, so two can
// be under way for one button.
QCoro::Task<std::optional<QUrl>> ChatPictureButton::fetch()
{
    // A copy of the member: the task's result must not take it away.
    if (m_local)
        co_return std::optional<QUrl>(m_local);
    if (!m_services.localFile)
        co_return std::nullopt;
    // The rows may be rebuilt while the task waits, which deletes this button. What is needed
    // during the wait is copied into the coroutine's frame, and the guarded pointer is checked
    // before a member is touched again.
    QPointer<ChatPictureButton> self(this);
    const GeneratedAsset asset = m_asset;
    // This copy also keeps the function object alive during the wait. The view's wrapper is a
    // coroutine lambda that reads its captures after its own co_await, and those captures live in
    // the function object, not in the coroutine's frame.
    const auto localFile = m_services.localFile;
    std::optional<QUrl> local;
    try {
        local = co_await localFile(asset);
    } catch (...) {
        // No copy, no preview; nothing is said (the picture stays on screen).
    }
    if (!self)
        co_return std::nullopt;
    // A result that is no local file leaves m_local as it was. The member is returned rather than
    // this call's result, so if this fetch failed but a parallel one has already succeeded, the
    // caller still gets that copy.
    if (local && local->isLocalFile())
        m_local = local;
    co_return std::optional<QUrl>(m_local);
}

// Waits for the copy, then opens the preview over the window the button is in. The second guard is
// needed because the button can also go during this wait; with no copy or no preview service
// nothing opens.
QCoro::Task<> ChatPictureButton::openPreview()
{
    QPointer<ChatPictureButton> self(this);
    const std::optional<QUrl> local = co_await fetch();
    if (self && local && m_services.preview)
        m_services.preview(local->toLocalFile(), window());
}

void ChatPictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The thumbnail draws itself; the corners are masked in the background's colour.
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath inside;
    inside.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(outside.subtracted(inside), palette().color(QPalette::Window));
    if (hasFocus()) {
        painter.setPen(QPen(namedColor(NamedColor::appAccent), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

void ChatPictureButton::mousePressEvent(QMouseEvent *event)
{
    // Remembered as the start point for the drag distance measured in mouseMoveEvent().
    m_pressAt = event->position().toPoint();
    // The copy is fetched as soon as the picture is pressed, so that a drag can carry it.
    QCoro::connect(fetch(), this, [](const std::optional<QUrl> &) {});
    QAbstractButton::mousePressEvent(event);
}

// Starts a file drag once the left button is held and the pointer has gone far enough, counted as
// horizontal plus vertical distance. With a start distance of 10, a press at (20, 20) moved to
// (24, 23) gives 4 + 3 = 7 and stays a click; at (26, 25) it gives 11 and the drag begins.
void ChatPictureButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
        QAbstractButton::mouseMoveEvent(event);
        return;
    }
    // The fetch begun by the press may not be done yet. In that case nothing happens, and the next
    // move with the button held tries again.
    const std::optional<QUrl> file = dragFile();
    if (!file)
        return;
    // The drag takes over the mouse, so the button may not see the release; without this it could
    // stay drawn as pressed.
    setDown(false);
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    // The file URL is what lets other programs, and a composer that accepts dropped files, take
    // the picture as a file.
    data->setUrls({*file});
    drag->setMimeData(data);
    if (m_image->hasImage())
        drag->setPixmap(QPixmap::fromImage(m_image->image()).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // A drag has no form without a loop of its own: the desktop runs it until the drop.
    drag->exec(Qt::CopyAction);
}

void ChatPictureButton::contextMenuEvent(QContextMenuEvent *event)
{
    // The rows are made again when the director's reply lands: the menu goes with this picture.
    QMenu *menu = makeItemMenu(this, QStringLiteral("chatScreen.picture.menu"));
    QAction *open = menu->addAction(storyChatText("Preview"));
    connect(open, &QAction::triggered, this, [this] { QCoro::connect(openPreview(), this, [] {}); });
    QAction *save = menu->addAction(storyChatText("Save a Copy…"));
    save->setEnabled(bool(m_services.save));
    // Service and asset are captured by value, while the button is the connection's context: the
    // action stops working when the button is deleted, and the menu, its child, goes too.
    connect(save, &QAction::triggered, this, [save = m_services.save, asset = m_asset] {
        if (save)
            save(asset);
    });
    showItemMenu(menu, event->globalPos());
}

// Builds the fixed widgets once: header, scroll area and the two empty layouts m_rows and m_tail.
// Only the contents of these two are replaced later, so the fixed labels and buttons can be held
// as plain members.
ChatConversationView::ChatConversationView(ChatScreenState *state, ChatPictureServices pictures, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_pictures(std::move(pictures))
{
    setObjectName(QStringLiteral("chatScreen.conversation"));
    // Every copy made is remembered for the rows built later.
    if (const auto fetch = m_pictures.localFile) {
        // The map is shared by pointer because a fetch may end after the view is gone; its lambda
        // then still writes into a live map.
        const std::shared_ptr<std::map<QUrl, QUrl>> copies = m_copies;
        m_pictures.localFile = [fetch, copies](GeneratedAsset asset) -> QCoro::Task<QUrl> {
            // Read before the asset is moved into the call below, as the URL is the key under
            // which the copy is stored.
            const QUrl source = asset.sourceURL.value_or(QUrl());
            const QUrl local = co_await fetch(std::move(asset));
            // Failed or non-local results are not remembered, so a later row for the same picture
            // asks the service again.
            if (local.isLocalFile())
                (*copies)[source] = local;
            co_return local;
        };
        m_pictures.knownCopy = [copies](const QUrl &source) -> std::optional<QUrl> {
            const auto found = copies->find(source);
            return found == copies->end() ? std::nullopt : std::optional<QUrl>(found->second);
        };
    }
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    // The header: title, the film, the window's error.
    auto *header = new QWidget(this);
    header->setFixedHeight(46);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 0, 18, 0);
    headerRow->setSpacing(10);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("chatScreen.title"));
    m_title->setFont(uiFont(14, QFont::DemiBold));
    m_title->setTextFormat(Qt::PlainText);
    headerRow->addWidget(m_title);
    m_film = new TessaryButton(ButtonKind::quiet, header);
    m_film->setObjectName(QStringLiteral("chatScreen.openFilm"));
    headerRow->addWidget(m_film);
    headerRow->addStretch(1);
    m_error = new QLabel(header);
    m_error->setObjectName(QStringLiteral("chatScreen.error"));
    m_error->setFont(uiFont(10.5));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The width of the text is ignored, so a long error cannot force the window wider. What does
    // not fit is cut off, which is why refreshHeader() also puts the whole text in the tooltip.
    m_error->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_error->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headerRow->addWidget(m_error, 2);
    m_retry = new TessaryButton(ButtonKind::secondary, header);
    m_retry->setObjectName(QStringLiteral("chatScreen.retry"));
    m_retry->setLabelSize(11);
    headerRow->addWidget(m_retry);
    m_column->addWidget(header);
    m_headerLine = hairline(this);
    m_column->addWidget(m_headerLine);

    // The transcript: a centred column of at most 940 px.
    m_scroll = makeVerticalScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("chatScreen.transcript"));
    scrollAsReadingArea(*m_scroll, AppLanguage::localized(QStringLiteral("Conversation")));
    m_page = new QWidget(m_scroll);
    auto *centring = new QHBoxLayout(m_page);
    centring->setContentsMargins(22, 22, 22, 22);
    auto *column = new QWidget(m_page);
    column->setMaximumWidth(kColumnWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(14);
    m_earlier = new TessaryButton(ButtonKind::quiet, column);
    m_earlier->setObjectName(QStringLiteral("chatScreen.earlier"));
    columnLayout->addWidget(m_earlier, 0, Qt::AlignHCenter);
    m_emptyLine = textLabel(QString(), 12, column);
    m_emptyLine->setObjectName(QStringLiteral("chatScreen.noMessages"));
    columnLayout->addWidget(m_emptyLine);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(14);
    columnLayout->addLayout(m_rows);
    m_decisionsError = textLabel(QString(), 12, column);
    m_decisionsError->setObjectName(QStringLiteral("chatScreen.decisionsError"));
    columnLayout->addWidget(m_decisionsError);
    m_tail = new QVBoxLayout;
    m_tail->setSpacing(14);
    columnLayout->addLayout(m_tail);
    // Takes up the spare height below a short chat, so its rows stay together at the top instead
    // of being spread over the page.
    columnLayout->addStretch(1);
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);
    m_scroll->setWidget(m_page);
    m_column->addWidget(m_scroll, 1);
    m_composerLine = hairline(this);
    m_column->addWidget(m_composerLine);

    connect(m_film, &QPushButton::clicked, this, [this] {
        if (m_state && m_state->selected())
            m_state->openFilm(*m_state->selected());
    });
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_state)
            QCoro::connect(m_state->retryHeldCommand(), this, [] {});
    });
    connect(m_earlier, &QPushButton::clicked, this, [this] {
        if (m_state)
            QCoro::connect(m_state->loadEarlier(), this, [] {});
    });
    // The state's signals are sorted by how much they affect. Changes to messages, thread or busy
    // state rebuild the rows, since each row's buttons are enabled or disabled when built; a
    // change of the pending message touches the tail alone.
    connect(m_state, &ChatScreenState::selectionChanged, this, &ChatConversationView::refreshHeader);
    connect(m_state, &ChatScreenState::errorChanged, this, &ChatConversationView::refreshHeader);
    connect(m_state, &ChatScreenState::decisionChanged, this, &ChatConversationView::refreshHeader);
    connect(m_state, &ChatScreenState::decisionChanged, this, &ChatConversationView::syncConfirmation);
    connect(m_state, &ChatScreenState::messagesChanged, this, &ChatConversationView::rebuildRows);
    connect(m_state, &ChatScreenState::threadChanged, this, &ChatConversationView::rebuildRows);
    connect(m_state, &ChatScreenState::busyChanged, this, &ChatConversationView::rebuildRows);
    connect(m_state, &ChatScreenState::pendingChanged, this, &ChatConversationView::rebuildTail);
    DirectorDecisions *decisions = m_state->decisions();
    connect(decisions, &DirectorDecisions::openChanged, this, &ChatConversationView::rebuildRows);
    connect(decisions, &DirectorDecisions::busyCardChanged, this, &ChatConversationView::rebuildRows);
    connect(decisions, &DirectorDecisions::errorChanged, this, &ChatConversationView::rebuildRows);
    StoryChatSession *session = m_state->session();
    // Session progress rebuilds the tail alone, so streamed text does not disturb the finished
    // rows or a text selection in them. The braced list deduces one pointer type, so a signal
    // added here must have the same signature as the others.
    for (const auto signal : {&StoryChatSession::pendingChanged, &StoryChatSession::runningChanged,
             &StoryChatSession::statusChanged, &StoryChatSession::partialTextChanged, &StoryChatSession::errorChanged})
        connect(session, signal, this, &ChatConversationView::rebuildTail);
    followColorScheme(this, [this](ColorScheme) { applyColors(); });
    // Null stands for the first call: it sets the texts the same way a language change does and
    // builds the first rows. The fixed widgets must exist by this point.
    changeEvent(nullptr);
}

// Appends the composer below the second hairline. The view takes ownership as its parent; nothing
// here removes an earlier composer, so call it once per view.
void ChatConversationView::setComposer(QWidget *composer)
{
    composer->setParent(this);
    m_column->addWidget(composer);
}

// Lets the owner hide the film button even for a thread that has a film; refreshHeader() combines
// both conditions.
void ChatConversationView::setOffersFilm(bool offers)
{
    m_offersFilm = offers;
    refreshHeader();
}

void ChatConversationView::changeEvent(QEvent *event)
{
    if (event) {
        QWidget::changeEvent(event);
        if (event->type() != QEvent::LanguageChange)
            return;
    }
    m_film->setText(storyChatText("Open the film"));
    m_retry->setText(storyChatText("Retry"));
    m_earlier->setText(storyChatText("Earlier messages"));
    m_emptyLine->setText(storyChatText("No messages in this chat yet."));
    // The rows' own labels, such as the author names and the decision buttons, are translated when
    // they are built, so a new language reaches them through a rebuild.
    rebuildRows();
}

// Sets the palettes of the fixed widgets for the current scheme. The page inside the scroll area
// needs its own fill, or the transcript could show a different background from the view.
void ChatConversationView::applyColors()
{
    const ColorScheme scheme = currentColorScheme();
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, namedColor(NamedColor::appBackground, scheme));
    setPalette(palette);
    m_page->setAutoFillBackground(true);
    m_page->setPalette(palette);
    for (QWidget *line : {m_headerLine, m_composerLine}) {
        QPalette linePalette = line->palette();
        linePalette.setColor(QPalette::Window, namedColor(NamedColor::railLine, scheme));
        line->setPalette(linePalette);
    }
    setStoryChatTextColour(m_title, primaryColor(scheme));
    setStoryChatTextColour(m_error, namedColor(NamedColor::appCoral, scheme));
    setStoryChatTextColour(m_emptyLine, secondaryColor(scheme));
    setStoryChatTextColour(m_decisionsError, namedColor(NamedColor::appCoral, scheme));
    // Labels and symbols in the rows receive their colour once, when built, and do not follow the
    // scheme by themselves.
    rebuildRows();
}

void ChatConversationView::refreshHeader()
{
    if (!m_state)
        return;
    const std::optional<ChatThread> &selected = m_state->selected();
    m_title->setText(selected ? selected->displayTitle() : QString());
    m_film->setVisible(selected && selected->filmID && m_offersFilm);
    const std::optional<QString> &error = m_state->error();
    m_error->setText(error.value_or(QString()));
    m_error->setToolTip(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    // Follows the held command, not the error text, so Retry stays available for as long as the
    // state has something to repeat.
    m_retry->setVisible(m_state->heldCommand().has_value());
}

// The work waits for the next turn of the event loop, because the scroll bar's maximum still
// belongs to the old rows until the layout has run. When earlier messages were put in front, the
// distance to the bottom is kept: at value 200 of 1000 it is 800, and if the page grows to 1600
// the bar goes to 800, with the same message in view. If neither flag is set the bar is left
// alone.
void ChatConversationView::placeView(bool prepended, bool wasAtEnd, int fromBottom)
{
    QPointer<ChatConversationView> self(this);
    QTimer::singleShot(0, this, [self, prepended, wasAtEnd, fromBottom] {
        if (!self)
            return;
        QScrollBar *bar = self->m_scroll->verticalScrollBar();
        if (prepended)
            bar->setValue(bar->maximum() - fromBottom);
        else if (wasAtEnd)
            bar->setValue(bar->maximum());
    });
}

// Throws away every row and builds them again from the state, so no row needs updating in place.
void ChatConversationView::rebuildRows()
{
    if (!m_state)
        return;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Measured before the rows are cleared. The 8 px of slack let a reader who is almost at the
    // end count as there: with a maximum of 1000, a value of 992 does and 991 does not.
    const bool wasAtEnd = bar->value() >= bar->maximum() - 8;
    const int fromBottom = bar->maximum() - bar->value();
    clearLayout(m_rows);
    const std::vector<StoryChatMessage> &messages = m_state->messages();
    const bool busy = m_state->busy();
    m_earlier->setVisible(m_state->beforeID().has_value());
    m_earlier->setEnabled(!busy);
    // While the state is busy the messages may still be loading, so an empty list is not yet
    // reported as an empty chat.
    m_emptyLine->setVisible(messages.empty() && !busy);
    // Counts the rows actually inserted, not the messages, so a skipped decision leaves no gap in
    // the numbering.
    int index = 0;
    for (const StoryChatMessage &message : messages) {
        // A stop of the director is not drawn as a message. It falls through to the search below,
        // where it becomes a card if an open decision has the message's id.
        if (QWidget *row = message.cardType == QLatin1String("agent_stop") ? nullptr : messageRow(message)) {
            m_rows->insertWidget(index++, row);
            continue;
        }
        const std::vector<DirectorDecisions::Card> &open = m_state->decisions()->open();
        const auto card = std::find_if(open.begin(), open.end(),
            [&message](const DirectorDecisions::Card &each) { return each.id == message.id; });
        // A decision taken, or not read yet, shows nothing: neither a card nor its text.
        if (card != open.end())
            m_rows->insertWidget(index++, decisionCard(*card));
    }
    const std::optional<QString> &decisionsError = m_state->decisions()->error();
    m_decisionsError->setText(decisionsError.value_or(QString()));
    m_decisionsError->setVisible(decisionsError.has_value());
    const QString first = messages.empty() ? QString() : messages.front().id;
    const QString last = messages.empty() ? QString() : messages.back().id;
    // Compares the ends of the list with those shown before. Going from b–d to a–d changes the
    // first id but not the last, so messages were put in front; going to b–e changes the last, so
    // there is a new message. On the first fill m_firstShownID is empty, and nothing counts as put
    // in front.
    const bool prepended = !m_firstShownID.isEmpty() && first != m_firstShownID && last == m_lastShownID;
    const bool newMessage = last != m_lastShownID;
    m_firstShownID = first;
    m_lastShownID = last;
    refreshHeader();
    // The tail is rebuilt too, so changes of language and colour that arrive through this method
    // also reach the pending bubble and the status line.
    rebuildTail();
    // A new message brings the end into view when the person reads there (and always when a thread opens).
    placeView(prepended, wasAtEnd || (newMessage && !prepended && fromBottom == 0), fromBottom);
}

// Every role other than "user" is shown as the director. The panel is made without a parent;
// inserting it into m_rows gives it one.
QWidget *ChatConversationView::messageRow(const StoryChatMessage &message)
{
    const bool mine = message.role == QLatin1String("user");
    auto *panel = new RoundedPanel(
        [mine] {
            const ColorScheme scheme = currentColorScheme();
            return mine ? namedColor(NamedColor::appCard, scheme) : namedColor(NamedColor::appPanel, scheme);
        },
        nullptr);
    panel->setObjectName(QStringLiteral("chatScreen.message"));
    panel->setProperty("messageID", message.id);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(5);
    const ColorScheme scheme = currentColorScheme();
    QLabel *author = textLabel(mine ? storyChatText("You") : storyChatText("Director"), 10, panel, QFont::DemiBold);
    author->setObjectName(QStringLiteral("chatScreen.author"));
    setStoryChatTextColour(author, secondaryColor(scheme));
    column->addWidget(author);
    if (!message.uploadedImages.empty()) {
        auto *pictures = new QHBoxLayout;
        pictures->setSpacing(8);
        for (const StoryChatMessage::UploadedImage &picture : message.uploadedImages)
            pictures->addWidget(new ChatPictureButton(picture, m_pictures, panel));
        pictures->addStretch(1);
        column->addLayout(pictures);
    }
    if (mine) {
        QLabel *body = textLabel(message.content, 13, panel);
        body->setObjectName(QStringLiteral("chatScreen.body"));
        // The unformatted content is kept as a property on both kinds of body, so shownMessages()
        // can read it without knowing whether a label or a Markdown view shows it.
        body->setProperty("source", message.content);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setStoryChatTextColour(body, primaryColor(scheme));
        column->addWidget(body);
    } else {
        // Only the director's text is rendered as Markdown; what the person wrote stays literal,
        // so their asterisks or hashes are not turned into formatting.
        auto *body = new MarkdownView(promptBlockServices(m_state->model()), panel);
        body->setObjectName(QStringLiteral("chatScreen.body"));
        body->setFontSize(13);
        body->setSource(message.content);
        body->setProperty("source", message.content);
        column->addWidget(body);
    }
    if (message.nextOffset) {
        auto *rest = new TessaryButton(ButtonKind::quiet, storyChatText("Read the rest"), panel);
        rest->setObjectName(QStringLiteral("chatScreen.readRest"));
        rest->setEnabled(!m_state->busy());
        // The id is copied because the message belongs to the state's list, which may have been
        // replaced by the time the button is clicked.
        const QString id = message.id;
        connect(rest, &QPushButton::clicked, this, [this, id] {
            if (m_state)
                QCoro::connect(m_state->readRest(id), this, [] {});
        });
        column->addWidget(rest, 0, Qt::AlignLeft);
    }
    return panel;
}

// Draws one open decision with a button for each option and one for doing nothing. The card is
// copied into the click handlers, since the list it comes from can change while the buttons are on
// screen.
QWidget *ChatConversationView::decisionCard(const DirectorDecisions::Card &card)
{
    auto *frame = new RoundedPanel(
        [] { return withOpacity(namedColor(NamedColor::appCoral, currentColorScheme()), 0.06); }, nullptr);
    frame->setObjectName(QStringLiteral("chatScreen.decision"));
    frame->setProperty("cardID", card.id);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    const ColorScheme scheme = currentColorScheme();
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *glyph = new QLabel(frame);
    if (std::optional<QImage> picture = symbolPicture(QStringLiteral("hand.raised"), namedColor(NamedColor::appCoral, scheme), 13))
        glyph->setPixmap(QPixmap::fromImage(*picture));
    header->addWidget(glyph);
    QLabel *title = textLabel(
        card.title.isEmpty() ? storyChatText("The director is waiting for your decision") : card.title, 13, frame,
        QFont::DemiBold);
    title->setObjectName(QStringLiteral("chatScreen.decisionTitle"));
    setStoryChatTextColour(title, primaryColor(scheme));
    header->addWidget(title, 1);
    if (card.scene) {
        auto *scene = new QLabel(mcp::fillFormat(storyChatText("Scene %lld"), {QString::number(*card.scene)}), frame);
        scene->setFont(monospaceFont(11));
        setStoryChatTextColour(scene, secondaryColor(scheme));
        header->addWidget(scene);
    }
    column->addLayout(header);
    if (!card.text.isEmpty()) {
        QLabel *text = textLabel(card.text, 13, frame);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setStoryChatTextColour(text, primaryColor(scheme));
        column->addWidget(text);
    }
    auto *choices = new QWidget(frame);
    auto *flow = new FlowLayout(8, FlowLineAlignment::centre, choices);
    // Having any card in progress disables the buttons of all cards, so a second decision cannot
    // be started from here meanwhile. The spinner further down appears only on the card that is in
    // progress.
    const bool anyBusy = m_state->decisions()->busyCard().has_value();
    const QString language = AppLanguage::current();
    const std::optional<int> held = m_state->heldDecisionOption(card);
    for (int index = 0; index < int(card.options.size()); ++index) {
        const DirectorDecisions::Option &option = card.options[std::size_t(index)];
        // held == index is false for every option when nothing is held, as an empty optional
        // equals no number. With option 1 held, only the second button gets the price text for a
        // held choice.
        auto *button = new StoryChatDecisionCapsule(
            option.label, decisionOptionPrice(option, language, held == index), option.primary, false, choices);
        button->setObjectName(QStringLiteral("chatScreen.decisionOption"));
        button->setEnabled(!anyBusy);
        // A click only passes the choice to the state. The confirmation is opened by
        // syncConfirmation() when the state signals a pending decision.
        connect(button, &QPushButton::clicked, this, [this, card, index] {
            if (m_state)
                m_state->pickDecisionOption(card, index);
        });
        flow->addWidget(button);
    }
    auto *nothing = new StoryChatDecisionCapsule(storyChatText("Do nothing"), QString(), false, true, choices);
    nothing->setObjectName(QStringLiteral("chatScreen.doNothing"));
    nothing->setToolTip(storyChatText("Free. Dismisses the stop; nothing is sent to the director."));
    nothing->setEnabled(!anyBusy);
    connect(nothing, &QPushButton::clicked, this, [this, card] {
        if (m_state)
            QCoro::connect(m_state->dismissDecision(card), this, [] {});
    });
    flow->addWidget(nothing);
    column->addWidget(choices);
    if (m_state->decisions()->busyCard() == card.id) {
        auto *spinner = new SpinnerView([] { return secondaryColor(currentColorScheme()); }, 1, frame);
        spinner->setObjectName(QStringLiteral("chatScreen.decisionSpinner"));
        spinner->setFixedSize(16, 16);
        column->addWidget(spinner);
    }
    return frame;
}

// Rebuilds what follows the finished messages: the pending bubble, then the dots or the streamed
// text, then the status line with Stop. The last depends on the session running, not on the
// bubble, so it can appear alone.
void ChatConversationView::rebuildTail()
{
    if (!m_state)
        return;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const bool wasAtEnd = bar->value() >= bar->maximum() - 8;
    // Noted before the old bubble is dropped, to tell at the end whether the pending message is
    // still the same one.
    const std::optional<QUuid> before = m_bubble ? std::optional<QUuid>(m_bubble->message().id) : std::nullopt;
    clearLayout(m_tail);
    // The old widgets are on their way to deletion, so the members are reset at once; not every
    // path below sets them again.
    m_bubble = nullptr;
    m_status = nullptr;
    m_stop = nullptr;
    const ColorScheme scheme = currentColorScheme();
    StoryChatSession *session = m_state->session();
    if (const std::optional<PendingChatMessage> pending = m_state->pendingMessage()) {
        PendingChatBubbleActions actions;
        QPointer<ChatScreenState> state(m_state);
        // Retry prices a failed message again (its same request), or carries the session's request on.
        actions.retry = [state] {
            if (state)
                state->retryPending();
        };
        // Discard is offered only for an outgoing message that failed. A pending message that
        // comes from the session alone gets Retry without it.
        if (m_state->outgoing() && m_state->outgoing()->failure) {
            actions.discard = [state] {
                if (state)
                    state->discardPending();
            };
        }
        m_bubble = new PendingChatBubble(*pending, actions);
        m_bubble->setObjectName(QStringLiteral("chatScreen.pending"));
        m_bubble->setTint(NamedColor::appCoral);
        m_bubble->setFontSize(13);
        m_tail->addWidget(m_bubble);
        if (!pending->failure) {
            // The dots stand in until the first piece of the reply arrives; then the text so far
            // replaces them, as plain text. A failed message shows neither.
            if (session->partialText().isEmpty()) {
                auto *dots = new QWidget;
                auto *row = new QHBoxLayout(dots);
                row->setContentsMargins(0, 0, 0, 0);
                row->addWidget(new TypingDots(dots));
                row->addStretch(1);
                m_tail->addWidget(dots);
            } else {
                QLabel *partial = textLabel(session->partialText(), 13, nullptr);
                partial->setObjectName(QStringLiteral("chatScreen.partial"));
                partial->setTextInteractionFlags(Qt::TextSelectableByMouse);
                partial->setContentsMargins(13, 13, 13, 13);
                setStoryChatTextColour(partial, primaryColor(scheme));
                m_tail->addWidget(partial);
            }
        }
    }
    if (session->running()) {
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(9);
        m_status = textLabel(session->status().isEmpty() ? storyChatText("Thinking…") : session->status(), 11, line);
        m_status->setObjectName(QStringLiteral("chatScreen.status"));
        setStoryChatTextColour(m_status, secondaryColor(scheme));
        row->addWidget(m_status, 1);
        m_stop = new TessaryButton(ButtonKind::quiet, storyChatText("Stop"), line);
        m_stop->setObjectName(QStringLiteral("chatScreen.stop"));
        QPointer<ChatScreenState> state(m_state);
        connect(m_stop, &QPushButton::clicked, this, [state] {
            if (state)
                QCoro::connect(state->stopTurn(), state.data(), [] {});
        });
        row->addWidget(m_stop);
        m_tail->addWidget(line);
    }
    const std::optional<QUuid> after = m_bubble ? std::optional<QUuid>(m_bubble->message().id) : std::nullopt;
    // A pending message that appears, goes or is replaced moves the view to the end even if the
    // person had scrolled up. More text for the same message does so only for someone already at
    // the end.
    if (wasAtEnd || before != after)
        placeView(false, true, 0);
}

// Brings the confirmation sheet in line with the state: closes it when no decision is pending,
// opens it when one is. It runs on each decisionChanged, so it must cope with being called again
// while the sheet is up.
void ChatConversationView::syncConfirmation()
{
    if (!m_state)
        return;
    const std::optional<ChatScreenState::PendingDecision> &pending = m_state->pendingDecision();
    if (!pending) {
        // QDialog hides itself before it emits finished, which calls cancelDecision(). Should that
        // signal a change again, this test finds the sheet hidden and the chain ends.
        if (m_confirmation && m_confirmation->isVisible())
            m_confirmation->reject();
        return;
    }
    // One sheet at a time: further signals while it exists do not build a second. The guarded
    // pointer becomes null once the closed sheet has been deleted.
    if (m_confirmation)
        return;
    const DirectorDecisions::Option &option = pending->card.options[std::size_t(pending->option)];
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("chatScreen.confirmDecision"));
    form->setMinimumWidth(360);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    QLabel *title = textLabel(storyChatText("Choose this option?"), 15, form, QFont::DemiBold);
    column->addWidget(title);
    // Another option's resolution is held: this one is a new request, and the first may have been charged.
    if (const std::optional<int> held = m_state->heldDecisionOption(pending->card); held && *held != pending->option) {
        QLabel *warning = textLabel(decisionHeldElsewhereText(pending->card.options[std::size_t(*held)]), 13, form);
        warning->setObjectName(QStringLiteral("chatScreen.confirmDecision.heldElsewhere"));
        column->addWidget(warning);
    }
    auto *buttons = new QHBoxLayout;
    auto *choose = new TessaryButton(ButtonKind::primary, decisionConfirmationLabel(option, AppLanguage::current()), form);
    choose->setObjectName(QStringLiteral("chatScreen.confirmDecision.choose"));
    auto *cancel = new TessaryButton(ButtonKind::secondary, storyChatText("Cancel"), form);
    cancel->setObjectName(QStringLiteral("chatScreen.confirmDecision.cancel"));
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(choose);
    column->addLayout(buttons);
    choose->setDefault(true);
    auto *sheet = new SheetDialog(window(), form);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmation = sheet;
    QPointer<ChatScreenState> state(m_state);
    // The order matters: accept() emits finished, which cancels the pending decision, so
    // confirmDecision() has to start first. A QCoro task runs at once up to its first suspension,
    // which gives it the chance to read the decision before that.
    connect(choose, &QPushButton::clicked, sheet, [state, sheet] {
        if (state)
            QCoro::connect(state->confirmDecision(), state.data(), [] {});
        sheet->accept();
    });
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    // However it closes, the question goes.
    connect(sheet, &QDialog::finished, this, [state] {
        if (state)
            state->cancelDecision();
    });
    // open() returns immediately and runs no event loop of its own, so the answer arrives through
    // the connections above.
    sheet->open();
    choose->setFocus();
}

// Lists the contents of the message rows from top to bottom, leaving out decision cards and the
// tail. It walks the layout rather than the child widgets, because rows removed by clearLayout()
// remain children until they are deleted.
QStringList ChatConversationView::shownMessages() const
{
    QStringList shown;
    for (int index = 0; index < m_rows->count(); ++index) {
        QWidget *row = m_rows->itemAt(index)->widget();
        if (!row || row->objectName() != QLatin1String("chatScreen.message"))
            continue;
        if (QWidget *body = row->findChild<QWidget *>(QStringLiteral("chatScreen.body")))
            shown << body->property("source").toString();
    }
    return shown;
}

// Gathers the buttons of messages that were cut short, in row order. A message without more to
// read adds none.
QList<QPushButton *> ChatConversationView::readRestButtons() const
{
    QList<QPushButton *> buttons;
    for (int index = 0; index < m_rows->count(); ++index) {
        if (QWidget *row = m_rows->itemAt(index)->widget())
            buttons << row->findChildren<QPushButton *>(QStringLiteral("chatScreen.readRest"));
    }
    return buttons;
}

// Searches each row in depth, since the pictures sit inside the message panels; the order is that
// of the rows.
QList<ChatPictureButton *> ChatConversationView::pictureButtons() const
{
    QList<ChatPictureButton *> buttons;
    for (int index = 0; index < m_rows->count(); ++index) {
        if (QWidget *row = m_rows->itemAt(index)->widget())
            buttons << row->findChildren<ChatPictureButton *>();
    }
    return buttons;
}

// Tells cards from messages by the object name set in decisionCard(), so that name must stay the
// same in both places.
QList<QWidget *> ChatConversationView::decisionCards() const
{
    QList<QWidget *> cards;
    for (int index = 0; index < m_rows->count(); ++index) {
        QWidget *row = m_rows->itemAt(index)->widget();
        if (row && row->objectName() == QLatin1String("chatScreen.decision"))
            cards << row;
    }
    return cards;
}

} // namespace tessary
