#pragma once

#include "Tessary/editlab/film/FilmInterchange.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tessary::editlab {

class EditLabDocument;

// The main track handed to other video editors: an FCPXML document where the person chooses, and beside it
// "<name> Media" holding one copy of each clip. Only the main track's clips travel (stills stay behind).
struct InterchangeExport {
    // Lower-case extensions of the stills the export leaves out.
    [[nodiscard]] static bool isStill(const QString &mediaPath);

    // Whether two files hold the same bytes: the same size, the same SHA-256 over their first and last MiB (a quick
    // way to tell most different files apart), then the whole contents compared piece by piece up to the first
    // difference. Blocking: a worker thread.
    [[nodiscard]] static bool sameContent(const QString &first, const QString &second);

    // The copy of `source` in `mediaFolder`: an existing file of its name when it holds the same content, else a new
    // copy under its name, or "<name> 2.<ext>", "<name> 3.<ext>"… when that name holds another file. Copies
    // stream through a temporary file that is renamed once complete. Throws EditLabError::exportError when the
    // source cannot be read or the copy cannot be written. Blocking: a worker thread.
    [[nodiscard]] static QString mediaCopy(const QString &source, const QString &mediaFolder);

    // The clip facts of a copy: its name without extension, its path, length, frame rate and size (1920 × 1080 at
    // 30 for a file without pictures) and whether it has sound. Throws EditLabError::media when it cannot be read.
    [[nodiscard]] static FilmInterchange::Clip probedClip(const QString &copy);

    // The name the export proposes and writes into the document: the film's title, else the project's name
    // without ".editlab".
    [[nodiscard]] static QString projectName(const EditLabDocument &document);

    // The export command: asks the document's chooser where to save (an .fcpxml file), copies the clips off the
    // GUI thread, writes the document atomically and gives its path; none when the panel was cancelled (nothing is
    // written). Throws EditLabError::exportError "Nothing to export." (before any panel) when the main track has no
    // clip, and the file system's and the media layer's failures as EditLabError; copies made before a failure stay.
    static QCoro::Task<std::optional<QString>> exportInterchange(EditLabDocument &document);
};

} // namespace tessary::editlab
