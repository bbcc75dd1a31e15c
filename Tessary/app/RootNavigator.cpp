#include "Tessary/app/RootNavigator.h"

#include <QTimer>

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DockBadge.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/ui/SettingsKeys.h"

namespace tessary {

QString analyticsName(const RootScreen &screen)
{
    switch (screen.which) {
    case RootScreen::Case::tool:
        return rawValue(screen.tool);
    case RootScreen::Case::home:
        return QStringLiteral("home");
    case RootScreen::Case::start:
        return QStringLiteral("start");
    case RootScreen::Case::film:
        return QStringLiteral("film");
    }
    return {};
}

RootNavigatorServices RootNavigator::servicesFor(AppModel *model,
    std::function<void(const QString &, const QVariantMap &)> recordUsage)
{
    RootNavigatorServices services;
    services.recordUsage = std::move(recordUsage);
    if (!model)
        return services;
    QPointer<AppModel> owner(model);
    services.selectCreationKind = [owner](CreationKind kind) {
        if (GenerationRuns *runs = owner ? GenerationRuns::of(*owner) : nullptr)
            runs->selectCreationKind(kind);
    };
    services.clearDockBadge = [owner] {
        if (DockBadge *badge = owner ? DockBadge::of(*owner) : nullptr)
            badge->clear();
    };
    return services;
}

RootNavigator::RootNavigator(AppModel *model, RootNavigatorServices services, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_services(std::move(services))
{
    if (!model)
        return;
    m_requiresWelcome = model->requiresWelcome();
    connect(model, &AppModel::welcomeChanged, this, &RootNavigator::welcomeChanged);
    if (ShellRequests *shell = requests()) {
        m_toolRequestSerial = shell->toolRequestSerial();
        connect(shell, &ShellRequests::toolRequested, this, &RootNavigator::toolRequested);
        connect(shell, &ShellRequests::menuCommandChanged, this, [this] {
            if (ShellRequests *current = requests())
                handleMenuCommand(current->menuCommand());
        });
        connect(shell, &ShellRequests::editStudioOpenRequested, this, [this] { setStudioOpen(true); });
    }
}

ShellRequests *RootNavigator::requests() const
{
    return m_model ? ShellRequests::of(*m_model) : nullptr;
}

bool RootNavigator::requiresWelcome() const
{
    return m_model && m_model->requiresWelcome();
}

void RootNavigator::setSidebarVisible(bool visible)
{
    if (m_sidebarVisible == visible)
        return;
    m_sidebarVisible = visible;
    Q_EMIT sidebarVisibleChanged(visible);
}

void RootNavigator::setPaletteShown(bool shown)
{
    if (m_palette == shown)
        return;
    m_palette = shown;
    Q_EMIT paletteShownChanged(shown);
}

void RootNavigator::setFilmPickerShown(bool shown)
{
    if (m_filmPicker == shown)
        return;
    m_filmPicker = shown;
    Q_EMIT filmPickerShownChanged(shown);
}

void RootNavigator::setStudioOpen(bool open)
{
    if (m_studioOpen == open)
        return;
    m_studioOpen = open;
    Q_EMIT studioOpenChanged(open);
}

void RootNavigator::leaveStudio(std::function<void()> then)
{
    QPointer<RootNavigator> self(this);
    auto leave = [self, then = std::move(then)] {
        if (!self)
            return;
        self->setStudioOpen(false);
        if (then)
            then();
    };
    if (!m_studioOpen || !m_services.leaveStudioThen) {
        leave();
        return;
    }
    m_services.leaveStudioThen(std::move(leave));
}

void RootNavigator::show(const RootScreen &screen, std::optional<HomeMode> homeMode)
{
    setPoint(NavPoint{screen, homeMode.value_or(m_point.homeMode)});
}

void RootNavigator::setPoint(NavPoint point)
{
    // Every way to a Create page passes here (the sidebar, Back and Forward, the Go menu, Find Anything, a card, a
    // hand-over): the page left sets its draft aside and the page shown gets its own back before it is shown, priced
    // or sent, the page already shown too.
    if (point.screen.which == RootScreen::Case::start && point.homeMode.make && m_model
        && m_model->draft().kind != *point.homeMode.make && m_services.selectCreationKind)
        m_services.selectCreationKind(*point.homeMode.make);
    if (point == m_point)
        return;
    const NavPoint from = m_point;
    m_point = std::move(point);
    recordNavigation(from);
    if (!(from.screen == m_point.screen))
        screenChanged(from.screen);
    Q_EMIT pointChanged();
}

void RootNavigator::recordNavigation(const NavPoint &from)
{
    if (m_travelling) {
        m_travelling = false;
        return;
    }
    if (from == m_point)
        return;
    m_backStack.push_back(from);
    if (m_backStack.size() > static_cast<std::size_t>(kHistoryLimit))
        m_backStack.erase(m_backStack.begin());
    m_forwardStack.clear();
    Q_EMIT historyChanged();
}

void RootNavigator::screenChanged(const RootScreen &from)
{
    if (m_services.recordUsage)
        m_services.recordUsage(QStringLiteral("screen_view"), {{QStringLiteral("screen"), analyticsName(m_point.screen)}});
    if (from.is(AppTool::storyboards) && m_model) {
        if (StoryboardProjects *projects = StoryboardProjects::of(*m_model))
            projects->setStoryboardViewOfFilm(std::nullopt);
    }
    // The chat screen is wide by nature: it hides the sidebar, and leaving it always brings the sidebar back.
    if (m_point.screen.is(AppTool::chat))
        setSidebarVisible(false);
    else if (from.is(AppTool::chat))
        setSidebarVisible(true);
}

void RootNavigator::goBack()
{
    if (m_backStack.empty())
        return;
    const NavPoint target = m_backStack.back();
    m_backStack.pop_back();
    m_forwardStack.push_back(m_point);
    m_travelling = true;
    Q_EMIT historyChanged();
    setPoint(target);
    // A point equal to the current one causes no change that would end the move.
    m_travelling = false;
}

void RootNavigator::goForward()
{
    if (m_forwardStack.empty())
        return;
    const NavPoint target = m_forwardStack.back();
    m_forwardStack.pop_back();
    m_backStack.push_back(m_point);
    m_travelling = true;
    Q_EMIT historyChanged();
    setPoint(target);
    m_travelling = false;
}

void RootNavigator::open(AppTool tool)
{
    if (m_studioOpen) {
        QPointer<RootNavigator> self(this);
        leaveStudio([self, tool] {
            if (self && !self->m_studioOpen)
                self->open(tool);
        });
        return;
    }
    setFilmPickerShown(false);
    if (tool == AppTool::home) {
        show(RootScreen::home());
        return;
    }
    if (tool == AppTool::films) {
        startNewFilm();
        return;
    }
    if (const std::optional<CreationKind> kind = creationKind(tool)) {
        // The page's own draft comes back in show(), as on every other way to it.
        if (m_model) {
            if (const auto &defaults = m_model->environment().defaults)
                defaults->setValue(QString::fromLatin1(kComposerCollapsedKey), false);
        }
        if (ShellRequests *shell = requests())
            shell->composerFocusRequested = true;
        show(RootScreen::start(), HomeMode::making(*kind));
        return;
    }
    show(RootScreen::destination(tool));
}

void RootNavigator::startNewFilm()
{
    setFilmPickerShown(false);
    show(RootScreen::start(), HomeMode::film());
}

void RootNavigator::handleMenuCommand(std::optional<AppCommand> command)
{
    ShellRequests *shell = requests();
    if (!command || (m_services.inFront && !m_services.inFront()))
        return;
    const auto take = [shell] {
        if (shell)
            shell->setMenuCommand(std::nullopt);
    };
    // While the Studio fills the window the main layout is not there to act: Back leaves the Studio (the history
    // stays as it was), the Clip menu's commands are the Studio's own, every other command is dropped, so that the
    // same command posted later counts again.
    if (m_studioOpen) {
        if (*command == AppCommand::splitClip || *command == AppCommand::markIn || *command == AppCommand::markOut
            || *command == AppCommand::removePiece)
            return;
        take();
        if (*command == AppCommand::back)
            leaveStudio();
        return;
    }
    const bool gated = requiresWelcome();
    switch (*command) {
    case AppCommand::newFilm:
        take();
        if (!gated)
            startNewFilm();
        return;
    case AppCommand::openFilm:
        take();
        if (!gated)
            setFilmPickerShown(true);
        return;
    case AppCommand::find:
        // The library and the chat search themselves.
        if (screen().is(AppTool::library) || screen().is(AppTool::chat))
            return;
        [[fallthrough]];
    case AppCommand::commandPalette:
        take();
        if (!gated)
            setPaletteShown(true);
        return;
    case AppCommand::newChat:
        if (screen().is(AppTool::chat))
            return;
        take();
        if (!gated)
            open(AppTool::image);
        return;
    case AppCommand::back:
    case AppCommand::forward: {
        take();
        ChatBrowserHistory *browser = shell ? shell->chatBrowser() : nullptr;
        const bool back = *command == AppCommand::back;
        if (screen().is(AppTool::chat) && browser && browser->isOpen() && browser->hasSelectedTab()) {
            if (back)
                browser->goBack();
            else
                browser->goForward();
        } else if (back) {
            goBack();
        } else {
            goForward();
        }
        return;
    }
    case AppCommand::toggleInspector:
        take();
        if (screen().which == RootScreen::Case::film && shell)
            shell->setInspectorVisible(!shell->inspectorVisible());
        return;
    case AppCommand::toggleBrowser:
    case AppCommand::newBrowserTab:
    case AppCommand::openLocation:
    case AppCommand::reloadPage:
    case AppCommand::closeBrowserTab:
        // The chat screen's browser takes these; elsewhere the browser's commands bring the chat to the front and
        // are given to its browser once the screen is there.
        if (screen().is(AppTool::chat))
            return;
        take();
        if (gated || *command == AppCommand::reloadPage || *command == AppCommand::closeBrowserTab)
            return;
        open(AppTool::chat);
        if (shell && screen().is(AppTool::chat))
            QTimer::singleShot(0, shell, [held = QPointer<ShellRequests>(shell), again = *command] {
                if (held)
                    held->post(again);
            });
        return;
    case AppCommand::splitClip:
    case AppCommand::markIn:
    case AppCommand::markOut:
    case AppCommand::removePiece:
        // The clip trim sheet takes these.
        return;
    }
}

void RootNavigator::toolRequested()
{
    ShellRequests *shell = requests();
    if (!shell || shell->toolRequestSerial() == m_toolRequestSerial)
        return;
    m_toolRequestSerial = shell->toolRequestSerial();
    if (m_services.inFront && !m_services.inFront())
        return;
    // A request made during the welcome is dropped, never carried out later. One made while the Studio fills the
    // window (the Go menu, the account menu) leaves the Studio for that destination.
    if (!shell->toolRequest() || requiresWelcome())
        return;
    open(*shell->toolRequest());
}

void RootNavigator::welcomeChanged()
{
    const bool welcome = requiresWelcome();
    if (welcome == m_requiresWelcome)
        return;
    m_requiresWelcome = welcome;
    if (!welcome)
        show(RootScreen::home());
}

void RootNavigator::windowActivated()
{
    if (m_services.clearDockBadge)
        m_services.clearDockBadge();
    if (ShellRequests *shell = requests())
        shell->refreshOpenFilm(kActivationRefreshSeconds);
}

} // namespace tessary
