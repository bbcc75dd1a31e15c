// The viewer's sounds in the program on the stand-in, through the real platform player: each plays the local copy
// the clip cache fetched from the stand-in's media over http, never its address; one whose copy cannot be had says so.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/library/ui/AssetDetailView.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/ui/SheetDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

// Sounds of My work in the viewer play from their local copies, fetched through the caches from the stand-in's media
// over http: Play, then Next while it plays, 50 times, and the player is only ever given a file of this computer. A
// sound whose copy cannot be had says it could not be played.
TEST(AssetViewerProgramService, EverySoundPlaysFromItsLocalCopyAndOneWithoutACopySaysSo)
{
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTime());
    ASSERT_TRUE(standIn.showSignedIn());
    AppModel &model = *standIn.program->model();
    RootView &root = standIn.program->window().root();
    const auto sound = [&](const char *title, const QString &path, int minutesAgo) {
        GeneratedAsset asset;
        asset.id = QUuid::createUuid();
        asset.kind = MediaKind::audio;
        asset.title = QString::fromLatin1(title);
        asset.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        asset.sourceURL = QUrl(standIn.service.httpBase().toString() + path);
        return asset;
    };
    const GeneratedAsset tide = sound("Tide", QStringLiteral("/media/generated/") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".mp3"), 1);
    const GeneratedAsset rain = sound("Rain", QStringLiteral("/media/generated/") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".mp3"), 2);
    const GeneratedAsset lost = sound("Lost", QStringLiteral("/media/nowhere/lost.mp3"), 3);
    model.library().setAssets({tide, rain, lost});
    root.setNotifiedAsset(tide);
    AssetViewer *viewer = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets())
            if (binding->sheet() && (viewer = qobject_cast<AssetViewer *>(binding->sheet()->view())))
                return true;
        return false;
    }));
    ASSERT_GE(viewer->state().assets().size(), 3u);
    const auto preview = [&] { return viewer->findChild<AssetDetailPreview *>(QStringLiteral("asset.viewer.preview")); };
    // Newest first: Tide, Rain, then Lost. Next from Tide while it plays, back from Rain while it plays.
    ASSERT_EQ(viewer->current()->id, tide.id);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        AssetDetailPreview *shown = preview();
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(shown->playButton(), nullptr);
        shown->playButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !shown->playerSource().isEmpty() || shown->failureLabel()->isVisible(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(shown->playerSource().isLocalFile()) << shown->playerSource().toString().toStdString();
        viewer->step(round % 2 == 0 ? 1 : -1);
        ASSERT_EQ(viewer->current()->id, round % 2 == 0 ? rain.id : tide.id);
        if (AssetDetailPreview *next = preview(); next && next->playButton())
            EXPECT_TRUE(next->playerSource().isEmpty() || next->playerSource().isLocalFile());
    }
    viewer->step(1);
    viewer->step(1);
    ASSERT_EQ(viewer->current()->id, lost.id);
    AssetDetailPreview *shown = preview();
    ASSERT_NE(shown, nullptr);
    shown->playButton()->click();
    ASSERT_TRUE(waitUntil([&] { return shown->failureLabel()->isVisible(); }, std::chrono::seconds(30)));
    EXPECT_EQ(shown->failureLabel()->text(), QStringLiteral("This sound could not be played."));
    EXPECT_TRUE(shown->playerSource().isEmpty());
}
