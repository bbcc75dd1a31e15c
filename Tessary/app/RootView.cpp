#include "Tessary/app/RootView.h"

#include "Tessary/app/UsageConsentQuestion.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PalettePanel.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QSplitter>
#include <QStackedWidget>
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

// The creation destination whose composer the start screen shows in `mode`; none in film mode.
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

} // namespace

RootNavigatorServices RootView::servicesFor(AppModel *model, const RootActions &actions)
{
    RootNavigatorServices services = RootNavigator::servicesFor(model, actions.recordUsage);
    // A menu item or a destination request is this window's when it is in front, or when no main window is (then
    // the first window to hear it takes it).
    services.inFront = [this] {
        QWidget *active = QApplication::activeWindow();
        return !active || active == window() || !qobject_cast<QMainWindow *>(active);
    };
    return services;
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
    m_actions.leaveStudio = [navigator = m_navigator] { navigator->setStudioOpen(false); };
    // Until the film opening of the root lands, a film opens as the current film on the film screen; scenes and
    // pieces of work have no screen to open in yet.
    m_actions.openFilm = [navigator = m_navigator, model = QPointer<AppModel>(model)](const StoryChatConversation &film) {
        if (ShellRequests *requests = model ? ShellRequests::of(*model) : nullptr)
            requests->setCurrentFilmID(film.id);
        navigator->show(RootScreen::film());
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_faces = new QStackedWidget(this);
    layout->addWidget(m_faces);
    m_studioSlot = emptySlot("root.studio", m_faces);
    m_welcomeSlot = emptySlot("root.welcome", m_faces);
    m_faces->addWidget(m_studioSlot);
    m_faces->addWidget(m_welcomeSlot);
    buildMainLayout();

    m_palette = new PalettePanel(
        [this](QWidget *parent) { return makeSlotView(ViewKind::palette, QStringLiteral("palette"), parent); }, this);
    connect(m_navigator, &RootNavigator::paletteShownChanged, m_palette, &PalettePanel::setShown);
    connect(m_palette, &PalettePanel::shownChanged, m_navigator, &RootNavigator::setPaletteShown);

    m_consent = new UsageConsentQuestion(this, m_model, m_actions.usageConsentPending, m_actions.setUsageConsent);

    connect(m_navigator, &RootNavigator::pointChanged, this, &RootView::updateScreen);
    connect(m_navigator, &RootNavigator::studioOpenChanged, this, &RootView::updateFace);
    connect(m_navigator, &RootNavigator::sidebarVisibleChanged, m_sidebar, &QWidget::setVisible);
    if (m_model) {
        connect(m_model, &AppModel::welcomeChanged, this, [this] {
            updateFace();
            updateIntro();
        });
    }
    updateFace();
    updateScreen();
    updateIntro();
}

RootView::~RootView() = default;

void RootView::buildMainLayout()
{
    m_mainLayout = emptySlot("root.main", m_faces);
    m_faces->addWidget(m_mainLayout);

    m_topStrip = new QWidget(m_mainLayout);
    m_topStrip->setObjectName(QStringLiteral("root.topStrip"));
    m_topStrip->setFixedHeight(kTopStripHeight);
    m_topStrip->setAttribute(Qt::WA_StyledBackground);
    m_topStrip->setStyleSheet(QStringLiteral("#root\\.topStrip { background: %1; border-bottom: 1px solid %2; }")
                                  .arg(namedColor(NamedColor::appBackground).name(QColor::HexArgb),
                                      withOpacity(primaryColor(Appearance::instance().colorScheme()), 0.08).name(QColor::HexArgb)));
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
    m_sidebar = makeSlotView(ViewKind::sidebar, QStringLiteral("sidebar"), m_split);
    if (!m_sidebar)
        m_sidebar = new QWidget(m_split);
    m_sidebar->setMinimumWidth(kSidebarMinimumWidth);
    m_sidebar->setMaximumWidth(kSidebarMaximumWidth);
    m_detailSlot = emptySlot("root.detail", m_split);
    m_split->addWidget(m_sidebar);
    m_split->addWidget(m_detailSlot);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({kSidebarWidth, 10000});
    m_screens->addWidget(m_split);

    // Banners float over the top of the screen area, centred, and take no room from it.
    m_bannerLayer = new QWidget(m_screenArea);
    m_bannerLayer->setObjectName(QStringLiteral("root.banners"));
    auto *banners = new QVBoxLayout(m_bannerLayer);
    banners->setContentsMargins(0, 8, 0, 0);
    banners->setSpacing(8);
    m_bannerLayer->hide();
    m_bannerLayer->installEventFilter(this);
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
    // The Studio and the welcome are made fresh each time they come and dropped when they go.
    fillSlot(m_studioSlot, wanted == Face::studio ? makeSlotView(ViewKind::studio, QStringLiteral("studio"), m_studioSlot)
                                                  : nullptr);
    fillSlot(m_welcomeSlot,
        wanted == Face::welcome ? makeSlotView(ViewKind::welcome, QStringLiteral("welcome"), m_welcomeSlot) : nullptr);
    switch (wanted) {
    case Face::studio:
        m_faces->setCurrentWidget(m_studioSlot);
        break;
    case Face::welcome:
        m_faces->setCurrentWidget(m_welcomeSlot);
        break;
    case Face::main:
        m_faces->setCurrentWidget(m_mainLayout);
        break;
    }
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

void RootView::updateScreen()
{
    const QString id = detailFor(m_navigator->point());
    if (id == m_detailID)
        return;
    m_detailID = id;
    if (m_navigator->screen().which == RootScreen::Case::film) {
        fillSlot(m_filmSlot, makeSlotView(ViewKind::filmWorkspace, QStringLiteral("film"), m_filmSlot));
        fillSlot(m_detailSlot, nullptr);
        m_screens->setCurrentWidget(m_filmSlot);
        return;
    }
    fillSlot(m_filmSlot, nullptr);
    m_detail = makeSlotView(ViewKind::screen, id, m_detailSlot);
    fillSlot(m_detailSlot, m_detail);
    m_screens->setCurrentWidget(m_split);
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
        m_intro->show();
        placeOverlays();
    }
}

void RootView::placeOverlays()
{
    if (m_intro) {
        const QSize size = m_intro->sizeHint().boundedTo(this->size());
        m_intro->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
        m_intro->raise();
    }
    if (m_bannerLayer->layout()->count() > 0) {
        const QSize size = m_bannerLayer->sizeHint().boundedTo(m_screenArea->size());
        m_bannerLayer->setGeometry((m_screenArea->width() - size.width()) / 2, 0, size.width(), size.height());
        m_bannerLayer->show();
        m_bannerLayer->raise();
    } else {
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
    if (watched == m_bannerLayer && event->type() == QEvent::LayoutRequest)
        placeOverlays();
    if (watched == m_screenArea && event->type() == QEvent::Resize) {
        m_metrics->setScreenAreaWidth(m_screenArea->width());
        placeOverlays();
    }
    return QWidget::eventFilter(watched, event);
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
