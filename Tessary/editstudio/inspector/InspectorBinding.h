#pragma once

#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editstudio/inspector/InspectorRules.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>
#include <vector>
#include <optional>

namespace tessary {
class PopoverMenu;
}

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class InspectorBindings;
class LabToggle;
class StudioBlock;
class StudioNumber;
class StudioSlider;

// One control's tie to a value of the open document. `read` gives what the recipe holds now, or the control's
// default where it holds nothing; `write` turns the control's new value into one change of the document under the
// control's key, after the control's rounding. A binding keeps no value of its own. Flags read as 1 (on) or 0.
struct InspectorBinding {
    std::function<double(const editlab::EditLabDocument &)> read;
    std::function<void(editlab::EditLabDocument &, double)> write;
};

// What a position field measures in: fractions as stored, or pixels of the frame's width or height.
enum class InspectorUnit { fraction, frameWidth, frameHeight };

// The stored transform of a segment or layer, not interpolated; the empty transform for an item without one, an
// index that names nothing and every other kind.
[[nodiscard]] EditRecipe::Transform baseTransform(const EditRecipe &recipe, const EditLabSelection &item);

// Changes the item's placement at the playhead: into its keyframe there when it has keyframes and the playhead lies
// inside it, else into its base transform. No key: the change is an undo step of its own.
void editLiveTransform(editlab::EditLabDocument &document, const EditLabSelection &item,
                       const std::optional<QString> &key,
                       const std::function<void(EditRecipe::Keyframe &)> &change);

// A field of the live placement of a segment, layer or title (scale, x, y, rotation, opacity): reads the field at the
// playhead (`fallback` where unset), less `origin`, in `unit`; writes the value back in fractions plus `origin` after
// `rounding`, under the key "<control>-<item>" ("scale-segment(3)"). A title's place is measured from the frame's
// centre with origin 0.5.
[[nodiscard]] InspectorBinding liveTransformBinding(const EditLabSelection &item, const QString &control,
                                                    std::optional<double> EditRecipe::Keyframe::*field,
                                                    double fallback, InspectorRounding rounding,
                                                    InspectorUnit unit = InspectorUnit::fraction, double origin = 0);

// A value of the stored transform of a segment or layer, under the key "<control>-s<i>" or "<control>-l<i>";
// writes to any other item do nothing.
[[nodiscard]] InspectorBinding storedTransformBinding(
    const EditLabSelection &item, const QString &control, std::function<double(const EditRecipe::Transform &)> read,
    std::function<void(EditRecipe::Transform &, double)> write);
// A flag of the stored transform: on stores true, off removes it (never false).
[[nodiscard]] InspectorBinding storedFlagBinding(const EditLabSelection &item, const QString &control,
                                                 std::optional<bool> EditRecipe::Transform::*flag);
// A value of the chroma key or of the mask, after `rounding`: while the transform has none, writes change nothing.
[[nodiscard]] InspectorBinding chromaBinding(const EditLabSelection &item, const QString &control,
                                             std::optional<double> EditRecipe::Chroma::*field, double fallback,
                                             InspectorRounding rounding);
[[nodiscard]] InspectorBinding maskBinding(const EditLabSelection &item, const QString &control,
                                           std::optional<double> EditRecipe::Mask::*field, double fallback,
                                           InspectorRounding rounding);

// Starts a long job of the document from a control: it runs on after the control goes (a closed document ends it).
void startDocumentJob(editlab::EditLabDocument &document,
                      std::function<QCoro::Task<>(editlab::EditLabDocument &)> job);

// The keyframe button of a block that places `item`: shown only while the playhead lies inside the item, on while a
// keyframe lies within 0.75 frame of it (0.025 s while the output sets no rate); a press adds or removes that keyframe.
void bindKeyframeButton(InspectorBindings &bindings, editlab::EditLabDocument &document, const EditLabSelection &item,
                        StudioBlock *block);

// The controls of the inspector's shown tabs and their bindings. Every control shows its binding's value when bound
// and again after each change of the document (the recipe, the selection, the playhead, a canvas gesture's step),
// with its signals blocked: a refresh never writes. A person's change of a control goes through its binding.
// Controls that are destroyed drop out. Main thread.
class InspectorBindings final : public QObject {
    Q_OBJECT

public:
    explicit InspectorBindings(editlab::EditLabDocument &document, QObject *parent = nullptr);

    void bind(StudioSlider *slider, InspectorBinding binding);
    void bind(StudioNumber *number, InspectorBinding binding);
    void bind(LabToggle *toggle, InspectorBinding binding);
    // The block's on/off switch.
    void bindSwitch(StudioBlock *block, InspectorBinding binding);
    // A picker of one value among `options` (value and name key, in menu order): a menu button showing the current
    // value's name (the value itself when it is none of them), its rows with the current one checked; a row chosen
    // runs `choose` with its value.
    PopoverMenu *picker(std::vector<std::pair<QString, QString>> options, std::function<QString()> current,
                        std::function<void(const QString &)> choose, QWidget *parent);
    // Something else to bring up to date with the controls, for as long as `owner` lives.
    void onRefresh(QObject *owner, std::function<void()> refresh);

    // Shows every bound value now (the document's changes do it on the next turn of the event loop, once).
    void refresh();
    [[nodiscard]] qsizetype count() const;

private:
    struct Entry {
        QPointer<QObject> owner;
        std::function<void()> refresh;
    };

    void add(QObject *owner, std::function<void()> refresh);
    void scheduleRefresh();

    QPointer<editlab::EditLabDocument> m_document;
    QList<Entry> m_entries;
    bool m_scheduled = false;
};

} // namespace tessary::editstudio
