/*
 * Builds the controls for the film-wide settings: chips for frame size, frame rate and loudness,
 * and a block for the film look. A pick, click or drag goes straight to the document and sets
 * nothing on the controls themselves. Their state comes back through the handlers registered with
 * the bindings, which read the recipe again on a refresh. The lambdas kept by controls and
 * handlers hold the document through a QPointer and do nothing once it is gone.
 */
#include "Tessary/editstudio/inspector/ProjectTab.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/inspector/InspectorRules.h"
#include "Tessary/editstudio/kit/LabControls.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioTool.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "Tessary/editlab/looks/LookCatalogue.h"
#include "Tessary/editlab/recipe/EditLabRounding.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editstudio/inspector/InspectorPages.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QHBoxLayout>

#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

namespace tessary::editstudio {

using editlab::EditLabDocument;

// Splits at "x" and keeps the pieces that parse as whole numbers: "1920x1080" gives 1920 and 1080.
// A piece that does not parse is passed over rather than ending the search, and numbers after the
// second are ignored. "1920" or an empty text leaves fewer than two, so there is no size. The
// range of the numbers is not checked here.
std::optional<std::pair<qint64, qint64>> projectSize(const QString &value)
{
    QList<qint64> numbers;
    for (const QString &piece : value.split(u'x', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok);
        if (ok)
            numbers.append(number);
    }
    if (numbers.size() < 2)
        return std::nullopt;
    return std::pair{numbers[0], numbers[1]};
}

namespace {

// The film look: a preset, the film's LUT (load, or its name, remove and strength) and the reset that removes it.
StudioBlock *filmLookBlock(EditLabDocument &document, InspectorBindings &bindings, QWidget *parent)
{
    QPointer<EditLabDocument> weak(&document);
    QWidget *content = inspectorColumn(parent);
    std::vector<LabChipOption> options;
    for (const editlab::EditLabLook::Preset &preset : editlab::LookCatalogue::filmLooks())
        options.push_back({preset.name, preset.id});
    auto *presets = new LabChips(std::move(options), content);
    presets->setObjectName(QStringLiteral("studio.inspector.project.looks"));
    // The chips carry the preset's id, not its name, because applyFilmPreset searches by id.
    QObject::connect(presets, &LabChips::picked, presets, [weak](const QVariant &value) {
        if (weak)
            applyFilmPreset(*weak, value.toString());
    });
    content->layout()->addWidget(presets);

    auto *load = new TessaryButton(ButtonKind::secondary, studioText(QStringLiteral("Load .cube LUT…")), content);
    load->setObjectName(QStringLiteral("studio.inspector.project.loadLut"));
    load->setFont(uiFont(13, QFont::Medium));
    QObject::connect(load, &QAbstractButton::clicked, load, [weak] {
        if (!weak)
            return;
        // Choosing a file runs as a document job. The job is handed the document as an argument,
        // so the lambda captures nothing of its own.
        startDocumentJob(*weak, [](EditLabDocument &document) { return document.chooseFilmLUT(); });
    });
    auto *loadRow = new QHBoxLayout;
    loadRow->addWidget(load);
    loadRow->addStretch(1);
    // QWidget::layout() returns a plain QLayout, which has no addLayout; the cast relies on
    // inspectorColumn laying its widget out in a QVBoxLayout.
    static_cast<QVBoxLayout *>(content->layout())->addLayout(loadRow);

    // Everything that needs a loaded LUT sits in this one column, so the refresh below shows or
    // hides name, remove button and strength together.
    auto *loaded = inspectorColumn(content);
    loaded->setObjectName(QStringLiteral("studio.inspector.project.lut"));
    auto *lutRow = new QHBoxLayout;
    lutRow->setSpacing(6);
    auto *lutName = new StudioLabel(QString(), uiFont(12), StudioColor::strongText, loaded);
    lutName->setObjectName(QStringLiteral("studio.inspector.project.lutName"));
    // The label's own width hint is ignored, so a long file name cannot widen the inspector; with
    // the stretch of 1 it takes the room the remove button leaves.
    lutName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lutRow->addWidget(lutName, 1);
    auto *clear = new StudioTool(QStringLiteral("xmark"), QStringLiteral("Remove the LUT"), loaded);
    clear->setObjectName(QStringLiteral("studio.inspector.project.clearLut"));
    QObject::connect(clear, &QAbstractButton::clicked, clear, [weak] {
        if (weak)
            weak->removeFilmLUT();
    });
    lutRow->addWidget(clear);
    static_cast<QVBoxLayout *>(loaded->layout())->addLayout(lutRow);
    // The slider runs over the stored fraction itself and only its text is in percent: 0.35 reads
    // "35%".
    auto *strength = new StudioSlider(QStringLiteral("LUT strength"), 0, 1, std::nullopt,
                                      [](double value) { return percentText(value); }, loaded);
    strength->setObjectName(QStringLiteral("studio.inspector.project.lutAmount"));
    InspectorBinding amount;
    // A look without a stored strength, or no look at all, counts as full strength: the slider
    // stands at 1, "100%".
    amount.read = [](const EditLabDocument &doc) {
        return doc.recipe().look ? doc.recipe().look->lutAmount.value_or(1.0) : 1.0;
    };
    amount.write = [](EditLabDocument &doc, double value) {
        // The fixed key marks the writes of a drag as belonging together, which makes the drag one
        // undo step. The value is rounded to the fine step before it is stored.
        doc.editFilmLook(QStringLiteral("lut-amount"), [value](EditRecipe::Look &look) {
            look.lutAmount = editlab::roundedToStep(value, editlab::kFineStep);
        });
    };
    bindings.bind(strength, amount);
    loaded->layout()->addWidget(strength);
    content->layout()->addWidget(loaded);

    // Load button and LUT column exclude each other: exactly one of them is meant to show, chosen
    // by whether the look holds a LUT. A look without a preset, for example one with only a LUT,
    // passes an empty QVariant so that no preset chip is chosen.
    bindings.onRefresh(presets, [weak, presets, load, loaded, lutName] {
        if (!weak)
            return;
        const std::optional<EditRecipe::Look> &look = weak->recipe().look;
        presets->setSelected(look && look->preset ? QVariant(*look->preset) : QVariant());
        const bool hasLut = look && look->lut;
        load->setVisible(!hasLut);
        loaded->setVisible(hasLut);
        // The path is read only behind this check, since look and LUT are both optional. Just the
        // file name is shown: a path ending in "looks/warm.cube" gives "warm.cube".
        if (hasLut)
            lutName->setKey(editlab::EditLabTexts::format(QStringLiteral("LUT: %@"),
                                                          {QFileInfo(*look->lut).fileName()}));
    });
    auto *block = new StudioBlock(QStringLiteral("Film look"), content, parent);
    block->setObjectName(QStringLiteral("studio.inspector.project.filmLook"));
    block->setResettable(true);
    QObject::connect(block, &StudioBlock::resetRequested, block, [weak] {
        if (weak)
            weak->resetFilmLook();
    });
    return block;
}

} // namespace

// Finds the preset by its id and returns before any edit when there is none, so an unknown id
// never reaches editFilmLook. The capture copies the preset's look, and the edit assigns it whole
// instead of merging it field by field. Without a coalescing key, each pick stands as its own undo
// step.
void applyFilmPreset(EditLabDocument &document, const QString &id)
{
    const QList<editlab::EditLabLook::Preset> &looks = editlab::LookCatalogue::filmLooks();
    const auto found = std::find_if(looks.begin(), looks.end(), [&](const auto &preset) { return preset.id == id; });
    if (found == looks.end())
        return;
    document.editFilmLook(std::nullopt, [look = found->look](EditRecipe::Look &film) { film = look; });
}

// Stacks three blocks from top to bottom: format, film look, loudness. Each one writes through the
// document and registers its own refresh, so they do not depend on each other.
ProjectTab::ProjectTab(EditLabDocument &document, InspectorBindings &bindings, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studio.inspector.project"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    outer->setSpacing(0);
    QPointer<EditLabDocument> weak(&document);

    auto *format = new QWidget(this);
    auto *formatColumn = new QVBoxLayout(format);
    formatColumn->setContentsMargins(0, 0, 0, 0);
    formatColumn->setSpacing(10);
    // Each value is text that projectSize must be able to parse and that the refresh below must
    // rebuild letter for letter: width, a small "x", height, without spaces. A value written "1920
    // x 1080" would no longer equal the rebuilt text.
    auto *sizes = new LabChips({{QStringLiteral("16:9 · 1080p"), QStringLiteral("1920x1080")},
                                {QStringLiteral("16:9 · 4K"), QStringLiteral("3840x2160")},
                                {QStringLiteral("9:16 · Vertical"), QStringLiteral("1080x1920")},
                                {QStringLiteral("1:1 · Square"), QStringLiteral("1080x1080")},
                                {QStringLiteral("4:5 · Feed"), QStringLiteral("1080x1350")},
                                {QStringLiteral("21:9 · Cinema"), QStringLiteral("2560x1080")}},
                               format);
    sizes->setObjectName(QStringLiteral("studio.inspector.project.sizes"));
    connect(sizes, &LabChips::picked, this, [weak](const QVariant &value) {
        if (const std::optional<std::pair<qint64, qint64>> size = projectSize(value.toString()); weak && size)
            weak->setOutputSize(size->first, size->second);
    });
    formatColumn->addWidget(sizes);
    // The values are qint64, the same type the refresh selects with and the pick handler reads
    // back.
    auto *rates = new LabChips({{QStringLiteral("24 fps"), qint64(24)},
                                {QStringLiteral("25 fps"), qint64(25)},
                                {QStringLiteral("30 fps"), qint64(30)},
                                {QStringLiteral("50 fps"), qint64(50)},
                                {QStringLiteral("60 fps"), qint64(60)}},
                               format);
    rates->setObjectName(QStringLiteral("studio.inspector.project.rates"));
    connect(rates, &LabChips::picked, this, [weak](const QVariant &value) {
        if (weak)
            weak->setOutputFrameRate(value.toLongLong());
    });
    formatColumn->addWidget(rates);
    // One handler serves both rows of chips, since size and rate come from the same output
    // settings.
    bindings.onRefresh(format, [weak, sizes, rates] {
        if (!weak)
            return;
        const EditRecipe &recipe = weak->recipe();
        // Without output settings this gives "1920x1080", the value of the first chip. A size such
        // as 1280 × 720 gives "1280x720", which equals no chip's value.
        sizes->setSelected(QStringLiteral("%1x%2").arg(qint64(outputWidth(recipe))).arg(qint64(outputHeight(recipe))));
        // An absent rate counts as 30 and a stored one is raised to at least 1, so a stored 0
        // becomes 1, which is no chip's value.
        const qint64 fps = recipe.output && recipe.output->fps ? std::max<qint64>(1, *recipe.output->fps) : 30;
        rates->setSelected(fps);
    });
    outer->addWidget(new StudioBlock(QStringLiteral("Format"), format, this));
    outer->addWidget(filmLookBlock(document, bindings, this));

    auto *loudness = new QWidget(this);
    auto *loudnessColumn = new QVBoxLayout(loudness);
    loudnessColumn->setContentsMargins(0, 0, 0, 0);
    // The number beside each label is what gets written; the label is display text only. "As
    // mixed" passes 0, which is a value of its own and differs from having no target.
    auto *targets = new LabChips({{QStringLiteral("YouTube −14"), -14.0},
                                  {QStringLiteral("Podcast −16"), -16.0},
                                  {QStringLiteral("Broadcast −23"), -23.0},
                                  {QStringLiteral("As mixed"), 0.0}},
                                 loudness);
    targets->setObjectName(QStringLiteral("studio.inspector.project.loudness"));
    connect(targets, &LabChips::picked, this, [weak](const QVariant &value) {
        if (weak)
            weak->setLoudnessTarget(value.toDouble());
    });
    bindings.onRefresh(targets, [weak, targets] {
        if (!weak)
            return;
        // Unset: no chip is chosen, "As mixed" included.
        const std::optional<double> &target = weak->recipe().loudness;
        targets->setSelected(target ? QVariant(*target) : QVariant());
    });
    loudnessColumn->addWidget(targets);
    outer->addWidget(new StudioBlock(QStringLiteral("Loudness"), loudness, this));
}

} // namespace tessary::editstudio
