#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

// One project file found on disk. Two records of the same path are the same project in lists.
struct EditStudioProject {
    // The project's `.editlab.json` file, as it was reached.
    QString path;
    // The recipe's title, else the file name without ".editlab.json".
    QString name;
    // The file's modification date; the distant past when it cannot be read.
    QDateTime modified;
    // The film the project was made from; none for a project not linked to a film.
    std::optional<QString> storyboard;
    // The file of the first main-track segment, resolved against the project's folder, and that segment's start.
    std::optional<QString> firstClip;
    double firstStart = 0;
    // The file could not be read as a project: it is listed by its file name, without length or poster.
    bool unreadable = false;

    bool operator==(const EditStudioProject &) const = default;
};

// The file name ending of a project.
inline constexpr char kProjectFileSuffix[] = ".editlab.json";

// The date that sorts after every real one (a project whose date cannot be read).
[[nodiscard]] QDateTime distantPast();

// Where to look for projects. Blocking file reads: for a worker thread.
struct ProjectScanPlaces {
    // The recent project files, newest first.
    QStringList recents;
    // The Studio folder of film copies (projects one folder level below it count); none when it cannot be had.
    std::optional<QString> studioFolder;
    // The projects folder the person chose (its own files only, no subfolder); none when none is chosen.
    std::optional<QString> projectsFolder;
    // The home folder, for media paths starting with "~".
    QString homeFolder;
};

// The project record of one file; an unreadable or undecodable file gives a record marked unreadable.
[[nodiscard]] EditStudioProject readStudioProject(const QString &path, const QString &homeFolder);

// Records by path, reused while the file keeps its modification date and size, shared between threads: a scan then
// reads only the files that changed.
class StudioRecordCache final {
public:
    [[nodiscard]] std::optional<EditStudioProject> find(const QString &path, const QDateTime &modified,
                                                        qint64 size) const;
    void store(const EditStudioProject &project, qint64 size);

private:
    struct Entry {
        EditStudioProject project;
        qint64 size = 0;
    };
    mutable QMutex m_lock;
    QHash<QString, Entry> m_entries;
};

// Every project of the places, newest first: recents, then film copies, then the projects folder, each file once by
// its canonical path (the first road wins). Records of equal dates keep the order they were found in. A folder that
// cannot be listed contributes nothing. With a cache, files unchanged since they were last read are not read again.
[[nodiscard]] QList<EditStudioProject> scanStudioProjects(const ProjectScanPlaces &places,
                                                          StudioRecordCache *cache = nullptr);

// The length in seconds of a media file; none when it cannot be read (it then counts 0 s).
using MediaDuration = std::function<std::optional<double>(const QString &path)>;
// The media layer's probe.
[[nodiscard]] std::optional<double> probedMediaDuration(const QString &path);

// Whether a file is opened as a movie (mp4, mov, m4v, qt, any case); everything else is a still or a sound.
[[nodiscard]] bool isStudioClipFile(const QString &path);

// The running length of a recipe's main track: each segment's trimmed span of its source divided by its speed
// (clamped to 0.1...8, 1 when absent), never negative. A movie's source length comes from `duration` (once per file);
// any other file's is the segment's end, else 3 s. Transitions, layers, overlays and sounds do not count. None for a
// recipe without segments.
[[nodiscard]] std::optional<double> measureRecipe(const EditRecipe &recipe, const QString &recipeFolder,
                                                  const QString &homeFolder, const MediaDuration &duration);
// The same for a project file; none when the file cannot be read or has no segment.
[[nodiscard]] std::optional<double> measureStudioProject(const QString &path, const QString &homeFolder,
                                                         const MediaDuration &duration);

// Lengths by project path and modification date, shared between threads. The lock is held only around the table,
// never while measuring: two threads may measure one project at once and store the same value.
class StudioLengthCache final {
public:
    // The cached length when the project's date is the one measured; otherwise measures, and stores a result.
    [[nodiscard]] std::optional<double> length(const EditStudioProject &project, const QString &homeFolder,
                                               const MediaDuration &duration);

private:
    struct Entry {
        QDateTime modified;
        double length = 0;
    };
    QMutex m_lock;
    QHash<QString, Entry> m_entries;
};

// The longest side of a poster.
inline constexpr int kPosterSide = 480;
// The key of a poster: the clip's path, "|" and the start in the shortest text that reads back the same ("0.0",
// "2.5").
[[nodiscard]] QString studioPosterKey(const QString &clip, double start);
// A clip's frame 0.1 s after `start`, upright and within 480 × 480; a still's picture within 480 × 480 (upright by
// its orientation tag). None when no picture can be had.
[[nodiscard]] std::optional<QImage> grabStudioPoster(const QString &clip, double start);

// Posters by key, shared between threads, up to a total picture size (64 MB unless told); the least recently used go
// first. Failures are not remembered.
class StudioPosterCache final {
public:
    static constexpr qsizetype kDefaultCostLimit = qsizetype(64) * 1024 * 1024;

    explicit StudioPosterCache(qsizetype costLimit = kDefaultCostLimit);

    // The cached poster, else a fresh grab (stored when one came back).
    using Grab = std::function<std::optional<QImage>(const QString &clip, double start)>;
    [[nodiscard]] std::optional<QImage> poster(const QString &clip, double start, const Grab &grab = grabStudioPoster);
    [[nodiscard]] bool contains(const QString &clip, double start) const;

private:
    mutable QMutex m_lock;
    QCache<QString, QImage> m_posters;
};

// How long ago a date was, in the language's words ("3 minutes ago", "yesterday"); a date after `now` reads as now.
[[nodiscard]] QString relativeDateText(const QDateTime &date, const QDateTime &now, const QString &language);

// Copies the project beside itself as "<name> copy.editlab.json" (then " copy 2", " copy 3"...), titled "<name> copy"
// and no longer linked to its film; every other field, media paths included, is kept. Gives the new file's path.
// Throws EditRecipeError when the project cannot be read or the copy cannot be written; the project's own file is
// never touched.
QString duplicateStudioProject(const EditStudioProject &project);

// The name a clip file is shown by in a project, from its recipe and film title (ClipTitles.h names the files of an
// open document the same way): in a project linked to a film, "scene-<n>-…" reads "Scene <n> · <film title>"
// ("Scene <n>" without a title) and "voice-<n>-…" reads "Narration <n>"; every other file, and every file of a project
// not linked to a film, reads as its file name. The film title is the one given, else the recipe's title.
[[nodiscard]] QString clipTitle(const EditRecipe &recipe, const std::optional<QString> &filmTitle,
                                const QString &mediaPath);

} // namespace tessary::editstudio
