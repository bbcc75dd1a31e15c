#pragma once

#include <QString>

namespace tessary::editlab {
class EditLabDocument;
} // namespace tessary::editlab

namespace tessary::editstudio {

// The name the Studio shows for a media path as the recipe stores it. In a project linked to a film, the film's
// downloads are named by their scene: "scene-<n>-…" reads "Scene <n> · <film title>" (or "Scene <n>" without a
// title; the document's film title wins over the recipe's), "voice-<n>-…" reads "Narration <n>". Every other file,
// and every file of a project not linked to a film, is shown by its file name.
[[nodiscard]] QString clipTitle(const editlab::EditLabDocument &document, const QString &path);

} // namespace tessary::editstudio
