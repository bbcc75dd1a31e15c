#include "Tessary/create/home/HomeView.h"

#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/create/home/HomeReels.h"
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
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ReturnKey.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

QLabel *label(const QString &content, qreal px, QWidget *parent, QFont::Weight weight = QFont::Normal, bool secondary = false)
{
    auto *made = new QLabel(content, parent);
    made->setFont(uiFont(px, weight));
    made->setWordWrap(true);
    made->setTextFormat(Qt::PlainText);
    if (secondary) {
        QPalette palette = made->palette();
        palette.setColor(QPalette::WindowText, secondaryColor(Appearance::instance().colorScheme()));
        made->setPalette(palette);
    }
    return made;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

struct CreationTile {
    CreationKind kind;
    AppTool tool;
    const char *symbol;
    const char *title;
    const char *summary;
};

constexpr CreationTile kCreationTiles[] = {
    {CreationKind::image, AppTool::image, "photo", "Image", "A picture from a prompt"},
    {CreationKind::video, AppTool::video, "play.rectangle.fill", "Video", "A clip from a prompt or a picture"},
    {CreationKind::music, AppTool::music, "music.note", "Music", "A track from a prompt"},
    {CreationKind::speech, AppTool::speech, "person.wave.2", "Voice", "Words in a voice"},
};

constexpr int kTrendCardWidth = 150;
constexpr int kTrendCardHeight = 230;

} // namespace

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
        if (recent.size() >= 8)
            break;
        if (asset.kind == MediaKind::image || asset.kind == MediaKind::video || asset.kind == MediaKind::audio)
            recent.push_back(asset);
    }
    return recent;
}

bool homeCanSend(const QString &text, bool uploading)
{
    return !uploading && !text.trimmed().isEmpty();
}

std::optional<QString> homeTilePrice(std::optional<double> credits)
{
    if (!credits || !std::isfinite(*credits) || *credits < 0)
        return std::nullopt;
    return QStringLiteral("from %1 cr").arg(QLocale().toString(qint64(std::llround(*credits))));
}

HomeView::HomeView(AppModel &model, std::function<void(AppTool)> openTool, QWidget *parent,
    std::function<void(const StoryChatConversation &film)> openFilm)
    : QScrollArea(parent)
    , m_model(&model)
    , m_openTool(std::move(openTool))
    , m_openFilm(std::move(openFilm))
{
    setObjectName(QStringLiteral("HomeView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *page = new QWidget(this);
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(34, 28, 34, 28);
    auto *host = new QWidget(page);
    host->setMaximumWidth(1080);
    centring->addWidget(host);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    // The header: the question and the chat composer.
    column->addWidget(label(model.localized(QStringLiteral("What will you make today?")), 28, host, QFont::DemiBold));
    auto *composerCard = new QWidget(host);
    composerCard->setObjectName(QStringLiteral("HomeView.composer"));
    composerCard->setAttribute(Qt::WA_StyledBackground);
    composerCard->setStyleSheet(QStringLiteral("#HomeView\\.composer { background: %1; border-radius: 18px; }")
                                    .arg(namedColor(NamedColor::appCard, scheme).name(QColor::HexArgb)));
    auto *composerRow = new QHBoxLayout(composerCard);
    composerRow->setContentsMargins(16, 12, 12, 12);
    composerRow->setSpacing(10);
    m_composer = new QLineEdit(composerCard);
    m_composer->setObjectName(QStringLiteral("HomeView.message"));
    m_composer->setFont(uiFont(14));
    m_composer->setFrame(false);
    m_composer->setPlaceholderText(model.localized(QStringLiteral("Ask anything, or describe what to make")));
    connect(m_composer, &QLineEdit::textChanged, this, &HomeView::refreshSend);
    connect(m_composer, &QLineEdit::returnPressed, this, &HomeView::send);
    composerRow->addWidget(m_composer, 1);
    m_send = new TessaryButton(ButtonKind::primary, model.localized(QStringLiteral("Send")), composerCard);
    m_send->setObjectName(QStringLiteral("HomeView.send"));
    m_send->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_send, &QPushButton::clicked, this, &HomeView::send);
    composerRow->addWidget(m_send);
    column->addWidget(composerCard);
    column->addWidget(label(model.localized(QStringLiteral("The chat is free; making something shows its price first.")), 11, host,
        QFont::Normal, true));

    // The continue strip: the film in progress and the newest pieces.
    m_continueStrip = new QWidget(host);
    m_continueStrip->setObjectName(QStringLiteral("HomeView.continue"));
    m_continueRow = new QHBoxLayout(m_continueStrip);
    m_continueRow->setContentsMargins(0, 0, 0, 0);
    m_continueRow->setSpacing(10);
    column->addWidget(m_continueStrip);
    if (StoryChatLists *lists = StoryChatLists::of(model))
        connect(lists, &StoryChatLists::storyChatFilmsChanged, this, &HomeView::rebuildContinueStrip);
    connect(&model.library(), &LibraryState::changed, this, &HomeView::rebuildContinueStrip);
    rebuildContinueStrip();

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
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &HomeView::loadResultsInView);
    column->addWidget(m_reelWall);

    // The program's own creation tiles with their prices.
    column->addWidget(label(model.localized(QStringLiteral("Make something")), 16, host, QFont::DemiBold));
    m_creationGrid = new QGridLayout;
    m_creationGrid->setSpacing(12);
    column->addLayout(m_creationGrid);
    refreshPrices();

    // The service's trends.
    m_trendsBox = new QWidget(host);
    auto *trendColumn = new QVBoxLayout(m_trendsBox);
    trendColumn->setContentsMargins(0, 0, 0, 0);
    trendColumn->setSpacing(10);
    trendColumn->addWidget(label(model.localized(QStringLiteral("Trending now")), 16, m_trendsBox, QFont::DemiBold));
    m_trends = new QHBoxLayout;
    m_trends->setSpacing(12);
    trendColumn->addLayout(m_trends);
    column->addWidget(m_trendsBox);

    // The kinds of work: showcase results that open their way of working.
    m_resultsBox = new QWidget(host);
    m_resultsBox->setObjectName(QStringLiteral("HomeView.results"));
    auto *resultsColumn = new QVBoxLayout(m_resultsBox);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    resultsColumn->setSpacing(12);
    resultsColumn->addWidget(label(model.localized(QStringLiteral("Or start from a kind of work")), 17, m_resultsBox, QFont::DemiBold));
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

    // The catalogue's tools.
    m_toolsBox = new QWidget(host);
    auto *toolsColumn = new QVBoxLayout(m_toolsBox);
    toolsColumn->setContentsMargins(0, 0, 0, 0);
    toolsColumn->setSpacing(10);
    toolsColumn->addWidget(label(model.localized(QStringLiteral("Tools")), 16, m_toolsBox, QFont::DemiBold));
    m_tools = new QGridLayout;
    m_tools->setSpacing(12);
    toolsColumn->addLayout(m_tools);
    column->addWidget(m_toolsBox);
    column->addStretch(1);
    setWidget(page);

    if (CatalogueService *catalogue = CatalogueService::of(model)) {
        connect(catalogue, &CatalogueService::trendsChanged, this, &HomeView::rebuildTrends);
        connect(catalogue, &CatalogueService::catalogChanged, this, &HomeView::rebuildTools);
        connect(catalogue, &CatalogueService::catalogChanged, this, &HomeView::rebuildResults);
    }
    connect(&model, &AppModel::configurationChanged, this, &HomeView::rebuildResults);
    rebuildTrends();
    rebuildTools();
    rebuildResults();
    refreshSend();
}

void HomeView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (m_loaded || !m_model)
        return;
    m_loaded = true;
    // The trends, the catalogue and the tiles' prices, each once per view and only once the window has painted;
    // the catalogue keeps what it read.
    afterFirstPaint(this, this, [this] { load(); });
}

void HomeView::load()
{
    if (m_model && m_shelfSlot->count() == 0)
        m_shelfSlot->addWidget(new StyleShelf(*m_model, 8, widget()));
    [](QPointer<HomeView> self, QPointer<AppModel> model) -> QCoro::Task<> {
        CatalogueService *catalogue = model ? CatalogueService::of(*model) : nullptr;
        if (catalogue) {
            QPointer<CatalogueService> held(catalogue);
            co_await catalogue->loadTrends();
            if (held && !held->catalogLoaded())
                co_await held->loadCatalogTools();
        }
        for (const CreationTile &tile : kCreationTiles) {
            GenerationRuns *runs = model ? GenerationRuns::of(*model) : nullptr;
            if (!self || !runs)
                co_return;
            std::optional<double> price;
            try {
                price = co_await runs->previewPrice(tile.kind);
            } catch (const std::exception &) {
                // The tile shows no price.
            }
            if (!self)
                co_return;
            if (price)
                self->m_prices[tile.kind] = *price;
            self->refreshPrices();
        }
    }(QPointer<HomeView>(this), m_model);
}

std::vector<QToolButton *> HomeView::trendCards() const
{
    const QList<QToolButton *> found = m_trendsBox->findChildren<QToolButton *>(QStringLiteral("HomeView.trend"));
    std::vector<QToolButton *> cards;
    for (QToolButton *card : found) {
        if (!card->isHidden())
            cards.push_back(card);
    }
    return cards;
}

std::vector<QAbstractButton *> HomeView::creationTiles() const
{
    std::vector<QAbstractButton *> tiles;
    for (const auto &[kind, tile] : m_creation)
        tiles.push_back(tile);
    return tiles;
}

std::vector<QAbstractButton *> HomeView::toolTiles() const
{
    const QList<AllToolsTile *> found = m_toolsBox->findChildren<AllToolsTile *>();
    std::vector<QAbstractButton *> tiles;
    for (AllToolsTile *tile : found) {
        if (!tile->isHidden())
            tiles.push_back(tile);
    }
    return tiles;
}

void HomeView::rebuildTrends()
{
    clearLayout(m_trends);
    CatalogueService *catalogue = m_model ? CatalogueService::of(*m_model) : nullptr;
    const std::vector<AppTrend> trends = catalogue ? catalogue->trends() : std::vector<AppTrend>{};
    int shown = 0;
    for (const AppTrend &trend : trends) {
        if (shown >= 6)
            break;
        auto *card = new QToolButton(m_trendsBox);
        card->setObjectName(QStringLiteral("HomeView.trend"));
        card->setFixedSize(kTrendCardWidth, kTrendCardHeight);
        card->setAutoRaise(true);
        card->setToolTip(trend.tagline);
        card->setAccessibleName(trend.title);
        auto *poster = new CachedImageView(2 * kTrendCardWidth, card);
        poster->setGeometry(0, 0, kTrendCardWidth, kTrendCardHeight - 28);
        poster->setAttribute(Qt::WA_TransparentForMouseEvents);
        poster->setURL(trend.previewPoster);
        QLabel *title = label(trend.title, 12, card, QFont::DemiBold);
        title->setGeometry(4, kTrendCardHeight - 26, kTrendCardWidth - 8, 24);
        title->setWordWrap(false);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(card, &QToolButton::clicked, this, [this, slug = trend.slug] {
            if (CatalogueService *held = m_model ? CatalogueService::of(*m_model) : nullptr)
                held->setShowingTrend(slug);
        });
        m_trends->addWidget(card);
        ++shown;
    }
    m_trends->addStretch(1);
    m_trendsBox->setVisible(shown > 0);
}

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
    if (results == m_resultList && !m_resultCards.empty())
        return;
    m_resultList = results;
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
    m_resultLayout.reset();
    placeResults();
}

void HomeView::placeResults()
{
    const HomeResultLayout layout = homeResultLayout(int(m_resultCards.size()), m_resultsBox->width());
    if (m_resultLayout == layout)
        return;
    m_resultLayout = layout;
    while (QLayoutItem *item = m_results->takeAt(0))
        delete item;
    const int count = int(m_resultCards.size());
    for (int index = 0; index < count; ++index) {
        if (layout.loneLast && index == count - 1)
            m_results->addWidget(m_resultCards[std::size_t(index)], index / layout.columns, 0, 1, layout.columns);
        else
            m_results->addWidget(m_resultCards[std::size_t(index)], index / layout.columns, index % layout.columns);
    }
    for (int each = 0; each < std::max(layout.columns, m_results->columnCount()); ++each)
        m_results->setColumnStretch(each, each < layout.columns ? 1 : 0);
}

void HomeView::loadResultsInView()
{
    for (ResultCard *card : m_resultCards)
        card->loadWhenInView();
    for (QAbstractButton *thumbnail : recentThumbnails()) {
        auto *picture = thumbnail->findChild<CachedImageView *>();
        const QUrl wanted = thumbnail->property("pictureURL").toUrl();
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
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_continue = nullptr;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    StoryChatLists *lists = StoryChatLists::of(*m_model);
    const std::optional<StoryChatConversation> film = lists ? homeContinueFilm(lists->storyChatFilms()) : std::nullopt;
    if (film) {
        auto *button = new QToolButton(m_continueStrip);
        button->setObjectName(QStringLiteral("HomeView.continueFilm"));
        QString shown = m_model->localized(QStringLiteral("Continue:")) + QLatin1Char(' ') + film->project.title;
        if (film->project.sceneCount > 0 && film->project.videoCount < film->project.sceneCount)
            shown += QStringLiteral("  %1/%2").arg(film->project.videoCount).arg(film->project.sceneCount);
        button->setText(shown + QStringLiteral("  ›"));
        button->setToolTip(film->project.title);
        button->setFont(uiFont(12, QFont::DemiBold));
        button->setFixedHeight(34);
        button->setStyleSheet(QStringLiteral("QToolButton#HomeView\\.continueFilm { background: %1; border: none; border-radius: 10px; padding: 0 11px; }")
                                  .arg(namedColor(NamedColor::appCard, scheme).name(QColor::HexArgb)));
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
            const std::optional<QUrl> url = piece.thumbnailURL ? piece.thumbnailURL
                : (piece.kind == MediaKind::image ? piece.previewURL() : std::nullopt);
            if (url) {
                // The picture is asked for once the person scrolls or points at the strip, as the result cards'.
                auto *picture = new CachedImageView(120, thumbnail);
                picture->setGeometry(0, 0, 46, 34);
                picture->setAttribute(Qt::WA_TransparentForMouseEvents);
                picture->setPlaceholderColor(QColor(Qt::transparent));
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
}

void HomeView::openResult(const HomeResult &result)
{
    if (!m_model)
        return;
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
    QTimer::singleShot(0, this, [self = QPointer<HomeView>(this)] {
        if (!self)
            return;
        self->placeResults();
    });
}

void HomeView::rebuildTools()
{
    clearLayout(m_tools);
    CatalogueService *catalogue = m_model ? CatalogueService::of(*m_model) : nullptr;
    const std::vector<CatalogTool> tools = catalogue ? catalogue->catalogTools() : std::vector<CatalogTool>{};
    int index = 0;
    for (const CatalogTool &tool : tools) {
        if (index >= 8)
            break;
        auto *tile = new AllToolsTile(tool.icon, tool.title, tool.summary, tool.priceNote, false, m_toolsBox);
        connect(tile, &QAbstractButton::clicked, this, [this, tool] {
            if (m_model)
                launchCatalogTool(*m_model, tool, {});
        });
        m_tools->addWidget(tile, index / 4, index % 4);
        ++index;
    }
    m_toolsBox->setVisible(index > 0);
}

void HomeView::refreshPrices()
{
    if (!m_model)
        return;
    // Made again with the price lines known so far.
    clearLayout(m_creationGrid);
    m_creation.clear();
    int index = 0;
    for (const CreationTile &tile : kCreationTiles) {
        const auto found = m_prices.find(tile.kind);
        const std::optional<QString> price = homeTilePrice(found == m_prices.end() ? std::nullopt : std::optional(found->second));
        auto *button = new AllToolsTile(QString::fromLatin1(tile.symbol), m_model->localized(QString::fromLatin1(tile.title)),
            m_model->localized(QString::fromLatin1(tile.summary)), price, false, nullptr);
        button->setObjectName(QStringLiteral("HomeView.create.") + QString::fromLatin1(tile.title).toLower());
        connect(button, &QAbstractButton::clicked, this, [this, tool = tile.tool] {
            if (m_openTool)
                m_openTool(tool);
        });
        m_creationGrid->addWidget(button, 0, index++);
        m_creation[tile.kind] = button;
    }
}

void HomeView::refreshSend()
{
    m_send->setEnabled(homeCanSend(m_composer->text(), false));
}

void HomeView::send()
{
    GeneralChat::GeneralChatController *chat = m_model ? GeneralChat::GeneralChatController::of(*m_model) : nullptr;
    if (!chat || !homeCanSend(m_composer->text(), false))
        return;
    GeneralChat::ChatHandoff handoff;
    handoff.text = m_composer->text().trimmed();
    chat->setHandoff(handoff);
    m_composer->clear();
    if (m_openTool)
        m_openTool(AppTool::chat);
}

} // namespace tessary
