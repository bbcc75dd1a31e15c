#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace tessary::editlab {

// A film as an FCPXML 1.10 document, the interchange format professional editing programs import: every media file
// an asset with its format, every kept window of a scene a clip on the sequence's spine, end to end; a scene with
// one window and several takes an audition of its takes; a scene's dialogue lines markers on its clip; every take a
// clip of the event. The writer builds text only: it reads no file and cannot fail.
struct FilmInterchange {
    // One media file as probed by the export.
    struct Clip {
        QString name;
        // Absolute path of the file.
        QString file;
        double duration = 0;
        double fps = 0;
        int width = 0;
        int height = 0;
        bool hasAudio = false;

        bool operator==(const Clip &) const = default;
    };

    struct Line {
        QString speaker;
        QString text;

        bool operator==(const Line &) const = default;
    };

    struct Scene {
        // Kept with the scene, never written.
        int number = 0;
        QString title;
        // The first take is the one in use.
        QList<Clip> takes;
        // Pieces of the takes kept, in seconds.
        QList<StoryboardCut> windows;
        QList<Line> lines;

        bool operator==(const Scene &) const = default;
    };

    // A frame's length as a fraction: 1001/24000, 1001/30000, 1001/60000 for the drop rates (within 0.01), else
    // 1/n for the nearest whole rate n, at least 1.
    [[nodiscard]] static std::pair<qint64, qint64> frameDuration(double fps);
    // "0s" for no frames, else the unreduced fraction of the frames' length ("48048/24000s").
    [[nodiscard]] static QString timeText(qint64 frames, std::pair<qint64, qint64> frameDuration);
    // Text as the document shows it: & < > " as entities, a line feed or carriage return as a space, every other
    // character XML 1.0 does not allow (controls other than tab, lone surrogates, U+FFFE, U+FFFF) dropped.
    [[nodiscard]] static QString escaped(const QString &text);

    // The document of the film `title` with its scenes; the empty text when there is no scene or the first has no
    // take. Pure; any thread.
    [[nodiscard]] static QString fcpxmlDocument(const QString &title, const QList<Scene> &scenes);

    // The interchange scenes of a recipe's main track, with the probed clip of each segment's media path (segments
    // whose path the table lacks are left out): consecutive pieces of one film scene from the same file make one
    // scene of several windows; every other segment is a scene of its own, titled "Scene <n>".
    [[nodiscard]] static QList<Scene> interchangeScenes(const EditRecipe &recipe, const QHash<QString, Clip> &clips);
};

} // namespace tessary::editlab
