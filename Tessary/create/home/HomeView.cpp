/*
 * Builds the home screen as one scrolling column and refills its parts when their sources report a
 * change. Reading is staged: the first show waits for a paint before the catalogue, directors,
 * trends and prices are asked for, hiding cancels those tasks, and a later show starts them again.
 * Prices gather in m_quotes and reach the tiles through a rebuild. Pictures wait for a scroll or
 * the pointer, after which new shelf cards ask for theirs unprompted. A rebuild that makes new
 * widgets ends by restoring their place in the Tab order.
 */
#include "Tessary/create/home/HomeView.h"

#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/create/home/HomeComposer.h"
#include "Tessary/create/home/HomeReels.h"
#include "Tessary/create/home/HomeShelves.h"
#include "Tessary/create/home/TrendPickerSheet.h"
#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/mcp/Deadline.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TabPlace.h"
#include "Tessary/create/home/HomeResults.h"
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/generation/data/ContentObjectKey.h"
#include "Tessary/directors/StyleShelf.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/tools/catalogue/AllTools.h"
#include "Tessary/tools/catalogue/AllToolsView.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/ui/AfterFirstPaint.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/GrowingTextField.h"
#include "Tessary/ui/LayoutEmptying.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/VerticalScrollArea.h"
#include "Tessary/ui/WrappedLabel.h"
#include "Tessary/ui/ReturnKey.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextCursor>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

// Takes the first film, in the order given, that has scenes but fewer videos than scenes, such as
// 3 of 8. A film without scenes does not count as in progress. When none qualifies the first film
// of the list stands in, and an empty list gives nothing.
std::optional<StoryChatConversation> homeContinueFilm(const std::vector<StoryChatConversation> &films)
{
    for (const StoryChatConversation &film : films) {
        if (film.project.sceneCount > 0 && film.project.videoCount < film.project.sceneCount)
            return film;
    }
    if (films.empty())
        return std::nullopt;
    return films.front();
}

std::vector<GeneratedAsset> homeRecentWork(const std::vector<GeneratedAsset> &assets)
{
    std::vector<GeneratedAsset> recent;
    for (const GeneratedAsset &asset : assets) {
        // The limit counts accepted pieces, so assets of other kinds are skipped without using up
        // one of the eight places.
        if (recent.size() >= 8)
            break;
        if (asset.kind == MediaKind::image || asset.kind == MediaKind::video || asset.kind == MediaKind::audio)
            recent.push_back(asset);
    }
    return recent;
}

// The handlers and rebuilds use the member widgets without testing them, so each part must be
// created before its first rebuild runs. The two callbacks may be empty and are tested before a
// call.
HomeView::HomeView(AppModel &model, std::function<void(AppTool)> openTool, QWidget *parent,
    std::function<void(const StoryChatConversation &film)> openFilm)
    : QScrollArea(parent)
    , m_model(&model)
    , m_openTool(std::move(openTool))
    , m_openFilm(std::move(openFilm))
{
    setObjectName(QStringLiteral("HomeView"));
    scrollWithContent(*this);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // In the scroll area before it is filled: the area measures what it is given and moves it into its viewport (a
    // walk of every widget below it); the page is measured once, when the screen is laid out for showing.
    auto *page = new QWidget(this);
    setWidget(page);
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(34, 28, 34, 28);
    auto *host = new QWidget(page);
    // Beyond 1080 the host stops growing and the layout leaves it in the middle of the wider page.
    host->setMaximumWidth(1080);
    centring->addWidget(host);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    // The header: the question, the chat composer and the example prompts (a click puts one into the box).
    auto *title = plainWrappedLabel(model.localized(QStringLiteral("What do you want to create?")), 30, host, QFont::DemiBold);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    // The composer and its examples stand in a centred column at most 760 wide (the examples wrap inside it).
    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto *header = new QWidget(host);
    header->setMaximumWidth(760);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(16);
    m_composer = new HomeChatComposer(model, [this](AppTool tool) {
        if (m_openTool)
            m_openTool(tool);
    }, header);
    headerColumn->addWidget(m_composer);
    m_examples = new QWidget(header);
    m_examples->setObjectName(QStringLiteral("HomeView.examples"));
    auto *examples = new FlowLayout(8, m_examples);
    examples->setContentsMargins(0, 0, 0, 0);
    for (const QString &prompt : homeExamplePrompts()) {
        auto *chip = new ChipButton(m_examples);
        chip->setObjectName(QStringLiteral("HomeView.example"));
        chip->setTitle(model.localized(prompt));
        // The chip's title is the translated prompt, so the box receives exactly what the person
        // saw. It replaces any text already there, and the cursor goes to the end for further
        // typing; nothing is sent.
        connect(chip, &QAbstractButton::clicked, this, [this, chip] {
            m_composer->field()->setPlainText(chip->title());
            m_composer->field()->moveCursor(QTextCursor::End);
            m_composer->field()->setFocus();
        });
        examples->addWidget(chip);
    }
    headerColumn->addWidget(m_examples);
    headerRow->addStretch(1);
    // The large stretch gives the header nearly the whole row until it reaches 760, and then the
    // side stretches share the rest. In a row 1080 wide that leaves 160 on both sides.
    headerRow->addWidget(header, 100);
    headerRow->addStretch(1);
    column->addLayout(headerRow);

    // The reel wall: films made from one line each; hidden without reels.
    m_reelWall = new HomeReelWall(model, [this] {
        if (m_openTool)
            m_openTool(AppTool::films);
    }, host);
    m_reelWall->setReels(HomeReel::list(model.configuration().ui.homeReels));
    connect(&model, &AppModel::configurationChanged, this, [this] {
        if (m_model)
            m_reelWall->setReels(HomeReel::list(m_model->configuration().ui.homeReels));
    });
    // Scrolling the screen brings reels into view or out of it: their loops follow.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_reelWall, &HomeReelWall::refreshPlaying);
    // A scroll is also one of the two signs that pictures are wanted, so this connection starts
    // the loading of posters as well as continuing it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &HomeView::loadResultsInView);
    column->addWidget(m_reelWall);

    // The service's trends, each opening its sheet.
    m_trendShelf = new HomeShelf(model.localized(QStringLiteral("Trending now")),
        model.localized(QStringLiteral("Make it with your own photo")), host);
    m_trendShelf->setObjectName(QStringLiteral("HomeView.trends"));
    column->addWidget(m_trendShelf);

    // The kinds of work: showcase results that open their way of working.
    m_resultsBox = new QWidget(host);
    m_resultsBox->setObjectName(QStringLiteral("HomeView.results"));
    auto *resultsColumn = new QVBoxLayout(m_resultsBox);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    resultsColumn->setSpacing(12);
    resultsColumn->addWidget(plainWrappedLabel(model.localized(QStringLiteral("Or start from a kind of work")), 17, m_resultsBox, QFont::DemiBold));
    m_results = new QGridLayout;
    m_results->setHorizontalSpacing(14);
    m_results->setVerticalSpacing(14);
    resultsColumn->addLayout(m_results);
    column->addWidget(m_resultsBox);
    // The columns follow the block's own width (measured once it is laid out, and on every change).
    m_resultsBox->installEventFilter(this);

    // The storyboard home, the classic way, as one capsule.
    auto *entry = new QToolButton(host);
    entry->setObjectName(QStringLiteral("HomeView.storyboards"));
    entry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    entry->setIcon(symbolIcon(QStringLiteral("rectangle.stack.badge.play"), namedColor(NamedColor::appCoral, scheme)));
    entry->setText(model.localized(QStringLiteral("Storyboard — the classic way to make animation, scene by scene")) + QStringLiteral("  ›"));
    entry->setFont(uiFont(12, QFont::Medium));
    entry->setFixedHeight(30);
    // The dot in the object name has to be escaped, because a bare dot in a style sheet selector
    // begins a class name and the rule would not match. The radius of 15 is half the fixed height,
    // which makes the ends round.
    entry->setStyleSheet(QStringLiteral("QToolButton#HomeView\\.storyboards { background: %1; border: none; border-radius: 15px; padding: 0 12px; }")
                             .arg(withOpacity(primaryColor(scheme), 0.05).name(QColor::HexArgb)));
    connect(entry, &QToolButton::clicked, this, [this] {
        if (m_openTool)
            m_openTool(AppTool::storyboards);
    });
    m_storyboardEntry = entry;
    column->addWidget(entry, 0, Qt::AlignLeft);

    // The style shelf reads the service: it comes once the window has painted.
    m_shelfSlot = new QVBoxLayout;
    m_shelfSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_shelfSlot);

    // The directors, each starting a film.
    m_directorShelf = new HomeShelf(model.localized(QStringLiteral("AI directors")),
        model.localized(QStringLiteral("Pick a director; the film starts from one line")), host);
    m_directorShelf->setObjectName(QStringLiteral("HomeView.directors"));
    column->addWidget(m_directorShelf);

    // The continue strip: the film in progress and the newest pieces, made where it is drawn (Tab follows the page's
    // parts in the order they were made).
    m_continueStrip = new QWidget(host);
    m_continueStrip->setObjectName(QStringLiteral("HomeView.continue"));
    m_continueRow = new QHBoxLayout(m_continueStrip);
    m_continueRow->setContentsMargins(0, 0, 0, 0);
    m_continueRow->setSpacing(10);
    if (StoryChatLists *lists = StoryChatLists::of(model))
        connect(lists, &StoryChatLists::storyChatFilmsChanged, this, &HomeView::rebuildContinueStrip);
    connect(&model.library(), &LibraryState::changed, this, &HomeView::rebuildContinueStrip);
    // Films and assets may have been loaded before this screen existed, and their change signals
    // will not repeat for it, so the strip is filled once by hand.
    rebuildContinueStrip();
    column->addWidget(m_continueStrip);

    // The Tools section: the groups of tiles with their prices.
    m_toolsBox = new QWidget(host);
    m_toolsBox->setObjectName(QStringLiteral("HomeView.tools"));
    auto *toolsColumn = new QVBoxLayout(m_toolsBox);
    toolsColumn->setContentsMargins(0, 0, 0, 0);
    toolsColumn->setSpacing(18);
    toolsColumn->addWidget(plainWrappedLabel(model.localized(QStringLiteral("Tools")), 17, m_toolsBox, QFont::DemiBold));
    m_tools = new QVBoxLayout;
    m_tools->setSpacing(18);
    toolsColumn->addLayout(m_tools);
    column->addWidget(m_toolsBox);
    column->addStretch(1);

    // A catalogue change reaches two parts: the tiles, and the result cards, whose list depends on
    // whether a lip sync tool is there.
    if (CatalogueService *catalogue = CatalogueService::of(model)) {
        connect(catalogue, &CatalogueService::trendsChanged, this, &HomeView::rebuildTrends);
        connect(catalogue, &CatalogueService::homeDirectorsChanged, this, &HomeView::rebuildDirectors);
        connect(catalogue, &CatalogueService::catalogChanged, this, &HomeView::rebuildTools);
        connect(catalogue, &CatalogueService::catalogChanged, this, &HomeView::rebuildResults);
    }
    connect(&model, &AppModel::configurationChanged, this, &HomeView::rebuildResults);
    // The tasks follow the account, the trend support and the selected provider's tools.
    m_scope = new AccountScopeWatch(model, this);
    connect(m_scope, &AccountScopeWatch::scopeChanged, this, &HomeView::startTasks);
    // The server's information feeds three things: the key of the price task, the sound tile's
    // route and the header's test for chat support. All three are therefore refreshed when it
    // changes.
    if (ProviderConnections *connections = ProviderConnections::of(model)) {
        connect(connections, &ProviderConnections::serverInfoChanged, this, &HomeView::startTasks);
        connect(connections, &ProviderConnections::serverInfoChanged, this, &HomeView::rebuildTools);
        connect(connections, &ProviderConnections::serverInfoChanged, this, &HomeView::refreshHeader);
        connect(connections, &ProviderConnections::connectionsChanged, this, &HomeView::refreshHeader);
    }
    connect(&model, &AppModel::providersChanged, this, &HomeView::refreshHeader);
    // The first fill uses whatever the services already hold. No task is started here, because
    // startTasks does nothing until the screen has been shown.
    rebuildTrends();
    rebuildDirectors();
    rebuildTools();
    rebuildResults();
    refreshHeader();
}

void HomeView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (!m_model)
        return;
    // Chat support may have changed while the screen was away, so the header is checked on later
    // shows too.
    refreshHeader();
    if (m_loaded) {
        startTasks();
        return;
    }
    // Set before the delayed call, so load is queued once even if the screen is hidden and shown
    // again before the paint. Such an early second show goes straight to startTasks.
    m_loaded = true;
    // The catalogue, the directors, the trends and the tiles' prices start only once the window has painted.
    afterFirstPaint(this, this, [this] { load(); });
}

void HomeView::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    // Leaving the screen ends its tasks; coming back starts them again.
    m_catalogueTask.cancel();
    m_directorsTask.cancel();
    m_trendsTask.cancel();
    // A price that arrives after this fails the token test in loadQuotes and is not stored. Its
    // key stays missing, so it is asked for again when the task next starts.
    m_pricesTask.cancel();
}

void HomeView::load()
{
    refreshHeader();
    // The count keeps a second style shelf from being added should load run again.
    if (m_model && m_shelfSlot->count() == 0)
        m_shelfSlot->addWidget(new StyleShelf(*m_model, 10, widget()));
    startTasks();
}

void HomeView::startTasks()
{
    // The scope and server signals also arrive while the screen is hidden or before its first
    // show. They are dropped here, and showEvent makes up for it by calling this again.
    if (!m_model || !m_loaded || !isVisible())
        return;
    QPointer<HomeView> self(this);
    CatalogueService *catalogue = CatalogueService::of(*m_model);
    // The catalogue is asked for only while it is empty. Its task has a constant key, as the list
    // is not tied to the account here.
    if (catalogue && catalogue->catalogTools().empty()) {
        m_catalogueTask.start(0, [held = QPointer<CatalogueService>(catalogue)](CancellationToken) -> QCoro::Task<> {
            if (held)
                co_await held->loadCatalogTools();
        });
    }
    const std::optional<QString> scope = AccountScopeWatch::currentScope(*m_model);
    if (catalogue) {
        m_directorsTask.start(scope, [held = QPointer<CatalogueService>(catalogue)](CancellationToken) -> QCoro::Task<> {
            if (held)
                co_await held->loadHomeDirectors();
        });
        // The key joins the account scope and the trend support, for example "a1/true", so a
        // change in either one gives a different key. The directors above depend on the scope
        // alone.
        const QString trendsKey = scope.value_or(QString()) + QLatin1Char('/')
            + (catalogue->supportsTrends() ? QStringLiteral("true") : QStringLiteral("false"));
        m_trendsTask.start(trendsKey, [held = QPointer<CatalogueService>(catalogue)](CancellationToken) -> QCoro::Task<> {
            if (held)
                co_await held->loadTrends();
        });
    }
    const GenerationRuns *runs = GenerationRuns::of(*m_model);
    const MCPServerInfo *server = runs ? runs->selectedServerInfo() : nullptr;
    // A connected provider with 12 tools gives "true/12", and without runs it is "false/0". The
    // tool count stands in for the server's list, so a list that grows or shrinks changes the key.
    const QString pricesKey = (runs && runs->isSelectedProviderConnected() ? QStringLiteral("true") : QStringLiteral("false"))
        + QLatin1Char('/') + QString::number(server ? server->tools.size() : 0);
    m_pricesTask.start(pricesKey, [self](CancellationToken token) -> QCoro::Task<> {
        if (self)
            co_await self->loadQuotes(std::move(token));
    });
}

QCoro::Task<> HomeView::loadQuotes(CancellationToken token)
{
    QPointer<HomeView> self(this);
    // The list is taken once at the start. Keys priced in an earlier run are left out, so coming
    // back to the screen asks only for what is still unknown.
    const std::vector<HomeQuoteKind> missing = homeMissingQuotes(m_quotes);
    // One price per key, all asked at once; each lands for its own key as it comes.
    std::vector<QCoro::Task<>> asks;
    for (const HomeQuoteKind &kind : missing) {
        // The lambda captures nothing and takes its values as parameters, because a coroutine
        // copies its parameters into its own frame. Captures would live in this temporary closure,
        // which is gone while the coroutine still waits.
        asks.push_back([](QPointer<HomeView> self, HomeQuoteKind kind, CancellationToken token) -> QCoro::Task<> {
            GenerationRuns *runs = self && self->m_model ? GenerationRuns::of(*self->m_model) : nullptr;
            if (!runs)
                co_return;
            const std::shared_ptr<Sleeper> sleeper = self->m_model->environment().sleeper;
            std::optional<double> price;
            try {
                QPointer<GenerationRuns> held(runs);
                // Held as a local of this frame, so its captures last through the await below. The
                // runs object is guarded because it may go away before the question is put.
                auto asking = [held, kind](CancellationToken) -> QCoro::Task<std::optional<double>> {
                    if (!held)
                        co_return std::nullopt;
                    co_return co_await held->previewPrice(kind.kind, kind.musicMode);
                };
                auto limited = Deadline::run(15, asking, sleeper ? *sleeper : systemSleeper());
                price = co_await std::move(limited);
            } catch (const CancellationError &) {
                co_return;
            } catch (const std::exception &error) {
                qCInfo(lcPrice).noquote() << "home tile" << kind.key << "failed:" << QString::fromUtf8(error.what());
                co_return;
            }
            // No price is a valid answer and not an error. Nothing is stored, so the key counts as
            // missing in the next run.
            if (!price) {
                qCInfo(lcPrice).noquote() << "home tile" << kind.key + QStringLiteral(": no price");
                co_return;
            }
            qCInfo(lcPrice).noquote() << "home tile" << kind.key + QStringLiteral(":") << *price;
            // Both tests belong after the await: the view may have been destroyed during the wait,
            // or the task cancelled because the screen was left.
            if (!self || token.isCancelled())
                co_return;
            self->m_quotes[kind.key] = *price;
            // The tiles are made anew for each price that lands, up to four times in one run, so a
            // tile pointer must not be kept across an await.
            self->rebuildTools();
        }(self, kind, token));
    }
    // QCoro tasks start when they are called, so the questions are already under way and this loop
    // waits about as long as the slowest. Waiting here also keeps the price task alive until the
    // last answer.
    for (QCoro::Task<> &ask : asks)
        co_await std::move(ask);
}

GrowingTextField *HomeView::composer() const
{
    return m_composer->field();
}

QPushButton *HomeView::sendButton() const
{
    return m_composer->sendButton();
}

std::vector<QAbstractButton *> HomeView::exampleChips() const
{
    std::vector<QAbstractButton *> chips;
    for (ChipButton *chip : m_examples->findChildren<ChipButton *>(QStringLiteral("HomeView.example")))
        chips.push_back(chip);
    return chips;
}

std::vector<ShelfCard *> HomeView::trendCards() const
{
    return m_trendShelf->cards();
}

std::vector<ShelfCard *> HomeView::directorCards() const
{
    return m_directorShelf->cards();
}

std::vector<QAbstractButton *> HomeView::toolTiles() const
{
    std::vector<QAbstractButton *> tiles;
    // The walk goes through the groups because the map is looked up by id and does not record the
    // order in which the tiles are drawn.
    for (const HomeTileGroup &group : m_groups) {
        for (const HomeTileSpec &tile : group.tiles) {
            if (const auto found = m_toolTiles.find(tile.id); found != m_toolTiles.end())
                tiles.push_back(found->second);
        }
    }
    return tiles;
}

QAbstractButton *HomeView::toolTile(const QString &id) const
{
    const auto found = m_toolTiles.find(id);
    return found == m_toolTiles.end() ? nullptr : found->second;
}

void HomeView::refreshHeader()
{
    // The composer speaks to the general chat: without its list on the service the header holds only the title.
    const ChatServices *chat = m_model ? ChatServices::of(*m_model) : nullptr;
    // A missing model or chat service counts as no support. The examples go together with the
    // composer, since a click on one writes into its box.
    const bool chats = chat && chat->supportsChatList();
    m_composer->setVisible(chats);
    m_examples->setVisible(chats);
}

void HomeView::rebuildTrends()
{
    CatalogueService *catalogue = m_model ? CatalogueService::of(*m_model) : nullptr;
    if (!m_model || !catalogue) {
        // A shelf without cards hides itself, so an empty list is enough to take the whole section
        // away.
        m_trendShelf->setCards({});
        return;
    }
    m_trendShelf->setCards(makeTrendCards(*m_model, catalogue->trends(), [this](const AppTrend &trend) {
        // The service is looked up at the click instead of being captured, as the card may outlive
        // it.
        if (CatalogueService *held = m_model ? CatalogueService::of(*m_model) : nullptr)
            held->setShowingTrend(trend.slug);
    }));
    loadShelvesLater();
    // Made after the page: reached by Tab where drawn.
    takeTabPlace(this);
}

void HomeView::rebuildDirectors()
{
    CatalogueService *catalogue = m_model ? CatalogueService::of(*m_model) : nullptr;
    if (!m_model || !catalogue) {
        m_directorShelf->setCards({});
        return;
    }
    m_directorShelf->setCards(makeDirectorCards(*m_model, catalogue->homeDirectors(), [this](const AccountDirector &director) {
        if (!m_model)
            return;
        // The request is placed before the films screen opens, so that it is already there when
        // the screen comes up. A locked director without a task is sent as "default".
        if (DirectorsHome *directors = DirectorsHome::of(*m_model))
            directors->requestDirector(directorShelfRequest(director), std::nullopt, std::nullopt, std::nullopt);
        if (m_openTool)
            m_openTool(AppTool::films);
    }));
    loadShelvesLater();
    // Made after the page: reached by Tab where drawn.
    takeTabPlace(this);
}

void HomeView::loadShelvesLater()
{
    // New cards of a screen whose pictures are already wanted ask for theirs once they are laid out.
    if (!m_picturesWanted)
        return;
    // The delay of zero lets the event loop lay the new cards out first; until then they have no
    // real position to compare with the view.
    QTimer::singleShot(0, this, [self = QPointer<HomeView>(this)] {
        if (self) {
            self->m_trendShelf->loadWhenInView();
            self->m_directorShelf->loadWhenInView();
        }
    });
}

// The pointer leads into the catalogue's own list, so callers use it at once and do not keep it. A
// tool matches by its id or by the name it has on the server side.
const CatalogTool *HomeView::lipSyncTool() const
{
    CatalogueService *catalogue = m_model ? CatalogueService::of(*m_model) : nullptr;
    if (!catalogue)
        return nullptr;
    for (const CatalogTool &tool : catalogue->catalogTools()) {
        if (tool.id == u"lip_sync" || tool.mcpTool == QStringLiteral("lip_sync"))
            return &tool;
    }
    return nullptr;
}

void HomeView::rebuildResults()
{
    if (!m_model)
        return;
    const ContentStorage &storage = ContentStorage::service();
    const std::vector<HomeResult> results = homeResults(lipSyncTool() != nullptr, m_model->configuration().ui.homeCards,
        storage.contentHosts.isEmpty() ? QString() : storage.contentHosts.front());
    // An equal list keeps the existing cards together with their loaded posters. The test for
    // cards lets the first call through even when the new list equals the still empty member.
    if (results == m_resultList && !m_resultCards.empty())
        return;
    m_resultList = results;
    // Deleting a widget also takes it out of its layout, so the grid holds no item for a dead card
    // when placeResults clears it.
    for (ResultCard *card : m_resultCards)
        delete card;
    m_resultCards.clear();
    for (const HomeResult &result : m_resultList) {
        auto *card = new ResultCard(m_model->localized(result.title), m_model->localized(result.line), result.poster,
            result.loop, m_resultsBox);
        card->setObjectName(QStringLiteral("HomeView.result.") + result.id);
        connect(card, &QAbstractButton::clicked, this, [this, result] { openResult(result); });
        m_resultCards.push_back(card);
    }
    // Without this reset, new cards that need the same arrangement as the old ones would meet the
    // early return in placeResults and never enter the grid.
    m_resultLayout.reset();
    placeResults();
    // Made after the page: reached by Tab where drawn.
    takeTabPlace(this);
}

void HomeView::placeResults()
{
    const HomeResultLayout layout = homeResultLayout(int(m_resultCards.size()), m_resultsBox->width());
    // A resize mostly leaves the arrangement as it was, and the grid is then not touched.
    if (m_resultLayout == layout)
        return;
    m_resultLayout = layout;
    // This deletes the layout items and not the cards, which belong to the box and are added again
    // below.
    while (QLayoutItem *item = m_results->takeAt(0))
        delete item;
    const int count = int(m_resultCards.size());
    for (int index = 0; index < count; ++index) {
        // A lone last card fills its row: with five cards in two columns, index 4 goes to row 2
        // and spans both columns.
        if (layout.loneLast && index == count - 1)
            m_results->addWidget(m_resultCards[std::size_t(index)], index / layout.columns, 0, 1, layout.columns);
        else
            m_results->addWidget(m_resultCards[std::size_t(index)], index / layout.columns, index % layout.columns);
    }
    // A grid does not give up columns it once had. Going from three columns to two, the third must
    // get a stretch of 0, or it would still claim a share of the width while empty.
    for (int each = 0; each < std::max(layout.columns, m_results->columnCount()); ++each)
        m_results->setColumnStretch(each, each < layout.columns ? 1 : 0);
}

void HomeView::loadResultsInView()
{
    for (ResultCard *card : m_resultCards)
        card->loadWhenInView();
    m_trendShelf->loadWhenInView();
    m_directorShelf->loadWhenInView();
    // From here on loadShelvesLater acts too, so shelf cards that arrive later need no further
    // scroll.
    m_picturesWanted = true;
    for (QAbstractButton *thumbnail : recentThumbnails()) {
        auto *picture = thumbnail->findChild<CachedImageView *>();
        const QUrl wanted = thumbnail->property("pictureURL").toUrl();
        // A picture is asked for once, and only for a thumbnail with some part on screen. Audio
        // pieces have no image view and are skipped by the first test.
        if (picture && !picture->url() && wanted.isValid() && !thumbnail->visibleRegion().isEmpty())
            picture->setURL(wanted);
    }
}

std::vector<QAbstractButton *> HomeView::recentThumbnails() const
{
    std::vector<QAbstractButton *> thumbnails;
    for (QAbstractButton *button : m_continueStrip->findChildren<QAbstractButton *>(QStringLiteral("HomeView.recentPiece")))
        thumbnails.push_back(button);
    return thumbnails;
}

void HomeView::rebuildContinueStrip()
{
    if (!m_model)
        return;
    while (QLayoutItem *item = m_continueRow->takeAt(0)) {
        // The stretch at the end of the row is an item without a widget, so it needs nothing
        // beyond the deletion of the item.
        if (QWidget *widget = item->widget()) {
            // deleteLater takes effect only back in the event loop; hiding the old button now
            // keeps it from being drawn beside the new ones.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The old button is on its way out, so the pointer is cleared first and stays null when there
    // is no film to continue.
    m_continue = nullptr;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    StoryChatLists *lists = StoryChatLists::of(*m_model);
    const std::optional<StoryChatConversation> film = lists ? homeContinueFilm(lists->storyChatFilms()) : std::nullopt;
    if (film) {
        auto *button = new QToolButton(m_continueStrip);
        button->setObjectName(QStringLiteral("HomeView.continueFilm"));
        QString shown = m_model->localized(QStringLiteral("Continue:")) + QLatin1Char(' ') + film->project.title;
        // Only a film in progress shows its count, so 3 videos of 8 scenes add "3/8", while the
        // fallback film shows its title alone. The numbers are filled in before the text is
        // joined, which leaves a percent sign in the title untouched.
        if (film->project.sceneCount > 0 && film->project.videoCount < film->project.sceneCount)
            shown += QStringLiteral("  %1/%2").arg(film->project.videoCount).arg(film->project.sceneCount);
        button->setText(shown + QStringLiteral("  ›"));
        button->setToolTip(film->project.title);
        button->setFont(uiFont(12, QFont::DemiBold));
        button->setFixedHeight(34);
        button->setStyleSheet(QStringLiteral("QToolButton#HomeView\\.continueFilm { background: %1; border: none; border-radius: 10px; padding: 0 11px; }")
                                  .arg(namedColor(NamedColor::appCard, scheme).name(QColor::HexArgb)));
        // The handler keeps its own copy of the film, as the local one ends with this method and
        // the list may change before the click.
        connect(button, &QToolButton::clicked, this, [this, chosen = *film] {
            if (m_openFilm)
                m_openFilm(chosen);
        });
        m_continueRow->addWidget(button);
        m_continue = button;
    }
    const std::vector<GeneratedAsset> pieces = homeRecentWork(m_model->library().assets());
    for (const GeneratedAsset &piece : pieces) {
        auto *thumbnail = new QToolButton(m_continueStrip);
        thumbnail->setObjectName(QStringLiteral("HomeView.recentPiece"));
        thumbnail->setFixedSize(46, 34);
        thumbnail->setToolTip(piece.title);
        thumbnail->setAccessibleName(piece.title);
        thumbnail->setStyleSheet(QStringLiteral("QToolButton#HomeView\\.recentPiece { background: %1; border: none; border-radius: 7px; }")
                                     .arg(namedColor(NamedColor::appCard, scheme).name(QColor::HexArgb)));
        if (piece.kind == MediaKind::audio) {
            thumbnail->setIcon(symbolIcon(QStringLiteral("waveform"), SymbolTone::secondary));
        } else {
            // The thumbnail comes first and an image may fall back to its preview. A video without
            // a thumbnail keeps a plain tile, because its preview is not used as a picture.
            const std::optional<QUrl> url = piece.thumbnailURL ? piece.thumbnailURL
                : (piece.kind == MediaKind::image ? piece.previewURL() : std::nullopt);
            if (url) {
                // The picture is asked for once the person scrolls or points at the strip, as the result cards'.
                auto *picture = new CachedImageView(120, thumbnail);
                picture->setGeometry(0, 0, 46, 34);
                // The image view covers the whole button, so without this it would take the clicks
                // meant for the button.
                picture->setAttribute(Qt::WA_TransparentForMouseEvents);
                picture->setPlaceholderColor(QColor(Qt::transparent));
                // The address is parked on the button until loadResultsInView hands it to the
                // image view; setting it there now would start the reading too early.
                thumbnail->setProperty("pictureURL", *url);
            }
        }
        connect(thumbnail, &QToolButton::clicked, this, [this] {
            if (m_openTool)
                m_openTool(AppTool::library);
        });
        m_continueRow->addWidget(thumbnail);
    }
    m_continueRow->addStretch(1);
    m_continueStrip->setVisible(film.has_value() || !pieces.empty());
    // Made after the page: reached by Tab where drawn.
    takeTabPlace(this);
}

void HomeView::openResult(const HomeResult &result)
{
    if (!m_model)
        return;
    // The director and product cases leave their request with a service for another screen to pick
    // up, while the lip sync case opens the tool directly.
    switch (result.action) {
    case HomeResult::Action::director:
        if (DirectorsHome *directors = DirectorsHome::of(*m_model))
            directors->requestDirector(result.director, std::nullopt, std::nullopt, std::nullopt);
        if (m_openTool)
            m_openTool(AppTool::films);
        break;
    case HomeResult::Action::productPhoto:
        if (GenerationRuns *runs = GenerationRuns::of(*m_model)) {
            runs->handOverPrompt(m_model->localized(QStringLiteral(
                                     "A product photo of my product on white marble, soft studio light, shallow depth of field")),
                CreationKind::image);
            // The Create screen offers to attach the product's picture.
            runs->createAttachRequested = true;
        }
        break;
    case HomeResult::Action::lipSync:
        // The tool is looked up again at the click, because the catalogue may have changed since
        // the card was made. If it is gone, nothing opens.
        if (const CatalogTool *tool = lipSyncTool())
            launchCatalogTool(*m_model, *tool, {});
        break;
    }
}

bool HomeView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_resultsBox && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [self = QPointer<HomeView>(this)] {
            if (self)
                self->placeResults();
        });
    return QScrollArea::eventFilter(watched, event);
}

void HomeView::enterEvent(QEnterEvent *event)
{
    QScrollArea::enterEvent(event);
    // The pointer over the screen: the pictures in view are worth reading now.
    loadResultsInView();
}

void HomeView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The box may queue the same work for the same resize; the second run finds the arrangement
    // unchanged and returns.
    QTimer::singleShot(0, this, [self = QPointer<HomeView>(this)] {
        if (!self)
            return;
        self->placeResults();
    });
}

void HomeView::rebuildTools()
{
    if (!m_model)
        return;
    CatalogueService *catalogue = CatalogueService::of(*m_model);
    const GenerationRuns *runs = GenerationRuns::of(*m_model);
    HomeTileInputs inputs;
    // Without a catalogue the tool list stays empty and trends count as unsupported, so at most
    // the sounds tile is left.
    if (catalogue)
        inputs.tools = catalogue->catalogTools();
    inputs.soundToolListed = runs && runs->soundRoute().has_value();
    inputs.supportsTrends = catalogue && catalogue->supportsTrends();
    inputs.quotes = m_quotes;
    inputs.language = AppLanguage::current();
    inputs.priceFormat = m_model->localized(QStringLiteral("≈ %@ cr"));
    // The groups are kept as a member because toolTiles reads the drawn order from them.
    m_groups = homeTileGroups(inputs);

    emptyLayout(m_tools);
    // The map holds plain pointers to the tiles just removed, so it has to be emptied together
    // with the layout.
    m_toolTiles.clear();
    const ColorScheme scheme = Appearance::instance().colorScheme();
    for (const HomeTileGroup &group : m_groups) {
        auto *box = new QWidget(m_toolsBox);
        auto *groupColumn = new QVBoxLayout(box);
        groupColumn->setContentsMargins(0, 0, 0, 0);
        groupColumn->setSpacing(10);
        QLabel *heading = plainWrappedLabel(m_model->localized(group.title).toUpper(), 11, box, QFont::DemiBold, true);
        QFont spaced = heading->font();
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        heading->setFont(spaced);
        heading->setStyleSheet(textColorRule(group.tint));
        groupColumn->addWidget(heading);
        auto *grid = new QGridLayout;
        grid->setSpacing(12);
        int index = 0;
        for (const HomeTileSpec &tile : group.tiles) {
            // Tiles that launch a catalogue tool show the catalogue's wording as it came. The
            // others have their title and summary translated here.
            const bool own = tile.action != HomeTileSpec::Action::tool && !tile.tool;
            const QString title = own || tile.id == u"edit_image" ? m_model->localized(tile.title) : tile.title;
            const QString summary = own || tile.id == u"edit_image" || tile.id == u"text_to_image"
                ? m_model->localized(tile.summary) : tile.summary;
            auto *button = new AllToolsTile(tile.symbol, title, summary, tile.price, false, box);
            button->setObjectName(QStringLiteral("HomeView.tile.") + tile.id);
            button->setToolTip(summary);
            // The handler owns a copy of the tile, since m_groups is replaced by the next rebuild.
            connect(button, &QAbstractButton::clicked, this, [this, tile] { runTile(tile); });
            // Tiles fill rows of four from the left, so index 5 lands in row 1, column 1.
            grid->addWidget(button, index / 4, index % 4);
            m_toolTiles[tile.id] = button;
            ++index;
        }
        // All four columns get a stretch even when a group has fewer tiles. A single tile then
        // takes a quarter of the width, and the columns of the groups line up.
        for (int each = 0; each < 4; ++each)
            grid->setColumnStretch(each, 1);
        groupColumn->addLayout(grid);
        m_tools->addWidget(box);
    }
    Q_UNUSED(scheme);
    m_toolsBox->setVisible(!m_groups.empty());
    // Made after the page: reached by Tab where drawn.
    takeTabPlace(this);
}

void HomeView::runTile(const HomeTileSpec &tile)
{
    if (!m_model)
        return;
    switch (tile.action) {
    case HomeTileSpec::Action::create:
        // A tile without a music mode passes it on as unset. When there are no runs the click does
        // nothing.
        if (GenerationRuns *runs = GenerationRuns::of(*m_model))
            runs->openCreate(tile.kind, tile.attach, tile.musicMode);
        break;
    case HomeTileSpec::Action::tool:
        if (tile.tool)
            launchCatalogTool(*m_model, *tile.tool, {});
        break;
    case HomeTileSpec::Action::makeTheSame:
        pickTrend();
        break;
    }
}

void HomeView::pickTrend()
{
    if (!m_model)
        return;
    auto *picker = new TrendPickerSheet(*m_model);
    // The dialog is made on the heap because open returns at once, and it deletes itself when it
    // closes.
    auto *dialog = new SheetDialog(window(), picker);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &TrendPickerSheet::closeRequested, dialog, &QDialog::reject);
    // The handler belongs to the dialog and captures the model instead of this view, so a choice
    // still works if the view has gone in the meantime.
    connect(picker, &TrendPickerSheet::picked, dialog, [dialog, model = m_model](const QString &slug) {
        // The trend's own sheet takes the picker's place over the window.
        dialog->accept();
        if (CatalogueService *catalogue = model ? CatalogueService::of(*model) : nullptr)
            catalogue->setShowingTrend(slug);
    });
    dialog->open();
}

} // namespace tessary
