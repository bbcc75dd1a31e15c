#pragma once

#include "Tessary/editlab/render/TitleRenderer.h"

namespace tessary::editlab {

// Stickers drawn from the program's own symbol set (the names the interface's symbol map knows): the glyph in the
// sticker's colour, a square of the point size in pixels; emoji stickers from the interface's colour emoji face.
// Installed for the command line's films and for the Studio's preview and export alike, so a sticker looks the same
// in all three. Any thread.
class SymbolSetImages final : public SymbolImages {
public:
    [[nodiscard]] std::optional<QImage> draw(const QString &name, const RGBAColor &color, double pointSize) override;
    [[nodiscard]] QString emojiFamily() const override;
};

} // namespace tessary::editlab
