// The trend sheet's views: which pictures of My work the picker lists, what a photo slot takes from a drop or a
// paste, and the sheet's form for one or two photos, one or two qualities, the rights box and a finished video.
#include "tests/tools/catalogue/CatalogueTestSupport.h"

#include "Tessary/create/home/MyWorkPicturePicker.h"
#include "Tessary/create/home/TrendPhotoSlot.h"
#include "Tessary/create/home/TrendSheet.h"
#include "Tessary/create/home/TrendSheetModel.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoroTimer>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QSignalSpy>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// The text given as id becomes the title, by which the tests tell assets apart. The real id is a
// new random one on each call, so two assets are never equal by id. A null source or local leaves
// that address empty.
GeneratedAsset asset(const char *id, MediaKind kind, const char *source, const char *local = nullptr)
{
    GeneratedAsset made;
    made.id = QUuid::createUuid();
    made.title = QString::fromLatin1(id);
    made.kind = kind;
    if (source)
        made.sourceURL = QUrl(QString::fromLatin1(source));
    if (local)
        made.localURL = QUrl::fromLocalFile(QString::fromLatin1(local));
    return made;
}

// The result is dereferenced at once, so the JSON has to describe a complete trend.
AppTrend trend(const char *json)
{
    return *AppTrend::fromJSON(JSONValue::parse(QByteArray(json)));
}

// Thumbnails of the given addresses (a solid red picture each); any other address gives none, after a turn of the
// event loop as a real load would.
MyWorkPicturePicker::Thumbnails servedThumbnails(QStringList served, QList<double> *sizes = nullptr)
{
    // A coroutine lambda reads its captures from the function object, not from its own frame, so
    // that object has to outlive each load still running. The list behind sizes belongs to the
    // caller and has to live as long.
    return [served, sizes](QUrl url, double maxPixel) -> QCoro::Task<std::optional<QImage>> {
        // Noted before the address is checked, so a load that gives no picture is counted too.
        if (sizes)
            sizes->append(maxPixel);
        // Suspends even for a served address, so no thumbnail can be in place when the picker's
        // constructor returns.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (!served.contains(url.toString()))
            co_return std::nullopt;
        QImage image(int(maxPixel), int(maxPixel), QImage::Format_RGB32);
        image.fill(Qt::red);
        co_return image;
    };
}

QStringList labelTexts(const QWidget &view)
{
    QStringList texts;
    // Finds labels at every depth, hidden ones too, so a text found here is not proof that it can
    // be seen.
    for (const QLabel *label : view.findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

} // namespace

TEST(MyWorkPicturePicker, ListsEachPictureOnceByItsHttpsOrLocalAddress)
{
    // Two of the seven stay. "same again" repeats the address of "remote", and its local file does
    // not make it a new picture; the clip and the sound are no images; "plain http" has neither an
    // https nor a local address, while "plain http, local" is kept for its file.
    const std::vector<GeneratedAsset> assets{
        asset("remote", MediaKind::image, "https://media.vemaris.com/a.png"),
        asset("same again", MediaKind::image, "https://media.vemaris.com/a.png", "/tmp/a.png"),
        asset("clip", MediaKind::video, "https://media.vemaris.com/c.mp4"),
        asset("sound", MediaKind::audio, "https://media.vemaris.com/s.mp3"),
        asset("plain http", MediaKind::image, "http://media.vemaris.com/h.png"),
        asset("plain http, local", MediaKind::image, "http://media.vemaris.com/h2.png", "/tmp/h2.png"),
        asset("nothing", MediaKind::image, nullptr),
    };
    QStringList titles;
    for (const GeneratedAsset &kept : myWorkPictures(assets))
        titles << kept.title;
    EXPECT_EQ(titles, (QStringList{"remote", "plain http, local"}));

    // No thumbnail is served, yet both rows are there: the rows come from the assets, not from the
    // loads.
    MyWorkPicturePicker picker(assets, {}, nullptr, servedThumbnails({}));
    ASSERT_EQ(picker.grid()->model()->rowCount(), 2);
    QStringList picked;
    QObject::connect(&picker, &MyWorkPicturePicker::picked, [&](const GeneratedAsset &chosen) { picked << chosen.title; });
    QSignalSpy closing(&picker, &MyWorkPicturePicker::closeRequested);
    // The signal is emitted directly, so the picker need not be shown or a mouse simulated. Row 1
    // is the second picture kept, not the second asset.
    emit picker.grid()->clicked(picker.grid()->model()->index(1, 0));
    EXPECT_EQ(picked, QStringList{QStringLiteral("plain http, local")});
    EXPECT_EQ(closing.size(), 1);

    MyWorkPicturePicker empty({asset("clip", MediaKind::video, "https://media.vemaris.com/c.mp4")}, {}, nullptr,
        servedThumbnails({}));
    EXPECT_TRUE(empty.pictures().empty());
    // The picker is never shown, so isVisible() would be false for all its children; isHidden()
    // tells what was hidden on purpose.
    EXPECT_FALSE(empty.emptyLabel()->isHidden());
    EXPECT_TRUE(empty.grid()->isHidden());
    EXPECT_EQ(empty.emptyLabel()->text(), QStringLiteral("No pictures in My work yet."));
}

TEST(MyWorkPicturePicker, RemotePicturesShowTheirThumbnailsAndAnUnreachableOneKeepsTheSymbol)
{
    const std::vector<GeneratedAsset> assets{
        asset("harbour", MediaKind::image, "https://media.vemaris.com/harbour.png"),
        asset("unreachable", MediaKind::image, "https://media.vemaris.com/gone.png"),
        asset("lighthouse", MediaKind::image, "https://media.vemaris.com/lighthouse.png"),
    };
    QList<double> sizes;
    MyWorkPicturePicker picker(assets, {}, nullptr,
        servedThumbnails({QStringLiteral("https://media.vemaris.com/harbour.png"),
                             QStringLiteral("https://media.vemaris.com/lighthouse.png")},
            &sizes));
    // The event loop has not run since the picker was made, so no load can have ended.
    EXPECT_FALSE(picker.showsThumbnail(0)) << "the symbol until the picture is in";
    // Row 1 is left out of the condition, as its thumbnail never comes and the wait would run into
    // its limit.
    ASSERT_TRUE(waitUntil([&] { return picker.showsThumbnail(0) && picker.showsThumbnail(2); }, std::chrono::seconds(5)));
    EXPECT_FALSE(picker.showsThumbnail(1));
    // Three requests at 160 px, the unreachable picture's among them.
    EXPECT_EQ(sizes, (QList<double>{160, 160, 160}));
    // What the cells draw: the thumbnail's red where it came, the symbol's ink where it did not.
    const auto centre = [&](int row) {
        // Takes the icon from the model, as a view does, so the test sees the picture itself and
        // not just the picker's word that it has one.
        const QImage drawn = picker.grid()->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>()
                                 .pixmap(QSize(110, 110)).toImage();
        return drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
    };
    EXPECT_EQ(centre(0), QColor(Qt::red));
    EXPECT_EQ(centre(2), QColor(Qt::red));
    EXPECT_NE(centre(1), QColor(Qt::red));
}

TEST(TrendPhotoSlot, TakesPictureDataAndFilesAndNothingElse)
{
    TrendPhotoSlot slot(QStringLiteral("You"));
    QSignalSpy files(&slot, &TrendPhotoSlot::fileGiven);
    QSignalSpy images(&slot, &TrendPhotoSlot::imageGiven);
    QSignalSpy pictures(&slot, &TrendPhotoSlot::pictureGiven);
    QSignalSpy refused(&slot, &TrendPhotoSlot::pasteRefused);
    // Gives two files, so a count of one shows that the second is left alone. The caller owns the
    // data and deletes it.
    const auto withURLs = [](const char *path) {
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(QString::fromLatin1(path)), QUrl::fromLocalFile(QStringLiteral("/tmp/b.png"))});
        return mime;
    };
    struct Case {
        const char *name;
        QMimeData *mime;
        // How many times each signal is expected from one take.
        int files;
        int images;   // encoded bytes, handed on as they are
        int pictures; // an in-memory picture, to be encoded
    };
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    auto *image = new QMimeData;
    image->setImageData(picture);
    auto *encoded = new QMimeData;
    encoded->setData(QStringLiteral("image/jpeg"), QByteArray("jpeg bytes"));
    auto *text = new QMimeData;
    text->setText(QStringLiteral("/tmp/face.png"));
    const std::vector<Case> cases{
        {"an in-memory picture", image, 0, 0, 1},
        {"encoded picture bytes", encoded, 0, 1, 0},
        {"a picture file, the first of three", withURLs("/tmp/face.JPG"), 1, 0, 0},
        // Any file goes on to the sheet, which judges it by its contents (never by its name).
        {"a PDF", withURLs("/tmp/paper.pdf"), 1, 0, 0},
        {"a file without an extension", withURLs("/tmp/face"), 1, 0, 0},
        {"text", text, 0, 0, 0},
    };
    for (const Case &each : cases) {
        // A spy keeps adding up, so each case starts from empty ones.
        files.clear();
        images.clear();
        pictures.clear();
        slot.take(*each.mime);
        EXPECT_EQ(files.size(), each.files) << each.name;
        EXPECT_EQ(images.size(), each.images) << each.name;
        EXPECT_EQ(pictures.size(), each.pictures) << each.name;
        delete each.mime;
    }
    files.clear();
    // The temporary unique_ptr lives to the end of the statement, so the data is still there while
    // take() runs.
    slot.take(*std::unique_ptr<QMimeData>(withURLs("/tmp/face.JPG")));
    ASSERT_EQ(files.size(), 1);
    // The path arrives with its letter case unchanged.
    EXPECT_EQ(files[0][0].toString(), QStringLiteral("/tmp/face.JPG"));
    // This spy was not cleared in the loop, so the zero covers the case with text as well: take()
    // ignores text without a signal, while a paste of text is refused aloud further down.
    EXPECT_EQ(refused.size(), 0) << "a drop or a take is no paste";

    // Ctrl+V reads the clipboard, except on a disabled slot; pasted text is refused; a disabled slot hides its
    // remove button.
    QApplication::clipboard()->setImage(picture);
    // Cleared for the last time: the count of 1 after the first paste has to be still 1 at the
    // end, when the disabled slot is sent the same keys.
    pictures.clear();
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    // Sent straight to the slot, so the test does not depend on the window having the keyboard
    // focus.
    QApplication::sendEvent(&slot, &paste);
    EXPECT_EQ(pictures.size(), 1);
    QApplication::clipboard()->setText(QStringLiteral("a lighthouse"));
    QKeyEvent pasteText(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(&slot, &pasteText);
    EXPECT_EQ(refused.size(), 1);
    // The clipboard holds a picture again, so the slot has something it would take if it were not
    // disabled.
    QApplication::clipboard()->setImage(picture);
    slot.setPhoto(QUrl(QStringLiteral("https://media.vemaris.com/a.png")));
    EXPECT_FALSE(slot.removeButton()->isHidden());
    EXPECT_EQ(slot.hintLabel()->text(), QStringLiteral("Drop or paste another to replace it"));
    slot.setInputDisabled(true);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(&slot, &again);
    EXPECT_EQ(pictures.size(), 1);
    EXPECT_TRUE(slot.removeButton()->isHidden());
    EXPECT_FALSE(slot.chooseButton()->isEnabled());
}

TEST(TrendSheet, ShowsASlotPerPhotoChipsForTwoQualitiesAndStartsOnlyWithTheRightsBox)
{
    CatalogueFixture f;
    // The server quotes 20 whatever the quality, which matches the trend's own price for 720p.
    f.answer("run_trend", R"({"cost_credits": 20, "op_id": "OP-1"})");

    // This trend names no resolutions, so the sheet has no chips and no Quality label. The model
    // is declared before the sheet built on it and is therefore destroyed after it.
    TrendSheetModel single(*f.model, trend(R"({"slug": "solo", "title": "Solo", "photos": [{"label": "You"}]})"));
    TrendSheet one(*f.model, single);
    EXPECT_EQ(one.photoSlots().size(), 1u);
    EXPECT_TRUE(one.qualityChips().empty());
    EXPECT_TRUE(labelTexts(one).contains(QStringLiteral("Your photo")));
    EXPECT_FALSE(labelTexts(one).contains(QStringLiteral("Quality")));

    TrendSheetModel duet(*f.model, trend(R"({"slug": "duet", "title": "Duet", "photos": [{"label": "You"},
        {"label": "Your friend"}], "resolutions": ["480p", "720p"], "prices": {"480p": 12, "720p": 20}})"));
    TrendSheet two(*f.model, duet);
    ASSERT_EQ(two.photoSlots().size(), 2u);
    ASSERT_EQ(two.qualityChips().size(), 2u);
    EXPECT_TRUE(labelTexts(two).contains(QStringLiteral("Your photos")));
    // No quote has been asked for yet: the 20 on the chip comes from the trend's list of prices.
    EXPECT_EQ(two.qualityChips()[1]->text(), QStringLiteral("720p\n20 cr"));
    // Without a quoted price the button names no cost.
    EXPECT_EQ(two.startButton()->text(), QStringLiteral("Make it"));
    EXPECT_FALSE(two.startButton()->isEnabled());

    duet.setPhoto(0, QUrl(QStringLiteral("https://media.vemaris.com/a.png")));
    duet.setPhoto(1, QUrl(QStringLiteral("https://media.vemaris.com/b.png")));
    // The second photo already completed the form at the first quality, so a quote may be under
    // way when the quality changes. The wait below therefore asks for a price and for no quote
    // still running.
    two.qualityChips()[1]->click();
    EXPECT_EQ(duet.resolution(), QStringLiteral("720p"));
    ASSERT_TRUE(waitUntil([&] { return duet.price().has_value() && !duet.quoting(); }));
    EXPECT_EQ(two.startButton()->text(), QStringLiteral("Make it · 20 cr"));
    // Photos and price are there; what is missing is the rights box.
    EXPECT_FALSE(two.startButton()->isEnabled());
    two.rightsBox()->click();
    EXPECT_TRUE(duet.rightsConfirmed());
    EXPECT_TRUE(two.startButton()->isEnabled());

    // The slot's remove clears the photo, and the price with it.
    emit two.photoSlots()[1]->removeRequested();
    EXPECT_FALSE(duet.photos()[1].has_value());
    EXPECT_FALSE(two.startButton()->isEnabled());
    EXPECT_EQ(two.startButton()->text(), QStringLiteral("Make it"));
}
