/*
 * Shows a training conversation as a window-modal dialog: a list of message cards, a composer, and
 * two inline confirmations, one for paying and one for closing a failed request. The widgets keep
 * almost no state of their own; the conversation emits changed, and refresh sets texts, visibility
 * and enabling from it again. User actions go the other way, as coroutines started from button
 * clicks, the Return key or the delegate's "Read more" signal. The list model reads the
 * conversation's messages directly, and the delegate paints, measures and hit-tests the cards with
 * shared geometry helpers, which must stay in step.
 */
#include "Tessary/directors/AgentTrainingView.h"

#include "Tessary/directors/AgentTrainingConversation.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ReturnKey.h"
#include "Tessary/ui/SentTextField.h"
#include "Tessary/ui/TessaryButton.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr int kCardInset = 14;
// The gap is part of each row's height: sizeHint adds it, while paint and editorEvent take it off
// the bottom to get the card itself.
constexpr int kCardGap = 16;
constexpr int kLineGap = 6;

QString text(const char *english)
{
    return mcp::clientText(english);
}

// Two points below the base but not under 7: 10 gives 8, and 8 gives 7 rather than 6. A font sized
// in pixels reports -1 points and so also ends at 7.
QFont captionFont(const QFont &base)
{
    QFont font = base;
    font.setBold(true);
    font.setPointSizeF(std::max(7.0, base.pointSizeF() - 2));
    return font;
}

// The area below the caption line. For a card from y 0 to 199 and a caption 14 high, the top is 0
// + 14 + 14 + 6 = 34 and the height 199 - 14 - 34 = 151. A change to these terms needs the same
// change in sizeHint, or text is clipped.
QRect textRect(const QRect &card, const QFont &caption)
{
    const int top = card.top() + kCardInset + QFontMetrics(caption).height() + kLineGap;
    return QRect(card.left() + kCardInset, top, card.width() - 2 * kCardInset, card.bottom() - kCardInset - top);
}

} // namespace

TrainingTranscriptModel::TrainingTranscriptModel(AgentTrainingConversation &conversation, QObject *parent)
    : QAbstractListModel(parent)
    , m_conversation(conversation)
{
}

int TrainingTranscriptModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which would be a message, has no children.
    return parent.isValid() ? 0 : int(m_conversation.messages().size());
}

QVariant TrainingTranscriptModel::data(const QModelIndex &index, int role) const
{
    // The rows belong to the conversation and can shrink before the view hears of it, so an index
    // from before a reload gets an empty value instead of reading past the end.
    if (!index.isValid() || size_t(index.row()) >= m_conversation.messages().size())
        return {};
    const StoryChatMessage &message = m_conversation.messages()[size_t(index.row())];
    switch (role) {
    case captionRole:
        // The role "user" is captioned "You"; whatever else the role holds is captioned
        // "Director".
        return message.role == QLatin1String("user") ? text("You") : text("Director");
    case Qt::DisplayRole:
    case contentRole:
        return message.content;
    case hasMoreRole:
        return message.nextOffset.has_value();
    case idRole:
        return message.id;
    default:
        return {};
    }
}

// Nothing happens between the two calls because the model has no copy of its own: the messages
// have already changed, and the reset only makes the view ask for them again.
void TrainingTranscriptModel::reload()
{
    beginResetModel();
    endResetModel();
}

// Shared by painting and hit-testing, so the clickable area is where the words are drawn. It takes
// the card without its gap. A card 600 wide with its bottom at 199 and a 16-pixel font gives left
// 14, top 199 - 14 - 16 = 169 and width 200.
QRect TrainingCardDelegate::readMoreRect(const QRect &card)
{
    const int height = QFontMetrics(QApplication::font()).height();
    return QRect(card.left() + kCardInset, card.bottom() - kCardInset - height, card.width() / 3, height);
}

void TrainingCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The painter is shared with the other rows, so its pen, font and render hint are put back at
    // the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(0, 0, 0, -kCardGap);
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    painter->fillPath(shape, option.palette.base());
    const QFont caption = captionFont(option.font);
    painter->setFont(caption);
    painter->setPen(option.palette.color(QPalette::PlaceholderText));
    painter->drawText(card.adjusted(kCardInset, kCardInset, -kCardInset, 0), Qt::AlignLeft | Qt::AlignTop,
        index.data(TrainingTranscriptModel::captionRole).toString());
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(textRect(card, caption), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
        index.data(TrainingTranscriptModel::contentRole).toString());
    if (index.data(TrainingTranscriptModel::hasMoreRole).toBool()) {
        painter->setPen(option.palette.color(QPalette::Link));
        painter->drawText(readMoreRect(card), Qt::AlignLeft | Qt::AlignVCenter, text("Read more"));
    }
    painter->restore();
}

// Adds up the same parts that paint draws. With a caption of 14, wrapped text of 48 and a body
// line of 16, a complete message needs 28 + 14 + 6 + 48 = 96; "Read more" adds 6 + 16 for 118, and
// the gap makes the row 134.
QSize TrainingCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Before the view has a layout the width may be 0, and 600 stands in for it; a real width
    // under 120 is raised to 120.
    const int width = std::max(120, option.rect.width() > 0 ? option.rect.width() : 600);
    const QFontMetrics body(option.font);
    // The wrap width must equal the one in textRect, the card less both insets. The box is made
    // very tall so that only the width limits the text.
    const QRect bounds = body.boundingRect(QRect(0, 0, width - 2 * kCardInset, 100000), Qt::TextWordWrap,
        index.data(TrainingTranscriptModel::contentRole).toString());
    int height = 2 * kCardInset + QFontMetrics(captionFont(option.font)).height() + kLineGap + bounds.height();
    if (index.data(TrainingTranscriptModel::hasMoreRole).toBool())
        height += kLineGap + body.height();
    return QSize(width, height + kCardGap);
}

bool TrainingCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
    const QModelIndex &index)
{
    // Acts on the release, and only for messages that have more to read. The event type tested
    // here is what makes the cast to QMouseEvent valid.
    if (event->type() == QEvent::MouseButtonRelease && index.data(TrainingTranscriptModel::hasMoreRole).toBool()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (readMoreRect(option.rect.adjusted(0, 0, 0, -kCardGap)).contains(mouse->position().toPoint())) {
            // Sends the message id rather than the row, because a refresh can move rows before the
            // text arrives.
            emit readMoreClicked(index.data(TrainingTranscriptModel::idRole).toString());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

AgentTrainingView::AgentTrainingView(AgentTrainingConversation *conversation, QWidget *parent)
    : QDialog(parent)
    , m_conversation(conversation)
{
    // The dialog takes ownership: the conversation is destroyed with it, and its earlier QObject
    // parent no longer owns it.
    m_conversation->setParent(this);
    setWindowModality(Qt::WindowModal);
    resize(760, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->setContentsMargins(24, 24, 24, 24);

    auto *header = new QHBoxLayout();
    auto *title = new QLabel(text("Teach agent"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(20);
    title->setFont(titleFont);
    setWindowTitle(title->text());
    header->addWidget(title);
    header->addWidget(new QLabel(m_conversation->name(), this));
    header->addStretch(1);
    auto *close = new TessaryButton(ButtonKind::secondary, text("Close"), this);
    header->addWidget(close);
    layout->addLayout(header);
    auto *about = new QLabel(text("This is the agent's training conversation, separate from every film. Replies use "
                                  "credits; proposed rules can be reviewed in the passport."),
        this);
    about->setWordWrap(true);
    layout->addWidget(about);
    // One label serves failures of the conversation and of its session; refresh picks which is
    // shown.
    m_failure = new QLabel(this);
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_failure);
    m_retry = new TessaryButton(ButtonKind::secondary, text("Retry"), this);
    layout->addWidget(m_retry, 0, Qt::AlignLeft);
    m_older = new TessaryButton(ButtonKind::secondary, text("Older messages"), this);
    layout->addWidget(m_older, 0, Qt::AlignLeft);

    m_model = new TrainingTranscriptModel(*m_conversation, this);
    auto *delegate = new TrainingCardDelegate(this);
    m_transcript = new QListView(this);
    m_transcript->setModel(m_model);
    m_transcript->setItemDelegate(delegate);
    m_transcript->setAccessibleName(text("Training conversation"));
    // With the bar always present, the viewport keeps its width when the transcript starts to
    // overflow, so the cards do not wrap anew at that moment.
    m_transcript->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_transcript->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_transcript->setSelectionMode(QAbstractItemView::NoSelection);
    // Card heights depend on their text, so the view has to ask sizeHint for each row instead of
    // reusing the first answer.
    m_transcript->setUniformItemSizes(false);
    layout->addWidget(m_transcript, 1);
    // Holds the partial text of a reply outside the list, since it is not yet one of the
    // conversation's messages.
    m_live = new QLabel(this);
    m_live->setWordWrap(true);
    m_live->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_live);

    auto *statusRow = new QHBoxLayout();
    m_status = new QLabel(this);
    statusRow->addWidget(m_status, 1);
    m_resume = new TessaryButton(ButtonKind::secondary, text("Resume checking"), this);
    m_review = new TessaryButton(ButtonKind::secondary, text("Have you reviewed the result?"), this);
    statusRow->addWidget(m_resume);
    statusRow->addWidget(m_review);
    layout->addLayout(statusRow);

    // The field gets the same limit that textLimit checks, so the composer and canSend agree on
    // what is too long.
    m_composer = new SentTextField(StoryChatSession::kMaxMessageLength, this);
    m_composer->setObjectName(QStringLiteral("AgentTrainingView.composer"));
    m_composer->setFixedHeight(85);
    m_composer->setAccessibleName(text("Message to the director"));
    layout->addWidget(m_composer);
    // The message's count once it comes near its limit, its sentence once it is over.
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("AgentTrainingView.count"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->hide();
    layout->addWidget(m_count);
    // Return asks for the confirmation only; Shift-Return falls through to the field as a new line.
    installReturnKeyHandler(
        m_composer, [this] { return m_conversation->canSend(); },
        [this] { start([this] { return m_conversation->requestSend(); }); });

    // Part of the dialog rather than a message box. Its visibility follows the conversation's
    // confirming flag through refresh.
    m_sendConfirmation = new QFrame(this);
    auto *confirmLayout = new QVBoxLayout(m_sendConfirmation);
    auto *confirmTitle = new QLabel(text("Send this request to the director?"), m_sendConfirmation);
    QFont bold = confirmTitle->font();
    bold.setBold(true);
    confirmTitle->setFont(bold);
    confirmLayout->addWidget(confirmTitle);
    m_sendConfirmationText = new QLabel(m_sendConfirmation);
    m_sendConfirmationText->setWordWrap(true);
    confirmLayout->addWidget(m_sendConfirmationText);
    auto *confirmRow = new QHBoxLayout();
    auto *cancelSend = new TessaryButton(ButtonKind::secondary, text("Cancel"), m_sendConfirmation);
    m_confirmSend = new TessaryButton(ButtonKind::primary, text("Send and pay with credits"), m_sendConfirmation);
    confirmRow->addStretch(1);
    confirmRow->addWidget(cancelSend);
    confirmRow->addWidget(m_confirmSend);
    confirmLayout->addLayout(confirmRow);
    layout->addWidget(m_sendConfirmation);

    // Unlike the payment frame, this one is shown and hidden only by the button handlers in this
    // constructor; refresh does not touch it.
    m_reviewConfirmation = new QFrame(this);
    auto *reviewLayout = new QHBoxLayout(m_reviewConfirmation);
    auto *reviewed = new TessaryButton(ButtonKind::secondary, text("I reviewed the chat and project — close request"), m_reviewConfirmation);
    auto *cancelReview = new TessaryButton(ButtonKind::secondary, text("Cancel"), m_reviewConfirmation);
    reviewLayout->addWidget(reviewed);
    reviewLayout->addWidget(cancelReview);
    m_reviewConfirmation->hide();
    layout->addWidget(m_reviewConfirmation);

    auto *bottom = new QHBoxLayout();
    m_refresh = new TessaryButton(ButtonKind::secondary, text("Refresh"), this);
    bottom->addWidget(m_refresh);
    bottom->addStretch(1);
    m_send = new TessaryButton(ButtonKind::primary, text("Send"), this);
    bottom->addWidget(m_send);
    layout->addLayout(bottom);

    connect(close, &QPushButton::clicked, this, &AgentTrainingView::reject);
    connect(m_retry, &QPushButton::clicked, this, [this] { start([this] { return m_conversation->openTrainingThread(); }); });
    // Older, Refresh and "Read more" share the m_pageLoad slot, while pricing, sending, resuming
    // and Retry go through m_request. The closure takes the conversation pointer itself, so the
    // started task does not refer to the dialog.
    connect(m_older, &QPushButton::clicked, this, [this] {
        AgentTrainingConversation *conversation = m_conversation;
        m_pageLoad.start([conversation](CancellationToken) { return conversation->loadThread(true); });
    });
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        AgentTrainingConversation *conversation = m_conversation;
        m_pageLoad.start([conversation](CancellationToken) { return conversation->loadThread(false); });
    });
    connect(delegate, &TrainingCardDelegate::readMoreClicked, this, [this](const QString &id) {
        AgentTrainingConversation *conversation = m_conversation;
        m_pageLoad.start([conversation, id](CancellationToken) { return conversation->readMore(id); });
    });
    // Send only asks for the price; the confirmed send is started by the button in the
    // confirmation frame.
    connect(m_send, &QPushButton::clicked, this, [this] { start([this] { return m_conversation->requestSend(); }); });
    // Cancelling is a plain call without a coroutine, so it connects straight to the conversation.
    connect(cancelSend, &QPushButton::clicked, m_conversation, &AgentTrainingConversation::cancelSend);
    connect(m_confirmSend, &QPushButton::clicked, this, [this] { start([this] { return m_conversation->send(); }); });
    connect(m_resume, &QPushButton::clicked, this, [this] { start([this] { return m_conversation->resume(); }); });
    connect(m_review, &QPushButton::clicked, m_reviewConfirmation, &QWidget::show);
    connect(cancelReview, &QPushButton::clicked, m_reviewConfirmation, &QWidget::hide);
    connect(reviewed, &QPushButton::clicked, this, [this] {
        m_reviewConfirmation->hide();
        m_conversation->closeReviewedRequest();
    });
    // Typing goes into the conversation, whose changed signal comes back to refresh. By then both
    // texts are equal, so the composer is not written again.
    connect(m_composer, &QPlainTextEdit::textChanged, this, [this] {
        m_conversation->setText(m_composer->toPlainText());
    });
    // Connected last because refresh uses the widgets built above. The direct call after it sets
    // the first state, including hiding the payment frame, which starts out visible.
    connect(m_conversation, &AgentTrainingConversation::changed, this, &AgentTrainingView::refresh);
    refresh();
}

// The operation is moved into the task's closure because the caller's copy ends with the click.
// The cancellation token is not passed on to the conversation.
void AgentTrainingView::start(std::function<QCoro::Task<>()> operation)
{
    m_request.start([operation = std::move(operation)](CancellationToken) { return operation(); });
}

void AgentTrainingView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown again, but the thread is opened only on the
    // first. If that attempt fails, the Retry button is the way to try once more.
    if (m_opened)
        return;
    m_opened = true;
    AgentTrainingConversation *conversation = m_conversation;
    m_open.start([conversation](CancellationToken) { return conversation->openTrainingThread(); });
}

// Runs on each changed signal and must give the same result when repeated. It derives the widgets
// from the conversation and session alone, so the order in which their signals arrive does not
// matter.
void AgentTrainingView::refresh()
{
    const AgentTrainingConversation &conversation = *m_conversation;
    const StoryChatSession &session = conversation.session();
    const bool busy = conversation.busy();
    // The conversation's own failure goes first; the session's error shows only when there is
    // none.
    const std::optional<QString> failure = conversation.failure() ? conversation.failure() : session.error();
    m_failure->setText(failure.value_or(QString()));
    m_failure->setVisible(failure.has_value());
    // Retry is for a thread that could not be opened. Once there is one, reading again is left to
    // Refresh.
    m_retry->setVisible(!conversation.threadID() && !busy);
    m_older->setVisible(conversation.beforeID().has_value());
    m_older->setEnabled(!busy);
    if (m_model->rowCount() != int(conversation.messages().size()) || !busy)
        m_model->reload();
    m_live->setText(session.partialText());
    m_live->setVisible(!session.partialText().isEmpty());
    const bool pending = session.pending().has_value();
    // A lost message is on its way no more: no stale "Sending…" beside its Check again (the lost text stands above).
    m_status->setText(session.lostMessage() && !session.running() ? QString() : session.status());
    m_status->setVisible(pending);
    // A lost paid message is asked for again as it went; anything else pending is followed on.
    m_resume->setText(session.lostMessage() ? text("Check again") : text("Resume checking"));
    m_resume->setVisible(pending && !session.terminalFailure());
    // While a request is pending, exactly one of the two buttons shows: review after a terminal
    // failure, resume otherwise. With nothing pending, both are hidden.
    m_review->setVisible(pending && session.terminalFailure());
    m_resume->setEnabled(!session.running());
    m_review->setEnabled(!session.running());
    m_refresh->setEnabled(!busy && conversation.threadID());
    const SentTextLimit limit = AgentTrainingConversation::textLimit(conversation.text());
    // A paste that was cut says so first: the count is of what was kept, not of what was pasted.
    const std::optional<QString> tooLong
        = afterPasteCut(limit.refusal(text("The message is too long: %1 of %2 characters."), AppLanguage::current()),
            pasteCutOf(m_composer), text(kPasteCutFormat), AppLanguage::current());
    const std::optional<QString> count = limit.countText(AppLanguage::current());
    // The refusal takes the place of the plain count, and the colour below changes with it. The
    // accessible name always carries the count, when there is one.
    m_count->setText(tooLong ? *tooLong : count.value_or(QString()));
    m_count->setAccessibleName(count ? text("Characters") + u' ' + *count : QString());
    m_count->setStyleSheet(textColorRule(tooLong ? namedColor(NamedColor::appCoral, currentColorScheme())
                                                 : secondaryColor(currentColorScheme())));
    m_count->setVisible(count.has_value());
    m_send->setEnabled(conversation.canSend());
    m_sendConfirmation->setVisible(conversation.confirming());
    m_sendConfirmationText->setText(trainingSendConfirmationText(conversation.estimate()));
    // Written only when the texts differ, as after a send clears the text or a refusal gives it
    // back. Setting it on each refresh would reset the cursor and the undo history while the
    // person types.
    if (m_composer->toPlainText() != conversation.text())
        m_composer->setPlainText(conversation.text());
}

} // namespace tessary
