/*
 * Creates the application's menu commands once as named actions and puts the same actions into the
 * menu bar of each window it is given. Most actions do no work themselves: they post a command or
 * ask for a tool through ShellRequests, while the others call a root action, a service or the
 * stored defaults. The names link the parts, since buildActions() assigns them and both the
 * enabling code and installMenuBar() look actions up by them. updateEnabled() sets the general
 * state first and then narrows it for the film, clip, update and browser commands, so its order
 * matters.
 */
#include "Tessary/app/CommandRegistry.h"

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/browser/BrowserTab.h"
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/browser/ChatBrowsers.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/SettingsKeys.h"
#include "Tessary/ui/WindowUndo.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QUndoStack>

namespace tessary {

namespace {

QKeySequence keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

// Stands for a separator in the name lists given to addActions(). The actions' names have the form
// "menu.command", so none can be mistaken for it.
const QString kSeparator = QStringLiteral("-");

} // namespace

// Works without a model too: m_requests is then null, the commands that need it are disabled, and
// texts stay as their English keys.
CommandRegistry::CommandRegistry(AppModel *model, const RootActions &actions, CommandServices services, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_requests(model ? ShellRequests::of(*model) : nullptr)
    , m_rootActions(actions)
    , m_services(std::move(services))
{
    // Filled in before any action can run, so openSitePage() always has a function to pass on;
    // calling an empty std::function would throw.
    if (!m_services.openUrl)
        m_services.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // The actions must exist before updateEnabled() runs, because it looks them up by name and
    // uses the result without a null check.
    buildActions();
    if (m_requests) {
        connect(m_requests, &ShellRequests::currentFilmChanged, this, &CommandRegistry::updateEnabled);
        connect(m_requests, &ShellRequests::clipEditingChanged, this, &CommandRegistry::updateEnabled);
    }
    // The updater is optional. Without one, the update command stays disabled.
    if (m_services.updater)
        connect(m_services.updater, &AppUpdater::canCheckChanged, this, &CommandRegistry::updateEnabled);
    updateEnabled();
}

CommandRegistry::~CommandRegistry() = default;

// The key is the English text itself, so without a model the result is still readable.
QString CommandRegistry::text(const char *key) const
{
    const QString text = QString::fromUtf8(key);
    return m_model ? m_model->localized(text) : text;
}

// Every command is made here, which gives it its name and enters it in m_actions, the list that
// action() and updateEnabled() go through. An action created elsewhere would be unknown to both.
QAction *CommandRegistry::makeAction(const QString &name, const char *title, const QKeySequence &shortcut,
    std::function<void()> run)
{
    // The registry is the parent, so the actions live as long as it does, whichever windows and
    // menus show them.
    auto *action = new QAction(text(title), this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    m_actions.push_back(action);
    return action;
}

// Makes an action that only posts its command; whatever listens to the requests decides what it
// means. The null check is made when the action is triggered, not when it is built.
QAction *CommandRegistry::postAction(const QString &name, const char *title, const QKeySequence &shortcut,
    AppCommand command)
{
    return makeAction(name, title, shortcut, [this, command] {
        if (m_requests)
            m_requests->post(command);
    });
}

// Like postAction(), but asks for a destination instead of posting a command.
QAction *CommandRegistry::toolAction(const QString &name, const char *title, const QKeySequence &shortcut, AppTool tool)
{
    return makeAction(name, title, shortcut, [this, tool] {
        if (m_requests)
            m_requests->requestTool(tool);
    });
}

// A name given here is also used in updateEnabled(), updateBrowserCommands() or installMenuBar(),
// so renaming or removing a command means changing those as well.
void CommandRegistry::buildActions()
{
    using enum AppCommand;
    // An empty sequence leaves an action without a shortcut.
    const QKeySequence none;

    // File. The desktop has no application menu, so Settings and Quit live here.
    postAction(QStringLiteral("file.new"), "New", keys(Qt::CTRL | Qt::Key_N), newChat);
    makeAction(QStringLiteral("file.newWindow"), "New Window", keys(Qt::CTRL | Qt::ALT | Qt::Key_N), [this] {
        if (m_rootActions.newMainWindow)
            m_rootActions.newMainWindow();
    });
    postAction(QStringLiteral("file.newFilm"), "New Film", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_N), newFilm);
    postAction(QStringLiteral("file.openFilm"), "Open Film…", keys(Qt::CTRL | Qt::Key_O), openFilm);
    // The chat screen's browser: its panel takes them while it is in front of the active window.
    postAction(QStringLiteral("file.newTab"), "New Tab", keys(Qt::CTRL | Qt::Key_T), newBrowserTab);
    postAction(QStringLiteral("file.openLocation"), "Open Location…", keys(Qt::CTRL | Qt::Key_L), openLocation);
    postAction(QStringLiteral("file.closeTab"), "Close Tab", keys(Qt::CTRL | Qt::Key_W), closeBrowserTab);
    postAction(QStringLiteral("file.reloadPage"), "Reload Page", keys(Qt::CTRL | Qt::Key_R), reloadPage);
    makeAction(QStringLiteral("file.settings"), "Settings…", keys(Qt::CTRL | Qt::Key_Comma), [this] {
        // No value is passed, so no particular settings page is asked for.
        if (m_rootActions.openSettingsWindow)
            m_rootActions.openSettingsWindow(std::nullopt);
    });

    // Edit and View.
    postAction(QStringLiteral("edit.find"), "Find", keys(Qt::CTRL | Qt::Key_F), find);
    postAction(QStringLiteral("view.findAnything"), "Find Anything…", keys(Qt::CTRL | Qt::Key_K), commandPalette);
    postAction(QStringLiteral("view.toggleInspector"), "Show or Hide Inspector", keys(Qt::CTRL | Qt::ALT | Qt::Key_I),
        toggleInspector);
    postAction(QStringLiteral("view.toggleBrowser"), "Show or Hide Browser", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_B),
        toggleBrowser);
    // The creation destinations as the compact single-generation studio, kept; each window shows its place again
    // (installMenuBar).
    QAction *compact = makeAction(QStringLiteral("view.compactCreate"), "Compact Create Screen", none, [this] {
        if (!m_model || !m_model->environment().defaults)
            return;
        const QString key = QString::fromLatin1(kCompactCreateScreenKey);
        const auto &defaults = m_model->environment().defaults;
        // Flips the stored value, while Qt flips the check mark itself because the action is
        // checkable. The two stay in step because the mark starts from the stored value below.
        defaults->setValue(key, !defaults->boolean(key, false));
    });
    compact->setCheckable(true);
    // Without a model or defaults the mark starts cleared, the same as for a value never stored.
    compact->setChecked(m_model && m_model->environment().defaults
        && m_model->environment().defaults->boolean(QString::fromLatin1(kCompactCreateScreenKey), false));

    // Go: the destinations with a digit, by digit; the Studio; Activity; Back and Forward.
    for (const AppTool tool : appToolsByShortcut()) {
        // The shortcut is dereferenced unchecked, so each tool in appToolsByShortcut() must have
        // one.
        QAction *action = toolAction(QStringLiteral("go.") + rawValue(tool), appToolInfo(tool).titleKey,
            *appToolShortcut(tool), tool);
        // Replaces the title makeAction() set from the key with the one appToolTitle() gives for
        // this model.
        action->setText(appToolTitle(tool, m_model));
    }
    makeAction(QStringLiteral("go.studio"), "Studio · video editor", keys(Qt::CTRL | Qt::Key_0), [this] {
        if (m_requests)
            m_requests->requestEditStudio();
    });
    toolAction(QStringLiteral("go.activity"), "Activity", none, AppTool::activity);
    postAction(QStringLiteral("go.back"), "Back", keys(Qt::CTRL | Qt::Key_BracketLeft), back);
    postAction(QStringLiteral("go.forward"), "Forward", keys(Qt::CTRL | Qt::Key_BracketRight), forward);

    // Film.
    postAction(QStringLiteral("film.newFilm"), "New Film", none, newFilm);
    // This and other Film commands repeat ones from the File and Go menus, so they carry no
    // shortcut: Qt treats a key shared by two enabled actions in one window as ambiguous and
    // triggers neither.
    postAction(QStringLiteral("film.openFilm"), "Open Film…", none, openFilm);
    makeAction(QStringLiteral("film.reload"), "Reload Film", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [this] {
        // Whatever the film's age: the person asked for it.
        if (m_requests)
            m_requests->refreshOpenFilm(0);
    });
    toolAction(QStringLiteral("film.chat"), "Chat", none, AppTool::chat);
    toolAction(QStringLiteral("film.storyboard"), "Storyboard", none, AppTool::storyboards);
    toolAction(QStringLiteral("film.activity"), "Activity", none, AppTool::activity);

    // Clip: only while the trim sheet is open, so its shortcuts mean nothing anywhere else (Ctrl+Backspace
    // deletes a word in every text field).
    postAction(QStringLiteral("clip.split"), "Split (S)", keys(Qt::CTRL | Qt::Key_B), splitClip);
    postAction(QStringLiteral("clip.markIn"), "Mark In (I)", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_I), markIn);
    postAction(QStringLiteral("clip.markOut"), "Mark Out (O)", keys(Qt::CTRL | Qt::SHIFT | Qt::Key_O), markOut);
    postAction(QStringLiteral("clip.removePiece"), "Remove Piece (Delete)", keys(Qt::CTRL | Qt::Key_Backspace),
        removePiece);

    // Help.
    const std::pair<const char *, const char *> pages[] = {{"help.support", "/support"}, {"help.whatsNew", "/mac"},
        {"help.terms", "/terms"}, {"help.privacy", "/policy"}};
    // Titles pair with the pages above by index, and the loop runs over the pages, so both arrays
    // must keep the same length and order.
    const char *titles[] = {"Vemaris Support", "What's New in Vemaris", "Terms of Use", "Privacy Policy"};
    for (std::size_t index = 0; index < std::size(pages); ++index) {
        const QString path = QString::fromLatin1(pages[index].second);
        // The path is captured by value, since the local string is gone by the time the action is
        // triggered.
        makeAction(QString::fromLatin1(pages[index].first), titles[index], none, [this, path] { openSitePage(path); });
    }
    makeAction(QStringLiteral("help.checkForUpdates"), "Check for Updates…", none, [this] {
        // Asked again at the moment of use, as the answer may have changed since the action was
        // enabled.
        if (m_services.updater && m_services.updater->canCheck())
            m_services.updater->checkForUpdates();
    });
}

// Runs once after the actions are built and again when the open film, clip editing or the
// updater's readiness changes. It works out every state afresh, so it can be called at any time.
void CommandRegistry::updateEnabled()
{
    const bool hasModel = m_requests != nullptr;
    for (QAction *action : m_actions) {
        const QString name = action->objectName();
        // These do not depend on the requests object, so the loop leaves them as they are; the
        // update command gets its own state further down.
        if (name == QLatin1String("file.newWindow") || name == QLatin1String("file.settings") || name.startsWith(QLatin1String("help.")))
            continue;
        action->setEnabled(hasModel);
    }
    // Comes after the loop, which has just enabled every command that needs a model. Here a film
    // must also be open.
    action(QStringLiteral("film.reload"))->setEnabled(hasModel && m_requests->currentFilmID().has_value());
    const bool editing = hasModel && m_requests->clipEditing();
    // With clip editing off, these four are disabled and their shortcuts go with them, leaving
    // Ctrl+Backspace to the text fields.
    for (const char *name : {"clip.split", "clip.markIn", "clip.markOut", "clip.removePiece"})
        action(QString::fromLatin1(name))->setEnabled(editing);
    action(QStringLiteral("help.checkForUpdates"))->setEnabled(m_services.updater && m_services.updater->canCheck());
    // Must stay last: the loop above also enabled the browser commands, and this call puts back
    // their narrower state.
    updateBrowserCommands();
}

// Finds the browser that belongs to the current chat controller and sets its commands by the panel
// and the selected tab. It listens to both objects and is its own slot, so a change in either
// brings it back here.
void CommandRegistry::updateBrowserCommands()
{
    ChatBrowsers *browsers = m_model ? ChatBrowsers::of(*m_model) : nullptr;
    GeneralChat::GeneralChatController *chat = m_model ? GeneralChat::GeneralChatController::of(*m_model) : nullptr;
    ChatBrowser *browser = browsers && chat ? browsers->browserFor(chat) : nullptr;
    // Connections are changed only when the browser is a different one. This runs on each signal,
    // and connecting every time would pile up duplicates, each calling this method once more.
    if (browser != m_watchedBrowser.data()) {
        // Drops every connection from the old browser to this object, so a chat no longer in front
        // cannot alter the commands.
        if (m_watchedBrowser)
            disconnect(m_watchedBrowser, nullptr, this, nullptr);
        m_watchedBrowser = browser;
        if (browser) {
            // The loop works because the three signals have the same signature; one with other
            // parameters would need a connect of its own.
            for (auto signal : {&ChatBrowser::panelChanged, &ChatBrowser::tabsChanged, &ChatBrowser::selectionChanged})
                connect(browser, signal, this, &CommandRegistry::updateBrowserCommands);
        }
    }
    BrowserTab *tab = browser ? browser->selectedTab() : nullptr;
    // The selected tab is followed in the same way. When the selection moves, selectionChanged
    // leads here and the listening moves to the new tab.
    if (tab != m_watchedTab.data()) {
        if (m_watchedTab)
            disconnect(m_watchedTab, nullptr, this, nullptr);
        m_watchedTab = tab;
        if (tab)
            connect(tab, &BrowserTab::stateChanged, this, &CommandRegistry::updateBrowserCommands);
    }
    const bool open = browser && browser->isOpen();
    // The command toggles, so its text names what it will do next: "Hide Browser" while the panel
    // is open, "Show Browser" otherwise, also when there is no browser.
    action(QStringLiteral("view.toggleBrowser"))->setText(open ? text("Hide Browser") : text("Show Browser"));
    // New Tab needs the open panel, while Open Location is not touched here and keeps the state
    // updateEnabled() gave it.
    action(QStringLiteral("file.newTab"))->setEnabled(m_requests && open);
    // Hidden and not merely greyed out, so the File menu shows it only when the open panel is on
    // screen and has a tab. A hidden action's shortcut does not fire either, so Ctrl+W is then not
    // taken by this command.
    action(QStringLiteral("file.closeTab"))->setVisible(m_requests && open && browser->isOnScreen() && tab);
    // A tab that has no address yet has nothing to reload.
    action(QStringLiteral("file.reloadPage"))->setEnabled(m_requests && open && tab && !tab->url().isEmpty());
}

// Searches the list in order and returns null for an unknown name. Several callers use the result
// directly, so they may only ask for names that buildActions() creates.
QAction *CommandRegistry::action(const QString &name) const
{
    for (QAction *action : m_actions) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

// Adds the shared actions themselves, not copies, so a change of text, state or check mark shows
// in every menu that holds them. The names must exist, as a null action is not checked for.
void CommandRegistry::addActions(QMenu *menu, const QStringList &names) const
{
    for (const QString &name : names) {
        if (name == kSeparator)
            menu->addSeparator();
        else
            menu->addAction(action(name));
    }
}

// Gives the window its own bar and menus over the shared actions. Undo, Redo and Quit are the
// exceptions, being tied to this window.
void CommandRegistry::installMenuBar(MainWindow &window)
{
    auto *bar = new QMenuBar(&window);
    auto addMenu = [&](const char *title, const QStringList &names) {
        QMenu *menu = bar->addMenu(text(title));
        // Built from the English title, so the object name is "menu.file" in every interface
        // language.
        menu->setObjectName(QStringLiteral("menu.") + QString::fromLatin1(title).toLower());
        addActions(menu, names);
        return menu;
    };
    QMenu *file = addMenu("File", {QStringLiteral("file.new"), QStringLiteral("file.newWindow"),
        QStringLiteral("file.newFilm"), QStringLiteral("file.openFilm"), kSeparator, QStringLiteral("file.newTab"),
        QStringLiteral("file.openLocation"), QStringLiteral("file.closeTab"), QStringLiteral("file.reloadPage"), kSeparator,
        QStringLiteral("file.settings"),
        kSeparator});
    // Follows the separator that ends the list above. The action comes from the window, so it
    // cannot be named in the list, which holds the registry's own.
    file->addAction(window.quitAction());
    // Undo and Redo take back what the window's views pushed onto its undo stack ("Undo Delete Chat").
    QMenu *edit = addMenu("Edit", {});
    QUndoStack *undoStack = windowUndoStack(&window);
    // Actions made by the stack follow it: they are enabled only while there is something to undo,
    // and the given text is used as a prefix to the step's own. The Edit menu is their parent, so
    // they go with the window.
    QAction *undo = undoStack->createUndoAction(edit, text("Undo"));
    undo->setObjectName(QStringLiteral("edit.undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = undoStack->createRedoAction(edit, text("Redo"));
    redo->setObjectName(QStringLiteral("edit.redo"));
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    addActions(edit, {QStringLiteral("edit.find")});
    addMenu("View", {QStringLiteral("view.findAnything"), QStringLiteral("view.toggleInspector"),
        QStringLiteral("view.toggleBrowser"), kSeparator, QStringLiteral("view.compactCreate")});
    if (QAction *compact = action(QStringLiteral("view.compactCreate"))) {
        const QPointer<MainWindow> held(&window);
        // Qt calls slots in the order they were connected, so makeAction()'s handler has stored
        // the new value before the window reloads. Every window connects its own, which lets one
        // click reload them all, and the connection ends when the window is destroyed.
        connect(compact, &QAction::triggered, &window, [held] {
            if (held)
                held->root().reloadDetail();
        });
    }
    // Uses the same tool list and the same "go." prefix as buildActions(), so each name has its
    // action and the menu keeps the order of the digits.
    QStringList go;
    for (const AppTool tool : appToolsByShortcut())
        go << QStringLiteral("go.") + rawValue(tool);
    go << QStringLiteral("go.studio") << kSeparator << QStringLiteral("go.activity") << kSeparator
       << QStringLiteral("go.back") << QStringLiteral("go.forward");
    addMenu("Go", go);
    addMenu("Film", {QStringLiteral("film.newFilm"), QStringLiteral("film.openFilm"), QStringLiteral("film.reload"),
        kSeparator, QStringLiteral("film.chat"), QStringLiteral("film.storyboard"), QStringLiteral("film.activity")});
    addMenu("Clip", {QStringLiteral("clip.split"), QStringLiteral("clip.markIn"), QStringLiteral("clip.markOut"),
        kSeparator, QStringLiteral("clip.removePiece")});
    addMenu("Help", {QStringLiteral("help.support"), QStringLiteral("help.whatsNew"), kSeparator,
        QStringLiteral("help.terms"), QStringLiteral("help.privacy"), kSeparator, QStringLiteral("help.checkForUpdates")});
    // The window takes ownership of the bar and deletes any menu bar it had before.
    window.setMenuBar(bar);
}

// The path is adapted to the platform first and then resolved by the shared site domain. The
// result is false when the address is refused or could not be opened.
bool CommandRegistry::openSitePage(const QString &path)
{
    return openExternalPage(SiteDomain::shared().url(platformSitePath(path)), m_services.openUrl);
}

bool CommandRegistry::openExternalPage(const QUrl &url, const std::function<bool(const QUrl &url)> &openUrl)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return openUrl(url);
}

// Turns "/mac" into "/linux" and returns any other path unchanged, so "/terms" stays "/terms". The
// match is exact: "/mac/" would not be replaced.
QString CommandRegistry::platformSitePath(const QString &path)
{
    return path == QLatin1String("/mac") ? QStringLiteral("/linux") : path;
}

} // namespace tessary
