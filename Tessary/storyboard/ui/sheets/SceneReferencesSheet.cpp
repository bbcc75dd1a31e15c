/*
 * Builds the reference sheet and runs its loads. The first show starts one task that loads the
 * library while it reads the scene's current ids; later filter edits go through a keyed slot that
 * pauses, loads and then updates the selection. Both paths end in rebuildTiles, which makes new
 * tiles from the library list, and then refresh, which copies the selection onto tiles, inspector
 * and counter. A tile click changes the selection and needs refresh alone. The loads hold guarded
 * pointers, because the sheet can be destroyed while they are suspended.
 */
#include "Tessary/storyboard/ui/sheets/SceneReferencesSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/editing/SceneReferences.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/sheets/ReferenceLibraryLoad.h"
#include "Tessary/storyboard/ui/sheets/SheetBlockRules.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>

namespace tessary {

namespace {

constexpr QSize kSheetSize(960, 650);
constexpr int kInspectorWidth = 360;
constexpr std::chrono::milliseconds kSearchPause{250};

const QStringList &typeFilters()
{
    // The first entry is the one the combo box starts on, so the sheet opens on "all", which
    // typeFilter turns into no type.
    static const QStringList filters{QStringLiteral("all"), QStringLiteral("location"), QStringLiteral("prop"),
        QStringLiteral("vehicle"), QStringLiteral("style_reference"), QStringLiteral("character"),
        QStringLiteral("general")};
    return filters;
}

} // namespace

// The inspector pane: black at 52 % under the focused reference's picture and details, or the placeholder.
class SceneReferencesInspector final : public QWidget {
public:
    explicit SceneReferencesInspector(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("sceneReferences.inspector"));
        // Page 0 is the placeholder and page 1 the card; show and title go by these indexes, so
        // the order of the addWidget calls matters.
        auto *stack = new QStackedWidget(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
        m_stack = stack;

        auto *placeholder = new QWidget(stack);
        auto *column = new QVBoxLayout(placeholder);
        column->setSpacing(12);
        column->addStretch(1);
        auto *symbol = new QLabel(placeholder);
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setPixmap(symbolIcon(QStringLiteral("photo.stack"), withOpacity(QColor(Qt::white), 0.55)).pixmap(54, 54));
        auto *hint = sheetLabel(uiFont(10), placeholder, true);
        hint->setText(sheetText("Select a reference to inspect it"));
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(symbol);
        column->addWidget(hint);
        column->addStretch(1);
        stack->addWidget(placeholder);

        auto *card = new QWidget(stack);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(0, 0, 0, 0);
        cardColumn->setSpacing(0);
        m_picture = new CachedImageView(640, card);
        m_picture->setContentMode(ImageContentMode::fit);
        cardColumn->addWidget(m_picture, 1);
        auto *details = new SheetSurface(0, card);
        details->setFill([] { return namedColor(NamedColor::appFieldRaised); });
        auto *detailColumn = new QVBoxLayout(details);
        detailColumn->setContentsMargins(16, 16, 16, 16);
        detailColumn->setSpacing(5);
        m_title = sheetLabel(uiFont(15, QFont::DemiBold), details);
        m_type = sheetLabel(uiFont(10, QFont::Medium), details, true);
        m_description = sheetLabel(uiFont(10), details, true);
        m_description->setWordWrap(true);
        // Caps the wrapped text at four lines of its own font, so a long description can't take
        // the height from the picture, which gets all the stretch.
        m_description->setMaximumHeight(QFontMetrics(m_description->font()).lineSpacing() * 4);
        detailColumn->addWidget(m_title);
        detailColumn->addWidget(m_type);
        detailColumn->addWidget(m_description);
        cardColumn->addWidget(details);
        stack->addWidget(card);
    }

    // The card shown, or the placeholder for none or a card without a picture.
    void show(const std::optional<StoryboardReferenceCard> &card)
    {
        if (!card || !card->imageURL) {
            m_stack->setCurrentIndex(0);
            m_title->clear();
            return;
        }
        m_picture->setURL(card->imageURL);
        m_title->setText(card->title);
        m_type->setText(referenceTypeLabel(card->kind));
        m_description->setText(card->description);
        // Hidden rather than left blank, so that the layout gives up its row and the spacing
        // before it.
        m_description->setVisible(!card->description.isEmpty());
        m_stack->setCurrentIndex(1);
    }

    [[nodiscard]] QString title() const { return m_stack->currentIndex() == 1 ? m_title->text() : QString(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // An alpha of 133 out of 255 is the 52 %.
        painter.fillRect(rect(), QColor(0, 0, 0, 133));
    }

private:
    QStackedWidget *m_stack;
    CachedImageView *m_picture;
    QLabel *m_title;
    QLabel *m_type;
    QLabel *m_description;
};

// MARK: SceneReferenceTile

SceneReferenceTile::SceneReferenceTile(const StoryboardReferenceCard &card, QWidget *parent)
    : QAbstractButton(parent)
    , m_card(card)
{
    setObjectName(QStringLiteral("sceneReferences.tile.") + card.id);
    setFixedWidth(kWidth);
    setAccessibleName(card.title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(7, 7, 7, 7);
    column->setSpacing(7);
    auto *picture = referencePicture(card.imageURL, 92, this);
    m_mark = new QLabel(picture);
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *title = sheetLabel(uiFont(10, QFont::DemiBold), this);
    title->setText(card.title);
    // The labels take no mouse events, so a press on the text goes to the button beneath.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *type = sheetLabel(uiFont(10), this, true);
    type->setText(referenceTypeLabel(card.kind));
    type->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(picture);
    column->addWidget(title);
    column->addWidget(type);
    // Gives the mark its first icon and its place, as no layout does that for it.
    setState(false, false);
}

void SceneReferenceTile::setState(bool chosen, bool focused)
{
    m_chosen = chosen;
    m_focused = focused;
    const QIcon mark = chosen ? symbolIcon(QStringLiteral("checkmark.circle.fill"), StoryboardPalette::coral())
                              : symbolIcon(QStringLiteral("circle"), withOpacity(QColor(Qt::white), 0.75));
    m_mark->setPixmap(mark.pixmap(16, 16));
    // Placed by hand in the picture's own coordinates: a tile of 140 less its two margins of 7
    // leaves a picture 126 wide, and 126 - 7 - 16 = 103 is the left edge that keeps 7 px free at
    // the right. A change of the column's margins has to be carried over to the 14 here.
    m_mark->setGeometry(kWidth - 14 - 7 - 16, 7, 16, 16);
    setAccessibleDescription(chosen ? sheetText("Selected") : QString());
    // The new pixmap repaints only the label; the ground and the outline are drawn by the tile
    // itself, which needs its own repaint.
    update();
}

void SceneReferenceTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = primaryColor(currentColorScheme());
    QPainterPath shape;
    // The half pixel inset centres the 1 px outline on the outermost pixels, so that it is not cut
    // in half at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, withOpacity(primary, m_chosen ? 0.10 : 0.035));
    if (m_focused) {
        painter.setPen(QPen(withOpacity(StoryboardPalette::coral(), 0.9), 1));
        painter.drawPath(shape);
    }
}

// MARK: SceneReferencesSheet

SceneReferencesSheet::Services SceneReferencesSheet::Services::of(AppModel &model)
{
    Services services;
    // The functions below can be called after these objects are gone, so they capture guarded
    // pointers. With its object gone, a library load does nothing, the list and the scene's ids
    // come back empty, and an apply reports false.
    const QPointer<StoryboardCastEditing> cast(StoryboardCastEditing::of(model));
    const QPointer<StoryboardProjects> projects(StoryboardProjects::of(model));
    const QPointer<SceneReferences> references(SceneReferences::of(model));
    services.loadLibrary = [cast](QString query, std::optional<QString> type) -> QCoro::Task<> {
        if (cast)
            co_await cast->loadReferenceLibrary(std::move(query), std::move(type));
    };
    services.library = [projects] {
        return projects ? projects->storyboardLibraryReferences() : std::vector<StoryboardReferenceCard>{};
    };
    services.readSceneReferences = [references](StoryboardScene scene) -> QCoro::Task<QSet<QString>> {
        if (!references)
            co_return QSet<QString>{};
        co_return co_await references->readSceneReferences(std::move(scene));
    };
    services.setSceneReferences = [references](StoryboardScene scene, QSet<QString> ids) -> QCoro::Task<bool> {
        if (!references)
            co_return false;
        co_return co_await references->setSceneReferences(std::move(scene), std::move(ids));
    };
    // Captures the sleeper itself and not the model. Without a sleeper the pause ends at once, and
    // a filter change loads with no delay.
    services.pause = [sleeper = model.environment().sleeper](CancellationToken token) -> QCoro::Task<> {
        if (sleeper)
            co_await sleeper->sleepFor(kSearchPause, std::move(token));
    };
    return services;
}

// The base class is initialised before the members, so the title reads scene.position before the
// scene is moved into m_scene. The number replaces the placeholder after sheetText has returned,
// so one text serves every scene.
SceneReferencesSheet::SceneReferencesSheet(StoryboardScene scene, Services services, SheetOperation *operation,
    QWidget *parent)
    : EditingSheet(kSheetSize,
          sheetText("Scene %lld references").replace(QStringLiteral("%lld"), QString::number(sceneNumber(scene.position))),
          sheetText("Selected images guide the frame and compatible video models."), QStringLiteral("Apply to scene"),
          operation, parent)
    , m_scene(std::move(scene))
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("sceneReferencesSheet"));
    m_inspector = new SceneReferencesInspector(this);
    setLeadingPane(m_inspector, kInspectorWidth);

    QVBoxLayout *body = bodyLayout();
    body->setSpacing(14);
    auto *filters = new QHBoxLayout;
    filters->setSpacing(9);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("sceneReferences.search"));
    m_search->setPlaceholderText(sheetText("Search the library"));
    m_search->setAccessibleName(sheetText("Search the library"));
    // The field's icon is a button of its own to a screen reader.
    m_search->addAction(symbolIcon(QStringLiteral("magnifyingglass"), SymbolTone::secondary), QLineEdit::LeadingPosition)
        ->setText(sheetText("Search the library"));
    m_search->setFixedHeight(38);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("sceneReferences.type"));
    m_type->setFixedWidth(160);
    m_type->setAccessibleName(sheetText("Type"));
    // The raw value goes along as the item's data, and the request keys and loads read that
    // instead of the label, which depends on the language.
    for (const QString &value : typeFilters())
        m_type->addItem(value == u"all" ? sheetText("All types") : referenceTypeLabel(value), value);
    filters->addWidget(m_search, 1);
    filters->addWidget(m_type);
    body->addLayout(filters);

    // The pages are added as loading (0), grid (1) and empty (2); refresh and contentState rely on
    // that order.
    m_content = new QStackedWidget(this);
    auto *loading = new QWidget(m_content);
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    auto *spinner = new SheetSpinner(SheetSpinner::Size::small, loading);
    auto *loadingText = sheetLabel(uiFont(10), loading, true);
    loadingText->setText(sheetText("Loading reference library"));
    loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingColumn->addWidget(loadingText);
    loadingColumn->addStretch(1);
    m_content->addWidget(loading);

    auto *scroll = makeVerticalScrollArea(m_content);
    // Made without a parent because setWidget hands it to the scroll area, which owns it from then
    // on.
    m_grid = new QWidget;
    m_gridLayout = new FlowLayout(10, m_grid);
    scroll->setWidget(m_grid);
    scroll->viewport()->setAutoFillBackground(false);
    m_content->addWidget(scroll);

    auto *empty = new QWidget(m_content);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    auto *emptySymbol = new QLabel(empty);
    emptySymbol->setAlignment(Qt::AlignCenter);
    emptySymbol->setPixmap(symbolIcon(QStringLiteral("photo.stack"), SymbolTone::secondary).pixmap(32, 32));
    auto *emptyTitle = sheetLabel(uiFont(13, QFont::DemiBold), empty);
    emptyTitle->setText(sheetText("No matching references"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    auto *emptyText = sheetLabel(uiFont(10), empty, true);
    emptyText->setText(sheetText("Try another search or add a reference to the board first."));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptySymbol);
    emptyColumn->addWidget(emptyTitle);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);
    m_content->addWidget(empty);
    body->addWidget(m_content, 1);

    m_count = sheetLabel(uiFont(10, QFont::DemiBold), this, true);
    m_count->setObjectName(QStringLiteral("sceneReferences.count"));
    setFooterLeading(m_count);

    connect(m_search, &QLineEdit::textChanged, this, &SceneReferencesSheet::filtersChanged);
    // `activated` is sent when the person picks an entry, even the current one again, but not when
    // code sets the index. The search's textChanged, in contrast, also follows a setText.
    connect(m_type, &QComboBox::activated, this, &SceneReferencesSheet::filtersChanged);
    // Puts the sheet in a defined state before any load: the loading page, the inspector's
    // placeholder and a count of zero.
    refresh();
}

SceneReferencesSheet::~SceneReferencesSheet() = default;

void SceneReferencesSheet::showEvent(QShowEvent *event)
{
    EditingSheet::showEvent(event);
    // Qt sends a show event each time the sheet appears again, and the flag keeps the first load
    // to a single run.
    if (m_started)
        return;
    m_started = true;
    // The key in force from the start: a change during the first load starts no reload of its own.
    (void)m_reload.start(SceneReferencesSelection::requestKey(m_type->currentData().toString(), m_search->text()),
        [](CancellationToken) -> QCoro::Task<> { co_return; });
    m_first.start([this](CancellationToken) { return firstLoad(); });
}

QCoro::Task<> SceneReferencesSheet::firstLoad()
{
    QPointer<SceneReferencesSheet> self(this);
    const QString query = m_search->text();
    const QString type = m_type->currentData().toString();
    // The library and the scene's references side by side; the selection shows as soon as it is read.
    ++m_libraryLoads;
    // A QCoro task starts running when it is called, not when it is awaited. The library load is
    // therefore under way while the ids are read below, and its end is awaited only afterwards.
    // Awaiting it here would put the two one after the other and hold back the selected count.
    // Without a service, an empty task stands in, so the await below needs no case of its own.
    QCoro::Task<> library = m_services.loadLibrary
        ? m_services.loadLibrary(query, SceneReferencesSelection::typeFilter(type))
        : []() -> QCoro::Task<> { co_return; }();
    QSet<QString> current;
    if (m_services.readSceneReferences)
        current = co_await m_services.readSceneReferences(m_scene);
    // The sheet may have been destroyed during the await, so this check has to come before any use
    // of a member, here and after the second await.
    if (!self)
        co_return;
    m_selection.currentReferencesRead(current);
    refresh();
    co_await std::move(library);
    if (!self)
        co_return;
    // Ends the loading state and sets the focus from the list just loaded; the refresh below would
    // otherwise stay on the loading page.
    m_selection.firstLoadFinished(m_services.library ? m_services.library() : std::vector<StoryboardReferenceCard>{});
    // The tiles come before refresh, which chooses between the grid and the empty page by whether
    // m_tiles has entries and gives new tiles their marks.
    rebuildTiles();
    refresh();
}

void SceneReferencesSheet::filtersChanged()
{
    const QString key = SceneReferencesSelection::requestKey(m_type->currentData().toString(), m_search->text());
    const QPointer<SceneReferencesSheet> self(this);
    m_reload.start(key, [self](CancellationToken token) -> QCoro::Task<> {
        // A change made while the first load runs ends here, with neither a pause nor a load.
        if (!self || !self->m_selection.reloadsOnKeyChange())
            co_return;
        // The service functions are passed by value, so the coroutine keeps its own copies and
        // does not depend on the sheet's members while it is suspended.
        auto loading = loadReferenceLibraryAfterPause(self.data(), token, self->m_services.pause,
            self->m_services.loadLibrary, [self] {
                // Runs after the pause, so a load cancelled while it waits is not counted, and the
                // fields are read as they stand now. Typing "c" and then "ca" within the 250 ms
                // gives one load, for "ca".
                ++self->m_libraryLoads;
                return ReferenceLibraryQuery{self->m_search->text(),
                    SceneReferencesSelection::typeFilter(self->m_type->currentData().toString())};
            });
        // True includes that the sheet still exists, which is why the lines below use `self`
        // without another check. On false the tiles and the focus stay as they were.
        if (!co_await loading)
            co_return;
        self->m_selection.reloaded(self->m_services.library ? self->m_services.library()
                                                            : std::vector<StoryboardReferenceCard>{});
        self->rebuildTiles();
        self->refresh();
    });
}

void SceneReferencesSheet::rebuildTiles()
{
    // Takes the old tiles out of the flow and out of sight at once, but leaves their deletion to
    // the event loop, so that a tile is not destroyed while one of its own events is still being
    // handled.
    for (SceneReferenceTile *tile : m_tiles) {
        m_gridLayout->removeWidget(tile);
        tile->hide();
        tile->deleteLater();
    }
    // The vector holds plain pointers, so it must be emptied before refresh or anyone else can
    // reach a tile that is due for deletion.
    m_tiles.clear();
    const std::vector<StoryboardReferenceCard> library
        = m_services.library ? m_services.library() : std::vector<StoryboardReferenceCard>{};
    for (const StoryboardReferenceCard &card : library) {
        auto *tile = new SceneReferenceTile(card, m_grid);
        m_gridLayout->addWidget(tile);
        // A child created under a parent that is already visible stays hidden until it is shown.
        tile->show();
        m_tiles.push_back(tile);
        // Captures a copy of the id, since `card` belongs to a local list that ends with this
        // method. The click changes which tiles are marked but not which exist, so no rebuild
        // follows.
        connect(tile, &QAbstractButton::clicked, this, [this, id = card.id] {
            m_selection.toggle(id);
            refresh();
        });
    }
}

void SceneReferencesSheet::refresh()
{
    const std::vector<StoryboardReferenceCard> library
        = m_services.library ? m_services.library() : std::vector<StoryboardReferenceCard>{};
    // Loading is tested first: until the first load ends there are no tiles, and the empty page
    // would report that nothing matches.
    if (m_selection.loading)
        m_content->setCurrentIndex(0);
    else
        m_content->setCurrentIndex(m_tiles.empty() ? 2 : 1);
    for (SceneReferenceTile *tile : m_tiles) {
        // A focus of none equals no id, so no tile gets the outline then.
        tile->setState(m_selection.selectedIDs.contains(tile->card().id),
            m_selection.focusedID == tile->card().id);
    }
    // A focused id that the list lacks gives no card and so the placeholder. With "a" and "b"
    // selected and neither listed after the first load, the inspector stays empty while the footer
    // still counts 2.
    m_inspector->show(m_selection.focusedCard(library));
    m_count->setText(sheetText("%lld selected").replace(QStringLiteral("%lld"), QString::number(m_selection.selectedIDs.size())));
}

QString SceneReferencesSheet::contentState() const
{
    switch (m_content->currentIndex()) {
    case 0:
        return QStringLiteral("loading");
    case 1:
        return QStringLiteral("grid");
    default:
        return QStringLiteral("empty");
    }
}

QString SceneReferencesSheet::inspectedTitle() const
{
    return m_inspector->title();
}

SheetOperation::Operation SceneReferencesSheet::makeOperation()
{
    if (!m_services.setSceneReferences)
        return {};
    // Copies the function, the scene and the ids instead of capturing the sheet, so the operation
    // can run without it, and a tile toggled later does not alter a set already on its way.
    return [apply = m_services.setSceneReferences, scene = m_scene, ids = m_selection.applySet()]() {
        return apply(scene, ids);
    };
}

} // namespace tessary
