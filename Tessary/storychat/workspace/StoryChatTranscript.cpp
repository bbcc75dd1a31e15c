/*
 * Shows a film's conversation in a scroll area whose column builds row widgets only around the
 * visible part. State and session signals queue one refresh, which hands the messages to the
 * column, renews the pending bubble, fits the content, fills the rows near the view and places the
 * scroll position last, since placing needs the heights set before it. Each message has an entry
 * whose height is an estimate until its row is built and measured; a changed height goes back to
 * the view as heightsChanged, and it fits and places again. The reading place is either the end or
 * an anchor: a message id and its offset.
 */
#include "Tessary/storychat/workspace/StoryChatTranscript.h"

#include "Tessary/chat/ui/PendingChatBubble.h"
#include "Tessary/chat/ui/TypingDots.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/workspace/StoryChatDirectorAssignment.h"
#include "Tessary/storychat/ideas/StoryChatIdeaControls.h"
#include "Tessary/storychat/workspace/StoryChatComposer.h"
#include "Tessary/storychat/workspace/StoryChatDirectorCard.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/storychat/workspace/StoryChatDirectorMessageText.h"
#include "Tessary/storychat/workspace/StoryChatSendRoad.h"
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QCoroTask>
#include <QScopeGuard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Padding, spacing and body size feed both the row's layout and estimatedTranscriptRowHeight, so a
// change here moves the real and the estimated heights together.
constexpr int kRowPadding = 18;
constexpr int kRowSpacing = 10;
constexpr qreal kBodySize = 14;
constexpr qreal kCaptionSize = 11.5;
// The view counts as read to the end when it is this close to it.
constexpr int kEndSlack = 8;

// The surface colour of the person's messages and of the director card.
QColor surfaceColour(ColorScheme scheme)
{
    return namedColor(NamedColor::appCard, scheme);
}

// A box painted as a rounded rectangle of a colour (clear: nothing).
class SurfaceFrame final : public QWidget {
public:
    explicit SurfaceFrame(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }

    void setColour(const QColor &colour)
    {
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // With a clear colour nothing is painted and whatever lies behind the frame stays visible.
        if (m_colour.alpha() == 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(path, m_colour);
    }

private:
    QColor m_colour = Qt::transparent;
};

// Plain text format keeps markup characters literal, which matters for the card line: it carries
// the card type taken from the message.
QLabel *captionLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(uiFont(kCaptionSize));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Searches from the end for the newest message whose role is not "user". Messages of the person
// after it are passed over: director A, director B, person C gives B. An empty list, or one with
// the person's messages only, gives none.
std::optional<QString> storyChatAnsweringMessageID(std::span<const StoryChatMessage> messages)
{
    const auto found = std::find_if(messages.rbegin(), messages.rend(),
        [](const StoryChatMessage &message) { return message.role != QLatin1String("user"); });
    if (found == messages.rend())
        return std::nullopt;
    return found->id;
}

// Picks the unsent or running text to show as a bubble under the thread. A quoted message goes
// before the session's pending request, and either must belong to the open thread.
std::optional<PendingChatMessage> storyChatPendingBubbleMessage(const std::optional<PendingChatMessage> &quoting,
    const std::optional<QString> &quotingThreadID, const std::optional<StoryChatIntent> &pending,
    const std::optional<QString> &sessionError, const std::optional<QString> &openThreadID)
{
    // A quoted message settles the answer here: if it belongs to another thread the result is
    // none, and the pending request is not looked at.
    if (quoting)
        return openThreadID && quotingThreadID == openThreadID ? quoting : std::nullopt;
    // A request with parameters or with empty content gets no bubble.
    if (!pending || pending->parameters || pending->threadID != openThreadID || pending->content.isEmpty())
        return std::nullopt;
    PendingChatMessage message;
    const QUuid parsed(pending->id);
    // An id that is no UUID is turned into a name-based one, which is the same for the same text.
    // A random id would look like another message to refreshPending at each refresh, which would
    // rebuild the bubble and pull the view to the end.
    message.id = parsed.isNull() ? QUuid::createUuidV5(QUuid(), pending->id) : parsed;
    message.content = pending->content;
    message.failure = sessionError;
    return message;
}

// Guesses a row's height without building it, so that the column has a length and the scroll bar a
// range for messages far from the view. The row's own measurement replaces the guess once it is
// built.
int estimatedTranscriptRowHeight(const StoryChatMessage &message, int width)
{
    // An average letter of the body face is about half its size wide; a line is about 1.45 times its size high.
    const int textWidth = std::max(120, width - 2 * kRowPadding);
    // The text width is taken as at least 120, so a column without a useful width yet still gives
    // about 17 letters a line and no division goes wrong.
    const qreal perLine = std::max(1.0, textWidth / (kBodySize * 0.5));
    int lines = 0;
    // The director's text is split into its body and its offered answers: the body counts as
    // lines, the answers as one button row further down. The person's text is taken whole.
    const StoryChatChoices choices = message.role == QLatin1String("user")
        ? StoryChatChoices{message.content, {}}
        : parseChoices(message.content);
    // A blank paragraph still takes a line, so "a", an empty line and "b" count as three.
    for (const QStringView paragraph : QStringView(choices.text).split(QLatin1Char('\n')))
        lines += std::max(1, int(std::ceil(paragraph.size() / perLine)));
    // At width 400 the text is 364 wide, 52 letters a line. A paragraph of 120 letters takes 3
    // lines, 61 high, and the row comes to 36 + 16 + 10 + 61 = 123, where the 16 stands for the
    // role line.
    int height = 2 * kRowPadding + 16 + kRowSpacing + int(std::ceil(lines * kBodySize * 1.45));
    if (!choices.answers.isEmpty())
        height += kRowSpacing + 30;
    if (message.cardType)
        height += kRowSpacing + 16;
    if (message.nextOffset)
        height += kRowSpacing + 30;
    return height;
}

// --- StoryChatTranscriptRow

namespace {

// The line under a message that carries a card: the director's stops wait in the dock; other cards are not shown here.
QString cardNoticeText(const QString &cardType)
{
    if (cardType == QLatin1String("agent_stop"))
        return storyChatText("The director is waiting for your decision.");
    return mcp::fillFormat(storyChatText("Card %@: this action is not connected yet."), {cardType});
}

} // namespace

// Builds the parts that each row has: role line, card line and button. The text widget depends on
// the role and comes with the first setMessage, so a row without a message has no body.
StoryChatTranscriptRow::StoryChatTranscriptRow(PromptBlockServices services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("transcript.row"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
    m_column->setSpacing(kRowSpacing);
    m_role = captionLabel(this);
    m_column->addWidget(m_role);
    m_card = captionLabel(this);
    m_card->hide();
    m_column->addWidget(m_card);
    m_showMore = new TessaryButton(ButtonKind::secondary, this);
    m_showMore->setObjectName(QStringLiteral("transcript.showMore"));
    m_showMore->hide();
    m_column->addWidget(m_showMore, 0, Qt::AlignLeft);
    // The id is read at the click, because the row has no message yet when this connection is
    // made.
    connect(m_showMore, &QPushButton::clicked, this, [this] { emit showMoreRequested(m_message.id); });
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StoryChatTranscriptRow::restyle);
    retranslate();
}

// Serves both the first fill and each later refresh. The text widget is kept while the role stays
// on the same side, so a refresh replaces contents and not widgets. An empty `choose` means that
// the answers of this message cannot be sent.
void StoryChatTranscriptRow::setMessage(const StoryChatMessage &message, std::function<void(const QString &)> choose,
    bool busy)
{
    const bool person = message.role == QLatin1String("user");
    const bool firstTime = !m_plain && !m_director;
    // Compares with the message held so far, so it has to run before m_message is replaced on the
    // next line.
    const bool kindChanged = !firstTime && person != (m_message.role == QLatin1String("user"));
    m_message = message;
    // The person's text and the director's use different widget classes. The old one is deleted
    // and both pointers cleared, so that the branches below build the other kind.
    if (kindChanged) {
        delete m_plain;
        delete m_director;
        m_plain = nullptr;
        m_director = nullptr;
    }
    if (person) {
        if (!m_plain) {
            m_plain = new QLabel(this);
            m_plain->setObjectName(QStringLiteral("transcript.text"));
            m_plain->setTextFormat(Qt::PlainText);
            m_plain->setWordWrap(true);
            m_plain->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            m_plain->setFont(uiFont(kBodySize));
            // Index 1 is the place right below the role line; the card line and the button move
            // down behind the text.
            m_column->insertWidget(1, m_plain);
        }
        m_plain->setText(message.content);
    } else {
        if (!m_director) {
            m_director = new StoryChatDirectorMessageText(m_services, kBodySize, this);
            m_column->insertWidget(1, m_director);
        }
        m_director->setContent(message.content);
        // Handed over at each call, since whether this message may be answered changes with newer
        // messages and with the state.
        m_director->setChoose(std::move(choose));
    }
    m_card->setVisible(message.cardType.has_value());
    if (message.cardType)
        m_card->setText(cardNoticeText(*message.cardType));
    m_showMore->setVisible(message.nextOffset.has_value());
    m_showMore->setEnabled(!busy);
    m_role->setText(person ? storyChatText("You") : storyChatText("Director"));
    // A text widget made just now has no theme colour yet, so the colours are set again at the
    // end.
    restyle();
}

void StoryChatTranscriptRow::retranslate()
{
    m_showMore->setText(storyChatText("Show more"));
    // The constructor calls this before there is a message. An empty id then leaves the role and
    // card lines alone, and setMessage fills them.
    if (!m_message.id.isEmpty()) {
        m_role->setText(m_message.role == QLatin1String("user") ? storyChatText("You") : storyChatText("Director"));
        if (m_message.cardType)
            m_card->setText(cardNoticeText(*m_message.cardType));
    }
}

void StoryChatTranscriptRow::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    setStoryChatTextColour(m_role, secondaryColor(scheme));
    setStoryChatTextColour(m_card, secondaryColor(scheme));
    // A director row has no m_plain, and its text widget is not coloured from here.
    if (m_plain)
        setStoryChatTextColour(m_plain, primaryColor(scheme));
    update();
}

// Switches between the full row and the tight one. Beyond margins and spacing it hides the role
// line, and paintEvent reads the flag to choose the bubble's corners and shade.
void StoryChatTranscriptRow::setCompact(bool compact)
{
    m_compact = compact;
    m_column->setContentsMargins(compact ? 12 : kRowPadding, compact ? 10 : kRowPadding, compact ? 12 : kRowPadding,
        compact ? 10 : kRowPadding);
    m_column->setSpacing(compact ? 6 : kRowSpacing);
    m_role->setVisible(!compact);
    update();
}

void StoryChatTranscriptRow::paintEvent(QPaintEvent *)
{
    const bool person = m_message.role == QLatin1String("user");
    // In the full layout the director's text stands directly on the background; the person's
    // messages alone get a surface.
    if (!person && !m_compact)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // A compact row (the dock's history) is a bubble for every message, a shade stronger for the person's.
    path.addRoundedRect(QRectF(rect()), m_compact ? 11 : 14, m_compact ? 11 : 14);
    painter.fillPath(path, m_compact ? withOpacity(primaryColor(scheme), person ? 0.08 : 0.04) : surfaceColour(scheme));
}

void StoryChatTranscriptRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// --- StoryChatMessageColumn

StoryChatMessageColumn::StoryChatMessageColumn(QScrollArea *scroller, PromptBlockServices services, RowSetup setup,
    QWidget *parent)
    : QWidget(parent)
    , m_scroller(scroller)
    , m_services(std::move(services))
    , m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("transcript.messages"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Rows are placed with setGeometry and not by a layout, so nothing else would give the column
    // a height. It starts at zero and applyHeight sets it from the entries.
    setFixedHeight(0);
}

// Takes over a new message list while keeping the built rows and known heights of messages that
// stay, matched by id. It builds no rows: the caller runs fillView afterwards.
void StoryChatMessageColumn::setMessages(const std::vector<StoryChatMessage> &messages)
{
    std::vector<Entry> entries;
    entries.reserve(messages.size());
    std::map<QString, std::size_t> old;
    for (std::size_t index = 0; index < m_entries.size(); ++index)
        old.emplace(m_entries[index].message.id, index);
    for (const StoryChatMessage &message : messages) {
        Entry entry;
        entry.message = message;
        if (const auto found = old.find(message.id); found != old.end()) {
            Entry &kept = m_entries[found->second];
            // A message with the same id but other contents, such as one with a piece appended,
            // keeps its row and its old height as a first guess, but counts as unmeasured.
            const bool same = kept.message == message;
            entry.row = kept.row;
            entry.height = kept.height;
            entry.measured = kept.measured && same;
            // The row now belongs to the new entry. Without clearing it here, the loop that
            // deletes leftover rows would destroy a row still in use.
            kept.row = nullptr;
            // Each old entry is handed out once, so a second message with the same id gets an
            // entry of its own instead of sharing the row.
            old.erase(found);
        } else {
            entry.height = estimatedTranscriptRowHeight(message, width());
        }
        entries.push_back(std::move(entry));
    }
    // Rows of messages no longer shown go.
    for (Entry &gone : m_entries)
        delete gone.row.data();
    m_entries = std::move(entries);
    for (Entry &entry : m_entries) {
        // Rows taken over still show their former contents until the setup runs; entries without a
        // row get it when fillView builds one.
        if (entry.row && m_setup)
            m_setup(*entry.row, entry.message);
    }
    recomputeTops();
    applyHeight();
}

// Runs the setup again for the built rows, for changes that lie outside the messages themselves,
// such as the busy state or whether an answer may be sent. Heights and tops are left as they are.
void StoryChatMessageColumn::refreshRows()
{
    for (Entry &entry : m_entries) {
        if (entry.row && m_setup)
            m_setup(*entry.row, entry.message);
    }
}

// The index must lie within the entries, and the tops are right only after recomputeTops has
// followed the last change of a height.
int StoryChatMessageColumn::rowTop(qsizetype index) const
{
    return m_tops[std::size_t(index)];
}

std::optional<qsizetype> StoryChatMessageColumn::indexOf(const QString &messageID) const
{
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        if (m_entries[index].message.id == messageID)
            return qsizetype(index);
    }
    return std::nullopt;
}

// Null for a message whose row is not built at the moment, which is normal for those far from the
// view.
StoryChatTranscriptRow *StoryChatMessageColumn::row(qsizetype index) const
{
    return m_entries[std::size_t(index)].row.data();
}

qsizetype StoryChatMessageColumn::builtRowCount() const
{
    return qsizetype(std::ranges::count_if(m_entries, [](const Entry &entry) { return bool(entry.row); }));
}

// Each top is the sum of the heights above it with kSpacing after each of them. With heights 100
// and 60 the tops are 0 and 100 + kSpacing.
void StoryChatMessageColumn::recomputeTops()
{
    m_tops.resize(m_entries.size());
    int top = 0;
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        m_tops[index] = top;
        top += m_entries[index].height + kSpacing;
    }
}

void StoryChatMessageColumn::applyHeight()
{
    // Needs current tops. The last top plus the last height leaves out the spacing that would
    // follow the last row.
    const int total = m_entries.empty() ? 0 : m_tops.back() + m_entries.back().height;
    if (total != height())
        setFixedHeight(total);
}

// Asks the row's layout for the height at the column's width. Wrapped text grows as the width
// shrinks, so the height-for-width answer is used where there is one, but never less than the
// layout's minimum.
int StoryChatMessageColumn::measure(StoryChatTranscriptRow &row) const
{
    QLayout *layout = row.layout();
    // Brings the layout up to date first; otherwise it could answer with sizes from before the
    // latest text change.
    layout->activate();
    const int rowWidth = width();
    if (layout->hasHeightForWidth())
        return std::max(layout->totalHeightForWidth(rowWidth), layout->totalMinimumSize().height());
    return layout->totalMinimumSize().height();
}

// Measures the built rows and tells whether a height differs from the one held. A first
// measurement that equals the estimate marks the row as measured without counting as a change.
// Tops and positions are not touched, so callers recompute them.
bool StoryChatMessageColumn::remeasure()
{
    bool changed = false;
    for (Entry &entry : m_entries) {
        if (!entry.row)
            continue;
        const int height = measure(*entry.row);
        if (height != entry.height || !entry.measured) {
            changed = changed || height != entry.height;
            entry.height = height;
            entry.measured = true;
        }
    }
    return changed;
}

// Builds the rows near the view, drops those far from it and settles their heights. It runs after
// each scroll, refresh and resize, and does nothing without a scroll area or a width.
void StoryChatMessageColumn::fillView()
{
    // Measuring and resizing can lead back here; the flag makes such an inner call return at once,
    // so the entries are not changed under the running loops.
    if (m_filling || !m_scroller || width() <= 0)
        return;
    m_filling = true;
    // What of the column the view shows, one view's height more above and below.
    QWidget *viewport = m_scroller->viewport();
    // The view's top in the column's own coordinates. It is negative while the column begins below
    // the top edge of the view.
    const QPoint viewTop = mapFrom(viewport, QPoint(0, 0));
    const int reach = viewport->height();
    const int from = viewTop.y() - reach;
    const int to = viewTop.y() + 2 * reach;
    // Rows further than three views away are let go.
    const int keepFrom = viewTop.y() - 3 * reach;
    // With a view 600 high whose top is at 1000, rows touching 400 to 2200 are built and rows
    // outside -800 to 3400 are dropped. The gap between the two bands keeps small scrolls from
    // deleting and rebuilding the same rows.
    const int keepTo = viewTop.y() + 4 * reach;
    bool changed = false;
    // Measured rows may be shorter than estimated, which draws further rows into reach, so the
    // search repeats until a pass builds nothing and changes no height. Four passes are the limit.
    for (int pass = 0; pass < 4; ++pass) {
        bool built = false;
        for (std::size_t index = 0; index < m_entries.size(); ++index) {
            Entry &entry = m_entries[index];
            const int top = m_tops[index];
            const int bottom = top + entry.height;
            // The entry keeps its last height, so the place of the dropped row stays reserved in
            // the tops.
            if (entry.row && (bottom < keepFrom || top > keepTo)) {
                delete entry.row.data();
                entry.row = nullptr;
                continue;
            }
            if (entry.row || bottom < from || top > to)
                continue;
            auto *row = new StoryChatTranscriptRow(m_services, this);
            // Lets eventFilter see when the row's layout asks for another size after it has been
            // built.
            row->installEventFilter(this);
            connect(row, &StoryChatTranscriptRow::showMoreRequested, this, &StoryChatMessageColumn::showMoreRequested);
            if (m_setup)
                m_setup(*row, entry.message);
            entry.row = row;
            // A provisional place with the estimated height, giving the row its real width before
            // remeasure. The loop after the passes sets the final geometry.
            row->setGeometry(0, top, width(), entry.height);
            row->show();
            built = true;
        }
        const bool heights = remeasure();
        changed = changed || heights;
        recomputeTops();
        if (!built && !heights)
            break;
    }
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        if (StoryChatTranscriptRow *row = m_entries[index].row)
            row->setGeometry(0, m_tops[index], width(), m_entries[index].height);
    }
    applyHeight();
    // Cleared before the signal goes out, because the view answers heightsChanged by placing
    // itself and calling fillView again, which must not be turned away.
    m_filling = false;
    if (changed)
        emit heightsChanged();
}

// Heights depend on the width: unbuilt entries are estimated anew, while built rows keep their
// height until the queued fillView measures them.
void StoryChatMessageColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (Entry &entry : m_entries) {
        if (!entry.row)
            entry.height = estimatedTranscriptRowHeight(entry.message, width());
        entry.measured = false;
    }
    recomputeTops();
    // Later: a resize arrives while the layout around the column is being set.
    QTimer::singleShot(0, this, [this] {
        fillView();
        // Sent even if fillView found no change, since the new estimates above have already moved
        // the tops.
        emit heightsChanged();
    });
}

bool StoryChatMessageColumn::eventFilter(QObject *watched, QEvent *event)
{
    // A built row whose text settled (its markdown fits its width) asks for another height.
    if (event->type() == QEvent::LayoutRequest && !m_filling) {
        // Waits until the row has handled its own layout request. Several requests may queue
        // several of these calls; those that find the heights settled do nothing.
        QTimer::singleShot(0, this, [this] {
            if (remeasure()) {
                recomputeTops();
                for (std::size_t index = 0; index < m_entries.size(); ++index) {
                    if (StoryChatTranscriptRow *row = m_entries[index].row)
                        row->setGeometry(0, m_tops[index], width(), m_entries[index].height);
                }
                applyHeight();
                emit heightsChanged();
            }
        });
    }
    return QWidget::eventFilter(watched, event);
}

// --- StoryChatTranscriptView

StoryChatTranscriptView::StoryChatTranscriptView(StoryChatWorkspaceState &state, QWidget *parent)
    : QScrollArea(parent)
    , m_state(&state)
{
    setObjectName(QStringLiteral("storyChatWorkspace.transcript"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollAsReadingArea(*this, storyChatText("Conversation with the director"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("transcript.content"));
    auto *centre = new QHBoxLayout(m_content);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    auto *column = new QWidget(m_content);
    // The margins of 22 on both sides come on top, so the messages themselves get up to
    // kMaximumColumnWidth.
    column->setMaximumWidth(kMaximumColumnWidth + 2 * 22);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With a stretch of 100 against 1 and 1 the column takes nearly the whole width. Once it
    // reaches its maximum, the two outer stretches share the rest and centre it.
    centre->addWidget(column, 100);
    centre->addStretch(1);
    m_stack = new QVBoxLayout(column);
    m_stack->setContentsMargins(22, 22, 22, 22);
    m_stack->setSpacing(24);

    if (StoryChatDirectorAssignment::of(state)) {
        auto *frame = new SurfaceFrame(column);
        m_cardFrame = frame;
        auto *frameColumn = new QVBoxLayout(frame);
        frameColumn->setContentsMargins(18, 18, 18, 18);
        frameColumn->setSpacing(12);
        frameColumn->addWidget(new StoryChatDirectorCard(state, frame));
        m_stack->addWidget(frame);
    }

    // The open film's settings in full, above the conversation with its director.
    m_ideaControls = makeFilmIdeaControls(state, true, column);
    m_ideaControls->setObjectName(QStringLiteral("transcript.ideaControls"));
    m_stack->addWidget(m_ideaControls);
    m_ideaDivider = makeDivider(column);
    m_stack->addWidget(m_ideaDivider);

    m_heading = new QLabel(column);
    m_heading->setObjectName(QStringLiteral("transcript.heading"));
    m_heading->setFont(uiFont(15, QFont::DemiBold));
    m_stack->addWidget(m_heading);

    m_continue = new QLabel(column);
    m_continue->setFont(uiFont(28, QFont::DemiBold));
    m_stack->addWidget(m_continue);
    m_draftIdea = new QLabel(column);
    m_draftIdea->setTextFormat(Qt::PlainText);
    m_draftIdea->setWordWrap(true);
    m_draftIdea->setFont(uiFont(17));
    m_draftIdea->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_stack->addWidget(m_draftIdea);
    m_draftLine = new QLabel(column);
    m_draftLine->setObjectName(QStringLiteral("transcript.draftLine"));
    m_draftLine->setFont(uiFont(13));
    m_stack->addWidget(m_draftLine);

    m_earlier = new TessaryButton(ButtonKind::secondary, column);
    m_earlier->setObjectName(QStringLiteral("transcript.earlier"));
    m_stack->addWidget(m_earlier, 0, Qt::AlignLeft);
    m_empty = new QLabel(column);
    m_empty->setObjectName(QStringLiteral("transcript.empty"));
    m_empty->setFont(uiFont(13));
    m_stack->addWidget(m_empty);

    QPointer<StoryChatWorkspaceState> owner(&state);
    m_messages = new StoryChatMessageColumn(this, promptBlockServices(state.model()),
        [this](StoryChatTranscriptRow &row, const StoryChatMessage &message) {
            // Whether the message can be answered and whether the state is busy are worked out at
            // each setup, so a row is current only as of its last setup.
            row.setMessage(message, chooseFor(message), m_state && m_state->busy());
        },
        column);
    m_stack->addWidget(m_messages);

    m_pendingArea = new QWidget(column);
    m_pendingArea->setObjectName(QStringLiteral("transcript.pending"));
    m_pendingColumn = new QVBoxLayout(m_pendingArea);
    m_pendingColumn->setContentsMargins(0, 0, 0, 0);
    m_pendingColumn->setSpacing(24);
    m_stack->addWidget(m_pendingArea);
    m_stack->addSpacing(kEndRoom);
    // Takes up spare height, so a short conversation stays at the top of the view.
    m_stack->addStretch(1);
    setWidget(m_content);

    connect(m_earlier, &QPushButton::clicked, this, [owner] {
        if (StoryChatThreadOpening *opening = owner ? StoryChatThreadOpening::of(*owner) : nullptr)
            QCoro::connect(opening->loadEarlierMessages(), opening, [] {});
    });
    connect(m_messages, &StoryChatMessageColumn::showMoreRequested, this, [owner](const QString &messageID) {
        if (StoryChatThreadOpening *opening = owner ? StoryChatThreadOpening::of(*owner) : nullptr)
            QCoro::connect(opening->loadMoreOfMessage(messageID), opening, [] {});
    });
    connect(m_messages, &StoryChatMessageColumn::heightsChanged, this, [this] {
        // The content must have its new size before the view is placed: the scroll bar's maximum
        // comes from it, and a value beyond the old maximum would be cut off.
        fitContent();
        placeView();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // A movement made by placeView is not the reader's and must not replace the anchor. The
        // reader's own is noted before fillView, whose height changes may place the view again
        // from that anchor.
        if (!m_placing)
            noteScroll();
        // fillView may delete a row that holds the focus; the count tells focusNextPrevChild to
        // keep the focus in the view meanwhile.
        ++m_changing;
        m_messages->fillView();
        --m_changing;
    });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        // Following the end means moving along with each new maximum. An anchored view is placed
        // again on heightsChanged instead.
        if (m_followEnd)
            placeView();
    });
    for (auto signal : {&StoryChatWorkspaceState::messagesChanged, &StoryChatWorkspaceState::filmChanged,
             &StoryChatWorkspaceState::threadChanged, &StoryChatWorkspaceState::openingChanged,
             &StoryChatWorkspaceState::composerChanged, &StoryChatWorkspaceState::newFilmChanged,
             &StoryChatWorkspaceState::accountChanged})
        connect(&state, signal, this, &StoryChatTranscriptView::scheduleRefresh);
    if (StoryChatSendRoad *road = StoryChatSendRoad::of(state))
        connect(road, &StoryChatSendRoad::lastSentChanged, this, &StoryChatTranscriptView::scheduleRefresh);
    StoryChatSession *session = state.session();
    for (auto signal : {&StoryChatSession::pendingChanged, &StoryChatSession::runningChanged,
             &StoryChatSession::partialTextChanged, &StoryChatSession::errorChanged})
        connect(session, signal, this, &StoryChatTranscriptView::scheduleRefresh);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StoryChatTranscriptView::restyle);
    retranslate();
    restyle();
    refresh();
}

// Gives the handler for a message's offered answers, or an empty function when they cannot be sent
// now.
std::function<void(const QString &)> StoryChatTranscriptView::chooseFor(const StoryChatMessage &message) const
{
    // Only the newest director message is answered, and only while a text may go to the director.
    if (!m_state || !m_state->steps().sendMessage || !m_state->canSend())
        return {};
    if (storyChatAnsweringMessageID(m_state->messages()) != message.id)
        return {};
    // The handler is kept by a row and may be called much later, so it holds the state weakly and
    // checks it at the click.
    QPointer<StoryChatWorkspaceState> owner(m_state);
    return [owner](const QString &answer) {
        if (owner)
            owner->send(answer, StoryChatTextSource::button);
    };
}

void StoryChatTranscriptView::scheduleRefresh()
{
    // Coalesced, and never inside a button's own click (an answer's send changes the state it is drawn from).
    m_queuedRefresh.schedule();
}

bool StoryChatTranscriptView::focusNextPrevChild(bool next)
{
    // A focused button hidden or disabled by a change of the state hands its focus on, and the scroll area would
    // scroll to the widget that takes it: the view keeps the focus instead, and the reading place with it.
    if (m_changing > 0) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QScrollArea::focusNextPrevChild(next);
}

// Brings the whole view in line with the state. The steps from setMessages to placeView depend on
// each other: entries first, then the pending area, the content's size, the rows in view and last
// the scroll position.
void StoryChatTranscriptView::refresh()
{
    if (!m_state)
        return;
    // A count and not a flag, because the scroll handler raises it too and may run inside a
    // refresh.
    ++m_changing;
    const auto done = qScopeGuard([this] { --m_changing; });
    StoryChatWorkspaceState &state = *m_state;
    const bool film = state.selected().has_value();
    const std::optional<QString> thread = film ? std::optional(state.selected()->id) : std::nullopt;

    m_ideaControls->setVisible(film);
    m_ideaControls->setHeld(state.session()->pending().has_value());
    m_ideaDivider->setVisible(film);
    m_heading->setVisible(film);
    m_continue->setVisible(!film);
    const std::optional<DirectorBriefDraft> &draft = state.draft();
    m_draftIdea->setVisible(!film && draft.has_value());
    m_draftLine->setVisible(!film && draft.has_value());
    if (!film && draft) {
        m_draftIdea->setText(draft->idea);
        // 135 seconds are shown as 2 min 15 s; a draft without a length is shown as 0 min 0 s.
        const qint64 seconds = draft->seconds().value_or(0);
        m_draftLine->setText(mcp::fillFormat(storyChatText("%lld min %lld s · %@"),
            {QString::number(seconds / 60), QString::number(seconds % 60), draft->aspectRatio}));
    }
    m_earlier->setVisible(film && state.beforeID().has_value());
    m_earlier->setEnabled(!state.busy());
    m_empty->setVisible(film && state.messages().empty());

    // What the view showed before, to tell a page put in front from new messages at the end.
    QStringList ids;
    if (film) {
        for (const StoryChatMessage &message : state.messages())
            ids << message.id;
    }
    const bool otherThread = thread != m_shownThread;
    const bool grewAtEnd = !ids.isEmpty() && (m_shownIDs.isEmpty() || ids.last() != m_shownIDs.last());
    const bool countChanged = ids.size() != m_shownIDs.size();
    // From a, b to x, a, b the last id is unchanged, so a page put in front leaves the reading
    // place alone. From a, b to a, b, c both conditions hold and the view goes to the end, as it
    // does for another thread.
    if (otherThread || (film && countChanged && grewAtEnd))
        m_followEnd = true;
    m_shownThread = thread;
    // Set together with the column's messages below: noteScroll looks up the id of a row by its
    // index in this list, so the two must stay in the same order.
    m_shownIDs = ids;

    m_messages->setMessages(film ? state.messages() : std::vector<StoryChatMessage>{});
    m_messages->setVisible(m_messages->rowCount() > 0);
    m_messages->refreshRows();
    refreshPending();
    fitContent();
    m_messages->fillView();
    placeView();
}

// Renews what stands below the messages: the bubble of the text on its way, and under it either
// the director's partial answer or the typing dots. It uses m_state unchecked, so it is to be
// called from refresh, which has checked it.
void StoryChatTranscriptView::refreshPending()
{
    StoryChatWorkspaceState &state = *m_state;
    const std::optional<QString> thread = state.selected() ? std::optional(state.selected()->id) : std::nullopt;
    std::optional<PendingChatMessage> message = storyChatPendingBubbleMessage(state.quotingMessage(),
        state.quotingThreadID(), state.session()->pending(), state.session()->error(), thread);
    // Else the last text the session took, until the thread changes after its request ended.
    if (const StoryChatSendRoad *road = StoryChatSendRoad::of(state); !message && road && road->lastSent() && thread
        && road->lastSent()->first == *thread)
        message = road->lastSent()->second;
    // The session's request whose paid message was lost: its Retry is Check again (the same call, nothing new charged).
    if (message && !state.quotingMessage() && message->failure && state.session()->lostMessage())
        message->checkAgain = true;
    // An unchanged message keeps its bubble, so the partial text growing during an answer does not
    // rebuild it.
    if (message != m_shownPending) {
        // A bubble that appears, goes or belongs to another message takes the view to the end. If
        // the id stays and just its failure changes, the bubble is rebuilt and the reading place
        // kept.
        if (!m_shownPending || !message || m_shownPending->id != message->id)
            m_followEnd = true;
        delete m_bubble;
        m_bubble = nullptr;
        m_shownPending = message;
        if (message) {
            // Retry and buying credits belong to the send road; without it none shows.
            PendingChatBubbleActions actions;
            if (QPointer<StoryChatSendRoad> road = StoryChatSendRoad::of(state)) {
                actions.retry = [road] {
                    if (road)
                        road->retryPending();
                };
                // Copied into the action, because the local message is gone by the time the button
                // is clicked.
                const PendingChatMessage shown = *message;
                actions.buyCredits = [road, shown] {
                    if (road)
                        road->buyCreditsForPending(shown);
                };
                // A text that never reached the session can be taken back: its text returns to the composer.
                if (state.quotingMessage() && state.quotingMessage()->id == message->id) {
                    actions.discard = [road] {
                        if (road)
                            road->discardPending();
                    };
                }
            }
            m_bubble = new PendingChatBubble(*message, std::move(actions), m_pendingArea);
            m_bubble->setFontSize(13);
            // Position 0 keeps a rebuilt bubble above the partial answer or the dots, which may
            // already be in the column.
            m_pendingColumn->insertWidget(0, m_bubble);
        }
    }
    const QString &partial = state.session()->partialText();
    // A failed message waits for nothing, so it shows neither partial text nor dots.
    const bool waiting = message && !message->failure;
    if (waiting && !partial.isEmpty()) {
        // Made once per answer and then given the longer text each time.
        if (!m_partial) {
            m_partial = new StoryChatDirectorMessageText(promptBlockServices(state.model()), 14, m_pendingArea);
            m_partial->setContentsMargins(18, 18, 18, 18);
            m_pendingColumn->addWidget(m_partial);
        }
        m_partial->setContent(partial);
    } else {
        delete m_partial;
        m_partial = nullptr;
    }
    if (waiting && partial.isEmpty()) {
        if (!m_dotsRow) {
            m_dotsRow = new QWidget(m_pendingArea);
            auto *row = new QHBoxLayout(m_dotsRow);
            row->setContentsMargins(0, 0, 0, 0);
            m_dots = new TypingDots(m_dotsRow);
            row->addWidget(m_dots);
            row->addStretch(1);
            m_pendingColumn->addWidget(m_dotsRow);
        }
    } else {
        delete m_dotsRow;
        m_dotsRow = nullptr;
        // The dots are a child of the row and went with it, so this pointer has to be cleared too.
        m_dots = nullptr;
    }
    m_pendingArea->setVisible(message.has_value());
}

int StoryChatTranscriptView::columnTopInContent() const
{
    return m_messages->mapTo(m_content, QPoint(0, 0)).y();
}

// Sizes the content at once instead of waiting for the next layout event, so that the scroll range
// is right when placeView runs straight afterwards. It is at least as high as the view.
void StoryChatTranscriptView::fitContent()
{
    QLayout *layout = m_content->layout();
    layout->activate();
    const int width = viewport()->width();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->totalMinimumSize().height();
    const QSize size(width, std::max(viewport()->height(), height));
    if (m_content->size() != size)
        m_content->resize(size);
    // Places the children at the new size, since columnTopInContent reads their positions.
    layout->activate();
}

// Remembers where the reader is: whether at the end, and which message is the first one still
// visible at the top.
void StoryChatTranscriptView::noteScroll()
{
    QScrollBar *bar = verticalScrollBar();
    // With a maximum of 1000, values from 992 on count as the end. Contents that fit the view have
    // a maximum of 0 and count as the end too.
    m_followEnd = bar->value() >= bar->maximum() - kEndSlack;
    m_anchor.reset();
    const int viewTop = bar->value() - columnTopInContent();
    for (qsizetype index = 0; index < m_messages->rowCount(); ++index) {
        const int top = m_messages->rowTop(index);
        // The first row whose lower edge lies below the view's top. With the view's top at 300 in
        // the column, a row from 250 to 350 is taken with the offset -50.
        if (top + m_messages->rowHeight(index) > viewTop) {
            m_anchor = Anchor{m_shownIDs.value(index), top - viewTop};
            break;
        }
    }
}

// Puts the view back at the end or at its anchor after sizes have changed.
void StoryChatTranscriptView::placeView()
{
    // Setting the value fills rows through the scroll bar's signal, and that may report new
    // heights and come back here; the inner call must not start another placement.
    if (m_placing)
        return;
    m_placing = true;
    QScrollBar *bar = verticalScrollBar();
    if (m_followEnd) {
        bar->setValue(bar->maximum());
    } else if (m_anchor) {
        // Undoes noteScroll's sum: if the row noted with -50 has moved to 650 and the column
        // begins at 200, the value becomes 200 + 650 + 50 = 900 and the row stands where it stood.
        // If the message is gone, the view is not moved.
        if (const std::optional<qsizetype> index = m_messages->indexOf(m_anchor->messageID))
            bar->setValue(columnTopInContent() + m_messages->rowTop(*index) - m_anchor->offset);
    }
    // Cleared before filling, so that heights changed by rows built at the new place lead to
    // another placement.
    m_placing = false;
    m_messages->fillView();
    // Without an anchor there would be nothing to hold on to at the next change, so the present
    // place is noted.
    if (!m_followEnd && !m_anchor)
        noteScroll();
}

void StoryChatTranscriptView::retranslate()
{
    m_heading->setText(storyChatText("Chat with your director"));
    m_continue->setText(storyChatText("Continue your story"));
    m_earlier->setText(storyChatText("Earlier messages"));
    m_empty->setText(storyChatText("No messages in this chat yet."));
}

void StoryChatTranscriptView::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    fillStoryChatBackground(m_content, namedColor(NamedColor::appBackground, scheme));
    viewport()->setAutoFillBackground(false);
    // The frame is null when the state has no director assignment; otherwise the constructor made
    // it as a SurfaceFrame, which is what this cast relies on.
    if (auto *frame = static_cast<SurfaceFrame *>(m_cardFrame))
        frame->setColour(surfaceColour(scheme));
    setStoryChatTextColour(m_heading, primaryColor(scheme));
    setStoryChatTextColour(m_continue, primaryColor(scheme));
    setStoryChatTextColour(m_draftIdea, primaryColor(scheme));
    setStoryChatTextColour(m_draftLine, namedColor(NamedColor::appCoral, scheme));
    setStoryChatTextColour(m_empty, secondaryColor(scheme));
}

void StoryChatTranscriptView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The new width is passed on first, because rows are built and measured at the column's width
    // and the scroll position depends on their heights.
    fitContent();
    m_messages->fillView();
    placeView();
}

void StoryChatTranscriptView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The draft's length line and the texts of the rows are filled by refresh and not by
        // retranslate, so both have to run.
        refresh();
    }
    QScrollArea::changeEvent(event);
}

} // namespace tessary
