/*
 * Builds the reference board step: a row that starts and reports a batch draw, then a flowing grid
 * of proposed slots, drawn cards and one lasting upload tile. The constructor makes the fixed
 * widgets and ends in refresh(), which runs again whenever StoryboardProjects emits
 * openStoryboardChanged. refresh() brings the row up to date on each pass, but rebuilds the grid
 * only when the board or the ability to fill slots differs from what it last showed. Clicks go out
 * through the shared ProductionState, the shell requests or the drawAll callback. uploadPicture()
 * is a coroutine that may outlive the step, so it checks its pointers again after waiting.
 */
#include "Tessary/storyboard/ui/production/ReferenceStep.h"

#include "Tessary/media/CachedImageView.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/CastStep.h"
#include "Tessary/storyboard/ui/production/ProductionPieces.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawPanel.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotState.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Proposed tiles use this width; drawn cards and the upload tile are fixed at 190 × 116, so the
// flow lays out two widths.
constexpr int kTileWidth = 240;

// Paints its tile's gradient, texts and outline over the tile's picture (a child under it).
class CardOverlay final : public QWidget {
public:
    // The function runs at each repaint, so what it captures must live as long as the overlay.
    // ReferenceCardTile captures itself and is also the parent, which ties the two lifetimes
    // together.
    CardOverlay(std::function<void(QPainter &)> paint, QWidget *parent)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
        // The overlay covers the whole tile; without this it would be the widget under the mouse
        // instead of the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Qt fills no background here, so the picture beneath shows wherever m_paint draws nothing
        // or draws with transparency.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_paint(painter);
    }

private:
    std::function<void(QPainter &)> m_paint;
};

} // namespace

ReferenceKind proposedReferenceKind(const QString &assetType)
{
    // The match is exact and case-sensitive: "Location" or an empty type falls through to
    // "Reference". Both fields point to string literals, so the result can be kept without owning
    // anything.
    if (assetType == QLatin1String("location"))
        return {"building.2", "Location"};
    if (assetType == QLatin1String("prop"))
        return {"cube", "Prop"};
    return {"cube", "Reference"};
}

QString referenceCardKindLabel(const QString &kind)
{
    // Splitting and joining on the same space keeps the spacing: "old  MAP" splits into "old", ""
    // and "MAP" and comes back as "Old  Map", the empty word being left as it is.
    QStringList words = kind.split(u' ');
    for (QString &word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(u' ');
}

ReferenceCardTile::ReferenceCardTile(const StoryboardReferenceCard &card, QString kindLabel, QWidget *parent)
    : QAbstractButton(parent)
    , m_card(card)
    , m_kind(std::move(kindLabel))
{
    setObjectName(QStringLiteral("referenceCardTile"));
    // The size is fixed before the children are placed, so rect() is already final and they need
    // neither a layout nor a resize handler.
    setFixedSize(190, 116);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The title is painted rather than set as button text, so a screen reader gets it from here.
    setAccessibleName(card.title);
    m_picture = new CachedImageView(640, this);
    m_picture->setGeometry(rect());
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *placeholder = new QLabel;
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setPixmap(symbolIcon(QStringLiteral("photo"), SymbolTone::tertiary).pixmap(26, 26));
    m_picture->setPlaceholder(placeholder);
    m_picture->setURL(card.imageURL);
    // Made after the picture and raised, so the stack from the bottom is tile, picture, overlay.
    auto *overlay = new CardOverlay([this](QPainter &painter) { paintOverlay(painter); }, this);
    overlay->setGeometry(rect());
    overlay->raise();
}

// QAbstractButton leaves paintEvent pure virtual, so an override has to exist. It stays empty
// because children paint over their parent: anything drawn here would lie under the picture, which
// is why the drawing happens in paintOverlay().
void ReferenceCardTile::paintEvent(QPaintEvent *)
{
}

void ReferenceCardTile::paintOverlay(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The shade starts at half height, y = 58 of 116. Above that the gradient repeats its first
    // stop, fully transparent, so the upper half of the picture keeps its own colours.
    QLinearGradient shade(QPointF(0, height() / 2.0), QPointF(0, height()));
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, int(0.78 * 255)));
    painter.fillRect(rect(), shade);
    painter.setPen(Qt::white);
    painter.setFont(uiFont(11, QFont::DemiBold));
    // With 190 × 116 this gives left 11, width 168 and bottom() 104. The title's box then covers y
    // 74 to 89 and the kind's y 91 to 104, ending exactly on the margin.
    const QRect texts = rect().adjusted(11, 11, -11, -11);
    // Measured after the title font is set, so the ellipsis falls where that font needs it; the
    // smaller font for the kind comes afterwards.
    const QFontMetrics title(painter.font());
    painter.drawText(QRect(texts.left(), texts.bottom() - 30, texts.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
        title.elidedText(m_card.title, Qt::ElideRight, texts.width()));
    painter.setFont(uiFont(10));
    painter.setPen(QColor(255, 255, 255, int(0.64 * 255)));
    painter.drawText(QRect(texts.left(), texts.bottom() - 13, texts.width(), 14), Qt::AlignLeft | Qt::AlignVCenter, m_kind);
    QPainterPath shape;
    // The half-pixel inset puts the centre of the 1-pixel pen inside the widget, so the outline is
    // not cut at the edges.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    // The stronger outline is the tile's keyboard focus mark, since the empty paintEvent() draws
    // no focus frame.
    painter.strokePath(shape, QPen(withOpacity(primaryColor(colorSchemeOf(this)), hasFocus() ? 0.3 : 0.065), 1));
}

// The state is held by reference and must outlive the step; the model is held by a QPointer and
// may go first. refresh() uses the row, the flow and m_own, so it has to stay after all of them
// are made.
ReferenceStep::ReferenceStep(AppModel &model, ProductionState &state, StoryboardProject project,
    std::function<void(std::vector<StoryboardReferenceSlot>)> drawAll, std::function<const ReferenceSlotsBatch *()> batch,
    QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(state)
    , m_project(std::move(project))
    , m_drawAllAction(std::move(drawAll))
    , m_batch(std::move(batch))
{
    setObjectName(QStringLiteral("referenceStep"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_drawRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_drawRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_drawAll = new TessaryButton(ButtonKind::primary, m_drawRow);
    m_drawAll->setObjectName(QStringLiteral("referenceDrawAll"));
    m_drawAll->setIcon(symbolIcon(QStringLiteral("sparkles")));
    m_drawAll->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_drawAll->setToolTip(text("Every proposed reference is priced first; the total is confirmed before anything is drawn."));
    // The slots are read from the board at the click, not from m_shown, so the callback gets the
    // list as it stands then.
    connect(m_drawAll, &QPushButton::clicked, this, [this] {
        const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
        if (projects && m_drawAllAction)
            m_drawAllAction(projects->storyboardReferenceBoard().referenceSlots);
    });
    row->addWidget(m_drawAll);
    m_progress = stepCardLabel(QString(), 11, QFont::Normal, m_drawRow, true);
    row->addWidget(m_progress);
    m_failure = stepCardLabel(QString(), 11, QFont::Normal, m_drawRow);
    m_failure->setWordWrap(true);
    setTextColor(m_failure, StoryboardPalette::coralLight());
    row->addWidget(m_failure, 1);
    row->addStretch(1);
    column->addWidget(m_drawRow);
    m_grid = new QWidget(this);
    m_flow = new FlowLayout(12, m_grid);
    column->addWidget(m_grid);
    // This tile is made once and survives grid rebuilds; refresh() puts it into the flow, so it is
    // not added here.
    auto *own = new QPushButton(m_grid);
    own->setObjectName(QStringLiteral("referenceOwnTile"));
    own->setFlat(true);
    own->setFixedSize(190, 116);
    own->setCursor(Qt::PointingHandCursor);
    auto *ownColumn = new QVBoxLayout(own);
    auto *plus = new QLabel(own);
    plus->setAlignment(Qt::AlignCenter);
    plus->setPixmap(symbolIcon(QStringLiteral("photo.badge.plus"), StoryboardPalette::coral()).pixmap(26, 26));
    ownColumn->addWidget(plus);
    auto *ownTitle = stepCardLabel(text("Your own reference"), 12, QFont::DemiBold, own);
    ownTitle->setAlignment(Qt::AlignCenter);
    ownColumn->addWidget(ownTitle);
    auto *ownNote = stepCardLabel(text("Upload a picture"), 10, QFont::Normal, own, true);
    ownNote->setAlignment(Qt::AlignCenter);
    ownColumn->addWidget(ownNote);
    // The children let the mouse through, so the button gets hover and clicks over its whole area.
    // This runs after the labels are made, as findChildren() sees only those that exist by now.
    for (QWidget *child : own->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    own->setAccessibleName(ownTitle->text() + QStringLiteral(", ") + ownNote->text());
    // The click just sets a flag in the shared sheets state; showing the sheet is left to whoever
    // watches that state.
    connect(own, &QPushButton::clicked, this, [this] {
        m_state.editSheets([](ProductionState::Sheets &sheets) { sheets.showingAddReference = true; });
    });
    m_own = own;
    column->addStretch(1);
    if (StoryboardProjects *projects = StoryboardProjects::of(model))
        connect(projects, &StoryboardProjects::openStoryboardChanged, this, &ReferenceStep::refresh);
    refresh();
}

QString ReferenceStep::text(const char *english) const
{
    // The English text doubles as the lookup key, so it can stand in when the model is gone.
    const QString key = QString::fromUtf8(english);
    return m_model ? m_model->localized(key) : key;
}

void ReferenceStep::inspect(const QString &id)
{
    // The inspector state is copied, changed in one field and set back whole, which keeps its
    // other fields as they were.
    ProductionState::Inspector inspector = m_state.inspector();
    inspector.inspectedReferenceID = id;
    m_state.setInspector(std::move(inspector));
    if (ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr)
        requests->setInspectorVisible(true);
}

void ReferenceStep::refresh()
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (!projects)
        return;
    // While another storyboard is selected its board must not appear under this project. The empty
    // board hides the row and leaves the upload tile alone in the grid.
    const StoryboardReferenceBoard board = projects->selectedStoryboardID() == m_project.id
        ? projects->storyboardReferenceBoard()
        : StoryboardReferenceBoard::empty();
    // The batch's row.
    const ReferenceSlotsBatch *batch = m_batch ? m_batch() : nullptr;
    const bool busy = batch && batch->busy();
    // The progress and failure labels are children of this row, so they disappear with it whatever
    // their own visibility.
    m_drawRow->setVisible(board.referenceSlots.size() >= 2);
    // Over a draw whose answer was lost the row checks it again; its line says why.
    const bool held = batch && !batch->heldDraws().empty();
    // A check that goes on with the batch's other items under the approval given says so.
    const int after = held ? batch->itemsAfterHeld() : 0;
    // With five slots and nothing held the button reads "Generate all proposed (5)". With a held
    // draw and three items after it, it reads "Check again, then draw 3 more as approved"; with
    // none after it, just "Check again".
    m_drawAll->setText(!held   ? mcp::fillFormat(text("Generate all proposed (%lld)"), {QString::number(board.referenceSlots.size())})
            : after > 0 ? mcp::fillFormat(text("Check again, then draw %lld more as approved"), {QString::number(after)})
                        : text("Check again"));
    m_drawAll->setEnabled(!busy);
    // Requiring items keeps a busy batch with an empty list from reading "0 of 0 drawn".
    m_progress->setVisible(busy && !batch->items().empty());
    if (busy && !batch->items().empty())
        m_progress->setText(mcp::fillFormat(text("%lld of %lld drawn"),
            {QString::number(batch->done()), QString::number(batch->items().size())}));
    // A held draw's message replaces the batch's own failure, but not while the batch is busy:
    // then the batch's failure, if it has one, is what shows.
    const std::optional<QString> failure = !busy && held ? std::optional(paidCallLostText())
        : batch                                         ? batch->failure()
                                                        : std::nullopt;
    m_failure->setVisible(failure.has_value());
    m_failure->setText(failure.value_or(QString()));
    // The grid, made again only when the board changed (a draw panel keeps its own state otherwise).
    const bool canFill = ReferenceSlotServices::of(*m_model).canFillSlots();
    // m_built forces the first pass. An empty board could equal the default m_shown, and returning
    // then would leave the upload tile out of the flow.
    if (m_built && board == m_shown && canFill == m_shownCanFill)
        return;
    m_built = true;
    m_shown = board;
    m_shownCanFill = canFill;
    // deleteLater() waits for the event loop, so each tile is hidden at once to keep it from
    // showing through the new grid. Headers and panels are children of these tiles and go with
    // them, which is why their lists are cleared too.
    for (QWidget *tile : m_tiles) {
        m_flow->removeWidget(tile);
        tile->hide();
        tile->deleteLater();
    }
    m_tiles.clear();
    m_panels.clear();
    m_proposed.clear();
    m_cards.clear();
    // Taken out here and added again after the loops, so it stays last behind the new tiles.
    m_flow->removeWidget(m_own);
    for (const StoryboardReferenceSlot &slot : board.referenceSlots) {
        auto *tile = new StepCardGround(14, m_grid);
        tile->setObjectName(QStringLiteral("proposedReferenceTile"));
        tile->setFixedWidth(kTileWidth);
        tile->setMinimumHeight(190);
        auto *stack = new QVBoxLayout(tile);
        stack->setContentsMargins(16, 16, 16, 16);
        stack->setSpacing(10);
        auto *header = new QPushButton(tile);
        header->setObjectName(QStringLiteral("proposedReferenceHeader"));
        header->setFlat(true);
        header->setCursor(Qt::PointingHandCursor);
        auto *headerColumn = new QVBoxLayout(header);
        headerColumn->setContentsMargins(0, 0, 0, 0);
        headerColumn->setSpacing(6);
        const ReferenceKind kind = proposedReferenceKind(slot.assetType);
        auto *symbol = new QLabel(header);
        symbol->setPixmap(symbolIcon(QString::fromLatin1(kind.symbol), StoryboardPalette::coral()).pixmap(24, 24));
        headerColumn->addWidget(symbol);
        auto *name = stepCardLabel(slot.name, 14, QFont::DemiBold, header);
        name->setWordWrap(true);
        headerColumn->addWidget(name);
        headerColumn->addWidget(stepCardLabel(text(kind.label), 11, QFont::Normal, header, true));
        auto *prompt = stepCardLabel(slot.prompt, 11, QFont::Normal, header, true);
        prompt->setWordWrap(true);
        // Three lines of text plus 2 pixels: with a line spacing of 14 that is 44. A longer prompt
        // is cut there.
        prompt->setMaximumHeight(prompt->fontMetrics().lineSpacing() * 3 + 2);
        headerColumn->addWidget(prompt);
        for (QWidget *child : header->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        header->setAccessibleName(slot.name + QStringLiteral(", ") + text(kind.label));
        // A QPushButton takes its size hint from its own text and icon, not from a layout inside
        // it, so the column's height is passed on by hand.
        header->setMinimumHeight(headerColumn->sizeHint().height());
        // The handler keeps its own copy of the id, as slot refers into a board that is local to
        // this call.
        const QString id = slot.id();
        connect(header, &QPushButton::clicked, this, [this, id] { inspect(id); });
        stack->addWidget(header);
        ReferenceDrawPanel::Setup setup;
        setup.projectID = m_project.id;
        setup.suggestion = slot.jsonValue();
        setup.compact = true;
        // A picture of the person's own fills the slot, when the service fills slots at all.
        if (canFill)
            setup.upload = [self = QPointer<ReferenceStep>(this), slot] {
                if (self)
                    self->uploadPicture(slot);
            };
        auto *panel = new ReferenceDrawPanel(*m_model, std::move(setup), tile);
        stack->addWidget(panel);
        // Panels and headers are added once per slot, so the same index in m_panels and m_proposed
        // means the same proposal.
        m_panels.push_back(panel);
        m_flow->addWidget(tile);
        m_tiles.push_back(tile);
        m_proposed.push_back(header);
    }
    for (const StoryboardReferenceCard &card : board.cards) {
        auto *tile = new ReferenceCardTile(card, m_model->localized(referenceCardKindLabel(card.kind)), m_grid);
        const QString id = card.id;
        connect(tile, &QAbstractButton::clicked, this, [this, id] { inspect(id); });
        m_flow->addWidget(tile);
        m_tiles.push_back(tile);
        m_cards.push_back(tile);
    }
    m_flow->addWidget(m_own);
}

// The slot is taken by value because the coroutine suspends and a reference could outlast what it
// points to. The order is: mark the slot as under way, wait for the upload, check that the step
// still lives, unmark, report.
QCoro::Task<> ReferenceStep::uploadPicture(StoryboardReferenceSlot slot)
{
    // The guard is by slot id and belongs to the step, not to a tile. A grid rebuilt during an
    // upload therefore can't start a second one for the same slot, while different slots may run
    // side by side.
    if (!m_model || m_uploading.contains(slot.id()))
        co_return;
    QPointer<ReferenceStep> self(this);
    // Copied into the coroutine, as m_model can't be read once the step is gone.
    const QPointer<AppModel> model(m_model);
    // Taken before the slot is moved into the upload state below.
    const QString id = slot.id();
    m_uploading.insert(id);
    // The slot sheet's own road: the chooser, a file refused unless it is a picture by its content, then the upload
    // first and the slot filled with the uploaded address, after which the film reloads with the new card.
    auto *upload = new ReferenceSlotState(std::move(slot), m_project.id,
        m_services ? m_services() : ReferenceSlotServices::of(*m_model), this);
    // The upload state is a child of the step and dies with it, so both pointers are checked after
    // the wait before either object is touched.
    const QPointer<ReferenceSlotState> held(upload);
    const bool filled = co_await upload->upload();
    // (The road went with the step when the step went while it ran.)
    if (!self || !held)
        co_return;
    // The error is copied out before the upload state is given up for deletion.
    const std::optional<QString> failure = upload->error();
    upload->deleteLater();
    m_uploading.remove(id);
    // A filled slot says nothing, and an unfilled one without an error, such as a cancelled
    // choice, stays silent too. An unfilled one with an error puts its localized text on the
    // activity line.
    if (!filled && failure && model)
        model->setActivityText(model->localized(*failure));
}

} // namespace tessary
