// The directors home in the program as main() puts it together, signed in to the seeded stand-in: the Film
// destination lists the account's directors; one picked with an idea, 1:30 and 16:9 opens on the film screen, which
// takes its brief over; a commercials director's brief uploads the product photos chosen for it, names and drops
// the one the service refuses, counts uploads under way against its limit and opens the film with the uploaded
// pictures only.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/directors/AccountAgentCatalogue.h"
#include "Tessary/directors/DirectorBriefView.h"
#include "Tessary/directors/DirectorShowcaseView.h"
#include "Tessary/directors/DirectorsHomeView.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ConfigurationSource.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/SheetDialog.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

TEST(DirectorsHomeProgramService, APickedDirectorsBriefOpensTheFilmWithIt)
{
    QAService qa;
    qa.reset();
    qa.seed();
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<StoreConfigurationSource>();
    // Real waits: the directors' list is raced against its time limit on the sleeper.
    environment.sleeper = std::make_shared<SystemSleeper>();
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    QAOverride::of(model)->environmentVariable = standInQAVariables(qa);
    program.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
    model.setRequiresWelcome(false);
    model.setShowsFirstFilmIntro(false);
    ASSERT_TRUE(waitUntil([&] { return WorkspaceToolHub::of(model)->accountScope().has_value(); },
        std::chrono::seconds(30)));

    program.window().showScreen(QStringLiteral("films"));
    RootView &root = program.window().root();
    QPointer<DirectorsHomeView> home;
    ASSERT_TRUE(waitUntil([&] {
        home = program.window().findChild<DirectorsHomeView *>();
        return home && home->isVisible() && home->state() == DirectorsHomeState::list;
    }, std::chrono::seconds(30))) << "state " << (home ? int(home->state()) : -1) << " visible "
                                    << (home && home->isVisible()) << " "
                                    << DirectorsHome::of(model)->catalogue().error().value_or(QString()).toStdString();
    ASSERT_NE(home->showcase(), nullptr);
    const std::optional<AccountDirector> director = home->showcase()->currentDirector();
    ASSERT_TRUE(director);

    home->start(*director, QStringLiteral("  A lighthouse keeper waits out the storm  "));
    ASSERT_NE(home->briefSheet(), nullptr);
    auto *brief = qobject_cast<DirectorBriefView *>(home->briefSheet()->view());
    ASSERT_NE(brief, nullptr);
    EXPECT_EQ(brief->draft().idea, QStringLiteral("A lighthouse keeper waits out the storm"));
    for (auto [field, typed] : {std::pair{brief->minutesField(), "1"}, std::pair{brief->secondsField(), "30"}}) {
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(typed));
    }
    EXPECT_EQ(brief->draft().duration, QStringLiteral("90"));
    EXPECT_EQ(brief->draft().durationChosen, true);
    brief->formatCard(QStringLiteral("16:9"))->click();
    EXPECT_EQ(brief->draft().aspectRatio, QStringLiteral("16:9"));
    ASSERT_TRUE(brief->primaryButton()->isEnabled());
    brief->primaryButton()->click();
    EXPECT_TRUE(brief->isReviewing());
    brief->primaryButton()->click();

    // The film screen takes the brief over (the root forgets it) and works on its draft, for the picked director.
    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }));
    StoryChatWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        workspace = program.window().findChild<StoryChatWorkspaceView *>();
        return workspace && workspace->state().draft().has_value();
    }));
    EXPECT_FALSE(root.storyChatBrief());
    EXPECT_TRUE(workspace->state().makingNewFilm());
    const DirectorBriefDraft &opened = *workspace->state().draft();
    EXPECT_TRUE(DirectorBriefDraft::targets(*director, opened));
    EXPECT_EQ(opened.idea, QStringLiteral("A lighthouse keeper waits out the storm"));
    EXPECT_EQ(opened.duration, QStringLiteral("90"));
    EXPECT_EQ(opened.aspectRatio, QStringLiteral("16:9"));
    EXPECT_TRUE(waitUntil([&] { return home.isNull() || home->briefSheet() == nullptr; })) << "the sheet closed";
}

TEST(DirectorsHomeProgramService, ACommercialsBriefUploadsItsProductPhotosAndOpensWithTheUploadedOnes)
{
    StartedProgramOnStandIn started;
    QTemporaryDir files;
    // Nine pictures and one empty file, which is refused before it goes anywhere.
    QStringList photos;
    for (int index = 1; index <= 9; ++index) {
        QImage picture(24, 16, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(index * 30, 200, 220));
        const QString path = files.filePath(QStringLiteral("product-%1.png").arg(index));
        ASSERT_TRUE(picture.save(path));
        photos << path;
    }
    const QString empty = files.filePath(QStringLiteral("empty-logo.png"));
    QFile(empty).open(QIODevice::WriteOnly);
    auto chooser = std::make_shared<ScriptedFileChooser>();
    // The empty file is chosen on its own: its refusal comes from a worker thread at once, and among pictures on
    // their way it would free its place sooner or later than the next choice depending on the machine's load.
    chooser->fileListAnswers = {photos.mid(0, 8) + QStringList{empty}, QStringList{photos[8]}, QStringList{empty},
        QStringList{photos[8]}};
    started.prepare = [chooser](AppEnvironment &environment) {
        // Real waits: the directors' list is raced against its time limit on the sleeper.
        environment.sleeper = std::make_shared<SystemSleeper>();
        environment.fileChooser = chooser;
    };
    ASSERT_NO_FATAL_FAILURE(started.start());
    Program &program = *started.program;
    AppModel &model = started.model();
    program.window().showScreen(QStringLiteral("films"));
    QPointer<DirectorsHomeView> home;
    ASSERT_TRUE(waitUntil([&] {
        home = program.window().findChild<DirectorsHomeView *>();
        return home && home->isVisible() && home->state() == DirectorsHomeState::list;
    }, std::chrono::seconds(30)));
    const auto &agents = DirectorsHome::of(model)->catalogue().agents();
    const auto noir = std::find_if(agents.begin(), agents.end(), [](const AccountDirector &agent) { return agent.task == u"ad"; });
    ASSERT_NE(noir, agents.end()) << "the stand-in's commercials director";
    home->start(*noir, QStringLiteral("A ceramic mug that keeps coffee warm"));
    ASSERT_NE(home->briefSheet(), nullptr);
    auto *brief = qobject_cast<DirectorBriefView *>(home->briefSheet()->view());
    ASSERT_NE(brief, nullptr);

    // Nine chosen: eight go up at once and the ninth is left over; while they are on their way the limit is full,
    // so the next choice takes none.
    run(brief->pickProductPhotos());
    EXPECT_EQ(brief->uploadingPhotos(), 8);
    EXPECT_FALSE(brief->addPhotosButton()->isEnabled());
    run(brief->pickProductPhotos());
    EXPECT_EQ(brief->uploadingPhotos(), 8) << "the uploads under way count against the limit";
    ASSERT_TRUE(waitUntil([&] { return brief->uploadingPhotos() == 0; }, std::chrono::seconds(30)));
    ASSERT_TRUE(brief->draft().productImages);
    ASSERT_EQ(brief->draft().productImages->size(), 8u);
    EXPECT_FALSE(brief->addPhotosButton()->isEnabled());
    EXPECT_FALSE(brief->photoFailure());

    // One taken away makes room; the empty file is refused, named, and keeps none of it.
    brief->removeProductPhoto(brief->draft().productImages->back().id);
    EXPECT_TRUE(brief->addPhotosButton()->isEnabled());
    run(brief->pickProductPhotos());
    ASSERT_TRUE(waitUntil([&] { return brief->uploadingPhotos() == 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(brief->draft().productImages->size(), 7u);
    ASSERT_TRUE(brief->photoFailure());
    EXPECT_TRUE(brief->photoFailure()->contains(QStringLiteral("empty-logo.png"))) << brief->photoFailure()->toStdString();
    for (const DirectorBriefDraft::ProductImage &image : *brief->draft().productImages)
        EXPECT_NE(image.name, QStringLiteral("empty-logo.png"));

    // Room for one still: the ninth picture goes up.
    EXPECT_TRUE(brief->addPhotosButton()->isEnabled());
    run(brief->pickProductPhotos());
    ASSERT_TRUE(waitUntil([&] { return brief->uploadingPhotos() == 0; }, std::chrono::seconds(30)));
    ASSERT_EQ(brief->draft().productImages->size(), 8u);
    EXPECT_EQ(chooser->count(ScriptedFileChooser::Panel::openFiles), 4);
    QStringList uploaded;
    for (const DirectorBriefDraft::ProductImage &image : *brief->draft().productImages) {
        ASSERT_TRUE(image.url) << image.name.toStdString();
        EXPECT_TRUE(image.url->startsWith(QStringLiteral("https://"))) << image.url->toStdString();
        uploaded << *image.url;
    }

    brief->rightsBox()->setChecked(true);
    brief->formatCard(QStringLiteral("16:9"))->click();
    ASSERT_TRUE(brief->primaryButton()->isEnabled());
    brief->primaryButton()->click();
    ASSERT_TRUE(brief->isReviewing());
    brief->primaryButton()->click();
    StoryChatWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        workspace = program.window().findChild<StoryChatWorkspaceView *>();
        return workspace && workspace->state().draft().has_value();
    }, std::chrono::seconds(30)));
    const DirectorBriefDraft &opened = *workspace->state().draft();
    ASSERT_TRUE(opened.productImages);
    QStringList carried;
    for (const DirectorBriefDraft::ProductImage &image : *opened.productImages)
        carried << image.url.value_or(QString());
    EXPECT_EQ(carried, uploaded) << "the film opens with the uploaded pictures only";
    // The directors' pictures still loading finish before the program goes.
    // (On a loaded machine they take far longer than alone: a minute is allowed.)
    EXPECT_TRUE(waitUntil([] { return ImagePipeline::shared().inFlightCount() == 0; }, std::chrono::seconds(60)));
}
