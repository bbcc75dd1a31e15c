#include "Tessary/editstudio/library/EffectsPanels.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/looks/EditLabEffects.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioGrid.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/library/PanelFrame.h"
#include "Tessary/ui/Fonts.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tessary::editstudio {

using editlab::EditLabDocument;
using editlab::EditLabEffects;

namespace {

constexpr int kTileMinimum = 86;

// Starts the Studio item's drag once a press on the tile has travelled far enough.
class ItemDragStarter final : public QObject {
public:
    ItemDragStarter(StudioTile *tile, editlab::EditStudioDragItem item)
        : QObject(tile)
        , m_item(std::move(item))
    {
        tile->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            m_press = static_cast<QMouseEvent *>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseMove) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if ((mouse->buttons() & Qt::LeftButton) &&
                (mouse->position().toPoint() - m_press).manhattanLength() >= QApplication::startDragDistance()) {
                auto *drag = new QDrag(watched);
                drag->setMimeData(editlab::EditStudioDrag::mimeData(m_item));
                drag->exec(Qt::CopyAction);
                // The press that began the drag is not a click.
                if (auto *button = qobject_cast<QAbstractButton *>(watched))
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

// An effect tile's picture: the effect on the frame at the playhead, filling the well; its symbol without a frame.
class EffectPreview final : public QWidget {
public:
    EffectPreview(EditLabDocument &document, QString kind, QString symbol)
        : m_document(&document)
        , m_kind(std::move(kind))
        , m_symbol(std::move(symbol))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        for (const auto signal : {&EditLabDocument::previewChanged, &EditLabDocument::mediaFactsChanged})
            connect(&document, signal, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const std::optional<QImage> picture =
            m_document ? m_document->effectPreview(QStringLiteral("effect:") + m_kind, m_kind) : std::nullopt;
        if (picture && !picture->isNull()) {
            const QSizeF shown = QSizeF(picture->size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown),
                              *picture);
            return;
        }
        drawStudioSymbol(painter, QRectF(rect()), m_symbol, 22, studioColor(StudioColor::strongText, this));
    }

private:
    QPointer<EditLabDocument> m_document;
    QString m_kind;
    QString m_symbol;
};

std::vector<StudioChoiceItem> groups(const QList<EditLabEffects::Category> &catalogue)
{
    std::vector<StudioChoiceItem> items;
    for (const EditLabEffects::Category &category : catalogue)
        items.push_back({category.title, category.title});
    return items;
}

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

} // namespace

std::optional<qsizetype> transitionTargetCut(const EditLabDocument &document)
{
    const EditLabSelection &selection = document.selection();
    const qsizetype clips = document.recipe().segments.size();
    if ((selection.kind() == EditLabSelection::Kind::transition || selection.kind() == EditLabSelection::Kind::segment) &&
        selection.index() >= 0 && selection.index() + 1 < clips)
        return selection.index();
    return document.nearestCut();
}

void makeStudioItemDraggable(StudioTile *tile, const editlab::EditStudioDragItem &item)
{
    new ItemDragStarter(tile, item);
}

EffectsPanel::EffectsPanel(EditLabDocument &document, QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
{
    setObjectName(QStringLiteral("studio.library.effects"));
    const PanelFrame frame = panelFrame(this, groups(EditLabEffects::effects()), QStringLiteral("studio.library.effects.body"));
    m_rail = frame.rail;
    m_column = frame.column;
    m_column->addWidget(
        helpLine(QStringLiteral("Click to put the effect on its own track at the playhead; it works on everything under it."),
                 this));
    connect(m_rail, &StudioRail::selectedChanged, this, [this](const QVariant &value) { showGroup(value.toString()); });
    m_rail->setSelected(QStringLiteral("Basic"));
    showGroup(QStringLiteral("Basic"));
    m_column->addStretch(1);
}

void EffectsPanel::showGroup(const QString &group)
{
    if (!m_document)
        return;
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("studio.library.effects.grid"));
    new StudioGrid(kTileMinimum, grid);
    QPointer<EditLabDocument> weak(m_document);
    for (const EditLabEffects::Entry &entry : entriesOf(EditLabEffects::effects(), group)) {
        auto *tile = new StudioTile(entry.name, new EffectPreview(*m_document, entry.id, entry.symbol), grid);
        tile->setObjectName(QStringLiteral("studio.library.effect.") + entry.id);
        connect(tile, &StudioTile::activated, this, [weak, kind = entry.id] {
            if (weak)
                weak->addEffect(kind, std::nullopt, weak->currentTime());
        });
        makeStudioItemDraggable(tile, {editlab::EditStudioDragItem::Effect{entry.id}});
        grid->layout()->addWidget(tile);
    }
    if (m_grid) {
        delete m_column->replaceWidget(m_grid, grid);
        m_grid->hide();
        m_grid->deleteLater();
    } else {
        m_column->addWidget(grid);
    }
    m_grid = grid;
}

TransitionsPanel::TransitionsPanel(EditLabDocument &document, QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
{
    setObjectName(QStringLiteral("studio.library.transitions"));
    const PanelFrame frame =
        panelFrame(this, groups(EditLabEffects::transitions()), QStringLiteral("studio.library.transitions.body"));
    m_rail = frame.rail;
    m_column = frame.column;
    m_help = helpLine(QString(), this);
    m_help->setObjectName(QStringLiteral("studio.library.transitions.help"));
    m_column->addWidget(m_help);
    connect(m_rail, &StudioRail::selectedChanged, this, [this](const QVariant &value) { showGroup(value.toString()); });
    m_rail->setSelected(QStringLiteral("Basic"));
    showGroup(QStringLiteral("Basic"));
    m_column->addStretch(1);
    for (const auto signal : {&EditLabDocument::recipeChanged, &EditLabDocument::selectionChanged,
                              &EditLabDocument::previewChanged, &EditLabDocument::mediaFactsChanged})
        connect(&document, signal, this, &TransitionsPanel::refresh);
    refresh();
}

void TransitionsPanel::showGroup(const QString &group)
{
    if (!m_document)
        return;
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("studio.library.transitions.grid"));
    new StudioGrid(kTileMinimum, grid);
    QPointer<EditLabDocument> weak(m_document);
    m_tiles.clear();
    for (const EditLabEffects::Entry &entry : entriesOf(EditLabEffects::transitions(), group)) {
        auto *tile = new StudioTile(entry.name, studioSymbolArt(entry.symbol, StudioColor::strongText, 24), grid);
        tile->setObjectName(QStringLiteral("studio.library.transition.") + entry.id);
        connect(tile, &StudioTile::activated, this, [weak, kind = entry.id] {
            if (!weak)
                return;
            if (const std::optional<qsizetype> cut = transitionTargetCut(*weak))
                weak->setTransition(*cut, kind, std::nullopt);
        });
        makeStudioItemDraggable(tile, {editlab::EditStudioDragItem::Transition{entry.id}});
        grid->layout()->addWidget(tile);
        m_tiles.append({tile, entry.id});
    }
    if (m_grid) {
        delete m_column->replaceWidget(m_grid, grid);
        m_grid->hide();
        m_grid->deleteLater();
    } else {
        m_column->addWidget(grid);
    }
    m_grid = grid;
    refresh();
}

void TransitionsPanel::refresh()
{
    if (!m_document || !m_help)
        return;
    const std::optional<qsizetype> target = transitionTargetCut(*m_document);
    m_help->setText(target ? editlab::EditLabTexts::format(QStringLiteral("Goes on the cut between clip %lld and %lld."),
                                                          {qint64(*target + 1), qint64(*target + 2)})
                          : studioText(QStringLiteral("Add two or more clips to the main track first.")));
    const QList<EditRecipe::Segment> &segments = m_document->recipe().segments;
    const std::optional<EditRecipe::Transition> current =
        target && *target < segments.size() ? segments[*target].transition : std::nullopt;
    for (const auto &[tile, id] : std::as_const(m_tiles))
        tile->setSelected(current && current->kind == id);
}

} // namespace tessary::editstudio
