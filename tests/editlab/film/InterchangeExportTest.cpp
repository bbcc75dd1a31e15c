// The interchange export on clips the test media kit makes: the save panel's request, the "<name> Media" folder,
// copies made once and never confused (a differing file of the same name gets a numbered copy, the same content
// shares one), stills left out, a cancelled panel or a track without clips writing nothing, every document valid
// against our schema and consistent, and a large copy streamed.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editlab/film/InterchangeExport.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "tests/editlab/film/FcpxmlChecks.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

namespace tessary::editlab {
namespace {

// Runs whole exports on real files in a temporary folder and checks what is on the disk
// afterwards. ExportRig lays out a "Project" folder, builds documents whose segments name files in
// it, and gives them a scripted file chooser whose answer decides the target or a cancel.
// runExport then drives the export to its end, and the tests read the written document and the
// media folder beside it. Several tests export more than once to one place, so the order of the
// runs matters: what an earlier run left there is part of the next one's input. The last test
// calls the copying step directly and measures its memory.
struct ExportRig {
    // Removed with its contents when the rig goes, so paths taken from it are good only while the
    // rig lives.
    QTemporaryDir folder;
    // Shared with the environment of each document, so a test can change the answer, or read the
    // requests, after the document is built.
    std::shared_ptr<test::ScriptedFileChooser> chooser = std::make_shared<test::ScriptedFileChooser>();

    QString path(const QString &relative) const { return QDir(folder.path()).filePath(relative); }

    // The ASSERT leaves only this helper. The test itself goes on, with the failure recorded.
    // QFile::copy does not overwrite, so each relative path can be placed once.
    void place(const QString &from, const QString &relative) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        ASSERT_TRUE(QFile::copy(from, path(relative))) << relative.toStdString();
    }

    // The files are relative to the "Project" folder, where the document's path lies. The document
    // itself is not written there; the name serves for its path and for the suggested export name.
    std::unique_ptr<EditLabDocument> document(const QStringList &files, const QString &name = QStringLiteral("Trip"))
    {
        EditRecipe recipe;
        for (const QString &file : files) {
            EditRecipe::Segment segment;
            segment.file = file;
            recipe.segments.append(segment);
        }
        EditLabEnvironment environment = EditLabEnvironment::standard();
        environment.chooser = chooser;
        // No preview: the export never plays.
        environment.makePreview = {};
        // The save panel is expected to start here, so the tests do not depend on the user's own
        // folder.
        environment.moviesFolder = path(QStringLiteral("Movies"));
        return std::make_unique<EditLabDocument>(recipe, path(QStringLiteral("Project/") + name + QStringLiteral(".editlab.json")),
                                                 environment);
    }
};

std::optional<QString> runExport(EditLabDocument &document)
{
    // nullopt means that the panel was cancelled. An EditLabError passes through to the caller,
    // which the tests of failing exports rely on.
    return test::run(InterchangeExport::exportInterchange(document));
}

QString readText(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty text, so the checks for names in it fail.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

ino_t inodeOf(const QString &path)
{
    // Equal inodes before and after a run show that the copy was left in place and not replaced by
    // a new file with the same content.
    struct stat facts {};
    return ::stat(QFile::encodeName(path).constData(), &facts) == 0 ? facts.st_ino : 0;
}

TEST(InterchangeExport, CopiesEachClipOnceBesideTheDocument)
{
    ExportRig rig;
    const QString first = testmedia::codedFrames(30, 1.0, true);
    const QString second = testmedia::codedFrames(25, 2.0, false);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    // Two different clips named beach.mp4, a third copy of the first one's content, and a still.
    rig.place(first, QStringLiteral("Project/one/beach.mp4"));
    rig.place(second, QStringLiteral("Project/two/beach.mp4"));
    rig.place(first, QStringLiteral("Project/three/beach.mp4"));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(rig.path(QStringLiteral("Project/still.png"))));
    // Five segments from three clips and a still. The first clip is used twice and its content a
    // third time through "three", so one copy has to serve three segments.
    auto document = rig.document({QStringLiteral("one/beach.mp4"), QStringLiteral("still.png"),
                                  QStringLiteral("two/beach.mp4"), QStringLiteral("three/beach.mp4"),
                                  QStringLiteral("one/beach.mp4")});
    QDir().mkpath(rig.path(QStringLiteral("Out")));
    const QString target = rig.path(QStringLiteral("Out/cut1.fcpxml"));
    // The standing answer holds for later panels too, until a test changes it.
    rig.chooser->standing = target;

    EXPECT_EQ(runExport(*document), target);
    ASSERT_EQ(rig.chooser->requests.size(), 1);
    EXPECT_EQ(rig.chooser->panels.front(), test::ScriptedFileChooser::Panel::save);
    EXPECT_EQ(rig.chooser->requests[0].fileTypes, QStringList{QStringLiteral("fcpxml")});
    EXPECT_EQ(rig.chooser->requests[0].suggestedName, QStringLiteral("Trip.fcpxml"));
    EXPECT_EQ(rig.chooser->requests[0].startFolder, rig.path(QStringLiteral("Movies")));

    // The folder is named after the chosen file, "cut1", and not after the document, "Trip".
    const QDir media(rig.path(QStringLiteral("Out/cut1 Media")));
    // Hidden files are listed as well, so a part-written copy left behind would show. "beach 2"
    // comes first only through sorting; the checks below show that the first clip got the plain
    // name.
    EXPECT_EQ(media.entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("beach 2.mp4"), QStringLiteral("beach.mp4")}));
    EXPECT_TRUE(InterchangeExport::sameContent(media.filePath(QStringLiteral("beach.mp4")), first));
    EXPECT_TRUE(InterchangeExport::sameContent(media.filePath(QStringLiteral("beach 2.mp4")), second));

    const QString text = readText(target);
    EXPECT_EQ(test::xmllintProblems(target, true), QStringList());
    EXPECT_EQ(test::structuralProblems(text), QStringList());
    // Four clips of the main track (the still left out); the third is the first one's content.
    EXPECT_EQ(test::spineClipNames(text),
              (QStringList{"Scene 1", "Scene 2", "Scene 3", "Scene 4"}));
    // One asset for each copy, not for each segment: "one", "three" and the second use of "one"
    // share the first, and "two" has the other.
    EXPECT_EQ(text.count(QStringLiteral("<asset ")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("name=\"beach 2\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("<event name=\"Trip\">")));

    // Again into the same place: nothing is copied, the document is rewritten.
    const ino_t copied = inodeOf(media.filePath(QStringLiteral("beach.mp4")));
    const ino_t numbered = inodeOf(media.filePath(QStringLiteral("beach 2.mp4")));
    // Without the old document, finding one after the next run proves that it was written again.
    QFile::remove(target);
    // From here on the film's title replaces the document's file name, both as the suggested name
    // and as the project name in the export.
    document->setFilmTitle(QStringLiteral("Harbour"));
    EXPECT_EQ(runExport(*document), target);
    EXPECT_EQ(rig.chooser->requests.last().suggestedName, QStringLiteral("Harbour.fcpxml"));
    EXPECT_EQ(media.entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_EQ(inodeOf(media.filePath(QStringLiteral("beach.mp4"))), copied);
    EXPECT_EQ(inodeOf(media.filePath(QStringLiteral("beach 2.mp4"))), numbered);
    EXPECT_TRUE(readText(target).contains(QStringLiteral("<project name=\"Harbour\">")));
    EXPECT_EQ(test::xmllintProblems(target, true), QStringList());
    EXPECT_EQ(test::structuralProblems(readText(target)), QStringList());
}

// `clip` with a "free" box of 3 MiB after it, which readers of the file skip; `middle` is the box's middle byte.
bool paddedClip(const QString &clip, const QString &path, char middle)
{
    QFile from(clip);
    QFile to(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly))
        return false;
    const qint64 boxSize = 3LL * 1024 * 1024;
    // A box starts with its size as four big-endian bytes, the header included, followed by a
    // four-letter type. Filling the whole 3 MiB first leaves only those eight bytes and the middle
    // one to set.
    QByteArray box(qsizetype(boxSize), '\0');
    qToBigEndian(quint32(boxSize), box.data());
    std::memcpy(box.data() + 4, "free", 4);
    // About 1.5 MiB from either end of the box, so comparing only the size and the ends of two
    // files would not find the difference.
    box[qsizetype(boxSize / 2)] = middle;
    return to.write(from.readAll()) > 0 && to.write(box) == boxSize;
}

TEST(InterchangeExport, AClipOfTheSameSizeAndEndsButOtherMiddleGetsACopyOfItsOwn)
{
    ExportRig rig;
    const QString clip = testmedia::codedFrames(30, 1.0, true);
    ASSERT_FALSE(clip.isEmpty());
    // Two takes that differ in one byte in the middle, and a third identical to the first.
    ASSERT_TRUE(paddedClip(clip, rig.path(QStringLiteral("Project/one/take.mp4")), 'a'));
    ASSERT_TRUE(paddedClip(clip, rig.path(QStringLiteral("Project/two/take.mp4")), 'b'));
    ASSERT_TRUE(paddedClip(clip, rig.path(QStringLiteral("Project/three/take.mp4")), 'a'));
    QDir().mkpath(rig.path(QStringLiteral("Out")));
    const QString target = rig.path(QStringLiteral("Out/cut.fcpxml"));
    rig.chooser->standing = target;
    const QDir media(rig.path(QStringLiteral("Out/cut Media")));

    // Each export uses a document of its own but the same target, so the media folder carries over
    // from one run to the next.
    auto first = rig.document({QStringLiteral("one/take.mp4")});
    ASSERT_EQ(runExport(*first), target);
    ASSERT_EQ(media.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("take.mp4")});
    EXPECT_FALSE(InterchangeExport::sameContent(rig.path(QStringLiteral("Project/two/take.mp4")),
                                                media.filePath(QStringLiteral("take.mp4"))));

    auto second = rig.document({QStringLiteral("two/take.mp4")});
    ASSERT_EQ(runExport(*second), target);
    // The plain name was taken by other content, so this clip gets the numbered one and the first
    // copy stays.
    EXPECT_EQ(media.entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("take 2.mp4"), QStringLiteral("take.mp4")}));
    EXPECT_TRUE(InterchangeExport::sameContent(media.filePath(QStringLiteral("take 2.mp4")),
                                               rig.path(QStringLiteral("Project/two/take.mp4"))));
    QString text = readText(target);
    EXPECT_TRUE(text.contains(QStringLiteral("name=\"take 2\""))) << text.toStdString();
    // The document is written anew for each export. It names only the clip of this track, although
    // "take.mp4" is still in the folder.
    EXPECT_FALSE(text.contains(QStringLiteral("name=\"take\"")));
    EXPECT_EQ(test::structuralProblems(text), QStringList());

    // The identical file shares the first copy: nothing more is written.
    const ino_t copied = inodeOf(media.filePath(QStringLiteral("take.mp4")));
    auto third = rig.document({QStringLiteral("three/take.mp4")});
    ASSERT_EQ(runExport(*third), target);
    EXPECT_EQ(media.entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_EQ(inodeOf(media.filePath(QStringLiteral("take.mp4"))), copied);
    text = readText(target);
    // The clip was found to match the copy under the plain name, so the export refers to that one
    // and not to the newer "take 2".
    EXPECT_TRUE(text.contains(QStringLiteral("name=\"take\""))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("name=\"take 2\"")));
}

TEST(InterchangeExport, ACancelledPanelOrATrackWithoutClipsWritesNothing)
{
    ExportRig rig;
    const QString clip = testmedia::codedFrames(30, 1.0, true);
    ASSERT_FALSE(clip.isEmpty());
    rig.place(clip, QStringLiteral("Project/a.mp4"));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(rig.path(QStringLiteral("Project/still.jpg"))));
    auto document = rig.document({QStringLiteral("a.mp4")});
    QDir().mkpath(rig.path(QStringLiteral("Out")));
    // The answer of a cancelled panel.
    rig.chooser->standing = std::nullopt;
    EXPECT_EQ(runExport(*document), std::nullopt);
    EXPECT_EQ(rig.chooser->requests.size(), 1);
    // Checks for the media folder as well as the document: neither may be made before a target is
    // chosen.
    EXPECT_TRUE(QDir(rig.path(QStringLiteral("Out"))).isEmpty());

    auto stills = rig.document({QStringLiteral("still.jpg")}, QStringLiteral("Stills"));
    // A valid answer is ready, so that nothing but the lack of clips can stop this export.
    rig.chooser->standing = rig.path(QStringLiteral("Out/stills.fcpxml"));
    // Caught by hand because the message is checked too. Reaching ADD_FAILURE means that nothing
    // was thrown.
    try {
        runExport(*stills);
        ADD_FAILURE() << "a track of stills exported";
    } catch (const EditLabError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Nothing to export."));
    }
    // No panel was shown and nothing written.
    EXPECT_EQ(rig.chooser->requests.size(), 1);
    EXPECT_TRUE(QDir(rig.path(QStringLiteral("Out"))).isEmpty());

    // A clip that is not there ends the export with the error; no document is written.
    auto missing = rig.document({QStringLiteral("gone.mp4")}, QStringLiteral("Missing"));
    try {
        runExport(*missing);
        ADD_FAILURE() << "a missing clip exported";
    } catch (const EditLabError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("gone.mp4"))) << error.message().toStdString();
    }
    // The chooser still answers with this path, so a document for the missing clip would have been
    // written here.
    EXPECT_FALSE(QFileInfo::exists(rig.path(QStringLiteral("Out/stills.fcpxml"))));
}

TEST(InterchangeExport, StillsAreKnownByTheirExtension)
{
    for (const char *still : {"a.png", "b.JPG", "c.jpeg", "d.heic", "e.gif", "f.tiff", "g.webp", "h.bmp", "i.tif", "j.TIF"})
        EXPECT_TRUE(InterchangeExport::isStill(QString::fromUtf8(still))) << still;
    // Only the last extension counts, so "c.png.mp4" is a clip, and "png" without a dot is a name
    // and not an extension.
    for (const char *clip : {"a.mp4", "b.mov", "png", "c.png.mp4", "d"})
        EXPECT_FALSE(InterchangeExport::isStill(QString::fromUtf8(clip))) << clip;
}

// Resident and peak resident memory of this process, in bytes.
qint64 statusBytes(const char *field)
{
    // Linux lists the process's memory here, one field to a line, in kB.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The field is passed with its colon. From "VmRSS:   1234 kB" the number 1234 is left, and
        // times 1024 it gives 1263616 bytes. -1 means that the field could not be read.
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

TEST(InterchangeExport, ALargeClipIsCopiedInPieces)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("large.mp4"));
    {
        // The block closes the file, so its content is written out before the copy starts.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        // Growing the file adds zeros without 200 MiB of data passing through the test. The marks
        // at the start and end differ, so a copy that lost its tail would not compare equal.
        ASSERT_TRUE(file.resize(200LL * 1024 * 1024));
        file.seek(file.size() - 4096);
        file.write(QByteArray(4096, 'y'));
    }
    const QString media = folder.filePath(QStringLiteral("Media"));
    ASSERT_TRUE(QDir().mkpath(media));
    // Peak resident memory counted from here.
    {
        // Writing 5 here resets the peak. Otherwise it would still hold the highest use of the
        // tests that ran before. The block closes the file, which sends the byte on before memory
        // is read.
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
            GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    }
    const qint64 before = statusBytes("VmRSS:");
    const QString copy = InterchangeExport::mediaCopy(source, media);
    // Read straight after the copy, so that the comparison below does not add to the peak.
    const qint64 peak = statusBytes("VmHWM:");
    EXPECT_EQ(copy, QDir(media).filePath(QStringLiteral("large.mp4")));
    EXPECT_EQ(QFileInfo(copy).size(), 200LL * 1024 * 1024);
    EXPECT_TRUE(InterchangeExport::sameContent(source, copy));
    // The bound is far below the clip's 200 MiB, so reading the whole file into memory would break
    // it, while copying in pieces leaves plenty of room.
    EXPECT_LT(peak - before, 64LL * 1024 * 1024) << "before " << before << ", peak " << peak;
    // Only the finished copy is there.
    EXPECT_EQ(QDir(media).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("large.mp4")});
}

} // namespace
} // namespace tessary::editlab
