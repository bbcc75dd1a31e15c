#pragma once

#include <QString>

namespace tessary::editlab {

// `<cache root>/render`: where renders keep the picture-only film and the mix while they run. The cache root is the
// person's alone, and this folder is made owner-only (0700) too.
[[nodiscard]] QString renderScratchRoot();

// One render's scratch folder: `<root>/<id>/`, owner-only, locked (flock) for as long as the object lives, so that
// another render or a launch can tell it from what a killed render left. Making one first removes every folder under
// `root` whose render is gone and any other file left there, and before such a folder the partial film it names (see
// notePartialFilm). The folder and everything in it are removed when the object goes, however the render ended.
// Throws EditLabError::exportError when the folder cannot be made.
class RenderScratch final {
public:
    explicit RenderScratch(const QString &root);
    ~RenderScratch();
    RenderScratch(const RenderScratch &) = delete;
    RenderScratch &operator=(const RenderScratch &) = delete;

    // The render's id (a UUID without braces): it also names the render's partial film beside the output.
    [[nodiscard]] const QString &id() const { return m_id; }
    [[nodiscard]] const QString &folder() const { return m_folder; }
    [[nodiscard]] QString filePath(const QString &name) const;
    // Notes in the folder the partial film this render is about to make (partialFilmPath of its id), wherever the
    // film goes, so that whoever removes the folder of a killed render removes that film too. Throws
    // EditLabError::exportError when the note cannot be written.
    void notePartialFilm(const QString &partial) const;

private:
    QString m_id;
    QString m_folder;
    int m_lock = -1;
};

// Removes what renders that are gone left under `root`: folders no running render holds (with the partial films they
// name) and loose files. Renders that run keep theirs. Nothing happens when `root` does not exist. For the program's
// launch (a render does it itself).
void removeStaleRenderScratch(const QString &root);

// The partial film of the render `id` beside `destination`: `.<name>.<id>.part.mp4`, hidden, still ".mp4" for the
// muxer.
[[nodiscard]] QString partialFilmPath(const QString &destination, const QString &id);

} // namespace tessary::editlab
