/*
 * Builds the inspector controls that change how a clip, layer or adjustment looks. lookBlock turns
 * a table of LookSlider rows into bound sliders, and the three page builders add their own extra
 * rows to the blocks it returns. Values are read from the document's current recipe through
 * adjustedLook, and changes go back through the document, so the widgets hold no look of their
 * own. Callbacks that run later capture the target by value and the document through a QPointer,
 * because both the recipe and the document can change or go away after a page is built.
 */
#include "Tessary/editstudio/inspector/AdjustTab.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/looks/LookCatalogue.h"
#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editlab/recipe/EditRecipeInspector.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/inspector/InspectorField.h"
#include "Tessary/editstudio/inspector/InspectorPages.h"
#include "Tessary/editstudio/inspector/InspectorRules.h"
#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/TessaryButton.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tessary::editstudio {

using editlab::EditLabDocument;
using Look = EditRecipe::Look;
using Field = std::optional<double> Look::*;

namespace {

// signedFormat is the shared format of sliders whose text comes from signedText.
const StudioSlider::Format signedFormat = [](double value) { return signedText(value); };
// Prints two decimals, so 0.5 reads "0.50", or "0,50" under a locale with a decimal comma. The
// locale is fetched for each value rather than once at start-up.
const StudioSlider::Format plainFormat = [](double value) { return inspectorLocale().toString(value, 'f', 2); };

// Makes the secondary button used by the match and LUT rows. Callers pass the raw text, since
// studioText is applied here; passing text that already went through it would apply it twice. The
// parent owns the result.
TessaryButton *actionButton(const QString &text, QWidget *parent)
{
    auto *button = new TessaryButton(ButtonKind::secondary, studioText(text), parent);
    button->setFont(uiFont(13, QFont::Medium));
    return button;
}

} // namespace

// Returns a copy, so changing the result does not touch the recipe. An adjustment holds its look
// directly, while layers and clips hold an optional one, which is why only those two need
// value_or. The binding reads call this with a target captured earlier, so a stale index has to
// end in the empty look instead of an out-of-range access.
Look adjustedLook(const EditRecipe &recipe, const EditLabSelection &item)
{
    using Kind = EditLabSelection::Kind;
    switch (item.kind()) {
    case Kind::adjustment:
        if (const auto *adjustment = editlab::items::itemAt(recipe.adjustments, item.index()))
            return adjustment->look;
        return Look();
    case Kind::layer:
        if (const auto *layer = editlab::items::itemAt(recipe.layers, item.index()))
            return layer->look.value_or(Look());
        return Look();
    case Kind::segment:
        // Segments are indexed directly, so both ends are checked by hand. With three clips, index
        // 3 fails 3 < 3 and yields the empty look, as does -1.
        if (item.index() >= 0 && item.index() < recipe.segments.size())
            return recipe.segments[item.index()].look.value_or(Look());
        return Look();
    default:
        return Look();
    }
}

QString matchedLine(const Look &look)
{
    // The optional is tested before its size is read. Two gains are too few and give an empty
    // line, which the Basic page uses as the sign to hide the label; entries past the third are
    // ignored.
    if (!look.gain || look.gain->size() < 3)
        return QString();
    const QLocale locale = inspectorLocale();
    const auto gain = [&](qsizetype channel) { return locale.toString(look.gain->at(channel), 'f', 2); };
    // studioText gets the pattern with its placeholders still in it, so the text it sees is the
    // same for all gains. The three numbers go in with one arg call, which replaces the markers
    // together.
    return studioText(QStringLiteral("Matched: R %1  G %2  B %3")).arg(gain(0), gain(1), gain(2));
}

AdjustTab::AdjustTab(EditLabDocument &document, InspectorBindings &bindings, const EditLabSelection &target,
                     QWidget *parent)
    : PagedInspectorTab(document, bindings, target, QStringLiteral("studio.inspector.adjust"), 0, parent)
{
    QVBoxLayout *layout = column();
    // A target that names nothing stops here, before any block or page is created, so the builders
    // below can rely on a target that was valid when the tab was made.
    if (!document.isValid(target))
        return;
    if (target.kind() == EditLabSelection::Kind::adjustment)
        layout->addWidget(filterItemBlock());
    // The callback builds a page from its key. "light" and "style" are matched by name and any
    // other key falls through to the Basic page, so a new page needs a branch here as well as an
    // entry in the list.
    m_pages = new InspectorPages({{QStringLiteral("basic"), QStringLiteral("Basic")},
                                  {QStringLiteral("light"), QStringLiteral("Light")},
                                  {QStringLiteral("style"), QStringLiteral("Style")}},
                                 QStringLiteral("basic"), QStringLiteral("studio.inspector.adjust."),
                                 [this](const QString &page) {
                                     return page == u"light" ? lightPage() : page == u"style" ? stylePage() : colourPage();
                                 },
                                 0, this);
    layout->addSpacing(12);
    layout->addWidget(m_pages);
}

namespace {

// One row of a look block. The field is a pointer to a member of Look, which lets a single read
// and write pair serve all sliders. The label does three jobs: it is the visible text, the end of
// the object name and the end of the edit key. Renaming it therefore changes all three, and two
// rows with the same label would share a key.
struct LookSlider {
    const char *label;
    Field field;
    double lower;
    double upper;
    StudioSlider::Format format;
};

// A block of look sliders and its section reset.
StudioBlock *lookBlock(InspectorBindings &bindings, EditLabDocument &document, const EditLabSelection &target,
                       const char *heading, const QString &resetKey, void (*reset)(Look &),
                       const QList<LookSlider> &sliders, QWidget *parent, QWidget **content)
{
    // The reset handler runs long after this call, when the reference passed in may no longer be
    // valid; the QPointer turns null instead.
    QPointer<EditLabDocument> weak(&document);
    QWidget *inside = inspectorColumn(parent);
    for (const LookSlider &row : sliders) {
        const QString label = QString::fromLatin1(row.label);
        auto *slider = new StudioSlider(label, row.lower, row.upper, std::nullopt, row.format, inside);
        slider->setObjectName(QStringLiteral("studio.inspector.adjust.") + label);
        // Copied out of the row because the callbacks outlive the slider list, which is usually a
        // temporary in the caller.
        const Field field = row.field;
        const double resting = editlab::ops::lookRestingValue(field);
        InspectorBinding binding;
        // An unset field shows the slider at its resting value, the same number the write below
        // measures against. Both must use the same resting value, or an untouched slider would
        // show one position and store another.
        binding.read = [target, field, resting](const EditLabDocument &doc) {
            return (adjustedLook(doc.recipe(), target).*field).value_or(resting);
        };
        binding.write = [target, field, resting, label](EditLabDocument &doc, double value) {
            const std::optional<double> stored = editlab::ops::lookSliderValue(value, resting);
            // The key is built from the label, so the Temperature slider edits under
            // "look-Temperature". The edit assigns one field and leaves the rest of the look as it
            // is.
            doc.editLook(target, QStringLiteral("look-") + label, [field, stored](Look &look) { look.*field = stored; });
        };
        bindings.bind(slider, binding);
        inside->layout()->addWidget(slider);
    }
    auto *block = new StudioBlock(QString::fromLatin1(heading), inside, parent);
    block->setObjectName(QStringLiteral("studio.inspector.adjust.block.") + QString::fromLatin1(heading));
    block->setResettable(true);
    // The block is the context object, so the connection ends with it. The reset function is a
    // plain function pointer and can be copied into the handler.
    QObject::connect(block, &StudioBlock::resetRequested, block, [weak, target, resetKey, reset] {
        if (weak)
            weak->editLook(target, resetKey, [reset](Look &look) { reset(look); });
    });
    // Hands the inner column back to callers that append rows below the sliders, inside the same
    // block. A caller with nothing to add passes null.
    if (content)
        *content = inside;
    return block;
}

} // namespace

// Builds the Basic page: the colour sliders with the matched gains under them, then, for a clip of
// the main track, the row that spreads its colour to other clips.
QWidget *AdjustTab::colourPage()
{
    const EditLabSelection target = m_target;
    QPointer<EditLabDocument> weak(m_document);
    QWidget *page = inspectorColumn(this, 0);
    QWidget *inside = nullptr;
    StudioBlock *colour = lookBlock(m_bindings, *m_document, target, "Color", QStringLiteral("look-color"),
                                    &editlab::ops::resetColorSection,
                                    {{"Temperature", &Look::warmth, -1, 1, signedFormat},
                                     {"Tint", &Look::tint, -1, 1, signedFormat},
                                     {"Saturation", &Look::saturation, 0, 2, plainFormat},
                                     {"Hue", &Look::hue, -180, 180, [](double value) { return degreesText(value); }}},
                                    page, &inside);
    auto *matched = new StudioLabel(QString(), studioDigitsFont(11), StudioColor::dimText, inside);
    matched->setObjectName(QStringLiteral("studio.inspector.adjust.matched"));
    inside->layout()->addWidget(matched);
    // The line is worked out again on each refresh, since a colour match can add or remove gains
    // while the page is open. Without gains the label is hidden, so it leaves no blank row.
    m_bindings.onRefresh(matched, [weak, target, matched] {
        if (!weak)
            return;
        const QString line = matchedLine(adjustedLook(weak->recipe(), target));
        matched->setKey(line);
        matched->setVisible(!line.isEmpty());
    });
    page->layout()->addWidget(colour);

    // Matching and "Apply to all" work from a clip index, which a layer or adjustment does not
    // have.
    if (target.kind() != EditLabSelection::Kind::segment)
        return page;
    auto *buttons = new QWidget(page);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    TessaryButton *match = actionButton(QStringLiteral("Match all clips to this one"), buttons);
    match->setObjectName(QStringLiteral("studio.inspector.adjust.match"));
    connect(match, &QAbstractButton::clicked, this, [weak, target] {
        // The state is asked again at the click, so a second match is not started while one is
        // running even if the button has not been disabled yet.
        if (!weak || weak->matching())
            return;
        startDocumentJob(*weak, [index = target.index()](EditLabDocument &document) {
            return document.matchColours(index);
        });
    });
    TessaryButton *all = actionButton(QStringLiteral("Apply to all"), buttons);
    all->setObjectName(QStringLiteral("studio.inspector.adjust.applyAll"));
    all->setToolTip(studioText(QStringLiteral("This clip's colour onto every clip of the main track")));
    connect(all, &QAbstractButton::clicked, this, [weak, target] {
        // The clip list may have become shorter since the page was built, so the index is compared
        // with its present size before the clip is read. The look is also read now, not when the
        // page was made.
        if (!weak || target.index() >= weak->recipe().segments.size())
            return;
        weak->applyLookToAllClips(weak->recipe().segments[target.index()].look);
    });
    row->addWidget(match);
    row->addWidget(all);
    row->addStretch(1);
    // Text and enabled state come from the document's matching state rather than from the click,
    // so a match started elsewhere shows here too.
    const auto showMatching = [weak, match] {
        if (!weak)
            return;
        const bool running = weak->matching();
        match->setText(studioText(running ? QStringLiteral("Matching…") : QStringLiteral("Match all clips to this one")));
        match->setEnabled(!running);
    };
    connect(m_document, &EditLabDocument::soundColourJobsChanged, match, showMatching);
    // The signal reports changes only, so one direct call sets the first state. A page opened
    // during a match then starts with the disabled "Matching…" button.
    showMatching();
    auto *block = new StudioBlock(QStringLiteral("Color match"), buttons, page);
    block->setObjectName(QStringLiteral("studio.inspector.adjust.block.match"));
    page->layout()->addWidget(block);
    return page;
}

// Builds the Light page from one look block and adds nothing to it, hence the null content
// pointer. Contrast uses plainFormat and an uneven range of 0.5 to 1.6, while the signed rows use
// signedText; Exposure adds its unit to that text.
QWidget *AdjustTab::lightPage()
{
    QWidget *page = inspectorColumn(this, 0);
    page->layout()->addWidget(lookBlock(m_bindings, *m_document, m_target, "Light", QStringLiteral("look-light"),
                                        &editlab::ops::resetLightSection,
                                        {{"Exposure", &Look::exposure, -2, 2,
                                          [](double value) -> QString { return signedText(value) + QStringLiteral(" EV"); }},
                                         {"Brightness", &Look::brightness, -1, 1, signedFormat},
                                         {"Contrast", &Look::contrast, 0.5, 1.6, plainFormat},
                                         {"Highlights", &Look::highlights, -1, 1, signedFormat},
                                         {"Shadows", &Look::shadows, -1, 1, signedFormat},
                                         {"Fade", &Look::fade, 0, 1, signedFormat}},
                                        page, nullptr));
    return page;
}

QWidget *AdjustTab::stylePage()
{
    const EditLabSelection target = m_target;
    QPointer<EditLabDocument> weak(m_document);
    QWidget *page = inspectorColumn(this, 0);
    QWidget *inside = nullptr;
    StudioBlock *effects = lookBlock(m_bindings, *m_document, target, "Effects", QStringLiteral("look-fx"),
                                     &editlab::ops::resetEffectsSection,
                                     {{"Vignette", &Look::vignette, -1, 1, signedFormat},
                                      {"Sharpen", &Look::sharpen, 0, 1, signedFormat},
                                      {"Grain", &Look::grain, 0, 1, signedFormat}},
                                     page, &inside);
    // The empty key stands for no style. The picker's read returns an empty string when the look
    // has no style, which selects this first entry.
    std::vector<std::pair<QString, QString>> styles = {{QString(), QStringLiteral("None")}};
    // The menu name is the key with its first letter raised, so a key "mono" would be listed as
    // "Mono".
    for (const QString &key : editlab::LookCatalogue::styleKeys())
        styles.emplace_back(key, key.left(1).toUpper() + key.mid(1));
    auto *styleRow = new QHBoxLayout;
    styleRow->addWidget(new StudioLabel(QStringLiteral("Photo style"), uiFont(12), StudioColor::dimText, inside));
    styleRow->addStretch(1);
    PopoverMenu *style = m_bindings.picker(
        styles, [weak, target] { return weak ? adjustedLook(weak->recipe(), target).style.value_or(QString()) : QString(); },
        [weak, target](const QString &value) {
            if (weak)
                weak->editLook(target, QStringLiteral("look-style"),
                               [value](Look &look) { editlab::ops::setLookStyle(look, value); });
        },
        inside);
    style->setObjectName(QStringLiteral("studio.inspector.adjust.style"));
    style->setToolTip(studioText(QStringLiteral("Photo style")));
    styleRow->addWidget(style);
    // QLayout has no addLayout, so the column is cast back to its box layout. The cast is
    // unchecked and depends on inspectorColumn installing a QVBoxLayout.
    static_cast<QVBoxLayout *>(inside->layout())->addLayout(styleRow);
    page->layout()->addWidget(effects);

    auto *lutRow = new QWidget(page);
    auto *row = new QHBoxLayout(lutRow);
    row->setContentsMargins(0, 0, 0, 0);
    TessaryButton *load = actionButton(QStringLiteral("Load .cube for the film…"), lutRow);
    load->setObjectName(QStringLiteral("studio.inspector.adjust.lut"));
    // No target is passed: the LUT belongs to the film, so the button does the same whichever item
    // is selected.
    connect(load, &QAbstractButton::clicked, this, [weak] {
        if (!weak)
            return;
        startDocumentJob(*weak, [](EditLabDocument &document) { return document.chooseFilmLUT(); });
    });
    row->addWidget(load);
    row->addStretch(1);
    auto *lut = new StudioBlock(QStringLiteral("LUT"), lutRow, page);
    lut->setObjectName(QStringLiteral("studio.inspector.adjust.block.lut"));
    page->layout()->addWidget(lut);
    return page;
}

QWidget *AdjustTab::filterItemBlock()
{
    const qsizetype index = m_target.index();
    QPointer<EditLabDocument> weak(m_document);
    QWidget *inside = inspectorColumn(this);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(new StudioLabel(QStringLiteral("Name"), uiFont(12), StudioColor::dimText, inside));
    auto *name = new QLineEdit;
    name->setObjectName(QStringLiteral("studio.inspector.adjust.name"));
    name->setFont(uiFont(13));
    name->setAccessibleName(studioText(QStringLiteral("Name")));
    // textChanged also fires when the program sets the text, so the refresh below has to block
    // signals, or showing a name would write it back as a rename.
    connect(name, &QLineEdit::textChanged, this, [weak, index](const QString &text) {
        if (weak)
            weak->renameAdjustment(text, index);
    });
    nameRow->addWidget(new InspectorField(name, 6, inside), 1);
    static_cast<QVBoxLayout *>(inside->layout())->addLayout(nameRow);
    m_bindings.onRefresh(name, [weak, index, name] {
        if (!weak)
            return;
        const auto *adjustment = editlab::items::itemAt(weak->recipe().adjustments, index);
        const QString text = adjustment ? adjustment->name.value_or(QString()) : QString();
        // Equal text is left alone because setText moves the cursor to the end and drops the
        // selection, which would disturb someone typing: each keystroke changes the document and
        // can lead to a refresh.
        if (name->text() != text) {
            const QSignalBlocker blocker(name);
            name->setText(text);
        }
    });
    // The upper end is the film's length but at least 10 seconds: a 4 s film gives 0.2 to 10, a 42
    // s film 0.2 to 42. It is computed once, when the block is built.
    auto *duration = new StudioSlider(QStringLiteral("Duration"), 0.2, std::max(m_document->totalDuration(), 10.0),
                                      std::nullopt, [](double value) { return secondsText(value); }, inside);
    duration->setObjectName(QStringLiteral("studio.inspector.adjust.duration"));
    InspectorBinding length;
    length.read = [index](const EditLabDocument &doc) {
        const auto *adjustment = editlab::items::itemAt(doc.recipe().adjustments, index);
        // The 3.0 is shown only when the index no longer names an adjustment.
        return adjustment ? adjustment->duration : 3.0;
    };
    length.write = [index](EditLabDocument &doc, double value) { doc.setAdjustmentDuration(value, index); };
    m_bindings.bind(duration, length);
    inside->layout()->addWidget(duration);
    auto *block = new StudioBlock(QStringLiteral("Filter track item"), inside, this);
    block->setObjectName(QStringLiteral("studio.inspector.adjust.block.item"));
    return block;
}

} // namespace tessary::editstudio
