#pragma once

#include <QList>

namespace tessary::editlab {
class EditLabDocument;
class PreviewFrameSink;
} // namespace tessary::editlab

namespace tessary::editstudio {

// What the Studio's views read of the document's preview engine beyond the preview interface the document drives.
// The music bed's gain per 0.1 s window of the film in the active preview session; empty without music, before the
// curve is found, or when the document's preview is not the engine (a program without one, a test's fake).
[[nodiscard]] QList<double> previewDuckCurve(const editlab::EditLabDocument &document);
// Where the engine delivers the frames the player paints; none when the document's preview is not the engine (the
// player then shows its black stage).
[[nodiscard]] editlab::PreviewFrameSink *previewFrameSink(const editlab::EditLabDocument &document);

} // namespace tessary::editstudio
