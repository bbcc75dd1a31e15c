/*
 * Builds the controls that change how fast one clip, layer or sound plays, and shows the length
 * that results. The slider works in powers of two while the preset buttons carry plain factors,
 * and both end in the document's setSpeed for the same target. speedTabSpeed is the common
 * reading: it places the slider, decides which preset is tinted and supplies the speed given to
 * all clips. The display is brought up to date by refresh handlers, which also run when the
 * document's jobs change, because reversing a clip is a job.
 */
#include "Tessary/editstudio/inspector/SpeedTab.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/recipe/EditRecipeInspector.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioTimecode.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tessary::editstudio {

using editlab::EditLabDocument;
using Kind = EditLabSelection::Kind;

namespace {

// All of them lie within 0.25…4, the narrowest range speedTabSpeed keeps, so its clamping never
// moves a preset's own speed. They are also at least 0.25 apart, which the highlighting below
// relies on.
constexpr double kPresets[] = {0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3};

// A preset: its label on a capsule, tinted coral while it is the speed shown.
class PresetButton final : public QAbstractButton {
public:
    PresetButton(double preset, QWidget *parent)
        : QAbstractButton(parent)
        , m_preset(preset)
    {
        setText(speedPresetLabel(preset));
        makeStudioClickable(*this);
        const QFontMetricsF metrics(uiFont(11, QFont::Medium));
        // The size is fixed once, from the label's font: 7 points of room on each side and 4 above
        // and below, rounded up so the text is not cut. paintEvent must draw with the same font.
        setFixedSize(int(std::ceil(metrics.horizontalAdvance(text()) + 14)), int(std::ceil(metrics.height() + 8)));
    }
    [[nodiscard]] double preset() const { return m_preset; }
    void setCurrent(bool current)
    {
        m_current = current;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A corner radius of half the height rounds the ends fully, which makes the capsule.
        drawStudioButtonShape(painter, *this,
                              m_current ? studioColor(StudioColor::accentCoral, this, 0.25)
                                        : studioColor(StudioColor::wellFill, this),
                              height() / 2.0);
        painter.setFont(uiFont(11, QFont::Medium));
        painter.setPen(studioColor(StudioColor::strongText, this));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    double m_preset;
    bool m_current = false;
};

} // namespace

// Reads the stored speed and clamps it for display without changing the recipe. A stored 12 reads
// as 8 for a clip or layer and as 4 for a sound; an item without a speed, or an index that finds
// no item, reads as 1. The result is at least 0.1 for a stored 0, which the slider's logarithm
// needs.
double speedTabSpeed(const EditRecipe &recipe, const EditLabSelection &item)
{
    switch (item.kind()) {
    case Kind::cue:
        if (const auto *cue = editlab::items::itemAt(recipe.audio, item.index()))
            return std::clamp(cue->speed.value_or(1), 0.25, 4.0);
        return 1;
    case Kind::layer:
        if (const auto *layer = editlab::items::itemAt(recipe.layers, item.index()))
            return std::clamp(layer->speed.value_or(1), 0.1, 8.0);
        return 1;
    case Kind::segment:
        if (item.index() >= 0 && item.index() < recipe.segments.size())
            return std::clamp(recipe.segments[item.index()].speed.value_or(1), 0.1, 8.0);
        return 1;
    default:
        return 1;
    }
}

// Takes the length from the document instead of dividing by the speed here. A clip's comes from
// the placements, which are looked up by the clip's own index and checked against their own size,
// not that of the recipe's clips.
double speedTabLength(const EditLabDocument &document, const EditLabSelection &item)
{
    const EditRecipe &recipe = document.recipe();
    switch (item.kind()) {
    case Kind::cue:
        if (const auto *cue = editlab::items::itemAt(recipe.audio, item.index()))
            return document.cueLength(*cue);
        return 0;
    case Kind::layer:
        if (const auto *layer = editlab::items::itemAt(recipe.layers, item.index()))
            return document.layerLength(*layer);
        return 0;
    case Kind::segment:
        return item.index() >= 0 && item.index() < document.placements().size()
                   ? document.placements()[item.index()].duration
                   : 0;
    default:
        return 0;
    }
}

// The C locale gives a point in every interface language, like the slider's own text, which
// asprintf also writes with a point.
QString speedPresetLabel(double preset)
{
    return studioNumberText(preset, QLocale::c()) + u'x';
}

SpeedTab::SpeedTab(EditLabDocument &document, InspectorBindings &bindings, const EditLabSelection &target,
                   QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studio.inspector.speed"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    // Stops before anything is bound or connected, so a tab without an item has no controls and no
    // refresh handlers.
    if (!document.isValid(target))
        return;
    QPointer<EditLabDocument> weak(&document);
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // Positions are base-2 logarithms, so equal travel doubles or halves the speed: 0 is "1.00x",
    // 1 is "2.00x", 3 is "8.00x" and -3.3 is about 0.1015, shown as "0.10x". A linear slider would
    // squeeze all slow speeds into a small part at the left.
    auto *speed = new StudioSlider(QStringLiteral("Speed"), -3.3, 3, std::nullopt,
                                   [](double position) { return QString::asprintf("%.2fx", std::pow(2.0, position)); },
                                   content);
    speed->setObjectName(QStringLiteral("studio.inspector.speed.slider"));
    InspectorBinding speedBinding;
    // The logarithm undoes the power used for the text: a speed of 2 puts the slider at 1.
    // Clamping inside speedTabSpeed comes first, since log2 of a stored 0 would be minus infinity.
    speedBinding.read = [target](const EditLabDocument &doc) { return std::log2(speedTabSpeed(doc.recipe(), target)); };
    speedBinding.write = [target](EditLabDocument &doc, double position) {
        doc.setSpeed(editlab::ops::speedFromSliderPosition(position), target);
    };
    bindings.bind(speed, speedBinding);
    column->addWidget(speed);

    auto *presets = new QHBoxLayout;
    presets->setSpacing(6);
    QList<PresetButton *> buttons;
    for (const double preset : kPresets) {
        auto *button = new PresetButton(preset, content);
        button->setObjectName(QStringLiteral("studio.inspector.speed.preset"));
        // A preset is already a speed, not a slider position, so it goes through inspectorSpeed
        // and not through speedFromSliderPosition.
        connect(button, &QAbstractButton::clicked, this, [weak, target, preset] {
            if (weak)
                weak->setSpeed(editlab::ops::inspectorSpeed(preset), target);
        });
        presets->addWidget(button);
        buttons.append(button);
    }
    presets->addStretch(1);
    column->addLayout(presets);

    // Reversing and copying the speed to all clips work on main-track clips; layers and sounds
    // skip this part.
    if (target.kind() == Kind::segment) {
        auto *reverseRow = new QHBoxLayout;
        auto *reverse = new TessaryButton(ButtonKind::secondary, QString(), content);
        reverse->setObjectName(QStringLiteral("studio.inspector.speed.reverse"));
        reverse->setFont(uiFont(13, QFont::Medium));
        connect(reverse, &QAbstractButton::clicked, this, [weak, target] {
            if (!weak)
                return;
            // Only the index is copied into the job, which receives the document as its argument.
            startDocumentJob(*weak, [index = target.index()](EditLabDocument &document) {
                return document.reverseSegment(index);
            });
        });
        reverseRow->addWidget(reverse);
        auto *progress = new StudioLabel(QString(), uiFont(11.5), StudioColor::dimText, content);
        progress->setObjectName(QStringLiteral("studio.inspector.speed.processing"));
        reverseRow->addWidget(progress);
        reverseRow->addStretch(1);
        column->addLayout(reverseRow);
        auto *all = new TessaryButton(ButtonKind::secondary, studioText(QStringLiteral("Apply to all clips")), content);
        all->setObjectName(QStringLiteral("studio.inspector.speed.all"));
        all->setFont(uiFont(13, QFont::Medium));
        // The speed is read at the click, so it is the current one as shown, clamping included,
        // and not the one from when the tab was built.
        connect(all, &QAbstractButton::clicked, this, [weak, target] {
            if (weak)
                weak->applySpeedToAllClips(speedTabSpeed(weak->recipe(), target));
        });
        column->addWidget(all, 0, Qt::AlignLeft);
        // The target stays fixed while clips can be removed, so the index is checked against the
        // list again before use. Whether the clip holds reversedFrom decides the button's wording.
        bindings.onRefresh(reverse, [weak, target, reverse, progress] {
            if (!weak || target.index() >= weak->recipe().segments.size())
                return;
            const bool reversed = weak->recipe().segments[target.index()].reversedFrom.has_value();
            reverse->setText(studioText(reversed ? QStringLiteral("Play forwards again") : QStringLiteral("Reverse")));
            // processing() holds a text only while a job runs. The same value therefore locks the
            // button, shows the label and fills it.
            reverse->setEnabled(!weak->processing());
            progress->setVisible(weak->processing().has_value());
            progress->setKey(weak->processing().value_or(QString()));
        });
    }

    auto *durationRow = new QHBoxLayout;
    durationRow->addWidget(new StudioLabel(QStringLiteral("Duration"), uiFont(12), StudioColor::dimText, content));
    durationRow->addStretch(1);
    auto *length = new StudioLabel(QString(), studioDigitsFont(12, QFont::Medium), StudioColor::strongText, content);
    length->setObjectName(QStringLiteral("studio.inspector.speed.length"));
    durationRow->addWidget(length);
    column->addLayout(durationRow);
    // Speed and length change together, so one handler updates both. The list of buttons is
    // captured by copy because the local one ends with the constructor.
    bindings.onRefresh(length, [weak, target, length, buttons] {
        if (!weak)
            return;
        length->setKey(minutesSecondsText(speedTabLength(*weak, target)));
        const double shown = speedTabSpeed(weak->recipe(), target);
        // Compared with a tolerance, since a speed from the slider seldom hits a preset exactly:
        // 1.495 tints "1.5x", 1.48 tints nothing. With the presets at least 0.25 apart, no two can
        // be tinted at once.
        for (PresetButton *button : buttons)
            button->setCurrent(std::abs(shown - button->preset()) < 0.01);
    });

    auto *block = new StudioBlock(QStringLiteral("Standard"), content, this);
    block->setObjectName(QStringLiteral("studio.inspector.speed.block"));
    outer->addWidget(block);
    // The document reports the job's progress through its jobs signal.
    connect(&document, &EditLabDocument::jobsChanged, this, [&bindings] { bindings.refresh(); });
}

} // namespace tessary::editstudio
