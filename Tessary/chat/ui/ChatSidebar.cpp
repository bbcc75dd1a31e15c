/*
 * Draws the column of chats from the controller's state and sends the person's clicks and typing
 * back to it. Almost nothing is patched in place: when the controller reports a changed list or
 * thread, rebuild() throws the rows away and makes new ones, carrying the keyboard focus and an
 * open row menu across by chat id. A row knows just its own summary and a callback that fills its
 * menu, so the actions live in the sidebar. A waiting deletion also goes onto the window's undo
 * stack as a command that removes itself when the deletion is sent.
 */
#include "Tessary/chat/ui/ChatSidebar.h"

#include "Tessary/chat/screen/ChatSidebarRules.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/FieldClearButton.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/PopoverAccessibility.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/ToolbarGlyphButton.h"
#include "Tessary/ui/VerticalScrollArea.h"
#include "Tessary/ui/WindowUndo.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QUndoStack>
#include <QVBoxLayout>

namespace tessary::GeneralChat {

namespace {

// Shared by the chat rows, the placeholder bars, the waiting-deletion row and the load-failure
// row, so that swapping one for another keeps the same line height.
constexpr int kRowHeight = 32;
constexpr int kRowInset = 10;
constexpr int kMoreSize = 22;
// The placeholder bars' widths before the first load.
constexpr int kSkeletonWidths[] = {170, 130, 190, 150, 120, 180, 140};

// The plain-text format is set before the text because chat titles and error messages pass through
// here; a title such as "<b>x</b>" is shown as typed instead of being read as markup.
QLabel *sidebarLabel(const QString &text, qreal px, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(uiFont(px, weight));
    return label;
}

// The undo of a waiting deletion in the window's Edit menu. Pushed after the deletion began, so its first redo
// does nothing; undoing takes the deletion back once and leaves no redo. Once the deletion is sent it is
// withdrawn, whether or not the sidebar that offered it is still there.
class ChatDeletionUndo final : public QUndoCommand {
public:
    ChatDeletionUndo(const QString &text, QPointer<GeneralChatController> controller)
        : QUndoCommand(text), m_controller(std::move(controller))
    {
    }
    // The connection's context object is the stack, which can outlive this command, and its lambda
    // holds a bare this. Without the disconnect, a later deletionSent would call into a deleted
    // command.
    ~ChatDeletionUndo() override { QObject::disconnect(m_sent); }
    // Call it after the command was pushed: the handler withdraws the command from this stack, so
    // it has to be on it by then.
    void followSending(QUndoStack *stack, const QString &chatID)
    {
        if (!m_controller)
            return;
        m_sent = QObject::connect(m_controller, &GeneralChatController::deletionSent, stack,
            [this, stack, chatID](const QString &sent) {
                // The signal carries the id of the chat that was sent; a command for another chat
                // stays where it is.
                if (sent != chatID)
                    return;
                // Has to come before the withdrawal, since m_sent is a member and may be gone
                // afterwards.
                QObject::disconnect(m_sent);
                withdrawUndo(*stack, *this); // may delete this command
            });
    }
    void undo() override
    {
        if (m_controller)
            (void)m_controller->undoPendingDelete();
        // QUndoStack looks at this flag once undo() returns and deletes an obsolete command
        // instead of keeping it for redo. It is set even when the controller is gone, so a dead
        // entry does not linger.
        setObsolete(true);
    }
    // QUndoStack::push() calls redo() at once. The base version would run child commands; here
    // there is nothing to run.
    void redo() override {}

private:
    QPointer<GeneralChatController> m_controller;
    QMetaObject::Connection m_sent;
};

// A bar of the placeholder list.
class SkeletonBar final : public QWidget {
public:
    SkeletonBar(int width, QWidget *parent) : QWidget(parent), m_width(width) { setFixedHeight(kRowHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        // The fill is the text colour at a low opacity, so it follows the palette in light and
        // dark schemes.
        fill.setAlphaF(0.06f);
        QPainterPath bar;
        // In a row 32 high the bar is 12 high and starts at y = 10. Its width gives way to the
        // inset on both sides: a 170 bar stays 170 in a widget 200 wide, but becomes 140 in one
        // 160 wide. The radius of 6 is half the height, which makes the ends round.
        bar.addRoundedRect(QRectF(kRowInset, (height() - 12) / 2.0, std::min(m_width, width() - 2 * kRowInset), 12), 6, 6);
        painter.fillPath(bar, fill);
    }

private:
    int m_width;
};

} // namespace

// --- ChatSidebarRow ---

ChatSidebarRow::ChatSidebarRow(Summary chat, bool open, std::function<void(QMenu &)> fillMenu, QWidget *parent)
    : QAbstractButton(parent), m_chat(std::move(chat)), m_open(open), m_fillMenu(std::move(fillMenu))
{
    setObjectName(QStringLiteral("chat.sidebar.row.") + m_chat.id);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setText(m_chat.title);
    setToolTip(m_chat.title);
    setAccessibleName(m_chat.title);
    // Fixed vertically, so the layout keeps the height from sizeHint(); the 200 given there is
    // just a preferred width, and the row stretches with the list.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_more = new TessaryButton(ButtonKind::compactIcon, this);
    m_more->setObjectName(QStringLiteral("chat.sidebar.more.") + m_chat.id);
    m_more->setIcon(symbolIcon(QStringLiteral("ellipsis")));
    m_more->setFixedSize(kMoreSize, kMoreSize);
    // Keeps the keyboard focus on the row: a click on the button does not take it, and Tab stops
    // once per chat. The keyboard reaches the same menu through contextMenuEvent().
    m_more->setFocusPolicy(Qt::NoFocus);
    followMenuButton(m_more);
    // The menu is made anew for each click, so m_fillMenu runs every time.
    connect(m_more, &QAbstractButton::clicked, this, [this] { showButtonMenu(m_more, makeMenu()); });
    updateMore();
}

QAbstractButton *ChatSidebarRow::moreButton() const
{
    return m_more;
}

QSize ChatSidebarRow::sizeHint() const
{
    return {200, kRowHeight};
}

void ChatSidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Filled for the pointer and the focus too, since the base class's painting is not called and
    // nothing else would mark a focused row.
    if (m_open || m_hovering || hasFocus()) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        painter.fillPath(fill, namedColor(NamedColor::railHighlight));
    }
    painter.setFont(uiFont(13, m_open ? QFont::DemiBold : QFont::Normal));
    painter.setPen(palette().color(QPalette::WindowText));
    // The title ends where the button begins. In a row 200 wide the button sits at x = 173, so the
    // text runs from 10 to 169; with the button hidden it runs to 190. Hence a change of the
    // button's visibility needs a repaint.
    const int right = m_more->isVisible() ? m_more->x() - 4 : width() - kRowInset;
    // In a very narrow row the right edge can fall left of the inset; the width is then 0, not
    // negative.
    const QRect textRect(kRowInset, 0, std::max(0, right - kRowInset), height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(m_chat.title, Qt::ElideRight, textRect.width()));
}

void ChatSidebarRow::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    updateMore();
}

void ChatSidebarRow::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    updateMore();
}

void ChatSidebarRow::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    updateMore();
}

void ChatSidebarRow::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    // Qt has already moved the focus when it sends this event, so hasFocus() inside updateMore()
    // gives the new answer.
    updateMore();
}

void ChatSidebarRow::contextMenuEvent(QContextMenuEvent *event)
{
    // Without a mouse there is no meaningful pointer position, so the menu opens at the row's
    // lower left corner.
    showMenuAt(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(rect().bottomLeft()));
}

void ChatSidebarRow::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // Five pixels from the right edge and centred: at 200 by 32 the button goes to (173, 5). It is
    // not in a layout, so this is what places it.
    m_more->move(width() - kMoreSize - 5, (height() - kMoreSize) / 2);
}

QMenu *ChatSidebarRow::makeMenu()
{
    // The list makes its rows again while the menu is open: the menu is the list's, not this row's.
    QMenu *menu = makeItemMenu(parentWidget() ? parentWidget() : this, QStringLiteral("chat.sidebar.menu"));
    if (m_fillMenu)
        m_fillMenu(*menu);
    return menu;
}

void ChatSidebarRow::showMenuAt(const QPoint &global)
{
    showItemMenu(makeMenu(), global);
}

void ChatSidebarRow::takeOpenMenu(QMenu *menu)
{
    passShownMenu(menu, m_more);
    // The button may be showing just because of this menu, so its visibility is worked out again
    // when the menu hides. afterMenuEvent() wraps the update instead of it running directly in the
    // signal.
    connect(menu, &QMenu::aboutToHide, this, [this] { afterMenuEvent(this, [this] { updateMore(); }); });
    // A new row has had no enter event and starts with m_hovering false; the handed-over menu is
    // what can keep its button on view.
    updateMore();
}

void ChatSidebarRow::updateMore()
{
    // An open menu counts as a fourth reason to show the button, because the pointer leaves the
    // row to reach the menu's items. The repaint follows since both the highlight and the title's
    // width depend on the same states.
    m_more->setVisible(m_open || m_hovering || hasFocus() || menuShownBy(m_more));
    update();
}

// --- ChatSidebar ---

ChatSidebar::ChatSidebar(GeneralChatController *controller, AppModel *model, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_model(model)
{
    setObjectName(QStringLiteral("chat.sidebar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 10, 6, 6);
    column->setSpacing(4);

    // Home beside New chat: the way back to the home screen, shown once the program gives one.
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);
    m_home = new ToolbarGlyphButton(QStringLiteral("house"), this);
    m_home->setObjectName(QStringLiteral("generalChat.home"));
    m_home->hide();
    connect(m_home, &QAbstractButton::clicked, this, [this] {
        if (m_goHome)
            m_goHome();
    });
    top->addWidget(m_home);
    m_newChat = new TessaryButton(ButtonKind::secondary, this);
    m_newChat->setObjectName(QStringLiteral("generalChat.newChat"));
    m_newChat->setIcon(symbolIcon(QStringLiteral("plus")));
    top->addWidget(m_newChat, 1);
    column->addLayout(top);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("generalChat.search"));
    showClearButton(*m_search);
    m_searchIcon = m_search->addAction(symbolIcon(QStringLiteral("magnifyingglass")), QLineEdit::LeadingPosition);
    column->addWidget(m_search);

    // The waiting deletion.
    m_pendingRow = new QWidget(this);
    m_pendingRow->setObjectName(QStringLiteral("chat.sidebar.pendingDelete"));
    auto *pending = new QHBoxLayout(m_pendingRow);
    pending->setContentsMargins(kRowInset, 0, kRowInset, 0);
    pending->setSpacing(8);
    m_pendingText = sidebarLabel(QString(), 12, QFont::Normal, m_pendingRow);
    // An explicit minimum replaces the label's own, which is as wide as its text; a long chat
    // title is then cut off instead of forcing the column wider.
    m_pendingText->setMinimumWidth(40);
    m_undo = new TessaryButton(ButtonKind::quiet, m_pendingRow);
    m_undo->setObjectName(QStringLiteral("chat.sidebar.undo"));
    pending->addWidget(m_pendingText, 1);
    pending->addWidget(m_undo);
    m_pendingRow->setFixedHeight(kRowHeight);
    column->addWidget(m_pendingRow);

    // The last failed change, with its retry.
    m_errorRow = new QWidget(this);
    m_errorRow->setObjectName(QStringLiteral("chat.sidebar.failure"));
    auto *failure = new QHBoxLayout(m_errorRow);
    failure->setContentsMargins(kRowInset, 0, kRowInset, 0);
    failure->setSpacing(8);
    m_errorText = sidebarLabel(QString(), 12, QFont::Normal, m_errorRow);
    // Error texts may take several lines, so this row, unlike the waiting-deletion row, gets no
    // fixed height.
    m_errorText->setWordWrap(true);
    m_errorText->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral)));
    m_retry = new TessaryButton(ButtonKind::quiet, m_errorRow);
    m_retry->setObjectName(QStringLiteral("chat.sidebar.retry"));
    failure->addWidget(m_errorText, 1);
    failure->addWidget(m_retry);
    column->addWidget(m_errorRow);

    m_scroll = makeVerticalScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("generalChat.chats"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget(m_scroll);
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(1);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);

    // Comes after all the widgets are made, because it writes to them without checking for null.
    retranslate();
    if (!m_controller) {
        // retranslate() rebuilds just when there is a controller. This call hides the deletion and
        // failure rows, which would otherwise stand there empty.
        rebuild();
        return;
    }
    GeneralChatController *state = m_controller;
    connect(m_newChat, &QPushButton::clicked, state, &GeneralChatController::startNewChat);
    // The search text goes one way, from the field to the controller; rebuild() never writes to
    // the field, so typing is not disturbed when results arrive.
    connect(m_search, &QLineEdit::textChanged, state, &GeneralChatController::setQuery);
    connect(m_undo, &QPushButton::clicked, state, [state] { (void)state->undoPendingDelete(); });
    connect(m_retry, &QPushButton::clicked, state, &GeneralChatController::retryLast);
    connect(state, &GeneralChatController::listChanged, this, &ChatSidebar::rebuild);
    // The open chat is part of what a row draws, so a change of thread needs new rows even if the
    // list stayed the same.
    connect(state, &GeneralChatController::threadChanged, this, &ChatSidebar::rebuild);
    connect(state, &GeneralChatController::deletionPending, this, &ChatSidebar::offerUndo);
    rebuild();
}

QAbstractButton *ChatSidebar::homeButton() const
{
    return m_home;
}

void ChatSidebar::setGoHome(std::function<void()> goHome)
{
    m_goHome = std::move(goHome);
    // Passing an empty function hides the button again.
    m_home->setVisible(bool(m_goHome));
}

ChatSidebar::~ChatSidebar()
{
    // The base destructor would break these connections too, but after this class's members are
    // gone. Ending them first means no controller signal can start a rebuild during the teardown.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
}

// The key is the English text itself, so without a model the sidebar still reads properly, in
// English.
QString ChatSidebar::text(const char *key) const
{
    const QString raw = QString::fromUtf8(key);
    return m_model ? m_model->localized(raw) : raw;
}

void ChatSidebar::retranslate()
{
    m_newChat->setText(text("New chat"));
    m_home->setToolTip(text("Home"));
    m_home->setAccessibleName(text("Home"));
    m_newChat->setToolTip(text("New chat · Ctrl+N"));
    m_search->setPlaceholderText(text("Search"));
    m_search->setAccessibleName(text("Search"));
    // The field's icon is a button of its own to a screen reader.
    m_searchIcon->setText(text("Search"));
    m_search->setToolTip(text("Search chats by title and text · Ctrl+F"));
    m_undo->setText(text("Undo"));
    m_retry->setText(text("Retry"));
    // Section titles, row button names, "Show more" and the deletion text are written in
    // rebuild(), so a new language reaches them through it.
    if (m_controller)
        rebuild();
}

void ChatSidebar::fillMenu(QMenu &menu, const Summary &chat)
{
    // The choices below use this pointer without a check of their own. They rely on listed
    // answering nothing once the controller is gone, and on forListedItem() then not running them.
    const QPointer<GeneralChatController> controller = m_controller;
    // Each choice acts on the chat as the list holds it when chosen, nothing once it left the list.
    const auto listed = [controller, id = chat.id]() -> std::optional<Summary> {
        if (!controller)
            return std::nullopt;
        const std::vector<Summary> &chats = controller->chats();
        // Looked up by id, so a chat renamed or pinned since the menu was filled is handed over
        // with its current values, not those copied into the row.
        const auto found = std::find_if(chats.begin(), chats.end(), [&](const Summary &each) { return each.id == id; });
        return found == chats.end() ? std::nullopt : std::optional(*found);
    };
    QAction *pin = menu.addAction(text(chat.pinned ? "Unpin" : "Pin"));
    pin->setObjectName(QStringLiteral("chat.menu.pin"));
    connect(pin, &QAction::triggered, this,
        forListedItem(this, listed, [controller](const Summary &now) { controller->togglePin(now); }));
    QAction *rename = menu.addAction(text("Rename…"));
    rename->setObjectName(QStringLiteral("chat.menu.rename"));
    connect(rename, &QAction::triggered, this,
        forListedItem(this, listed, [controller](const Summary &now) { controller->beginRename(now); }));
    menu.addSeparator();
    QAction *remove = menu.addAction(text("Delete"));
    remove->setObjectName(QStringLiteral("chat.menu.delete"));
    connect(remove, &QAction::triggered, this,
        forListedItem(this, listed, [controller](const Summary &now) { controller->requestDelete(now); }));
}

QStringList ChatSidebar::sectionTitles() const
{
    QStringList titles;
    // Widgets of an earlier build are hidden until they go.
    for (const QLabel *label : m_list->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        // isHidden(), unlike isVisible(), does not count a label as hidden merely because the
        // sidebar or its window is off the screen.
        if (!label->isHidden() && label->objectName().startsWith(QLatin1String("chat.sidebar.section.")))
            titles.append(label->text());
    }
    return titles;
}

QList<ChatSidebarRow *> ChatSidebar::rows() const
{
    QList<ChatSidebarRow *> shown;
    // Children come in the order they were made, and rebuild() makes the rows from top to bottom,
    // so this is also their order on screen.
    for (ChatSidebarRow *row : m_list->findChildren<ChatSidebarRow *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!row->isHidden())
            shown.append(row);
    }
    return shown;
}

void ChatSidebar::rebuild()
{
    // What had the focus comes back to the same chat's new row.
    QString focusedChat;
    // Must be read before the old rows are hidden below, because hiding a focused widget moves the
    // focus away.
    if (auto *row = qobject_cast<ChatSidebarRow *>(focusWidget()); row && row->parentWidget() == m_list)
        focusedChat = row->chat().id;
    // A row's menu open now goes on with the same chat's new row.
    QMenu *openMenu = nullptr;
    QString menuChat;
    // makeMenu() gives row menus the list as parent, so they are found here as direct children.
    // The button a menu is shown for leads to its row, and the row to the chat id.
    for (QMenu *menu : m_list->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly)) {
        QAbstractButton *shownFor = menuShownFor(menu);
        if (auto *row = shownFor ? qobject_cast<ChatSidebarRow *>(shownFor->parentWidget()) : nullptr) {
            openMenu = menu;
            menuChat = row->chat().id;
        }
    }
    // Menus are not in the layout and so survive this loop. A rebuild can be set off by a click on
    // one of these very rows, so the widgets are hidden now and deleted later, once their signal
    // has returned. The layout items are different: takeAt() hands over ownership of the item,
    // which is deleted at once.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const GeneralChatController *state = m_controller;
    const std::optional<Summary> pending = state ? state->pendingDelete() : std::nullopt;
    m_pendingRow->setVisible(pending.has_value());
    if (pending)
        m_pendingText->setText(text("Deleted “%1”").arg(pending->title));
    // An error that cannot be retried is not shown in this row, as its button would have nothing
    // to do.
    const bool failed = state && state->error() && state->canRetry();
    m_errorRow->setVisible(failed);
    if (failed)
        m_errorText->setText(*state->error());
    if (!state) {
        m_listLayout->addStretch(1);
        return;
    }

    // A failed load takes the list's place just when there are no chats to show; with chats
    // already held, they stay. Being tested first, the failure also wins over the placeholder
    // bars.
    if (state->listFailed() && state->chats().empty()) {
        auto *row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("chat.sidebar.listFailure"));
        row->setFixedHeight(kRowHeight);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(kRowInset, 0, kRowInset, 0);
        QLabel *label = sidebarLabel(text("Couldn't load"), 12, QFont::Normal, row);
        label->setStyleSheet(textColorRule(namedColor(NamedColor::appMutedText)));
        auto *retry = new TessaryButton(ButtonKind::quiet, text("Retry"), row);
        retry->setObjectName(QStringLiteral("chat.sidebar.listRetry"));
        connect(retry, &QPushButton::clicked, m_controller, &GeneralChatController::retryLoading);
        layout->addWidget(label);
        layout->addStretch(1);
        layout->addWidget(retry);
        m_listLayout->addWidget(row);
    } else if (!state->loadedChats() && state->chats().empty()) {
        for (const int width : kSkeletonWidths)
            m_listLayout->addWidget(new SkeletonBar(width, m_list));
    }

    const std::vector<Summary> shown =
        visibleChats(state->chats(), state->query(), state->listedQuery(), pending ? std::optional(pending->id) : std::nullopt);
    // With no chat selected this is empty and equals no id, so no row is drawn as open.
    const std::optional<QString> openID = state->selected() ? std::optional(state->selected()->id) : std::nullopt;
    ChatSidebarRow *focusRow = nullptr;
    for (const SummaryGroup &group : groupedSummaries(shown, state->now())) {
        // group.title is the untranslated key. The label shows its translation, while the object
        // name below keeps the key and so stays the same in every language.
        QLabel *title = sidebarLabel(text(group.title.toUtf8().constData()), 11, QFont::DemiBold, m_list);
        title->setObjectName(QStringLiteral("chat.sidebar.section.") + group.title);
        title->setContentsMargins(kRowInset, 12, kRowInset, 3);
        title->setStyleSheet(textColorRule(namedColor(NamedColor::appMutedText)));
        m_listLayout->addWidget(title);
        for (const Summary &chat : group.chats) {
            // The chat is captured by value, in the menu callback as in the click handler, because
            // shown and its groups end with this call while the row lives on.
            auto *row = new ChatSidebarRow(chat, openID == chat.id,
                [this, chat](QMenu &menu) { fillMenu(menu, chat); }, m_list);
            // The title is part of the name, so a screen reader can tell the buttons of different
            // rows apart.
            setControlName(*row->moreButton(), text("More actions for %1").arg(chat.title));
            connect(row, &QAbstractButton::clicked, m_controller, [controller = m_controller, chat] {
                if (controller)
                    controller->requestOpen(chat);
            });
            if (chat.id == focusedChat)
                focusRow = row;
            // If the chat has left the list no row takes the menu over. It may stay open, but its
            // choices then find no listed chat.
            if (openMenu && chat.id == menuChat)
                row->takeOpenMenu(openMenu);
            m_listLayout->addWidget(row);
        }
    }
    if (state->nextOffset()) {
        auto *more = new TessaryButton(ButtonKind::quiet, text("Show more"), m_list);
        more->setObjectName(QStringLiteral("chat.sidebar.showMore"));
        connect(more, &QPushButton::clicked, m_controller, &GeneralChatController::requestMoreChats);
        m_listLayout->addWidget(more);
    }
    // Takes up the spare height, so a short list stays packed at the top instead of spreading out.
    m_listLayout->addStretch(1);
    // Null when the focused chat is no longer listed; the focus is then left as it is. It is set
    // last, when the row is in the layout.
    if (focusRow)
        focusRow->setFocus();
}

void ChatSidebar::offerUndo(const Summary &chat)
{
    QUndoStack *stack = windowUndoStack(this);
    // Without a stack the Edit menu gets no entry, but the sidebar's own "Undo" still works, as it
    // calls the controller directly.
    if (!stack)
        return;
    auto *command = new ChatDeletionUndo(text("Delete Chat"), m_controller);
    // The stack owns the command from here on.
    stack->push(command);
    command->followSending(stack, chat.id);
}

} // namespace tessary::GeneralChat
