/*
 * Builds the four pages that edit how a clip or other selected item looks: placement and blending,
 * cutout, mask and crop. Values that can vary over time go through live transform bindings on a
 * Keyframe, while modes, flags, mask and crop go through stored bindings on the item's Transform.
 * Controls write through these bindings to the document, and refresh callbacks read the recipe
 * back to set selection and visibility. Fields at their default are mostly cleared instead of
 * stored, so readers supply the default themselves. Click and refresh handlers hold a guarded
 * document pointer and a copy of the target, and stop if the document is gone.
 */
#include "Tessary/editstudio/inspector/VisualTab.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/recipe/EditLabColor.h"
#include "Tessary/editstudio/inspector/BackgroundPicker.h"
#include "Tessary/editstudio/inspector/ColourSwatch.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/inspector/InspectorPages.h"
#include "Tessary/editstudio/inspector/InspectorRules.h"
#include "Tessary/editstudio/kit/LabControls.h"
#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioGrid.h"
#include "Tessary/editstudio/kit/StudioPanel.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/kit/StudioTool.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/PopoverMenu.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tessary::editstudio {

using editlab::EditLabDocument;
using Keyframe = EditRecipe::Keyframe;
using Transform = EditRecipe::Transform;

namespace {

// The name is read as Latin-1, so plain literals work here, but text with characters beyond that
// set would come out wrong.
StudioSlider *slider(const char *name, double lower, double upper, StudioSlider::Format format, QWidget *parent)
{
    return new StudioSlider(QString::fromLatin1(name), lower, upper, std::nullopt, std::move(format), parent);
}

const StudioSlider::Format percent = [](double value) { return percentText(value); };
const StudioSlider::Format degrees = [](double value) { return degreesText(value); };

} // namespace

VisualTab::VisualTab(EditLabDocument &document, InspectorBindings &bindings, const EditLabSelection &target,
                     QWidget *parent)
    : PagedInspectorTab(document, bindings, target, QStringLiteral("studio.inspector.video"), 12, parent)
{
    QVBoxLayout *layout = column();
    // A target that the document doesn't recognise leaves the column without pages, so the page
    // builders never run for it.
    if (!document.isValid(target))
        return;
    m_pages = new InspectorPages({{QStringLiteral("basic"), QStringLiteral("Basic")},
                                  {QStringLiteral("cutout"), QStringLiteral("Cutout")},
                                  {QStringLiteral("mask"), QStringLiteral("Mask")},
                                  {QStringLiteral("crop"), QStringLiteral("Crop")}},
                                 QStringLiteral("basic"), QStringLiteral("studio.inspector.video."),
                                 [this](const QString &page) {
                                     // Page keys are matched in turn and anything not matched
                                     // falls through to the basic page. A new page therefore needs
                                     // an entry in the list above and a case here, or its button
                                     // would show the basic page.
                                     return page == u"cutout" ? cutoutPage()
                                            : page == u"mask" ? maskPage()
                                            : page == u"crop" ? cropPage()
                                                              : basicPage();
                                 },
                                 0, this);
    layout->addWidget(m_pages);
}

QWidget *VisualTab::basicPage()
{
    // The document is dereferenced while the page is being built, so it must be alive at that
    // point. Handlers that run later use `weak` instead.
    EditLabDocument &document = *m_document;
    const EditLabSelection target = m_target;
    QPointer<EditLabDocument> weak(&document);
    QWidget *page = inspectorColumn(this, 0);

    // Transform: scale, position, rotation and the tools.
    QWidget *transform = inspectorColumn(page);
    auto *scale = slider("Scale", 0.05, 4, percent, transform);
    scale->setObjectName(QStringLiteral("studio.inspector.video.scale"));
    // Scale, position, rotation and opacity are fields of Keyframe and use the live binding,
    // unlike the flips, blend mode and fit further down. The resting value 1 given here is the one
    // the Transform reset writes for scale.
    m_bindings.bind(scale, liveTransformBinding(target, QStringLiteral("scale"), &Keyframe::scale, 1,
                                                InspectorRounding::none));
    transform->layout()->addWidget(scale);
    auto *position = new QHBoxLayout;
    position->setSpacing(8);
    position->addWidget(new StudioLabel(QStringLiteral("Position"), uiFont(12), StudioColor::dimText, transform));
    position->addStretch(1);
    auto *x = new StudioNumber(QStringLiteral("X"), 0, 10, transform);
    x->setObjectName(QStringLiteral("studio.inspector.video.x"));
    auto *y = new StudioNumber(QStringLiteral("Y"), 0, 10, transform);
    y->setObjectName(QStringLiteral("studio.inspector.video.y"));
    // X is tied to the frame's width and Y to its height, so the units must stay with their own
    // fields. Swapping them would go wrong on any frame that isn't square.
    m_bindings.bind(x, liveTransformBinding(target, QStringLiteral("x"), &Keyframe::x, 0, InspectorRounding::none,
                                            InspectorUnit::frameWidth));
    m_bindings.bind(y, liveTransformBinding(target, QStringLiteral("y"), &Keyframe::y, 0, InspectorRounding::none,
                                            InspectorUnit::frameHeight));
    position->addWidget(x);
    position->addWidget(y);
    static_cast<QVBoxLayout *>(transform->layout())->addLayout(position);
    auto *rotate = slider("Rotate", -180, 180, degrees, transform);
    rotate->setObjectName(QStringLiteral("studio.inspector.video.rotate"));
    m_bindings.bind(rotate, liveTransformBinding(target, QStringLiteral("rotation"), &Keyframe::rotation, 0,
                                                 InspectorRounding::wholeDegrees));
    transform->layout()->addWidget(rotate);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(2);
    // Adds one button to the row and returns it, so that the flips can be lit later. The helper
    // captures locals by reference and must be used only while this page is being built; the
    // action is moved into the connection and has to hold its own copies. The tip is read as UTF-8
    // because of the degree sign in "Rotate 90°".
    const auto tool = [&](const char *symbol, const char *tip, std::function<void()> action) {
        auto *button = new StudioTool(QString::fromLatin1(symbol), QString::fromUtf8(tip), transform);
        button->setObjectName(QStringLiteral("studio.inspector.video.tool.") + QString::fromLatin1(symbol));
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        tools->addWidget(button);
        return button;
    };
    // Makes a click handler for either flip flag from a pointer to the field. The handler builds a
    // stored binding for a single write: the reader is a dummy and the change ignores the number
    // it is given, because the new state comes from the stored flag.
    const auto flip = [weak, target](std::optional<bool> Transform::*field, const char *key) {
        return [weak, target, field, key] {
            if (!weak)
                return;
            storedTransformBinding(
                target, QString::fromLatin1(key), [](const Transform &) { return 0.0; },
                [field](Transform &transform, double) {
                    // The flag is either true or unset after a press. Unset or false becomes true,
                    // and true becomes unset, so two presses on an unflipped item leave nothing
                    // stored.
                    if ((transform.*field).value_or(false))
                        (transform.*field).reset();
                    else
                        transform.*field = true;
                })
                .write(*weak, 1);
        };
    };
    StudioTool *mirror = tool("arrow.left.and.right.righttriangle.left.righttriangle.right", "Mirror",
                              flip(&Transform::flipX, "flipX"));
    StudioTool *flipY = tool("arrow.up.and.down.righttriangle.up.righttriangle.down", "Flip vertically",
                             flip(&Transform::flipY, "flipY"));
    // One callback lights both flip buttons. It is registered on `mirror`, and `flipY` has the
    // same parent, so the two belong to the same page.
    m_bindings.onRefresh(mirror, [weak, target, mirror, flipY] {
        if (!weak)
            return;
        const Transform base = baseTransform(weak->recipe(), target);
        mirror->setOn(base.flipX.value_or(false));
        flipY->setOn(base.flipY.value_or(false));
    });
    // Wraps a change to a Keyframe as a click handler. The change receives the values at the time
    // of the click, which lets the rotate and align tools start from the current rotation and
    // scale instead of those seen when the page was built.
    const auto live = [weak, target](std::function<void(Keyframe &)> change) {
        return [weak, target, change] {
            if (weak)
                editLiveTransform(*weak, target, std::nullopt, change);
        };
    };
    tool("rotate.right", "Rotate 90°", live([](Keyframe &values) { values.rotation = quarterTurn(values.rotation); }));
    tools->addSpacing(6);
    // The offset depends on the scale, since a larger picture must move by a different amount for
    // its edge to meet the frame's. Left and top use the negated offset, right and bottom the
    // positive one, and the centre is 0. Each tool sets one axis and leaves the other alone.
    tool("align.horizontal.left", "Align left", live([](Keyframe &values) { values.x = -alignedOffset(values.scale); }));
    tool("align.horizontal.center", "Centre horizontally", live([](Keyframe &values) { values.x = 0.0; }));
    tool("align.horizontal.right", "Align right", live([](Keyframe &values) { values.x = alignedOffset(values.scale); }));
    tool("align.vertical.top", "Align top", live([](Keyframe &values) { values.y = -alignedOffset(values.scale); }));
    tool("align.vertical.center", "Centre vertically", live([](Keyframe &values) { values.y = 0.0; }));
    tool("align.vertical.bottom", "Align bottom", live([](Keyframe &values) { values.y = alignedOffset(values.scale); }));
    tools->addStretch(1);
    static_cast<QVBoxLayout *>(transform->layout())->addLayout(tools);
    auto *transformBlock = new StudioBlock(QStringLiteral("Transform"), transform, page);
    transformBlock->setObjectName(QStringLiteral("studio.inspector.video.transform"));
    transformBlock->setResettable(true);
    connect(transformBlock, &StudioBlock::resetRequested, this, [weak, target] {
        // All four values are reset within one edit. Opacity is also a Keyframe field but is left
        // alone here, because the Blend block below shows it and has its own reset.
        if (weak)
            editLiveTransform(*weak, target, liveTransformKey(QStringLiteral("reset"), target), [](Keyframe &values) {
                values.scale = 1.0;
                values.x = 0.0;
                values.y = 0.0;
                values.rotation = 0.0;
            });
    });
    bindKeyframeButton(m_bindings, document, target, transformBlock);
    page->layout()->addWidget(transformBlock);

    // Blend: the mode and the opacity.
    QWidget *blend = inspectorColumn(page);
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(new StudioLabel(QStringLiteral("Mode"), uiFont(12), StudioColor::dimText, blend));
    modeRow->addStretch(1);
    // The first string of each pair is the value written to the recipe, and the second is the
    // label in the menu. Changing a first string would stop recipes that hold the old one from
    // matching an entry.
    const std::vector<std::pair<QString, QString>> modes = {
        {QStringLiteral("normal"), QStringLiteral("Normal")},     {QStringLiteral("multiply"), QStringLiteral("Multiply")},
        {QStringLiteral("screen"), QStringLiteral("Screen")},     {QStringLiteral("overlay"), QStringLiteral("Overlay")},
        {QStringLiteral("lighten"), QStringLiteral("Lighten")},   {QStringLiteral("darken"), QStringLiteral("Darken")},
        {QStringLiteral("add"), QStringLiteral("Add")},           {QStringLiteral("soft-light"), QStringLiteral("Soft light")},
        {QStringLiteral("difference"), QStringLiteral("Difference")}};
    // An unset blend field means "normal", so the menu has an entry to mark even when nothing is
    // stored. The same answer is given once the document is gone.
    const auto storedMode = [weak, target] {
        return weak ? baseTransform(weak->recipe(), target).blend.value_or(QStringLiteral("normal"))
                    : QStringLiteral("normal");
    };
    PopoverMenu *mode = m_bindings.picker(modes, storedMode, [weak, target](const QString &value) {
        if (!weak)
            return;
        storedTransformBinding(
            target, QStringLiteral("blend"), [](const Transform &) { return 0.0; },
            [value](Transform &transform, double) {
                // Choosing Normal clears the field instead of storing the word, which keeps one
                // form for the default. Multiply, for example, is stored as "multiply", and going
                // back to Normal removes it again.
                if (value == u"normal")
                    transform.blend.reset();
                else
                    transform.blend = value;
            })
            .write(*weak, 0);
    }, blend);
    mode->setObjectName(QStringLiteral("studio.inspector.video.mode"));
    setControlName(*mode, studioText(QStringLiteral("Mode")));
    modeRow->addWidget(mode);
    static_cast<QVBoxLayout *>(blend->layout())->addLayout(modeRow);
    auto *opacity = slider("Opacity", 0, 1, percent, blend);
    opacity->setObjectName(QStringLiteral("studio.inspector.video.opacity"));
    m_bindings.bind(opacity, liveTransformBinding(target, QStringLiteral("opacity"), &Keyframe::opacity, 1,
                                                  InspectorRounding::none));
    blend->layout()->addWidget(opacity);
    auto *blendBlock = new StudioBlock(QStringLiteral("Blend"), blend, page);
    blendBlock->setObjectName(QStringLiteral("studio.inspector.video.blend"));
    blendBlock->setResettable(true);
    // The block shows values from two places, so the reset takes two writes: the mode is cleared
    // in the stored transform and the opacity is set to 1 through the live edit.
    connect(blendBlock, &StudioBlock::resetRequested, this, [weak, target] {
        if (!weak)
            return;
        storedTransformBinding(
            target, QStringLiteral("blend"), [](const Transform &) { return 0.0; },
            [](Transform &transform, double) { transform.blend.reset(); })
            .write(*weak, 0);
        editLiveTransform(*weak, target, std::nullopt, [](Keyframe &values) { values.opacity = 1.0; });
    });
    page->layout()->addWidget(blendBlock);

    // Canvas: fill or fit.
    QWidget *canvas = inspectorColumn(page);
    auto *fit = new StudioSegments({{QStringLiteral("fill"), QStringLiteral("Fill")},
                                    {QStringLiteral("fit"), QStringLiteral("Fit")}},
                                   canvas);
    fit->setObjectName(QStringLiteral("studio.inspector.video.fit"));
    // The default depends on the target: a segment fills the frame and other kinds fit inside it.
    // The write and the refresh below share this value, and they must agree, because an unset
    // field is shown as this default.
    const QString fallback = target.kind() == EditLabSelection::Kind::segment ? QStringLiteral("fill")
                                                                               : QStringLiteral("fit");
    connect(fit, &StudioSegments::selectedChanged, this, [weak, target, fallback](const QVariant &value) {
        if (!weak)
            return;
        const QString chosen = value.toString();
        storedTransformBinding(
            target, QStringLiteral("fit"), [](const Transform &) { return 0.0; },
            [chosen, fallback](Transform &transform, double) {
                // The default choice is stored as unset. On a segment, Fill clears the field and
                // Fit stores "fit"; on another kind of target it is the other way round.
                if (chosen == fallback)
                    transform.fit.reset();
                else
                    transform.fit = chosen;
            })
            .write(*weak, 0);
    });
    m_bindings.onRefresh(fit, [weak, target, fit, fallback] {
        if (!weak)
            return;
        // Setting the selection from code could emit selectedChanged, and the handler above would
        // then write to the document in the middle of a refresh. Blocking the control's signals
        // keeps the refresh one-way.
        const QSignalBlocker blocker(fit);
        fit->setSelected(baseTransform(weak->recipe(), target).fit.value_or(fallback));
    });
    canvas->layout()->addWidget(fit);
    // The background picker is offered for segments and left out for other kinds of target.
    if (target.kind() == EditLabSelection::Kind::segment)
        canvas->layout()->addWidget(new BackgroundPicker(document, m_bindings, canvas));
    auto *canvasBlock = new StudioBlock(QStringLiteral("Canvas"), canvas, page);
    canvasBlock->setObjectName(QStringLiteral("studio.inspector.video.canvas"));
    page->layout()->addWidget(canvasBlock);
    return page;
}

QWidget *VisualTab::cutoutPage()
{
    const EditLabSelection target = m_target;
    QPointer<EditLabDocument> weak(m_document);
    QWidget *page = inspectorColumn(this, 0);

    QWidget *cutout = inspectorColumn(page);
    auto *line = new StudioLabel(QStringLiteral("Keeps the people, removes the rest."), uiFont(11.5),
                                 StudioColor::dimText, cutout);
    // Ignoring the width hint keeps a long sentence from forcing the inspector wider; the label
    // takes the width that the layout gives it. The advice line below does the same.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cutout->layout()->addWidget(line);
    auto *advice = new StudioLabel(QStringLiteral("Works best with one person standing in front of a plain background."),
                                   uiFont(11.5), StudioColor::mutedGrey, cutout);
    advice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cutout->layout()->addWidget(advice);
    auto *cutoutBlock = new StudioBlock(QStringLiteral("Auto cutout"), cutout, page);
    cutoutBlock->setObjectName(QStringLiteral("studio.inspector.video.cutout"));
    // The block's own switch sets the cutout flag, so the page needs no separate toggle for it.
    m_bindings.bindSwitch(cutoutBlock, storedFlagBinding(target, QStringLiteral("cutout"), &Transform::cutout));
    page->layout()->addWidget(cutoutBlock);

    QWidget *chroma = inspectorColumn(page);
    auto *colours = new QHBoxLayout;
    colours->setSpacing(6);
    colours->addWidget(new StudioLabel(QStringLiteral("Colour"), uiFont(12), StudioColor::dimText, chroma));
    colours->addStretch(1);
    QList<ColourSwatch *> swatches;
    // The preset key colours. The handler copies the swatch's value when it is connected, and that
    // same value decides later which swatch is checked.
    for (const char *hex : {"#00FF00", "#00B140", "#0047BB"}) {
        auto *swatch = new ColourSwatch(QString::fromLatin1(hex), 22, chroma);
        connect(swatch, &QAbstractButton::clicked, this, [weak, target, value = swatch->value()] {
            if (!weak)
                return;
            storedTransformBinding(
                target, QStringLiteral("chroma"), [](const Transform &) { return 0.0; },
                [value](Transform &transform, double) {
                    // A colour is written only into an existing key. Picking one can't switch the
                    // chroma key on, and the intensity and shadow already stored are kept.
                    if (transform.chroma)
                        transform.chroma->color = value;
                })
                .write(*weak, 0);
        });
        colours->addWidget(swatch);
        swatches.append(swatch);
    }
    auto *well = new ColourWell(QStringLiteral("Key colour"), 22, chroma);
    well->setObjectName(QStringLiteral("studio.inspector.video.chromaWell"));
    connect(well, &ColourWell::colourPicked, this, [weak, target](const editlab::RGBAColor &picked) {
        if (!weak)
            return;
        // The picked colour is turned into text first, because the recipe stores the key colour as
        // a string, in the same field that the swatches set.
        const QString hex = editlab::hexString(picked);
        storedTransformBinding(
            target, QStringLiteral("chroma-c"), [](const Transform &) { return 0.0; },
            [hex](Transform &transform, double) {
                if (transform.chroma)
                    transform.chroma->color = hex;
            })
            .write(*weak, 0);
    });
    colours->addWidget(well);
    static_cast<QVBoxLayout *>(chroma->layout())->addLayout(colours);
    auto *intensity = new StudioSlider(QStringLiteral("Intensity"), 0.02, 1, std::nullopt, percent, chroma);
    intensity->setObjectName(QStringLiteral("studio.inspector.video.chromaIntensity"));
    // The fallback of 0.4, and 0.2 for the next slider, are the values that the switch below gives
    // a new key. Change them together, or the sliders and a new key would disagree.
    m_bindings.bind(intensity, chromaBinding(target, QStringLiteral("chroma-i"), &EditRecipe::Chroma::intensity, 0.4,
                                             InspectorRounding::hundredths));
    chroma->layout()->addWidget(intensity);
    auto *edge = new StudioSlider(QStringLiteral("Edge"), 0.01, 1, std::nullopt, percent, chroma);
    // The slider labelled "Edge" edits the field named `shadow`.
    m_bindings.bind(edge, chromaBinding(target, QStringLiteral("chroma-s"), &EditRecipe::Chroma::shadow, 0.2,
                                        InspectorRounding::hundredths));
    chroma->layout()->addWidget(edge);
    auto *chromaBlock = new StudioBlock(QStringLiteral("Chroma key"), chroma, page);
    chromaBlock->setObjectName(QStringLiteral("studio.inspector.video.chroma"));
    // The presence of the chroma value is itself the on state; there is no separate flag.
    // Switching off therefore discards the settings: a key of #0047BB at intensity 0.7, switched
    // off and on again, comes back as #00FF00 with 0.4 and 0.2.
    InspectorBinding keyed = storedTransformBinding(
        target, QStringLiteral("chroma"), [](const Transform &transform) { return transform.chroma ? 1.0 : 0.0; },
        [](Transform &transform, double on) {
            if (on != 0)
                transform.chroma = EditRecipe::Chroma{QStringLiteral("#00FF00"), 0.4, 0.2};
            else
                transform.chroma.reset();
        });
    m_bindings.bindSwitch(chromaBlock, keyed);
    m_bindings.onRefresh(chromaBlock, [weak, target, chroma, swatches, well] {
        if (!weak)
            return;
        const Transform base = baseTransform(weak->recipe(), target);
        // The key's controls only while there is a key.
        for (QWidget *child : chroma->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setVisible(base.chroma.has_value());
        // Case is ignored, so a stored "#00ff00" still checks the "#00FF00" swatch. A colour
        // outside the presets checks none of them and shows in the well alone.
        for (ColourSwatch *swatch : swatches)
            swatch->setChecked(base.chroma && base.chroma->color.compare(swatch->value(), Qt::CaseInsensitive) == 0);
        // The well shows white when there is no key, and also when the stored text can't be read
        // as a colour.
        well->showColour(base.chroma ? recipeColour(base.chroma->color).value_or(QColor(Qt::white)) : QColor(Qt::white));
    });
    page->layout()->addWidget(chromaBlock);
    return page;
}

QWidget *VisualTab::maskPage()
{
    const EditLabSelection target = m_target;
    QPointer<EditLabDocument> weak(m_document);
    QWidget *page = inspectorColumn(this, 0);
    // Returns a fresh copy of the mask at each call. A missing document and a missing mask look
    // the same to the caller, so the refresh below needs no check of its own.
    const auto storedMask = [weak, target]() -> std::optional<EditRecipe::Mask> {
        return weak ? baseTransform(weak->recipe(), target).mask : std::nullopt;
    };
    // Hides the stored binding behind a plain change to the Transform, for edits that have no
    // number to write. The shape tiles and the reset both use it, and so write under the same
    // "mask" key.
    const auto writeMask = [weak, target](std::function<void(Transform &)> change) {
        if (weak)
            storedTransformBinding(
                target, QStringLiteral("mask"), [](const Transform &) { return 0.0; },
                [change](Transform &transform, double) { change(transform); })
                .write(*weak, 0);
    };

    // The shapes: none, then each kind of mask.
    auto *shapes = new QWidget(page);
    shapes->setObjectName(QStringLiteral("studio.inspector.video.maskShapes"));
    auto *shapesColumn = new QVBoxLayout(shapes);
    shapesColumn->setContentsMargins(0, 12, 0, 0);
    auto *grid = new QWidget(shapes);
    new StudioGrid(58, grid);
    shapesColumn->addWidget(grid);
    // `value` is the mask kind as the recipe stores it. An empty value stands for having no mask,
    // and the tile colours, object names, clicks and selection all test for it.
    struct Shape {
        QString value;
        const char *name;
        const char *symbol;
    };
    const QList<Shape> kinds = {{QString(), "None", "nosign"},
                                {QStringLiteral("circle"), "Circle", "circle"},
                                {QStringLiteral("rectangle"), "Rectangle", "rectangle"},
                                {QStringLiteral("linear"), "Linear", "rectangle.bottomhalf.filled"},
                                {QStringLiteral("mirror"), "Mirror", "rectangle.split.1x2"}};
    QList<std::pair<StudioTile *, QString>> tiles;
    for (const Shape &shape : kinds) {
        auto *tile = new StudioTile(QString::fromLatin1(shape.name),
                                    studioSymbolArt(QString::fromLatin1(shape.symbol),
                                                    shape.value.isEmpty() ? StudioColor::mutedGrey : StudioColor::dimText),
                                    grid);
        tile->setObjectName(QStringLiteral("studio.inspector.video.mask.") +
                            (shape.value.isEmpty() ? QStringLiteral("none") : shape.value));
        connect(tile, &StudioTile::activated, this, [writeMask, value = shape.value] {
            writeMask([value](Transform &transform) {
                // The None tile removes the mask with all its values. Another tile hands the
                // present mask and the new kind to maskWithShape, which also covers the case where
                // there is no mask yet.
                if (value.isEmpty())
                    transform.mask.reset();
                else
                    transform.mask = maskWithShape(transform.mask, value);
            });
        });
        grid->layout()->addWidget(tile);
        tiles.append({tile, shape.value});
    }
    page->layout()->addWidget(shapes);

    // The mask's own values, only while there is one.
    QWidget *values = inspectorColumn(page);
    // Builds one slider for an optional field of the mask and adds it to the column, so the order
    // of the calls below is the order on screen. The key names both the binding and the control.
    const auto maskSlider = [&](const char *name, double lower, double upper, StudioSlider::Format format,
                                const char *key, std::optional<double> EditRecipe::Mask::*field, double fallback,
                                InspectorRounding rounding) {
        auto *control = new StudioSlider(QString::fromLatin1(name), lower, upper, std::nullopt, std::move(format), values);
        control->setObjectName(QStringLiteral("studio.inspector.video.") + QString::fromLatin1(key));
        m_bindings.bind(control, maskBinding(target, QString::fromLatin1(key), field, fallback, rounding));
        values->layout()->addWidget(control);
        return control;
    };
    using Mask = EditRecipe::Mask;
    const StudioSlider::Format signedValue = [](double value) { return signedText(value); };
    StudioSlider *width = maskSlider("Width", 0.02, 2, percent, "mask-w", &Mask::width, 0.5, InspectorRounding::thousandths);
    StudioSlider *height =
        maskSlider("Height", 0.02, 2, percent, "mask-h", &Mask::height, 0.5, InspectorRounding::thousandths);
    // Band and Height edit the same `height` field under the same key, but with different ranges
    // of use: Band is for the mirror shape and falls back to 0.3, Height to 0.5. The refresh never
    // shows both at once.
    StudioSlider *band = maskSlider("Band", 0.02, 2, percent, "mask-h", &Mask::height, 0.3, InspectorRounding::thousandths);
    // The shared key gave this slider the same object name as Height, so it is renamed to keep the
    // two apart when searched for by name.
    band->setObjectName(QStringLiteral("studio.inspector.video.mask-band"));
    maskSlider("Position X", -1, 1, signedValue, "mask-x", &Mask::x, 0, InspectorRounding::thousandths);
    maskSlider("Position Y", -1, 1, signedValue, "mask-y", &Mask::y, 0, InspectorRounding::thousandths);
    maskSlider("Rotate", -180, 180, degrees, "mask-r", &Mask::rotation, 0, InspectorRounding::wholeDegrees);
    maskSlider("Feather", 0, 1, percent, "mask-f", &Mask::feather, 0.1, InspectorRounding::hundredths);
    auto *invert = new LabToggle(QStringLiteral("Invert"), QString(), false, values);
    invert->setObjectName(QStringLiteral("studio.inspector.video.mask-inv"));
    // Invert is kept as true or unset, never as false. Without a mask it reads as off and a write
    // changes nothing, so the toggle can't bring a mask into being.
    m_bindings.bind(invert, storedTransformBinding(
                                target, QStringLiteral("mask-inv"),
                                [](const Transform &transform) {
                                    return transform.mask && transform.mask->invert.value_or(false) ? 1.0 : 0.0;
                                },
                                [](Transform &transform, double on) {
                                    if (!transform.mask)
                                        return;
                                    if (on != 0)
                                        transform.mask->invert = true;
                                    else
                                        transform.mask->invert.reset();
                                }));
    values->layout()->addWidget(invert);
    auto *block = new StudioBlock(QStringLiteral("Mask"), values, page);
    block->setObjectName(QStringLiteral("studio.inspector.video.maskBlock"));
    block->setResettable(true);
    connect(block, &StudioBlock::resetRequested, this, [writeMask] {
        writeMask([](Transform &transform) {
            // The reset keeps the shape and empties the seven fields after it, so the block stays
            // visible with its sliders at their fallbacks. A circle with width 1.2 and feather 0.6
            // remains a circle and shows 0.5 and 0.1. The list is positional, so `kind` must stay
            // the first member of Mask.
            if (transform.mask)
                transform.mask = EditRecipe::Mask{transform.mask->kind, {}, {}, {}, {}, {}, {}, {}};
        });
    });
    m_bindings.onRefresh(block, [storedMask, tiles, block, width, height, band] {
        const std::optional<EditRecipe::Mask> mask = storedMask();
        // With a mask, the tile of its kind is marked. Without one, the test picks the tile with
        // the empty value, which is None.
        for (const auto &[tile, value] : tiles)
            tile->setSelected(mask ? mask->kind == value : value.isEmpty());
        block->setVisible(mask.has_value());
        // Circle and rectangle have a width and a height, mirror has a single band, and linear
        // shows none of the three. Position, rotation, feather and invert remain for each kind. A
        // new shape with a size must be added to these tests, or its sliders would stay hidden.
        const bool sized = mask && (mask->kind == u"circle" || mask->kind == u"rectangle");
        width->setVisible(sized);
        height->setVisible(sized);
        band->setVisible(mask && mask->kind == u"mirror");
    });
    page->layout()->addWidget(block);
    return page;
}

QWidget *VisualTab::cropPage()
{
    const EditLabSelection target = m_target;
    QPointer<EditLabDocument> weak(m_document);
    QWidget *page = inspectorColumn(this, 0);
    QWidget *crop = inspectorColumn(page);
    // The position of a name is the index of its edge in the stored crop list: 0 left, 1 top, 2
    // right, 3 bottom. Reordering the names would make the sliders edit the wrong sides of crops
    // already stored.
    const char *names[] = {"Left", "Top", "Right", "Bottom"};
    for (int edge = 0; edge < 4; ++edge) {
        // A side stops at 0.9, shown as a percentage, so one slider alone can't take away the
        // whole picture.
        auto *side = new StudioSlider(QString::fromLatin1(names[edge]), 0, 0.9, std::nullopt, percent, crop);
        // The edge number is part of the object name and the binding key: the top slider is
        // "crop1" in the name and "crop-1" in the key.
        side->setObjectName(QStringLiteral("studio.inspector.video.crop%1").arg(edge));
        m_bindings.bind(side, storedTransformBinding(
                                  target, QStringLiteral("crop-%1").arg(edge),
                                  [edge](const Transform &transform) {
                                      // A crop is read only if it has exactly four entries. An
                                      // unset or odd-sized list shows 0 on all sides, and the size
                                      // test also keeps `at` within bounds.
                                      return transform.crop && transform.crop->size() == 4 ? transform.crop->at(edge) : 0.0;
                                  },
                                  [edge](Transform &transform, double value) {
                                      // The change passes on the whole stored crop, set or not,
                                      // with the edge and its new value, because the four sides
                                      // are kept as one list and can't be written singly.
                                      transform.crop = croppedEdge(transform.crop, edge, value);
                                  }));
        crop->layout()->addWidget(side);
    }
    auto *block = new StudioBlock(QStringLiteral("Crop"), crop, page);
    block->setObjectName(QStringLiteral("studio.inspector.video.cropBlock"));
    block->setResettable(true);
    // The reset clears the list instead of storing four zeros. The sliders read 0 either way, but
    // an unset field leaves no crop in the recipe.
    connect(block, &StudioBlock::resetRequested, this, [weak, target] {
        if (!weak)
            return;
        storedTransformBinding(
            target, QStringLiteral("crop"), [](const Transform &) { return 0.0; },
            [](Transform &transform, double) { transform.crop.reset(); })
            .write(*weak, 0);
    });
    page->layout()->addWidget(block);
    return page;
}

} // namespace tessary::editstudio
