// The paid roads a person finds in the program `make run` starts, on the seeded stand-in over its plain http listener
// in real time: "Plans and credits" from the top bar's "Get credits" and from Settings → Account's "Buy credits…",
// a new singing voice from a recording (uploaded to the stand-in's slot, then priced), and the lyrics writer of the
// Music form's Advanced mode. Each road gets as far as its price; nothing is charged.
#include "Tessary/app/AppController.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/create/screen/MusicPage.h"
#include "Tessary/music/creation/MusicStudioForm.h"
#include "Tessary/music/creation/MusicVoiceMenu.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicVoiceCreation.h"
#include "Tessary/music/tracks/MusicVoiceWork.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/journeys/SheetWalk.h"
#include "tests/support/ListedPackages.h"
#include "tests/support/ScriptedFileChooser.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

using namespace sheet_walk;
using namespace std::chrono_literals;

namespace paid_roads_journey {

// The paid starts the stand-in's music tools have taken (songs, lyrics, voices).
std::size_t paidMusicStarts(const QAService &qa)
{
    const QJsonObject music = QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__music"))).object();
    return std::size_t(music.value(QStringLiteral("paidStarts")).toObject().size());
}

// The sheet over the window is "Plans and credits", its own view and no failure; Escape closes it.
void expectPlansAndCredits(Walk &walk)
{
    SheetDialog *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet(walk.root())) != nullptr; }, 10s));
    ASSERT_NO_FATAL_FAILURE(expectOwnView(sheet->view(), "tessary::PlansSheet", QStringLiteral("Plans and credits")));
    ASSERT_NO_FATAL_FAILURE(closeSheet(walk.root(), sheet, nullptr));
    ASSERT_NO_FATAL_FAILURE(walk.refocus());
}

} // namespace paid_roads_journey

using namespace paid_roads_journey;

TEST(PaidRoadsJourney, PlansAndCreditsOpenFromTheTopBarsGetCreditsAndFromSettingsBuyCredits)
{
    // An account with nothing left: the top bar offers "Get credits".
    Walk walk([](QAService &qa) { (void)qa.controlRequest("POST", QStringLiteral("/__billing"), R"({"balance":0})"); });
    ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("topBar.getCredits")));
    ASSERT_NO_FATAL_FAILURE(expectPlansAndCredits(walk));

    // Settings → Account → "Buy credits…".
    press(walk.window(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    SettingsWindow *settings = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        settings = walk.started.program->controller().settingsWindow();
        return settings && settings->isVisible();
    }, 5s));
    QTabWidget &tabs = settings->tabs();
    QWidget *account = nullptr;
    for (int index = 0; index < tabs.count(); ++index) {
        if (tabs.tabText(index) == QStringLiteral("Account")) {
            QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(index).center());
            account = tabs.widget(index);
        }
    }
    ASSERT_NE(account, nullptr);
    QAbstractButton *buy = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        buy = account->findChild<QAbstractButton *>(QStringLiteral("settings.account.buyCredits"));
        return buy && buy->isVisible() && buy->isEnabled();
    }, 20s)) << "Buy credits… is offered";
    QTest::mouseClick(buy, Qt::LeftButton);
    settings->close();
    ASSERT_NO_FATAL_FAILURE(expectPlansAndCredits(walk));
}

TEST(PaidRoadsJourney, AVoiceFromARecordingIsUploadedAndPricedBeforeAnythingIsCharged)
{
    auto chooser = std::make_shared<ScriptedFileChooser>();
    Walk walk([](QAService &) {}, [chooser](AppEnvironment &environment, const QAService &) {
        environment.fileChooser = chooser;
    });
    // A real recording (12 s of a tone, made by ffmpeg; a voice is learnt from 10–30 s): the upload judges a
    // recording by its contents.
    ASSERT_LISTED_INSTALLED("ffmpeg");
    const QString recording = walk.started.folder.filePath(QStringLiteral("singing.wav"));
    {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                QStringLiteral("sine=frequency=220:duration=12"), QStringLiteral("-ac"),
                                                QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("16000"), recording});
        ASSERT_TRUE(ffmpeg.waitForFinished(60'000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    }
    const qint64 recordingBytes = QFileInfo(recording).size();
    chooser->standing = recording;

    // The Music form's Advanced mode offers the voice menu; its "Create a voice…" opens the sheet.
    ASSERT_NO_FATAL_FAILURE(walk.go("music"));
    ASSERT_NO_FATAL_FAILURE(walk.click(QStringLiteral("MusicStudioForm.mode.advanced")));
    MusicVoiceMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        menu = walk.window().findChild<MusicVoiceMenu *>();
        return menu && menu->isVisible();
    }, 20s)) << "the form's voice menu";
    QAction *create = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        create = menu->button()->menu()->findChild<QAction *>(QStringLiteral("MusicVoiceMenu.create"));
        if (!create)
            Q_EMIT menu->button()->menu()->aboutToShow();
        return create != nullptr;
    }, 20s)) << "Create a voice… in the voice menu";
    create->trigger();
    SheetDialog *sheet = nullptr;
    MusicVoiceCreateView *view = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = shownSheet(walk.root());
        view = sheet ? qobject_cast<MusicVoiceCreateView *>(sheet->view()) : nullptr;
        return view != nullptr;
    }, 10s));

    // From a recording: chosen, uploaded to the stand-in's slot and priced.
    using Case = MusicVoiceCreation::Stage::Case;
    QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("MusicVoiceCreate.fromRecording")), Qt::LeftButton);
    QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("MusicVoiceCreate.chooseRecording")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->creation()->form().recording.has_value(); }, 10s));
    view->findChild<QLineEdit *>(QStringLiteral("MusicVoiceCreate.name"))->setText(QStringLiteral("Harbour tenor"));
    view->findChild<QLineEdit *>(QStringLiteral("MusicVoiceCreate.description"))->setText(QStringLiteral("warm folk tenor"));
    ASSERT_TRUE(view->mainButton()->isEnabled()) << view->mainButton()->toolTip().toStdString();
    QTest::mouseClick(view->mainButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return view->creation()->stage().which == Case::quoted; }, 30s))
        << view->creation()->stage().text.toStdString();
    EXPECT_TRUE(view->mainButton()->text().contains(QStringLiteral(" cr"))) << view->mainButton()->text().toStdString();
    EXPECT_TRUE(failures(*view).isEmpty()) << failures(*view).join(QStringLiteral(" | ")).toStdString();
    const QJsonObject uploads = QJsonDocument::fromJson(walk.started.qa.controlRequest("GET", QStringLiteral("/__uploads"))).object();
    ASSERT_EQ(uploads.value(QStringLiteral("received")).toArray().size(), 1) << "the recording went to the slot once";
    EXPECT_EQ(uploads.value(QStringLiteral("received")).toArray().first().toObject().value(QStringLiteral("bytes")).toInteger(), recordingBytes);

    ASSERT_NO_FATAL_FAILURE(closeSheet(walk.root(), sheet, nullptr));
    EXPECT_EQ(paidMusicStarts(walk.started.qa), 0u) << "a price asked spends nothing";
}

TEST(PaidRoadsJourney, TheMusicFormsAdvancedModeOffersWriteLyrics)
{
    Walk walk;
    ASSERT_NO_FATAL_FAILURE(priceLyricsFromTheMusicForm(walk));
    EXPECT_EQ(paidMusicStarts(walk.started.qa), 0u) << "a price asked spends nothing";
}
