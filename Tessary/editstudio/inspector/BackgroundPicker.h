#pragma once

#include <QWidget>

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class ColourSwatch;
class ColourWell;
class InspectorBindings;

// What fills the frame behind a picture that does not cover it: five colour swatches, a blurred copy of the clip and
// a colour well, in one row. The swatch of the film's background is ringed (black where it has none); a swatch press
// is one step of its own, the well's picks coalesce under "bg". Main thread.
class BackgroundPicker final : public QWidget {
    Q_OBJECT

public:
    BackgroundPicker(editlab::EditLabDocument &document, InspectorBindings &bindings, QWidget *parent = nullptr);

    // The swatches' values in their order: "#000000", "#FFFFFF", "#1C1C22", "#FF6F61", "#2C6BED", "blur".
    [[nodiscard]] static const QStringList &swatchValues();
};

} // namespace tessary::editstudio
