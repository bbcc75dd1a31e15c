#include "Tessary/app/RootView.h"

#include "Tessary/ui/SheetDialog.h"

#include "Tessary/app/CreateToolsSection.h"
#include "Tessary/app/RootBanners.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/UsageConsentQuestion.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/RunningWorkViews.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/KeepingNotices.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/ui/AfterFirstPaint.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PalettePanel.h"
#include "Tessary/ui/ScrollGuard.h"
#include "Tessary/ui/Symbols.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tessary {

namespace {

QWidget *emptySlot(const char *name, QWidget *parent)
{
    auto *slot = new QWidget(parent);
    slot->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return slot;
}

} // namespace

std::optional<AppTool> creationTool(const HomeMode &mode)
{
    if (!mode.make)
        return std::nullopt;
    for (const AppTool tool : kAllAppTools) {
        if (creationKind(tool) == mode.make)
            return tool;
    }
    return std::nullopt;
}

std::optional<AppTool> sidebarSelection(const RootScreen &screen, const HomeMode &mode)
{
    switch (screen.which) {
    case RootScreen::Case::home:
        return AppTool::home;
    case RootScreen::Case::start:
        return creationTool(mode);
    case RootScreen::Case::tool:
        return screen.tool;
    case RootScreen::Case::film:
        return std::nullopt;
    }
    return std::nullopt;
}

QString rootWindowTitle(const RootScreen &screen, const HomeMode &mode, const AppModel *model)
{
    const auto localized = [model](const QString &key) { return model ? model->localized(key) : key; };
    switch (screen.which) {
    case RootScreen::Case::home:
        return localized(QStringLiteral("Home"));
    case RootScreen::Case::start:
        if (const std::optional<AppTool> tool = creationTool(mode))
            return appToolTitle(*tool, model);
        return localized(QStringLiteral("Films"));
    case RootScreen::Case::tool:
        return appToolTitle(screen.tool, model);
    case RootScreen::Case::film:
        return appToolTitle(AppTool::films, model);
    }
    return {};
}

RootNavigatorServices RootView::servicesFor(AppModel *model, const RootActions &actions)
{
    RootNavigatorServices services = RootNavigator::servicesFor(model, actions.recordUsage);
    // A menu item or a destination request is this window's when it is in front, or when no main window is (then
    // the first window to hear it takes it).
    services.inFront = [this] {
        QWidget *active = QApplication::activeWindow();
        return !active || active == window() || !qobject_cast<QMainWindow *>(active);
    };
    services.leaveStudioThen = [this](std::function<void()> proceed) { askStudioThen(std::move(proceed)); };
    return services;
}

LeaveGuard *RootView::studioGuard() const
{
    if (face() != Face::studio)
        return nullptr;
    QLayoutItem *item = m_studioSlot->layout()->itemAt(0);
    return item ? dynamic_cast<LeaveGuard *>(item->widget()) : nullptr;
}

bool RootView::studioAsksBeforeLeaving() const
{
    LeaveGuard *guard = studioGuard();
    return guard && guard->asksBeforeLeaving();
}

void RootView::askStudioThen(std::function<void()> proceed)
{
    if (LeaveGuard *guard = studioGuard())
        guard->leaveThen(std::move(proceed));
    else
        proceed();
}

void RootView::askStudioBeforeQuitThen(std::function<void()> proceed)
{
    if (LeaveGuard *guard = studioGuard())
        guard->quitThen(std::move(proceed));
    else
        proceed();
}

RootView::RootView(AppModel *model, const RootActions &actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_actions(actions)
    , m_metrics(new WindowMetrics(this))
    , m_navigator(new RootNavigator(model, servicesFor(model, actions), this))
{
    setObjectName(QStringLiteral("rootView"));
    m_metrics->setObjectName(QStringLiteral("windowMetrics"));
    setMinimumSize(kMinimumSize);
    m_actions.openTool = [navigator = m_navigator](AppTool tool) { navigator->open(tool); };
    m_actions.closePalette = [navigator = m_navigator] { navigator->setPaletteShown(false); };
    m_actions.leaveStudio = [navigator = m_navigator] { navigator->leaveStudio(); };
    // The views this root makes live inside it, so their actions may reach it directly.
    m_actions.openFilm = [this](const StoryChatConversation &film) { openFilm(film); };
    m_actions.showFilmPicker = [navigator = m_navigator] { navigator->setFilmPickerShown(true); };
    m_actions.storyChatBrief = [this] { return m_storyChatBrief; };
    m_actions.briefConsumed = [this] { briefConsumed(); };
    m_actions.startNewFilm = [this, navigator = m_navigator] {
        navigator->setFilmPickerShown(false);
        briefConsumed();
        navigator->startNewFilm();
    };
    m_actions.browseFilms = [navigator = m_navigator] { navigator->setFilmPickerShown(true); };
    m_actions.openScene = [this](const StoryboardScene &scene) { openSceneFromPalette(scene); };
    m_actions.openAsset = [this](const GeneratedAsset &asset) { setNotifiedAsset(asset); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_faces = new QStackedWidget(this);
    layout->addWidget(m_faces);
    m_studioSlot = emptySlot("root.studio", m_faces);
    m_welcomeSlot = emptySlot("root.welcome", m_faces);
    m_faces->addWidget(m_studioSlot);
    m_faces->addWidget(m_welcomeSlot);
    // An Escape that nothing in the Studio took leaves it.
    m_studioSlot->installEventFilter(this);
    // A window that opens on the welcome (or the Studio) paints first and builds the main layout it hides after.
    if (m_navigator->studioOpen() || (m_model && m_model->requiresWelcome()))
        afterFirstPaint(this, this, [this] { ensureMainLayout(); });
    else
        buildMainLayout();

    m_palette = new PalettePanel(
        [this](QWidget *parent) { return makeSlotView(ViewKind::palette, QStringLiteral("palette"), parent); }, this);
    connect(m_navigator, &RootNavigator::paletteShownChanged, m_palette, &PalettePanel::setShown);
    connect(m_palette, &PalettePanel::shownChanged, m_navigator, &RootNavigator::setPaletteShown);

    m_consent = new UsageConsentQuestion(this, m_model, m_actions.usageConsentPending, m_actions.setUsageConsent);
    // The answered question takes its button with it, and the keyboard would go to the next stop, the top bar's
    // wordmark: once it is gone, the keyboard is back on the page.
    connect(m_consent, &UsageConsentQuestion::answered, this, [this] {
        QMetaObject::invokeMethod(this, &RootView::keepKeyboardOnThePage, Qt::QueuedConnection);
    });

    connect(m_navigator, &RootNavigator::pointChanged, this, &RootView::updateScreen);
    // Once the page is in place (its own parts follow the point as well): the keyboard is on it.
    connect(m_navigator, &RootNavigator::pointChanged, this, [this] {
        QMetaObject::invokeMethod(this, &RootView::keepKeyboardOnThePage, Qt::QueuedConnection);
    });
    connect(m_navigator, &RootNavigator::studioOpenChanged, this, &RootView::updateFace);
    if (m_model) {
        connect(m_model, &AppModel::welcomeChanged, this, [this] {
            updateFace();
            updateIntro();
        });
        if (auto *connections = ProviderConnections::of(*m_model))
            connect(connections, &ProviderConnections::connectionsChanged, this, &RootView::updateLanguageBanner);
        if (auto *runs = GenerationRuns::of(*m_model))
            connect(runs, &GenerationRuns::readyNoticeChanged, this, &RootView::updateReadyBanner);
        if (auto *keeping = KeepingNotices::of(*m_model))
            connect(keeping, &KeepingNotices::changed, this, &RootView::updateKeepingBanner);
        if (auto *credits = Credits::of(*m_model))
            connect(credits, &Credits::spendNoticeChanged, this, &RootView::updateSpendBanner);
        if (auto *requests = ShellRequests::of(*m_model))
            connect(requests, &ShellRequests::projectViewRequestChanged, this, &RootView::takeProjectViewRequest);
        // Only later requests count: one already waiting when the window is made is not this window's.
        if (auto *directors = DirectorChanges::of(*m_model))
            connect(directors, &DirectorChanges::briefRequestChanged, this, &RootView::takeBriefRequest);
    }
    // The account's first requests set up the connection to the service (TLS among it): a window about to be
    // shown paints first; a root that is not shown starts them on the next turn.
    m_accountWorkWaits = true;
    afterFirstPaintOfShownWindow(this, this, [this] {
        m_accountWorkWaits = false;
        if (face() != Face::studio)
            startAccountWork();
    });
    updateFace();
    updateScreen();
    updateIntro();
    updateLanguageBanner();
    updateReadyBanner();
    updateKeepingBanner();
    updateSpendBanner();
    bindSheets();
    // The program's one scroll-wheel monitor exists from the first window on: hover effects rest while scrolling.
    (void)ScrollGuard::shared();
}

RootView::~RootView()
{
    m_windowClosing.cancel();
}

void RootView::buildMainLayout()
{
    m_mainLayout = emptySlot("root.main", m_faces);
    m_faces->addWidget(m_mainLayout);

    m_topStrip = new QWidget(m_mainLayout);
    m_topStrip->setObjectName(QStringLiteral("root.topStrip"));
    m_topStrip->setFixedHeight(kTopStripHeight);
    m_topStrip->setAttribute(Qt::WA_StyledBackground);
    // The strip's hairline is the rail's line, so that the two meet in one tone.
    followColorScheme(m_topStrip, [strip = m_topStrip](ColorScheme scheme) {
        strip->setStyleSheet(QStringLiteral("#root\\.topStrip { background: %1; border-bottom: 1px solid %2; }")
                                 .arg(namedColor(NamedColor::appBackground, scheme).name(QColor::HexArgb),
                                     namedColor(NamedColor::railLine, scheme).name(QColor::HexArgb)));
    });
    auto *strip = new QVBoxLayout(m_topStrip);
    strip->setContentsMargins(0, 0, 0, 1);
    RootTopBar::Actions barActions;
    barActions.renameFilm = [this] {
        if (const std::optional<StoryChatConversation> film = currentFilm())
            setRenaming(film);
    };
    // The balance popover of the settings and analytics part takes this place when it lands.
    barActions.balancePopoverContent = [this] { return makeSlotView(ViewKind::topBarItem, QStringLiteral("balance"), nullptr); };
    barActions.filmPickerContent = [this] { return makeSlotView(ViewKind::topBarItem, QStringLiteral("filmPicker"), nullptr); };
    barActions.runningWorkItem = [this] { return makeSlotView(ViewKind::topBarItem, QStringLiteral("runningWork"), nullptr); };
    barActions.accountItem = [this] { return makeSlotView(ViewKind::topBarItem, QStringLiteral("account"), nullptr); };
    m_topBar = new RootTopBar(m_model, m_navigator, std::move(barActions), m_topStrip);
    strip->addWidget(m_topBar);
    m_mainLayout->layout()->addWidget(m_topStrip);

    m_screenArea = emptySlot("root.screenArea", m_mainLayout);
    m_mainLayout->layout()->addWidget(m_screenArea);
    m_screenArea->installEventFilter(this);
    m_screens = new QStackedWidget(m_screenArea);
    m_screenArea->layout()->addWidget(m_screens);
    m_filmSlot = emptySlot("root.film", m_screens);
    m_screens->addWidget(m_filmSlot);

    m_split = new QSplitter(Qt::Horizontal, m_screens);
    m_split->setObjectName(QStringLiteral("root.split"));
    m_split->setChildrenCollapsible(false);
    // The columns meet at a hairline, like the strip above them.
    m_split->setHandleWidth(1);
    followColorScheme(m_split, [split = m_split](ColorScheme scheme) {
        split->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }")
                                 .arg(namedColor(NamedColor::railLine, scheme).name(QColor::HexArgb)));
    });
    m_sidebar = makeSlotView(ViewKind::sidebar, QStringLiteral("sidebar"), m_split);
    if (!m_sidebar)
        m_sidebar = new QWidget(m_split);
    m_sidebar->setMinimumWidth(kSidebarMinimumWidth);
    m_sidebar->setMaximumWidth(kSidebarMaximumWidth);
    if (!m_navigator->sidebarVisible())
        m_sidebar->hide();
    connect(m_navigator, &RootNavigator::sidebarVisibleChanged, m_sidebar, &QWidget::setVisible);
    m_detailSlot = emptySlot("root.detail", m_split);
    m_detailSlot->setMinimumWidth(kDetailMinimumWidth);
    m_detailSlot->setAttribute(Qt::WA_StyledBackground);
    followColorScheme(m_detailSlot, [detail = m_detailSlot](ColorScheme scheme) {
        detail->setStyleSheet(QStringLiteral("#root\\.detail { background: %1; }")
                                  .arg(namedColor(NamedColor::appBackground, scheme).name(QColor::HexArgb)));
    });
    m_split->addWidget(m_sidebar);
    m_split->addWidget(m_detailSlot);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({kSidebarWidth, 10000});
    m_screens->addWidget(m_split);
    connect(m_metrics, &WindowMetrics::widthClassChanged, this, &RootView::fitSidebarWidth);
    fitSidebarWidth();

    // Banners float over the top of the screen area, centred, and take no room from it.
    m_bannerLayer = new QWidget(m_screenArea);
    m_bannerLayer->setObjectName(QStringLiteral("root.banners"));
    auto *banners = new QVBoxLayout(m_bannerLayer);
    banners->setContentsMargins(0, 8, 0, 0);
    banners->setSpacing(8);
    m_bannerLayer->hide();
    m_bannerLayer->installEventFilter(this);
}

void RootView::ensureMainLayout() const
{
    if (m_mainLayout)
        return;
    auto *self = const_cast<RootView *>(this);
    self->buildMainLayout();
    self->updateScreen();
}

const QString &RootView::detailID() const
{
    ensureMainLayout();
    return m_detailID;
}

QWidget *RootView::detail() const
{
    ensureMainLayout();
    return m_detail;
}

QWidget *RootView::sidebar() const
{
    ensureMainLayout();
    return m_sidebar;
}

QWidget *RootView::screenArea() const
{
    ensureMainLayout();
    return m_screenArea;
}

QWidget *RootView::topStrip() const
{
    ensureMainLayout();
    return m_topStrip;
}

RootTopBar *RootView::topBar() const
{
    ensureMainLayout();
    return m_topBar;
}

QWidget *RootView::bannerLayer() const
{
    ensureMainLayout();
    return m_bannerLayer;
}

RootView::Face RootView::face() const
{
    if (m_faces->currentWidget() == m_studioSlot)
        return Face::studio;
    if (m_faces->currentWidget() == m_welcomeSlot)
        return Face::welcome;
    return Face::main;
}

QWidget *RootView::makeSlotView(ViewKind kind, const QString &id, QWidget *parent)
{
    ViewContext context{m_model, m_actions, *m_metrics, {}};
    return makeView(kind, id, context, parent);
}

QWidget *RootView::makeChatCard(const QString &id, const QString &chatID, const ChatCardContext &card, QWidget *parent)
{
    ViewContext context{m_model, m_actions, *m_metrics, chatID, &card};
    return makeView(ViewKind::chatCard, id, context, parent);
}

void RootView::fillSlot(QWidget *slot, QWidget *view)
{
    while (QLayoutItem *item = slot->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (view)
        slot->layout()->addWidget(view);
}

void RootView::updateFace()
{
    Face wanted = Face::main;
    if (m_navigator->studioOpen())
        wanted = Face::studio;
    else if (m_model && m_model->requiresWelcome())
        wanted = Face::welcome;
    if (wanted == face() && m_faces->currentWidget())
        return;
    // The account work belongs to the main layout (the welcome included) and stops for the Studio.
    const bool wasStudio = face() == Face::studio || !m_faces->currentWidget();
    // The Studio and the welcome are made fresh each time they come and dropped when they go.
    fillSlot(m_studioSlot, wanted == Face::studio ? makeSlotView(ViewKind::studio, QStringLiteral("studio"), m_studioSlot)
                                                  : nullptr);
    fillSlot(m_welcomeSlot,
        wanted == Face::welcome ? makeSlotView(ViewKind::welcome, QStringLiteral("welcome"), m_welcomeSlot) : nullptr);
    window()->setWindowTitle(windowTitleText());
    switch (wanted) {
    case Face::studio:
        m_faces->setCurrentWidget(m_studioSlot);
        stopAccountWork();
        // The keys go to the Studio, so that its own keys and its way out by Escape work from the start.
        if (QLayoutItem *item = m_studioSlot->layout()->itemAt(0); item && item->widget())
            item->widget()->setFocus(Qt::OtherFocusReason);
        else
            m_studioSlot->setFocus(Qt::OtherFocusReason);
        break;
    case Face::welcome:
        m_faces->setCurrentWidget(m_welcomeSlot);
        break;
    case Face::main:
        ensureMainLayout();
        m_faces->setCurrentWidget(m_mainLayout);
        followSpendScope();
        break;
    }
    if (wanted != Face::studio && wasStudio)
        startAccountWork();
}

void RootView::followSpendScope()
{
    if (Credits *credits = m_model ? Credits::of(*m_model) : nullptr)
        credits->followAccountScope();
}

QString RootView::detailFor(const NavPoint &point) const
{
    switch (point.screen.which) {
    case RootScreen::Case::tool:
        return rawValue(point.screen.tool);
    case RootScreen::Case::home:
        return QStringLiteral("home");
    case RootScreen::Case::start:
        if (const std::optional<AppTool> tool = creationTool(point.homeMode))
            return rawValue(*tool);
        return rawValue(AppTool::films);
    case RootScreen::Case::film:
        return QStringLiteral("film");
    }
    return {};
}

QString RootView::windowTitleText() const
{
    // The Studio fills the window: its title is the Studio's, not the page it was opened from.
    if (m_navigator->studioOpen())
        return m_model ? m_model->localized(QStringLiteral("Studio")) : QStringLiteral("Studio");
    return rootWindowTitle(m_navigator->screen(), m_navigator->homeMode(), m_model);
}

void RootView::reloadDetail()
{
    if (m_navigator->screen().which == RootScreen::Case::film)
        return;
    m_detailID.clear();
    updateScreen();
}

void RootView::updateScreen()
{
    // Qt adds the program's name where the desktop lists windows.
    window()->setWindowTitle(windowTitleText());
    // A main layout still to be built shows the screen once it is.
    if (!m_mainLayout)
        return;
    for (CreateToolsSection *section : m_sidebar->findChildren<CreateToolsSection *>())
        section->setSelected(sidebarSelection(m_navigator->screen(), m_navigator->homeMode()));
    const QString id = detailFor(m_navigator->point());
    if (id == m_detailID)
        return;
    m_detailID = id;
    if (m_navigator->screen().which == RootScreen::Case::film) {
        fillSlot(m_filmSlot, makeSlotView(ViewKind::filmWorkspace, QStringLiteral("film"), m_filmSlot));
        fillSlot(m_detailSlot, nullptr);
        m_screens->setCurrentWidget(m_filmSlot);
    } else {
        fillSlot(m_filmSlot, nullptr);
        m_detail = makeSlotView(ViewKind::screen, id, m_detailSlot);
        fillSlot(m_detailSlot, m_detail);
        m_screens->setCurrentWidget(m_split);
    }
}

void RootView::keepKeyboardOnThePage()
{
    // A page opened (from the sidebar by a click, a key or a screen reader's action, or from anywhere else) leaves the
    // keyboard in the page or on the sidebar's row for it: never where the old page's control went, on the top bar's
    // wordmark, whose space would take the window Home. A field being typed in keeps it.
    if (!m_mainLayout || face() != Face::main)
        return;
    QWidget *focus = window()->focusWidget();
    const auto types = [](const QWidget *widget) {
        return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
            || qobject_cast<const QPlainTextEdit *>(widget);
    };
    if (focus && (types(focus) || m_detailSlot->isAncestorOf(focus) || m_filmSlot->isAncestorOf(focus)
                     || m_sidebar->isAncestorOf(focus)))
        return;
    for (SidePanelRow *row : m_sidebar->findChildren<SidePanelRow *>()) {
        if (row->isSelected() && row->isVisibleTo(window())) {
            row->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QWidget *page = m_screens->currentWidget() == m_filmSlot ? m_filmSlot : m_detailSlot;
    if (page->isVisibleTo(window()))
        page->setFocus(Qt::OtherFocusReason);
}

void RootView::updateLanguageBanner()
{
    auto *connections = m_model ? ProviderConnections::of(*m_model) : nullptr;
    const bool wanted = connections && connections->languageRestartNeeded();
    if (wanted == !m_languageBanner.isNull())
        return;
    if (!wanted) {
        delete m_languageBanner.data();
        placeOverlays();
        return;
    }
    ensureMainLayout();
    m_languageBanner = makeSlotView(ViewKind::banner, QStringLiteral("languageRestart"), m_bannerLayer);
    if (!m_languageBanner)
        return;
    // The language notice comes first, above the others.
    static_cast<QVBoxLayout *>(m_bannerLayer->layout())->insertWidget(0, m_languageBanner, 0, Qt::AlignHCenter);
    // A hidden layer's layout asks for no new layout, so the layer is shown and placed here.
    placeOverlays();
}

void RootView::updateKeepingBanner()
{
    KeepingNotices *keeping = m_model ? KeepingNotices::of(*m_model) : nullptr;
    const std::optional<std::size_t> shown = keeping ? keeping->shown() : std::nullopt;
    const auto wanted = shown ? std::optional(std::pair{*shown, keeping->notices()[*shown].text}) : std::nullopt;
    if (wanted == m_keepingBannerNotice && (!wanted || m_keepingBanner))
        return;
    delete m_keepingBanner.data();
    m_keepingBannerNotice = wanted;
    if (!wanted) {
        placeOverlays();
        return;
    }
    ensureMainLayout();
    m_keepingBanner = makeSlotView(ViewKind::banner, QStringLiteral("keepingNotice"), m_bannerLayer);
    if (!m_keepingBanner)
        return;
    // Under the language notice, above the passing ones.
    static_cast<QVBoxLayout *>(m_bannerLayer->layout())->insertWidget(m_languageBanner ? 1 : 0, m_keepingBanner, 0,
        Qt::AlignHCenter);
    placeOverlays();
}

void RootView::updateReadyBanner()
{
    GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    const std::optional<GeneratedAsset> notice = runs ? runs->readyNotice() : std::nullopt;
    if (!notice) {
        m_readyTimer.cancel();
        m_readyBannerAsset.reset();
        delete m_readyBanner.data();
        placeOverlays();
        return;
    }
    // A new asset restarts the time; the wait for the one before ends early and, finding another id, clears nothing.
    const QUuid assetID = notice->id;
    m_readyTimer.start(assetID, [this, assetID](CancellationToken token) { return readyBannerWait(assetID, token); });
    if (m_readyBanner && m_readyBannerAsset == assetID)
        return;
    delete m_readyBanner.data();
    ensureMainLayout();
    m_readyBannerAsset = assetID;
    // The running work's own banner: the asset, open and close.
    m_readyBanner = makeSlotView(ViewKind::banner, QStringLiteral("ready"), m_bannerLayer);
    if (!m_readyBanner)
        return;
    const int place = (m_languageBanner ? 1 : 0) + (m_keepingBanner ? 1 : 0);
    static_cast<QVBoxLayout *>(m_bannerLayer->layout())->insertWidget(place, m_readyBanner, 0, Qt::AlignHCenter);
    placeOverlays();
    // It comes in from the top edge, fading in.
    auto *fade = new QGraphicsOpacityEffect(m_readyBanner);
    m_readyBanner->setGraphicsEffect(fade);
    auto *animation = new QPropertyAnimation(fade, "opacity", m_readyBanner);
    animation->setDuration(250);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<> RootView::readyBannerWait(QUuid assetID, CancellationToken token)
{
    QPointer<RootView> self(this);
    std::shared_ptr<Sleeper> sleeper = m_model ? m_model->environment().sleeper : nullptr;
    Sleeper &waiter = sleeper ? *sleeper : systemSleeper();
    QCoro::Task<> waiting = waiter.sleepFor(kReadyBannerTime, token);
    co_await std::move(waiting);
    // Ended by the time or early: either way only this asset's notice is taken down.
    if (!self || !self->m_model)
        co_return;
    GenerationRuns *runs = GenerationRuns::of(*self->m_model);
    if (runs && runs->readyNotice() && runs->readyNotice()->id == assetID)
        runs->setReadyNotice(std::nullopt);
}

void RootView::updateSpendBanner()
{
    Credits *credits = m_model ? Credits::of(*m_model) : nullptr;
    const std::optional<SpendNotice> notice = credits ? credits->spendNotice() : std::nullopt;
    if (notice && m_spendBanner && m_spendBannerNotice == notice->id)
        return;
    delete m_spendBanner.data();
    m_spendBannerNotice.reset();
    if (!notice)
        return;
    m_spendBannerNotice = notice->id;
    ensureMainLayout();
    m_spendBanner = bannerCapsule("spendBanner", m_bannerLayer);
    bannerGlyph(QStringLiteral("creditcard"), namedColor(NamedColor::appAccent), m_spendBanner);
    bannerText(notice->text, m_spendBanner);
    QToolButton *close = bannerButton(QStringLiteral("xmark"), {}, m_model->localized(QStringLiteral("Close")), m_spendBanner);
    close->setObjectName(QStringLiteral("spendBanner.close"));
    connect(close, &QToolButton::clicked, this, [credits = QPointer<Credits>(credits)] {
        if (credits)
            credits->clearSpendNotice();
    });
    m_bannerLayer->layout()->addWidget(m_spendBanner);
    m_bannerLayer->layout()->setAlignment(m_spendBanner, Qt::AlignHCenter);
    // A new notice fades in over 0.2 s.
    auto *fade = new QGraphicsOpacityEffect(m_spendBanner);
    m_spendBanner->setGraphicsEffect(fade);
    auto *animation = new QPropertyAnimation(fade, "opacity", m_spendBanner);
    animation->setDuration(200);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RootView::takeBriefRequest()
{
    // The hand-over belongs to the detail column: on the film screen the workspace is showing already.
    if (m_navigator->screen().which == RootScreen::Case::film || !m_model)
        return;
    DirectorChanges *directors = DirectorChanges::of(*m_model);
    if (!directors || !directors->briefRequest())
        return;
    const StoryChatBrief brief = *directors->briefRequest();
    directors->setBriefRequest(std::nullopt);
    startBrief(brief);
}

void RootView::startBrief(const StoryChatBrief &brief)
{
    m_storyChatBrief = brief;
    if (ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr)
        requests->setCurrentFilmID(std::nullopt);
    m_navigator->show(RootScreen::film());
}

void RootView::openFilm(const QString &id)
{
    StoryChatLists *lists = m_model ? StoryChatLists::of(*m_model) : nullptr;
    if (!lists)
        return;
    for (const StoryChatConversation &film : lists->storyChatFilms()) {
        if (film.project.id == id || film.id == id) {
            const StoryChatConversation chosen = film;
            m_actions.openFilm(chosen);
            return;
        }
    }
}

void RootView::updateIntro()
{
    const bool wanted = m_model && m_model->showsFirstFilmIntro() && !m_model->requiresWelcome();
    if (wanted == !m_intro.isNull())
        return;
    if (!wanted) {
        delete m_intro.data();
        return;
    }
    m_intro = makeSlotView(ViewKind::firstFilmIntro, QStringLiteral("firstFilmIntro"), this);
    if (m_intro) {
        // What the introduction covers takes neither Tab nor a screen reader's press; laid in place first, so that
        // what lies over it (the palette) stays usable.
        holdBesideWhileShown(m_intro);
        placeOverlays();
        m_intro->show();
    }
}

void RootView::placeOverlays()
{
    // The first-film introduction lies over the whole window.
    if (m_intro) {
        m_intro->setGeometry(rect());
        m_intro->raise();
    }
    if (m_bannerLayer && m_bannerLayer->layout()->count() > 0) {
        const QSize size = m_bannerLayer->sizeHint().boundedTo(m_screenArea->size());
        m_bannerLayer->setGeometry((m_screenArea->width() - size.width()) / 2, 0, size.width(), size.height());
        m_bannerLayer->show();
        m_bannerLayer->raise();
    } else if (m_bannerLayer) {
        m_bannerLayer->hide();
    }
    // The palette lies over everything, the intro included.
    m_palette->raise();
}

bool RootView::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        m_navigator->windowActivated();
    return QWidget::event(event);
}

bool RootView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_studioSlot && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier && face() == Face::studio) {
        m_navigator->leaveStudio();
        return true;
    }
    if (watched == m_bannerLayer && event->type() == QEvent::LayoutRequest)
        placeOverlays();
    if (watched == m_screenArea && event->type() == QEvent::Resize) {
        m_metrics->setScreenAreaWidth(m_screenArea->width());
        placeOverlays();
    }
    return QWidget::eventFilter(watched, event);
}

void RootView::fitSidebarWidth()
{
    const bool compact = m_metrics->railCompact();
    if (!m_split || !m_sidebar || compact == m_sidebarCompact)
        return;
    m_sidebarCompact = compact;
    QList<int> sizes = m_split->sizes();
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    if (compact) {
        if (sizes.size() == 2 && sizes[0] >= kSidebarMinimumWidth)
            m_sidebarWidth = sizes[0];
        m_sidebar->setMinimumWidth(kCompactRailWidth);
        m_sidebar->setMaximumWidth(kCompactRailWidth);
    } else {
        m_sidebar->setMinimumWidth(kSidebarMinimumWidth);
        m_sidebar->setMaximumWidth(kSidebarMaximumWidth);
    }
    if (total > 0) {
        const int rail = compact ? kCompactRailWidth : m_sidebarWidth;
        m_split->setSizes({rail, std::max(0, total - rail)});
    }
}

void RootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_consent->update();
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

} // namespace tessary
