#pragma once

#include <QFont>
#include <QStringList>

namespace tessary {

// The application's face (several weights), the wordmark's face and the face of monospaced texts; all three are
// bundled with the program.
inline constexpr char kInterfaceFontFamily[] = "Inter";
inline constexpr char kWordmarkFontFamily[] = "League Spartan";
inline constexpr char kMonospaceFontFamily[] = "DejaVu Sans Mono";
// The system's colour emoji face (Debian's fonts-noto-color-emoji).
inline constexpr char kEmojiFontFamily[] = "Noto Color Emoji";

// Makes the bundled font files available to this process, once; later calls do nothing. A file that cannot be
// registered is skipped (views then fall back to the platform's face). Returns the families registered so far.
QStringList registerBundledFonts();

// The interface face at `px` device-independent pixels (the point size is px × 0.75, so 96 dpi gives px pixels).
[[nodiscard]] QFont uiFont(qreal px, QFont::Weight weight = QFont::Normal);
// Another bundled family at `px` pixels.
[[nodiscard]] QFont bundledFont(const char *family, qreal px, QFont::Weight weight = QFont::Normal);
[[nodiscard]] QFont monospaceFont(qreal px, QFont::Weight weight = QFont::Normal);
// The face for emoji drawn on their own (a sticker's tile): the system's colour emoji face first, so that faces the
// text fonts also draw (in black outline) come in colour, then the interface face.
[[nodiscard]] QFont emojiFont(qreal px);

} // namespace tessary
