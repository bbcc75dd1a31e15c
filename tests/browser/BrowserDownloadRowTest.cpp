// The browser's download list and its rows, with downloads that only record what was asked of them: held until
// "Save", free names for saves still under way, "Discard", and what each row shows.
#include "Tessary/browser/BrowserDownloadRow.h"
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/Appearance.h"
#include "tests/browser/FakeTabs.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::test;

namespace {

// Runs a ChatBrowser on fake tabs and follows downloads from a page's request to their end. The
// selected tab's signal hands a recorded download to the browser, which lists it and later calls
// save or discard on it. The tests then emit progressed and finished themselves, so they decide
// when and how a transfer ends, and no download writes to the disk. Rows are built from a browser
// and an entry's id, and show that entry's state as it changes.
class RecordedDownload final : public PageDownload {
public:
    explicit RecordedDownload(QString name) : m_name(std::move(name)) {}

    QString suggestedName() const override { return m_name; }
    QUrl source() const override { return QUrl(QStringLiteral("https://files.example/get")); }
    void save(const QString &destination) override { saves.append(destination); }
    void discard() override { ++discards; }

    // Each call appends, so a repeated save shows up as a second entry instead of overwriting the
    // first.
    QStringList saves;
    int discards = 0;

private:
    QString m_name;
};

// The browser is declared last because its initializer uses the defaults and the tab factory; it
// is therefore also destroyed first, while the temporary folder still exists.
struct DownloadsFixture {
    DownloadsFixture()
    {
        QDir().mkpath(downloads());
        AssetFileActions::setDownloadsFolder(*defaults, downloads());
        // A selected tab has to exist before a download can be offered, since the offer is emitted
        // from it.
        browser.openTab(std::nullopt, true);
    }

    [[nodiscard]] QString downloads() const { return folder.filePath(QStringLiteral("Downloads")); }

    // A download the selected tab's page asks for.
    RecordedDownload *offer(const QString &name)
    {
        // Created without a parent: the browser takes charge of it through the signal. The
        // returned pointer stays usable after a discard only until the deferred delete is
        // delivered.
        auto *download = new RecordedDownload(name);
        // The signal is handled during the emit, so callers can look at the list as soon as this
        // returns.
        Q_EMIT browser.selectedTab()->downloadRequested(download);
        return download;
    }

    QTemporaryDir folder;
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    std::shared_ptr<FakeTabFactory> tabs = std::make_shared<FakeTabFactory>();
    ChatBrowser browser{defaults, tabs, nullptr};
};

TEST(BrowserDownloads, WaitForSaveAndTakeFreeNamesEvenWhileStillWritten)
{
    DownloadsFixture f;
    // An empty file is enough to occupy the name report.txt, which makes "report 2.txt" the first
    // free one.
    QFile existing(QDir(f.downloads()).filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    RecordedDownload *first = f.offer(QStringLiteral("report.txt"));
    RecordedDownload *second = f.offer(QStringLiteral("report.txt"));
    RecordedDownload *third = f.offer(QStringLiteral(".profile"));
    ASSERT_EQ(f.browser.downloads().size(), 3U);
    // The leading dot is dropped from the suggested name, so ".profile" is listed as "profile".
    EXPECT_EQ(f.browser.downloads()[2].name, QStringLiteral("profile"));
    // Nothing is written before "Save".
    EXPECT_TRUE(first->saves.isEmpty());

    // The first takes the next free name; the second, saved while the first is still written, the one after.
    f.browser.saveDownload(f.browser.downloads()[0].id);
    f.browser.saveDownload(f.browser.downloads()[1].id);
    EXPECT_EQ(first->saves, QStringList{QDir(f.downloads()).filePath(QStringLiteral("report 2.txt"))});
    // The fake never creates "report 2.txt", so a look at the folder alone would find that name
    // free. The browser has to count the destinations of running downloads as taken too.
    EXPECT_EQ(second->saves, QStringList{QDir(f.downloads()).filePath(QStringLiteral("report 3.txt"))});
    EXPECT_EQ(f.browser.downloads()[1].state, BrowserDownload::State::running);
    // A second "Save" of a running download asks nothing more.
    f.browser.saveDownload(f.browser.downloads()[0].id);
    EXPECT_EQ(first->saves.size(), 1);

    // Progress and the end reach the row's entry.
    Q_EMIT first->progressed(5, 10);
    EXPECT_EQ(f.browser.downloads()[0].received, 5);
    EXPECT_EQ(f.browser.downloads()[0].total, 10);
    // An empty second argument means success, with the path in the first; a text there is the
    // failure's reason, as the next line shows.
    Q_EMIT first->finished(first->saves[0], QString());
    Q_EMIT second->finished(QString(), QStringLiteral("Disk full"));
    EXPECT_EQ(f.browser.downloads()[0].state, BrowserDownload::State::done);
    EXPECT_EQ(f.browser.downloads()[1].state, BrowserDownload::State::failed);
    EXPECT_EQ(f.browser.downloads()[1].failure, QStringLiteral("Disk full"));

    // "Discard" stops the download and takes its row away.
    const QPointer<RecordedDownload> discarded = third;
    f.browser.discardDownload(f.browser.downloads()[2].id);
    EXPECT_EQ(third->discards, 1);
    EXPECT_EQ(f.browser.downloads().size(), 2U);
    // No event loop runs here, so the pending deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(discarded.isNull());
}

TEST(BrowserDownloads, APageGetsTenHeldAtOnceAndTheRestAreStopped)
{
    DownloadsFixture f;
    std::vector<QPointer<RecordedDownload>> offered;
    for (int each = 0; each < 12; ++each)
        offered.emplace_back(f.offer(QStringLiteral("part %1.bin").arg(each)));
    // Of the twelve offers, numbers 0 to 9 are kept and 10 and 11 are stopped; later offers do not
    // push out earlier ones.
    ASSERT_EQ(f.browser.downloads().size(), 10U);
    EXPECT_EQ(f.browser.downloads().back().name, QStringLiteral("part 9.bin"));
    EXPECT_EQ(f.browser.downloadNotice(), QStringLiteral("This page tried to start more downloads; they were stopped."));
    for (int each = 0; each < 12; ++each) {
        SCOPED_TRACE(each);
        // The stopped downloads are still alive at this point, so their counters must be read
        // before the deferred deletes are delivered below.
        ASSERT_TRUE(offered[size_t(each)]);
        EXPECT_EQ(offered[size_t(each)]->discards, each < 10 ? 0 : 1);
        EXPECT_TRUE(offered[size_t(each)]->saves.isEmpty());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(offered[10].isNull());
    EXPECT_TRUE(QDir(f.downloads()).isEmpty());

    // A discarded and a saved download each free a place; a running one no longer counts as held.
    f.browser.discardDownload(f.browser.downloads()[0].id);
    // After the discard, index 0 is the former second entry. Ten held become nine, and this save
    // leaves eight held and one running. Two more offers fill the ten places, the third is
    // stopped, and the list has eleven entries.
    f.browser.saveDownload(f.browser.downloads()[0].id);
    RecordedDownload *next = f.offer(QStringLiteral("next.bin"));
    RecordedDownload *last = f.offer(QStringLiteral("last.bin"));
    RecordedDownload *over = f.offer(QStringLiteral("over.bin"));
    EXPECT_EQ(next->discards, 0);
    EXPECT_EQ(last->discards, 0);
    EXPECT_EQ(over->discards, 1);
    EXPECT_EQ(f.browser.downloads().size(), 11U);
    f.browser.clearDownloadNotice();
    EXPECT_TRUE(f.browser.downloadNotice().isEmpty());
}

TEST(BrowserDownloadRow, OffersWhatEachStateAllows)
{
    DownloadsFixture f;
    RecordedDownload *download = f.offer(QStringLiteral("clip.zip"));
    const QUuid id = f.browser.downloads()[0].id;
    BrowserDownloadRow row(f.browser, id);
    // Children of a widget that was never shown report themselves as not visible, so the
    // visibility checks below need this call.
    row.show();

    EXPECT_EQ(row.textLabel()->text(), QStringLiteral("Download clip.zip?"));
    EXPECT_TRUE(row.saveButton()->isVisible());
    EXPECT_TRUE(row.discardButton()->isVisible());
    EXPECT_FALSE(row.showInFolderButton()->isVisible());
    EXPECT_FALSE(row.progressBar()->isVisible());

    row.saveButton()->click();
    ASSERT_EQ(download->saves.size(), 1);
    EXPECT_EQ(row.textLabel()->text(), QStringLiteral("Downloading clip.zip…"));
    EXPECT_FALSE(row.saveButton()->isVisible());
    EXPECT_TRUE(row.progressBar()->isVisible());
    Q_EMIT download->progressed(250, 1000);
    EXPECT_EQ(row.progressBar()->value(), 250);

    Q_EMIT download->finished(download->saves[0], QString());
    EXPECT_EQ(row.textLabel()->text(), QStringLiteral("Downloaded clip.zip"));
    EXPECT_TRUE(row.showInFolderButton()->isVisible());
    EXPECT_FALSE(row.progressBar()->isVisible());

    // A failed download names itself and gives the reason as the tooltip.
    RecordedDownload *failing = f.offer(QStringLiteral("big.iso"));
    // The finished clip.zip keeps its entry at index 0, so the new download is at index 1.
    BrowserDownloadRow failed(f.browser, f.browser.downloads()[1].id);
    failed.show();
    f.browser.saveDownload(f.browser.downloads()[1].id);
    Q_EMIT failing->finished(QString(), QStringLiteral("Network lost"));
    EXPECT_EQ(failed.textLabel()->text(), QStringLiteral("big.iso was not downloaded"));
    EXPECT_EQ(failed.textLabel()->toolTip(), QStringLiteral("Network lost"));

    // "Discard" takes the row away.
    f.offer(QStringLiteral("spam.exe"));
    BrowserDownloadRow discarded(f.browser, f.browser.downloads()[2].id);
    discarded.show();
    discarded.discardButton()->click();
    // The row hides itself during the click, with no event processing in between; the finished and
    // the failed entry remain.
    EXPECT_FALSE(discarded.isVisible());
    EXPECT_EQ(f.browser.downloads().size(), 2U);
}

TEST(BrowserDownloadRow, Pictures)
{
    if (qEnvironmentVariableIsEmpty("TESSARY_UI_SCREENSHOTS"))
        GTEST_SKIP() << "pictures only when TESSARY_UI_SCREENSHOTS names a folder";
    installApplicationUi(false);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        // Set before the widgets are built, so that they are created under the scheme being
        // pictured.
        Appearance::instance().setColorScheme(scheme);
        // A new fixture for each scheme starts with an empty list, so the indexes below hold in
        // both rounds.
        DownloadsFixture f;
        RecordedDownload *running = f.offer(QStringLiteral("Quarterly figures.pdf"));
        RecordedDownload *done = f.offer(QStringLiteral("Storyboard frames.zip"));
        RecordedDownload *failed = f.offer(QStringLiteral("Soundtrack.wav"));
        f.offer(QStringLiteral("Press kit.zip"));
        // Only the first three are saved; the fourth stays held and pictures the row that still
        // asks.
        for (int index = 0; index < 3; ++index)
            f.browser.saveDownload(f.browser.downloads()[size_t(index)].id);
        Q_EMIT running->progressed(420, 1000);
        Q_EMIT done->finished(done->saves[0], QString());
        Q_EMIT failed->finished(QString(), QStringLiteral("The connection was lost."));

        QWidget column;
        column.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 16, 0, 16);
        layout->setSpacing(12);
        // The column shows the held download first, then the running, the finished and the failed
        // one.
        for (size_t index : {size_t(3), size_t(0), size_t(1), size_t(2)})
            layout->addWidget(new BrowserDownloadRow(f.browser, f.browser.downloads()[index].id, &column));
        column.resize(520, column.sizeHint().height());
        column.show();
        // An empty result counts as a picture that was not saved.
        EXPECT_FALSE(saveUiScreenshot(column, QStringLiteral("BrowserDownloadRow.")
                                                  + (scheme == ColorScheme::dark ? QStringLiteral("dark")
                                                                                 : QStringLiteral("light")))
                         .isEmpty());
    }
    // The appearance is shared by the whole process, so the loop's last scheme, light, must not
    // carry over into later tests.
    Appearance::instance().setColorScheme(ColorScheme::dark);
}

} // namespace
