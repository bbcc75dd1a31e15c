/*
 * Ties the inspector's controls to values of the open document, in both directions. Factories
 * build pairs of read and write functions: the live ones work on the placement at the playhead,
 * the stored ones on the base transform of a segment or layer. InspectorBindings connects a
 * control's change signal to the write and keeps the read in a list of entries. The document's
 * signals then schedule one pass over that list, which sets the controls again with their signals
 * blocked. So a person's change travels control, write, document, signal, refresh, and ends there.
 */
#include "Tessary/editstudio/inspector/InspectorBinding.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioLive.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"
#include "Tessary/editstudio/kit/LabControls.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/PopoverMenu.h"

#include <QSignalBlocker>
#include <QTimer>

namespace tessary::editstudio {

using editlab::EditLabDocument;

namespace {

// The pixels that one stored fraction stands for: reads multiply by it and writes divide by it. At
// a frame width of 1920 a stored 0.25 reads as 480, and 480 is written back as 0.25.
double unitScale(const EditRecipe &recipe, InspectorUnit unit)
{
    switch (unit) {
    case InspectorUnit::fraction:
        return 1;
    case InspectorUnit::frameWidth:
        return outputWidth(recipe);
    case InspectorUnit::frameHeight:
        return outputHeight(recipe);
    }
    return 1;
}

void editStored(EditLabDocument &document, const EditLabSelection &item, const QString &control,
                const std::function<void(EditRecipe::Transform &)> &change)
{
    // Kinds other than segment and layer have no key and stop here, which is why the else branch
    // below can take the item for a layer.
    const std::optional<QString> key = storedTransformKey(control, item);
    if (!key)
        return;
    if (item.kind() == EditLabSelection::Kind::segment)
        document.editSegmentTransform(key, item.index(), change);
    else
        document.editLayerTransform(key, item.index(), change);
}

} // namespace

// Returns a copy, so changing the result leaves the recipe as it was; edits have to go through the
// document.
EditRecipe::Transform baseTransform(const EditRecipe &recipe, const EditLabSelection &item)
{
    if (item.kind() == EditLabSelection::Kind::segment) {
        if (item.index() >= 0 && item.index() < recipe.segments.size())
            return recipe.segments[item.index()].transform.value_or(EditRecipe::Transform());
    } else if (item.kind() == EditLabSelection::Kind::layer) {
        if (const EditRecipe::Layer *layer = editlab::items::itemAt(recipe.layers, item.index()))
            return layer->transform.value_or(EditRecipe::Transform());
    }
    return {};
}

void editLiveTransform(EditLabDocument &document, const EditLabSelection &item, const std::optional<QString> &key,
                       const std::function<void(EditRecipe::Keyframe &)> &change)
{
    if (!document.isValid(item))
        return;
    // The change sets what it wants on a full set of live values, and the whole set is handed
    // back. Fields it leaves alone are therefore written with the values they show at the
    // playhead.
    EditRecipe::Keyframe values = document.liveTransform(item);
    change(values);
    const std::optional<double> local = document.localTime(item);
    // Both conditions count: a playhead outside the item gives no local time, so even an item with
    // keyframes is then edited as a whole.
    const bool keyframed = local && !document.keyframes(item).isEmpty();
    document.setTransform(key, values, local, outputFps(document.recipe()), item, keyframed);
}

InspectorBinding liveTransformBinding(const EditLabSelection &item, const QString &control,
                                      std::optional<double> EditRecipe::Keyframe::*field, double fallback,
                                      InspectorRounding rounding, InspectorUnit unit, double origin)
{
    InspectorBinding binding;
    binding.read = [item, field, fallback, unit, origin](const EditLabDocument &document) {
        return ((document.liveTransform(item).*field).value_or(fallback) - origin) * unitScale(document.recipe(), unit);
    };
    binding.write = [item, control, field, rounding, unit, origin](EditLabDocument &document, double value) {
        // The exact inverse of the read, with the rounding last, so it acts on the stored fraction
        // and not on pixels. With origin 0.5 and width 1920, a stored 0.75 reads as 480, and 480
        // gives 480 / 1920 + 0.5 = 0.75. A rounding step of 0.001 would be 1.92 pixels here, so a
        // typed pixel value can come back slightly changed at the next refresh.
        const double stored = inspectorRounded(value / unitScale(document.recipe(), unit) + origin, rounding);
        editLiveTransform(document, item, liveTransformKey(control, item),
                          [&](EditRecipe::Keyframe &values) { values.*field = stored; });
    };
    return binding;
}

// Reads the base transform even when the item has keyframes, so the control does not move with the
// playhead.
InspectorBinding storedTransformBinding(const EditLabSelection &item, const QString &control,
                                        std::function<double(const EditRecipe::Transform &)> read,
                                        std::function<void(EditRecipe::Transform &, double)> write)
{
    InspectorBinding binding;
    binding.read = [item, read](const EditLabDocument &document) {
        return read(baseTransform(document.recipe(), item));
    };
    binding.write = [item, control, write](EditLabDocument &document, double value) {
        // The lambda holds `value` and `write` by reference, so it has to run before this edit
        // call returns.
        editStored(document, item, control, [&](EditRecipe::Transform &transform) { write(transform, value); });
    };
    return binding;
}

InspectorBinding storedFlagBinding(const EditLabSelection &item, const QString &control,
                                   std::optional<bool> EditRecipe::Transform::*flag)
{
    return storedTransformBinding(
        item, control, [flag](const EditRecipe::Transform &transform) { return (transform.*flag).value_or(false) ? 1.0 : 0.0; },
        [flag](EditRecipe::Transform &transform, double on) {
            // Dropping the field instead of storing false makes a flag switched off equal to one
            // never set; both read as 0.
            if (on != 0)
                transform.*flag = true;
            else
                (transform.*flag).reset();
        });
}

InspectorBinding chromaBinding(const EditLabSelection &item, const QString &control,
                               std::optional<double> EditRecipe::Chroma::*field, double fallback,
                               InspectorRounding rounding)
{
    return storedTransformBinding(
        item, control,
        [field, fallback](const EditRecipe::Transform &transform) {
            // Two absences give the fallback: a transform without a chroma key, and a chroma key
            // without this field.
            return transform.chroma ? ((*transform.chroma).*field).value_or(fallback) : fallback;
        },
        [field, rounding](EditRecipe::Transform &transform, double value) {
            if (transform.chroma)
                (*transform.chroma).*field = inspectorRounded(value, rounding);
        });
}

InspectorBinding maskBinding(const EditLabSelection &item, const QString &control,
                             std::optional<double> EditRecipe::Mask::*field, double fallback,
                             InspectorRounding rounding)
{
    return storedTransformBinding(
        item, control,
        [field, fallback](const EditRecipe::Transform &transform) {
            return transform.mask ? ((*transform.mask).*field).value_or(fallback) : fallback;
        },
        [field, rounding](EditRecipe::Transform &transform, double value) {
            // A slider moved while there is no mask must not create one, so the transform is left
            // as it came.
            if (transform.mask)
                (*transform.mask).*field = inspectorRounded(value, rounding);
        });
}

// The caller doesn't wait for the job: the task returned by the inner coroutine is dropped, and
// the job goes on by itself from its first suspension.
void startDocumentJob(EditLabDocument &document, std::function<QCoro::Task<>(EditLabDocument &)> job)
{
    // The lambda captures nothing on purpose. Parameters are moved into the coroutine's frame and
    // live until it ends, while captures would go with the temporary lambda at its first
    // suspension. Keeping `start` in the frame also keeps alive what a job that is itself a
    // coroutine lambda has captured.
    [](QPointer<EditLabDocument> running, std::function<QCoro::Task<>(EditLabDocument &)> start) -> QCoro::Task<> {
        auto task = start(*running);
        co_await task;
    }(&document, std::move(job));
}

void bindKeyframeButton(InspectorBindings &bindings, EditLabDocument &document, const EditLabSelection &item,
                        StudioBlock *block)
{
    // The block can outlive the document, so both lambdas hold it weakly. The block itself may be
    // captured as a plain pointer, because it is the connection's context and the owner of the
    // refresh entry.
    QPointer<EditLabDocument> weak(&document);
    QObject::connect(block, &StudioBlock::keyframeToggled, block, [weak, item] {
        if (weak)
            weak->toggleKeyframe(item);
    });
    bindings.onRefresh(block, [weak, item, block] {
        if (!weak)
            return;
        const std::optional<double> local = weak->localTime(item);
        if (QAbstractButton *button = block->keyframeButton())
            button->setVisible(local.has_value());
        // Outside the item the button is hidden, so its on or off state is left alone until the
        // playhead returns.
        if (!local)
            return;
        const std::optional<EditRecipe::Output> &output = weak->recipe().output;
        // At 30 frames per second this is 0.75 / 30 = 0.025 s: a keyframe 0.02 s away counts, one
        // a whole frame (0.033 s) away does not. A rate below 1 is taken as 1, which keeps the
        // division defined.
        const double tolerance = output && output->fps ? 0.75 / double(std::max<qint64>(*output->fps, 1)) : 0.025;
        const QList<EditRecipe::Keyframe> keys = weak->keyframes(item);
        block->setKeyframe(std::any_of(keys.begin(), keys.end(),
                                       [&](const EditRecipe::Keyframe &key) { return std::abs(key.t - *local) < tolerance; }));
    });
}

// ---- The bound controls ----

InspectorBindings::InspectorBindings(EditLabDocument &document, QObject *parent)
    : QObject(parent)
    , m_document(&document)
{
    // One loop can connect the three because they are signals of one type. A single edit may raise
    // several of them; scheduleRefresh folds them into one pass.
    for (const auto signal : {&EditLabDocument::recipeChanged, &EditLabDocument::selectionChanged,
                              &EditLabDocument::previewChanged})
        connect(&document, signal, this, &InspectorBindings::scheduleRefresh);
    connect(&document.canvasLive(), &editlab::EditStudioCanvasLive::tickChanged, this,
            &InspectorBindings::scheduleRefresh);
}

void InspectorBindings::add(QObject *owner, std::function<void()> refresh)
{
    // The entry is stored first, then the local copy is run rather than the one in the list: a
    // refresh that binds further controls may make the list reallocate while it runs.
    m_entries.append(Entry{owner, refresh});
    refresh();
}

// Needs a living document: add runs the read at once, and the read has no null check of its own.
// Later passes are covered by the check in refresh. The write checks for itself, since the control
// may still signal after the document is gone.
void InspectorBindings::bind(StudioSlider *slider, InspectorBinding binding)
{
    connect(slider, &StudioSlider::valueChanged, this, [this, write = binding.write](double value) {
        if (m_document)
            write(*m_document, value);
    });
    add(slider, [this, slider, read = binding.read] {
        // Without the blocker, a valueChanged raised by setValue would run the write and turn a
        // mere refresh into an edit of the document.
        const QSignalBlocker blocker(slider);
        slider->setValue(read(*m_document));
    });
}

void InspectorBindings::bind(StudioNumber *number, InspectorBinding binding)
{
    connect(number, &StudioNumber::valueChanged, this, [this, write = binding.write](double value) {
        if (m_document)
            write(*m_document, value);
    });
    add(number, [this, number, read = binding.read] {
        const QSignalBlocker blocker(number);
        number->setValue(read(*m_document));
    });
}

void InspectorBindings::bind(LabToggle *toggle, InspectorBinding binding)
{
    connect(toggle, &LabToggle::toggled, this, [this, write = binding.write](bool on) {
        // Bindings carry only doubles, so the switch travels as 1 or 0, and any value other than 0
        // reads back as on.
        if (m_document)
            write(*m_document, on ? 1 : 0);
    });
    add(toggle, [this, toggle, read = binding.read] {
        const QSignalBlocker blocker(toggle);
        toggle->setOn(read(*m_document) != 0);
    });
}

// Blocks the signals of the whole block during a refresh, not only those of its switch.
void InspectorBindings::bindSwitch(StudioBlock *block, InspectorBinding binding)
{
    connect(block, &StudioBlock::enabledToggled, this, [this, write = binding.write](bool on) {
        if (m_document)
            write(*m_document, on ? 1 : 0);
    });
    add(block, [this, block, read = binding.read] {
        const QSignalBlocker blocker(block);
        block->setEnabledSwitch(read(*m_document) != 0);
    });
}

void InspectorBindings::onRefresh(QObject *owner, std::function<void()> refresh)
{
    add(owner, std::move(refresh));
}

void InspectorBindings::scheduleRefresh()
{
    // Further signals before the timer fires are dropped, as the pending pass will read the latest
    // values anyway.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the pass, so a change raised during it can schedule another one instead
        // of being lost.
        m_scheduled = false;
        refresh();
    });
}

PopoverMenu *InspectorBindings::picker(std::vector<std::pair<QString, QString>> options, std::function<QString()> current,
                                       std::function<void(const QString &)> choose, QWidget *parent)
{
    auto *label = new StudioLabel(QString(), uiFont(12, QFont::Medium), StudioColor::strongText);
    // The rows come from a function that asks `current` each time it runs, so the check mark
    // follows the value then held and not the one at creation.
    auto *menu = new PopoverMenu(
        [options, current, choose] {
            QList<PopoverMenuItem> items;
            const QString now = current();
            for (const auto &[value, name] : options) {
                PopoverMenuItem item;
                item.title = studioText(name);
                item.checked = value == now;
                // The init capture copies the value into the row's action, since `value` is only a
                // reference into the options of this call.
                item.action = [choose, value = value] { choose(value); };
                items.append(item);
            }
            return items;
        },
        label, parent);
    menu->setFocusPolicy(Qt::TabFocus);
    onRefresh(menu, [menu, label, options, current] {
        const QString now = current();
        const auto found =
            std::find_if(options.begin(), options.end(), [&](const auto &entry) { return entry.first == now; });
        label->setKey(found != options.end() ? found->second : now);
        // A new name may need another width, so the layout is told to ask for the size again.
        menu->updateGeometry();
    });
    return menu;
}

void InspectorBindings::refresh()
{
    if (!m_document)
        return;
    // Entries of destroyed controls are dropped only here, before the copy is taken.
    m_entries.removeIf([](const Entry &entry) { return entry.owner.isNull(); });
    // A refresh may destroy a control of a later entry: work on a copy and skip the gone.
    const QList<Entry> entries = m_entries;
    for (const Entry &entry : entries) {
        // An entry added during the pass is not in the copy, but add has already run it once.
        if (entry.owner)
            entry.refresh();
    }
}

// Checks the owners itself, because entries of destroyed controls stay in the list until the next
// refresh.
qsizetype InspectorBindings::count() const
{
    return std::count_if(m_entries.begin(), m_entries.end(), [](const Entry &entry) { return !entry.owner.isNull(); });
}

} // namespace tessary::editstudio
