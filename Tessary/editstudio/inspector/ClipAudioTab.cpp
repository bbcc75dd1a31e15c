/*
 * Reads the sound settings of one recipe item and builds the controls that edit them. clipSound
 * flattens a segment, layer or cue into one struct, and the volume and fade sliders and the
 * switches read it afresh from the recipe instead of keeping a copy. Edits go the other way,
 * through the document's setters, with the selection captured when the tab was built. Which blocks
 * appear is settled in the constructor from the item's kind, so another item needs another tab.
 */
#include "Tessary/editstudio/inspector/ClipAudioTab.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/recipe/EditRecipeInspector.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/inspector/InspectorRules.h"
#include "Tessary/editstudio/kit/LabControls.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tessary::editstudio {

using editlab::EditLabDocument;
using Kind = EditLabSelection::Kind;

// Starts from a ClipSound of zeros and false and overwrites what the recipe sets, so an index out
// of range or another kind returns those defaults. For example, a segment with a gain of -6, no
// fades and the role "voice" gives gain -6, both fades 0, muted false and speech true.
ClipSound clipSound(const EditRecipe &recipe, const EditLabSelection &item)
{
    ClipSound sound;
    // Generic because the three elements are separate types that share these optional fields. An
    // unset gain reads as 0 dB and an unset fade as 0 s.
    const auto fill = [&](const auto &element) {
        sound.gain = element.gainDB.value_or(0);
        sound.fadeIn = element.fadeIn.value_or(0);
        sound.fadeOut = element.fadeOut.value_or(0);
    };
    switch (item.kind()) {
    case Kind::segment:
        // Checked on both sides before the list is read: the selection is captured once, while the
        // recipe may have lost segments since.
        if (item.index() >= 0 && item.index() < recipe.segments.size()) {
            const EditRecipe::Segment &segment = recipe.segments[item.index()];
            fill(segment);
            sound.muted = segment.mute.value_or(false);
            sound.speech = segment.role == QStringLiteral("voice");
        }
        break;
    case Kind::layer:
        if (const auto *layer = editlab::items::itemAt(recipe.layers, item.index())) {
            fill(*layer);
            sound.muted = layer->mute.value_or(false);
        }
        break;
    // No mute is read from a cue, which is why the constructor leaves the mute switch out for this
    // kind.
    case Kind::cue:
        if (const auto *cue = editlab::items::itemAt(recipe.audio, item.index())) {
            fill(*cue);
            sound.speech = cue->role == QStringLiteral("voice");
        }
        break;
    default:
        break;
    }
    return sound;
}

ClipAudioTab::ClipAudioTab(EditLabDocument &document, InspectorBindings &bindings, const EditLabSelection &target,
                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studio.inspector.audio"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    outer->setSpacing(0);
    // An invalid target leaves the tab with its margins and no controls, so nothing is bound for
    // it.
    if (!document.isValid(target))
        return;
    // The handlers below outlive this constructor and hold the document weakly: each tests the
    // pointer first, and a click or refresh after the document is gone does nothing.
    QPointer<EditLabDocument> weak(&document);
    // The column is installed as the widget's layout, so callers reach it again through layout()
    // and need only the widget.
    const auto contentColumn = [this] {
        auto *content = new QWidget(this);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        return content;
    };

    // Basic: volume, fades, mute, the level under the narration.
    QWidget *basic = contentColumn();
    // One helper for the three sliders that differ only in range, text, field and rule. The member
    // pointer picks the field out of a fresh ClipSound, so no slider needs a reader of its own. It
    // captures by reference and may be called only while the constructor runs.
    const auto soundSlider = [&](const char *name, const char *objectName, double lower, double upper,
                                 StudioSlider::Format format, double ClipSound::*field, const char *property,
                                 const char *key, std::function<std::optional<double>(double)> rule) {
        auto *slider = new StudioSlider(QString::fromLatin1(name), lower, upper, std::nullopt, std::move(format), basic);
        slider->setObjectName(QString::fromLatin1(objectName));
        InspectorBinding binding;
        binding.read = [target, field](const EditLabDocument &doc) { return clipSound(doc.recipe(), target).*field; };
        // Captured by value because the binding outlives this call; property and key are bare
        // pointers, so callers must pass string literals. Mind the order: the helper takes
        // property before key, but setSound gets the key first. For the fade in that is "fadein",
        // then "in". The rule may return no value, which is passed on as it is.
        binding.write = [target, property, key, rule](EditLabDocument &doc, double value) {
            doc.setSound(QString::fromLatin1(key), QString::fromLatin1(property), rule(value), target);
        };
        bindings.bind(slider, binding);
        basic->layout()->addWidget(slider);
    };
    soundSlider("Volume", "studio.inspector.audio.volume", -40, 0, [](double v) { return decibelText(v); },
                &ClipSound::gain, "gain", "gain", &editlab::ops::inspectorVolume);
    soundSlider("Fade in", "studio.inspector.audio.fadeIn", 0, 5, [](double v) { return secondsText(v); },
                &ClipSound::fadeIn, "in", "fadein", &editlab::ops::inspectorFade);
    soundSlider("Fade out", "studio.inspector.audio.fadeOut", 0, 5, [](double v) { return secondsText(v); },
                &ClipSound::fadeOut, "out", "fadeout", &editlab::ops::inspectorFade);
    if (target.kind() != Kind::cue) {
        auto *mute = new LabToggle(QStringLiteral("Mute this clip"), QString(), false, basic);
        mute->setObjectName(QStringLiteral("studio.inspector.audio.mute"));
        connect(mute, &LabToggle::toggled, this, [weak, target](bool on) {
            if (weak)
                weak->setMuted(on, target);
        });
        // Brings the switch back in line with the recipe, whichever control or command changed it.
        bindings.onRefresh(mute, [weak, target, mute] {
            if (!weak)
                return;
            // Without the blocker, setting the switch from the recipe could come back through
            // toggled and be written to the document as if the person had pressed it.
            const QSignalBlocker blocker(mute);
            mute->setOn(clipSound(weak->recipe(), target).muted);
        });
        basic->layout()->addWidget(mute);
    }
    // Tests whether a duck value is present, not whether it is above zero: a segment with a stored
    // 0 gets the slider, one with no value does not. The index is compared with the size before
    // the segment is read.
    if (target.kind() == Kind::segment && target.index() < document.recipe().segments.size() &&
        document.recipe().segments[target.index()].duckUnder) {
        auto *duck = new StudioSlider(QStringLiteral("Under the narration"), 0, 1, std::nullopt,
                                      [](double v) { return percentText(v); }, basic);
        duck->setObjectName(QStringLiteral("studio.inspector.audio.duck"));
        InspectorBinding binding;
        // The index is tested again at each read, since the list may have become shorter than it
        // was when the slider was made; the slider then reads 0.
        binding.read = [target](const EditLabDocument &doc) {
            return target.index() < doc.recipe().segments.size()
                       ? doc.recipe().segments[target.index()].duckUnder.value_or(0)
                       : 0.0;
        };
        // The value passes through inspectorRounded before it is stored. The index alone
        // identifies the item here, because the slider is made only for segments.
        binding.write = [target](EditLabDocument &doc, double value) {
            doc.setDuckUnder(inspectorRounded(value, InspectorRounding::hundredths), target.index());
        };
        bindings.bind(duck, binding);
        basic->layout()->addWidget(duck);
    }
    outer->addWidget(new StudioBlock(QStringLiteral("Basic"), basic, this));

    // Speech: the music bed ducks under it.
    if (target.kind() != Kind::layer) {
        QWidget *speech = contentColumn();
        auto *toggle = new LabToggle(QStringLiteral("This is speech"), QStringLiteral("The music bed ducks under it"),
                                     false, speech);
        toggle->setObjectName(QStringLiteral("studio.inspector.audio.speech"));
        connect(toggle, &LabToggle::toggled, this, [weak, target](bool on) {
            if (weak)
                weak->setSpeech(on, target);
        });
        bindings.onRefresh(toggle, [weak, target, toggle] {
            if (!weak)
                return;
            // Blocked for the same reason as the mute switch: a refresh must not turn into an
            // edit.
            const QSignalBlocker blocker(toggle);
            toggle->setOn(clipSound(weak->recipe(), target).speech);
        });
        speech->layout()->addWidget(toggle);
        outer->addWidget(new StudioBlock(QStringLiteral("Speech"), speech, this));
    }

    // Beats of a sound; a clip's sound onto a lane of its own.
    if (target.kind() == Kind::cue) {
        QWidget *beats = contentColumn();
        auto *row = new QHBoxLayout;
        auto *mark = new TessaryButton(ButtonKind::secondary, studioText(QStringLiteral("Mark the beats")), beats);
        mark->setObjectName(QStringLiteral("studio.inspector.audio.markBeats"));
        mark->setFont(uiFont(13, QFont::Medium));
        connect(mark, &QAbstractButton::clicked, this, [weak, target] {
            if (!weak)
                return;
            // The cue is looked up at the click rather than captured, because a pointer into the
            // recipe's list may dangle after an edit. A cue that no longer exists marks nothing,
            // and one without a start is taken from 0.
            if (const auto *cue = editlab::items::itemAt(weak->recipe().audio, target.index()))
                weak->markBeats(cue->file, false, cue->at, cue->start.value_or(0));
        });
        auto *clear = new TessaryButton(ButtonKind::secondary, studioText(QStringLiteral("Clear markers")), beats);
        clear->setObjectName(QStringLiteral("studio.inspector.audio.clearMarkers"));
        clear->setFont(uiFont(13, QFont::Medium));
        connect(clear, &QAbstractButton::clicked, this, [weak] {
            if (weak)
                weak->clearMarkers();
        });
        // Markers belong to the whole recipe, not to this cue, so the button takes no target and
        // shows whenever the recipe holds a marker list, even an empty one.
        bindings.onRefresh(clear, [weak, clear] {
            if (weak)
                clear->setVisible(weak->recipe().markers.has_value());
        });
        // Equal stretches on both sides keep the buttons centred, also while the second one is
        // hidden.
        row->addStretch(1);
        row->addWidget(mark);
        row->addWidget(clear);
        row->addStretch(1);
        // QLayout itself has no addLayout, hence the cast. It holds because contentColumn installs
        // a QVBoxLayout; change both together.
        static_cast<QVBoxLayout *>(beats->layout())->addLayout(row);
        outer->addWidget(new StudioBlock(QStringLiteral("Beats"), beats, this));
    }
    if (target.kind() == Kind::segment) {
        QWidget *extract = contentColumn();
        auto *button = new TessaryButton(ButtonKind::secondary, studioText(QStringLiteral("Extract audio")), extract);
        button->setObjectName(QStringLiteral("studio.inspector.audio.extract"));
        button->setFont(uiFont(13, QFont::Medium));
        connect(button, &QAbstractButton::clicked, this, [weak, target] {
            // extractAudio gets a bare index, which is a segment index only because of the kind
            // test around this block.
            if (weak)
                weak->extractAudio(target.index());
        });
        extract->layout()->addWidget(button);
        outer->addWidget(new StudioBlock(QStringLiteral("Extract audio"), extract, this));
    }
}

} // namespace tessary::editstudio
