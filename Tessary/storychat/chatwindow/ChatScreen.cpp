/*
 * Draws the chat window: a sidebar with search, "New chat" and the thread list, next to the open
 * conversation or an empty state. What is shown is read from one ChatScreenState; clicks and menu
 * choices call that state, and its signals lead back to rebuildList() and refreshConversation().
 * The list is not patched in place: a rebuild discards the rows and makes new ones, then restores
 * the scroll position and the keyboard focus. Longer lists arrive in pages, asked for by
 * maybeLoadMoreThreads() when the "Loading more…" row comes into view. Callbacks that can outlive
 * a row, a menu or the rename sheet hold copies of the thread and guarded pointers.
 */
#include "Tessary/storychat/chatwindow/ChatScreen.h"

#include "Tessary/chat/ui/MarkdownView.h"
#include "Tessary/chat/ui/PromptBlock.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/chatwindow/ChatComposer.h"
#include "Tessary/storychat/chatwindow/ChatConversationView.h"
#include "Tessary/storychat/chatwindow/ChatScreenRules.h"
#include "Tessary/storychat/chatwindow/ChatScreenState.h"
#include "Tessary/storychat/workspace/StoryChatDirectorMessageText.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/FieldClearButton.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoroTask>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

// The film screen's text colour, and a field's placeholder in it at 60 %.
void setTextColour(QWidget *label, const QColor &colour)
{
    setStoryChatTextColour(label, colour);
    // The palette is copied only after the call above, so what that call set is kept and just the
    // placeholder colour is added.
    QPalette palette = label->palette();
    palette.setColor(QPalette::PlaceholderText, withOpacity(colour, 0.6));
    label->setPalette(palette);
}

// Sets both Window and Base because plain widgets paint their background with the first and a line
// edit with the second; one helper then serves the panels and the search field.
void fill(QWidget *widget, const QColor &colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}

// A plain button whose whole rectangle is its label: the archived block's header.
class PlainRowButton final : public QAbstractButton {
public:
    PlainRowButton(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    void setSymbol(QString symbol) { m_symbol = std::move(symbol); update(); }
    // The width is only a hint that the list's layout may stretch; rebuildList() fixes the height
    // at 36, which overrides the 32 here.
    [[nodiscard]] QSize sizeHint() const override { return {kSidebarRowWidth, 32}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ColorScheme scheme = currentColorScheme();
        const QColor colour = secondaryColor(scheme);
        QFont font = uiFont(10, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        painter.setFont(font);
        painter.setPen(colour);
        // The larger top inset sets the label low, apart from the rows above. At the fixed height
        // of 36 the text area runs from y 14 to 31, its centre is 22, and the 8 px chevron starts
        // at 22 - 4 = 18.
        const QRect area = rect().adjusted(12, 14, -12, -4);
        const QString label = text().toUpper();
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, label);
        // Measured with the same font, letter spacing included, and on the upper-case text that is
        // drawn; otherwise the chevron would not sit 6 px after the last letter.
        const int advance = QFontMetrics(font).horizontalAdvance(label);
        if (std::optional<QImage> glyph = symbolPicture(m_symbol, colour, 8))
            painter.drawImage(QPoint(area.left() + advance + 6, area.center().y() - 4), *glyph);
        // This paintEvent replaces the base class's drawing entirely, so keyboard focus is visible
        // only through this ring.
        if (hasFocus()) {
            painter.setPen(QPen(namedColor(NamedColor::appAccent, scheme), 1));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
        }
    }

private:
    static constexpr int kSidebarRowWidth = 240;
    QString m_symbol;
};

QLabel *sectionHeader(const QString &title, QWidget *parent)
{
    auto *label = new QLabel(title.toUpper(), parent);
    label->setObjectName(QStringLiteral("chatScreen.section"));
    QFont font = uiFont(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    label->setContentsMargins(12, 10, 12, 4);
    // The label shows the title in upper case, so the original spelling is kept as a property for
    // sectionTitles() to return.
    label->setProperty("sectionTitle", title);
    setTextColour(label, secondaryColor(currentColorScheme()));
    return label;
}

} // namespace

// The row holds a copy of the thread and of its open and pinned flags and does not follow later
// changes; rebuildList() replaces the row instead. The menu's content comes from the callback, so
// the row needs no knowledge of the screen.
ChatThreadRow::ChatThreadRow(ChatThread thread, bool open, bool pinned, std::function<void(QMenu &)> fillMenu,
    QWidget *parent)
    : QAbstractButton(parent)
    , m_thread(std::move(thread))
    , m_open(open)
    , m_pinned(pinned)
    , m_fillMenu(std::move(fillMenu))
{
    setObjectName(QStringLiteral("chatScreen.thread"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setText(m_thread.displayTitle());
    setAccessibleName(m_thread.displayTitle());
    if (m_thread.filmID)
        setToolTip(storyChatText("This chat belongs to a film"));
    // A thread with a last message gets a second line and 42 px, one without gets 32 px.
    // sizeHint() gives the same heights, so change both together.
    setFixedHeight(m_thread.lastMessage ? 42 : 32);
}

QSize ChatThreadRow::sizeHint() const
{
    return {200, m_thread.lastMessage ? 42 : 32};
}

void ChatThreadRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = currentColorScheme();
    // Half a pixel is taken off each side so that the edges run through pixel centres; with
    // antialiasing on, a 1 px line would otherwise blur over two pixels.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_open || underMouse()) {
        QPainterPath shape;
        shape.addRoundedRect(area, 7, 7);
        // The open row's tint (7 %) wins over the hover tint (4 %), so pointing at the open row
        // does not change it.
        painter.fillPath(shape, withOpacity(primaryColor(scheme), m_open ? 0.07 : 0.04));
    }
    if (hasFocus()) {
        painter.setPen(QPen(namedColor(NamedColor::appAccent, scheme), 1));
        painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), 7, 7);
    }
    // left and right close in on the text as glyphs take their place. In a row 200 px wide with
    // both a film and a pin, left goes from 10 to 28 and right from 190 to 177, which leaves 149
    // px for the title.
    int left = 10;
    int right = width() - 10;
    const QColor secondary = secondaryColor(scheme);
    if (m_thread.filmID) {
        if (std::optional<QImage> glyph = symbolPicture(QStringLiteral("film"), secondary, 10))
            painter.drawImage(QPoint(left, height() / 2 - 5), *glyph);
        // The space is taken even when no glyph picture could be made, so the titles of film
        // threads stay aligned with one another.
        left += 18;
    }
    if (m_pinned) {
        if (std::optional<QImage> glyph = symbolPicture(QStringLiteral("pin.fill"), secondary, 9))
            painter.drawImage(QPoint(right - 9, height() / 2 - 4), *glyph);
        right -= 9 + 4;
    }
    // In a very narrow row the glyphs can use up all the room; the lower bound keeps the width
    // given to the eliding and the text rectangles from going negative.
    const int width = std::max(0, right - left);
    const QFont titleFont = uiFont(12.5);
    painter.setFont(titleFont);
    painter.setPen(primaryColor(scheme));
    const QFontMetrics titleMetrics(titleFont);
    const QString title = titleMetrics.elidedText(m_thread.displayTitle(), Qt::ElideRight, width);
    if (!m_thread.lastMessage) {
        painter.drawText(QRect(left, 0, width, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        return;
    }
    const QFont previewFont = uiFont(10.5);
    const QFontMetrics previewMetrics(previewFont);
    // Title and preview are centred as one block with a 2 px gap. With line heights of 15 and 13
    // the block is 30 px, and in a 42 px row it starts at y 6.
    const int block = titleMetrics.height() + 2 + previewMetrics.height();
    const int top = (height() - block) / 2;
    painter.drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(previewFont);
    painter.setPen(secondary);
    // Line breaks and runs of spaces become single spaces, so a message of several paragraphs
    // still fits the single preview line.
    const QString preview = m_thread.lastMessage->simplified();
    painter.drawText(QRect(left, top + titleMetrics.height() + 2, width, previewMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, previewMetrics.elidedText(preview, Qt::ElideRight, width));
}

// Builds a fresh menu for each request, so its entries reflect the state at that moment. A row
// made without a callback shows no menu.
void ChatThreadRow::showMenuAt(const QPoint &global)
{
    if (!m_fillMenu)
        return;
    // The list makes its rows again on every change (the menu's own Pin included): the menu is the list's.
    QMenu *menu = makeItemMenu(parentWidget() ? parentWidget() : this, QStringLiteral("chatScreen.menu"));
    m_fillMenu(*menu);
    showItemMenu(menu, global);
}

void ChatThreadRow::contextMenuEvent(QContextMenuEvent *event)
{
    showMenuAt(event->globalPos());
    event->accept();
}

void ChatThreadRow::keyPressEvent(QKeyEvent *event)
{
    // The base class does not click on Return or Enter, so they are handled here to open the
    // thread from the keyboard; other keys, such as Space, keep the base behaviour.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Uses the program's own picture services; the other constructor takes them from the caller and
// does all the building.
ChatScreen::ChatScreen(ChatScreenState *state, bool ownShortcuts, QWidget *parent)
    : ChatScreen(state, ownShortcuts, ChatPictureServices::program(), parent)
{
}

ChatScreen::ChatScreen(ChatScreenState *state, bool ownShortcuts, const ChatPictureServices &pictures, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("chatScreen"));
    // The screen becomes the state's owner, so the state is destroyed with it. It must not be null
    // here, since the constructor uses it without a check; later callbacks do check it.
    m_state->setParent(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The sidebar: search and New chat over the thread list.
    m_sidebar = new QWidget(this);
    m_sidebar->setObjectName(QStringLiteral("chatScreen.sidebar"));
    m_sidebar->setFixedWidth(kSidebarWidth);
    auto *sideColumn = new QVBoxLayout(m_sidebar);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(10, 10, 10, 10);
    header->setSpacing(8);
    m_search = new QLineEdit(m_sidebar);
    m_search->setObjectName(QStringLiteral("chatScreen.search"));
    m_search->setFont(uiFont(12));
    m_search->setFixedHeight(32);
    showClearButton(*m_search);
    // The action is kept because its text is what a screen reader announces, and changeEvent()
    // sets it again when the language changes.
    m_searchIcon = m_search->addAction(symbolIcon(QStringLiteral("magnifyingglass"), SymbolTone::secondary),
        QLineEdit::LeadingPosition);
    header->addWidget(m_search, 1);
    m_newChat = new TessaryButton(ButtonKind::compactIcon, m_sidebar);
    m_newChat->setObjectName(QStringLiteral("chatScreen.newChat"));
    m_newChat->setIcon(symbolIcon(QStringLiteral("square.and.pencil")));
    m_newChat->setFixedSize(32, 32);
    header->addWidget(m_newChat);
    sideColumn->addLayout(header);

    m_listScroll = makeVerticalScrollArea(m_sidebar);
    m_listScroll->setObjectName(QStringLiteral("chatScreen.threads"));
    m_list = new QWidget(m_listScroll);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(6, 0, 6, 10);
    m_listLayout->setSpacing(1);
    m_listScroll->setWidget(m_list);
    sideColumn->addWidget(m_listScroll, 1);
    row->addWidget(m_sidebar);

    m_divider = new QWidget(this);
    m_divider->setFixedWidth(1);
    row->addWidget(m_divider);

    // The conversation area: the open thread, or the empty state.
    auto *area = new QWidget(this);
    // Shows one of two pages at a time; refreshConversation() picks the page by whether a thread
    // is selected.
    m_area = new QStackedLayout(area);
    m_empty = new QWidget(area);
    m_empty->setObjectName(QStringLiteral("chatScreen.empty"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(10);
    emptyColumn->addStretch(1);
    auto *emptyGlyph = new QLabel(m_empty);
    emptyGlyph->setPixmap(symbolIcon(QStringLiteral("bubble.left.and.bubble.right.fill"), SymbolTone::tertiary)
                              .pixmap(36, 36));
    emptyColumn->addWidget(emptyGlyph, 0, Qt::AlignHCenter);
    auto *emptyText = new QLabel(m_empty);
    emptyText->setObjectName(QStringLiteral("chatScreen.emptyText"));
    emptyText->setFont(uiFont(13));
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_area->addWidget(m_empty);

    m_conversation = new ChatConversationView(m_state, pictures, area);
    m_conversation->setOffersFilm(m_state->opensFilms());
    // Created without a parent because setComposer() below hands it to the conversation view. Its
    // field is remembered so that a focus request can reach it directly.
    m_composerPanel = new ChatComposer(m_state);
    m_composer = m_composerPanel->field();
    m_conversation->setComposer(m_composerPanel);
    m_area->addWidget(m_conversation);
    row->addWidget(area, 1);

    // Bindings.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &query) {
        if (m_state)
            m_state->setQuery(query);
    });
    // The task is started and not waited for, hence the empty callback; the sidebar follows
    // through listChanged and the conversation through selectionChanged.
    connect(m_newChat, &QPushButton::clicked, this, [this] {
        if (m_state)
            QCoro::connect(m_state->newChat(), this, [] {});
    });
    // Scrolling is one of three triggers for the next page; showing the window and rebuilding the
    // list are the others.
    connect(m_listScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &ChatScreen::maybeLoadMoreThreads);
    connect(m_state, &ChatScreenState::listChanged, this, &ChatScreen::rebuildList);
    connect(m_state, &ChatScreenState::selectionChanged, this, &ChatScreen::refreshConversation);
    connect(m_state, &ChatScreenState::searchFocusRequested, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        // With the old query selected, the next typed letter replaces it.
        m_search->selectAll();
    });
    connect(m_state, &ChatScreenState::composerFocusRequested, this,
        [this] { m_composer->setFocus(Qt::OtherFocusReason); });
    // A model may have no shell requests, and then no menu commands are followed. A hidden screen
    // leaves the command alone, and a visible one tells the state whether its window is the active
    // one.
    if (ShellRequests *requests = ShellRequests::of(m_state->model())) {
        connect(requests, &ShellRequests::menuCommandChanged, this, [this] {
            if (m_state && isVisible())
                m_state->takeMenuCommand(window()->isActiveWindow());
        });
    }
    // The shortcuts are made only on request. They post an AppCommand to the shell requests
    // instead of calling the state, so the keys take the same way as a menu command. The command
    // is captured by value because the action outlives the call that made it.
    if (ownShortcuts) {
        const auto post = [this](const QKeySequence &keys, AppCommand command) {
            auto *action = new QAction(this);
            action->setShortcut(keys);
            action->setShortcutContext(Qt::WindowShortcut);
            connect(action, &QAction::triggered, this, [this, command] {
                if (ShellRequests *requests = m_state ? ShellRequests::of(m_state->model()) : nullptr)
                    requests->post(command);
            });
            addAction(action);
        };
        post(QKeySequence(Qt::CTRL | Qt::Key_N), AppCommand::newChat);
        post(QKeySequence(Qt::CTRL | Qt::Key_F), AppCommand::find);
    }
    followColorScheme(this, [this](ColorScheme) { applyColors(); });
    // Passing null sets the texts for the first time without a base class call and without a
    // rebuild, which follows on the next line. It has to come after the widgets are built, as they
    // are used without checks.
    changeEvent(nullptr);
    rebuildList();
    refreshConversation();
}

QString ChatScreen::text(const char *key) const
{
    return storyChatText(key);
}

void ChatScreen::changeEvent(QEvent *event)
{
    if (event)
        QWidget::changeEvent(event);
    // Palette and font changes arrive here too, some of them while the constructor still runs or
    // from applyColors() itself; leaving early keeps them from touching the texts or rebuilding
    // the list.
    if (event && event->type() != QEvent::LanguageChange)
        return;
    m_search->setPlaceholderText(text("Search chats"));
    m_search->setAccessibleName(text("Search chats"));
    // The field's icon is a button of its own to a screen reader.
    m_searchIcon->setText(text("Search chats"));
    m_newChat->setToolTip(text("New chat · Ctrl+N"));
    m_newChat->setAccessibleName(text("New chat"));
    if (QLabel *empty = m_empty->findChild<QLabel *>(QStringLiteral("chatScreen.emptyText")))
        empty->setText(text("Pick a chat, or start a new one"));
    // Section titles, "Archived", "Loading more…" and the like are written when rows are made, so
    // a new language reaches them only through a rebuild.
    if (event)
        rebuildList();
}

void ChatScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The state is started at the first show only; hiding and showing the window again does not
    // start it a second time.
    if (!m_started && m_state) {
        m_started = true;
        m_state->start();
    }
    // Deferred to the event loop so that the layout has placed the rows before the check looks at
    // their positions.
    QTimer::singleShot(0, this, &ChatScreen::maybeLoadMoreThreads);
}

// Runs on a change of colour scheme. The thread rows read the scheme while painting, but section
// headers and other labels carry their colour in the palette they were made with, which is why the
// list is rebuilt at the end.
void ChatScreen::applyColors()
{
    const ColorScheme scheme = currentColorScheme();
    fill(this, namedColor(NamedColor::appBackground, scheme));
    fill(m_sidebar, namedColor(NamedColor::railSurface, scheme));
    fill(m_list, namedColor(NamedColor::railSurface, scheme));
    fill(m_divider, namedColor(NamedColor::railLine, scheme));
    // Forces full opacity, so nothing behind the field shines through whatever alpha the named
    // colour has.
    fill(m_search, withOpacity(namedColor(NamedColor::appField, scheme), 1));
    setTextColour(m_search, primaryColor(scheme));
    if (QLabel *empty = m_empty->findChild<QLabel *>(QStringLiteral("chatScreen.emptyText")))
        setTextColour(empty, secondaryColor(scheme));
    rebuildList();
}

// Fills the menu of one row. Labels and enabled states are read once as the menu is built: while
// the thread is being changed, Rename and Archive are greyed out, and the film entry is there only
// if the state can open that film.
void ChatScreen::fillMenu(QMenu &menu, const ChatThread &thread)
{
    QPointer<ChatScreen> self(this);
    const bool changing = m_state && m_state->isChangingThread(thread.id);
    // Each choice acts on the thread as the list holds it when chosen, nothing once it left the list.
    const auto listed = [self, id = thread.id]() -> std::optional<ChatThread> {
        // Yields a thread only while both the screen and its state exist, which is why the choices
        // below use self and m_state without checks.
        StoryChatLists *lists = self && self->m_state ? self->m_state->lists() : nullptr;
        if (!lists)
            return std::nullopt;
        const std::vector<ChatThread> &threads = lists->chatThreads();
        const auto found = std::find_if(threads.begin(), threads.end(), [&](const ChatThread &each) { return each.id == id; });
        // Returns a copy, because the vector may change while the chosen action is carried out and
        // a reference into it would dangle.
        return found == threads.end() ? std::nullopt : std::optional(*found);
    };
    QAction *window = menu.addAction(text("Open in New Window"));
    window->setObjectName(QStringLiteral("chatScreen.menu.window"));
    connect(window, &QAction::triggered, this,
        forListedItem(this, listed, [self](const ChatThread &now) { self->m_state->openInNewWindow(now); }));
    const bool pinned = m_state && m_state->pinnedIDs().contains(thread.id);
    QAction *pin = menu.addAction(pinned ? text("Unpin") : text("Pin"));
    pin->setObjectName(QStringLiteral("chatScreen.menu.pin"));
    connect(pin, &QAction::triggered, this,
        forListedItem(this, listed, [self](const ChatThread &now) { self->m_state->togglePin(now); }));
    QAction *rename = menu.addAction(text("Rename…"));
    rename->setObjectName(QStringLiteral("chatScreen.menu.rename"));
    rename->setEnabled(!changing);
    connect(rename, &QAction::triggered, this,
        forListedItem(this, listed, [self](const ChatThread &now) { self->beginRename(now); }));
    if (m_state && m_state->canOpenFilm(thread)) {
        QAction *film = menu.addAction(text("Open the film"));
        film->setObjectName(QStringLiteral("chatScreen.menu.film"));
        connect(film, &QAction::triggered, this,
            forListedItem(this, listed, [self](const ChatThread &now) { self->m_state->openFilm(now); }));
    }
    menu.addSeparator();
    QAction *archive = menu.addAction(text("Archive"));
    archive->setObjectName(QStringLiteral("chatScreen.menu.archive"));
    archive->setEnabled(!changing);
    connect(archive, &QAction::triggered, this, forListedItem(this, listed, [self](const ChatThread &now) {
        QCoro::connect(self->m_state->archive(now), self.data(), [] {});
    }));
}

// Opens the rename sheet and returns it while it is still open, or null when the state is gone.
// The thread is captured by value, so the title is compared with the one the sheet was opened for,
// even if the list changes meanwhile.
SheetDialog *ChatScreen::beginRename(const ChatThread &thread)
{
    if (!m_state)
        return nullptr;
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("chatScreen.rename"));
    form->setFixedWidth(380);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    auto *title = new QLabel(text("Rename the chat"), form);
    title->setFont(uiFont(15, QFont::DemiBold));
    column->addWidget(title);
    auto *field = new QLineEdit(thread.title, form);
    field->setObjectName(QStringLiteral("chatScreen.rename.title"));
    field->setPlaceholderText(text("Title"));
    field->setFont(uiFont(13));
    column->addWidget(field);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new TessaryButton(ButtonKind::secondary, text("Cancel"), form);
    cancel->setObjectName(QStringLiteral("chatScreen.rename.cancel"));
    auto *save = new TessaryButton(ButtonKind::primary, text("Save"), form);
    save->setObjectName(QStringLiteral("chatScreen.rename.save"));
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(save);
    column->addLayout(buttons);

    auto *sheet = new SheetDialog(window(), form);
    // The sheet deletes itself once closed, so submit reaches it through a guarded pointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    const auto follow = [save, field, thread] { save->setEnabled(canSaveChatTitle(field->text(), thread)); };
    // Called once by hand because textChanged does not fire for the text the field was created
    // with; Save would otherwise start in the wrong state.
    follow();
    connect(field, &QLineEdit::textChanged, save, follow);
    QPointer<ChatScreenState> state(m_state);
    QPointer<SheetDialog> held(sheet);
    const auto submit = [state, held, field, thread] {
        // The text is read before the sheet closes, since the field belongs to the sheet and goes
        // away with it. The rename then runs on the state, independent of the sheet.
        const QString typed = field->text();
        if (held)
            held->accept();
        if (state)
            QCoro::connect(state->rename(thread, typed), state.data(), [] {});
    };
    connect(field, &QLineEdit::returnPressed, sheet, submit);
    connect(save, &QPushButton::clicked, sheet, submit);
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    sheet->open();
    field->setFocus();
    field->selectAll();
    return sheet;
}

// Makes the whole list again from the state: sections with their threads, the "Loading more…" row
// if another page exists, then the archived block. Scroll position and focus are noted first and
// put back last.
void ChatScreen::rebuildList()
{
    if (!m_state)
        return;
    // Read before the rows are removed, because an emptied list shrinks the scroll range and would
    // pull the value towards 0.
    const int scrolled = m_listScroll->verticalScrollBar()->value();
    QWidget *focused = QApplication::focusWidget();
    const bool focusInList = focused && m_list->isAncestorOf(focused);
    QString focusedThread;
    // The focus is remembered by thread id, as the row object itself is about to be replaced. If
    // the thread is no longer listed, no row matches and the focus is not restored to one.
    if (auto *row = qobject_cast<ChatThreadRow *>(focused))
        focusedThread = row->thread().id;
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Deletion is deferred because a rebuild can be started from a row's own click, and
            // deleting it at once would destroy an object still in use. Until then the old row
            // stays a child of m_list, so it is hidden to keep it from showing behind the new
            // ones.
            widget->deleteLater();
        }
        delete item;
    }
    // These pointers refer to widgets just given up. m_moreRow stays null when there is no further
    // page, and maybeLoadMoreThreads() relies on that.
    m_moreRow = nullptr;
    m_archivedToggle = nullptr;
    const ColorScheme scheme = currentColorScheme();
    const QSet<QString> pinned = m_state->pinnedIDs();
    const std::optional<ChatThread> &selected = m_state->selected();
    QPointer<ChatScreenState> state(m_state);
    ChatThreadRow *refocus = nullptr;
    // The current time is passed in at each rebuild, so the grouping is worked out afresh and not
    // kept from an earlier day.
    for (const ChatThread::Section &section : m_state->sections(QDateTime::currentDateTime())) {
        m_listLayout->addWidget(sectionHeader(section.title, m_list));
        for (const ChatThread &thread : section.threads) {
            const bool open = selected && selected->id == thread.id;
            QPointer<ChatScreen> self(this);
            auto *row = new ChatThreadRow(thread, open, pinned.contains(thread.id),
                [self, thread](QMenu &menu) {
                    if (self)
                        self->fillMenu(menu, thread);
                },
                m_list);
            connect(row, &QAbstractButton::clicked, this, [state, thread] {
                if (state)
                    QCoro::connect(state->open(thread), state.data(), [] {});
            });
            m_listLayout->addWidget(row);
            if (thread.id == focusedThread)
                refocus = row;
        }
    }
    StoryChatLists *lists = m_state->lists();
    // The row is both a notice and a trigger: it exists only while there is a next offset, and its
    // coming into view asks for that page.
    if (lists && lists->chatThreadsNextOffset()) {
        m_moreRow = new QLabel(text("Loading more…"), m_list);
        m_moreRow->setObjectName(QStringLiteral("chatScreen.more"));
        m_moreRow->setFont(uiFont(11));
        m_moreRow->setContentsMargins(12, 10, 12, 10);
        setTextColour(m_moreRow, secondaryColor(scheme));
        m_listLayout->addWidget(m_moreRow);
    }

    // The archived block: its header always, its threads while expanded.
    auto *toggle = new PlainRowButton(m_list);
    toggle->setObjectName(QStringLiteral("chatScreen.archived"));
    toggle->setText(text("Archived"));
    toggle->setSymbol(m_state->showArchived() ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    toggle->setAccessibleName(text("Archived"));
    toggle->setFixedHeight(36);
    connect(toggle, &QAbstractButton::clicked, this, [state] {
        if (state)
            state->toggleArchived();
    });
    m_archivedToggle = toggle;
    m_listLayout->addWidget(toggle);
    if (m_state->showArchived()) {
        // Gives the reference below something to bind to when there are no lists; that case then
        // reads as empty and shows "Nothing archived".
        const std::vector<ChatThread> none;
        const std::vector<ChatThread> &archived = lists ? lists->archivedChatThreads() : none;
        if (archived.empty()) {
            auto *nothing = new QLabel(text("Nothing archived"), m_list);
            nothing->setObjectName(QStringLiteral("chatScreen.nothingArchived"));
            nothing->setFont(uiFont(11));
            nothing->setContentsMargins(12, 4, 12, 4);
            setTextColour(nothing, secondaryColor(scheme));
            m_listLayout->addWidget(nothing);
        }
        for (const ChatThread &thread : archived) {
            auto *line = new QWidget(m_list);
            line->setObjectName(QStringLiteral("chatScreen.archivedThread"));
            line->setFixedHeight(30);
            auto *lineRow = new QHBoxLayout(line);
            lineRow->setContentsMargins(10, 0, 10, 0);
            lineRow->setSpacing(8);
            auto *title = new QLabel(line);
            title->setObjectName(QStringLiteral("chatScreen.archivedTitle"));
            title->setFont(uiFont(12));
            // Titles are free text, so markup in them is shown as typed and not rendered.
            title->setTextFormat(Qt::PlainText);
            title->setText(title->fontMetrics().elidedText(thread.displayTitle(), Qt::ElideRight, 150));
            // The label may hold a title cut to 150 px; archivedTitles() reads the full one from
            // this property.
            title->setProperty("threadTitle", thread.displayTitle());
            setTextColour(title, secondaryColor(scheme));
            lineRow->addWidget(title, 1);
            auto *unarchive = new TessaryButton(ButtonKind::quiet, text("Unarchive"), line);
            unarchive->setObjectName(QStringLiteral("chatScreen.unarchive"));
            unarchive->setLabelSize(11);
            // Disabled while a change to this thread is running, so the request cannot be sent
            // twice; a later rebuild reads the state again.
            unarchive->setEnabled(!m_state->isChangingThread(thread.id));
            QPalette palette = unarchive->palette();
            palette.setColor(QPalette::ButtonText, namedColor(NamedColor::appCoral, scheme));
            unarchive->setPalette(palette);
            connect(unarchive, &QPushButton::clicked, this, [state, thread] {
                if (state)
                    QCoro::connect(state->unarchive(thread), state.data(), [] {});
            });
            lineRow->addWidget(unarchive);
            m_listLayout->addWidget(line);
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    m_listLayout->addStretch(1);
    // Hiding the old row took the focus from it, so it is given to the row of the same thread or
    // to the new archived header. Reading focused is still valid here because the old widgets are
    // only marked for deletion.
    if (refocus)
        refocus->setFocus(Qt::OtherFocusReason);
    else if (focusInList && m_archivedToggle && focused->objectName() == QLatin1String("chatScreen.archived"))
        m_archivedToggle->setFocus(Qt::OtherFocusReason);
    // The scroll bar's range is not settled until the new rows are laid out, and a value set now
    // could be clamped to the old range. The check for the next page waits for the same reason.
    QTimer::singleShot(0, this, [this, scrolled] {
        m_listScroll->verticalScrollBar()->setValue(scrolled);
        maybeLoadMoreThreads();
    });
    refreshConversation();
}

// Asks for the next page when the "Loading more…" row is in view. After the page arrives and the
// list is rebuilt the check runs again, so short pages keep loading until the row is pushed out of
// view or there is no next offset.
void ChatScreen::maybeLoadMoreThreads()
{
    if (!m_state || !m_moreRow || !m_moreRow->isVisible())
        return;
    StoryChatLists *lists = m_state->lists();
    // Scrolling fires this many times in a row; the loading flag keeps one request from becoming
    // several.
    if (!lists || lists->chatThreadsLoading() || !lists->chatThreadsNextOffset())
        return;
    const QRect shown = m_listScroll->viewport()->rect();
    // The row's position is translated into the viewport's coordinates. In a viewport 600 px high,
    // a row at y 580 overlaps and loads, while one at y 620 does not yet.
    const QRect row(m_moreRow->mapTo(m_listScroll->viewport(), QPoint(0, 0)), m_moreRow->size());
    if (shown.intersects(row))
        QCoro::connect(m_state->loadMoreThreads(), this, [] {});
}

void ChatScreen::refreshConversation()
{
    if (!m_state)
        return;
    m_area->setCurrentWidget(m_state->selected() ? static_cast<QWidget *>(m_conversation) : m_empty);
}

QLabel *ChatScreen::errorLine() const
{
    return m_conversation->errorLine();
}

QStringList ChatScreen::sectionTitles() const
{
    QStringList titles;
    for (QLabel *label : m_list->findChildren<QLabel *>(QStringLiteral("chatScreen.section"))) {
        // Headers replaced by a rebuild remain children until they are deleted, so only those
        // still in the layout count; without this check a title could appear twice.
        if (!label->property("sectionTitle").isNull() && m_listLayout->indexOf(label) >= 0)
            titles << label->property("sectionTitle").toString();
    }
    return titles;
}

QList<ChatThreadRow *> ChatScreen::rows() const
{
    QList<ChatThreadRow *> rows;
    // Walks the layout and not the children, which gives the rows in display order and leaves out
    // old ones awaiting deletion. Items that are not thread rows, the closing stretch included,
    // fail the cast and are skipped.
    for (int index = 0; index < m_listLayout->count(); ++index) {
        if (auto *row = qobject_cast<ChatThreadRow *>(m_listLayout->itemAt(index)->widget()))
            rows << row;
    }
    return rows;
}

QStringList ChatScreen::archivedTitles() const
{
    QStringList titles;
    for (int index = 0; index < m_listLayout->count(); ++index) {
        QWidget *widget = m_listLayout->itemAt(index)->widget();
        if (!widget || widget->objectName() != QLatin1String("chatScreen.archivedThread"))
            continue;
        if (auto *title = widget->findChild<QLabel *>(QStringLiteral("chatScreen.archivedTitle")))
            titles << title->property("threadTitle").toString();
    }
    return titles;
}

// Goes through the same lines in the same order as archivedTitles(), so a button and a title at
// the same index belong to the same thread.
QList<QAbstractButton *> ChatScreen::unarchiveButtons() const
{
    QList<QAbstractButton *> buttons;
    for (int index = 0; index < m_listLayout->count(); ++index) {
        QWidget *widget = m_listLayout->itemAt(index)->widget();
        if (widget && widget->objectName() == QLatin1String("chatScreen.archivedThread")) {
            if (auto *button = widget->findChild<QAbstractButton *>(QStringLiteral("chatScreen.unarchive")))
                buttons << button;
        }
    }
    return buttons;
}

QStringList ChatScreen::shownMessages() const
{
    return m_conversation->shownMessages();
}

} // namespace tessary
