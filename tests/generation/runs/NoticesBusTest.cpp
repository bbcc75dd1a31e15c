// The runs' desktop notices through the freedesktop notifier, against a fake notification service on a private
// session bus.
#include "tests/generation/runs/FakeNotificationService.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include "Tessary/generation/runs/CompletionNotices.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/RunningWork.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/Notifier.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// Each call draws a new random id, so two results count as two assets when the notifier decides
// what to replace; to announce the same asset again, pass the same object. The local file,
// thumbnail and model name stay unset, and a test that needs them fills them in.
GeneratedAsset noticeAsset(MediaKind kind, const QString &prompt)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = kind;
    asset.title = QStringLiteral("Harbour at dusk");
    asset.prompt = prompt;
    return asset;
}

// A model with the runs attached, whose notifier talks to the fake service over a private bus.
struct NoticesFixture : ModelFixture {
    // With false, the private bus runs but no notification service is registered on it, so the
    // notifier has a working connection and nobody to answer.
    explicit NoticesFixture(bool withService = true)
    {
        if (withService) {
            EXPECT_TRUE(service.serve(bus.connect(QStringLiteral("notices-service"))));
        }
        // The client has a connection of its own, so its calls cross the bus instead of reaching
        // the fake directly. The 300ms is the call timeout, short enough that the test with a
        // hanging service ends soon.
        notifier = std::make_shared<FreedesktopNotifier>(bus.connect(QStringLiteral("notices-client")),
            QStringLiteral("Tessary"), QStringLiteral("com.vemaris.tessary"), 300ms);
        // This has to come before the runs are attached: they install the notices when the program
        // has a notifier, and the pointer fetched at the end of the constructor depends on that.
        environment.notifier = notifier;
        model = makeModel();
        ProviderConnections::attach(*model);
        runs = GenerationRuns::attach(*model);
        notices = runs->notices();
    }
    // Waits until the service has received `count` notices in all, and a moment longer for its answers to arrive.
    bool received(std::size_t count)
    {
        // The wait ends at `count` or more, but the result demands exactly `count` after the extra
        // 100 ms. With four notices in, received(3) returns false, so a surplus notice fails a
        // test just as a missing one does. The total runs from the fixture's start, so successive
        // calls use rising numbers.
        const bool arrived = waitUntil([&] { return service.notices.size() >= count; });
        QTest::qWait(100);
        return arrived && service.notices.size() == count;
    }

    // Members are destroyed in reverse order, so the notices and the model are released before the
    // fake service, and the bus goes last. Keep the bus first when adding members that use it.
    PrivateSessionBus bus;
    FakeNotificationService service;
    std::shared_ptr<FreedesktopNotifier> notifier;
    std::unique_ptr<AppModel> model;
    // A plain pointer to what attach() returned; the fixture does not delete it, and it must not
    // be used once the model is gone.
    GenerationRuns *runs = nullptr;
    std::shared_ptr<GenerationNotices> notices;
};

} // namespace

TEST(CompletionNotices, SettingsCountAsOnUnlessTheyHoldFalse)
{
    MemoryDefaults defaults;
    // Off means a stored false or the text "false". The number 0 is the telling case:
    // QVariant(0).toBool() is false, yet the setting must count as on, so a bare toBool() would
    // not pass here. The same goes for a value never written.
    const struct {
        const char *label;
        QVariant value;
        bool enabled;
    } cases[] = {
        {"never written", QVariant(), true},
        {"true", QVariant(true), true},
        {"false", QVariant(false), false},
        {"a number", QVariant(0), true},
        {"a text", QVariant(QStringLiteral("off")), true},
        {"the settings file's false", QVariant(QStringLiteral("false")), false},
        {"the settings file's true", QVariant(QStringLiteral("true")), true},
    };
    for (const auto &item : cases) {
        // All cases share one store, so the invalid value is expressed by removing the key;
        // otherwise a value from an earlier case could remain if the table is reordered.
        if (item.value.isValid())
            defaults.setValue(QStringLiteral("notify.ready"), item.value);
        else
            defaults.remove(QStringLiteral("notify.ready"));
        EXPECT_EQ(notificationSettingEnabled(defaults, QStringLiteral("notify.ready")), item.enabled) << item.label;
    }
}

TEST(CompletionNotices, TitlesByKindAndPictureAttachments)
{
    // The model name is left empty unless given, because for audio it decides between "Sound" and
    // "Song". The names hold a middle dot, which is not ASCII, hence fromUtf8.
    const auto piece = [](MediaKind kind, const char *model = nullptr) {
        GeneratedAsset asset;
        asset.kind = kind;
        if (model)
            asset.modelName = QString::fromUtf8(model);
        return asset;
    };
    EXPECT_EQ(readyNoticeTitle(piece(MediaKind::image)), QStringLiteral("Image ready"));
    EXPECT_EQ(readyNoticeTitle(piece(MediaKind::video)), QStringLiteral("Video ready"));
    EXPECT_EQ(readyNoticeTitle(piece(MediaKind::audio)), QStringLiteral("Sound ready"));
    // Both pieces are audio and differ in the model name alone: the sounds model keeps "Sound
    // ready", the music model turns it into "Song ready".
    EXPECT_EQ(readyNoticeTitle(piece(MediaKind::audio, "kie · kie-sounds-v1")), QStringLiteral("Sound ready"));
    EXPECT_EQ(readyNoticeTitle(piece(MediaKind::audio, "kie · kie-music-v6")), QStringLiteral("Song ready"));
    EXPECT_EQ(readyNoticeTitle(piece(MediaKind::unknown)), QStringLiteral("Ready"));
    // The ready banner says the same, and names a piece of unknown kind a picture.
    EXPECT_EQ(readyBannerTitle(piece(MediaKind::audio, "kie · kie-music-v6")), QStringLiteral("Song ready"));
    EXPECT_EQ(readyBannerTitle(piece(MediaKind::video)), QStringLiteral("Video ready"));
    EXPECT_EQ(readyBannerTitle(piece(MediaKind::unknown)), QStringLiteral("Image ready"));

    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("still.png"));
    const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
    // The files must really exist, as the last case below shows that a missing one is passed over.
    // Their content is a single letter, so the choice cannot rest on decoding the picture.
    for (const QString &path : {picture, clip}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    GeneratedAsset asset = noticeAsset(MediaKind::video, {});
    asset.localURL = QUrl::fromLocalFile(clip);
    // Two candidates are in play: the asset's own file and its thumbnail. The .mp4 is rejected as
    // no picture, and the local .png still is taken in its place.
    asset.thumbnailURL = QUrl::fromLocalFile(picture);
    EXPECT_EQ(noticeImagePath(asset), picture) << "the clip is no picture; its local still is";
    asset.thumbnailURL = QUrl(QStringLiteral("https://media.example/still.png"));
    EXPECT_EQ(noticeImagePath(asset), QString()) << "remote addresses give none";
    // The name now ends like a picture, but no such file was written, and the thumbnail is still
    // the remote address from the step above. Both candidates fail, which gives an empty path.
    asset.localURL = QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.png")));
    EXPECT_EQ(noticeImagePath(asset), QString()) << "a missing file gives none";
}

TEST(CompletionNotices, FinishedMediaIsPostedOncePerAssetWithItsHints)
{
    NoticesFixture fixture;
    ASSERT_TRUE(fixture.bus.isRunning());
    ASSERT_NE(fixture.notices, nullptr) << "the runs install the notices when the program has a notifier";

    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("result.png"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // The blanks and the line break around the prompt are there to be trimmed: the body below must
    // read "a lighthouse".
    GeneratedAsset asset = noticeAsset(MediaKind::image, QStringLiteral("  a lighthouse\n"));
    asset.localURL = QUrl::fromLocalFile(picture);

    fixture.notices->notifyAssetReady(asset);
    ASSERT_TRUE(fixture.received(1));
    // Kept as a copy because its givenID is compared later, after further notices have been added
    // to the service's list.
    const ReceivedNotice first = fixture.service.notices.front();
    EXPECT_EQ(first.summary, QStringLiteral("Image ready"));
    EXPECT_EQ(first.body, QStringLiteral("a lighthouse"));
    // In the notification protocol a replaces number of 0 asks for a new notice; any other number
    // names the open one to overwrite.
    EXPECT_EQ(first.replacesID, 0u);
    EXPECT_EQ(first.applicationName, QStringLiteral("Tessary"));
    // "default" is the action a desktop invokes when the notice itself is clicked. Without it in
    // the list, a click would have nothing to report.
    EXPECT_TRUE(first.actions.contains(QStringLiteral("default")));
    // The sound is expressed by one of two hints: a sound name while it is on, "suppress-sound"
    // once it is off. Each half of this test checks that the other hint is absent.
    EXPECT_EQ(first.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
    EXPECT_FALSE(first.hints.contains(QStringLiteral("suppress-sound")));
    EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("com.vemaris.tessary"));
    EXPECT_EQ(first.hints.value(QStringLiteral("image-path")).toString(), QUrl::fromLocalFile(picture).toString());

    // The same asset again, now without sound and with a prompt of blanks only: it takes the first one's place.
    fixture.environment.defaults->setValue(QStringLiteral("notify.sound"), false);
    asset.prompt = QStringLiteral(" \n ");
    // The asset still has the same id, so the notifier passes the number given to the first
    // notice. The changed sound setting takes effect on this post without a new model or notifier.
    fixture.notices->notifyAssetReady(asset);
    ASSERT_TRUE(fixture.received(2));
    const ReceivedNotice second = fixture.service.notices.back();
    EXPECT_EQ(second.replacesID, first.givenID);
    EXPECT_EQ(second.body, QStringLiteral("Harbour at dusk")) << "the title stands in for an empty prompt";
    EXPECT_EQ(second.hints.value(QStringLiteral("suppress-sound")).toBool(), true);
    EXPECT_FALSE(second.hints.contains(QStringLiteral("sound-name")));
    EXPECT_EQ(fixture.service.capabilityQuestions, 1) << "the service is asked once per process";

    // A new id means nothing is replaced, and with neither a local file nor a thumbnail the image
    // hint is left out rather than sent empty.
    fixture.notices->notifyAssetReady(noticeAsset(MediaKind::audio, QStringLiteral("rain")));
    ASSERT_TRUE(fixture.received(3));
    EXPECT_EQ(fixture.service.notices.back().summary, QStringLiteral("Sound ready"));
    EXPECT_EQ(fixture.service.notices.back().replacesID, 0u);
    EXPECT_FALSE(fixture.service.notices.back().hints.contains(QStringLiteral("image-path")));
}

TEST(CompletionNotices, LowCreditsAndScenesNotices)
{
    NoticesFixture fixture;
    // Amounts of a thousand and more get a separator: 1250 becomes "1,250", while 39 in the next
    // call stays as it is.
    fixture.notices->notifyLowCredits(1250, 1300);
    ASSERT_TRUE(fixture.received(1));
    EXPECT_EQ(fixture.service.notices[0].summary, QStringLiteral("Credits are running low"));
    EXPECT_EQ(fixture.service.notices[0].body, QStringLiteral("1,250 left; the last piece cost 1,300"));
    fixture.notices->notifyLowCredits(39, 40);
    ASSERT_TRUE(fixture.received(2));
    EXPECT_EQ(fixture.service.notices[1].body, QStringLiteral("39 left; the last piece cost 40"));
    EXPECT_EQ(fixture.service.notices[1].replacesID, fixture.service.notices[0].givenID) << "one low-credits notice";

    // The check after these two calls counts both. Two notices were there before, so an empty list
    // that posted something would bring the total to 4 and received(3) would fail.
    fixture.notices->notifyScenesReady({}, QStringLiteral("Film"));
    fixture.notices->notifyScenesReady({3}, QStringLiteral("Film"));
    ASSERT_TRUE(fixture.received(3)) << "an empty list posts nothing";
    EXPECT_EQ(fixture.service.notices[2].summary, QStringLiteral("Scene 3 is ready"));
    EXPECT_EQ(fixture.service.notices[2].body, QStringLiteral("Film"));
    // A single scene is named by its number, several are counted: the list 1, 2, 4, 5, 6 has five
    // entries and gives "5 scenes are ready", although the highest number is 6.
    fixture.notices->notifyScenesReady({1, 2, 4, 5, 6}, QString());
    ASSERT_TRUE(fixture.received(4));
    EXPECT_EQ(fixture.service.notices[3].summary, QStringLiteral("5 scenes are ready"));
    EXPECT_EQ(fixture.service.notices[3].replacesID, 0u) << "each scenes notice is new";

    fixture.environment.defaults->setValue(QStringLiteral("notify.lowCredits"), false);
    fixture.environment.defaults->setValue(QStringLiteral("notify.scenes"), false);
    fixture.notices->notifyLowCredits(1, 40);
    fixture.notices->notifyScenesReady({1}, QString());
    // Nothing arrives that could be waited for, so a fixed pause gives an unwanted notice time to
    // show up. The total must stay at the 4 posted before the switches went off.
    QTest::qWait(200);
    EXPECT_EQ(fixture.service.notices.size(), 4u) << "switched off";
}

TEST(CompletionNotices, AClickBringsTheProgramForwardAndOpensTheAsset)
{
    NoticesFixture fixture;
    // The spies are connected before anything is posted, so they count from zero and each later
    // size is a running total over the whole test.
    QSignalSpy activated(fixture.runs, &GenerationRuns::noticeActivated);
    QSignalSpy opened(fixture.runs, &GenerationRuns::openAsset);
    const GeneratedAsset asset = noticeAsset(MediaKind::video, QStringLiteral("waves"));
    fixture.notices->notifyAssetReady(asset);
    fixture.notices->notifyLowCredits(1, 2);
    ASSERT_TRUE(fixture.received(2));
    // Both were posted at once, each after its own check of the service: either may reach it first.
    const auto numberOf = [&fixture](const QString &summary) {
        // Looks a notice up by its summary, not its position. A result of 0 means not found, which
        // the two assertions below turn into a failure. Both returns must have the same unsigned
        // type, or the lambda's return type cannot be deduced.
        for (const ReceivedNotice &notice : fixture.service.notices) {
            if (notice.summary == summary)
                return notice.givenID;
        }
        return 0u;
    };
    const uint assetNotice = numberOf(QStringLiteral("Video ready"));
    const uint creditsNotice = numberOf(QStringLiteral("Credits are running low"));
    ASSERT_NE(assetNotice, 0u);
    ASSERT_NE(creditsNotice, 0u);

    // A click reaches the client as this signal with the notice's number and the action key. The
    // notifier maps the number back to the asset, whose id arrives in openAsset as text without
    // braces.
    fixture.service.emitSignal(QStringLiteral("ActionInvoked"), {assetNotice, QStringLiteral("default")});
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened.front().front().toString(), asset.id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(activated.size(), 1);

    fixture.service.emitSignal(QStringLiteral("ActionInvoked"), {creditsNotice, QStringLiteral("default")});
    ASSERT_TRUE(waitUntil([&] { return activated.size() == 2; }));
    EXPECT_EQ(opened.size(), 1) << "the low-credits notice only brings the program forward";

    // A closed notice is forgotten: its number opens nothing and the asset's next notice is a new one.
    fixture.service.emitSignal(QStringLiteral("NotificationClosed"), {assetNotice, 2u});
    fixture.service.emitSignal(QStringLiteral("ActionInvoked"), {assetNotice, QStringLiteral("default")});
    fixture.service.emitSignal(QStringLiteral("ActionInvoked"), {99u, QStringLiteral("default")});
    // Signals arrive in the order sent: once a click on the open credits notice is seen, the ones before it were
    // handled (a fixed wait lost that race on a loaded machine).
    fixture.service.emitSignal(QStringLiteral("ActionInvoked"), {creditsNotice, QStringLiteral("default")});
    ASSERT_TRUE(waitUntil([&] { return activated.size() >= 3; }));
    EXPECT_EQ(activated.size(), 3) << "only the open credits notice brought the program forward";
    EXPECT_EQ(opened.size(), 1);
    // This is the same asset as at the start, but unlike a notice still open, the closed one
    // leaves no number to replace, so 0 is sent again.
    fixture.notices->notifyAssetReady(asset);
    ASSERT_TRUE(fixture.received(3));
    EXPECT_EQ(fixture.service.notices[2].replacesID, 0u);

    // The notification settings are the program's own.
    QSignalSpy settings(fixture.model.get(), &AppModel::settingsWindowRequested);
    fixture.runs->openNotificationSettings();
    EXPECT_EQ(settings.size(), 1);
    EXPECT_EQ(fixture.model->settingsTab(), QStringLiteral("notifications"));
}

TEST(CompletionNotices, WithoutAServiceOrWhenItHangsNothingIsPostedAndNothingWaits)
{
    {
        NoticesFixture fixture(false);
        EXPECT_FALSE(run(fixture.notices->prepareReadyNotifications()));
        // The optional holds false and is not empty: a check that found no service counts as an
        // answer and is remembered.
        EXPECT_EQ(fixture.notifier->knownAllowed(), std::optional<bool>(false));
        EXPECT_FALSE(run(fixture.notifier->post(DesktopNotice{QStringLiteral("x"), QStringLiteral("t")})));
    }
    {
        // A QDBusConnection built from a name nobody registered is a disconnected one. The check
        // must then give false instead of waiting or throwing.
        FreedesktopNotifier offline(QDBusConnection(QStringLiteral("no-such-connection")), QStringLiteral("Tessary"), {});
        EXPECT_FALSE(run(offline.ensureAllowed()));
    }
    {
        NoticesFixture fixture;
        // The program's own switch is consulted before the desktop, so with it off the service
        // sees no question at all.
        fixture.environment.defaults->setValue(QStringLiteral("notify.ready"), false);
        EXPECT_FALSE(run(fixture.notices->prepareReadyNotifications()));
        EXPECT_EQ(fixture.service.capabilityQuestions, 0) << "the ready switch off asks nothing";
    }
    {
        NoticesFixture fixture;
        fixture.service.hang = true;
        int ticks = 0;
        // The ticker shows that the wait does not block the thread: a blocking call would leave
        // the count at 0, while a running event loop fires about every 20 ms during the 300 ms
        // timeout.
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(20);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(run(fixture.notices->prepareReadyNotifications()));
        // Ten times the fixture's 300 ms timeout, which leaves a slow machine room and still
        // catches a call that waits for a much longer default.
        EXPECT_LT(clock.elapsed(), 3000) << "bounded by the call timeout";
        EXPECT_GT(ticks, 0) << "the event loop kept running meanwhile";
        fixture.notices->notifyAssetReady(noticeAsset(MediaKind::image, QStringLiteral("x")));
        QTest::qWait(100);
        EXPECT_TRUE(fixture.service.notices.empty()) << "refused for the rest of the process";
    }
}
