/*
 * Builds the library panels for effects, transitions, filters, adjustments and stickers, each a
 * grid of tiles that act on one document. The panels with a rail pass its entries to RailPanel,
 * open a first group and supply makeGroup, which returns a new grid for the group named. A click
 * on a tile edits the document through a weak pointer, while a drag carries an EditStudioDragItem
 * that describes what to place. Transitions and filters also read the document's selection, both
 * to choose what a click changes and to word the help line, so text and action have to follow the
 * same rules.
 */
#include "Tessary/editstudio/library/EffectsPanels.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/looks/EditLabEffects.h"
#include "Tessary/editlab/looks/LookCatalogue.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioGrid.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioPanel.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/library/PanelFrame.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/Symbols.h"

#include <QApplication>
#include <QCoroTask>
#include <QDrag>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessary::editstudio {

using editlab::EditLabDocument;
using editlab::EditLabEffects;

namespace {

// Used for the effect, transition, filter and film look grids; the adjustment tools and the
// stickers give StudioGrid sizes of their own.
constexpr int kTileMinimum = 86;

// Starts the Studio item's drag once a press on the tile has travelled far enough.
class ItemDragStarter final : public QObject {
public:
    // The tile is the parent, so the starter is deleted with it and needs no other owner. The item
    // is fixed at this point; a tile that should carry something else needs a new starter.
    ItemDragStarter(StudioTile *tile, editlab::EditStudioDragItem item)
        : QObject(tile)
        , m_item(std::move(item))
    {
        tile->installEventFilter(this);
    }

protected:
    // The press is noted but passed on, so the tile still handles it as the start of a click. The
    // move that starts a drag is the one event kept from the tile.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            m_press = static_cast<QMouseEvent *>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseMove) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // The distance is the sum of both axes: with a start distance of 10, a move of 6
            // across and 4 down gives 10 and starts the drag, while 5 and 4 give 9 and do not. A
            // move event reports held buttons in buttons(), so that is what gets tested.
            if ((mouse->buttons() & Qt::LeftButton) &&
                (mouse->position().toPoint() - m_press).manhattanLength() >= QApplication::startDragDistance()) {
                // Qt deletes the drag object itself once the drag is over, and the drag owns its
                // mime data, so neither is freed here.
                auto *drag = new QDrag(watched);
                drag->setMimeData(editlab::EditStudioDrag::mimeData(m_item));
                // A drag has no form without a loop of its own: the desktop runs it until the drop, and the
                // tile may be gone by then.
                const QPointer<QObject> source(watched);
                // This starter is a child of the tile and may be deleted during the call as well,
                // so nothing after it may touch a member. The local source pointer is null if the
                // tile went, and the cast then gives null too.
                drag->exec(Qt::CopyAction);
                // The press that began the drag is not a click.
                if (auto *button = qobject_cast<QAbstractButton *>(source.data()))
                    button->setDown(false);
                return true;
            }
        }
        return false;
    }

private:
    editlab::EditStudioDragItem m_item;
    QPoint m_press;
};

// A tile's picture from the document's preview cache (an effect or a look on the frame at the playhead), filling the
// well; its symbol while there is no frame.
class PreviewArt final : public QWidget {
public:
    using Picture = std::function<std::optional<QImage>(EditLabDocument &)>;

    // The picture is a function rather than an image: it runs at each paint, so the tile shows
    // what the document has at that moment and stores no image of its own.
    PreviewArt(EditLabDocument &document, Picture picture, QString symbol)
        : m_document(&document)
        , m_picture(std::move(picture))
        , m_symbol(std::move(symbol))
    {
        // Presses and moves fall through to the tile underneath, which handles the click and has
        // the drag filter installed.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Both signals just ask for a repaint, and the paint then fetches the picture again. The
        // empty qOverload picks the update() without arguments from its overloads.
        for (const auto signal : {&EditLabDocument::previewChanged, &EditLabDocument::mediaFactsChanged})
            connect(&document, signal, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const std::optional<QImage> picture = m_document ? m_picture(*m_document) : std::nullopt;
        if (picture && !picture->isNull()) {
            // The picture covers the whole well and the overhang is cut off evenly. A 160 by 90
            // picture in an 80 by 80 well is scaled to about 142 by 80 and drawn from x = (80 -
            // 142) / 2 = -31, so some 31 px are lost on each side.
            const QSizeF shown = QSizeF(picture->size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown),
                              *picture);
            return;
        }
        // Reached when the document is gone, when it has no picture yet and when the picture is a
        // null image.
        drawStudioSymbol(painter, QRectF(rect()), m_symbol, 22, studioColor(StudioColor::strongText, this));
    }

private:
    QPointer<EditLabDocument> m_document;
    Picture m_picture;
    QString m_symbol;
};

// The key starts with "effect:" and that of a look with "look:", so an effect and a look with the
// same id keep separate pictures. The kind is captured by value because the function is called
// long after this one returns.
QWidget *effectPreview(EditLabDocument &document, const QString &kind, const QString &symbol)
{
    return new PreviewArt(
        document, [kind](EditLabDocument &doc) { return doc.effectPreview(QStringLiteral("effect:") + kind, kind); },
        symbol);
}

// A look's picture, kept under its own key (the look's id where it has one).
QWidget *lookPreview(EditLabDocument &document, const QString &key, const EditRecipe::Look &look)
{
    return new PreviewArt(
        document, [key, look](EditLabDocument &doc) { return doc.lookPreview(QStringLiteral("look:") + key, look); },
        QStringLiteral("camera.filters"));
}

// The title serves as both the rail's id and its label, so the group name handed to makeGroup is
// the title that entriesOf compares.
std::vector<StudioChoiceItem> groups(const QList<EditLabEffects::Category> &catalogue)
{
    std::vector<StudioChoiceItem> items;
    for (const EditLabEffects::Category &category : catalogue)
        items.push_back({category.title, category.title});
    return items;
}

// The rail of the look presets' groups.
std::vector<StudioChoiceItem> lookGroups()
{
    std::vector<StudioChoiceItem> items;
    for (const editlab::LookCatalogue::Group &group : editlab::LookCatalogue::presets())
        items.push_back({group.name, group.name});
    return items;
}

// The match is exact, and a name that fits no category gives an empty list and so an empty grid.
// The entries are returned as a copy, so a caller can loop over them without keeping the catalogue
// alive.
QList<EditLabEffects::Entry> entriesOf(const QList<EditLabEffects::Category> &catalogue, const QString &group)
{
    for (const EditLabEffects::Category &category : catalogue) {
        if (category.title == group)
            return category.entries;
    }
    return {};
}

// A help line over the tiles, wrapped (the muted grey is the same in both appearances).
QLabel *helpLine(const QString &key, QWidget *parent)
{
    auto *help = new QLabel(studioText(key), parent);
    help->setFont(uiFont(11.5));
    help->setWordWrap(true);
    setStudioTextColor(help, studioColor(StudioColor::mutedGrey, parent));
    return help;
}

// The film's LUT chosen in the desktop's file panel; the choice runs on after the panel goes.
void startDocumentLUTChoice(EditLabDocument &document)
{
    // The pointer is a parameter and not a capture on purpose: a coroutine copies its parameters
    // into its own frame, whereas captures live in the lambda object, which is destroyed at the
    // end of this statement. Dropping the returned task does not stop the coroutine.
    [](QPointer<EditLabDocument> running) -> QCoro::Task<> {
        auto choosing = running->chooseFilmLUT();
        co_await choosing;
    }(&document);
}

} // namespace

// A cut is named by the index of the clip before it. The result is empty when nothing suitable is
// selected and nearestCut finds none either.
std::optional<qsizetype> transitionTargetCut(const EditLabDocument &document)
{
    const EditLabSelection &selection = document.selection();
    const qsizetype clips = document.recipe().segments.size();
    // The last clip has no cut after it. With three clips, index 1 passes (2 < 3) and means the
    // cut between the second and third; index 2 fails (3 < 3) and the nearest cut is used instead.
    if ((selection.kind() == EditLabSelection::Kind::transition || selection.kind() == EditLabSelection::Kind::segment) &&
        selection.index() >= 0 && selection.index() + 1 < clips)
        return selection.index();
    return document.nearestCut();
}

void makeStudioItemDraggable(StudioTile *tile, const editlab::EditStudioDragItem &item)
{
    // No pointer is kept, since the tile owns the starter. Call it once per tile: a second call
    // would install a second filter beside the first.
    new ItemDragStarter(tile, item);
}

EffectsPanel::EffectsPanel(EditLabDocument &document, QWidget *parent)
    : RailPanel(document, groups(EditLabEffects::effects()), QStringLiteral("studio.library.effects"), parent)
{
    m_column->addWidget(
        helpLine(QStringLiteral("Click to put the effect on its own track at the playhead; it works on everything under it."),
                 this));
    // The name has to be a category title in the effects catalogue, as the rail's ids are those
    // titles.
    openOn(QStringLiteral("Basic"));
}

// The grid is made without a parent, so whoever receives it has to place or delete it. The tiles
// belong to the grid and go with it.
QWidget *EffectsPanel::makeGroup(const QString &group)
{
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("studio.library.effects.grid"));
    new StudioGrid(kTileMinimum, grid);
    QPointer<EditLabDocument> weak(m_document);
    for (const EditLabEffects::Entry &entry : entriesOf(EditLabEffects::effects(), group)) {
        auto *tile = new StudioTile(entry.name, effectPreview(*m_document, entry.id, entry.symbol), grid);
        tile->setObjectName(QStringLiteral("studio.library.effect.") + entry.id);
        // The playhead is read when the tile is clicked, not when it is built, so the effect lands
        // where the film stands at that moment.
        connect(tile, &StudioTile::activated, this, [weak, kind = entry.id] {
            if (weak)
                weak->addEffect(kind, std::nullopt, weak->currentTime());
        });
        makeStudioItemDraggable(tile, {editlab::EditStudioDragItem::Effect{entry.id}});
        grid->layout()->addWidget(tile);
    }
    return grid;
}

TransitionsPanel::TransitionsPanel(EditLabDocument &document, QWidget *parent)
    : RailPanel(document, groups(EditLabEffects::transitions()), QStringLiteral("studio.library.transitions"), parent)
{
    // The label is created before openOn, because makeGroup ends in refresh, which does nothing
    // while m_help is null.
    m_help = helpLine(QString(), this);
    m_help->setObjectName(QStringLiteral("studio.library.transitions.help"));
    m_column->addWidget(m_help);
    openOn(QStringLiteral("Basic"));
    // The recipe holds the clips and their transitions and the selection can name the cut, so a
    // change to either may alter both the help text and the marked tile.
    for (const auto signal : {&EditLabDocument::recipeChanged, &EditLabDocument::selectionChanged,
                              &EditLabDocument::previewChanged, &EditLabDocument::mediaFactsChanged})
        connect(&document, signal, this, &TransitionsPanel::refresh);
    refresh();
}

QWidget *TransitionsPanel::makeGroup(const QString &group)
{
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("studio.library.transitions.grid"));
    new StudioGrid(kTileMinimum, grid);
    QPointer<EditLabDocument> weak(m_document);
    // The list holds plain pointers to the tiles of the group shown before. It is emptied first so
    // that refresh marks the new tiles and does not reach into a grid that has been replaced.
    m_tiles.clear();
    for (const EditLabEffects::Entry &entry : entriesOf(EditLabEffects::transitions(), group)) {
        auto *tile = new StudioTile(entry.name, studioSymbolArt(entry.symbol, StudioColor::strongText, 24), grid);
        tile->setObjectName(QStringLiteral("studio.library.transition.") + entry.id);
        connect(tile, &StudioTile::activated, this, [weak, kind = entry.id] {
            if (!weak)
                return;
            // The cut is worked out again at the click, by the same function that words the help
            // line, so the transition goes where the line says. Without a cut the click does
            // nothing.
            if (const std::optional<qsizetype> cut = transitionTargetCut(*weak))
                weak->setTransition(*cut, kind, std::nullopt);
        });
        makeStudioItemDraggable(tile, {editlab::EditStudioDragItem::Transition{entry.id}});
        grid->layout()->addWidget(tile);
        m_tiles.append({tile, entry.id});
    }
    // Marks the transition in use among the new tiles at once; otherwise they would stay unmarked
    // until the document's next signal.
    refresh();
    return grid;
}

void TransitionsPanel::refresh()
{
    if (!m_document || !m_help)
        return;
    const std::optional<qsizetype> target = transitionTargetCut(*m_document);
    // Clips are counted from 1 in the text: a target of 0 reads as the cut between clip 1 and 2.
    m_help->setText(target ? editlab::EditLabTexts::format(QStringLiteral("Goes on the cut between clip %lld and %lld."),
                                                          {qint64(*target + 1), qint64(*target + 2)})
                          : studioText(QStringLiteral("Add two or more clips to the main track first.")));
    const QList<EditRecipe::Segment> &segments = m_document->recipe().segments;
    // The transition is stored on the clip before the cut, so the cut's index is also the
    // segment's. With no target or no transition this is empty, and the loop below clears the mark
    // on every tile.
    const std::optional<EditRecipe::Transition> current =
        target && *target < segments.size() ? segments[*target].transition : std::nullopt;
    for (const auto &[tile, id] : std::as_const(m_tiles))
        tile->setSelected(current && current->kind == id);
}

// The cases mirror those of applyFilterPreset, and a change to one needs the same change in the
// other. The 3 s is fixed wording and is not read from the code that adds the item.
QString filterHint(const EditLabSelection &selection)
{
    switch (selection.kind()) {
    case EditLabSelection::Kind::adjustment:
        return studioText(QStringLiteral("Replaces the selected filter's look."));
    case EditLabSelection::Kind::layer:
        return studioText(QStringLiteral("Applies to the selected overlay."));
    case EditLabSelection::Kind::segment:
        return editlab::EditLabTexts::format(QStringLiteral("Applies to clip %lld. Deselect to put a filter on its own track."),
                                             {qint64(selection.index() + 1)});
    default:
        return studioText(QStringLiteral("Goes on a filter track at the playhead for 3 s; stretch it on the timeline."));
    }
}

// A selected filter, overlay or clip takes the preset's look; with any other selection, or none, a
// new adjustment named after the preset is added at the playhead.
void applyFilterPreset(EditLabDocument &document, const editlab::EditLabLook::Preset &preset)
{
    const EditLabSelection selection = document.selection();
    switch (selection.kind()) {
    case EditLabSelection::Kind::adjustment:
        document.applyLookPresetToAdjustment(preset, selection.index());
        return;
    case EditLabSelection::Kind::layer:
        document.applyLookPresetToLayer(preset, selection.index());
        return;
    case EditLabSelection::Kind::segment:
        document.applyLookPresetToSegment(preset, selection.index());
        return;
    default:
        document.addAdjustment(preset.name, preset.look, std::nullopt, document.currentTime());
        return;
    }
}

FiltersPanel::FiltersPanel(EditLabDocument &document, QWidget *parent)
    : RailPanel(document, lookGroups(), QStringLiteral("studio.library.filters"), parent)
{
    m_help = helpLine(QString(), this);
    m_help->setObjectName(QStringLiteral("studio.library.filters.help"));
    m_column->addWidget(m_help);
    openOn(QStringLiteral("Life"));
    // The hint depends on the selection alone, so this one signal is enough. The document is
    // checked because the connection's lambda reads it through the panel's own pointer.
    connect(&document, &EditLabDocument::selectionChanged, this,
            [this] { m_help->setText(m_document ? filterHint(m_document->selection()) : QString()); });
    m_help->setText(filterHint(document.selection()));
}

QWidget *FiltersPanel::makeGroup(const QString &group)
{
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("studio.library.filters.grid"));
    new StudioGrid(kTileMinimum, grid);
    QPointer<EditLabDocument> weak(m_document);
    for (const editlab::LookCatalogue::Group &each : editlab::LookCatalogue::presets()) {
        if (each.name != group)
            continue;
        for (const editlab::EditLabLook::Preset &preset : each.presets) {
            auto *tile = new StudioTile(preset.name, lookPreview(*m_document, preset.id, preset.look), grid);
            tile->setObjectName(QStringLiteral("studio.library.filter.") + preset.id);
            // The preset is copied into the handler, which runs long after the loop's reference
            // has ended.
            connect(tile, &StudioTile::activated, this, [weak, preset] {
                if (weak)
                    applyFilterPreset(*weak, preset);
            });
            // The drag carries the name and the look but no target, so the selection that steers a
            // click plays no part in what is dragged.
            makeStudioItemDraggable(tile, {editlab::EditStudioDragItem::Filter{preset.name, preset.look}});
            grid->layout()->addWidget(tile);
        }
        break;
    }
    return grid;
}

AdjustmentPanel::AdjustmentPanel(EditLabDocument &document, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studio.library.adjustment"));
    QPointer<EditLabDocument> weak(&document);
    QVBoxLayout *column = panelBody(this, QStringLiteral("studio.library.adjustment.body"));
    // The column is the body's layout, so its parent widget is the body, which the headings, grids
    // and help line below need as their parent.
    QWidget *body = column->parentWidget();
    const auto heading = [&](const char *text) {
        column->addWidget(new StudioLabel(QString::fromLatin1(text), uiFont(13, QFont::DemiBold), StudioColor::strongText, body));
    };

    heading("Adjustment");
    auto *tools = new QWidget(body);
    new StudioGrid(104, tools);
    auto *custom = new StudioTile(QStringLiteral("Custom adjustment"),
                                  studioSymbolArt(QStringLiteral("slider.horizontal.3"), StudioColor::strongText, 24), tools);
    custom->setObjectName(QStringLiteral("studio.library.adjustment.custom"));
    connect(custom, &StudioTile::activated, this, [weak] {
        if (weak)
            weak->addAdjustment(QStringLiteral("Adjustment"), EditRecipe::Look(), std::nullopt, weak->currentTime());
    });
    // Uses the same name and default look as the click above, so both ways add the same
    // adjustment; change them together.
    makeStudioItemDraggable(custom, {editlab::EditStudioDragItem::Filter{QStringLiteral("Adjustment"), EditRecipe::Look()}});
    tools->layout()->addWidget(custom);
    // A LUT colours the whole film and has no place on a track, so this tile is given no drag
    // item.
    auto *lut = new StudioTile(QStringLiteral("Load LUT (.cube)"),
                               studioSymbolArt(QStringLiteral("cube.transparent"), StudioColor::strongText, 24), tools);
    lut->setObjectName(QStringLiteral("studio.library.adjustment.lut"));
    connect(lut, &StudioTile::activated, this, [weak] {
        if (weak)
            startDocumentLUTChoice(*weak);
    });
    tools->layout()->addWidget(lut);
    column->addWidget(tools);
    column->addWidget(helpLine(QStringLiteral("An adjustment is a track item: every slider of the Adjust tab over a stretch of "
                                              "the film. A LUT colours the whole film."),
                               body));
    column->addWidget(studioHairline(body));
    heading("Film look (whole film)");
    auto *looks = new QWidget(body);
    looks->setObjectName(QStringLiteral("studio.library.adjustment.looks"));
    new StudioGrid(kTileMinimum, looks);
    QList<std::pair<StudioTile *, QString>> tiles;
    for (const editlab::EditLabLook::Preset &preset : editlab::LookCatalogue::filmLooks()) {
        // The "film:" prefix makes the full key "look:film:" and the id, which keeps it apart from
        // a filter tile whose preset has the same id.
        auto *tile = new StudioTile(preset.name, lookPreview(document, QStringLiteral("film:") + preset.id, preset.look), looks);
        tile->setObjectName(QStringLiteral("studio.library.filmLook.") + preset.id);
        // The whole look is replaced, not merged, so any values set on the film's look before are
        // overwritten by the preset's.
        connect(tile, &StudioTile::activated, this, [weak, look = preset.look] {
            if (weak)
                weak->editFilmLook(std::nullopt, [look](EditRecipe::Look &film) { film = look; });
        });
        looks->layout()->addWidget(tile);
        tiles.append({tile, preset.id});
    }
    column->addWidget(looks);
    column->addStretch(1);
    // The tiles are held by the closure, not by a member. The connection below has the panel as
    // its context, so it ends with the panel that owns them.
    const auto mark = [weak, tiles] {
        if (!weak)
            return;
        const std::optional<EditRecipe::Look> &film = weak->recipe().look;
        // Every tile is set on each run, so the old mark is cleared when the preset changes or the
        // film has no look.
        for (const auto &[tile, id] : tiles)
            tile->setSelected(film && film->preset == id);
    };
    connect(&document, &EditLabDocument::recipeChanged, this, mark);
    mark();
}

namespace {

// An emoji tile's picture: the emoji at 34 px in the middle of the well.
class EmojiArt final : public QWidget {
public:
    explicit EmojiArt(QString emoji)
        : m_emoji(std::move(emoji))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(emojiFont(34));
        painter.setPen(studioColor(StudioColor::strongText, this));
        painter.drawText(rect(), Qt::AlignCenter, m_emoji);
    }

private:
    QString m_emoji;
};

} // namespace

// The list is built at the first call and kept, so the reference stays valid while the program
// runs. Its order is the order of the tiles.
const QStringList &stickerEmoji()
{
    // Splitting at spaces keeps each emoji whole, though many take several UTF-16 units and some,
    // like the red heart, end in a variation selector. The space that ends the first literal
    // matters: the two literals are joined, and without it the emoji on either side would become
    // one sticker.
    static const QStringList emoji = QString::fromUtf8(
        "😀 😂 😍 🥲 😎 🤯 😱 🥳 😭 😡 👍 👏 🙏 🔥 💯 ❤️ 💔 ✨ ⭐️ 🎉 🎬 📣 💡 ⚡️ "
        "💥 💀 👀 🤔 🚀 🌈 ☀️ 🌙 🍿 🎵 ✅ ❌").split(u' ', Qt::SkipEmptyParts);
    return emoji;
}

// The page names must equal the rail ids in StickersPanel. An unknown page gives an empty list,
// and so does "emoji", which makeGroup handles by itself.
QStringList stickerSymbols(const QString &page)
{
    static const QList<std::pair<QString, QStringList>> catalogue = {
        {QStringLiteral("shapes"),
         {"circle.fill", "square.fill", "triangle.fill", "star.fill", "heart.fill", "diamond.fill", "hexagon.fill",
          "seal.fill", "capsule.fill", "rhombus.fill"}},
        {QStringLiteral("arrows"),
         {"arrow.right", "arrow.left", "arrow.up", "arrow.down", "arrow.up.right", "arrow.turn.down.right",
          "arrowshape.right.fill", "chevron.right.2", "arrow.clockwise", "hand.point.right.fill"}},
        {QStringLiteral("social"),
         {"hand.thumbsup.fill", "bell.fill", "bubble.left.fill", "heart.circle.fill", "person.crop.circle.badge.plus",
          "play.rectangle.fill", "bookmark.fill", "paperplane.fill", "star.circle.fill", "checkmark.seal.fill"}},
        {QStringLiteral("signs"),
         {"exclamationmark.triangle.fill", "questionmark.circle.fill", "info.circle.fill", "xmark.octagon.fill",
          "checkmark.circle.fill", "location.fill", "flag.fill", "bolt.fill", "flame.fill", "crown.fill"}},
    };
    for (const auto &[name, symbols] : catalogue) {
        if (name != page)
            continue;
        QStringList known;
        for (const QString &symbol : symbols) {
            // A symbol that cannot be drawn is left out, so it gets no tile; a page may therefore
            // show fewer stickers than are listed here.
            if (hasSymbol(symbol))
                known.append(symbol);
        }
        return known;
    }
    return {};
}

StickersPanel::StickersPanel(EditLabDocument &document, QWidget *parent)
    : RailPanel(document,
                {{QStringLiteral("emoji"), QStringLiteral("Emoji")},
                 {QStringLiteral("shapes"), QStringLiteral("Shapes")},
                 {QStringLiteral("arrows"), QStringLiteral("Arrows")},
                 {QStringLiteral("social"), QStringLiteral("Social")},
                 {QStringLiteral("signs"), QStringLiteral("Signs")}},
                QStringLiteral("studio.library.stickers"), parent)
{
    openOn(QStringLiteral("emoji"));
}

QWidget *StickersPanel::makeGroup(const QString &page)
{
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("studio.library.stickers.grid"));
    new StudioGrid(58, grid);
    QPointer<EditLabDocument> weak(m_document);
    // Exactly one of the two must be set, as both loops below do: without an emoji the symbol is
    // read unchecked.
    const auto addTile = [&](const std::optional<QString> &symbol, const std::optional<QString> &emoji) {
        QWidget *art = emoji ? static_cast<QWidget *>(new EmojiArt(*emoji))
                             : studioSymbolArt(*symbol, StudioColor::strongText, 28);
        auto *tile = new StudioTile(QString(), art, grid);
        tile->setObjectName(QStringLiteral("studio.library.sticker.") + (emoji ? *emoji : *symbol));
        // The tile has no visible title, so this name is what a screen reader has to go by.
        tile->setAccessibleName(emoji ? *emoji : stickerSymbolName(*symbol));
        // The handler copies symbol and emoji, since the references given to addTile are gone by
        // the time of a click.
        connect(tile, &StudioTile::activated, this, [weak, symbol, emoji] {
            if (!weak)
                return;
            // The time is read once, so the overlay is made for the same moment at which it is
            // added.
            const double time = weak->currentTime();
            weak->addText(editlab::stickerOverlay(symbol, emoji, time), QStringLiteral("Default text"),
                          std::nullopt, time);
        });
        makeStudioItemDraggable(tile, {editlab::EditStudioDragItem::Sticker{symbol, emoji}});
        grid->layout()->addWidget(tile);
    };
    if (page == u"emoji") {
        for (const QString &emoji : stickerEmoji())
            addTile(std::nullopt, emoji);
    } else {
        for (const QString &symbol : stickerSymbols(page))
            addTile(symbol, std::nullopt);
    }
    return grid;
}

} // namespace tessary::editstudio
