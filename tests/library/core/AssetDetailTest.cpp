// The rules of a piece's detail sheet: the name a save proposes, which address the download fetches and which one
// the third button acts on, the facts, and which addresses may be revealed or opened at all.
#include "Tessary/library/core/AssetDetail.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tessary;

namespace {

// Leaves localURL and downloadURL untouched, so sourceURL is the one address set here and a test
// that needs the others adds them itself. The title is read as UTF-8, and "" gives an empty title.
// The creation time is fixed, so the facts do not depend on the day the test runs.
GeneratedAsset piece(MediaKind kind, const char *title, std::optional<QUrl> source = std::nullopt)
{
    GeneratedAsset asset;
    asset.kind = kind;
    asset.title = QString::fromUtf8(title);
    asset.sourceURL = std::move(source);
    asset.providerName = QStringLiteral("Vemaris");
    asset.createdAt = QDateTime(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC);
    return asset;
}

} // namespace

TEST(AssetDetail, TheSuggestedNameCleansTheTitleAndTakesTheAddressesOrTheKindsExtension)
{
    struct Case {
        GeneratedAsset asset;
        const char *name;
    };
    const std::vector<Case> cases{
        {piece(MediaKind::image, "a/b:c", QUrl(QStringLiteral("https://media.example/x"))), "a-b-c.png"},
        {piece(MediaKind::video, ""), ".mp4"},
        {piece(MediaKind::audio, "Theme"), "Theme.mp3"},
        {piece(MediaKind::unknown, "Thing"), "Thing.bin"},
        {piece(MediaKind::image, "Dusk", QUrl(QStringLiteral("https://media.example/dusk.JPG"))), "Dusk.JPG"},
    };
    for (const Case &each : cases)
        EXPECT_EQ(AssetDetail::suggestedName(each.asset), QString::fromUtf8(each.name)) << each.name;
}

TEST(AssetDetail, TheDownloadAndTheThirdButtonTakeTheirAddressesInTheirOwnOrder)
{
    // With three different addresses on one piece, each function has to show its first choice: the
    // download takes downloadURL, the third button sourceURL, the preview localURL.
    GeneratedAsset all = piece(MediaKind::image, "All", QUrl(QStringLiteral("https://site.example/p/1")));
    all.downloadURL = QUrl(QStringLiteral("https://media.example/1.png"));
    all.localURL = QUrl::fromLocalFile(QStringLiteral("/tmp/1.png"));
    EXPECT_EQ(AssetDetail::mediaURL(all), all.downloadURL);
    EXPECT_EQ(AssetDetail::revealURL(all), all.sourceURL);
    EXPECT_EQ(AssetDetail::previewURL(all), all.localURL);
    // With the local file as the one address, both the download and the third button fall back to
    // it.
    GeneratedAsset local = piece(MediaKind::image, "Local");
    local.localURL = QUrl::fromLocalFile(QStringLiteral("/tmp/2.png"));
    EXPECT_EQ(AssetDetail::mediaURL(local), local.localURL);
    EXPECT_EQ(AssetDetail::revealURL(local), local.localURL);
    // A download address alone serves the download but gives the third button nothing to act on.
    GeneratedAsset onlyDownload = piece(MediaKind::video, "Clip");
    onlyDownload.downloadURL = QUrl(QStringLiteral("https://media.example/3.mp4"));
    EXPECT_EQ(AssetDetail::revealURL(onlyDownload), std::nullopt);
    EXPECT_EQ(AssetDetail::previewURL(onlyDownload), std::nullopt) << "the preview never uses the download address";
    EXPECT_EQ(AssetDetail::mediaURL(piece(MediaKind::image, "None")), std::nullopt);
}

TEST(AssetDetail, TheFactsShowWhatIsThereAndHideEmptyTexts)
{
    GeneratedAsset asset = piece(MediaKind::video, "Clip");
    // An empty model name must not produce a line, which is why the label list below goes straight
    // from Provider to Aspect ratio.
    asset.modelName = QString();
    asset.aspectRatio = QStringLiteral("16:9");
    asset.duration = 12.5;
    asset.status = QStringLiteral("in review");
    // This list is taken before createdAt and duration change below. The later checks on facts[1],
    // [4] and [5] read this English list, while the others ask for a new one.
    const auto facts = AssetDetail::facts(asset, QStringLiteral("en"));
    QStringList labels;
    for (const auto &[label, value] : facts)
        labels << label;
    // The order counts as well as the content, because the checks below pick facts by position: 0
    // is the creation date, 4 the duration, 5 the status.
    EXPECT_EQ(labels, (QStringList{"Created", "Type", "Provider", "Aspect ratio", "Duration", "Status"}));
    // The day with the month's short name and the year, then the time, in the interface language.
    const QDateTime created(QDate(2026, 2, 3), QTime(18, 6));
    // A QDateTime built without a time zone is in local time, so 18:06 is the expected text
    // wherever the test runs. The UTC time that piece() sets could come out as another hour.
    asset.createdAt = created;
    // The two English forms are compared up to the comma after the year, which leaves the writing
    // of the time open; the German line is compared whole.
    EXPECT_TRUE(AssetDetail::facts(asset, QStringLiteral("en"))[0].second.startsWith(QStringLiteral("Feb 3, 2026, ")));
    EXPECT_TRUE(AssetDetail::facts(asset, QStringLiteral("en-GB"))[0].second.startsWith(QStringLiteral("3 Feb 2026, ")));
    EXPECT_EQ(AssetDetail::facts(asset, QStringLiteral("de"))[0].second, QStringLiteral("03.02.2026, 18:06"));
    EXPECT_EQ(facts[1].second, QStringLiteral("Video"));
    EXPECT_EQ(facts[4].second, QStringLiteral("12.5 s"));
    EXPECT_EQ(facts[5].second, QStringLiteral("In Review"));
    // Zero is a value and keeps its line, unlike an empty text. It is written without decimals,
    // and the decimal sign follows the language: 12.5 gives "12.5 s" in English and "12,5 s" in
    // German.
    asset.duration = 0;
    EXPECT_EQ(AssetDetail::facts(asset, QStringLiteral("de"))[4].second, QStringLiteral("0 s"));
    asset.duration = 12.5;
    EXPECT_EQ(AssetDetail::facts(asset, QStringLiteral("de"))[4].second, QStringLiteral("12,5 s"));
}

TEST(AssetDetail, OnlyTheProgramsOwnFilesAreRevealedAndOnlyWebAddressesOpened)
{
    QTemporaryDir home;
    const QDir dir(home.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("Downloads")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("Elsewhere")));
    // The file really exists, so the refusals of the ".." path and of the link below come from
    // where they lead and not from a missing target.
    QFile outside(dir.filePath(QStringLiteral("Elsewhere/secret.txt")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // A link inside the downloads folder that leads out of it is judged by where it leads.
    ASSERT_TRUE(QFile::link(outside.fileName(), dir.filePath(QStringLiteral("Downloads/link.txt"))));
    const QStringList allowed{dir.filePath(QStringLiteral("Downloads"))};
    using AssetDetail::RevealAction;
    struct Case {
        QUrl url;
        RevealAction action;
    };
    // Downloads/a.png is not created, yet showInFolder is expected: the place decides, not whether
    // the file is there. "DownloadsExtra" begins with the allowed folder's name, so a plain
    // comparison of path beginnings would wrongly let it through. "https:nohost" has a web scheme
    // but no host, and that is not enough to open it.
    const std::vector<Case> cases{
        {QUrl(QStringLiteral("https://site.example/p/1")), RevealAction::openInBrowser},
        {QUrl(QStringLiteral("http://site.example/p/1")), RevealAction::openInBrowser},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("Downloads/a.png"))), RevealAction::showInFolder},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("Downloads/../Elsewhere/secret.txt"))), RevealAction::nothing},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("Downloads/link.txt"))), RevealAction::nothing},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("DownloadsExtra/a.png"))), RevealAction::nothing},
        {QUrl(QStringLiteral("file:///etc/passwd")), RevealAction::nothing},
        {QUrl(QStringLiteral("javascript:alert(1)")), RevealAction::nothing},
        {QUrl(QStringLiteral("vemaris-app://open")), RevealAction::nothing},
        {QUrl(QStringLiteral("https:nohost")), RevealAction::nothing},
    };
    for (const Case &each : cases)
        EXPECT_EQ(AssetDetail::revealAction(each.url, allowed), each.action) << each.url.toString().toStdString();
}
