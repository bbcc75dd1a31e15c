#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace tessary {

class StoryboardProjects;

// --- The final video panel's rules, without a screen

// What the panel shows: the finished film's card whenever there is a film (also while the snapshot still says
// it is exporting), the export card while exporting without one, else nothing.
enum class FinalVideoPanelState { empty, film, exporting };
[[nodiscard]] FinalVideoPanelState finalVideoPanelState(const std::optional<QUrl> &url, bool exporting);

// What the panel is made from, as the web layout fills it from the open storyboard.
struct FinalVideoInputs {
    StoryboardProject project;
    std::optional<QUrl> url;
    bool exporting = false;
    qint64 sceneCount = 0;
    QString title;
    std::optional<QUrl> posterImage;
    std::optional<QUrl> posterClip;

    bool operator==(const FinalVideoInputs &) const = default;
};
// The inputs of the open storyboard: the final film of its snapshot, exporting when the snapshot's status is
// "exporting" in any case, its scene count, its title, and the picture and clip of its first scene. None without
// an open project.
[[nodiscard]] std::optional<FinalVideoInputs> finalVideoInputs(const StoryboardProjects &projects);

// Whether an address has the scheme (in any case) "https".
[[nodiscard]] bool isHTTPSAddress(const QUrl &url);
// Whether an address may be handed to the desktop's browser: http or https with a host.
[[nodiscard]] bool opensInDesktopBrowser(const QUrl &url);

// The longest film the music tool takes whole, in seconds.
inline constexpr double kSoundtrackWholeFilmLimit = 241;

// How "Make a soundtrack" hands the film over. A film of at most 241 s, or whose length is not known (not finite,
// the probe failed), goes whole; a longer one goes as the https pictures of the scenes in the film (only a scene
// whose card field "in_film" is the Boolean false is left out), in scene order; with no such picture, nothing goes
// and the note is shown.
struct SoundtrackRoute {
    enum class Kind { wholeFilm, frames, note };
    Kind kind = Kind::wholeFilm;
    std::vector<QUrl> frames;

    bool operator==(const SoundtrackRoute &) const = default;
};
[[nodiscard]] SoundtrackRoute soundtrackRoute(double duration, const std::vector<StoryboardScene> &scenes);
// The note of a long film without pictures to send.
[[nodiscard]] QString soundtrackNoteText(const QString &language);

// The soundtrack button shows when the music tool's input schema is an object whose "properties" object holds
// "video_url", and the film is on https.
[[nodiscard]] bool soundtrackButtonShown(const std::optional<MCPTool> &musicTool, const QUrl &film);

// A web tool's page for the film: the project page with its path replaced by `path`, its query only the item
// "videoUrl" (the film's whole address, encoded), its fragment dropped; scheme, host and port stay. None when the
// page is not http(s) with a host, the film is not https, or the result is not a valid address.
[[nodiscard]] std::optional<QUrl> filmWebLink(const QUrl &projectPage, const QString &path, const QUrl &film);

inline constexpr char kSubtitlesPath[] = "/create/subtitles";
inline constexpr char kDubPath[] = "/create/audio/dub";

// The links row: shown only for a project page that may be opened (http or https); publish opens the page itself,
// subtitles and dub their web tools when those can be built.
struct FinalVideoLinks {
    QUrl publish;
    std::optional<QUrl> subtitles;
    std::optional<QUrl> dub;

    bool operator==(const FinalVideoLinks &) const = default;
};
[[nodiscard]] std::optional<FinalVideoLinks> finalVideoLinks(const std::optional<QUrl> &projectPage, const QUrl &film);

// --- The export's state, as the film's project_settings resource reports it

struct ExportMetadata {
    std::optional<QString> step;
    std::optional<qint64> current;
    std::optional<qint64> total;
    std::optional<QString> failure; // trimmed, never empty

    bool operator==(const ExportMetadata &) const = default;
};

// A member read as text: a string as it is, a number in its plain form, a Boolean as "true" or "false"; anything
// else is absent.
[[nodiscard]] std::optional<QString> exportText(const JSONValue *value);
// A member read as a whole number: a number truncated toward zero, or a string that is all a decimal number ("3",
// "3.9"; not " 3", not "0x3"), truncated; absent for anything else and for a value that is not finite or lies
// outside the 64-bit range.
[[nodiscard]] std::optional<qint64> exportInteger(const JSONValue *value);
// The fields of the resource's "metadata" object, else of the resource object itself; none of a resource that is
// not an object.
[[nodiscard]] ExportMetadata readExportMetadata(const JSONValue &resource);

// The progress row of the export card: the ring with its counter while pictures are animated (both counts known,
// a total above 0), else the spinner with the step's title.
struct ExportCardFace {
    bool ring = false;
    qint64 current = 0;
    qint64 total = 0;
    QString title;
    QString counter; // "3/8" in the ring; empty with the spinner
    double fraction = 0; // the ring's trimmed part, 0…1

    bool operator==(const ExportCardFace &) const = default;
};
[[nodiscard]] ExportCardFace exportCardFace(const std::optional<QString> &step, std::optional<qint64> current,
    std::optional<qint64> total, const QString &language = QStringLiteral("en"));
// "Stitching <n> scenes together. This usually takes 20-40 seconds."
[[nodiscard]] QString exportDurationNote(qint64 sceneCount, const QString &language = QStringLiteral("en"));

} // namespace tessary
