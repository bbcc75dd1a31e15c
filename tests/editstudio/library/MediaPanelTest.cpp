// The library pane: its tabs and the rule for a stored tab, the media panel's filter and tiles (names, length
// badges, thumbnails), a click and the context menu's commands putting the file in the film, and a drag's data.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/preview/EditLabPreview.h"
#include "Tessary/editstudio/kit/StudioTabs.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/library/AudioPanel.h"
#include "Tessary/editstudio/library/EditStudioLibrary.h"
#include "Tessary/editstudio/library/LibraryRules.h"
#include "Tessary/editstudio/kit/StudioSpinner.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/DamagedMediaFiles.h"
#include "tests/support/DroppedFiles.h"
#include "tests/support/ListedPackages.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/PictureKindFiles.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace tessary::editstudio {
namespace {

using editlab::EditLabDocument;
using editlab::EditLabThumbnail;
using editlab::test::MediaRig;

TEST(LibraryRules, TabsFilterAndBadge)
{
    QStringList names;
    for (const LibraryTab &tab : libraryTabs())
        names.append(tab.id);
    EXPECT_EQ(names, (QStringList{"media", "audio", "text", "stickers", "effects", "transitions", "captions", "filters",
                                  "adjustment"}));
    EXPECT_EQ(libraryTabOrMedia(QStringLiteral("captions")), QStringLiteral("captions"));
    EXPECT_EQ(libraryTabOrMedia(QStringLiteral("bogus")), QStringLiteral("media"));
    EXPECT_EQ(libraryTabOrMedia(QStringLiteral("Captions")), QStringLiteral("media"));
    EXPECT_EQ(libraryTabOrMedia(QString()), QStringLiteral("media"));

    struct Case {
        const char *path;
        const char *rail;
        bool kept;
    };
    const Case cases[] = {{"/a/Beach.MOV", "video", true}, {"/a/Beach.MOV", "image", false},
                          {"/a/p.png", "image", true},     {"/a/p.png", "audio", false},
                          {"/a/s.m4a", "audio", true},     {"/a/s.m4a", "video", false},
                          {"/a/s.m4a", "project", true},   {"/a/notes.txt", "project", true},
                          {"/a/notes.txt", "video", false}};
    for (const Case &c : cases)
        EXPECT_EQ(mediaMatchesRail(QString::fromLatin1(c.path), QString::fromLatin1(c.rail)), c.kept)
            << c.path << " " << c.rail;

    const struct {
        const char *path;
        std::optional<double> duration;
        std::optional<QString> badge;
    } badges[] = {
        {"/a/Beach.mov", std::nullopt, std::nullopt},
        {"/a/Beach.mov", 0.0, std::nullopt},
        {"/a/Beach.mov", std::nan(""), std::nullopt},
        {"/a/Beach.mov", 65.3, QStringLiteral("1:05.3")},
        {"/a/s.m4a", 65.3, QStringLiteral("1:05.3")},
        // A picture has no length: the hour a still is given is none of its own.
        {"/a/p.png", 3600.0, std::nullopt},
        {"/a/photo.HEIC", 3600.0, std::nullopt},
    };
    for (const auto &row : badges)
        EXPECT_EQ(mediaBadge(QString::fromLatin1(row.path), row.duration), row.badge) << row.path;
}

struct PanelRig {
    MediaRig rig;
    std::unique_ptr<EditLabDocument> document;
    QStringList shown;
    std::unique_ptr<MediaPanel> panel;

    PanelRig()
    {
        document = rig.makeWithMedia(EditRecipe::fromProjectFile(QByteArray(R"({
            "segments": [{"file": "a.png", "end": 4}],
            "media": ["Beach.mov", "p.png", "s.m4a"]})")),
                                     rig.path(QStringLiteral("F.editlab.json")));
        document->refreshPlacements();
        panel = std::make_unique<MediaPanel>(*document, [this](const QString &path) { shown.append(path); });
        panel->resize(400, 500);
        panel->show();
        QCoreApplication::processEvents();
    }
};

TEST(MediaPanel, ShowsAFilePerTileWithItsLengthAndPictureAndFiltersByRail)
{
    PanelRig pane;
    EXPECT_TRUE(pane.panel->shown().contains(QStringLiteral("Beach.mov")));
    EXPECT_TRUE(pane.panel->shown().contains(QStringLiteral("s.m4a")));
    StudioTile *beach = pane.panel->tile(QStringLiteral("Beach.mov"));
    ASSERT_NE(beach, nullptr);
    EXPECT_TRUE(beach->badge().isEmpty()) << "no length known yet";

    // The reader's answers arrive: a length and a thumbnail.
    const QString resolved = pane.document->resolve(QStringLiteral("Beach.mov"));
    pane.document->readMedia(QStringLiteral("Beach.mov"));
    ASSERT_TRUE(test::waitUntil([&] { return pane.rig.readers->durations.contains(resolved); }));
    pane.rig.readers->durations[resolved].complete(65.3);
    QImage red(32, 18, QImage::Format_RGB32);
    red.fill(Qt::red);
    if (pane.rig.readers->thumbnails.contains(resolved))
        pane.rig.readers->thumbnails[resolved].complete(QList<EditLabThumbnail>{{0, red}});
    MediaRig::settle();
    ASSERT_TRUE(test::waitUntil([&] { return !beach->badge().isEmpty(); }));
    EXPECT_EQ(beach->badge(), QStringLiteral("1:05.3"));

    pane.panel->setRail(QStringLiteral("audio"));
    EXPECT_EQ(pane.panel->shown(), (QStringList{QStringLiteral("s.m4a")}));
    pane.panel->setRail(QStringLiteral("image"));
    EXPECT_TRUE(pane.panel->shown().contains(QStringLiteral("p.png")));
    EXPECT_FALSE(pane.panel->shown().contains(QStringLiteral("Beach.mov")));
}

TEST(MediaPanel, AClickAndTheMenuPutTheFileInTheFilmAndADragCarriesItsAddress)
{
    PanelRig pane;
    pane.document->seek(2);
    // A click on a picture: a layer at the playhead.
    const qsizetype layers = pane.document->recipe().layers.value_or(QList<EditRecipe::Layer>()).size();
    emit pane.panel->tile(QStringLiteral("p.png"))->activated();
    ASSERT_TRUE(test::waitUntil([&] {
        return pane.document->recipe().layers.value_or(QList<EditRecipe::Layer>()).size() == layers + 1;
    }));
    EXPECT_NEAR(pane.document->recipe().layers->back().at, pane.document->currentTime(), 1e-9);

    const auto texts = [&](const QString &path) {
        QStringList shown;
        for (const MediaPanel::Command &command : pane.panel->commands(path))
            shown.append(command.text);
        return shown;
    };
    EXPECT_EQ(texts(QStringLiteral("Beach.mov")),
              (QStringList{"Add to main track at the playhead", "Add as overlay (picture in picture)", QString(),
                           "Show in folder", "Remove from project"}));
    EXPECT_EQ(texts(QStringLiteral("s.m4a")), (QStringList{"Add to main track at the playhead", "Use as music bed",
                                                           QString(), "Show in folder", "Remove from project"}));
    const auto run = [&](const QString &path, const QString &text) {
        for (const MediaPanel::Command &command : pane.panel->commands(path)) {
            if (command.text == text)
                command.run();
        }
    };
    run(QStringLiteral("s.m4a"), QStringLiteral("Use as music bed"));
    ASSERT_TRUE(pane.document->recipe().music.has_value());
    EXPECT_TRUE(pane.document->recipe().music->file.endsWith(QStringLiteral("s.m4a")));
    run(QStringLiteral("Beach.mov"), QStringLiteral("Add as overlay (picture in picture)"));
    EXPECT_TRUE(pane.document->recipe().layers->back().file.endsWith(QStringLiteral("Beach.mov")));
    run(QStringLiteral("p.png"), QStringLiteral("Show in folder"));
    EXPECT_EQ(pane.shown, (QStringList{pane.document->resolve(QStringLiteral("p.png"))}));
    run(QStringLiteral("p.png"), QStringLiteral("Remove from project"));
    EXPECT_FALSE(pane.document->recipe().media.value_or(QList<QString>()).contains(QStringLiteral("p.png")));

    std::unique_ptr<QMimeData> data(pane.panel->dragData(QStringLiteral("Beach.mov")));
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().front().toLocalFile(), pane.document->resolve(QStringLiteral("Beach.mov")));
}

// Imported with the program's own readers: each file that cannot be read says so on its tile as soon as its read
// ends (no spinner left turning), with the reason in the tooltip; a HEIC picture shows its thumbnail.
namespace {

// What a tile's well shows.
QImage well(StudioTile &tile)
{
    return tile.grab(tile.wellRect()).toImage();
}

} // namespace

TEST(MediaPanel, ATileSaysWhenItsFileCannotBeReadOrIsMissingAndAHeicPictureShowsItsThumbnail)
{
    MediaRig rig;
    editlab::EditLabEnvironment environment = rig.environment(); // the file readers, not the held ones
    environment.folders = rig.folders;
    environment.chooser = rig.chooser;
    // A project whose spoken title and one clip were not moved with it.
    auto document = std::make_unique<EditLabDocument>(
        EditRecipe::fromProjectFile(
            QByteArray(R"({"segments": [], "media": ["Text to speech/Welcome to the harbour 59AC.caf", "gone.mp4"]})")),
        rig.path(QStringLiteral("F.editlab.json")), environment);
    const auto write = [&](const char *name, const QByteArray &bytes) {
        const QString path = rig.path(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    QImage red(160, 90, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString heic = testmedia::heicImage(red);
    ASSERT_FALSE(heic.isEmpty());
    QFile::copy(heic, rig.path(QStringLiteral("photo.heic")));
    // Red stills written by ffmpeg, whole or as head -c leaves their first 2 KB (half of one smaller than 4 KB).
    const QString here = QFileInfo(rig.path(QStringLiteral("F.editlab.json"))).path();
    const auto redStill = [&](const char *name) {
        return tessary::test::toolPicture(here, QString::fromLatin1(name), {}, {},
            QStringLiteral("color=red:size=160x90"));
    };
    const auto cutOf = [&](const char *name) {
        const QString whole = redStill(name);
        return tessary::test::headOf(whole, here, QStringLiteral("cut.") + QFileInfo(whole).suffix(),
            std::min<qint64>(2048, QFileInfo(whole).size() / 2));
    };
    const QByteArray tiff = tessary::test::directoryFirstTiff(64, 48, false);
    const QByteArray cutTiff = tiff.left(tiff.size() / 2);
    const struct {
        QString file;
        const char *reason; // what the tooltip says after the path; empty for a file that is read
    } files[] = {
        {write("empty.png", {}), "empty.png could not be read: the file is empty"},
        {write("text.png", "not a picture at all"), "text.png could not be read: it is not a picture"},
        {write("oversized.png", tessary::test::pngHeaderOnly(100'000, 100'000, true)),
         "oversized.png could not be read: it is too large to use (100000 × 100000)"},
        {write("text.mp4", "not a clip at all"), "text.mp4 "},
        {tessary::test::zeroedWave(QFileInfo(rig.path(QStringLiteral("zeros.wav"))).path(), QStringLiteral("zeros.wav")),
         "zeros.wav could not be read: it holds no sound that can be played."},
        {rig.path(QStringLiteral("photo.heic")), ""},
        // Pictures cut short: a decoder gives grey or black rows for what is missing, the Studio says it cannot be
        // read, for the gate's reason (a GIF cut inside its colour table states no size: no picture to the gate); a
        // whole TIFF under its short name is a still like any other.
        {write("cut.jpg", tessary::test::cutPicture("JPEG")), "cut.jpg could not be read: it is cut short"},
        {cutOf("front.gif"), "cut.gif could not be read: it is not a picture"},
        {cutOf("front.bmp"), "cut.bmp could not be read: it is cut short"},
        {write("cut.tiff", cutTiff), "cut.tiff could not be read: it is cut short"},
        {redStill("front.tif"), ""},
        {rig.path(QStringLiteral("Text to speech/Welcome to the harbour 59AC.caf")),
         "Welcome to the harbour 59AC.caf could not be found."},
        {rig.path(QStringLiteral("gone.mp4")), "gone.mp4 could not be found."},
    };
    QList<QString> paths;
    for (const auto &c : files) {
        if (QFileInfo::exists(c.file))
            paths.append(c.file);
    }
    MediaPanel panel(*document, {});
    panel.resize(400, 600);
    panel.show();
    (void)document->importMedia(paths);
    // The project's own media are read once its preview build ends (here it cannot be built).
    emit document->preview().buildFailed();
    ASSERT_TRUE(test::waitUntil([&] { return panel.shown().size() == qsizetype(std::size(files)); }));
    ASSERT_TRUE(test::waitUntil([&] {
        // The nine unreadable files, and the missing clip whose pictures could not be read either.
        return document->unreadableMedia().size() == 10 && document->missingMedia().size() == 2
            && !document->thumbnails().value(document->recipePathFor(files[5].file)).isEmpty();
    })) << document->unreadableMedia().keys().join(u' ').toStdString() << " | "
        << document->missingMedia().keys().join(u' ').toStdString();
    MediaRig::settle();

    for (const auto &c : files) {
        SCOPED_TRACE(c.file.toStdString());
        StudioTile *tile = panel.tile(document->recipePathFor(c.file));
        ASSERT_NE(tile, nullptr);
        const QList<StudioSpinner *> spinners = tile->findChildren<StudioSpinner *>();
        ASSERT_EQ(spinners.size(), 1);
        EXPECT_FALSE(spinners.front()->isVisible());
        const QStringList tip = tile->toolTip().split(u'\n');
        const QString reason = QString::fromUtf8(c.reason);
        if (reason.isEmpty()) {
            EXPECT_EQ(tip.size(), 1) << tile->toolTip().toStdString();
            // The thumbnail fills the well: red in its middle.
            const QImage shown = tile->grab().toImage();
            const QColor middle = shown.pixelColor(tile->wellRect().center() * shown.devicePixelRatio());
            EXPECT_GT(middle.red(), 200);
            EXPECT_LT(middle.green(), 60);
        } else {
            ASSERT_EQ(tip.size(), 2) << tile->toolTip().toStdString();
            EXPECT_TRUE(reason.endsWith(u' ') ? tip[1].startsWith(reason) : tip[1] == reason) << tip[1].toStdString();
            EXPECT_EQ(tile->accessibleDescription(), tip[1]);
            EXPECT_EQ(tile->badge(), QString()) << "no length for a file that cannot be read";
            // Drawn as what the tree says: the well of an unreadable file is the same whatever its kind (a sound's
            // waveform is for a sound that plays), and a missing one's says so.
            if (!reason.endsWith(QLatin1String("found.")))
                EXPECT_EQ(well(*tile), well(*panel.tile(document->recipePathFor(files[1].file))));
        }
        if (c.file.endsWith(u".heic"))
            EXPECT_EQ(tile->badge(), QString()) << "a picture has no length";
        // A missing file is first offered to be found; any other keeps its menu.
        const QList<MediaPanel::Command> commands = panel.commands(document->recipePathFor(c.file));
        ASSERT_FALSE(commands.isEmpty());
        EXPECT_EQ(commands.front().text == QStringLiteral("Find the file…"), reason.endsWith(QLatin1String("found.")));
    }
}

// Pictures of every kind the picture gate reads (PPM, PGM and PBM written by ffmpeg, XPM and ICO by Qt) are taken by
// the Import and by a drop on the panel, and show their thumbnails; the kinds it refuses (an XBM and a TGA by ffmpeg,
// an SVG) and a file of no kind the Studio takes are left out, each named on the line under Import with the gate's
// reason. A damaged JPEG and a BMP whose header states a picture too large to use are taken as tiles that say why
// in the gate's words.
TEST(MediaPanel, TheImportTakesTheKindsThePictureGateReadsAndSaysWhyItLeavesOthersOut)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\"/>\n");
    const auto littleEndian = [](quint64 value, int count) {
        QByteArray bytes;
        for (int index = 0; index < count; ++index)
            bytes.append(char((value >> (8 * index)) & 0xff));
        return bytes;
    };
    // A BMP's headers stating 100000 × 100000 at 24 bits, and nothing after them.
    const QByteArray hugeBmp = QByteArray("BM") + littleEndian(54, 4) + littleEndian(0, 4) + littleEndian(54, 4)
        + littleEndian(40, 4) + littleEndian(100000, 4) + littleEndian(100000, 4) + littleEndian(1, 2)
        + littleEndian(24, 2) + QByteArray(24, '\0');
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "chosen");
        MediaRig rig;
        editlab::EditLabEnvironment environment = rig.environment(); // the file readers, not the held ones
        environment.folders = rig.folders;
        environment.chooser = rig.chooser;
        auto document = std::make_unique<EditLabDocument>(EditRecipe{}, rig.path(QStringLiteral("F.editlab.json")),
            environment);
        const QString here = QFileInfo(rig.path(QStringLiteral("F.editlab.json"))).path();
        const auto made = [&here](const char *name, QStringList arguments = {}) {
            return tessary::test::toolPicture(here, QString::fromLatin1(name), std::move(arguments));
        };
        const auto qtWritten = [&here](const char *name, const char *format) {
            const QString path = QDir(here).filePath(QString::fromLatin1(name));
            EXPECT_TRUE(tessary::test::noiseImage(32, 32).save(path, format)) << name;
            return path;
        };
        const auto written = [&here](const char *name, const QByteArray &bytes) {
            return tessary::test::writtenTestFile(here, QString::fromLatin1(name), bytes);
        };
        const QStringList taken{made("good.ppm"), made("good.pgm", {QStringLiteral("-pix_fmt"), QStringLiteral("gray")}),
            made("good.pbm", {QStringLiteral("-pix_fmt"), QStringLiteral("monob")}), qtWritten("good.xpm", "xpm"),
            qtWritten("good.ico", "ico")};
        const struct {
            QString file;
            const char *reason;
        } tiles[] = {
            {tessary::test::damagedJpeg(here, QStringLiteral("badhuff.jpg"), tessary::test::JpegDamage::huffman),
                "badhuff.jpg could not be read: it is damaged and cannot be read"},
            {written("hugebmp.bmp", hugeBmp), "hugebmp.bmp could not be read: it is too large to use (100000 × 100000)"},
        };
        const QStringList left{made("big.xbm", {QStringLiteral("-pix_fmt"), QStringLiteral("monow")}),
            made("big.tga", {QStringLiteral("-rle"), QStringLiteral("0")}), written("logo.svg", svg.toUtf8()),
            written("notes.txt", "a line of notes\n")};
        const QString said = QStringLiteral("big.xbm: pictures of this kind are not taken here. big.tga: pictures of this "
                                            "kind are not taken here. logo.svg: pictures of this kind are not taken here. "
                                            "notes.txt is not a clip, a sound or a picture the Studio takes.");
        QStringList all = taken;
        for (const auto &tile : tiles)
            all.append(tile.file);
        all += left;
        for (const QString &file : all)
            ASSERT_TRUE(QFileInfo(file).isFile()) << file.toStdString();

        MediaPanel panel(*document, {});
        panel.resize(400, 600);
        panel.show();
        if (dropped) {
            QList<QUrl> urls;
            for (const QString &file : all)
                urls.append(QUrl::fromLocalFile(file));
            tessary::test::dropFiles(&panel, urls);
        } else {
            rig.chooser->fileListAnswers.push_back(all);
            panel.import();
        }
        ASSERT_TRUE(test::waitUntil([&] { return panel.refusalsLabel()->isVisibleTo(&panel); }));
        EXPECT_EQ(panel.refusalsLabel()->text().toStdString(), said.toStdString());
        ASSERT_TRUE(test::waitUntil([&] {
            return std::all_of(taken.begin(), taken.end(), [&](const QString &file) {
                return !document->thumbnails().value(document->recipePathFor(file)).isEmpty();
            }) && document->unreadableMedia().size() == qsizetype(std::size(tiles));
        })) << document->unreadableMedia().keys().join(u' ').toStdString();
        for (const auto &tile : tiles)
            EXPECT_EQ(document->unreadableMedia().value(document->recipePathFor(tile.file)).toStdString(), tile.reason);
        for (const QString &file : left)
            EXPECT_FALSE(document->mediaFiles().contains(document->recipePathFor(file))) << file.toStdString();
        EXPECT_EQ(document->mediaFiles().size(), taken.size() + qsizetype(std::size(tiles)));

        // An import that takes every file clears the line.
        rig.chooser->fileListAnswers.push_back(QStringList{taken.front()});
        panel.import();
        ASSERT_TRUE(test::waitUntil([&] { return !panel.refusalsLabel()->isVisibleTo(&panel); }));
    }
}

// The media panel's import button and the audio panel's "Import sound" ask the chooser for files with their own
// line (the audio panel for sounds only) and import what is chosen; a declined panel imports nothing.
TEST(MediaPanel, TheImportButtonsImportWhatIsChosenAndNothingWhenDeclined)
{
    struct Case {
        const char *button;
        const char *message;
        bool soundsOnly;
    };
    const Case cases[] = {{"studio.library.media.import", "Import media into the project", false},
                          {"studio.library.audio.import", "Choose sounds", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        MediaRig rig;
        auto document = rig.makeWithMedia(EditRecipe{}, rig.path(QStringLiteral("F.editlab.json")));
        MediaPanel media(*document, {});
        AudioPanel audio(*document);
        auto *button = (c.soundsOnly ? static_cast<QWidget &>(audio) : static_cast<QWidget &>(media))
                           .findChild<QAbstractButton *>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);

        rig.chooser->fileListAnswers.push_back(std::nullopt);
        button->click();
        ASSERT_TRUE(test::waitUntil([&] { return rig.chooser->requests.size() == 1; }));
        MediaRig::settle();
        EXPECT_TRUE(document->mediaFiles().isEmpty());
        EXPECT_EQ(rig.chooser->panels.front(), test::ScriptedFileChooser::Panel::openFiles);
        EXPECT_EQ(rig.chooser->requests.front().message, QString::fromLatin1(c.message));
        EXPECT_EQ(rig.chooser->requests.front().fileTypes.isEmpty(), !c.soundsOnly);
        EXPECT_EQ(rig.chooser->requests.front().fileTypes.contains(QStringLiteral("m4a")), c.soundsOnly);

        const QString sound = rig.path(QStringLiteral("in/Rain.m4a"));
        rig.chooser->fileListAnswers.push_back(QStringList{sound});
        button->click();
        ASSERT_TRUE(test::waitUntil([&] { return !document->mediaFiles().isEmpty(); }));
        ASSERT_EQ(document->mediaFiles().size(), 1);
        EXPECT_EQ(document->resolve(document->mediaFiles().front()), sound);
    }
}

TEST(EditStudioLibrary, ShowsTheGivenTabAndReportsAChoice)
{
    MediaRig rig;
    auto document = rig.makeWithMedia(EditRecipe{});
    QStringList chosen;
    EditStudioLibrary bogus(*document, QStringLiteral("bogus"), [&](const QString &tab) { chosen.append(tab); }, {});
    EXPECT_EQ(bogus.tab(), QStringLiteral("media"));
    EXPECT_NE(qobject_cast<MediaPanel *>(bogus.panel()), nullptr);

    EditStudioLibrary library(*document, QStringLiteral("captions"), [&](const QString &tab) { chosen.append(tab); }, {});
    library.resize(500, 400);
    library.show();
    EXPECT_EQ(library.tab(), QStringLiteral("captions"));
    EXPECT_EQ(library.panel()->objectName(), QStringLiteral("studio.library.captions"));
    // A click on the first tab shows the media panel and reports it.
    StudioTabButton *media = library.tabs()->visibleTabs().front();
    QTest::mouseClick(media, Qt::LeftButton);
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("media")}));
    EXPECT_NE(qobject_cast<MediaPanel *>(library.panel()), nullptr);
}

} // namespace
} // namespace tessary::editstudio
