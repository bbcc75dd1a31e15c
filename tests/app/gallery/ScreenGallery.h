#pragma once

// The gallery of the program's screens: the program as the composition root assembles it, signed in to the seeded
// stand-in, visits every place of the view catalogue and writes one picture of each, in each appearance, with a
// contact sheet (index.html) beside them. scripts/screens.sh (`make screens`) runs it through tessary-screens.

#include "Tessary/app/ViewCatalog.h"
#include "Tessary/ui/NamedColors.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tessary {

class Program;
struct AppEnvironment;

namespace gallery {

// The name of a kind of place in picture names ("screen", "sheet", "settingsTab", ...).
[[nodiscard]] QString kindName(ViewKind kind);
[[nodiscard]] QString schemeName(ColorScheme scheme);
// The file a place's picture is written to: "<kind>-<id>.<appearance>.png".
[[nodiscard]] QString pictureFileName(ViewKind kind, const QString &id, ColorScheme scheme);

// A state of views that no catalogue place shows by itself yet (views a later screen will place), staged by the
// gallery over the program's model and pictured after the places: "scene-<id>.<appearance>.png".
struct GalleryScene {
    QString id;
    QString title;
};
[[nodiscard]] const std::vector<GalleryScene> &galleryScenes();
[[nodiscard]] QString scenePictureFileName(const QString &id, ColorScheme scheme);

// A picture that is all one colour (or empty) shows nothing.
[[nodiscard]] bool isBlank(const QImage &image);

// One picture written.
struct GalleryPicture {
    ViewKind kind; // a scene's is none of the catalogue's: see `scene`
    QString id;
    QString title;
    ColorScheme scheme;
    QString file; // the file name, in the gallery's folder
    QSize size;
    bool blank = false;
    // How the place was reached: "window" (in the main window), "sheet" (over it), "window of its own" (the chat
    // and settings windows), or "alone" (the catalogue's view on its own, for a place the window shows only in a
    // state the gallery does not stage, and every scene).
    QString staging;
    bool scene = false;
    // What a screen reader found wrong with the names of the controls on show as it was pictured (the main window
    // and every window and popover over it), one line each: the control's class, geometry and problem.
    QStringList nameFaults;
};

struct GalleryOptions {
    // Where the pictures go (made when missing).
    QString folder;
    // How long each place is given to load and draw before its picture is taken.
    std::chrono::milliseconds settle{700};
    // How long the program is given to sign in to the stand-in and load the seeded film.
    std::chrono::milliseconds readyTimeout{90000};
    // Which share of the places and scenes this run pictures, so that several runs can split the gallery: the
    // part-th of every `parts` in order (places first, then scenes), counting from 1.
    int part = 1;
    int parts = 1;
    // When set, only the places and scenes of that share whose id starts with it, or with any of its comma-separated
    // starts ("studioWindow,portrait"): a look at a few pictures.
    QString only;
};

// Whether the run with `options` pictures the place or scene at `index` of the order above (catalogue places
// 0 .. viewCatalog().size() - 1, then the scenes).
[[nodiscard]] bool picturesIndex(std::size_t index, const GalleryOptions &options);
// "K/N" with 1 <= K <= N: the part and parts of a split gallery; none for anything else.
[[nodiscard]] std::optional<std::pair<int, int>> parsePart(const QString &text);

// What went wrong while the gallery ran (the program never became ready, a picture could not be written).
class GalleryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds a program from `makeEnvironment()` in each appearance in turn (dark, then light), waits until it is
// signed in to the stand-in named by the VEMARIS_QA_* variables and holds the seeded film, writes a picture of
// every place of viewCatalog() and of every scene, and ends the program. Returns every picture written. Throws
// GalleryError.
[[nodiscard]] std::vector<GalleryPicture> runScreenGallery(const std::function<AppEnvironment()> &makeEnvironment,
    const GalleryOptions &options);

// Writes <folder>/accessibility.txt: the name faults of every picture, one line each, led by the picture's file
// (empty when every control of every place is named). Returns how many lines it wrote.
qsizetype writeNameFaults(const QString &folder, const std::vector<GalleryPicture> &pictures);

// Writes <folder>/index.html: the pictures by place, both appearances side by side, then any other pictures in the
// folder (those the views' own tests wrote there).
void writeContactSheet(const QString &folder, const std::vector<GalleryPicture> &pictures);

} // namespace gallery
} // namespace tessary
