/*
 * Draws the production panel of one project: a header with the director and its actions, estimate
 * tiles that fold away, and a row with one clickable mark per scene. The director, budget,
 * estimate and preparations come from DirectorPlanState, the scenes from the model's open
 * storyboard, and refresh copies both into the widgets. A change of account scope, storyboard or
 * agent revision calls runTasks on the state, whose changed signal then leads back to refresh. The
 * header is built twice, wide and narrow, and both copies are kept current so either can be shown.
 * Manual loading, assigning and saving the limit have a task slot each, and the destructor cancels
 * them.
 */
#include "Tessary/directors/AgentProductionReadiness.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/directors/AgentPassportView.h"
#include "Tessary/directors/AgentRulesSheets.h"
#include "Tessary/directors/DirectorAvatarView.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/directors/DirectorPlanRules.h"
#include "Tessary/directors/DirectorPlanState.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/ScenePreparation.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ArrangingWidget.h"
#include "Tessary/ui/FirstThatFits.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/LayoutEmptying.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/RoundedFill.h"
#include "Tessary/ui/TessaryButton.h"

#include <QCoroTask>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tessary {

namespace {

// These accents are the same in the light and the dark scheme, unlike the colours from the
// functions below, which ask for the scheme when called.
const QColor kAccentCoral = QColor::fromRgbF(1.0f, 0.435f, 0.38f);
const QColor kAccentSalmon = QColor::fromRgbF(1.0f, 0.46f, 0.40f);
const QColor kSuccessMint = QColor::fromRgbF(0.49f, 0.88f, 0.76f);
const QColor kPillStroke = QColor::fromRgbF(0.66f, 0.33f, 0.97f, 0.55f);

// Read anew at each call, so code that paints with it follows a change of scheme at its next
// paint.
QColor primary()
{
    return primaryColor(currentColorScheme());
}

// Multiplies the alpha the colour already has instead of replacing it: a colour at 0.5 faded by
// 0.3 ends at 0.15.
QColor faded(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// A plain grey, near black in the dark scheme (about 22 of 255) and near white in the light one
// (about 244 of 255).
QColor panelFill()
{
    const qreal white = currentColorScheme() == ColorScheme::dark ? 0.085 : 0.955;
    return QColor::fromRgbF(white, white, white);
}

QFont sized(qreal pixels, QFont::Weight weight = QFont::Normal, bool monospaced = false)
{
    QFont font = monospaced ? QFont(QStringLiteral("monospace")) : QFont();
    if (monospaced)
        font.setStyleHint(QFont::Monospace);
    font.setPixelSize(qRound(pixels));
    font.setWeight(weight);
    return font;
}

// The secondary look is set through the palette's WindowText role, the one a QLabel draws its text
// with, so no style sheet is involved.
QLabel *label(const QString &text, qreal pixels, QWidget *parent, bool secondary = false, QFont::Weight weight = QFont::Normal)
{
    auto *made = new QLabel(text, parent);
    made->setFont(sized(pixels, weight));
    if (secondary) {
        QPalette palette = made->palette();
        palette.setColor(QPalette::WindowText, secondaryColor(currentColorScheme()));
        made->setPalette(palette);
    }
    return made;
}

void tint(QLabel *target, const QColor &color)
{
    QPalette palette = target->palette();
    palette.setColor(QPalette::WindowText, color);
    target->setPalette(palette);
}

// A small busy indicator: an indeterminate bar kept to a few points.
QWidget *busyIndicator(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(16, 6);
    return bar;
}

// A read-only tile of the estimate grid on a faint rounded background.
class EstimateTileView final : public QWidget {
public:
    EstimateTileView(const EstimateTile &tile, QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(11, 11, 11, 11);
        layout->setSpacing(4);
        QLabel *title = label(tile.title.toUpper(), 10, this, true, QFont::DemiBold);
        // font() returns the label's font by value or constant reference, so the spacing is set on
        // a copy that then has to be handed back.
        QFont font = title->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        title->setFont(font);
        auto *value = new QLabel(tile.value, this);
        value->setFont(sized(17, QFont::DemiBold, true));
        // The object name lets findChild pick this label out from the title and the caption.
        value->setObjectName(QStringLiteral("value"));
        QLabel *caption = label(tile.caption, 10, this, true);
        layout->addWidget(title);
        layout->addWidget(value);
        layout->addWidget(caption);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(primary(), 0.045));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// Tiles in as many columns of at least 150 px as the width holds.
class EstimateGrid final : public ArrangingWidget {
public:
    explicit EstimateGrid(QWidget *parent) : ArrangingWidget(parent)
    {
        m_layout = new QGridLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(9);
    }

    // An unchanged list returns at once, so repeated refreshes do not rebuild the tiles.
    void setTiles(const std::vector<EstimateTile> &tiles)
    {
        if (tiles == m_tiles)
            return;
        m_tiles = tiles;
        // No arrangement has zero columns, so this forces arrange to rebuild. Without it, four
        // tiles replaced by four others at the same width would match both column count and item
        // count, and the old values would stay on show.
        m_columns = 0;
        arrange();
    }
    [[nodiscard]] int columns() const { return m_columns; }

private:
    void arrange() override
    {
        // Three columns need 3 × 150 px plus two gaps of 9, which is 468. Adding one gap to the
        // width makes the division exact: (468 + 9) / 159 is 3, while 467 gives 2. A width too
        // small for one column still gets one.
        const int columns = std::max(1, (width() + 9) / (150 + 9));
        // While resizing, most widths give the same number of columns, and those leave the
        // existing tiles alone.
        if (columns == m_columns && m_layout->count() == int(m_tiles.size()))
            return;
        m_columns = columns;
        emptyLayout(m_layout);
        // Fills row by row: with three columns, the tile at index 4 lands in row 1, column 1.
        for (int index = 0; index < int(m_tiles.size()); ++index)
            m_layout->addWidget(new EstimateTileView(m_tiles[index], this), index / columns, index % columns);
        for (int column = 0; column < columns; ++column)
            m_layout->setColumnStretch(column, 1);
    }

    QGridLayout *m_layout = nullptr;
    std::vector<EstimateTile> m_tiles;
    int m_columns = 0;
};

// The legend's swatch.
class Swatch final : public QWidget {
public:
    Swatch(QColor fill, bool outlined, QWidget *parent) : QWidget(parent), m_fill(fill), m_outlined(outlined)
    {
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(m_outlined ? QPen(faded(primary(), 0.30), 1) : Qt::NoPen);
        painter.setBrush(m_fill);
        // The half-pixel inset puts the centre of the one-pixel outline inside the widget; drawn
        // on the edge itself, half of it would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }

private:
    QColor m_fill;
    bool m_outlined;
};

// The status row's faint rounded background.
class StatusRow final : public RoundedFill {
public:
    // The colour is passed as a function, not a value, so primary() is asked again whenever the
    // base class calls it.
    explicit StatusRow(QWidget *parent) : RoundedFill([] { return faded(primary(), 0.04); }, 11, parent) {}
};

} // namespace

PipelineMark::PipelineMark(QColor fill, bool outOfFilm, bool next, QWidget *parent)
    : QPushButton(parent), m_fill(fill), m_outOfFilm(outOfFilm), m_next(next)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // With Ignored, the button's size hint counts neither as a wish nor as a minimum. The marks
    // therefore share the row's width evenly, and a film with many scenes makes them thinner
    // instead of widening the panel.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(22);
}

// Paints the whole button itself, without the style's own drawing. The order matters: the fill
// comes first, then the dashed edge of a scene out of the film, then the coral outline of the next
// scene, which covers the dashes if a mark is both.
void PipelineMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half of the widest pen used here, 1.5, so the outline stays fully inside the
    // widget.
    const QRectF shape = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(shape, 3, 3);
    if (m_outOfFilm) {
        QPen dashed(faded(primary(), 0.18), 1);
        // Dash lengths count in pen widths; with a pen of 1 that is two pixels drawn and two left
        // open.
        dashed.setDashPattern({2, 2});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(shape, 3, 3);
    }
    if (m_next) {
        painter.setPen(QPen(kAccentCoral, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(shape, 3, 3);
    }
}

PlanCapsuleButton::PlanCapsuleButton(qreal fillOpacity, int height, QWidget *parent)
    : QPushButton(parent), m_fillOpacity(fillOpacity), m_height(height)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // Fixed in both directions makes sizeHint the button's real size, so the capsule is as wide as
    // its text requires.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The text's width plus room for the round ends: text 60 px wide gives 84, or 88 when a stroke has
// been set. A stroke that was never set is an invalid QColor, which is how both this and the
// painting tell the two kinds apart.
QSize PlanCapsuleButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + (m_stroke.isValid() ? 28 : 24), m_height};
}

void PlanCapsuleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(m_stroke.isValid() ? QPen(m_stroke, 1.5) : Qt::NoPen);
    painter.setBrush(faded(primary(), m_fillOpacity));
    // A corner radius of half the height turns the short sides into half circles.
    painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    // Painting is done by hand, so the disabled look has to be chosen here as well.
    painter.setPen(isEnabled() ? primary() : secondaryColor(currentColorScheme()));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// One arrangement of the header: the identity group and the three actions.
struct AgentProductionReadiness::HeaderParts {
    // Plain pointers into the widget tree that buildHeaderArrangement makes; the struct itself
    // deletes nothing.
    QWidget *root = nullptr;
    DirectorAvatarView *avatar = nullptr;
    QLabel *title = nullptr;
    QWidget *busy = nullptr;
    TessaryButton *assign = nullptr;
    PlanCapsuleButton *counter = nullptr;
    PlanCapsuleButton *chip = nullptr;
    QPushButton *refresh = nullptr;
};

namespace {

// One factory shared by all panels. It is created empty at the first call, so it can be used from
// other static initialisation without depending on the order of files.
AgentProductionReadiness::BoardReferencesControl &boardReferencesControl()
{
    static AgentProductionReadiness::BoardReferencesControl make;
    return make;
}

} // namespace

// A panel asks for the factory once, while it is being built, so it has to be set before the first
// panel that should show the control. Setting it later leaves existing panels as they are.
void AgentProductionReadiness::setBoardReferencesControl(BoardReferencesControl make)
{
    boardReferencesControl() = std::move(make);
}

bool AgentProductionReadiness::hasBoardReferencesControl()
{
    return bool(boardReferencesControl());
}

// Makes the state without a parent and passes it on; the constructor it delegates to adopts it.
AgentProductionReadiness::AgentProductionReadiness(AppModel &model, QString projectID, OpenScene openScene, QWidget *parent)
    : AgentProductionReadiness(model, new DirectorPlanState(DirectorPlanState::modelInputs(model), std::move(projectID)),
          std::move(openScene), parent)
{
}

AgentProductionReadiness::AgentProductionReadiness(AppModel &model, DirectorPlanState *state, OpenScene openScene, QWidget *parent)
    : QWidget(parent), m_model(&model), m_state(state), m_openScene(std::move(openScene))
{
    // From here the panel owns the state, also when the caller supplied it.
    m_state->setParent(this);
    // Both must exist before build, which fills them, and before refresh, which reads them.
    m_wide = std::make_unique<HeaderParts>();
    m_narrow = std::make_unique<HeaderParts>();
    build();
    connect(m_state, &DirectorPlanState::changed, this, &AgentProductionReadiness::refresh);
    m_scopeWatch = new AccountScopeWatch(model, this);
    connect(m_scopeWatch, &AccountScopeWatch::scopeChanged, this, &AgentProductionReadiness::runTasks);
    // The panel reads the scenes straight from the storyboard, so it refreshes itself here instead
    // of waiting for the state to report a change.
    connect(&model.openStoryboard(), &OpenStoryboard::changed, this, [this] {
        runTasks();
        refresh();
    });
    // DirectorChanges and StoryboardProjects may each be absent from a model; the panel then works
    // without their signals.
    if (DirectorChanges *changes = DirectorChanges::of(model))
        connect(changes, &DirectorChanges::agentRevisionChanged, this, &AgentProductionReadiness::runTasks);
    if (StoryboardProjects *projects = StoryboardProjects::of(model))
        connect(projects, &StoryboardProjects::openStoryboardChanged, this, &AgentProductionReadiness::refreshDetails);
    // Shows what the state already holds before the tasks are asked for; what they bring arrives
    // through the changed signal.
    refresh();
    runTasks();
}

// The coroutines hold a raw pointer to the state, a child that the base class deletes after this
// body has run, so they are cancelled while it still exists. The destructor has to be defined
// where HeaderParts is complete, because the unique_ptr members delete it.
AgentProductionReadiness::~AgentProductionReadiness()
{
    m_state->cancelTasks();
    m_manualLoad.cancel();
    m_assignTask.cancel();
    m_saveTask.cancel();
}

// Passes the current agent revision on to the state. A model without DirectorChanges counts as
// revision 0.
void AgentProductionReadiness::runTasks()
{
    const DirectorChanges *changes = m_model ? DirectorChanges::of(*m_model) : nullptr;
    m_state->runTasks(changes ? changes->agentRevision() : 0);
}

void AgentProductionReadiness::loadNow()
{
    // Not tied to the keyed task: a change of key does not cancel it.
    DirectorPlanState *state = m_state;
    m_manualLoad.start([state](CancellationToken) { return state->load(); });
}

// Builds one arrangement and stores its widgets in parts. It is called once for each of the two
// layouts, so both copies of a button are wired to the same action and need no link between them.
QWidget *AgentProductionReadiness::buildHeaderArrangement(bool narrow, HeaderParts &parts)
{
    parts.root = new QWidget;
    auto *identity = new QWidget(parts.root);
    auto *identityRow = new QHBoxLayout(identity);
    identityRow->setContentsMargins(0, 0, 0, 0);
    identityRow->setSpacing(10);
    parts.avatar = new DirectorAvatarView(30, identity);
    auto *titles = new QWidget(identity);
    auto *titleStack = new QVBoxLayout(titles);
    titleStack->setContentsMargins(0, 0, 0, 0);
    titleStack->setSpacing(1);
    parts.title = label(QString(), 13, titles, false, QFont::DemiBold);
    QLabel *subtitle = label(mcp::clientText("Prepare → write and check the prompt → shoot → review the footage"), 11, titles, true);
    if (narrow) {
        // One line each, cut by the panel's edge rather than widening it.
        for (QLabel *line : {parts.title, subtitle})
            line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        titles->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    titleStack->addWidget(parts.title);
    titleStack->addWidget(subtitle);
    parts.busy = busyIndicator(identity);
    parts.assign = new TessaryButton(ButtonKind::secondary, identity);
    parts.assign->setLabelSize(13);
    parts.assign->setToolTip(mcp::clientText("Free. Makes this director the film's own, so it can prepare and shoot the scenes."));
    identityRow->addWidget(parts.avatar);
    identityRow->addWidget(titles);
    identityRow->addWidget(parts.busy);
    identityRow->addWidget(parts.assign);

    // These three are made without a parent, because the container that will hold them depends on
    // the arrangement; the branches below give them one.
    parts.counter = new PlanCapsuleButton(0.06, 28);
    parts.counter->setFont(sized(12));
    parts.counter->setToolTip(mcp::clientText("Scenes queued and how long the shoot takes"));
    parts.chip = new PlanCapsuleButton(0.085, 28);
    parts.chip->setFont(sized(12, QFont::Medium));
    parts.refresh = new QPushButton(QStringLiteral("↻"));
    parts.refresh->setFlat(true);
    parts.refresh->setFixedSize(28, 28);
    parts.refresh->setToolTip(mcp::clientText("Refresh"));
    parts.refresh->setAccessibleName(mcp::clientText("Refresh"));

    connect(parts.assign, &QPushButton::clicked, this, [this] {
        if (const std::optional<AccountDirector> agent = m_state->agent()) {
            DirectorPlanState *state = m_state;
            // The director is copied into the closure, so the task keeps the one that was clicked
            // even if a load replaces the state's agent in the meantime.
            m_assignTask.start([state, director = *agent](CancellationToken) { return state->assign(director); });
        }
    });
    connect(parts.counter, &QPushButton::clicked, this, [this] { m_state->setDetailsOpen(!m_state->detailsOpen()); });
    connect(parts.chip, &QPushButton::clicked, this, &AgentProductionReadiness::openCeilingEditor);
    connect(parts.refresh, &QPushButton::clicked, this, &AgentProductionReadiness::loadNow);

    if (narrow) {
        auto *column = new QVBoxLayout(parts.root);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addWidget(identity);
        // In the narrow arrangement the actions sit below the identity group in a flow layout,
        // which can wrap them onto further lines.
        auto *actions = new QWidget(parts.root);
        auto *flow = new FlowLayout(7, actions);
        flow->setContentsMargins(0, 0, 0, 0);
        // A braced list in a for loop needs a single element type, hence the casts from the
        // different button classes to QWidget.
        for (QWidget *action : {static_cast<QWidget *>(parts.counter), static_cast<QWidget *>(parts.chip), static_cast<QWidget *>(parts.refresh)}) {
            action->setParent(actions);
            flow->addWidget(action);
        }
        column->addWidget(actions);
    } else {
        auto *row = new QHBoxLayout(parts.root);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(identity);
        // The stretch pushes the actions to the right edge, and the spacing after it keeps a gap
        // when no spare width is left.
        row->addStretch(1);
        row->addSpacing(8);
        for (QWidget *action : {static_cast<QWidget *>(parts.counter), static_cast<QWidget *>(parts.chip), static_cast<QWidget *>(parts.refresh)}) {
            action->setParent(parts.root);
            row->addWidget(action);
        }
        // The wide row needs its whole ideal width; below it the narrow column takes over.
        parts.root->setMinimumWidth(parts.root->sizeHint().width());
    }
    return parts.root;
}

void AgentProductionReadiness::build()
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(14, 14, 14, 14);
    // No spacing between the sections: each brings its own top margin, so a hidden one, such as
    // the folded details or an empty failure line, leaves no gap.
    content->setSpacing(0);

    m_header = new FirstThatFits(this);
    // The order fixes the indexes: wide is 0 and narrow is 1, which shownHeader relies on.
    m_header->addArrangement(buildHeaderArrangement(false, *m_wide));
    m_header->addArrangement(buildHeaderArrangement(true, *m_narrow));
    content->addWidget(m_header);

    m_details = new QWidget(this);
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 12, 0, 0);
    details->setSpacing(12);
    m_tiles = new EstimateGrid(m_details);
    details->addWidget(m_tiles);
    // The switch that sends scene storyboards to the video engine, as the program makes it.
    m_boardReferencesSlot = new QWidget(m_details);
    new QVBoxLayout(m_boardReferencesSlot);
    m_boardReferencesSlot->layout()->setContentsMargins(0, 0, 0, 0);
    if (m_model && boardReferencesControl()) {
        // The factory may return null, in which case the slot stays empty and takes no height of
        // its own.
        if (QWidget *control = boardReferencesControl()(*m_model, m_state->projectID(), m_boardReferencesSlot))
            m_boardReferencesSlot->layout()->addWidget(control);
    }
    details->addWidget(m_boardReferencesSlot);
    content->addWidget(m_details);

    m_failure = label(QString(), 11, this);
    tint(m_failure, kAccentSalmon);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failure->setWordWrap(true);
    m_failure->setContentsMargins(0, 8, 0, 0);
    content->addWidget(m_failure);

    auto *pipeline = new QWidget(this);
    auto *rows = new QVBoxLayout(pipeline);
    rows->setContentsMargins(0, 16, 0, 0);
    rows->setSpacing(9);
    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(10);
    // The two labels have different font sizes; aligning their baselines makes them read as one
    // line.
    headerRow->addWidget(label(mcp::clientText("Scene pipeline"), 13, pipeline, false, QFont::DemiBold), 0, Qt::AlignBaseline);
    m_pipelineCount = label(QString(), 11, pipeline, true);
    headerRow->addWidget(m_pipelineCount, 0, Qt::AlignBaseline);
    headerRow->addStretch(1);
    rows->addLayout(headerRow);
    m_marksRow = new QWidget(pipeline);
    auto *marks = new QHBoxLayout(m_marksRow);
    marks->setContentsMargins(0, 0, 0, 0);
    marks->setSpacing(2);
    rows->addWidget(m_marksRow);
    m_legend = new QWidget(pipeline);
    m_legendLayout = new FlowLayout(14, m_legend);
    m_legendLayout->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(m_legend);
    auto *status = new StatusRow(pipeline);
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(14, 10, 14, 10);
    statusLayout->setSpacing(12);
    m_sentence = label(QString(), 12.5, status);
    tint(m_sentence, faded(primary(), 0.85));
    m_sentence->setWordWrap(true);
    statusLayout->addWidget(m_sentence, 1);
    m_pill = new PlanCapsuleButton(0.09, 30, status);
    m_pill->setStroke(kPillStroke);
    m_pill->setFont(sized(12, QFont::DemiBold));
    statusLayout->addWidget(m_pill);
    // The next scene is worked out again at the click, not remembered from the last refresh, so
    // the pill opens the one that is next at that moment. With no next scene or no handler the
    // click does nothing.
    connect(m_pill, &QPushButton::clicked, this, [this] {
        if (const std::optional<StoryboardScene> next = nextScene(m_model ? m_model->openStoryboard().storyboardScenes() : std::vector<StoryboardScene>{});
            next && m_openScene)
            m_openScene(*next);
    });
    rows->addWidget(status);
    content->addWidget(pipeline);
}

void AgentProductionReadiness::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(panelFill());
    painter.drawRoundedRect(QRectF(rect()), 13, 13);
}

// Brings every part of the panel up to date from the state and the model. It may be called at any
// time: it keeps no record of what changed, and the popover part returns at once when no popover
// is open.
void AgentProductionReadiness::refresh()
{
    refreshHeader(*m_wide);
    refreshHeader(*m_narrow);
    refreshDetails();
    m_failure->setVisible(m_state->failure().has_value());
    m_failure->setText(m_state->failure().value_or(QString()));
    refreshPipeline();
    refreshPopover();
    if (m_model)
        setAccessibleName(planAccessibleName(m_model->openStoryboard().storyboardScenes()));
}

// Called for both arrangements, the hidden one too, so a resize that swaps them shows current
// values without another refresh.
void AgentProductionReadiness::refreshHeader(HeaderParts &parts)
{
    const std::vector<StoryboardScene> scenes = m_model ? m_model->openStoryboard().storyboardScenes() : std::vector<StoryboardScene>{};
    const std::optional<AccountDirector> &agent = m_state->agent();
    const WorkspaceToolHub *hub = m_model ? WorkspaceToolHub::of(*m_model) : nullptr;
    // The picture address needs both a director and a hub; without either, the avatar gets just
    // the name, or an empty one.
    parts.avatar->setDirector(agent ? agent->name : QString(), agent && hub ? hub->directorAvatarURL(agent->avatar) : std::nullopt, false);
    parts.title->setText(planTitle(m_state->assigned(), agent));
    parts.busy->setVisible(m_state->loading());
    parts.assign->setVisible(m_state->assigned() == false && agent.has_value());
    parts.assign->setEnabled(!m_state->assigning());
    parts.assign->setText((m_state->assigning() ? QStringLiteral("… ") : QString())
        + mcp::fillFormat(mcp::clientText("Assign %@"), {agent ? agent->name : QString()}));
    const qint64 left = scenesLeft(scenes);
    // The text grows in steps: the count, then the estimate if there is one, then an arrow that
    // points up while the details are open.
    QString counter = sceneCounterText(left);
    if (const std::optional<QString> estimate = sceneCounterEstimate(left, m_state->eta()))
        counter += u' ' + *estimate;
    counter += m_state->detailsOpen() ? QStringLiteral("  ▴") : QStringLiteral("  ▾");
    parts.counter->setText(counter);
    // The capsule's size hint follows its text, so the layout is told to ask for it again.
    parts.counter->updateGeometry();
    const QString language = AppLanguage::current();
    parts.chip->setText(mcp::clientText("Ceiling") + QStringLiteral("  ") + ceilingValueText(m_state->budget(), language) + QStringLiteral("  ▾"));
    // The spoken name leaves out the arrow, which is there for the eye alone.
    parts.chip->setAccessibleName(mcp::clientText("Ceiling") + u' ' + ceilingValueText(m_state->budget(), language));
    // The same two conditions that openCeilingEditor tests, so an enabled chip has something to
    // edit. The tooltip explains the case of a missing budget.
    parts.chip->setEnabled(m_state->budget().has_value() && agent.has_value());
    parts.chip->setToolTip(m_state->budget() ? mcp::clientText("The agent stops and asks you before a run passes this.")
                                             : mcp::clientText("This server has not provided the agent's spending limit."));
    parts.chip->updateGeometry();
    parts.refresh->setEnabled(!m_state->loading());
}

// Also connected on its own to the change of the open storyboard, which affects the tiles but not
// the header. The tiles are updated while folded too, so opening the details shows current
// numbers.
void AgentProductionReadiness::refreshDetails()
{
    m_details->setVisible(m_state->detailsOpen());
    std::optional<StoryboardProjectSnapshot> snapshot;
    if (StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr)
        snapshot = projects->storyboardSnapshot();
    // EstimateGrid is private to this source, which is why the member has a more general type. The
    // cast holds because build puts an EstimateGrid there and nothing replaces it.
    static_cast<EstimateGrid *>(m_tiles)->setTiles(estimateTiles(snapshot, m_state->eta(), m_state->budget(), AppLanguage::current()));
}

void AgentProductionReadiness::refreshPipeline()
{
    const std::vector<StoryboardScene> scenes = m_model ? m_model->openStoryboard().storyboardScenes() : std::vector<StoryboardScene>{};
    // One state per scene in the same order; the loop below reads both lists with one index.
    const std::vector<SceneState> states = sceneStates(scenes, m_state->preparations());
    const std::optional<StoryboardScene> next = nextScene(scenes);
    m_pipelineCount->setText(mcp::fillFormat(mcp::clientText("%lld scenes · click a mark to open that scene"), {QString::number(scenes.size())}));

    // The marks are made anew at each refresh rather than matched with the old ones, so added,
    // removed and reordered scenes need no special handling. Pointers from marks() should not be
    // kept across a refresh.
    emptyLayout(m_marksRow->layout());
    const QColor text = primary();
    for (std::size_t index = 0; index < scenes.size(); ++index) {
        const StoryboardScene &scene = scenes[index];
        const bool isNext = next && next->id == scene.id;
        auto *mark = new PipelineMark(sceneStateColor(states[index], text), states[index] == SceneState::outOfFilm, isNext, m_marksRow);
        mark->setToolTip(markTooltip(scene, states[index], isNext));
        mark->setAccessibleName(markAccessibleName(scene));
        mark->setAccessibleDescription(sceneStateLabel(states[index]));
        // The scene is captured by value, because the list it comes from is local to this method
        // and gone by the time of a click.
        connect(mark, &QPushButton::clicked, this, [this, scene] {
            if (m_openScene)
                m_openScene(scene);
        });
        m_marksRow->layout()->addWidget(mark);
    }

    emptyLayout(m_legendLayout);
    // The legend is derived from the same states as the marks, so its counts and colours agree
    // with the row above it.
    for (const auto &[state, count] : legendCounts(states)) {
        auto *item = new QWidget(m_legend);
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new Swatch(sceneStateColor(state, text), state == SceneState::outOfFilm, item));
        row->addWidget(label(sceneStateLabel(state), 10.5, item, true));
        auto *number = new QLabel(QString::number(count), item);
        number->setFont(sized(10, QFont::Normal, true));
        row->addWidget(number);
        m_legendLayout->addWidget(item);
    }

    m_sentence->setText(pipelineStatusSentence(scenes, m_state->preparations()));
    // With no next scene there is nothing to open, so the pill is hidden and its old text is left
    // as it was.
    m_pill->setVisible(next.has_value());
    if (next) {
        m_pill->setText(openScenePillText(*next));
        const WorkspaceToolHub *hub = m_model ? WorkspaceToolHub::of(*m_model) : nullptr;
        // The help text depends on whether the workspace's tools offer scene preparation; without
        // a hub they count as not offering it.
        m_pill->setToolTip(openScenePillHelp(hub && ScenePreparation::availability(hub->workspaceTools())));
        m_pill->updateGeometry();
    }
}

// Reads the marks back from the layout, in scene order, instead of keeping a second list that each
// refresh would have to maintain.
std::vector<PipelineMark *> AgentProductionReadiness::marks() const
{
    std::vector<PipelineMark *> found;
    for (int index = 0; index < m_marksRow->layout()->count(); ++index) {
        if (auto *mark = qobject_cast<PipelineMark *>(m_marksRow->layout()->itemAt(index)->widget()))
            found.push_back(mark);
    }
    return found;
}

// Any index other than 1 counts as wide, so there is always a header to return. The accessors
// below go through this and can return a different button after a resize, so the result is best
// used at once.
const AgentProductionReadiness::HeaderParts &AgentProductionReadiness::shownHeader() const
{
    return m_header->currentIndex() == 1 ? *m_narrow : *m_wide;
}

QLabel *AgentProductionReadiness::titleLabel() const
{
    return shownHeader().title;
}

QPushButton *AgentProductionReadiness::assignButton() const
{
    return shownHeader().assign;
}

QPushButton *AgentProductionReadiness::sceneCounter() const
{
    return shownHeader().counter;
}

QPushButton *AgentProductionReadiness::ceilingChip() const
{
    return shownHeader().chip;
}

QPushButton *AgentProductionReadiness::refreshButton() const
{
    return shownHeader().refresh;
}

// Builds a fresh popover each time, so the field starts with the current limit and not with text
// left over from before. It needs a known budget and a director, as saving uses both.
void AgentProductionReadiness::openCeilingEditor()
{
    if (!m_state->budget() || !m_state->agent())
        return;
    // Deleted later and not at once, as this may run while one of its own signals is being
    // handled.
    if (m_popover)
        m_popover->deleteLater();
    // Anchored to the chip of the arrangement on show; the other arrangement's chip is not
    // visible.
    m_popover = new Popover(ceilingChip());
    auto *content = new QWidget;
    // The popover is meant to be 290 px wide in all; 28 is the 14 px padding on the left and right
    // added below, which leaves 262 for the content.
    content->setFixedWidth(290 - 28);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(label(mcp::clientText("Spending ceiling"), 13, content, false, QFont::DemiBold));
    QLabel *explanation = label(mcp::clientText("The agent stops and asks you when a run passes this number. 0 means no ceiling."), 11, content, true);
    explanation->setWordWrap(true);
    stack->addWidget(explanation);
    auto *fieldRow = new QHBoxLayout;
    m_ceilingField = new QLineEdit(ceilingFieldText(m_state->budget()), content);
    m_ceilingField->setPlaceholderText(mcp::clientText("Credits"));
    m_ceilingField->setFixedWidth(140);
    fieldRow->addWidget(m_ceilingField);
    fieldRow->addWidget(label(mcp::clientText("cr"), 12, content, true));
    fieldRow->addStretch(1);
    stack->addLayout(fieldRow);
    m_sharedNote = label(mcp::clientText("This is a shared Vemaris agent. Your first edit creates your own copy; the shared agent will not change."), 11, content);
    tint(m_sharedNote, kAccentSalmon);
    m_sharedNote->setWordWrap(true);
    stack->addWidget(m_sharedNote);
    m_copyNote = label(mcp::clientText("You are now editing your own copy. The shared agent is unchanged."), 11, content);
    tint(m_copyNote, kSuccessMint);
    m_copyNote->setWordWrap(true);
    stack->addWidget(m_copyNote);
    auto *buttons = new QHBoxLayout;
    m_saveCeiling = new QPushButton(mcp::clientText("Save changes"), content);
    m_saveCeiling->setAutoDefault(false);
    m_passportButton = new QPushButton(mcp::clientText("Change in passport"), content);
    m_passportButton->setAutoDefault(false);
    buttons->addWidget(m_saveCeiling);
    buttons->addWidget(m_passportButton);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    auto *padded = new QWidget;
    auto *padding = new QVBoxLayout(padded);
    padding->setContentsMargins(14, 14, 14, 14);
    padding->addWidget(content);
    m_popover->setContent(padded);
    // Checks at each edit whether the typed value may be saved. The field got its first text in
    // its constructor, before this connection, so refreshPopover is called once by hand below.
    connect(m_ceilingField, &QLineEdit::textChanged, this, &AgentProductionReadiness::refreshPopover);
    connect(m_saveCeiling, &QPushButton::clicked, this, &AgentProductionReadiness::confirmCeiling);
    connect(m_passportButton, &QPushButton::clicked, this, &AgentProductionReadiness::openPassport);
    refreshPopover();
    m_popover->open();
}

// Called by refresh whether or not a popover is open, hence the guard. It leaves the field's text
// alone, so a refresh from a finished load does not overwrite what is being typed.
void AgentProductionReadiness::refreshPopover()
{
    if (!m_popover || !m_ceilingField)
        return;
    const std::optional<AccountDirector> &agent = m_state->agent();
    m_sharedNote->setVisible(agent && agent->locked);
    m_copyNote->setVisible(m_state->personalCopy());
    // The typed text is judged together with the current budget and the running operations, so the
    // button also reacts when a load or save starts or ends.
    m_saveCeiling->setEnabled(ceilingSaveEnabled(m_state->savingBudget(), m_state->loading(), agent.has_value(),
        m_ceilingField->text(), m_state->budget()));
    m_passportButton->setEnabled(agent.has_value());
}

// Step one of saving: closes the popover and asks. Nothing is sent until the question is answered
// with the save button.
void AgentProductionReadiness::confirmCeiling()
{
    if (!m_ceilingField || !m_saveCeiling || !m_saveCeiling->isEnabled())
        return;
    // Copied before the popover is dismissed, because the field belongs to it and may go with it.
    const QString text = m_ceilingField->text();
    if (m_popover)
        m_popover->dismiss();
    if (m_confirmation)
        m_confirmation->deleteLater();
    m_confirmation = new QMessageBox(QMessageBox::NoIcon, mcp::clientText("Save agent changes?"),
        mcp::clientText("This changes the agent's limit for automatic runs, not just this scene."), QMessageBox::NoButton, this);
    m_confirmation->setWindowModality(Qt::WindowModal);
    QPushButton *save = m_confirmation->addButton(mcp::clientText("Save changes"), QMessageBox::AcceptRole);
    m_confirmation->addButton(mcp::clientText("Cancel"), QMessageBox::RejectRole);
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    // The box deletes itself on closing, so the handler checks a guarded pointer before asking it
    // which button was clicked.
    QPointer<QMessageBox> box = m_confirmation;
    connect(m_confirmation, &QMessageBox::finished, this, [this, box, save, text] {
        // Compares with the save button itself, so Cancel, Escape and closing the window all count
        // as a refusal.
        if (box && box->clickedButton() == save) {
            DirectorPlanState *state = m_state;
            // Saves the text as it was when the question was asked. The closure owns its copy, as
            // the popover is closed by now.
            m_saveTask.start([state, text](CancellationToken) { return state->saveBudget(text); });
        }
    });
    m_confirmation->open();
}

void AgentProductionReadiness::openPassport()
{
    // A copy, so the director handed to the sheet does not change if the state loads another while
    // the popover closes.
    const std::optional<AccountDirector> agent = m_state->agent();
    if (!agent || !m_model)
        return;
    if (m_popover)
        m_popover->dismiss();
    // The parent is the panel's top-level window, so the sheet belongs to the whole window and not
    // to this panel.
    QDialog *sheet = makeAgentRulesSheet(*m_model, *m_model->environment().defaults, systemSleeper(), *agent,
        AppLanguage::current(), window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_passport = sheet;
    // Whatever happened in the passport, the plan reads the director again.
    connect(sheet, &QDialog::finished, this, &AgentProductionReadiness::loadNow);
    sheet->open();
}

} // namespace tessary
