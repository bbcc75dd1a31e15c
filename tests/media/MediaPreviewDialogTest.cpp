/*
 * Follows a preview from the guess at a file's kind, through the functions that read it, to the
 * dialog that shows it. The readers are called directly on files made in a temporary folder, and
 * dialogs are opened on such files as well. Content arrives after a dialog is made, so a test
 * waits for isReady() before it looks at what is shown. A dialog from MediaPreviewDialog::show
 * deletes itself once closed and is watched through a QPointer, while one built on the stack
 * belongs to the test. PDF pages are drawn by a helper program whose path the tests pass in.
 */
#include "Tessary/media/MediaPreviewDialog.h"
#include "Tessary/ui/Appearance.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImageWriter>
#include <QThreadPool>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace tessary;

namespace {

// The macro comes from the build and must expand to a string literal, as QStringLiteral works at
// compile time.
const QString kHelper = QStringLiteral(TESSARY_PDFTEXT_PROGRAM);

// The bytes are flushed when `file` is destroyed on return, so a caller can read the path at once.
// EXPECT is used because ASSERT cannot leave a function that returns a value.
QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A document of `pages` A5 pages, each with a line of text and a dark band.
QString writePdf(const QTemporaryDir &folder, const QString &name, int pages)
{
    const QString path = folder.filePath(name);
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    // At 72 dots per inch one painter unit is one point. An A5 page is about 420 points wide, so
    // the 300-point band covers most of it.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        // The writer already stands on its first page, so a new one is begun only from the second
        // round on. Otherwise the document would open with a blank page.
        if (page > 0)
            writer.newPage();
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 18));
        painter.drawText(QPointF(40, 60), QStringLiteral("Harbour at dusk, page %1").arg(page + 1));
        painter.fillRect(QRectF(40, 100, 300, 80), QColor(20, 40, 90));
    }
    // Ending the painter finishes the document, and this must happen while the writer still
    // exists.
    painter.end();
    return path;
}

// More than one colour: something was drawn.
bool isDrawn(const QImage &picture)
{
    // Samples every fourth pixel in both directions, which keeps repeated calls from waitUntil
    // cheap. A null picture has no rows and gives false.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 4) {
        for (int x = 0; x < picture.width(); x += 4) {
            colours.insert(picture.pixel(x, y));
            // The third distinct colour settles it. The blended edges of drawn text supply such
            // shades quickly.
            if (colours.size() > 2)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(MediaPreviewDialog, KindsByContentAndOnlyForRegularFiles)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("pipe.txt"));
    // Opening a pipe to read normally blocks until a writer comes, so a kind check that simply
    // opened it would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // `file` is the answer expected from filePreviewKind and `media` the one from
    // mediaPreviewKind, which accepts only the picture among these cases. No value means that
    // there is no preview.
    const struct {
        QString path;
        std::optional<MediaPreviewKind> file;
        std::optional<MediaPreviewKind> media;
    } cases[] = {
        {writePdf(folder, QStringLiteral("notes.pdf"), 1), MediaPreviewKind::pdf, std::nullopt},
        // A PDF by its first bytes, whatever its name says.
        {writeFile(folder, QStringLiteral("notes"), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n"),
            MediaPreviewKind::pdf, std::nullopt},
        {writeFile(folder, QStringLiteral("readme.txt"), "Harbour\n"), MediaPreviewKind::text, std::nullopt},
        {writeFile(folder, QStringLiteral("scene.json"), "{\"a\": 1}\n"), MediaPreviewKind::text, std::nullopt},
        {writeFile(folder, QStringLiteral("launch.desktop"), "[Desktop Entry]\nExec=true\n"), MediaPreviewKind::text,
            std::nullopt},
        {writeFile(folder, QStringLiteral("dot.png"),
             QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010806000000")),
            MediaPreviewKind::picture, MediaPreviewKind::picture},
        {writeFile(folder, QStringLiteral("blob"), QByteArray::fromHex("00ff13fe7f00aa55c3")), std::nullopt,
            std::nullopt},
        {fifo, std::nullopt, std::nullopt},
        {folder.path(), std::nullopt, std::nullopt},
        {folder.filePath(QStringLiteral("missing.txt")), std::nullopt, std::nullopt},
        {QString(), std::nullopt, std::nullopt},
    };
    for (const auto &each : cases) {
        EXPECT_EQ(filePreviewKind(each.path), each.file) << each.path.toStdString();
        EXPECT_EQ(mediaPreviewKind(each.path), each.media) << each.path.toStdString();
    }
}

TEST(MediaPreviewDialog, TextIsTheFirst400000BytesWithoutACutCharacter)
{
    QTemporaryDir folder;
    // "é" takes two bytes: the 400,000th byte is the first half of one.
    QByteArray bytes(399999, 'a');
    bytes += "\xc3\xa9\xc3\xa9 tail";
    const QString path = writeFile(folder, QStringLiteral("long.txt"), bytes);
    const std::optional<QString> text = readPreviewText(path);
    ASSERT_TRUE(text);
    // The odd half of "é" is dropped. Decoding it would add a replacement character and make the
    // length 400,000.
    EXPECT_EQ(text->size(), 399999);
    EXPECT_FALSE(text->contains(QChar::ReplacementCharacter));

    // Short text and invalid bytes inside it.
    const std::optional<QString> broken = readPreviewText(writeFile(folder, QStringLiteral("b.txt"), "ok \xff end"));
    ASSERT_TRUE(broken);
    EXPECT_EQ(*broken, QStringLiteral("ok \uFFFD end"));
    // An empty file gives an empty text, which differs from no value: a missing optional would not
    // compare equal to QString().
    EXPECT_EQ(readPreviewText(writeFile(folder, QStringLiteral("empty.txt"), {})), QString());

    // A FIFO is never waited on, a folder is not read.
    const QString fifo = folder.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(readPreviewText(fifo));
    EXPECT_FALSE(readPreviewText(folder.path()));
}

TEST(MediaPreviewDialog, PdfPagesAreDrawnByTheHelper)
{
    QTemporaryDir folder;
    const PdfPreview three = readPdfPreview(writePdf(folder, QStringLiteral("five.pdf"), 5), kHelper, 400);
    ASSERT_FALSE(three.pages.isNull());
    EXPECT_EQ(three.pages.width(), 400);
    // Three A5 pages (148 × 210 mm) at 400 px wide, 16 px apart; the other two are left out.
    const int page = qRound(400 * 210.0 / 148.0);
    // One page is 400 × 210 / 148 = 567.6, rounded to 568, so the strip is 3 × 568 + 2 × 16 = 1736
    // pixels high. The margin of 4 absorbs rounding page by page.
    EXPECT_NEAR(three.pages.height(), 3 * page + 2 * 16, 4);
    EXPECT_TRUE(isDrawn(three.pages));

    // What the helper cannot read gives nothing, and so does a helper that is not there.
    const QString damaged = writeFile(folder, QStringLiteral("damaged.pdf"), "%PDF-1.4\n1 0 obj <<\n");
    // The first bytes alone make this a PDF by kind, so the failure has to be caught in the
    // reading and not in the choice of kind.
    const PdfPreview nothing = readPdfPreview(damaged, kHelper, 400);
    EXPECT_TRUE(nothing.pages.isNull());
    EXPECT_TRUE(nothing.firstLine.isEmpty());
    // five.pdf was read successfully above, so the null result here comes from the helper's path
    // alone.
    EXPECT_TRUE(readPdfPreview(folder.filePath(QStringLiteral("five.pdf")), folder.filePath(QStringLiteral("none")), 400)
                    .pages.isNull());
}

TEST(MediaPreviewDialog, ShowsTextAndPdfThenUnbindsWhenClosed)
{
    QTemporaryDir folder;
    const QString text = writeFile(folder, QStringLiteral("script.sh"), "#!/bin/sh\necho 'Harbour at dusk'\n");
    const QString document = writePdf(folder, QStringLiteral("notes.pdf"), 2);
    for (const QString &path : {text, document}) {
        // No kind is passed: show() finds it from the file, which the checks on kind() below rely
        // on.
        MediaPreviewDialog *dialog = MediaPreviewDialog::show(path, nullptr, {kHelper});
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("preview.dialog"));
        ASSERT_TRUE(test::waitUntil([&] { return dialog->isReady(); }));
        if (path == text) {
            EXPECT_EQ(dialog->kind(), MediaPreviewKind::text);
            const auto *view = dialog->findChild<QPlainTextEdit *>();
            ASSERT_TRUE(view);
            EXPECT_TRUE(view->isReadOnly());
            EXPECT_EQ(view->toPlainText(), QStringLiteral("#!/bin/sh\necho 'Harbour at dusk'\n"));
        } else {
            EXPECT_EQ(dialog->kind(), MediaPreviewKind::pdf);
        }
        // Drawn once its layout has run (a loaded machine may take a few turns to get there).
        EXPECT_TRUE(test::waitUntil([&] { return isDrawn(dialog->grab().toImage()); }));
        test::saveUiScreenshot(*dialog, path == text ? QStringLiteral("PreviewDialog-text") : QStringLiteral("PreviewDialog-pdf"));
        // Must be taken before close(): the raw pointer may dangle afterwards, while a QPointer
        // turns null when its object is deleted.
        const QPointer<MediaPreviewDialog> alive(dialog);
        dialog->close();
        // Closing unbinds the file and, as it was opened, deletes the dialog.
        EXPECT_TRUE(alive.isNull() || alive->path().isEmpty());
        // Gives the deletion up to two seconds to finish before the next file's dialog is opened.
        test::waitUntil([&] { return alive.isNull(); }, std::chrono::seconds(2));
    }
}

TEST(MediaPreviewDialog, ADocumentThatCannotBeReadSaysSo)
{
    QTemporaryDir folder;
    const QString damaged = writeFile(folder, QStringLiteral("damaged.pdf"), "%PDF-1.4\n1 0 obj <<\n");
    // Here the kind is given and not looked up, and the dialog lives on the stack, so it is still
    // there to be questioned after it is closed.
    MediaPreviewDialog dialog(damaged, MediaPreviewKind::pdf, nullptr, {kHelper});
    // A failed read also ends in the ready state. Ready means that the reading is over, not that
    // there is something to show.
    ASSERT_TRUE(test::waitUntil([&] { return dialog.isReady(); }));
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("This document cannot be shown."))) << texts.join(u'|').toStdString();
    // Closing through done() must unbind the file just as close() does.
    dialog.done(QDialog::Rejected);
    EXPECT_TRUE(dialog.path().isEmpty());
}

namespace {

// For a JPEG the transformation is stored as an orientation tag beside the pixels, which stay as
// they were. A reader has to apply it to show the picture upright.
QString writePicture(const QTemporaryDir &folder, const QString &name, const QImage &picture, const char *format,
    QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone)
{
    const QString path = folder.filePath(name);
    QImageWriter writer(path, format);
    writer.setTransformation(transformation);
    EXPECT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
    return path;
}

// A picture whose top half is red and bottom half blue, so a turned copy shows which way it stands.
QImage halves(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, size.width(), size.height() / 2), Qt::red);
    // The lower part takes the remaining rows and not a second half, so an odd height leaves no
    // row unpainted: 5 rows become 2 red and 3 blue. The new image starts with undefined pixels.
    painter.fillRect(QRect(0, size.height() / 2, size.width(), size.height() - size.height() / 2), Qt::blue);
    return picture;
}

// findChildren goes through all descendants, so labels inside nested layouts and containers are
// found too.
QStringList labelTexts(const QWidget &widget)
{
    QStringList texts;
    for (const QLabel *label : widget.findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

} // namespace

TEST(MediaPreviewDialog, PicturesAreDecodedOffTheMainThreadAtThePreviewSize)
{
    QTemporaryDir folder;
    // A 4096 × 4096 picture of two flat halves compresses to a few kilobytes.
    const QString large = writePicture(folder, QStringLiteral("large.png"), halves(QSize(4096, 4096)), "png");
    const QString wide = writePicture(folder, QStringLiteral("wide.jpg"), halves(QSize(1600, 400)), "jpeg");
    // Stored 400 × 200 with the tag "turn 90° clockwise": upright it stands 200 × 400, red on the right.
    const QString turned = writePicture(folder, QStringLiteral("turned.jpg"), halves(QSize(400, 200)), "jpeg",
        QImageIOHandler::TransformationRotate90);
    QByteArray cut;
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // 120 bytes keep the PNG signature and size header but cut the data short, so the file
        // still looks like a picture and fails only in decoding.
        cut = file.readAll().left(120);
    }
    const QString truncated = writeFile(folder, QStringLiteral("truncated.png"), cut);
    const QString notAPicture = writeFile(folder, QStringLiteral("words.png"), "not a picture at all\n");
    // A photograph as a phone keeps it (heif-enc), and one smaller than the window. The preview reads them as
    // every still is read, and opens them from the file alone.
    const QString heic = testmedia::heicImage(halves(QSize(1600, 1200)));
    const QString smallHeic = testmedia::heicImage(halves(QSize(320, 240)));
    ASSERT_FALSE(heic.isEmpty() || smallHeic.isEmpty());
    const QString photo = folder.filePath(QStringLiteral("IMG_0042.HEIC"));
    // The copy gives the photograph an extension in capitals, which show() below must accept as a
    // picture.
    ASSERT_TRUE(QFile::copy(heic, photo));
    {
        MediaPreviewDialog *opened = MediaPreviewDialog::show(photo, nullptr);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->kind(), MediaPreviewKind::picture);
        opened->done(QDialog::Rejected);
    }

    // Pictures are fitted into 720 × 480 with their proportions kept, and are never enlarged. 1600
    // × 400 is limited by its width (factor 0.45, giving 720 × 180), 1600 × 1200 by its height
    // (factor 0.4, giving 640 × 480), while 200 × 400 and 320 × 240 already fit and stay as they
    // are.
    const struct {
        QString path;
        QSize shown; // empty: the cannot-be-read text
    } cases[] = {
        {large, QSize(480, 480)},
        {wide, QSize(720, 180)},
        {turned, QSize(200, 400)},
        {photo, QSize(640, 480)},
        {smallHeic, QSize(320, 240)},
        {truncated, QSize()},
        {notAPicture, QSize()},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.path.toStdString());
        MediaPreviewDialog dialog(each.path, MediaPreviewKind::picture, nullptr);
        // Nothing was decoded while the dialog was made: it opens on its loading line.
        EXPECT_FALSE(dialog.isReady());
        EXPECT_TRUE(labelTexts(dialog).contains(QStringLiteral("Reading…")));
        ASSERT_TRUE(test::waitUntil([&] { return dialog.isReady(); }, std::chrono::seconds(20)));
        // The same file read directly at the preview bounds; the picture in the dialog must have
        // the same size, or the failure text must stand in its place.
        const QImage picture = readPreviewPicture(each.path, QSize(720, 480));
        if (each.shown.isEmpty()) {
            EXPECT_TRUE(picture.isNull());
            EXPECT_TRUE(labelTexts(dialog).contains(QStringLiteral("This file cannot be read.")))
                << labelTexts(dialog).join(u'|').toStdString();
            continue;
        }
        EXPECT_EQ(picture.size(), each.shown);
        // Stays null when no label holds a picture, and the size check below then fails.
        QPixmap shown;
        for (const QLabel *label : dialog.findChildren<QLabel *>()) {
            if (!label->pixmap().isNull())
                shown = label->pixmap();
        }
        EXPECT_EQ(shown.size(), each.shown);
        if (each.path == turned) {
            const QImage upright = shown.toImage();
            // A clockwise turn brings the red top to the right and the blue bottom to the left.
            // The samples lie 10 pixels inside the edges, and the test is "above 200" because JPEG
            // does not keep colours exactly.
            EXPECT_GT(qRed(upright.pixel(upright.width() - 10, upright.height() / 2)), 200);
            EXPECT_GT(qBlue(upright.pixel(10, upright.height() / 2)), 200);
        }
        if (each.path == photo) {
            // Its own pixels: red above, blue below.
            const QImage drawn = shown.toImage();
            EXPECT_GT(qRed(drawn.pixel(drawn.width() / 2, 10)), 200);
            EXPECT_GT(qBlue(drawn.pixel(drawn.width() / 2, drawn.height() - 10)), 200);
        }
    }
}

TEST(MediaPreviewDialog, APictureClosedBeforeItIsDecodedIsDropped)
{
    QTemporaryDir folder;
    // The size matters: decoding 4096 × 4096 pixels takes long enough that close() is likely to
    // come first.
    const QString large = writePicture(folder, QStringLiteral("large.png"), halves(QSize(4096, 4096)), "png");
    for (int round = 0; round < 5; ++round) {
        MediaPreviewDialog *dialog = MediaPreviewDialog::show(large, nullptr);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->kind(), MediaPreviewKind::picture);
        const QPointer<MediaPreviewDialog> alive(dialog);
        dialog->close();
        // The dialog must go away without waiting for its picture, and each round is finished
        // before the next one starts.
        EXPECT_TRUE(test::waitUntil([&] { return alive.isNull(); }, std::chrono::seconds(5)));
    }
    // The decodes still on their way find no dialog; the pool ends them without a crash.
    QThreadPool::globalInstance()->waitForDone();
    // Delivers what the decodes queued for the main thread, which is the moment a result could
    // meet a deleted dialog. Run before the wait, it could miss the late ones.
    QCoreApplication::processEvents();
}

TEST(MediaPreviewDialog, PictureInBothAppearances)
{
    QTemporaryDir folder;
    const QString path = writePicture(folder, QStringLiteral("harbour.jpg"), halves(QSize(1800, 1200)), "jpeg");
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        // Set before the dialog is built, so that the dialog takes its colours from this scheme
        // from the start.
        Appearance::instance().setColorScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral(".dark") : QStringLiteral(".light");
        MediaPreviewDialog dialog(path, MediaPreviewKind::picture, nullptr);
        // Taken before the wait on purpose: this shot shows the loading line, and the one after
        // the wait shows the picture.
        test::saveUiScreenshot(dialog, QStringLiteral("PreviewDialog-pictureLoading") + suffix);
        ASSERT_TRUE(test::waitUntil([&] { return dialog.isReady(); }, std::chrono::seconds(20)));
        test::saveUiScreenshot(dialog, QStringLiteral("PreviewDialog-picture") + suffix);
    }
    // The appearance is one object for the whole process, so the scheme is put to dark for the
    // tests that follow.
    Appearance::instance().setColorScheme(ColorScheme::dark);
}
