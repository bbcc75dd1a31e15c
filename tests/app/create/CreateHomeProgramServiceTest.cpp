// The Create destination in the program put together on the stand-in: the Image row shows the Create screen on its
// picture page with the Create controls, each kind's prompt comes back on its page, the Film row shows the films
// page with the directors home inside, and the Voice row shows the catalogue's voice-over tool as an inline form
// with its own first-run spotlight, while the Music page keeps only its form's.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/create/home/HomeShelves.h"
#include "Tessary/create/home/HomeView.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/create/screen/CreateHomeView.h"
#include "Tessary/create/screen/SelectedResultsBar.h"
#include "Tessary/directors/DirectorsHomeView.h"
#include "Tessary/directors/SectionIntro.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/ui/CreationGallery.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/tools/catalogue/EffectsFeed.h"
#include "Tessary/tools/runs/ToolRunSheet.h"
#include "Tessary/ui/PromptSpotlight.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestCATrustingNetwork.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

TEST(CreateHomeProgramService, TheCreationRowsShowTheirPagesWithTheirPromptsAndTools)
{
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTime());
    ASSERT_TRUE(standIn.showSignedIn());
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    RootView &root = program.window().root();
    GenerationRuns *runs = GenerationRuns::of(model);
    ASSERT_NE(runs, nullptr);
    runs->createPrompts[CreationKind::image] = QStringLiteral("A lighthouse at dusk");

    root.navigator().open(AppTool::image);
    auto *image = qobject_cast<CreateHomeView *>(root.detail());
    ASSERT_NE(image, nullptr) << (root.detail() ? root.detail()->metaObject()->className() : "none");
    EXPECT_EQ(image->mode(), HomeMode::making(CreationKind::image));
    ASSERT_NE(image->controls(), nullptr);
    EXPECT_EQ(image->controls()->page(), CreationKind::image);
    EXPECT_EQ(model.draft().prompt, QStringLiteral("A lighthouse at dusk")) << "the picture prompt came back";
    EXPECT_NE(image->gallery(), nullptr);

    // A picture of the person's own, selected on the page: the bar counts it, and Animate makes a clip of it.
    GeneratedAsset harbour;
    harbour.id = QUuid::createUuid();
    harbour.kind = MediaKind::image;
    harbour.title = QStringLiteral("Harbour");
    harbour.prompt = QStringLiteral("A harbour at dawn");
    harbour.createdAt = QDateTime::currentDateTimeUtc();
    harbour.sourceURL = QUrl(standIn.service.httpsBase().toString() + QStringLiteral("/media/harbour.png"));
    model.library().setAssets({harbour});
    QToolButton *mark = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (mark = image->gallery()->findChild<QToolButton *>(QStringLiteral("create.gallery.select"))) != nullptr; }));
    mark->click();
    SelectedResultsBar *bar = image->selectedResultsBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar->countLabel()->isVisible(); }));
    EXPECT_EQ(bar->countLabel()->text(), QStringLiteral("1 selected"));
    ASSERT_TRUE(bar->animateButton()->isVisible());
    bar->animateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("video"); })) << root.detailID().toStdString();
    EXPECT_EQ(model.draft().kind, CreationKind::video);
    EXPECT_FALSE(model.draft().references.empty()) << "the picture starts the clip";
    model.library().setAssets({});
    root.navigator().open(AppTool::image);
    image = qobject_cast<CreateHomeView *>(root.detail());
    ASSERT_NE(image, nullptr);

    root.navigator().open(AppTool::video);
    auto *video = qobject_cast<CreateHomeView *>(root.detail());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(model.draft().prompt, QStringLiteral("A harbour at dawn")) << "the clip's words came back on its page";
    EXPECT_FALSE(model.draft().references.empty()) << "with the picture that starts it";

    root.navigator().open(AppTool::films);
    auto *films = qobject_cast<CreateHomeView *>(root.detail());
    ASSERT_NE(films, nullptr);
    EXPECT_TRUE(films->mode().isFilm());
    EXPECT_NE(films->currentPage()->findChild<DirectorsHomeView *>(), nullptr);

    root.navigator().open(AppTool::speech);
    auto *speech = qobject_cast<CreateHomeView *>(root.detail());
    ASSERT_NE(speech, nullptr);
    ToolRunSheet *voiceOver = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (voiceOver = speech->currentPage()->findChild<ToolRunSheet *>()) != nullptr; },
        std::chrono::seconds(20)))
        << "the catalogue's text-to-speech tool";
    EXPECT_NE(voiceOver->fieldRow(QStringLiteral("text")), nullptr);
}

TEST(CreateHomeProgramService, TheImagePageOffersEffectsPageByPageAndAnEffectOpensItsSheet)
{
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTime());
    ASSERT_TRUE(standIn.showSignedIn());
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    RootView &root = program.window().root();
    root.navigator().open(AppTool::image);
    auto *image = qobject_cast<CreateHomeView *>(root.detail());
    ASSERT_NE(image, nullptr);
    auto *feed = image->currentPage()->findChild<EffectsFeed *>();
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(waitUntil([&] { return feed->cards().size() == 20u; }, std::chrono::seconds(20))) << feed->cards().size();
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("list_effects")), 1) << "the indicator is out of view";
    // Scrolling the row to its trailing indicator asks for the second page, once.
    ASSERT_NE(feed->trailingIndicator(), nullptr);
    QScrollBar *across = feed->row()->horizontalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return across->maximum() > 0; }));
    across->setValue(across->maximum());
    across->setValue(across->maximum() - 1);
    ASSERT_TRUE(waitUntil([&] { return feed->cards().size() == 40u; }, std::chrono::seconds(20))) << feed->cards().size();
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("list_effects")), 2);

    // One preview player: on the card with a preview while it is pointed at, none for a card without one.
    ASSERT_EQ(feed->cards().front()->accessibleName(), QStringLiteral("Melt"));
    feed->preview(feed->cards().front());
    ASSERT_NE(feed->previewPlayer(), nullptr);
    EXPECT_EQ(feed->previewPlayer()->parentWidget(), feed->cards().front());
    feed->preview(feed->cards()[5]);
    EXPECT_EQ(feed->previewPlayer(), nullptr) << "no preview of its own";
    EXPECT_EQ(feed->previewedCard(), feed->cards()[5]);
    feed->preview(nullptr);
    EXPECT_EQ(feed->previewPlayer(), nullptr);
    // The third page holds the last five of the stand-in's 45: after it nothing more is offered or asked.
    ASSERT_TRUE(feed->moreButton()->isVisible());
    feed->moreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return feed->cards().size() == 45u; }, std::chrono::seconds(20))) << feed->cards().size();
    EXPECT_FALSE(feed->moreButton()->isVisible());
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("list_effects")), 3);

    // New work being made brings the page back to its top, where its running tile shows; work that ends does not.
    auto *scroll = image->currentPage()->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; })) << "45 effects are taller than the window";
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    PendingGeneration job;
    job.id = QUuid::createUuid();
    job.createdAt = QDateTime::currentDateTimeUtc();
    job.providerID = model.selectedProviderID();
    job.providerName = QStringLiteral("Vemaris");
    job.kind = CreationKind::image;
    job.prompt = QStringLiteral("A lighthouse at dusk");
    job.jobID = QStringLiteral("job-scroll");
    job.statusToolName = QStringLiteral("get_generation_status");
    GenerationRuns::of(model)->addPendingGeneration(job);
    EXPECT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->value() == 0; }, std::chrono::seconds(5)));
    // The slide takes 0.3 s; the top may be reached before it ends (the grid taking the empty state's place).
    QTest::qWait(400);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    GenerationRuns::of(model)->removePendingGeneration(job.id);
    QTest::qWait(400);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());

    // A free effect opens its run sheet over the window.
    CatalogueService *catalogue = CatalogueService::of(model);
    const auto &effects = catalogue->effects();
    const auto free = std::find_if(effects.begin(), effects.end(), [](const CatalogEffect &each) { return !each.requiresSubscription; });
    ASSERT_NE(free, effects.end());
    feed->open(*free);
    ToolRunSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets()) {
            if (auto *shown = binding->sheet() ? qobject_cast<ToolRunSheet *>(binding->sheet()->view()) : nullptr)
                sheet = shown;
        }
        return sheet != nullptr;
    }));
    ASSERT_NE(sheet->runModel().source().effect(), nullptr);
    EXPECT_EQ(sheet->runModel().source().effect()->slug, free->slug);

    // One that needs a subscription says so instead.
    const auto paid = std::find_if(effects.begin(), effects.end(), [](const CatalogEffect &each) { return each.requiresSubscription; });
    if (paid != effects.end()) {
        // The notice is said over the window and the press returns at once.
        catalogue->setShowingToolRun(std::nullopt);
        feed->open(*paid);
        QPointer<QMessageBox> notice = feed->window()->findChild<QMessageBox *>(QStringLiteral("EffectsFeed.subscriptionNotice"));
        ASSERT_TRUE(notice);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->windowModality(), Qt::WindowModal);
        notice->accept();
        ASSERT_TRUE(waitUntil([&] { return !notice; })) << "deleted once closed";
        QString noticed;
        feed->subscriptionNotice = [&](const CatalogEffect &effect) { noticed = effect.slug; };
        catalogue->setShowingToolRun(std::nullopt);
        feed->open(*paid);
        EXPECT_EQ(noticed, paid->slug);
        EXPECT_FALSE(catalogue->showingToolRun());
    }
}

TEST(CreateHomeProgramService, AFreeEffectRunsAsARunningTileOfThePictureGalleryUntilItsSheetShowsTheResult)
{
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTime());
    // The effect costs nothing, and its ticket stays running for a few polls.
    standIn.steer("/__catalogue", QJsonObject{{QStringLiteral("prices"), QJsonObject{{QStringLiteral("effect-3"), 0}}},
                                      {QStringLiteral("runningPolls"), 3}});
    ASSERT_TRUE(standIn.showSignedIn());
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    RootView &root = program.window().root();
    root.navigator().open(AppTool::image);
    auto *screen = qobject_cast<CreateHomeView *>(root.detail());
    ASSERT_NE(screen, nullptr);
    auto *feed = screen->currentPage()->findChild<EffectsFeed *>();
    ASSERT_NE(feed, nullptr);
    CreationGallery *gallery = screen->gallery();
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(waitUntil([&] { return feed->cards().size() >= 5u; }, std::chrono::seconds(20)));
    const std::vector<CatalogEffect> &effects = CatalogueService::of(model)->effects();
    const auto chosen = std::find_if(effects.begin(), effects.end(), [](const CatalogEffect &each) { return each.slug == u"effect-3"; });
    ASSERT_NE(chosen, effects.end());

    feed->open(*chosen);
    ToolRunSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets()) {
            if (auto *shown = binding->sheet() ? qobject_cast<ToolRunSheet *>(binding->sheet()->view()) : nullptr)
                sheet = shown;
        }
        return sheet != nullptr;
    }));
    ASSERT_TRUE(waitUntil([&] { return sheet->runButton()->isEnabled(); }, std::chrono::seconds(20)))
        << sheet->runButton()->text().toStdString();
    const int balance = standIn.shown("/__catalogue").value(QStringLiteral("balance")).toInt();
    sheet->runButton()->click();
    ASSERT_TRUE(waitUntil([&] { return gallery->runningTiles().size() == 1; }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return sheet->runModel().result().has_value(); }, std::chrono::seconds(40)))
        << sheet->runModel().failure().value_or(GenerationFailure{}).message.toStdString();
    EXPECT_TRUE(gallery->runningTiles().empty()) << "the sheet took the finished run";
    EXPECT_EQ(standIn.shown("/__catalogue").value(QStringLiteral("balance")).toInt(), balance) << "nothing charged";

    // The result went into the library once, and the picture gallery shows it.
    const QUrl made = *sheet->runModel().result();
    const auto kept = [&] {
        const auto &assets = model.library().assets();
        return std::count_if(assets.begin(), assets.end(), [&](const GeneratedAsset &asset) { return asset.sourceURL == made; });
    };
    ASSERT_EQ(kept(), 1) << made.toString().toStdString();
    const auto asset = std::find_if(model.library().assets().begin(), model.library().assets().end(),
        [&](const GeneratedAsset &each) { return each.sourceURL == made; });
    const QUuid keptID = asset->id;
    EXPECT_TRUE(waitUntil([&] { return gallery->cell(keptID) != nullptr; }, std::chrono::seconds(10)));
    EXPECT_TRUE(model.savedWork().pendingGenerations().empty());
}

// The voice panel's spotlight: the first showing of section "speech" glows with its hint in a bubble above the panel
// (the panel's own typing leaves it); the next showing glows without it. The Music page shows its form's spotlight
// and no second ring.
TEST(CreateHomeProgramService, TheVoicePanelShowsItsHintOnceAndTheMusicPageOnlyItsFormsSpotlight)
{
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTime(false));
    ASSERT_TRUE(standIn.showSignedIn());
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    RootView &root = program.window().root();
    Defaults &defaults = *model.environment().defaults;
    const auto counter = [&](const char *section) {
        return defaults.value(spotlightDefaultsKey(QString::fromLatin1(section))).toInt();
    };
    const auto voicePanel = [&]() -> std::pair<ToolRunSheet *, PromptSpotlight *> {
        root.navigator().open(AppTool::speech);
        auto *speech = qobject_cast<CreateHomeView *>(root.detail());
        ToolRunSheet *sheet = nullptr;
        PromptSpotlight *spotlight = nullptr;
        (void)waitUntil([&] {
            sheet = speech ? speech->currentPage()->findChild<ToolRunSheet *>() : nullptr;
            spotlight = sheet ? sheet->findChild<PromptSpotlight *>(QStringLiteral("voiceOver.spotlight")) : nullptr;
            return spotlight != nullptr;
        }, std::chrono::seconds(20));
        return {sheet, spotlight};
    };
    const QString hint = QStringLiteral("Type the words to be read aloud, then pick a voice");

    ToolRunSheet *sheet = nullptr;
    PromptSpotlight *spotlight = nullptr;
    std::tie(sheet, spotlight) = voicePanel();
    ASSERT_NE(spotlight, nullptr) << "the voice panel carries its spotlight";
    EXPECT_EQ(spotlight->section(), QStringLiteral("speech"));
    ASSERT_TRUE(waitUntil([&] { return spotlight->isGlowing() && spotlight->isBubbleShown(); }, std::chrono::seconds(5)));
    EXPECT_EQ(counter("speech"), 1);
    const QList<QLabel *> texts = spotlight->bubble()->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](QLabel *label) { return label->text() == hint; }));
    EXPECT_FALSE(spotlight->bubble()->pointsUp());
    const QRect bubbleBody = spotlight->bubble()->bodyRect().translated(spotlight->bubble()->pos());
    EXPECT_LE(bubbleBody.bottom(), sheet->mapTo(sheet->window(), QPoint(0, 0)).y()) << "the bubble stands above the panel";
    QWidget *row = sheet->fieldRow(QStringLiteral("text"));
    ASSERT_NE(row, nullptr);
    QWidget *words = row->findChild<QPlainTextEdit *>(QStringLiteral("ToolRunSheet.text"));
    if (!words)
        words = row->findChild<QLineEdit *>(QStringLiteral("ToolRunSheet.line"));
    ASSERT_NE(words, nullptr);
    QTest::keyClicks(words, QStringLiteral("Welcome aboard"));
    EXPECT_TRUE(spotlight->isBubbleShown()) << "the panel's typing leaves the hint";

    // Away and back: a second showing glows, without the bubble.
    const QPointer<PromptSpotlight> first(spotlight);
    root.navigator().open(AppTool::library);
    ASSERT_TRUE(waitUntil([&] { return !first || !first->isGlowing(); }));
    std::tie(sheet, spotlight) = voicePanel();
    ASSERT_NE(spotlight, nullptr);
    ASSERT_TRUE(waitUntil([&] { return spotlight->isGlowing(); }, std::chrono::seconds(5)));
    EXPECT_EQ(counter("speech"), 2);
    EXPECT_FALSE(spotlight->isBubbleShown());

    // The Music page: its form's spotlight glows, and it is the only ring in the window.
    root.navigator().open(AppTool::music);
    PromptSpotlight *music = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        music = root.detail() ? root.detail()->findChild<PromptSpotlight *>(QStringLiteral("MusicStudioForm.songDescription.spotlight")) : nullptr;
        return music && music->isGlowing() && music->isBubbleShown();
    }, std::chrono::seconds(20)));
    EXPECT_EQ(counter("music"), 1);
    QList<SpotlightRing *> rings;
    for (SpotlightRing *ring : program.window().findChildren<SpotlightRing *>()) {
        if (ring->isVisible())
            rings.append(ring);
    }
    EXPECT_EQ(rings, QList<SpotlightRing *>{music->ring()});
    EXPECT_EQ(root.detail()->findChildren<PromptSpotlight *>().size(), 1);
}

// The picture page's "Try this" tiles are buttons: Tab stops on them, Return tries the example (its prompt becomes
// the draft's), and a screen reader's press does the same.
TEST(CreateHomeProgramService, ATryThisTileIsReachedByTabAndTriedByReturnOrAScreenReadersPress)
{
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTime());
    ASSERT_TRUE(standIn.showSignedIn());
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    RootView &root = program.window().root();
    root.navigator().open(AppTool::image);
    auto *image = qobject_cast<CreateHomeView *>(root.detail());
    ASSERT_NE(image, nullptr);
    auto *intro = image->findChild<SectionIntro *>();
    ASSERT_NE(intro, nullptr);
    std::vector<ShowcaseTile *> tried;
    ASSERT_TRUE(waitUntil([&] {
        tried.clear();
        for (ShowcaseTile *tile : intro->tiles()) {
            if (tile->item().kind == ShowcaseItem::Kind::image && !tile->item().prompt.isEmpty() && tile->isVisible())
                tried.push_back(tile);
        }
        return tried.size() >= 2;
    })) << "the picture section's examples";
    program.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));

    // Tab from the Tab stop before the tile lands on it.
    ShowcaseTile *first = tried[0];
    QWidget *before = first->previousInFocusChain();
    while (before != first && !(before->isVisible() && before->isEnabled() && (before->focusPolicy() & Qt::TabFocus)))
        before = before->previousInFocusChain();
    ASSERT_NE(before, first);
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(model.draft().prompt, first->item().prompt);

    // A screen reader finds a button named as the tile, and its press tries the example.
    ShowcaseTile *second = tried[1];
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(second);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), second->accessibleName());
    ASSERT_NE(node->actionInterface(), nullptr);
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return model.draft().prompt == second->item().prompt; }));
}

// Home as the program opens on it, its trends loaded: Tab goes once round the window, and every stop it makes is
// read by a name (no bare scroll area, strip or field part), the message field letting Tab go on.
TEST(CreateHomeProgramService, EveryTabStopOnHomeIsNamedForAScreenReader)
{
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTime());
    ASSERT_TRUE(standIn.showSignedIn());
    Program &program = *standIn.program;
    auto *home = qobject_cast<HomeView *>(program.window().root().detail());
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !home->trendCards().empty(); }, std::chrono::seconds(20)));
    program.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window()));
    home->trendCards().front()->setFocus(Qt::TabFocusReason);
    QWidget *first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);

    QStringList unnamed;
    int stops = 0;
    bool round = false;
    for (QWidget *now = first; stops < 500; ++stops) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(now);
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString::fromLatin1(now->metaObject()->className()) + u'#' + now->objectName();
        QTest::keyClick(now, Qt::Key_Tab);
        now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr) << "the focus left the window after " << stops << " stops";
        if (now == first) {
            round = true;
            break;
        }
    }
    EXPECT_TRUE(round) << "Tab did not come round in " << stops << " stops";
    EXPECT_GT(stops, 5);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
}
