/*
 * Builds the strip along the top of the window and keeps it in step with the navigator, the
 * current film, the credit balance and the account. Clicks mostly change state elsewhere, in the
 * navigator or a service; its change signal then comes back to an update method, which reads the
 * state afresh and sets the widgets. The free functions at the top work out texts and choices from
 * plain values, and the update methods feed them. An empty stretch of the strip stands in for a
 * title bar: it moves the window and answers double clicks as the desktop is set. The model may be
 * null, and then texts fall back to their English keys and service data counts as unknown.
 */
#include "Tessary/app/RootTopBar.h"

#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/ShellCurrentFilm.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/RunningWorkViews.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/storychat/ProviderSignOut.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/ToolbarGlyphButton.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

namespace tessary {

namespace {

// The key is itself the English text, so without a model the caller still gets something readable.
QString localizedText(const AppModel *model, const char *key)
{
    const QString text = QString::fromUtf8(key);
    return model ? model->localized(text) : text;
}

} // namespace

// Joins scene count, shape and length, leaving out what is not known. For the selected film with
// 12 loaded scenes, a ratio of 16:9 and 125 seconds the English result is "12 scenes · 16:9 ·
// 2:05"; the same film when not selected shows the list's own count and ratio and no length.
std::optional<QString> filmSubtitle(const std::optional<StoryboardProject> &film,
    const std::optional<QString> &selectedStoryboardID, qsizetype loadedSceneCount,
    std::optional<qint64> totalDuration, const AppModel *model, const QString &statusRatio)
{
    if (!film)
        return std::nullopt;
    // The loaded scenes, status ratio and duration belong to the selected storyboard, so they may
    // describe this film only when the ids match. With nothing selected the comparison is false.
    const bool selected = selectedStoryboardID == film->id;
    const QString ratio = selected && !statusRatio.trimmed().isEmpty() ? statusRatio.trimmed() : film->aspectRatio.trimmed();
    // A loaded count of 0 does not replace the list's count, so a storyboard whose scenes are not
    // there yet does not read as empty.
    const qint64 scenes = selected && loadedSceneCount > 0 ? qint64(loadedSceneCount) : film->sceneCount;
    // The number goes in by replacing the literal %lld, so a translation has to keep that marker
    // or the count is lost. Exactly 1 has a key of its own.
    QStringList parts{scenes == 1 ? localizedText(model, "1 scene")
                                  : localizedText(model, "%lld scenes").replace(QStringLiteral("%lld"), QString::number(scenes))};
    // A film whose shape the list does not give shows none.
    if (!ratio.isEmpty())
        parts << ratio;
    // Minutes are not split into hours: 125 gives 2 and 5, padded to "2:05", and 3725 gives
    // "62:05". An unknown or zero length is left out.
    if (selected && totalDuration && *totalDuration > 0) {
        parts << QStringLiteral("%1:%2").arg(*totalDuration / 60).arg(*totalDuration % 60, 2, 10, QLatin1Char('0'));
    }
    return parts.join(QStringLiteral(" · "));
}

// An unknown balance shows a dash, which keeps it apart from a real balance of 0.
QString balanceLabel(std::optional<double> balance, const QString &language, const AppModel *model)
{
    if (!balance)
        return QStringLiteral("—");
    // Only exactly 1 takes the singular; 0, 0.5 and 1.5 go through the plural text.
    if (*balance == 1)
        return localizedText(model, "1 credit");
    return mcp::fillFormat(localizedText(model, "%@ credits"), {formatCompactCredits(*balance, language, CreditFigure::balance)});
}

// The tooltip gives the balance through formatCredits, where the label uses the compact form, so
// the two can differ in their digits for the same balance.
QString balanceHelp(std::optional<double> balance, std::optional<double> creditsPerSecond, const QString &language,
    const AppModel *model)
{
    if (!balance)
        return localizedText(model, "Credit balance from the server — spent only on confirmed work");
    QString help = mcp::fillFormat(localizedText(model, "%@ credits on the balance — spent only on confirmed work"),
        {formatCredits(*balance, language, CreditFigure::balance)});
    // The video length is an addition: when no seconds can be worked out, the sentence about the
    // balance stands alone.
    if (const std::optional<qint64> seconds = videoSecondsForCredits(creditsPerSecond, *balance))
        help += QStringLiteral(" · ") + videoLengthText(*seconds, language);
    return help;
}

// An unknown balance offers nothing, so the button does not show before a balance has arrived.
// With a pricing page, 0 and below offer it and 0.5 does not.
bool offersGetCredits(std::optional<double> balance, bool hasPricingPage)
{
    return balance && *balance <= 0 && hasPricingPage;
}

// A tool without a creation kind is listed whatever is enabled; one with a kind needs that kind in
// the list. The order is that of kAllAppTools, not that of enabledKinds, and an empty list leaves
// just the tools without a kind.
std::vector<AppTool> accountMenuDestinations(const std::vector<CreationKind> &enabledKinds)
{
    std::vector<AppTool> tools;
    for (const AppTool tool : kAllAppTools) {
        const std::optional<CreationKind> kind = creationKind(tool);
        if (!kind || std::find(enabledKinds.begin(), enabledKinds.end(), *kind) != enabledKinds.end())
            tools.push_back(tool);
    }
    return tools;
}

// Two strings are recognised. No setting, or any other text, means maximise, so a desktop value
// unknown here still gives a working double click.
TitleBarDoubleClick titleBarDoubleClick(const std::optional<QString> &setting)
{
    if (setting == QLatin1String("minimize"))
        return TitleBarDoubleClick::minimize;
    if (setting == QLatin1String("none"))
        return TitleBarDoubleClick::none;
    return TitleBarDoubleClick::toggleMaximize;
}

namespace {

// The real window of a widget.
class WidgetWindowActions final : public WindowActions {
public:
    explicit WidgetWindowActions(QWidget *widget)
        : m_widget(widget)
    {
    }
    // The native window does not exist until the widget's window has been created; before that
    // windowHandle() is null and the call does nothing.
    void startMove() override
    {
        if (QWindow *handle = m_widget ? m_widget->window()->windowHandle() : nullptr)
            handle->startSystemMove();
    }
    void toggleMaximize() override
    {
        if (!m_widget)
            return;
        // The state is read from the window at each call and not remembered, so a window maximised
        // by other means is restored correctly.
        QWidget *window = m_widget->window();
        if (window->isMaximized())
            window->showNormal();
        else
            window->showMaximized();
    }
    void minimize() override
    {
        if (m_widget)
            m_widget->window()->showMinimized();
    }

private:
    // QPointer turns null when the widget is destroyed, which is what the checks in the methods
    // above rely on.
    QPointer<QWidget> m_widget;
};

} // namespace

WindowDragArea::WindowDragArea(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("topBar.dragArea"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The row gives this area its spare width; the minimum leaves a strip to grab when the other
    // items crowd it.
    setMinimumWidth(12);
    // The desktop's choice, read once and asynchronously; until it answers, a double click maximises.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus m_setting stays empty and titleBarDoubleClick falls back to
    // maximising.
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
        QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.wm.preferences") << QStringLiteral("action-double-click-titlebar");
    // asyncCall returns at once, so building the bar does not wait for the desktop. The watcher is
    // a child of this area and the area is also the connection's context, so a reply that comes
    // after the area is gone calls nothing.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        // The watcher is emitting the signal at this point, so its deletion is put off to the
        // event loop; it can still be read below.
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *done;
        if (reply.isError())
            return;
        QVariant value = reply.value().variant();
        // The portal wraps the value once more.
        while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        // Anything but a string is ignored, and a setting that is already there is kept.
        if (value.typeId() == QMetaType::QString && !m_setting)
            m_setting = value.toString();
    });
}

// The default actions are made at first use; an object already held in m_actions is used as it is.
// The default one points back at this area, whose window it acts on.
WindowActions &WindowDragArea::actions()
{
    if (!m_actions)
        m_actions = std::make_shared<WidgetWindowActions>(this);
    return *m_actions;
}

void WindowDragArea::mousePressEvent(QMouseEvent *event)
{
    // Other buttons get the base class's handling, which ignores the press so that it can go on to
    // the parent.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // A press right after a double click is a third click: it moves the window.
    if (m_afterDoubleClick) {
        m_afterDoubleClick = false;
        actions().startMove();
        return;
    }
    // The desktop takes over from the press: it moves only when the pointer does.
    actions().startMove();
}

// Qt delivers press, release and then this event in place of a second press, so the first click
// has already gone through mousePressEvent and asked for a move.
void WindowDragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    m_afterDoubleClick = true;
    // The setting is looked at on each double click, so the desktop's late answer counts from the
    // next one on.
    switch (titleBarDoubleClick(m_setting)) {
    case TitleBarDoubleClick::toggleMaximize:
        actions().toggleMaximize();
        break;
    case TitleBarDoubleClick::minimize:
        actions().minimize();
        break;
    case TitleBarDoubleClick::none:
        break;
    }
}

AccountAvatar::AccountAvatar(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kSize, kSize);
    // The avatar lies on top of the account button; letting the mouse through is what makes a
    // click on the picture open the menu.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The fallback letter covers two cases: no profile at all, and a profile whose initials come out
// empty. The disc is therefore not drawn without a letter.
void AccountAvatar::setProfile(const std::optional<ConnectedAccountProfile> &profile)
{
    m_text = profile ? profile->initials() : QStringLiteral("V");
    if (m_text.isEmpty())
        m_text = QStringLiteral("V");
    update();
}

void AccountAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient is laid from corner to corner of the widget, and the accent colour is fetched
    // at each paint, so a repaint picks up its present value.
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    QColor orange(255, 149, 0);
    orange.setAlphaF(0.82f);
    gradient.setColorAt(0, orange);
    gradient.setColorAt(1, namedColor(NamedColor::appAccent));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(rect());
    // The pen was switched off so that the disc gets no outline; it has to come back before the
    // text, which would not be drawn without one.
    painter.setPen(Qt::white);
    painter.setFont(uiFont(10.5, QFont::DemiBold));
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

namespace {

// The button shows nothing but a glyph, so the label goes to the accessible name, the one place
// where a screen reader can find it. The parent owns the button.
ToolbarGlyphButton *glyphButton(const char *name, const QString &symbol, const QString &label, const QString &help,
    QWidget *parent)
{
    auto *button = new ToolbarGlyphButton(symbol, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(label);
    button->setToolTip(help);
    return button;
}

// This is text for tooltips in the platform's own notation. The bar registers no keys itself, so a
// changed shortcut has to be changed in these tooltips too.
QString shortcutText(const QKeySequence &keys)
{
    return keys.toString(QKeySequence::NativeText);
}

} // namespace

// The navigator is used without a check and must not be null; the model may be, and so may each
// callback in the actions. All widgets have to exist before the refresh calls at the end, because
// those touch nearly every one of them.
RootTopBar::RootTopBar(AppModel *model, RootNavigator *navigator, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_navigator(navigator)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("topBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 16, 0);
    row->setSpacing(12);

    m_sidebarToggle = glyphButton("topBar.sidebar", QStringLiteral("sidebar.left"), localizedText(model, "Sidebar"),
        localizedText(model, "Show or hide the sidebar"), this);
    // The visible state lives in the navigator; the button keeps none and just asks for the
    // opposite of what is there.
    connect(m_sidebarToggle, &QAbstractButton::clicked, this,
        [this] { m_navigator->setSidebarVisible(!m_navigator->sidebarVisible()); });
    m_back = glyphButton("topBar.back", QStringLiteral("chevron.backward"), localizedText(model, "Back"),
        localizedText(model, "Back") + QStringLiteral(" · ") + shortcutText(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)),
        this);
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_navigator->goBack(); });
    m_forward = glyphButton("topBar.forward", QStringLiteral("chevron.forward"), localizedText(model, "Forward"),
        localizedText(model, "Forward") + QStringLiteral(" · ")
            + shortcutText(QKeySequence(Qt::CTRL | Qt::Key_BracketRight)),
        this);
    connect(m_forward, &QAbstractButton::clicked, this, [this] { m_navigator->goForward(); });

    // The brand: the orb and the product's name; it goes home.
    m_brand = new QToolButton(this);
    m_brand->setObjectName(QStringLiteral("topBar.brand"));
    m_brand->setAutoRaise(true);
    m_brand->setCursor(Qt::PointingHandCursor);
    m_brand->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_brand->setIcon(QIcon(QStringLiteral(":/images/BrandOrb.svg")));
    m_brand->setIconSize(QSize(18, 18));
    m_brand->setText(QStringLiteral("Vemaris"));
    m_brand->setFont(uiFont(13, QFont::DemiBold));
    m_brand->setToolTip(localizedText(model, "Home"));
    connect(m_brand, &QToolButton::clicked, this, [this] { m_navigator->open(AppTool::home); });

    // The film switcher: the title (opens the film picker), rename, and the subtitle.
    m_switcher = new QWidget(this);
    m_switcher->setObjectName(QStringLiteral("topBar.filmSwitcher"));
    m_switcher->setMaximumWidth(kFilmSwitcherMaximumWidth);
    auto *switcherRow = new QHBoxLayout(m_switcher);
    switcherRow->setContentsMargins(0, 0, 0, 0);
    switcherRow->setSpacing(6);
    m_filmTitle = new QToolButton(m_switcher);
    m_filmTitle->setObjectName(QStringLiteral("topBar.filmTitle"));
    m_filmTitle->setAutoRaise(true);
    m_filmTitle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The reversed direction puts the icon behind the text, so the chevron follows the title. It
    // applies to this button and not to the row around it.
    m_filmTitle->setLayoutDirection(Qt::RightToLeft);
    m_filmTitle->setIcon(symbolIcon(QStringLiteral("chevron.down"), SymbolTone::secondary));
    m_filmTitle->setIconSize(QSize(8, 8));
    m_filmTitle->setFont(uiFont(13, QFont::DemiBold));
    m_filmTitle->setToolTip(localizedText(model, "Switch film") + QStringLiteral(" · ")
        + shortcutText(QKeySequence(Qt::CTRL | Qt::Key_O)));
    m_filmTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The click changes the navigator's flag and opens nothing itself; the popover comes from
    // updateFilmPicker when the flag's signal arrives. Another way of raising the flag thus opens
    // the same picker.
    connect(m_filmTitle, &QToolButton::clicked, this,
        [this] { m_navigator->setFilmPickerShown(!m_navigator->filmPickerShown()); });
    m_rename = glyphButton("topBar.rename", QStringLiteral("pencil"), localizedText(model, "Rename the film"),
        localizedText(model, "Rename the film"), m_switcher);
    connect(m_rename, &QAbstractButton::clicked, this, [this] {
        if (m_actions.renameFilm)
            m_actions.renameFilm();
    });
    m_subtitle = new QLabel(m_switcher);
    m_subtitle->setObjectName(QStringLiteral("topBar.filmSubtitle"));
    m_subtitle->setFont(uiFont(11));
    // HexArgb keeps the colour's alpha, which the default name() would drop. The lambda takes the
    // label by value because it runs again after this constructor has ended.
    followColorScheme(m_subtitle, [subtitle = m_subtitle](ColorScheme scheme) {
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryColor(scheme).name(QColor::HexArgb)));
    });
    switcherRow->addWidget(m_filmTitle);
    switcherRow->addWidget(m_rename);
    switcherRow->addWidget(m_subtitle);

    m_drag = new WindowDragArea(this);

    m_filmActions = new QWidget(this);
    auto *filmRow = new QHBoxLayout(m_filmActions);
    filmRow->setContentsMargins(0, 0, 0, 0);
    filmRow->setSpacing(12);
    auto *newFilm = glyphButton("topBar.newFilm", QStringLiteral("plus"), localizedText(model, "New film"),
        localizedText(model, "Start a new film") + QStringLiteral(" (")
            + shortcutText(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)) + QLatin1Char(')'),
        m_filmActions);
    connect(newFilm, &QAbstractButton::clicked, this, [this] { m_navigator->startNewFilm(); });
    m_inspector = glyphButton("topBar.inspector", QStringLiteral("sidebar.right"), localizedText(model, "Inspector"),
        localizedText(model, "Show or hide the inspector") + QStringLiteral(" (")
            + shortcutText(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)) + QLatin1Char(')'),
        m_filmActions);
    // The service is looked up at the click, and the button's lit state is left to updateFilm,
    // which runs on inspectorVisibleChanged.
    connect(m_inspector, &QAbstractButton::clicked, this, [this] {
        if (ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr)
            requests->setInspectorVisible(!requests->inspectorVisible());
    });
    filmRow->addWidget(newFilm);
    filmRow->addWidget(m_inspector);

    // What is being made and what just finished; a finished piece opens as a clicked notice would open it.
    m_runningWork = new QWidget(this);
    m_runningWork->setObjectName(QStringLiteral("topBar.runningWork"));
    auto *runningRow = new QHBoxLayout(m_runningWork);
    runningRow->setContentsMargins(0, 0, 0, 0);
    // The item is asked for only when there are both a model and a callback; otherwise the holder
    // stays in the row with nothing in it.
    if (QWidget *running = model && m_actions.runningWorkItem ? m_actions.runningWorkItem() : nullptr)
        runningRow->addWidget(running);

    m_search = glyphButton("topBar.search", QStringLiteral("magnifyingglass"), localizedText(model, "Search"),
        localizedText(model, "Find a film, a piece of work or a tool") + QStringLiteral(" · ")
            + shortcutText(QKeySequence(Qt::CTRL | Qt::Key_K)),
        this);
    connect(m_search, &QAbstractButton::clicked, this,
        [this] { m_navigator->setPaletteShown(!m_navigator->paletteShown()); });

    m_balance = new QPushButton(this);
    m_balance->setObjectName(QStringLiteral("topBar.balance"));
    m_balance->setFlat(true);
    m_balance->setCursor(Qt::PointingHandCursor);
    m_balance->setFont(uiFont(12.5, QFont::Medium));
    m_balance->setFixedHeight(28);
    connect(m_balance, &QPushButton::clicked, this, &RootTopBar::toggleBalancePopover);
    m_getCredits = new TessaryButton(ButtonKind::primary, localizedText(model, "Get credits"), this);
    m_getCredits->setObjectName(QStringLiteral("topBar.getCredits"));
    connect(m_getCredits, &QAbstractButton::clicked, this, [this] {
        if (Credits *credits = m_model ? Credits::of(*m_model) : nullptr)
            credits->showBuyCredits();
    });

    // The cast gives null for a null result or another type of widget, and the row below then goes
    // without an account item.
    if (m_actions.accountItem)
        m_account = qobject_cast<TopBarAccountItem *>(m_actions.accountItem());

    row->addWidget(m_sidebarToggle);
    row->addWidget(m_back);
    row->addWidget(m_forward);
    row->addWidget(m_brand);
    row->addWidget(m_switcher, 0, Qt::AlignLeft);
    // This is the one item with a stretch, so it takes the spare width and pushes what follows to
    // the right edge.
    row->addWidget(m_drag, 1);
    row->addWidget(m_filmActions);
    row->addWidget(m_runningWork);
    row->addWidget(m_search);
    row->addWidget(m_balance);
    row->addWidget(m_getCredits);
    if (m_account)
        row->addWidget(m_account);

    // The slots read the whole state again and do not rely on which signal came, so several
    // signals for one step do no harm beyond repeated work.
    connect(m_navigator, &RootNavigator::pointChanged, this, &RootTopBar::updateNavigation);
    connect(m_navigator, &RootNavigator::historyChanged, this, &RootTopBar::updateNavigation);
    connect(m_navigator, &RootNavigator::paletteShownChanged, this, &RootTopBar::updateNavigation);
    connect(m_navigator, &RootNavigator::filmPickerShownChanged, this, &RootTopBar::updateFilmPicker);
    if (m_model) {
        if (ShellRequests *requests = ShellRequests::of(*m_model)) {
            connect(requests, &ShellRequests::currentFilmChanged, this, &RootTopBar::updateFilm);
            connect(requests, &ShellRequests::inspectorVisibleChanged, this, &RootTopBar::updateFilm);
        }
        if (StoryChatLists *lists = StoryChatLists::of(*m_model))
            connect(lists, &StoryChatLists::storyChatFilmsChanged, this, &RootTopBar::updateFilm);
        if (StoryboardProjects *projects = StoryboardProjects::of(*m_model))
            connect(projects, &StoryboardProjects::openStoryboardChanged, this, &RootTopBar::updateFilm);
        if (Credits *credits = Credits::of(*m_model)) {
            connect(credits, &Credits::balanceChanged, this, &RootTopBar::updateBalance);
            connect(credits, &Credits::ratesChanged, this, &RootTopBar::updateBalance);
        }
    }
    // The balance's colour is the appearance's.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &RootTopBar::updateBalance);
    // Signals report later changes only, so the starting state is fetched by hand.
    // updateNavigation ends in updateFilm, which is why that is not called here as well.
    updateNavigation();
    updateBalance();
}

void RootTopBar::updateNavigation()
{
    // The film screen is the switch for the whole strip: there the film switcher and film actions
    // replace the brand, and the sidebar button is disabled. Brand and switcher swap together,
    // which updateFilmPicker counts on when it chooses its anchor.
    const bool film = m_navigator->screen().which == RootScreen::Case::film;
    m_sidebarToggle->setEnabled(!film);
    m_back->setEnabled(!m_navigator->backStack().empty());
    m_forward->setEnabled(!m_navigator->forwardStack().empty());
    m_search->setOn(m_navigator->paletteShown());
    m_brand->setVisible(!film);
    m_switcher->setVisible(film);
    m_filmActions->setVisible(film);
    // Moving to another point can change which film is current, so the title and subtitle are
    // refreshed along with the buttons.
    updateFilm();
}

std::optional<StoryboardProject> RootTopBar::currentFilmProject() const
{
    const std::optional<StoryChatConversation> film = shellCurrentFilm(m_model);
    return film ? std::optional<StoryboardProject>(film->project) : std::nullopt;
}

void RootTopBar::updateFilm()
{
    const std::optional<StoryboardProject> film = currentFilmProject();
    const QString title = film ? film->title : localizedText(m_model, "New film");
    // The title is cut at its end so that the switcher keeps within its width.
    const int room = kFilmSwitcherMaximumWidth - 140;
    // The text is measured in the button's own font, so a change of that font needs another run of
    // this method to cut the title at the right place.
    m_filmTitle->setText(QFontMetrics(m_filmTitle->font()).elidedText(title, Qt::ElideRight, room));
    m_rename->setVisible(film.has_value());
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    std::optional<qint64> duration;
    QString statusRatio;
    // Without a snapshot the duration stays unknown and the ratio empty, and filmSubtitle then
    // uses the film's own ratio. With one, the selected id passed below keeps its values from
    // being shown for a different film.
    if (projects && projects->storyboardSnapshot()) {
        duration = projects->storyboardSnapshot()->totalDuration;
        statusRatio = projects->storyboardSnapshot()->aspectRatio;
    }
    const std::optional<QString> subtitle = filmSubtitle(film, projects ? projects->selectedStoryboardID() : std::nullopt,
        projects ? qsizetype(projects->storyboardScenes().size()) : 0, duration, m_model, statusRatio);
    m_subtitle->setText(subtitle.value_or(QString()));
    m_subtitle->setVisible(subtitle.has_value());
    ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr;
    m_inspector->setOn(requests && requests->inspectorVisible());
}

void RootTopBar::updateBalance()
{
    Credits *credits = m_model ? Credits::of(*m_model) : nullptr;
    // A missing model or service ends up as an unknown balance, which gives the dash and no offer
    // to buy.
    const std::optional<double> balance = credits ? credits->storyChatBalance() : std::nullopt;
    StoryboardProduction *production = m_model ? StoryboardProduction::of(*m_model) : nullptr;
    const bool getCredits = offersGetCredits(balance, production && production->hasPricingPage());
    // Exactly one of the two is shown: the offer takes the place of the balance and does not stand
    // beside it.
    m_getCredits->setVisible(getCredits);
    m_balance->setVisible(!getCredits);
    const QString language = AppLanguage::current();
    m_balance->setText(balanceLabel(balance, language, m_model));
    m_balance->setToolTip(
        balanceHelp(balance, credits ? credits->filmCreditsPerSecond() : std::nullopt, language, m_model));
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QColor color =
        credits && credits->isOutOfCredits() ? namedColor(NamedColor::appCoral, scheme) : primaryColor(scheme);
    // A style sheet replaces the one before it, so padding and border are repeated with every
    // change of colour. The colour is fixed in the text, which is why a change of colour scheme
    // has to run this method again.
    m_balance->setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 0 6px; border: none; }")
                                 .arg(color.name(QColor::HexArgb)));
}

void RootTopBar::toggleBalancePopover()
{
    // A second click while the popover is up closes it.
    if (m_balancePopover) {
        m_balancePopover->dismiss();
        return;
    }
    // A new popover is made for each opening, and its content is asked for at that time, so it is
    // built from the state of that moment.
    auto *popover = new Popover(m_balance);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    if (m_actions.balancePopoverContent)
        popover->setContent(m_actions.balancePopoverContent());
    connect(popover, &Popover::closed, popover, &QObject::deleteLater);
    m_balancePopover = popover;
    popover->open();
}

// Follows the navigator's flag in both directions. The flag can be lowered by other code, which
// dismisses the popover here, or the popover can close by itself, which lowers the flag in the
// handler below.
void RootTopBar::updateFilmPicker(bool shown)
{
    if (!shown) {
        if (m_filmPickerPopover)
            m_filmPickerPopover->dismiss();
        return;
    }
    // One picker at a time: a repeated request to show it leaves the open one alone.
    if (m_filmPickerPopover)
        return;
    // Under the title on the film screen, under the brand elsewhere (when neither shows, under the strip's start).
    QWidget *anchor = m_switcher->isVisibleTo(this) ? static_cast<QWidget *>(m_filmTitle) : m_brand;
    // The anchor was chosen with isVisibleTo, which asks whether the switcher would show if the
    // bar did, so the choice holds even while the window itself is hidden.
    auto *popover = new Popover(anchor);
    popover->setObjectName(QStringLiteral("topBar.filmPicker"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    if (m_actions.filmPickerContent)
        popover->setContent(m_actions.filmPickerContent());
    // The order matters. Lowering the flag can lead straight back into updateFilmPicker(false),
    // which dismisses whatever m_filmPickerPopover points to; clearing the pointer first means
    // that it finds nothing and does not dismiss a popover that is already closing.
    connect(popover, &Popover::closed, this, [this, popover] {
        popover->deleteLater();
        // The comparison keeps a late close of an earlier popover from wiping the pointer to a
        // newer one.
        if (m_filmPickerPopover == popover)
            m_filmPickerPopover = nullptr;
        m_navigator->setFilmPickerShown(false);
    });
    m_filmPickerPopover = popover;
    popover->open();
}

// --- TopBarAccountItem

TopBarAccountItem::TopBarAccountItem(AppModel *model, std::function<void(AppTool)> openTool, QWidget *parent)
    : QToolButton(parent)
    , m_model(model)
    , m_openTool(std::move(openTool))
{
    setObjectName(QStringLiteral("topBar.account"));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // The button is 4 larger than the avatar and the avatar sits at 2, 2, which leaves an even
    // margin of 2 on each side.
    setFixedSize(AccountAvatar::kSize + 4, AccountAvatar::kSize + 4);
    m_avatar = new AccountAvatar(this);
    m_avatar->move(2, 2);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("topBar.accountMenu"));
    setMenu(m_menu);
    if (m_model) {
        // A new configuration can alter the enabled tools, which concerns the menu alone. The
        // other two signals can alter the account, so they go to updateAccount, which also
        // rebuilds the menu.
        connect(m_model, &AppModel::configurationChanged, this, &TopBarAccountItem::rebuildMenu);
        connect(m_model, &AppModel::providersChanged, this, &TopBarAccountItem::updateAccount);
        connect(&m_model->library(), &LibraryState::changed, this, &TopBarAccountItem::updateAccount);
    }
    updateAccount();
}

// The account is the one stored under the selected provider's id; with no entry there the caller
// gets nullopt, even if other providers have accounts. The result is a copy, so later changes to
// the library do not reach it.
std::optional<ConnectedAccountProfile> TopBarAccountItem::accountProfile() const
{
    if (!m_model)
        return std::nullopt;
    const auto &accounts = m_model->library().connectedAccounts();
    const auto found = accounts.find(m_model->selectedProviderID());
    if (found == accounts.end())
        return std::nullopt;
    return found->second;
}

void TopBarAccountItem::updateAccount()
{
    const std::optional<ConnectedAccountProfile> profile = accountProfile();
    m_avatar->setProfile(profile);
    // The tooltip has to be set first, because the accessible name below is put together from
    // toolTip().
    setToolTip(profile ? profile->displayName() : QStringLiteral("Vemaris"));
    // The avatar is a picture: a screen reader hears whose account the menu is.
    setAccessibleName(localizedText(m_model, "Account: %1").arg(toolTip()));
    rebuildMenu();
}

void TopBarAccountItem::rebuildMenu()
{
    // clear() deletes the actions the menu owns, and their connections go with them, so repeated
    // rebuilds leave no doubled entries.
    m_menu->clear();
    if (const std::optional<ConnectedAccountProfile> profile = accountProfile()) {
        QAction *name = m_menu->addAction(profile->displayName());
        name->setObjectName(QStringLiteral("account.name"));
        // The name is a heading and not a command, so it is disabled.
        name->setEnabled(false);
    }
    m_menu->addSection(localizedText(m_model, "Go"));
    // Without a model no kind counts as enabled, and the menu keeps just the tools that have no
    // kind.
    const std::vector<CreationKind> kinds =
        m_model ? m_model->configuration().ui.enabledCreationKinds : std::vector<CreationKind>{};
    for (const AppTool tool : accountMenuDestinations(kinds)) {
        QAction *action = m_menu->addAction(symbolIcon(appToolSymbol(tool)), appToolTitle(tool, m_model));
        // The object name is built from the tool's raw value and not from its title, so it does
        // not change with the language.
        action->setObjectName(QStringLiteral("account.go.") + rawValue(tool));
        // The tool is captured by value, since the loop variable is gone when the action is
        // triggered.
        connect(action, &QAction::triggered, this, [this, tool] {
            if (m_openTool)
                m_openTool(tool);
        });
    }
    QAction *settings = m_menu->addAction(localizedText(m_model, "Generation settings…"));
    settings->setObjectName(QStringLiteral("account.generationSettings"));
    // This raises a flag and opens nothing itself; the binding made in RootView::bindSheets for
    // the generation settings follows that flag and shows the sheet.
    connect(settings, &QAction::triggered, this, [this] {
        if (ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr)
            requests->setShowingGenerationSettings(true);
    });
    m_menu->addSeparator();
    QAction *signOut = m_menu->addAction(localizedText(m_model, "Sign out"));
    signOut->setObjectName(QStringLiteral("account.signOut"));
    // The provider is asked for at the click and not when the menu was built, so an older menu
    // does not act on an outdated id.
    connect(signOut, &QAction::triggered, this, [this] {
        if (!m_model)
            return;
        signOutProvider(*m_model, serviceProviderID(*m_model));
    });
}

} // namespace tessary
