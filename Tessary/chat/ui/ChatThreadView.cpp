/*
 * Shows one chat as a scrolling column: the loaded messages, the sent ones still pending, the
 * answer being streamed and the line of a failed turn. refresh() reads the controller and brings
 * the column in line with it; syncRows() and syncPending() keep widgets whose message has not
 * changed and build the rest through makeRow(), makeContent() and makeBubble(). refreshAnswer()
 * handles the streamed part alone and can run without touching the rows. The m_followsEnd flag,
 * shared by scrollToEnd() and the scroll bar's handlers, decides whether growth pulls the view
 * down. Closures that can outlive the view or the controller hold a weak pointer to m_alive or a
 * QPointer and test it before use.
 */
#include "Tessary/chat/ui/ChatThreadView.h"

#include "Tessary/chat/screen/ChatSendController.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/ChatPlainLabel.h"
#include "Tessary/chat/ui/MarkdownView.h"
#include "Tessary/chat/ui/PendingChatBubble.h"
#include "Tessary/chat/ui/TypingDots.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/platform/LocaleFormat.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/HoverPaintedButton.h"
#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/RoundedFill.h"
#include "Tessary/ui/SquareGridLayout.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary::GeneralChat {

namespace {

// Also the width ThreadSkeleton draws to, so that the placeholder bars stand where the thread's
// column will.
constexpr int kColumnWidth = 760;
constexpr int kUserWidth = 560;
constexpr int kUserLeading = 80;
constexpr int kItemSpacing = 14;
constexpr int kGridColumn = 160;
constexpr int kGridSpacing = 8;
constexpr int kVideoHeight = 260;
constexpr qreal kAnswerFontSize = 15;

// Replaces the label's whole style sheet, so a rule set on the label earlier does not survive this
// call.
void setTextColor(QLabel *label, const QColor &color)
{
    label->setStyleSheet(textColorRule(color));
}

// The person's bubble: the primary colour at 7 % in a rounded rectangle of radius 18.
class UserBubble final : public RoundedFill {
public:
    // The colour is handed over as a function that reads the scheme at each call, so it is not
    // fixed to the scheme in force when the bubble was made.
    explicit UserBubble(QWidget *parent)
        : RoundedFill([] { return withOpacity(primaryColor(currentColorScheme()), 0.07); }, 18, parent)
    {
    }
};

// A starter: its picture (168 × 112, cropped, radius 11) over its text, on the primary colour at 5 %.
class StarterCard final : public HoverPaintedButton {
public:
    static constexpr int kPictureWidth = 168;
    static constexpr int kPictureHeight = 112;

    StarterCard(const QString &text, std::optional<QUrl> picture, ImagePipeline *pipeline, QWidget *parent)
        : HoverPaintedButton(parent), m_picture(picture)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        m_load.setPipeline(pipeline);
        setFont(uiFont(12.5, QFont::Medium));
    }

    // 184 × 172: the picture with 8 on either side, then 8 above it, 8 between picture and text,
    // 36 for the text and 8 below. paintEvent() lays out with the same numbers, so the two must
    // change together.
    [[nodiscard]] QSize sizeHint() const override { return {kPictureWidth + 16, kPictureHeight + 16 + 8 + 36}; }

protected:
    void showEvent(QShowEvent *event) override
    {
        QAbstractButton::showEvent(event);
        // m_started is set when the timer fires, not here. A card shown twice within 300 ms
        // therefore has two timers, and the second one finds the flag set and leaves.
        if (m_started || !m_picture)
            return;
        // Only once the empty chat stays on screen: a chat whose first page is on its way shows it for a moment.
        const QPointer<StarterCard> self(this);
        // The card is the timer's context object, so a card deleted during the wait is never
        // called back.
        QTimer::singleShot(300, this, [self] {
            if (!self || self->m_started || !self->isVisible())
                return;
            // Set before the load starts, because the callback clears it again on failure; set
            // afterwards, it would overwrite that if the callback ran at once.
            self->m_started = true;
            self->m_load.start(*self->m_picture, 420, [self](std::optional<QImage> image) {
                if (!self)
                    return;
                if (!image) {
                    // Tried again the next time the card is shown, as every picture is.
                    self->m_started = false;
                    return;
                }
                self->m_image = QPixmap::fromImage(*image);
                self->update();
            });
        });
    }

    // Keyboard focus deepens the fill just as the pointer does, which is the one sign of focus
    // this card draws.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = currentColorScheme();
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(primaryColor(scheme), (underMouse() || hasFocus()) ? 0.09 : 0.05));
        painter.drawRoundedRect(QRectF(rect()), 15, 15);
        const QRect pictureRect(8, 8, kPictureWidth, kPictureHeight);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(pictureRect), 11, 11);
        // The clip belongs to the picture alone. Without the save and restore the text below would
        // be cut away by the picture's rounded rectangle.
        painter.save();
        painter.setClipPath(clip);
        // Stands in for the picture while it loads, and for good on a card that has none.
        painter.fillRect(pictureRect, namedColor(NamedColor::appPanel, scheme));
        if (!m_image.isNull())
            drawPicture(painter, pictureRect, m_image, ImageContentMode::fill);
        painter.restore();
        painter.setPen(primaryColor(scheme));
        painter.setFont(font());
        // QRect::bottom() is the last row inside the rectangle, here 8 + 112 - 1 = 119. The text
        // so starts at 128, 8 below the picture, and at the hinted height of 172 gets 172 - 119 -
        // 17 = 36, which leaves 8 free underneath.
        const QRect textRect(8, pictureRect.bottom() + 9, kPictureWidth, height() - pictureRect.bottom() - 17);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
    }

private:
    std::optional<QUrl> m_picture;
    CachedImageLoad m_load;
    QPixmap m_image;
    bool m_started = false;
};

// The time of day in the person's own time zone, written the way the given language writes it; an
// empty language means the system's locale. A time that isShownTime() turns down gives an empty
// string.
QString shortTime(const QDateTime &time, const QString &language)
{
    if (!localeformat::isShownTime(time))
        return QString();
    const QLocale locale(language.isEmpty() ? QLocale::system().name() : language);
    return locale.toString(time.toLocalTime().time(), QLocale::ShortFormat);
}

} // namespace

// The model named by the free chat wins, whether or not it carries the isFree mark. If no model
// has that id, or there is no free chat, the first one marked free is taken; with none marked the
// result is empty and callers offer no switch.
std::optional<Model> freeModel(const std::vector<Model> &models, const std::optional<FreeChat> &freeChat)
{
    if (freeChat) {
        const auto named = std::find_if(models.begin(), models.end(),
            [&](const Model &model) { return model.id == freeChat->model; });
        if (named != models.end())
            return *named;
    }
    const auto free = std::find_if(models.begin(), models.end(), [](const Model &model) { return model.isFree; });
    return free == models.end() ? std::nullopt : std::optional(*free);
}

// Gathers what a generation's frame shows. What the generation itself records comes first and the
// choice made in the preceding proposal fills the gaps: with no recorded aspect and "16:9" chosen
// in the proposal the frame gets 16:9, and with neither it gets 1:1. The result so depends on
// earlier messages too, which is why syncRows() compares parts of it.
GenerationFrameInputs generationInputs(const Message &message, const std::vector<Message> &messages)
{
    GenerationFrameInputs inputs;
    inputs.generation = message.generation.value_or(Generation{});
    inputs.images = message.images;
    inputs.videos = message.videos;
    const std::optional<Proposal> proposal = precedingProposal(message.id, messages);
    if (message.generation && message.generation->aspectRatio)
        inputs.aspect = *message.generation->aspectRatio;
    else if (proposal && proposal->selectedAspect)
        inputs.aspect = *proposal->selectedAspect;
    else
        inputs.aspect = QStringLiteral("1:1");
    std::optional<QString> provider = message.generation ? message.generation->provider : std::nullopt;
    if (!provider && proposal)
        provider = proposal->selectedProvider;
    inputs.providerName = providerDisplayName(provider, messages);
    inputs.startedAt = message.createdAt;
    inputs.prompt = proposal ? proposal->prompt : QString();
    for (const auto &[url, id] : message.mediaIDs)
        inputs.mediaIDs.insert(url, id);
    return inputs;
}

// --- ChatPictureCard ---

ChatPictureCard::ChatPictureCard(QUrl url, MediaKind kind, QWidget *parent)
    : QAbstractButton(parent), m_url(std::move(url)), m_kind(kind),
      m_showing(this, [this] { startLoad(); }, [this] { m_load.cancel(); })
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The card has no layout of its own, so this flag is what makes a surrounding layout ask it
    // for a height that follows its width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_url.fileName());
}

QSize ChatPictureCard::sizeHint() const
{
    return {kGridColumn, kGridColumn};
}

// Does nothing once the picture is there. A load that fails leaves m_picture null, so the next
// call tries again.
void ChatPictureCard::startLoad()
{
    if (!m_picture.isNull())
        return;
    // The callback may come after the card was deleted along with its row, hence the guarded
    // pointer instead of a bare one.
    const QPointer<ChatPictureCard> self(this);
    m_load.start(m_url, kMaxPixel, [self](std::optional<QImage> image) {
        if (self && image) {
            self->m_picture = QPixmap::fromImage(*image);
            self->update();
        }
    });
}

void ChatPictureCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = currentColorScheme();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(clip);
    painter.fillRect(rect(), namedColor(NamedColor::appPanel, scheme));
    if (!m_picture.isNull())
        drawPicture(painter, rect(), m_picture, ImageContentMode::fill);
    // The ring is drawn without the clip, and its rectangle is drawn in by 1 so that the 2 wide
    // pen, centred on the line, covers the outermost 2 pixels and stays inside the widget.
    if (hasFocus()) {
        painter.setClipping(false);
        painter.setPen(QPen(namedColor(NamedColor::appAccent, scheme), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

void ChatPictureCard::mousePressEvent(QMouseEvent *event)
{
    // Kept as the origin from which mouseMoveEvent() measures how far the pointer has gone.
    m_pressedAt = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

// Tells a drag from a click. The distance is the sum of both axes: with a start distance of 10, a
// move of 6 across and 5 down gives 11 and starts the drag. It takes both beginDrag and makeAsset;
// lacking either, the card stays a plain button.
void ChatPictureCard::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && beginDrag && makeAsset
        && (event->position().toPoint() - m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Lifts the button first, so that letting go after the drag does not count as a click and
        // open the picture. The base handler is left out for the same reason: with the pointer
        // still over the card it would press the button down again.
        setDown(false);
        beginDrag(this, makeAsset());
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

void ChatPictureCard::contextMenuEvent(QContextMenuEvent *event)
{
    if (!fileActions || !makeAsset)
        return;
    // The thread's rows are made again when a message changes: the menu goes with the card, its actions hold the
    // picture itself, not the card.
    QMenu *menu = makeItemMenu(this, QStringLiteral("chat.picture.menu"));
    fileActions(menu, makeAsset());
    showItemMenu(menu, event->globalPos());
}

// --- ChatThreadView ---

// One loaded message's row: what it was made from, so that a re-read keeps it while nothing it shows changed.
struct ChatThreadView::Row {
    // A copy of the message as it was when the row was built; the next syncRows() compares the
    // fresh one with it.
    Message message;
    // Held for comparison only; makeContent() works its own out again when it builds the frame.
    GenerationFrameInputs frameInputs;
    std::optional<QString> retryFailure;
    // Whether a chat was selected when the row was built. Hand-off cards need a chat's id, so a
    // row built without one has to be made again once there is one.
    bool withCards = false;
    // Owned by its Qt parent, m_rowsBox, not by the Row. Dropping a Row from the list leaves the
    // widget on screen unless it is deleted as well.
    QWidget *widget = nullptr;
    // This and the next three pointers are children of the row's widget and go with it.
    // makeActions() sets them together, so a non-null actions means the others are set too; on a
    // row without an action line they stay null.
    QWidget *actions = nullptr;
    QAbstractButton *askAgain = nullptr;
    QAbstractButton *report = nullptr;
    QLabel *price = nullptr;
    QPointer<ProposalCard> proposalCard;
};

// Builds the column from top to bottom; the order of the addWidget() calls is the order on screen:
// earlier button, loading text, empty chat, rows, pending bubbles, answer, failure. The parts
// exist from the start, and refresh() only shows, hides or fills them.
ChatThreadView::ChatThreadView(GeneralChatController *controller, ChatThreadServices services, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_services(std::move(services))
{
    setObjectName(QStringLiteral("chat.thread"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = makeVerticalScrollArea(this);
    outer->addWidget(m_scroll);

    // The column: at most 760 wide, centred.
    auto *canvas = new QWidget(m_scroll);
    canvas->setObjectName(QStringLiteral("chat.thread.canvas"));
    canvas->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(canvas);
    m_column->setMaximumWidth(kColumnWidth);
    centre->addStretch(0);
    centre->addWidget(m_column, 1);
    centre->addStretch(0);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(24, 20, 24, 20);
    m_layout->setSpacing(kItemSpacing);
    m_scroll->setWidget(canvas);

    m_earlier = new TessaryButton(ButtonKind::quiet, m_column);
    m_earlier->setObjectName(QStringLiteral("chat.thread.earlier"));
    m_earlier->setFont(uiFont(13, QFont::Medium));
    m_layout->addWidget(m_earlier, 0, Qt::AlignHCenter);

    m_loading = new QWidget(m_column);
    m_loading->setObjectName(QStringLiteral("chat.thread.loading"));
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->setContentsMargins(0, 120, 0, 0);
    auto *loadingText = chatPlainLabel(QString(), m_loading);
    loadingText->setObjectName(QStringLiteral("chat.thread.loading.text"));
    loadingText->setAlignment(Qt::AlignHCenter);
    loadingText->setForegroundRole(QPalette::PlaceholderText);
    loadingLayout->addWidget(loadingText);
    m_layout->addWidget(m_loading);

    // Adds its widget to m_layout itself, so the place of this call puts the empty chat between
    // the loading text and the rows.
    buildEmptyState();

    m_rowsBox = new QWidget(m_column);
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(kItemSpacing);
    m_layout->addWidget(m_rowsBox);

    m_pendingBox = new QWidget(m_column);
    m_pending = new QVBoxLayout(m_pendingBox);
    m_pending->setContentsMargins(0, 0, 0, 0);
    m_pending->setSpacing(kItemSpacing);
    m_layout->addWidget(m_pendingBox);

    // Holds both forms of the answer on its way, the text and the dots; refreshAnswer() shows one
    // of them or hides the box.
    m_answerBox = new QWidget(m_column);
    auto *answer = new QVBoxLayout(m_answerBox);
    answer->setContentsMargins(0, 0, 0, 0);
    m_streamed = new MarkdownView(m_services.markdown, m_answerBox);
    m_streamed->setObjectName(QStringLiteral("chat.thread.draft"));
    m_streamed->setFontSize(kAnswerFontSize);
    answer->addWidget(m_streamed);
    m_dots = new TypingDots(m_answerBox);
    m_dots->setObjectName(QStringLiteral("chat.thread.typing"));
    answer->addWidget(m_dots, 0, Qt::AlignLeft);
    m_layout->addWidget(m_answerBox);

    m_failure = chatPlainLabel(QString(), m_column);
    m_failure->setObjectName(QStringLiteral("chat.thread.failure"));
    m_failure->setFont(uiFont(12));
    m_layout->addWidget(m_failure);
    // Takes up the spare height, so that a short thread stays at the top and its items are not
    // spread over the window.
    m_layout->addStretch(1);

    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Comes when the content's height has changed. While the end is followed, the bar moves to the
    // new maximum, which is how late growth of pictures and Markdown stays in view.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_followsEnd)
            bar->setValue(maximum);
    });
    // Every move of the bar decides anew whether the end is followed. Within 24 of the maximum
    // counts as the end: with a maximum of 1000, 976 still follows and 975 no longer does.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        m_followsEnd = value >= bar->maximum() - 24;
    });
    if (m_controller) {
        const QPointer<GeneralChatController> state = m_controller;
        connect(m_earlier, &QAbstractButton::clicked, this, [state] {
            if (state)
                state->requestEarlierMessages();
        });
        // A change of the pending messages refreshes the view by itself. The constructor connects
        // no other change of the controller to refresh().
        connect(&m_controller->drafts(), &ChatDraftStore::pendingChanged, this, &ChatThreadView::refresh);
    }
    // A new colour scheme goes through retranslate() because that method also sets the colours
    // kept in style sheets, which do not follow the scheme by themselves.
    followColorScheme(this, [this](ColorScheme) { retranslate(); });
    // Both calls come last on purpose: retranslate() and refresh() use the widgets made above
    // without testing them for null.
    retranslate();
    refresh();
}

// The closures made here test expired() on a weak pointer to m_alive, so they rely on the view
// holding the one shared pointer, which ends with its members.
ChatThreadView::~ChatThreadView()
{
    *m_alive = false;
}

// The keys are the English texts themselves, so without a localizing service the view reads in
// English.
QString ChatThreadView::text(const char *key) const
{
    const QString raw = QString::fromUtf8(key);
    return m_services.localized ? m_services.localized(raw) : raw;
}

// Makes the heading, the blurb and one card for each entry of chatStarters(). m_starters keeps the
// order of that list, and retranslate() matches cards to texts by that index alone.
void ChatThreadView::buildEmptyState()
{
    m_empty = new QWidget(m_column);
    m_empty->setObjectName(QStringLiteral("chat.thread.empty"));
    auto *column = new QVBoxLayout(m_empty);
    column->setContentsMargins(0, 120, 0, 0);
    column->setSpacing(18);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(8);
    m_emptyTitle = chatPlainLabel(QString(), m_empty);
    m_emptyTitle->setFont(uiFont(26, QFont::DemiBold));
    m_emptyTitle->setAlignment(Qt::AlignHCenter);
    m_emptyBlurb = chatPlainLabel(QString(), m_empty);
    m_emptyBlurb->setObjectName(QStringLiteral("chat.thread.empty.blurb"));
    m_emptyBlurb->setFont(uiFont(13));
    m_emptyBlurb->setAlignment(Qt::AlignHCenter);
    m_emptyBlurb->setMaximumWidth(520);
    heading->addWidget(m_emptyTitle);
    // The paragraph at most 520 wide, centred: its lines wrap at the width it gets.
    auto *blurbLine = new QHBoxLayout;
    // The weights 1, 100 and 1 give the blurb almost the whole line until its maximum stops it. On
    // a line of 400 it gets about 392; on one of 712 it stops at 520 and the 192 left over are
    // split evenly on both sides.
    blurbLine->addStretch(1);
    blurbLine->addWidget(m_emptyBlurb, 100);
    blurbLine->addStretch(1);
    heading->addLayout(blurbLine);
    column->addLayout(heading);
    // The cards on one line, centred, where the column has room for them, else on as many lines as it needs (an
    // 800-wide window): nothing of the empty chat reaches past its column.
    auto *startersBox = new QWidget(m_empty);
    startersBox->setObjectName(QStringLiteral("chat.thread.empty.starters"));
    QSizePolicy startersPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    startersPolicy.setHeightForWidth(true);
    startersBox->setSizePolicy(startersPolicy);
    auto *flow = new FlowLayout(12, startersBox);
    flow->setContentsMargins(0, 0, 0, 0);
    int index = 0;
    for (const ChatStarter &starter : chatStarters()) {
        auto *card = new StarterCard(text(starter.text), starterPictureURL(starter), m_services.imagePipeline, startersBox);
        card->setObjectName(QStringLiteral("chat.starter.%1").arg(index++));
        // The closure keeps the key, not the translated text, so a click after a change of
        // language fills the composer in the new language.
        const QString key = QString::fromUtf8(starter.text);
        connect(card, &QAbstractButton::clicked, this, [this, key] {
            if (!m_controller)
                return;
            // The starter fills the composer, replacing what was typed; nothing is sent.
            m_controller->setDraftText(m_services.localized ? m_services.localized(key) : key);
            emit m_controller->composerFocusRequested();
        });
        flow->addWidget(card);
        m_starters.push_back(card);
    }
    auto *starters = new QHBoxLayout;
    starters->addStretch(1);
    starters->addWidget(startersBox);
    starters->addStretch(1);
    column->addLayout(starters);
    m_layout->addWidget(m_empty);
}

// Sets the texts and style sheet colours that depend on the language or the scheme. It runs once
// at the end of the constructor, and again on a change of either.
void ChatThreadView::retranslate()
{
    m_earlier->setText(text("Earlier messages"));
    if (auto *loading = m_loading->findChild<QLabel *>(QStringLiteral("chat.thread.loading.text")))
        loading->setText(text("Loading…"));
    m_emptyTitle->setText(text("What shall we make?"));
    // Settled when this method runs, not in refresh(). Without a controller the blurb is the one
    // that speaks of prices.
    const bool freeChat = m_controller
        && emptyChatMentionsFreeChat(m_controller->freeChat().has_value(), m_controller->freeChatOffered());
    m_emptyBlurb->setText(freeChat
            ? text("Ask anything, plan a film or make pictures and clips right in the chat. A free chat is included "
                   "every week.")
            : text("Ask anything or describe what you want: the assistant writes, plans and makes pictures and clips "
                   "right in the chat. Each answer, picture and clip shows its price before it starts."));
    setTextColor(m_emptyBlurb, secondaryColor(currentColorScheme()));
    setTextColor(m_failure, namedColor(NamedColor::appCoral));
    int index = 0;
    for (QAbstractButton *starter : m_starters)
        starter->setText(text(chatStarters()[std::size_t(index++)].text));
    // The buttons of the existing rows get their names in updateActions(), so the rows need no
    // rebuilding for a new language.
    for (const auto &row : m_rowList)
        updateActions(*row);
}

// Qt sends LanguageChange to the widgets when a translator is installed or removed.
void ChatThreadView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Null when no message with that id is loaded. The pointer holds only until the next refresh(),
// which may delete the widget and build another for the same message.
QWidget *ChatThreadView::row(const QString &messageID) const
{
    for (const auto &row : m_rowList) {
        if (row->message.id == messageID)
            return row->widget;
    }
    return nullptr;
}

QStringList ChatThreadView::rowIDs() const
{
    QStringList ids;
    for (const auto &row : m_rowList)
        ids.append(row->message.id);
    return ids;
}

PendingChatBubble *ChatThreadView::pendingBubble(const QUuid &id) const
{
    const auto found = m_pendingBubbles.find(id);
    return found == m_pendingBubbles.end() ? nullptr : found->second;
}

// Brings the whole view in line with the controller. It can be called as often as wanted:
// unchanged rows and bubbles keep their widgets, and with them a text selection or a loaded
// picture.
void ChatThreadView::refresh()
{
    if (!m_controller)
        return;
    // An unsaved chat goes by its draft id. When it is saved and selected under a different id the
    // key changes, so its rows are built anew as for any other chat.
    const std::optional<QString> chat = m_controller->selected()
        ? std::optional(m_controller->selected()->id)
        : std::optional(m_controller->draftID().toString());
    const bool newChat = chat != m_shownChat;
    if (newChat) {
        // Another chat: nothing of the last one's rows is kept, and it opens at its end.
        for (const auto &row : m_rowList)
            delete row->widget;
        m_rowList.clear();
        m_shownChat = chat;
        // With no key to compare against, the next refreshAnswer() only records the state and does
        // not take the switch of chats for a new item.
        m_scrollKey.reset();
        m_openedAtEnd = false;
    }
    const std::vector<Message> &messages = m_controller->messages();
    m_earlier->setVisible(m_controller->hasOlder());
    const std::vector<PendingChatMessage> pending = m_controller->drafts().pendingShownIn(
        m_controller->selected() ? std::optional(m_controller->selected()->id) : std::nullopt, messages);
    // The loading text is for a thread with nothing to show yet; a reload with messages on screen
    // leaves them standing.
    const bool loading = m_controller->loadingThread() && messages.empty();
    m_loading->setVisible(loading);
    // Also hidden by a single pending message, so the first message sent in a new chat takes the
    // starters away at once.
    m_empty->setVisible(!loading && messages.empty() && pending.empty());
    syncRows();
    syncPending();
    // The failed turn's line.
    const std::optional<Turn> &turn = m_controller->turn();
    // A failed turn without an error text shows no line, as there would be nothing to say.
    if (turn && turn->status == QLatin1String("failed") && turn->error && !turn->error->isEmpty()) {
        m_failure->setText(classifyFailureMessage(*turn->error).message);
        m_failure->show();
    } else {
        m_failure->hide();
    }
    refreshAnswer();
    // A chat opens at its newest item, once its first messages are in.
    if (newChat || (!m_openedAtEnd && !messages.empty())) {
        m_openedAtEnd = !messages.empty();
        scrollToEnd();
    }
}

// Updates the answer on its way and decides whether the thread should stay at its end. It does not
// touch the rows, so it suits the frequent calls while text streams in.
void ChatThreadView::refreshAnswer()
{
    if (!m_controller)
        return;
    const ChatStreamDraft &draft = m_controller->stream().draft();
    // The held part stands before the newer text; the two together are what is shown and what the
    // scroll key is made from.
    const QString streamed = draft.held + draft.text;
    const std::vector<Message> &messages = m_controller->messages();
    const std::vector<PendingChatMessage> pending = m_controller->drafts().pendingShownIn(
        m_controller->selected() ? std::optional(m_controller->selected()->id) : std::nullopt, messages);
    // A pending message that failed is not on its way, so it alone gives no reason to show the
    // dots.
    const bool onItsWay = std::any_of(pending.begin(), pending.end(),
        [](const PendingChatMessage &each) { return !each.failure; });
    switch (answerItem(streamed, onItsWay, m_controller->turn(), messages)) {
    case AnswerItem::streamed:
        // The source is set only when it differs, so that a refresh for some other reason does not
        // have the same Markdown laid out again.
        if (m_streamed->source() != streamed)
            m_streamed->setSource(streamed);
        m_streamed->show();
        m_dots->hide();
        m_answerBox->show();
        break;
    case AnswerItem::typing:
        m_streamed->hide();
        m_dots->show();
        m_answerBox->show();
        break;
    case AnswerItem::nothing:
        m_answerBox->hide();
        // Emptied as well as hidden, so that the next answer does not begin with the text of the
        // last one.
        if (!m_streamed->source().isEmpty())
            m_streamed->setSource(QString());
        break;
    }
    // Sums up what counts as growth of the thread. Only a key that differs from the last one may
    // scroll, so a refresh that brought nothing new never moves the view.
    const ThreadScrollKey key = threadScrollKey(messages, pending.size(), streamed);
    const bool first = !m_scrollKey.has_value();
    const bool changed = !first && *m_scrollKey != key;
    // Whether the person was at the end before this change grew the thread.
    const bool wasAtEnd = atEnd();
    m_scrollKey = key;
    // Someone reading further up keeps their place when an answer arrives; only a view that was at
    // the end goes along.
    if (changed && wasAtEnd)
        scrollToEnd();
}

// Answers from the flag and not from the bar. The bar's maximum may already have grown for new
// content, and a comparison with it would then look as if the person had scrolled away.
bool ChatThreadView::atEnd() const
{
    return m_followsEnd;
}

void ChatThreadView::scrollToEnd()
{
    ++m_followCount;
    // The thread keeps to its end while the rows just added grow into their height (pictures, Markdown), until
    // the person scrolls away.
    m_followsEnd = true;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // The maximum may still be that of the old layout, as new widgets get their height later. The
    // flag set above lets the rangeChanged handler make up the rest.
    bar->setValue(bar->maximum());
}

// Works in two passes. The first decides for each message whether its row stays, goes or is new,
// and the second builds missing widgets and puts them in order. It uses m_controller without a
// check, so callers must have tested it, as refresh() does.
void ChatThreadView::syncRows()
{
    const std::vector<Message> &messages = m_controller->messages();
    const bool withCards = m_controller->selected().has_value();
    std::vector<std::unique_ptr<Row>> kept;
    for (const Message &message : messages) {
        // Filled under the same condition under which makeContent() builds a frame: a tool call
        // comes before a generation there, so a message with both has no frame inputs to compare.
        GenerationFrameInputs inputs;
        if (message.generation && !message.clientTool)
            inputs = generationInputs(message, messages);
        std::optional<QString> retryFailure;
        if (const auto found = m_controller->retryFailures().find(message.id);
            found != m_controller->retryFailures().end())
            retryFailure = found->second;
        auto held = std::find_if(m_rowList.begin(), m_rowList.end(),
            [&](const std::unique_ptr<Row> &row) { return row && row->message.id == message.id; });
        if (held != m_rowList.end()) {
            Row &row = **held;
            // Of the frame inputs only those that can come from other messages are compared; the
            // rest are copied from the message itself, which is compared whole. If a proposal's
            // aspect goes from 1:1 to 16:9, the generation after it may be unchanged as a message,
            // yet its row is rebuilt because inputs.aspect differs.
            const bool same = row.message == message && row.withCards == withCards && row.retryFailure == retryFailure
                && row.frameInputs.aspect == inputs.aspect && row.frameInputs.providerName == inputs.providerName
                && row.frameInputs.prompt == inputs.prompt;
            if (same) {
                // Moving the pointer out leaves a null entry in m_rowList. The search above and
                // the clean-up loop below both step over those, and that is how a kept widget
                // escapes deletion.
                kept.push_back(std::move(*held));
                continue;
            }
            delete row.widget;
            // Clears the entry so that the clean-up loop does not delete the same widget a second
            // time.
            held->reset();
        }
        auto row = std::make_unique<Row>();
        row->message = message;
        row->frameInputs = inputs;
        row->retryFailure = retryFailure;
        row->withCards = withCards;
        kept.push_back(std::move(row));
    }
    for (const auto &row : m_rowList) {
        if (row)
            delete row->widget; // a message no longer loaded
    }
    // Must come before makeRow(): makeBubble() and makeActions() look up their row by id in
    // m_rowList and store pointers in it. With the old list in place these would be lost and
    // updateActions() could not reach the buttons.
    m_rowList = std::move(kept);
    // In thread order; a row that stays keeps its widget.
    for (int index = 0; index < int(m_rowList.size()); ++index) {
        Row &row = *m_rowList[std::size_t(index)];
        if (!row.widget) {
            // Made while the current list is in place, so that it reads its neighbours.
            row.widget = makeRow(row.message);
        }
        // Moves only what is out of place. When an older message X arrives before A and B, X has
        // no place yet (indexOf() gives -1) and goes in at 0; A and B are then already at 1 and 2
        // and stay untouched.
        if (m_rows->indexOf(row.widget) != index) {
            m_rows->removeWidget(row.widget);
            m_rows->insertWidget(index, row.widget);
        }
        // Needed for kept rows too: the "ask again" button, the price and a proposal's status
        // depend on the turn and on other messages, not only on the row's own.
        updateActions(row);
    }
}

// Like syncRows(), but keyed by the pending message's id in a map. Each bubble found is taken out
// of the old map, so what remains there at the end belongs to messages that are no longer pending
// here.
void ChatThreadView::syncPending()
{
    const std::vector<PendingChatMessage> pending = m_controller->drafts().pendingShownIn(
        m_controller->selected() ? std::optional(m_controller->selected()->id) : std::nullopt,
        m_controller->messages());
    std::map<QUuid, PendingChatBubble *> kept;
    int index = 0;
    for (const PendingChatMessage &message : pending) {
        PendingChatBubble *bubble = nullptr;
        if (const auto found = m_pendingBubbles.find(message.id); found != m_pendingBubbles.end()) {
            bubble = found->second;
            m_pendingBubbles.erase(found);
            // A changed message, such as one that has since failed, gets a new bubble instead of
            // an update in place.
            if (!(bubble->message() == message)) {
                delete bubble;
                bubble = nullptr;
            }
        }
        if (!bubble) {
            PendingChatBubbleActions actions;
            const QPointer<GeneralChatController> state = m_controller;
            const QUuid id = message.id;
            // The send controller is asked for at each click and not stored, so the actions stay
            // valid if it, or the chat controller, is gone by then.
            const auto sending = [state]() -> ChatSendController * { return state ? state->sending() : nullptr; };
            actions.retry = [sending, id] {
                if (ChatSendController *send = sending())
                    send->retryPending(id);
            };
            // Without a send controller the message is at least taken out of the drafts, so that a
            // bubble can always be dismissed while the chat controller lives.
            actions.discard = [state, sending, id] {
                if (ChatSendController *send = sending())
                    send->discardPending(id);
                else if (state)
                    state->drafts().removePending(id);
            };
            actions.sendWithoutBrowser = [sending, id] {
                if (ChatSendController *send = sending())
                    send->sendWithoutBrowser(id);
            };
            // Only the model's id and label go into the action. The list of models is read when
            // the bubble is made, and a bubble that is kept keeps the offer it was made with.
            if (const std::optional<Model> free = freeModel(m_controller->models(), m_controller->freeChat())) {
                const QString modelID = free->id;
                actions.switchToFree = PendingChatBubbleActions::SwitchToFree{free->label, [sending, id, modelID] {
                    if (ChatSendController *send = sending())
                        send->switchToFreeModel(id, modelID);
                }};
            }
            actions.buyCredits = m_services.buyCredits;
            actions.subscribe = m_services.buyCredits;
            actions.openSpendingLimit = m_services.openSpendingLimit;
            bubble = new PendingChatBubble(message, std::move(actions), m_pendingBox);
            bubble->setObjectName(QStringLiteral("chat.thread.pending.%1").arg(id.toString(QUuid::WithoutBraces)));
            bubble->setTint(NamedColor::appCoral);
            bubble->setFontSize(kAnswerFontSize);
            if (m_services.imagePipeline)
                bubble->setImagePipeline(m_services.imagePipeline);
        }
        kept.emplace(message.id, bubble);
        if (m_pending->indexOf(bubble) != index) {
            m_pending->removeWidget(bubble);
            m_pending->insertWidget(index, bubble);
        }
        ++index;
    }
    for (const auto &[id, bubble] : m_pendingBubbles)
        delete bubble;
    m_pendingBubbles = std::move(kept);
    m_pendingBox->setVisible(!m_pendingBubbles.empty());
}

// Lays out one message's row: the person's on the right, an answer across the full column, and the
// action line beneath where showsAnswerActions() asks for it. The message's Row must already be in
// m_rowList.
QWidget *ChatThreadView::makeRow(const Message &message)
{
    auto *row = new QWidget(m_rowsBox);
    row->setObjectName(QStringLiteral("chat.thread.row.%1").arg(message.id));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kItemSpacing);
    const bool fromPerson = message.role == QLatin1String("user");
    QWidget *content = makeContent(message, row);
    if (fromPerson) {
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        // Keeps at least 80 free on the left. In the full column of 760 with its margins of 24
        // this leaves 712 - 80 = 632, so the limit of 560 decides; in a column of 500 the bubble
        // gets at most 372.
        line->addSpacing(kUserLeading);
        line->addStretch(1);
        content->setMaximumWidth(kUserWidth);
        line->addWidget(content, 0, Qt::AlignRight | Qt::AlignTop);
        column->addLayout(line);
    } else {
        column->addWidget(content);
    }
    if (showsAnswerActions(message)) {
        QWidget *actions = makeActions(message, row);
        column->addWidget(actions);
    }
    return row;
}

// Picks one of three forms, tested in this order: a tool call, a generation with its frame, or a
// plain bubble. A message that carries both a tool call and a generation therefore shows as the
// tool call.
QWidget *ChatThreadView::makeContent(const Message &message, QWidget *parent)
{
    if (message.clientTool) {
        // The chat model's use of a tool on this computer: its row, made by its place.
        if (m_services.makeCard && m_controller && m_controller->selected()) {
            const QPointer<GeneralChatController> state = m_controller;
            // Lets the card reload the thread after it has changed something; it does nothing if
            // the controller is gone by then.
            const auto refresh = [state]() -> QCoro::Task<> {
                if (state)
                    co_await state->loadThread({});
            };
            // The service may return null for a call it has no card for; the plain line below then
            // takes its place.
            if (QWidget *row = m_services.makeCard(QStringLiteral("clientTool"), m_controller->selected()->id, message,
                    refresh, parent)) {
                if (message.createdAt)
                    row->setToolTip(shortTime(*message.createdAt, m_services.language ? m_services.language() : QString()));
                return row;
            }
        }
        // Without one: its name and where it stands.
        const ClientToolCall &call = *message.clientTool;
        QString line = call.name;
        // A failure is shown instead of the status, never beside it.
        if (call.failure)
            line += QStringLiteral(" · ") + *call.failure;
        else if (call.status)
            line += QStringLiteral(" · ") + *call.status;
        QLabel *label = chatPlainLabel(line, parent);
        label->setObjectName(QStringLiteral("chat.thread.tool"));
        label->setFont(uiFont(12));
        setTextColor(label, secondaryColor(currentColorScheme()));
        if (message.createdAt)
            label->setToolTip(shortTime(*message.createdAt, m_services.language ? m_services.language() : QString()));
        return label;
    }
    if (message.generation) {
        auto *block = new QWidget(parent);
        block->setObjectName(QStringLiteral("chat.thread.generation"));
        auto *column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        const std::weak_ptr<bool> alive = m_alive;
        const auto open = [this, alive](const GeneratedAsset &asset) {
            if (!alive.expired() && m_services.openAsset)
                m_services.openAsset(asset);
        };
        // Stays empty when no proposal precedes the generation, as there is then nothing to run
        // again.
        std::function<void()> retry;
        const std::vector<Message> &messages = m_controller->messages();
        if (const std::optional<Proposal> proposal = precedingProposal(message.id, messages)) {
            // The proposal's message is run again through the priced question.
            const auto proposalMessage = std::find_if(messages.rbegin(), messages.rend(), [&](const Message &each) {
                // Searched from the newest message back, so among several messages with an equal
                // proposal the latest one is run again. If none matches, the generation's own id
                // is sent.
                return each.proposal && *each.proposal == *proposal;
            });
            const QString proposalID = proposalMessage != messages.rend() ? proposalMessage->id : message.id;
            const QPointer<GeneralChatController> state = m_controller;
            const QString messageID = message.id;
            // The closure holds copies, because the controller's messages may have been loaded
            // anew by the time of the click and references into them would dangle.
            const Generation generation = *message.generation;
            const Proposal chosen = *proposal;
            retry = [state, messageID, proposalID, generation, chosen] {
                if (!state || !state->selected())
                    return;
                JSONValue::Object arguments;
                arguments.emplace(QStringLiteral("chat_id"), JSONValue(state->selected()->id));
                arguments.emplace(QStringLiteral("message_id"), JSONValue(proposalID));
                // For provider, aspect and resolution alike, what the generation was really made
                // with goes before what the proposal had selected. With neither known, the
                // argument is left out altogether.
                if (const std::optional<QString> provider = generation.provider ? generation.provider
                                                                                 : chosen.selectedProvider)
                    arguments.emplace(QStringLiteral("provider"), JSONValue(*provider));
                if (const std::optional<QString> aspect = generation.aspectRatio ? generation.aspectRatio
                                                                                  : chosen.selectedAspect)
                    arguments.emplace(QStringLiteral("aspect_ratio"), JSONValue(*aspect));
                if (const std::optional<QString> resolution = generation.resolution ? generation.resolution
                                                                                      : chosen.selectedResolution)
                    arguments.emplace(QStringLiteral("resolution"), JSONValue(*resolution));
                // Two different ids are in play: messageID names the generation being retried,
                // while the "message_id" argument names the proposal's message.
                state->requestRetryQuote(messageID, std::move(arguments));
            };
        }
        ChatGenerationFrameServices frameServices = m_services.frameServices
            ? m_services.frameServices(open, retry)
            : ChatGenerationFrameServices{};
        // Without a service to build them, the frame still gets opening and retrying, the two
        // actions the view can supply itself.
        if (!m_services.frameServices) {
            frameServices.open = open;
            frameServices.retry = retry;
        }
        if (!frameServices.imagePipeline)
            frameServices.imagePipeline = m_services.imagePipeline;
        auto *frame = new ChatGenerationFrame(generationInputs(message, messages), std::move(frameServices), block);
        frame->setObjectName(QStringLiteral("chat.thread.frame"));
        column->addWidget(frame, 0, Qt::AlignLeft);
        // The text is read once, when the row is built. A failure that comes or goes later shows
        // because syncRows() compares it and rebuilds the row.
        if (const auto found = m_controller->retryFailures().find(message.id);
            found != m_controller->retryFailures().end()) {
            QLabel *failure = chatPlainLabel(found->second, block);
            failure->setObjectName(QStringLiteral("chat.thread.frame.failure"));
            failure->setFont(uiFont(11));
            setTextColor(failure, namedColor(NamedColor::appCoral));
            column->addWidget(failure);
        }
        return block;
    }
    return makeBubble(message, parent);
}

// Lays the pictures out as squares and gives each card its actions. Used for the person's uploads
// and for an answer's images alike.
QWidget *ChatThreadView::makeMediaGrid(const std::vector<QUrl> &urls, QWidget *parent)
{
    auto *grid = new QWidget(parent);
    grid->setObjectName(QStringLiteral("chat.thread.grid"));
    auto *layout = new SquareGridLayout(kGridColumn, kGridSpacing, grid);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    grid->setSizePolicy(policy);
    const std::weak_ptr<bool> alive = m_alive;
    for (const QUrl &url : urls) {
        auto *card = new ChatPictureCard(url, MediaKind::image, grid);
        card->setObjectName(QStringLiteral("chat.thread.picture"));
        card->setPipeline(m_services.imagePipeline);
        // Made at the moment of a drag or a menu, so the asset's time is that moment and not when
        // the row was built.
        card->makeAsset = [url] { return chatAsset(url, MediaKind::image, QDateTime::currentDateTimeUtc()); };
        card->fileActions = m_services.fileActions;
        card->beginDrag = m_services.beginDrag;
        connect(card, &QAbstractButton::clicked, this, [this, alive, url] {
            if (!alive.expired())
                openPicture(url, MediaKind::image);
        });
        layout->addWidget(card);
    }
    return grid;
}

// Stacks the parts of an ordinary message from top to bottom: uploads, text, images, videos,
// sound, proposal, script and hand-off cards. Absent parts add nothing, so an empty message gives
// an empty bubble.
QWidget *ChatThreadView::makeBubble(const Message &message, QWidget *parent)
{
    const bool fromPerson = message.role == QLatin1String("user");
    QWidget *bubble = fromPerson ? static_cast<QWidget *>(new UserBubble(parent)) : new QWidget(parent);
    bubble->setObjectName(QStringLiteral("chat.thread.bubble"));
    auto *stack = new QVBoxLayout(bubble);
    stack->setSpacing(8);
    // The 16 on the left and on the right are the 32 taken off the label's width below: text of at
    // most 528 and its margins make up the full 560.
    stack->setContentsMargins(fromPerson ? QMargins(16, 12, 16, 12) : QMargins());
    const ColorScheme scheme = currentColorScheme();

    if (!message.uploaded.empty())
        stack->addWidget(makeMediaGrid(message.uploaded, bubble));
    if (!message.content.isEmpty()) {
        if (fromPerson) {
            // As wide as its longest line, up to the bubble's width: a short message is not wrapped early, and a
            // column narrower than the line wraps it.
            auto *label = new WrappingLabel(kUserWidth - 32, bubble);
            label->setText(message.content);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            label->setObjectName(QStringLiteral("chat.thread.text"));
            label->setFont(uiFont(kAnswerFontSize));
            stack->addWidget(label);
        } else {
            auto *markdown = new MarkdownView(m_services.markdown, bubble);
            markdown->setObjectName(QStringLiteral("chat.thread.markdown"));
            markdown->setFontSize(kAnswerFontSize);
            markdown->setSource(message.content);
            stack->addWidget(markdown);
        }
    }
    if (!message.images.empty())
        stack->addWidget(makeMediaGrid(message.images, bubble));
    const std::weak_ptr<bool> alive = m_alive;
    for (const QUrl &url : message.videos) {
        auto *player = new TessaryVideoPlayer(url, TessaryVideoPlayerStyle::thumbnail, false, {}, std::nullopt, bubble);
        player->setObjectName(QStringLiteral("chat.thread.video"));
        // The order of the factors matters in whole numbers: 260 * 16 / 9 gives 462, while 16 / 9
        // worked out first would be 1 and the player a square of 260.
        player->setFixedSize(kVideoHeight * 16 / 9, kVideoHeight);
        if (m_services.imagePipeline)
            player->setImagePipeline(m_services.imagePipeline);
        // Qt emits customContextMenuRequested only under this policy. The signal gives the
        // position in the player's own coordinates, hence the mapping to the screen before the
        // menu is shown.
        player->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(player, &QWidget::customContextMenuRequested, this, [this, alive, player, url](const QPoint &at) {
            if (alive.expired() || !m_services.fileActions)
                return;
            QMenu *menu = makeItemMenu(player, QStringLiteral("chat.video.menu"));
            m_services.fileActions(menu, chatAsset(url, MediaKind::video, QDateTime::currentDateTimeUtc()));
            showItemMenu(menu, player->mapToGlobal(at));
        });
        stack->addWidget(player, 0, Qt::AlignLeft);
    }
    if (message.music) {
        const QUrl sound = *message.music;
        auto *link = new QToolButton(bubble);
        link->setObjectName(QStringLiteral("chat.thread.sound"));
        link->setAutoRaise(true);
        link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        link->setIcon(symbolIcon(QStringLiteral("waveform"), namedColor(NamedColor::appAccent, scheme)));
        link->setText(sound.fileName());
        // The label is only the file's name, so the full address is given here before a click
        // hands it to the system to open.
        link->setToolTip(sound.toString());
        link->setCursor(Qt::PointingHandCursor);
        connect(link, &QToolButton::clicked, this, [sound] { QDesktopServices::openUrl(sound); });
        stack->addWidget(link, 0, Qt::AlignLeft);
    }
    if (message.proposal) {
        // The proposal: its choices and run while it waits, one line once settled.
        const std::vector<Message> &messages = m_controller->messages();
        const auto found = std::find_if(messages.begin(), messages.end(),
            [&](const Message &each) { return each.id == message.id; });
        // The messages that follow the proposal, from which its status is worked out. For index 3
        // of 6 the span covers 4 and 5; for the last message it is empty, and so it is when the
        // message is not found. It points into the controller's list, so it must not be kept past
        // this use.
        std::span<const Message> after;
        if (found != messages.end())
            after = std::span<const Message>(messages).subspan(std::size_t(found - messages.begin()) + 1);
        // A copy, so that filling in the missing functions does not alter the services the view
        // was given.
        ChatCardServices cards = m_services.cards;
        if (!cards.localized)
            cards.localized = m_services.localized;
        if (!cards.language)
            cards.language = m_services.language;
        auto *card = new ProposalCard(*m_controller, message.id, *message.proposal,
            proposalStatusLabel(*message.proposal, after), std::move(cards), bubble);
        // Remembered so that updateActions() can change the status later without building the row
        // again.
        for (auto &row : m_rowList) {
            if (row && row->message.id == message.id)
                row->proposalCard = card;
        }
        stack->addWidget(card);
    }
    if (message.script) {
        ChatCardServices cards = m_services.cards;
        if (!cards.localized)
            cards.localized = m_services.localized;
        if (!cards.language)
            cards.language = m_services.language;
        stack->addWidget(new ScriptCard(*m_controller, message, std::move(cards), bubble));
    }
    // The hand-off cards, only with an open chat.
    if (m_controller->selected() && m_services.makeCard) {
        const QString chatID = m_controller->selected()->id;
        const QPointer<GeneralChatController> state = m_controller;
        const auto refresh = [state]() -> QCoro::Task<> {
            if (state)
                co_await state->loadThread({});
        };
        if (message.filmHandoff) {
            if (QWidget *card = m_services.makeCard(QStringLiteral("filmHandoff"), chatID, message, refresh, bubble)) {
                card->setObjectName(QStringLiteral("chat.thread.filmHandoff"));
                stack->addWidget(card);
            }
        }
        if (message.connectionHandoff) {
            if (QWidget *card = m_services.makeCard(QStringLiteral("connection"), chatID, message, refresh, bubble)) {
                card->setObjectName(QStringLiteral("chat.thread.connection"));
                stack->addWidget(card);
            }
        }
    }
    return bubble;
}

// Builds the line of buttons, time and price under an answer. Names, visibility and the price
// itself are left to updateActions(), which has to run afterwards, as syncRows() sees to.
QWidget *ChatThreadView::makeActions(const Message &message, QWidget *parent)
{
    auto *actions = new QWidget(parent);
    actions->setObjectName(QStringLiteral("chat.thread.actions"));
    auto *line = new QHBoxLayout(actions);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    const auto button = [&](const char *symbol, const char *name) {
        auto *tool = new QToolButton(actions);
        tool->setObjectName(QString::fromLatin1(name));
        tool->setAutoRaise(true);
        tool->setIcon(symbolIcon(QString::fromLatin1(symbol), SymbolTone::tertiary));
        tool->setIconSize(QSize(13, 13));
        tool->setCursor(Qt::PointingHandCursor);
        line->addWidget(tool);
        return tool;
    };
    // Copies for the closures, since the message passed in belongs to the row or the controller's
    // list and may be replaced while the buttons live.
    const QString content = message.content;
    const QString messageID = message.id;
    const std::weak_ptr<bool> alive = m_alive;
    QToolButton *copy = button("doc.on.doc", "chat.answer.copy");
    connect(copy, &QToolButton::clicked, this, [this, alive, content] {
        if (alive.expired())
            return;
        if (m_services.copyText)
            m_services.copyText(content);
        else if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(content);
    });
    QToolButton *again = button("arrow.clockwise", "chat.answer.askAgain");
    connect(again, &QToolButton::clicked, this, [this, alive] {
        if (alive.expired() || !m_controller)
            return;
        // Looked up at the click: it is the last question of the whole thread, not the one this
        // particular answer replied to.
        const std::optional<Message> asked = lastUserMessage(m_controller->messages());
        if (!asked || asked->content.isEmpty())
            return;
        // The question goes back into the composer; the composer's send sends it when it can.
        m_controller->setDraftText(asked->content);
        if (m_controller->send)
            m_controller->send(*m_controller);
        else
            emit m_controller->composerFocusRequested();
    });
    QToolButton *report = button("flag", "chat.answer.report");
    connect(report, &QToolButton::clicked, this, [this, alive, messageID] {
        if (!alive.expired() && m_services.report)
            m_services.report(messageID);
    });
    const QColor quiet = tertiaryColor(currentColorScheme());
    if (message.createdAt) {
        QLabel *time = chatPlainLabel(shortTime(*message.createdAt, m_services.language ? m_services.language() : QString()),
            actions);
        time->setObjectName(QStringLiteral("chat.answer.time"));
        time->setFont(uiFont(11));
        time->setWordWrap(false);
        setTextColor(time, quiet);
        line->addWidget(time);
    }
    QLabel *price = chatPlainLabel(QString(), actions);
    price->setObjectName(QStringLiteral("chat.answer.price"));
    price->setFont(uiFont(11));
    price->setWordWrap(false);
    setTextColor(price, quiet);
    line->addWidget(price);
    line->addStretch(1);
    // Hands the pointers to the message's Row. Without them updateActions() would take the row for
    // one without actions and leave the buttons nameless.
    for (auto &row : m_rowList) {
        if (row && row->message.id == message.id) {
            row->actions = actions;
            row->askAgain = again;
            row->report = report;
            row->price = price;
        }
    }
    return actions;
}

// Brings up to date what a kept row shows but does not hold in its own message. It is cheap enough
// to run for every row on each refresh, as it builds no widgets.
void ChatThreadView::updateActions(Row &row)
{
    if (!m_controller)
        return;
    const std::vector<Message> &messages = m_controller->messages();
    // Comes before the test for an action line, because a row with a proposal may have none and
    // its status must still be updated.
    if (row.proposalCard && row.message.proposal) {
        // The status follows the generations after the proposal, which a kept row does not see come.
        const auto found = std::find_if(messages.begin(), messages.end(),
            [&](const Message &each) { return each.id == row.message.id; });
        std::span<const Message> after;
        if (found != messages.end())
            after = std::span<const Message>(messages).subspan(std::size_t(found - messages.begin()) + 1);
        row.proposalCard->setStatusLabel(proposalStatusLabel(*row.message.proposal, after));
    }
    if (!row.actions)
        return;
    setControlName(*row.askAgain, text("Ask again"));
    row.askAgain->setVisible(showsAskAgain(row.message, messages, m_controller->turn()));
    setControlName(*row.report, text("Report this answer"));
    row.report->setVisible(m_services.canReport && m_services.canReport());
    // The copy button has no pointer in the Row and is found by its object name, so the name given
    // in makeActions() must match this one.
    if (auto *copy = row.actions->findChild<QToolButton *>(QStringLiteral("chat.answer.copy")))
        setControlName(*copy, text("Copy"));
    const std::optional<QString> price = answerPriceText(row.message, messages, m_controller->lastCost(),
        m_controller->turn(), m_services.language ? m_services.language() : QString());
    // answerPriceText() can give the plain word "Free", which is translated here; any other price
    // goes in as it comes.
    if (price)
        row.price->setText(*price == QLatin1String("Free") ? text("Free") : *price);
    row.price->setVisible(price.has_value());
}

// A picture that belongs to the thread's assets opens through openAsset, and nothing more happens
// if that service is absent. Any other picture, such as one the thread's assets do not list, is
// fetched and previewed.
void ChatThreadView::openPicture(const QUrl &url, MediaKind kind)
{
    if (!m_controller)
        return;
    const std::optional<GeneratedAsset> asset
        = threadAssetFor(url, threadAssets(m_controller->messages(), QDateTime::currentDateTimeUtc()));
    if (asset) {
        if (m_services.openAsset)
            m_services.openAsset(*asset);
        return;
    }
    // Nobody waits for the returned task, so previewPicture() has to catch and report its own
    // failures.
    previewPicture(chatAsset(url, kind, QDateTime::currentDateTimeUtc()));
}

// Takes the asset by value: a coroutine's frame keeps its own copy, while a reference could dangle
// once the caller has returned at the first wait.
QCoro::Task<> ChatThreadView::previewPicture(GeneratedAsset asset)
{
    if (!m_services.localFile)
        co_return;
    // Everything needed across the wait is copied into locals first, the function included,
    // because the view and its services may be destroyed while the file is being fetched.
    const std::weak_ptr<bool> alive = m_alive;
    const QPointer<GeneralChatController> state = m_controller;
    const auto localFile = m_services.localFile;
    std::optional<QString> path;
    std::optional<QString> failure;
    try {
        path = co_await localFile(asset);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        // An empty reason stands for an exception without a readable text and is replaced by the
        // general sentence below.
        failure = QString();
    }
    // Has to be the first thing after the wait: the lines that follow use m_services, window() and
    // text(), all of which need the view to be alive.
    if (alive.expired())
        co_return;
    if (path) {
        if (m_services.preview)
            m_services.preview(*path, window());
        co_return;
    }
    // A picture that could not be fetched says so in the error line (a silent click helps nobody).
    if (state) {
        // A fetch that ends without a path and without an exception counts as a failure too. It
        // then reads "The picture could not be opened: The picture could not be downloaded."
        const QString reason = failure && !failure->isEmpty() ? *failure : text("The picture could not be downloaded.");
        state->showFailure(text("The picture could not be opened: %1").arg(reason));
    }
}

// --- ThreadSkeleton ---

ThreadSkeleton::ThreadSkeleton(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chat.thread.skeleton"));
    setAccessibleName(QStringLiteral("Loading"));
}

// Draws a still picture of a chat while there is none to show: short bars on the right for
// questions alternate with groups of three on the left for answers.
void ThreadSkeleton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(primaryColor(currentColorScheme()), 0.06));
    // A column at most 760 wide, centred, 24 in from its sides and 60 below the top.
    const int width = std::min(kColumnWidth, this->width());
    // In a width of 1000 the column is 760, left is 120 + 24 = 144 and right is 144 + 712 = 856.
    // In a width of 500 it takes all of it and the bars run from 24 to 476.
    const int left = (this->width() - width) / 2 + 24;
    const int right = left + width - 48;
    int y = 60;
    // Draws at the current y, which it reads by reference, and cuts the bar to the column's inner
    // width so that a narrow window has none sticking out.
    const auto bar = [&](int x, int barWidth) {
        painter.drawRoundedRect(QRectF(x, y, std::min(barWidth, right - left), 12), 5, 5);
    };
    // With bars 12 high, the first question is drawn at 60 and its answer at 90, 108 and 126; the
    // second question follows at 156 and its answer at 186, 204 and 222.
    for (int row = 0; row < 4; ++row) {
        if (row % 2 == 0) {
            bar(std::max(left, right - 220), 220);
            y += 12;
        } else {
            for (int line : {520, 480, 300}) {
                bar(left, line);
                y += 12 + 6;
            }
            // Takes back the gap added after the last line, so that 18 and not 24 separates the
            // answer from what follows.
            y -= 6;
        }
        y += 18;
    }
}

} // namespace tessary::GeneralChat
