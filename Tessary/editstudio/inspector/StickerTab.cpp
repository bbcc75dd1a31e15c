/*
 * Builds two inspector tabs, one for a single overlay and one for the film's music bed. Each
 * slider is tied to the recipe by an InspectorBinding: its read takes the stored number or a
 * fallback, and its write calls a setter of the document. Items are looked up again at every read,
 * so a refresh after the item has gone still has a value to show. Both constructors stop early and
 * leave the tab empty when the recipe lacks their item. The small helpers at the top create the
 * sliders and buttons for both tabs.
 */
#include "Tessary/editstudio/inspector/StickerTab.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/recipe/EditRecipeItems.h"
#include "Tessary/editstudio/inspector/ColourSwatch.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/inspector/InspectorPages.h"
#include "Tessary/editstudio/inspector/InspectorRules.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "Tessary/editstudio/projects/ClipTitles.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tessary::editstudio {

using editlab::EditLabDocument;
using Overlay = EditRecipe::Overlay;

namespace {

// The pointer leads into the recipe's own list, so the handlers look the overlay up at each call
// by index and never keep it. Null means there is no such overlay.
const Overlay *overlayAt(const EditLabDocument &document, qsizetype index)
{
    return editlab::items::itemAt(document.recipe().overlays, index);
}

// A slider over one number of the title, `fallback` where it holds none.
InspectorBinding overlayBinding(qsizetype index, std::optional<double> Overlay::*field, double fallback,
                                std::function<void(EditLabDocument &, double)> write)
{
    InspectorBinding binding;
    // The pointer to member lets one reader serve size, rotation and opacity. A missing overlay
    // and an unset field both give the fallback.
    binding.read = [index, field, fallback](const EditLabDocument &document) {
        const Overlay *overlay = overlayAt(document, index);
        return overlay ? (overlay->*field).value_or(fallback) : fallback;
    };
    binding.write = std::move(write);
    return binding;
}

// Adds the slider at the end of the content's layout, so the order of the calls is the order on
// screen. The content must already have its layout.
StudioSlider *addSlider(QWidget *content, const char *name, const char *object, double lower, double upper,
                        StudioSlider::Format format)
{
    auto *slider = new StudioSlider(QString::fromLatin1(name), lower, upper, std::nullopt, std::move(format), content);
    slider->setObjectName(QString::fromLatin1(object));
    content->layout()->addWidget(slider);
    return slider;
}

// The parent is passed apart from the row because the row joins the content's column only after
// its buttons have been added.
TessaryButton *addButton(QHBoxLayout *row, ButtonKind kind, const char *text, const char *object, QWidget *parent)
{
    auto *button = new TessaryButton(kind, studioText(QString::fromLatin1(text)), parent);
    button->setObjectName(QString::fromLatin1(object));
    button->setFont(uiFont(13, QFont::Medium));
    row->addWidget(button);
    return button;
}

} // namespace

StickerTab::StickerTab(EditLabDocument &document, InspectorBindings &bindings, qsizetype index, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studio.inspector.sticker"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    outer->setSpacing(0);
    const Overlay *overlay = overlayAt(document, index);
    if (!overlay)
        return;
    QPointer<EditLabDocument> weak(&document);
    // Decided once, when the tab is built. It picks the size slider's range, text and fallback and
    // whether there is a colour row, so these stay as they are for the tab's life.
    const bool symbol = overlay->symbol.has_value();
    QWidget *content = inspectorColumn(this);

    // The two kinds store size on different scales: a symbol's runs from 0.03 to 1.2 and reads as
    // percent (0.2 → "20%"), any other overlay's runs from 20 to 600 and reads as a whole number
    // (160 → "160").
    StudioSlider *size = symbol ? addSlider(content, "Size", "studio.inspector.sticker.size", 0.03, 1.2,
                                            [](double value) { return percentText(value); })
                                : addSlider(content, "Size", "studio.inspector.sticker.size", 20, 600,
                                            [](double value) { return wholeNumberText(value); });
    // The fallback must match the scale chosen above. The flag goes along to the setter, since the
    // number alone does not say which scale it is on.
    bindings.bind(size, overlayBinding(index, &Overlay::size, symbol ? 0.2 : 160,
                                       [index, symbol](EditLabDocument &doc, double value) {
                                           doc.setStickerSize(value, symbol, index);
                                       }));
    if (symbol) {
        auto *row = new QHBoxLayout;
        row->addWidget(new StudioLabel(QStringLiteral("Colour"), uiFont(12), StudioColor::dimText, content));
        row->addStretch(1);
        auto *well = new ColourWell(QStringLiteral("Colour"), 26, content);
        well->setObjectName(QStringLiteral("studio.inspector.sticker.colour"));
        connect(well, &ColourWell::colourPicked, this, [weak, index](const editlab::RGBAColor &colour) {
            if (weak)
                weak->setOverlayColor(colour, index);
        });
        // White stands in when the overlay is gone, has no colour, or recipeColour gives none, so
        // the well always has a colour to show.
        bindings.onRefresh(well, [weak, index, well] {
            const Overlay *shown = weak ? overlayAt(*weak, index) : nullptr;
            well->showColour(recipeColour(shown ? shown->color : std::nullopt).value_or(QColor(Qt::white)));
        });
        row->addWidget(well);
        static_cast<QVBoxLayout *>(content->layout())->addLayout(row);
    }
    // The text drops the fraction but the write does not: at 45.7 the slider reads "45°" while the
    // setter receives 45.7.
    StudioSlider *rotate = addSlider(content, "Rotate", "studio.inspector.sticker.rotate", -180, 180,
                                     [](double value) { return degreesText(value); });
    bindings.bind(rotate, overlayBinding(index, &Overlay::rotation, 0, [index](EditLabDocument &doc, double value) {
                      doc.setOverlayRotation(value, index);
                  }));
    StudioSlider *opacity = addSlider(content, "Opacity", "studio.inspector.sticker.opacity", 0, 1,
                                      [](double value) { return percentText(value); });
    bindings.bind(opacity, overlayBinding(index, &Overlay::opacity, 1, [index](EditLabDocument &doc, double value) {
                      doc.setOverlayOpacity(value, index);
                  }));
    // The upper end is the film's length but at least 10 s: a film of 42 s gives 42, one of 4 s
    // gives 10. It is worked out once here and does not follow later changes of the film's length.
    StudioSlider *duration = addSlider(content, "Duration", "studio.inspector.sticker.duration", 0.3,
                                       std::max(document.totalDuration(), 10.0),
                                       [](double value) { return secondsText(value); });
    // Written out by hand because duration is a plain number, while overlayBinding takes an
    // optional field. Without the overlay it reads 0.3, the slider's lower end.
    InspectorBinding length;
    length.read = [index](const EditLabDocument &doc) {
        const Overlay *shown = overlayAt(doc, index);
        return shown ? shown->duration : 0.3;
    };
    length.write = [index](EditLabDocument &doc, double value) { doc.setOverlayDuration(value, index); };
    bindings.bind(duration, length);
    auto *block = new StudioBlock(QStringLiteral("Sticker"), content, this);
    block->setObjectName(QStringLiteral("studio.inspector.sticker.block"));
    outer->addWidget(block);
}

MusicTab::MusicTab(EditLabDocument &document, InspectorBindings &bindings, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studio.inspector.music"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    outer->setSpacing(0);
    // The block's title at the end dereferences the music without asking again, so this check has
    // to come first.
    if (!document.recipe().music)
        return;
    QPointer<EditLabDocument> weak(&document);
    QWidget *content = inspectorColumn(this);
    // One row describes one slider completely: its range, the recipe field it reads, the
    // document's setter it calls, and whether its text is in decibels or seconds. Field and setter
    // must belong together, as nothing else links them.
    struct Level {
        const char *name;
        const char *object;
        double lower;
        double upper;
        std::optional<double> EditRecipe::Music::*field;
        double fallback;
        void (EditLabDocument::*write)(double);
        bool decibels;
    };
    using Music = EditRecipe::Music;
    // Each fallback lies inside its slider's range. The two decibel ranges end at 0, so these
    // sliders can only lower the level: -16 reads "-16.0 dB" and the top reads "0 dB".
    const Level levels[] = {
        {"Volume", "studio.inspector.music.volume", -40, 0, &Music::gainDB, -16, &EditLabDocument::setMusicGain, true},
        {"Ducking under speech", "studio.inspector.music.duck", -30, 0, &Music::duckDB, -12,
         &EditLabDocument::setMusicDuck, true},
        {"Fade in", "studio.inspector.music.fadeIn", 0, 10, &Music::fadeIn, 1, &EditLabDocument::setMusicFadeIn, false},
        {"Fade out", "studio.inspector.music.fadeOut", 0, 15, &Music::fadeOut, 3, &EditLabDocument::setMusicFadeOut,
         false},
    };
    for (const Level &level : levels) {
        // Both lambdas are wrapped in Format because each has a type of its own, and the
        // conditional needs one common type.
        StudioSlider *slider =
            addSlider(content, level.name, level.object, level.lower, level.upper,
                      level.decibels ? StudioSlider::Format([](double value) { return decibelText(value); })
                                     : StudioSlider::Format([](double value) { return secondsText(value); }));
        InspectorBinding binding;
        // Field and fallback are copied out of the row. The table is local to the constructor
        // while the binding is used afterwards, so capturing the row by reference would leave it
        // dangling.
        binding.read = [field = level.field, fallback = level.fallback](const EditLabDocument &doc) {
            return doc.recipe().music ? ((*doc.recipe().music).*field).value_or(fallback) : fallback;
        };
        binding.write = [write = level.write](EditLabDocument &doc, double value) { (doc.*write)(value); };
        bindings.bind(slider, binding);
    }

    auto *row = new QHBoxLayout;
    TessaryButton *mark = addButton(row, ButtonKind::secondary, "Mark the beats", "studio.inspector.music.markBeats", content);
    // The file is read from the recipe at the click, so music replaced since the tab was built is
    // the one whose beats are marked.
    connect(mark, &QAbstractButton::clicked, this, [weak] {
        // The bed starts the film and repeats to its end.
        if (weak && weak->recipe().music)
            weak->markBeats(weak->recipe().music->file, true, 0, 0);
    });
    TessaryButton *clear = addButton(row, ButtonKind::quiet, "Clear markers", "studio.inspector.music.clearMarkers", content);
    connect(clear, &QAbstractButton::clicked, this, [weak] {
        if (weak)
            weak->clearMarkers();
    });
    row->addStretch(1);
    static_cast<QVBoxLayout *>(content->layout())->addLayout(row);
    auto *removeRow = new QHBoxLayout;
    TessaryButton *remove = addButton(removeRow, ButtonKind::secondary, "Remove music", "studio.inspector.music.remove",
                                      content);
    // Nothing on the tab is changed here. Until it is replaced, its sliders read their fallbacks,
    // as the recipe no longer holds music.
    connect(remove, &QAbstractButton::clicked, this, [weak] {
        if (weak)
            weak->removeMusic();
    });
    removeRow->addStretch(1);
    static_cast<QVBoxLayout *>(content->layout())->addLayout(removeRow);
    // The button shows only while the recipe holds markers. The test is whether the list is
    // present, so one that is present but empty still counts.
    bindings.onRefresh(clear, [weak, clear] {
        if (weak)
            clear->setVisible(weak->recipe().markers.has_value());
    });

    // The title is made from the music file once, at construction; no refresh handler updates it.
    auto *block = new StudioBlock(clipTitle(document, document.recipe().music->file), content, this);
    block->setObjectName(QStringLiteral("studio.inspector.music.block"));
    outer->addWidget(block);
}

} // namespace tessary::editstudio
