/*
 * Shows the general chat as a sidebar beside a stack of thread, loading skeleton and "New chat"
 * page, and picks which screen the chat page holds. State lives in the controller: its
 * threadChanged signal makes GeneralChatView read everything again in updateThread(), while
 * clicks, menus and drops go back as calls on the controller. Showing the view calls appear();
 * destroying it, or hiding it within a window still on show, calls disappear(). One viewer over
 * the screen is made on demand and tied to the chat it was opened from. ChatHome builds this view,
 * the director chats or a notice, and rebuilds only when that choice changes.
 */
#include "Tessary/chat/ui/GeneralChatView.h"

#include "Tessary/chat/screen/ChatSendController.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/ChatPlainLabel.h"
#include "Tessary/chat/ui/GeneralChatComposer.h"
#include "Tessary/chat/ui/ChatScreenSheets.h"
#include "Tessary/chat/ui/ChatSidebar.h"
#include "Tessary/chat/ui/FileConsentSheet.h"
#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QResizeEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tessary::GeneralChat {

namespace {

// A plain child widget shows its parent's background until autoFillBackground is on, so the
// palette colour alone would have no effect. The named colour is resolved once, at the call; a
// later change of colours needs another call.
void paintBackground(QWidget *widget, NamedColor color)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, namedColor(color));
    widget->setPalette(palette);
}

} // namespace

// Everything is built even without a controller, so the view can stand alone; only the connections
// at the end need one. The order matters in the middle: several members of services are copied out
// before services is moved into the thread view.
GeneralChatView::GeneralChatView(GeneralChatController *controller, AppModel *model, QWidget *parent,
    ChatThreadServices services)
    : QWidget(parent), m_controller(controller), m_model(model)
{
    setAcceptDrops(m_controller != nullptr);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    // The sidebar.
    m_sidebar = new ChatSidebar(m_controller, m_model, m_splitter);
    // With its width fixed, the sidebar cannot be dragged wider or narrower at the splitter; the
    // pane takes all the remaining width.
    m_sidebar->setFixedWidth(kSidebarWidth);
    paintBackground(m_sidebar, NamedColor::railSurface);

    // The right-hand pane: the thread slot, the placeholder and the "New chat" view.
    m_pane = new QStackedWidget(m_splitter);
    m_thread = new QWidget(m_pane);
    m_thread->setObjectName(QStringLiteral("generalChat.thread"));
    auto *threadLayout = new QVBoxLayout(m_thread);
    threadLayout->setContentsMargins(0, 0, 0, 0);
    threadLayout->setSpacing(0);
    // The title bar: 40 high, the open chat's title with its menu in the middle.
    auto *titleBar = new QWidget(m_thread);
    titleBar->setFixedHeight(40);
    auto *titleLine = new QHBoxLayout(titleBar);
    titleLine->setContentsMargins(12, 0, 12, 0);
    m_threadTitle = new QToolButton(titleBar);
    m_threadTitle->setObjectName(QStringLiteral("chat.thread.title"));
    m_threadTitle->setFont(uiFont(13, QFont::DemiBold));
    m_threadTitle->setAutoRaise(true);
    m_threadTitle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_threadTitle->setLayoutDirection(Qt::RightToLeft); // the chevron after the title
    m_threadTitle->setIconSize(QSize(9, 9));
    m_threadTitle->setPopupMode(QToolButton::InstantPopup);
    // The button's own menu arrow is hidden because updateThread() sets a chevron icon in its
    // place, and only while there is a menu to open.
    m_threadTitle->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *threadMenu = new QMenu(m_threadTitle);
    threadMenu->setObjectName(QStringLiteral("chat.thread.menu"));
    // The menu is filled afresh at each opening, so that Pin or Unpin and the chat the actions
    // work on match the selection of that moment. clear() also deletes the earlier actions, which
    // the menu owns, along with their connections.
    connect(threadMenu, &QMenu::aboutToShow, this, [this, threadMenu] {
        threadMenu->clear();
        fillThreadMenu(*threadMenu);
    });
    m_threadTitle->setMenu(threadMenu);
    titleLine->addStretch(1);
    titleLine->addWidget(m_threadTitle);
    titleLine->addStretch(1);
    // The browser beside the chat, with its button at the title bar's end.
    // The browser is the chat's: the one the chat model's tools use, whichever window shows the chat.
    QObject *browserKey = m_controller ? static_cast<QObject *>(m_controller.data()) : this;
    // makePanel may be empty, and it may return null for a name; either way the title bar simply
    // goes without the button. The panel itself is asked for further down with the same key.
    QWidget *browserToggle = services.makePanel
        ? services.makePanel(QStringLiteral("chatBrowserToggle"), browserKey, titleBar)
        : nullptr;
    if (browserToggle)
        titleLine->addWidget(browserToggle);
    threadLayout->addWidget(titleBar);

    // The error banner: the failure's text and, when the failed action can be repeated, Retry.
    m_banner = new QWidget(m_thread);
    m_banner->setObjectName(QStringLiteral("chat.thread.banner"));
    auto *bannerLine = new QHBoxLayout(m_banner);
    bannerLine->setContentsMargins(18, 0, 18, 6);
    bannerLine->setSpacing(8);
    m_bannerText = chatPlainLabel(QString(), m_banner);
    m_bannerText->setObjectName(QStringLiteral("chat.thread.banner.text"));
    m_bannerText->setFont(uiFont(11));
    m_bannerText->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral)));
    auto *retry = new QToolButton(m_banner);
    retry->setObjectName(QStringLiteral("chat.thread.banner.retry"));
    retry->setAutoRaise(true);
    retry->setFont(uiFont(11, QFont::DemiBold));
    retry->setStyleSheet(textColorRule(namedColor(NamedColor::appAccent)));
    retry->setCursor(Qt::PointingHandCursor);
    // Kept as a member because updateThread() gives the button its text and decides whether it
    // shows; until then it has no label.
    m_bannerRetry = retry;
    bannerLine->addStretch(1);
    bannerLine->addWidget(m_bannerText);
    bannerLine->addWidget(retry);
    bannerLine->addStretch(1);
    m_banner->hide();
    threadLayout->addWidget(m_banner);

    // Without a translator from the caller the model's own texts are used. The QPointer lets the
    // function outlive the model: it then returns the key itself, which is the text before
    // translation.
    if (!services.localized && m_model) {
        const QPointer<AppModel> texts = m_model;
        services.localized = [texts](const QString &key) { return texts ? texts->localized(key) : key; };
    }
    // These copies must be taken before services is moved into the thread view below; read after
    // the move, the members could be empty.
    const auto localized = services.localized;
    ComposerServices composerServices = services.composer;
    m_sidebar->setGoHome(services.goHome);
    const auto makePanel = services.makePanel;
    // The thread's pieces open in the viewer over this screen when the program offers one.
    m_openAsset = services.openAsset;
    // The caller's openAsset was saved in m_openAsset just before this, since the member is
    // replaced next by a call to openPiece(). openPiece() falls back on the saved one; taken after
    // the replacement it would call itself without end.
    m_makeViewer = std::move(services.makeViewer);
    if (m_makeViewer)
        services.openAsset = [this](const GeneratedAsset &asset) { openPiece(asset); };
    m_threadView = new ChatThreadView(m_controller, std::move(services), m_thread);
    threadLayout->addWidget(m_threadView, 1);
    // The composer under the thread, at most 760 wide and centred.
    auto *composerLine = new QHBoxLayout;
    composerLine->setContentsMargins(0, 0, 0, 0);
    m_composer = new GeneralChatComposer(m_controller, localized, m_thread, std::move(composerServices));
    m_composer->setMaximumWidth(760);
    // On a pane 1000 wide the composer stops at 760 and the 240 left over go to the two stretches,
    // 120 on each side; on a pane 600 wide it takes the whole width, as it alone has a stretch
    // factor.
    composerLine->addStretch(0);
    composerLine->addWidget(m_composer, 1);
    composerLine->addStretch(0);
    threadLayout->addLayout(composerLine);

    // While the chat list or the first chat loads: the thread's skeleton.
    auto *placeholder = new ThreadSkeleton(m_pane);

    auto *noChat = new QWidget(m_pane);
    noChat->setObjectName(QStringLiteral("generalChat.noChat"));
    auto *empty = new QVBoxLayout(noChat);
    empty->setSpacing(10);
    auto *glyph = new QLabel(noChat);
    glyph->setPixmap(symbolIcon(QStringLiteral("bubble.left.and.bubble.right.fill"), SymbolTone::secondary).pixmap(28, 28));
    auto *start = new TessaryButton(ButtonKind::primary, text("New chat"), noChat);
    start->setFont(uiFont(13, QFont::Medium));
    start->setObjectName(QStringLiteral("generalChat.noChat.newChat"));
    empty->addStretch(1);
    empty->addWidget(glyph, 0, Qt::AlignHCenter);
    empty->addWidget(start, 0, Qt::AlignHCenter);
    empty->addStretch(1);

    // The order of these three calls sets the page numbers that updateThread() switches to and
    // paneIndex() reports: 0 for the thread, 1 for the skeleton, 2 for "New chat". A page inserted
    // between them would shift the numbers after it.
    m_pane->addWidget(m_thread);
    m_pane->addWidget(placeholder);
    m_pane->addWidget(noChat);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_pane);
    m_splitter->setStretchFactor(1, 1);
    // The panel goes into the outer layout beside the splitter, not into the splitter, so the
    // sidebar and pane keep their places there. makePanel is a copy, as services has been moved
    // away by now.
    if (QWidget *browser = makePanel ? makePanel(QStringLiteral("chatBrowser"), browserKey, this) : nullptr)
        layout->addWidget(browser);

    // Without a controller the view stays as built, with the first page of the stack on show and
    // none of its buttons connected.
    if (!m_controller)
        return;
    GeneralChatController *state = m_controller;
    // A chat model's question before it looks into a folder shows over the chat while it waits; hiding the screen
    // refuses it.
    if (m_model) {
        if (ChatFileAccess *files = ChatFileAccess::of(*m_model))
            FileConsentBinding::bind(this, files);
    }
    connect(start, &QPushButton::clicked, state, &GeneralChatController::startNewChat);
    connect(state, &GeneralChatController::threadChanged, this, &GeneralChatView::updateThread);
    // A growing draft refreshes only the answer in the thread view, rather than running the whole
    // of updateThread() for every change of the stream.
    connect(&state->stream(), &ChatStreamClient::draftChanged, m_threadView, &ChatThreadView::refreshAnswer);
    connect(retry, &QToolButton::clicked, state, &GeneralChatController::retryLast);
    connect(state, &GeneralChatController::searchFocusRequested, this, [this] { searchField()->setFocus(); });
    // The first reading is done by hand: the controller may already hold a chat, and no signal
    // need come to announce it.
    updateThread();
}

// The child widgets are still alive here, since QWidget's destructor deletes them after this body.
// That keeps m_sidebar valid for the disconnect, and is also why it needs one: it could still
// receive signals while disappear() runs.
GeneralChatView::~GeneralChatView()
{
    if (!m_controller)
        return;
    // What the controller announces while it lets the screen go no longer reaches this half-destroyed view.
    disconnect(m_controller, nullptr, this, nullptr);
    disconnect(m_controller, nullptr, m_sidebar, nullptr);
    disconnect(&m_controller->stream(), nullptr, this, nullptr);
    m_controller->disappear();
}

// Only local files are passed on, as paths. A drop of one web link and two files gives two paths;
// a drop of links alone attaches nothing.
void GeneralChatView::dropFiles(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    if (m_controller && !paths.isEmpty())
        m_controller->attachPictures(paths);
}

// One local file among the dragged items is enough to accept the drag; dropFiles() sorts out the
// rest. Qt sends the drop only after an accepted drag, so refusing here also keeps dropEvent()
// from running.
void GeneralChatView::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (m_controller && std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void GeneralChatView::dropEvent(QDropEvent *event)
{
    dropFiles(event->mimeData()->urls());
    event->acceptProposedAction();
}

// The sheets are bound at the first show rather than in the constructor, because window() names
// whatever top-level widget holds the view at the time of the call. m_renameSheet doubles as the
// mark that all four bindings are made, so later shows do not bind them twice.
void GeneralChatView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_controller)
        return;
    if (!m_renameSheet) {
        // The rename sheet opens over this view's window while the controller renames a chat.
        const QPointer<GeneralChatController> state = m_controller;
        // Each binding has the same four parts: a signal that says the state may have changed, a
        // test whether the sheet should be open, what to do when it is dismissed, and a maker of
        // its content. The controller stays the owner of the state; dismissing the sheet cancels
        // there, which turns the test false.
        m_renameSheet = SheetBinding::bind(window(), state.data(), &GeneralChatController::renamingChanged,
            SheetBinding::Flag{[state] { return state && state->renaming().has_value(); },
                [state] {
                    if (state)
                        state->cancelRename();
                }},
            [state, model = m_model]() -> QWidget * { return makeRenameChatForm(*state, model); });
        // Going with this view, not the window: a second chat view would bind its own.
        connect(this, &QObject::destroyed, m_renameSheet, &QObject::deleteLater);
        // The question before a generation is made again, while the controller holds its priced run.
        QObject *repeat = SheetBinding::bind(window(), state.data(), &GeneralChatController::retryingChanged,
            SheetBinding::Flag{[state] { return state && state->retrying().has_value(); },
                [state] {
                    if (state)
                        state->cancelRetry();
                }},
            [state, model = m_model]() -> QWidget * { return makeRepeatQuestion(*state, model); });
        connect(this, &QObject::destroyed, repeat, &QObject::deleteLater);
        // The question before a proposal's card runs it.
        QObject *proposal = SheetBinding::bind(window(), state.data(), &GeneralChatController::askingProposalChanged,
            SheetBinding::Flag{[state] { return state && state->askingProposal().has_value(); },
                [state] {
                    if (state)
                        state->cancelProposal();
                }},
            [state, model = m_model]() -> QWidget * { return makeProposalQuestion(*state, model); });
        connect(this, &QObject::destroyed, proposal, &QObject::deleteLater);
        // The question before a priced message is sent, while the send waits for it.
        QObject *confirm = SheetBinding::bind(window(), &state->drafts(), &ChatDraftStore::confirmationChanged,
            SheetBinding::Flag{[state] { return state && state->drafts().confirmingSend(); },
                [state] {
                    // While a send object exists the refusal goes to it, so that the waiting send
                    // learns of it. Without one only the draft store's flag is left to lower, and
                    // lowering it makes the sheet's test false.
                    if (state && state->sending())
                        state->sending()->cancelConfirmation();
                    else if (state)
                        state->drafts().setConfirmingSend(false);
                }},
            [state, model = m_model]() -> QWidget * { return makeSendQuestion(*state, model); });
        connect(this, &QObject::destroyed, confirm, &QObject::deleteLater);
    }
    // Called at every show, including the one after a minimised window is restored, where
    // hideEvent() made no disappear() call. The two calls therefore need not come in strict pairs,
    // and appear() may run twice in a row.
    m_controller->appear();
}

void GeneralChatView::fillThreadMenu(QMenu &menu)
{
    if (!m_controller || !m_controller->selected())
        return; // a new chat not sent yet has nothing to rename, pin, export or delete
    // A copy, held by the actions below: rename, pin and delete work on the chat the menu was
    // opened for, even if the selection changes before the click.
    const Summary chat = *m_controller->selected();
    const QPointer<GeneralChatController> controller = m_controller;
    QAction *rename = menu.addAction(text("Rename…"));
    rename->setObjectName(QStringLiteral("chat.thread.rename"));
    connect(rename, &QAction::triggered, this, [controller, chat] {
        if (controller)
            controller->beginRename(chat);
    });
    QAction *pin = menu.addAction(text(chat.pinned ? "Unpin" : "Pin"));
    pin->setObjectName(QStringLiteral("chat.thread.pin"));
    connect(pin, &QAction::triggered, this, [controller, chat] {
        if (controller)
            controller->togglePin(chat);
    });
    QAction *exportChat = menu.addAction(text("Export…"));
    exportChat->setObjectName(QStringLiteral("chat.thread.export"));
    // Unlike the other actions, export names no chat to the controller. It needs the model too,
    // whose environment supplies the file chooser and the downloads folder.
    connect(exportChat, &QAction::triggered, this, [this, controller] {
        if (controller && m_model)
            controller->requestExport(m_model->environment().fileChooser, m_model->environment().downloadsFolder);
    });
    menu.addSeparator();
    QAction *remove = menu.addAction(text("Delete"));
    remove->setObjectName(QStringLiteral("chat.thread.delete"));
    connect(remove, &QAction::triggered, this, [controller, chat] {
        if (controller)
            controller->requestDelete(chat);
    });
}

QLineEdit *GeneralChatView::searchField() const
{
    return m_sidebar->searchField();
}

QWidget *GeneralChatView::sidebarSlot() const
{
    return m_sidebar;
}

// disappear() is called only if the view itself is hidden while its window still shows, as when
// another page replaces it. In a minimised window isVisible() stays true, and in a window hidden
// as a whole the second test fails, so neither resets the screen here.
void GeneralChatView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hide that comes with the window being minimised keeps the screen's state.
    if (m_controller && !isVisible() && window()->isVisible())
        m_controller->disappear();
}

// The viewer lies over the whole view and is in no layout, so its size has to be followed by hand.
void GeneralChatView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_viewer.view)
        m_viewer.view->setGeometry(rect());
}

namespace {

// Gives an empty string when no chat is selected, so a new chat not sent yet can be compared with
// a saved one like any other.
QString selectedChatID(const GeneralChatController &controller)
{
    return controller.selected() ? controller.selected()->id : QString();
}

} // namespace

// One viewer is made at the first piece and reused for later pieces until closeViewer() drops it.
// If there is no maker, no controller, or the maker returns no view, the piece goes to the
// caller's openAsset instead, if one was given.
void GeneralChatView::openPiece(const GeneratedAsset &asset)
{
    if (!m_makeViewer || !m_controller) {
        if (m_openAsset)
            m_openAsset(asset);
        return;
    }
    if (!m_viewer.view) {
        // The viewer holds this callback, so it is guarded against being called once the chat view
        // is gone.
        const QPointer<GeneralChatView> self(this);
        m_viewer = m_makeViewer(this, [self] {
            if (self)
                self->closeViewer();
        });
        if (!m_viewer.view) {
            m_viewer = {};
            if (m_openAsset)
                m_openAsset(asset);
            return;
        }
    }
    // The chat is noted so that updateThread() can close the viewer when another is selected.
    // Clearing the remembered ids makes the next call hand over the pieces even if they are those
    // of the last opening, and it comes before setCurrent so that the viewer has its list when the
    // piece is chosen.
    m_viewerChat = selectedChatID(*m_controller);
    m_viewer.view->setGeometry(rect());
    m_viewerIDs.clear();
    followThreadInViewer();
    if (m_viewer.setCurrent)
        m_viewer.setCurrent(asset);
    m_viewer.view->show();
    m_viewer.view->raise();
    m_viewer.view->setFocus(Qt::OtherFocusReason);
}

// The viewer's own close callback leads here, so it is hidden at once but deleted only later; a
// direct delete would destroy it in the middle of its own call. Resetting m_viewer right away lets
// the next openPiece() make a new one.
void GeneralChatView::closeViewer()
{
    if (QWidget *view = m_viewer.view) {
        view->hide();
        view->deleteLater();
    }
    m_viewer = {};
    m_viewerChat.clear();
    m_viewerIDs.clear();
    // Back to the thread: the composer takes the keys again.
    if (m_composer && isVisible())
        m_composer->setFocus(Qt::OtherFocusReason);
}

int GeneralChatView::paneIndex() const
{
    return m_pane->currentIndex();
}

QString GeneralChatView::text(const char *key) const
{
    const QString raw = QString::fromUtf8(key);
    return m_model ? m_model->localized(raw) : raw;
}

// Reads the controller's state as a whole and sets every part from it, so it can be called at any
// time and any number of times without harm from a missed signal.
void GeneralChatView::updateThread()
{
    if (!m_controller)
        return;
    switch (m_controller->pane()) {
    case GeneralChatController::Pane::thread:
        m_pane->setCurrentIndex(0);
        break;
    case GeneralChatController::Pane::placeholder:
        m_pane->setCurrentIndex(1);
        break;
    case GeneralChatController::Pane::noChat:
        m_pane->setCurrentIndex(2);
        break;
    }
    m_threadTitle->setText(m_controller->selected() ? m_controller->selected()->title : text("New chat"));
    // A new chat not sent yet has no menu.
    if (QMenu *menu = m_threadTitle->findChild<QMenu *>(QStringLiteral("chat.thread.menu")))
        m_threadTitle->setMenu(m_controller->selected() ? menu : nullptr);
    m_threadTitle->setIcon(m_controller->selected()
            ? symbolIcon(QStringLiteral("chevron.down"), SymbolTone::secondary)
            : QIcon());
    m_bannerText->setText(m_controller->error().value_or(QString()));
    m_banner->setVisible(m_controller->error().has_value());
    m_bannerRetry->setText(text("Retry"));
    m_bannerRetry->setVisible(m_controller->canRetry());
    m_threadView->refresh();
    m_composer->refresh();
    // The viewer never outlives a change of chat; within the chat it follows the thread as it is read again.
    if (m_viewer.view) {
        // A change of chat closes the viewer instead of refilling it. Within the same chat, the
        // viewer keeps the pieces it has while the thread is loading and is brought up to date by
        // an update after that.
        if (selectedChatID(*m_controller) != m_viewerChat)
            closeViewer();
        else if (!m_controller->loadingThread())
            followThreadInViewer();
    }
}

// Pieces are compared by id and order only: going from a, b to a, b, c hands over the new list,
// while a piece that changes under the same id does not. An empty list is handed over even when
// the last one was empty, because openPiece() clears the ids first and the viewer must still be
// told.
void GeneralChatView::followThreadInViewer()
{
    std::vector<GeneratedAsset> assets = threadAssets(m_controller->messages(), QDateTime::currentDateTimeUtc());
    std::vector<QUuid> ids;
    ids.reserve(assets.size());
    for (const GeneratedAsset &asset : assets)
        ids.push_back(asset.id);
    // A thread read again with the same pieces leaves the viewer (and its strip) as it is.
    if (ids == m_viewerIDs && !ids.empty())
        return;
    m_viewerIDs = std::move(ids);
    if (m_viewer.setAssets)
        m_viewer.setAssets(std::move(assets));
}

// --- ChatHome ---

ChatHome::ChatHome(AppModel *model, Factory makeDirectorChats, QWidget *parent, ThreadServices threadServices)
    : QWidget(parent), m_model(model), m_makeDirectorChats(std::move(makeDirectorChats)),
      m_threadServices(std::move(threadServices))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Any of these changes may alter whether the server offers the chat list, so each one runs
    // decide() again; it does nothing when the answer is the same. Without a model there is
    // nothing to follow and the choice is made once, below.
    if (model) {
        if (ProviderConnections *connections = ProviderConnections::of(*model)) {
            connect(connections, &ProviderConnections::serverInfoChanged, this, &ChatHome::decide);
            connect(connections, &ProviderConnections::connectionsChanged, this, &ChatHome::decide);
        }
        connect(model, &AppModel::providersChanged, this, &ChatHome::decide);
    }
    decide();
}

bool ChatHome::offersChatList() const
{
    const ChatServices *services = m_model ? ChatServices::of(*m_model) : nullptr;
    return services && services->supportsChatList();
}

// The choice is remembered, so a later change of the server's abilities is weighed together with
// it rather than asking again.
void ChatHome::chooseDirectorChats()
{
    m_directorChats = true;
    decide();
}

void ChatHome::decide()
{
    const Showing showing = [this] {
        switch (chatHomeShowing(offersChatList(), m_directorChats)) {
        case ChatHomeShowing::general:
            return Showing::general;
        case ChatHomeShowing::directors:
            return Showing::directors;
        case ChatHomeShowing::notice:
            break;
        }
        return Showing::notice;
    }();
    // An unchanged choice keeps the present screen and whatever it holds. m_decided covers the
    // first call, when m_showing has not been chosen yet: a first answer that happened to equal it
    // would otherwise leave the page empty.
    if (m_decided && showing == m_showing)
        return;
    m_decided = true;
    m_showing = showing;
    // The old screen may be the notice whose button click is still running through
    // chooseDirectorChats(), so it must not be deleted directly. Hidden, it takes no room in the
    // layout while it waits for its deletion.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    switch (showing) {
    case Showing::general:
        // The services are made anew for each view, as the view moves them into its thread.
        // Without a model the controller is null, which the view allows for.
        m_content = new GeneralChatView(m_model ? GeneralChatController::of(*m_model) : nullptr, m_model, this,
            m_threadServices ? m_threadServices() : ChatThreadServices{});
        break;
    case Showing::directors:
        // Without a maker an empty widget stands in, so that m_content is set for the layout call
        // at the end.
        m_content = m_makeDirectorChats ? m_makeDirectorChats(this) : new QWidget(this);
        break;
    case Showing::notice: {
        auto *notice = new QWidget(this);
        notice->setObjectName(QStringLiteral("chatHome.notice"));
        auto *column = new QVBoxLayout(notice);
        column->setSpacing(14);
        auto *glyph = new QLabel(notice);
        glyph->setPixmap(symbolIcon(QStringLiteral("bubble.left.and.bubble.right.fill"), SymbolTone::secondary).pixmap(34, 34));
        const auto localized = [this](const char *key) {
            const QString raw = QString::fromUtf8(key);
            return m_model ? m_model->localized(raw) : raw;
        };
        auto *title = chatPlainLabel(localized("Chat will be available after the next server update"), notice);
        title->setFont(uiFont(17, QFont::DemiBold));
        title->setAlignment(Qt::AlignHCenter);
        auto *detail = chatPlainLabel(localized("Until then you can talk to the director of each film."), notice);
        detail->setAlignment(Qt::AlignHCenter);
        detail->setFont(uiFont(13));
        detail->setStyleSheet(textColorRule(secondaryColor(currentColorScheme())));
        auto *directors = new TessaryButton(ButtonKind::primary, localized("Director chats"), notice);
        directors->setObjectName(QStringLiteral("chatHome.directorChats"));
        connect(directors, &QPushButton::clicked, this, &ChatHome::chooseDirectorChats);
        column->addStretch(1);
        column->addWidget(glyph, 0, Qt::AlignHCenter);
        // The wrapping texts take the column's width (centred within it): placed at their own hint they were cut to
        // their first line.
        column->addWidget(title);
        column->addWidget(detail);
        column->addWidget(directors, 0, Qt::AlignHCenter);
        column->addStretch(1);
        m_content = notice;
        break;
    }
    }
    // Needed for showing as well as placing: a child made while its parent is already on show
    // starts hidden, and adding it to the layout makes it visible.
    layout()->addWidget(m_content);
}

} // namespace tessary::GeneralChat
