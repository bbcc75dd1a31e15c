/*
 * Builds the timeline pane: a toolbar over a row of track headers and a scrolling canvas, which
 * share one content object. Tool clicks act on the document, whose change signals come back to
 * refreshTools, where stored closures bring the buttons up to date. The slider, the zoom tools,
 * the canvas and the fit all change the zoom through setPps, which keeps canvas, slider and stored
 * setting in agreement. Preview changes also drive follow, which turns the page during playback,
 * and trim nudges reach the scroll bar through applyNudge. The document is held weakly, so slots
 * and clicks that use it check first that it still exists.
 */
#include "Tessary/editstudio/timeline/EditStudioTimeline.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioLive.h"
#include "Tessary/editlab/recipe/EditRecipeTransforms.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioPanel.h"
#include "Tessary/editstudio/kit/StudioTool.h"
#include "Tessary/editstudio/timeline/EditStudioTimelineParts.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/editstudio/timeline/TimelineRules.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/ControlName.h"

#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tessary::editstudio {

using namespace timelineparts;

namespace {

// Names under which zoom and snapping are stored between sessions; with another name, values
// already saved would no longer be found.
const QString kPpsKey = QStringLiteral("EditStudio.pps");
const QString kSnapKey = QStringLiteral("EditStudio.snap");
// QSlider holds whole numbers, so this is the resolution of the zoom slider. Both conversions,
// position to zoom and zoom to position, divide or multiply by it and must use the same value.
constexpr int kZoomSliderSteps = 1000;

// The transform tools of the toolbar: one unkeyed edit of the selected clip's or layer's stored transform.
void editSelectedTransform(EditLabDocument &document, const editlab::ops::TransformChange &change)
{
    // A selection of another kind matches neither branch and changes nothing. The index has a
    // meaning only together with the kind, which is why the kind is tested before it is used.
    const EditLabSelection &selected = document.selection();
    if (selected.kind() == EditLabSelection::Kind::segment)
        document.editSegmentTransform(std::nullopt, selected.index(), change);
    else if (selected.kind() == EditLabSelection::Kind::layer)
        document.editLayerTransform(std::nullopt, selected.index(), change);
}

} // namespace

// ---- The pane ----

EditStudioTimeline::EditStudioTimeline(EditLabDocument &document, std::shared_ptr<Defaults> defaults, QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
    , m_defaults(std::move(defaults))
    , m_content(std::make_unique<TimelineContent>(document))
{
    setObjectName(QStringLiteral("studio.timeline"));
    // Without a settings store the members keep their initial values, and later changes are simply
    // not saved.
    if (m_defaults) {
        m_pps = rules::storedPps(m_defaults->value(kPpsKey));
        m_snapping = m_defaults->boolean(kSnapKey, true);
    }
    QVBoxLayout *column = studioPaneColumn(this);
    QWidget *inside = column->parentWidget();

    auto *toolbar = new QWidget(inside);
    toolbar->setObjectName(QStringLiteral("studio.timeline.toolbar"));
    toolbar->setFixedHeight(int(rules::kToolbarHeight));
    auto *tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(8, 0, 8, 0);
    tools->setSpacing(2);
    // Captures by reference are fine here and in the tool helper below, since both run only while
    // the constructor does. Closures that outlive it, such as the click handlers, capture by
    // value.
    const auto divider = [&] {
        tools->addSpacing(4);
        auto *line = new QWidget(toolbar);
        line->setFixedSize(1, 18);
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, studioColor(StudioColor::hairline, this));
        line->setPalette(palette);
        tools->addWidget(line);
        tools->addSpacing(4);
    };
    // Each tool with its action and when it is enabled (always where none is given).
    const auto tool = [&](const char *symbol, const char *tip, std::function<void(EditLabDocument &)> action,
                          std::function<bool(const EditLabDocument &)> enabled = {}) {
        // The symbol is plain ASCII, but a tip may hold other characters, such as the degree sign
        // of "Rotate 90°", and so is read as UTF-8.
        auto *button = new StudioTool(QString::fromLatin1(symbol), QString::fromUtf8(tip), toolbar);
        // The lookup by symbol at the end of the pane's setup relies on this name, so each symbol
        // may be used for one tool only. It stays as it is when the button later shows another
        // symbol.
        button->setObjectName(QStringLiteral("studio.timeline.tool.") + QString::fromLatin1(symbol));
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            if (m_document)
                action(*m_document);
        });
        tools->addWidget(button);
        m_tools.append(button);
        // Only tools with a condition get a refresher; the others are never disabled here. Once
        // the document is gone, the conditional ones turn disabled at their next refresh.
        if (enabled)
            m_toolRefresh.push_back([this, button, enabled] { button->setEnabled(m_document && enabled(*m_document)); });
        return button;
    };
    using Selection = EditLabSelection;
    // The project kind stands for no clip, layer or other item being selected.
    const auto somethingSelected = [](const EditLabDocument &doc) {
        return doc.selection().kind() != Selection::Kind::project;
    };
    const auto clipOrLayer = [](const EditLabDocument &doc) {
        return doc.selection().kind() == Selection::Kind::segment || doc.selection().kind() == Selection::Kind::layer;
    };
    const auto clip = [](const EditLabDocument &doc) { return doc.selection().kind() == Selection::Kind::segment; };
    tool("arrow.uturn.backward", "Undo  Ctrl+Z", [](EditLabDocument &doc) { doc.undo(); },
         [](const EditLabDocument &doc) { return doc.canUndo(); });
    tool("arrow.uturn.forward", "Redo  Shift+Ctrl+Z", [](EditLabDocument &doc) { doc.redo(); },
         [](const EditLabDocument &doc) { return doc.canRedo(); });
    divider();
    tool("scissors", "Split at the playhead  Ctrl+B", [](EditLabDocument &doc) { doc.splitAtPlayhead(); });
    tool("arrow.left.to.line.compact", "Delete left of the playhead  Q",
         [](EditLabDocument &doc) { doc.trimToPlayhead(true); });
    tool("arrow.right.to.line.compact", "Delete right of the playhead  W",
         [](EditLabDocument &doc) { doc.trimToPlayhead(false); });
    tool("trash", "Delete  Delete", [](EditLabDocument &doc) { doc.deleteSelection(); }, somethingSelected);
    tool("plus.square.on.square", "Duplicate  Ctrl+D",
         [](EditLabDocument &doc) {
             doc.copySelection();
             doc.paste(std::nullopt);
         },
         somethingSelected);
    divider();
    tool("arrow.left.and.right.righttriangle.left.righttriangle.right", "Mirror",
         [](EditLabDocument &doc) {
             // Switching the mirror off removes the value instead of storing false, so a transform
             // mirrored twice has no flipX, as one never mirrored.
             editSelectedTransform(doc, [](EditRecipe::Transform &transform) {
                 if (transform.flipX.value_or(false))
                     transform.flipX.reset();
                 else
                     transform.flipX = true;
             });
         },
         clipOrLayer);
    tool("rotate.right", "Rotate 90°",
         [](EditLabDocument &doc) {
             editSelectedTransform(doc, [](EditRecipe::Transform &transform) {
                 // The remainder keeps the angle under a full turn: 270 + 90 = 360 becomes 0, and
                 // a missing rotation counts as 0 and becomes 90.
                 transform.rotation = std::fmod(transform.rotation.value_or(0) + 90, 360);
             });
         },
         clipOrLayer);
    tool("crop", "Fit / fill the frame",
         [](EditLabDocument &doc) {
             const bool segment = doc.selection().kind() == Selection::Kind::segment;
             editSelectedTransform(doc, [segment](EditRecipe::Transform &transform) {
                 // A missing value means fill for a clip but fit for a layer, so the first click
                 // always changes something: an untouched clip goes to fit, an untouched layer to
                 // fill.
                 const QString current = transform.fit.value_or(segment ? QStringLiteral("fill") : QStringLiteral("fit"));
                 transform.fit = current == u"fill" ? QStringLiteral("fit") : QStringLiteral("fill");
             });
         },
         clipOrLayer);
    tool("waveform.badge.minus", "Extract audio",
         [](EditLabDocument &doc) {
             // The button's enabled state is only as recent as the last refresh, so the action
             // tests the kind itself before it takes the index for a clip's.
             if (doc.selection().kind() == Selection::Kind::segment)
                 doc.extractAudio(doc.selection().index());
         },
         clip);
    tool("arrow.uturn.left.circle", "Reverse",
         [](EditLabDocument &doc) {
             if (doc.selection().kind() != Selection::Kind::segment)
                 return;
             // The lambda is a coroutine called at once, and the lambda object is gone after this
             // statement. What it needs is therefore passed as parameters, which live in the
             // coroutine's frame; captures would dangle after the first suspension.
             [](QPointer<EditLabDocument> document, qsizetype index) -> QCoro::Task<> {
                 auto reversing = document->reverseSegment(index);
                 co_await reversing;
             }(&doc, doc.selection().index());
         },
         [clip](const EditLabDocument &doc) { return clip(doc) && !doc.processing(); });
    tool("pause.rectangle", "Freeze frame",
         [](EditLabDocument &doc) {
             // Started in the same way as the reversal above: the document comes in as a
             // parameter, not a capture, and the task is kept in a local until it has finished.
             [](QPointer<EditLabDocument> document) -> QCoro::Task<> {
                 auto freezing = document->freezeFrame();
                 co_await freezing;
             }(&doc);
         },
         [](const EditLabDocument &doc) { return !doc.recipe().segments.isEmpty(); });
    StudioTool *keyframe = tool("diamond", "Keyframe at the playhead",
                                [](EditLabDocument &doc) { doc.toggleKeyframe(doc.selection()); },
                                [](const EditLabDocument &doc) { return doc.localTime(doc.selection()).has_value(); });
    // A second refresher for this button, run after the one that enables it. It fills and lights
    // the diamond when a keyframe of the selection lies at the playhead, judged with the film's
    // frame rate if the output gives one.
    m_toolRefresh.push_back([this, keyframe] {
        if (!m_document)
            return;
        const std::optional<double> local = m_document->localTime(m_document->selection());
        const std::optional<EditRecipe::Output> &output = m_document->recipe().output;
        const bool on = local && rules::keyframeAt(m_document->keyframes(m_document->selection()), *local,
                                                   output ? output->fps : std::nullopt);
        keyframe->setOn(on);
        keyframe->setSymbol(on ? QStringLiteral("diamond.fill") : QStringLiteral("diamond"));
    });
    // The time is rounded to hundredths of a second, so 3.14159 s becomes 314 / 100 = 3.14 s.
    tool("bookmark", "Marker at the playhead  M",
         [](EditLabDocument &doc) { doc.toggleMarker(std::round(doc.currentTime() * 100) / 100); });
    tool("textformat", "Add text at the playhead  T", [](EditLabDocument &doc) {
        doc.addText(std::nullopt, studioText(QStringLiteral("Default text")), std::nullopt, doc.currentTime());
    });
    tools->addStretch(1);
    tools->addSpacing(8);
    StudioTool *snap = tool("arrow.right.and.line.vertical.and.arrow.left", "Snapping on",
                            [this](EditLabDocument &) { toggleSnapping(); });
    // Snapping belongs to the pane, not the document, so no document signal announces it;
    // toggleSnapping calls refreshTools itself to bring this button up to date.
    m_toolRefresh.push_back([this, snap] {
        snap->setOn(m_snapping);
        snap->setTip(m_snapping ? QStringLiteral("Snapping on") : QStringLiteral("Snapping off"));
    });
    divider();
    tool("minus.magnifyingglass", "Zoom out", [this](EditLabDocument &) { zoomOut(); });
    m_zoom = new QSlider(Qt::Horizontal, toolbar);
    m_zoom->setObjectName(QStringLiteral("studio.timeline.zoom"));
    m_zoom->setFixedWidth(120);
    m_zoom->setRange(0, kZoomSliderSteps);
    setControlName(*m_zoom, studioText(QStringLiteral("Zoom")));
    // Positions are spread evenly over the logarithm of the zoom, so equal slider steps multiply
    // it by equal factors. Position 0 gives the minimum, 1000 the maximum, and 500 the geometric
    // mean of the two.
    connect(m_zoom, &QSlider::valueChanged, this, [this](int position) {
        const double low = std::log(rules::kMinPps);
        const double high = std::log(rules::kMaxPps);
        setPps(std::exp(low + (high - low) * position / kZoomSliderSteps));
    });
    tools->addWidget(m_zoom);
    tool("plus.magnifyingglass", "Zoom in", [this](EditLabDocument &) { zoomIn(); });
    tool("arrow.left.and.right.square", "Fit the whole film", [this](EditLabDocument &) { fit(); });
    column->addWidget(toolbar);
    column->addWidget(studioHairline(inside));

    auto *body = new QWidget(inside);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_headers = new TimelineHeaders(document, *m_content, body);
    m_canvas = new TimelineCanvas(document, *m_content, body);
    m_canvas->setSnapping(m_snapping);
    row->addWidget(m_headers);
    row->addWidget(m_canvas, 1);
    column->addWidget(body, 1);
    // The headers have no scrolling of their own here; they take the canvas's vertical offset so
    // that they stay beside their tracks.
    connect(m_canvas->verticalScrollBar(), &QScrollBar::valueChanged, m_headers, &TimelineHeaders::setOffset);
    connect(m_canvas, &TimelineCanvas::zoomRequested, this, &EditStudioTimeline::setPps);

    // The list works because these signals share one member pointer type. A signal with other
    // arguments needs a connect of its own.
    for (const auto signal : {&EditLabDocument::historyChanged, &EditLabDocument::selectionChanged,
                              &EditLabDocument::recipeChanged, &EditLabDocument::jobsChanged,
                              &EditLabDocument::previewChanged})
        connect(&document, signal, this, &EditStudioTimeline::refreshTools);
    // The film's length may become known only after the pane is shown, so the first fit is tried
    // again whenever media facts arrive.
    connect(&document, &EditLabDocument::mediaFactsChanged, this, &EditStudioTimeline::firstFit);
    connect(&document, &EditLabDocument::previewChanged, this, &EditStudioTimeline::follow);
    connect(&document.trimLive(), &editlab::EditStudioTrimLive::scrollNudged, this, &EditStudioTimeline::applyNudge);
    // Must come after the canvas and the slider exist, since setPps uses both. It gives them the
    // restored zoom.
    setPps(m_pps);
    refreshTools();
}

EditStudioTimeline::~EditStudioTimeline() = default;

// Finds a tool by the symbol it was created with: "diamond" finds the keyframe tool even while it
// shows the filled one. Returns null for an unknown symbol.
StudioTool *EditStudioTimeline::tool(const QString &symbol) const
{
    for (StudioTool *button : m_tools) {
        if (button->objectName() == QStringLiteral("studio.timeline.tool.") + symbol)
            return button;
    }
    return nullptr;
}

// The one place where the zoom changes. The value is clamped first, so canvas, slider and settings
// all receive the same allowed zoom.
void EditStudioTimeline::setPps(double pps)
{
    m_pps = rules::clampedPps(pps);
    m_canvas->setPps(m_pps);
    const double low = std::log(rules::kMinPps);
    const double high = std::log(rules::kMaxPps);
    // Without the blocker, moving the slider would emit valueChanged and call setPps again with
    // the zoom rounded to a slider step, losing the exact value asked for.
    const QSignalBlocker blocker(m_zoom);
    m_zoom->setValue(int(std::lround((std::log(m_pps) - low) / (high - low) * kZoomSliderSteps)));
    if (m_defaults)
        m_defaults->setValue(kPpsKey, m_pps);
}

void EditStudioTimeline::zoomIn()
{
    setPps(rules::zoomedIn(m_pps));
}

void EditStudioTimeline::zoomOut()
{
    setPps(rules::zoomedOut(m_pps));
}

void EditStudioTimeline::fit()
{
    if (!m_document)
        return;
    // When no fitting zoom can be worked out, the present one stays.
    if (const std::optional<double> fitted = rules::fittedPps(width(), m_document->totalDuration()))
        setPps(*fitted);
}

void EditStudioTimeline::toggleSnapping()
{
    m_snapping = !m_snapping;
    if (m_canvas)
        m_canvas->setSnapping(m_snapping);
    if (m_defaults)
        m_defaults->setValue(kSnapKey, m_snapping);
    refreshTools();
}

void EditStudioTimeline::showEvent(QShowEvent *event)
{
    // The fit needs the pane's width, which may not be settled during the show event; the zero
    // timer puts it off until control is back in the event loop.
    QWidget::showEvent(event);
    // Once laid out at the pane's width.
    QTimer::singleShot(0, this, &EditStudioTimeline::firstFit);
}

// Fits the film once in the pane's life. It is tried on showing and on new media facts, and the
// first call that finds the pane visible and a length above zero does it; later calls return at
// once, so a zoom chosen by the user is kept.
void EditStudioTimeline::firstFit()
{
    if (m_fitted || !m_document || !isVisible() || !(m_document->totalDuration() > 0))
        return;
    m_fitted = true;
    fit();
}

// Runs the closures in the order they were added, so the keyframe tool is enabled or disabled
// before its look is set.
void EditStudioTimeline::refreshTools()
{
    for (const std::function<void()> &refresh : m_toolRefresh)
        refresh();
}

// Scrolls only when the playhead crosses into another page during playback, not at every preview
// change, so the view rests between turns.
void EditStudioTimeline::follow()
{
    if (!m_document)
        return;
    const qint64 page = rules::followPage(m_document->currentTime(), width(), m_pps);
    const bool turned = m_page && *m_page != page;
    // The page is recorded even while paused. Moving the playhead from page 0 to page 1 by hand
    // thus does not scroll, and starting playback there causes no late jump. The first call only
    // records.
    m_page = page;
    if (!turned || !m_document->isPlaying())
        return;
    QScrollBar *bar = m_canvas->horizontalScrollBar();
    const int target = int(std::lround(rules::followScroll(m_document->currentTime(), m_pps,
                                                           m_canvas->viewport()->width(), m_canvas->contentWidth())));
    // No start value is set, so the animation begins where the bar stands. It deletes itself when
    // done, and being the bar's child it cannot outlive it.
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Applies each scroll nudge of a trim once: the signal may come again with the same nudge, and the
// remembered id then stops it from scrolling twice.
void EditStudioTimeline::applyNudge()
{
    if (!m_document)
        return;
    const std::optional<editlab::EditStudioTrimLive::ScrollNudge> &nudge = m_document->trimLive().scrollNudge();
    if (!nudge || m_lastNudge == nudge->id)
        return;
    m_lastNudge = nudge->id;
    // The distance is copied because the nudge is a reference into the document's live state,
    // which may have changed by the time the timer fires.
    const double points = nudge->points;
    // Put off to the event loop, so that the bar's position, the content width and the viewport
    // width are read when the scroll happens. With the pane as context, the call is dropped if the
    // pane is destroyed first.
    QTimer::singleShot(0, this, [this, points] {
        QScrollBar *bar = m_canvas->horizontalScrollBar();
        bar->setValue(int(std::lround(rules::nudgedScroll(bar->value(), points, m_canvas->contentWidth(),
                                                          m_canvas->viewport()->width()))));
    });
}

} // namespace tessary::editstudio
