/*
 * Shows the film's background as a row of swatches and a colour well, and writes a press or pick
 * to the document. The presses do not mark a swatch themselves: the refresh callback reads the
 * recipe and sets the ring and the well from it, so changes made elsewhere show up too.
 */
#include "Tessary/editstudio/inspector/BackgroundPicker.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/inspector/ColourSwatch.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/kit/StudioColors.h"

#include <QHBoxLayout>
#include <QPointer>

namespace tessary::editstudio {

// These strings are both what a press stores and what the refresh compares with, so changing one
// affects both.
const QStringList &BackgroundPicker::swatchValues()
{
    static const QStringList values = {QStringLiteral("#000000"), QStringLiteral("#FFFFFF"), QStringLiteral("#1C1C22"),
                                       QStringLiteral("#FF6F61"), QStringLiteral("#2C6BED"), QStringLiteral("blur")};
    return values;
}

BackgroundPicker::BackgroundPicker(editlab::EditLabDocument &document, InspectorBindings &bindings, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studio.inspector.background"));
    QPointer<editlab::EditLabDocument> weak(&document);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QList<ColourSwatch *> swatches;
    for (const QString &value : swatchValues()) {
        auto *swatch = new ColourSwatch(value, 26, this);
        swatch->setObjectName(QStringLiteral("studio.inspector.background.") + value);
        swatch->setFaintRing(true);
        // "blur" is not a colour, so this swatch gets a symbol, and its tooltip doubles as the
        // accessible name.
        if (value == u"blur") {
            swatch->setSymbol(QStringLiteral("drop.fill"));
            swatch->setToolTip(studioText(QStringLiteral("Blurred copy of the clip")));
            swatch->setAccessibleName(swatch->toolTip());
        }
        connect(swatch, &QAbstractButton::clicked, this, [weak, value] {
            if (weak)
                weak->setBackground(value);
        });
        row->addWidget(swatch);
        swatches.append(swatch);
    }
    auto *well = new ColourWell(QStringLiteral("Background colour"), 26, this);
    well->setObjectName(QStringLiteral("studio.inspector.background.well"));
    connect(well, &ColourWell::colourPicked, this, [weak](const editlab::RGBAColor &colour) {
        if (weak)
            weak->setBackgroundColor(colour);
    });
    row->addWidget(well);
    row->addStretch(1);
    bindings.onRefresh(this, [weak, swatches, well] {
        if (!weak)
            return;
        const std::optional<QString> &background = weak->recipe().background;
        const QString shown = background.value_or(QStringLiteral("#000000"));
        for (ColourSwatch *swatch : swatches)
            swatch->setChecked(swatch->value() == shown);
        // The well gets the optional itself, not the black fallback used for the swatches.
        well->showColour(recipeColour(background));
    });
}

} // namespace tessary::editstudio
