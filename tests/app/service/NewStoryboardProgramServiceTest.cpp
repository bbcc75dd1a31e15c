// The new-storyboard wizard in the program as main() puts it together, signed in to the seeded stand-in: with no
// storyboard open, the Ctrl+3 item (Go > Storyboard) shows the storyboard home with the wizard of the
// configuration's form at its top; an idea typed there is still there after the program is built again over the
// same folders.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/model/StoryboardDraft.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardFoot.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardSections.h"
#include "Tessary/storyboard/ui/script/ScriptSceneRules.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardState.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardView.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardUploadSection.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestCATrustingNetwork.h"
#include "Tessary/storyboard/ui/creation/StoryboardDurationInput.h"
#include "Tessary/storyboard/ui/creation/StoryboardStyleCard.h"
#include "Tessary/storyboard/ui/creation/StoryboardStyleGallery.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "tests/app/service/NewStoryboardWizard.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The create button pressed: the service is asked the creation's price first (it starts nothing). A creation it names
// no price for asks "Write the script?", answered "Write the script" here; a priced one asks only its own price, left
// to the caller.
void confirmCreation(NewStoryboardFoot &foot)
{
    QTest::mouseClick(foot.createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return foot.confirmation() && foot.confirmation()->isVisible(); }, std::chrono::seconds(30)))
        << foot.errorLabel()->text().toStdString();
    if (foot.confirmation()->objectName() != QLatin1String("newStoryboardConfirm"))
        return;
    auto *write = foot.confirmation()->findChild<QPushButton *>(QStringLiteral("newStoryboardConfirmWrite"));
    ASSERT_NE(write, nullptr);
    write->click();
}

// The create_film calls that may make a film: every one but the price asks ("confirm": false).
std::vector<QJsonObject> creationCalls(const QAService &qa)
{
    std::vector<QJsonObject> made;
    for (const QJsonObject &sent : qa.toolArguments(QLatin1String("create_film"))) {
        if (sent.value(QStringLiteral("confirm")) != QJsonValue(false))
            made.push_back(sent);
    }
    return made;
}

// How many creations made a film on the stand-in so far.
qsizetype filmsCreated(const QAService &qa)
{
    return QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__storyboard")))
        .object()
        .value(QStringLiteral("creations"))
        .toArray()
        .size();
}

// The wizard of the stand-in's whole form after Ctrl+3, `idea` typed on its idea card, its create button on.
void wizardWithIdea(StartedProgramOnStandIn &started, const QString &idea, NewStoryboardView *&wizard)
{
    ASSERT_NO_FATAL_FAILURE(stageWholeForm(started));
    ASSERT_NO_FATAL_FAILURE(wizardAfterCtrl3(started, wizard));
    auto *ideaCard = qobject_cast<NewStoryboardIdeaCard *>(wizard->card(QStringLiteral("idea")));
    ASSERT_NE(ideaCard, nullptr);
    ideaCard->editor()->setFocus();
    QTest::keyClicks(ideaCard->editor(), idea);
    ASSERT_TRUE(waitUntil([&] { return wizard->foot()->createButton()->isEnabled(); }));
}

// The wizard's style cards load their pictures through the shared pipeline: a test that showed them ends once
// none is on its way, so that the next test (which may wait for the pipeline to be idle) does not wait for them.
struct PicturesSettleAtEnd {
    PicturesSettleAtEnd() = default;
    PicturesSettleAtEnd(const PicturesSettleAtEnd &) = delete;
    PicturesSettleAtEnd &operator=(const PicturesSettleAtEnd &) = delete;
    ~PicturesSettleAtEnd()
    {
        (void)waitUntil([] { return ImagePipeline::shared().inFlightCount() == 0; }, std::chrono::seconds(90));
    }
};

} // namespace

TEST(NewStoryboardProgramService, ACustomSceneCountAndALengthTypedInTheWizardSurviveANewProgram)
{
    const PicturesSettleAtEnd settle;
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    ASSERT_NO_FATAL_FAILURE(stageWholeForm(started));
    NewStoryboardView *wizard = nullptr;
    ASSERT_NO_FATAL_FAILURE(wizardAfterCtrl3(started, wizard));
    auto *settings = qobject_cast<NewStoryboardSettingsRow *>(wizard->settingsRow());
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->customScenesField(), nullptr);
    ASSERT_NE(settings->durationInput(), nullptr);

    // A count of the person's own: the entry keeps the numerals, the count is stored as a number, no chip chosen.
    settings->customScenesField()->setFocus();
    QTest::keyClicks(settings->customScenesField(), QStringLiteral("2x0"));
    EXPECT_EQ(settings->customScenesField()->text(), QStringLiteral("20"));
    EXPECT_EQ(wizard->state().answer(QStringLiteral("scenes_count")), JSONValue(20));
    for (CreationOptionTile *chip : settings->sceneChips())
        EXPECT_FALSE(chip->isChosen());
    // A length typed as minutes and seconds, then the person moves on: the plain number of seconds is stored.
    QLineEdit *minutes = settings->durationInput()->minutesField();
    QLineEdit *seconds = settings->durationInput()->secondsField();
    minutes->setFocus();
    minutes->selectAll();
    QTest::keyClicks(minutes, QStringLiteral("2"));
    seconds->setFocus();
    seconds->selectAll();
    QTest::keyClicks(seconds, QStringLiteral("5"));
    settings->customScenesField()->setFocus();
    EXPECT_EQ(wizard->state().answer(QStringLiteral("target_duration")), JSONValue(125));
    EXPECT_EQ(seconds->text(), QStringLiteral("5"));
    QTest::qWait(50);
    for (QWidget *up = settings->parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            scroll->ensureWidgetVisible(settings, 0, 40);
            break;
        }
    }
    saveUiScreenshot(started.window(), QStringLiteral("StoryboardHome-WizardSettings"));

    // The same folders, a new program: the draft brings both back into the wizard.
    started.program.reset();
    ASSERT_NO_FATAL_FAILURE(started.start());
    EXPECT_EQ(StoryboardDraft::of(started.model())->answers().at(QStringLiteral("scenes_count")), JSONValue(20));
    ASSERT_NO_FATAL_FAILURE(stageWholeForm(started));
    NewStoryboardView *again = nullptr;
    ASSERT_NO_FATAL_FAILURE(wizardAfterCtrl3(started, again));
    EXPECT_EQ(again->state().answer(QStringLiteral("scenes_count")), JSONValue(20));
    auto *restored = qobject_cast<NewStoryboardSettingsRow *>(again->settingsRow());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->durationInput()->minutesField()->text(), QStringLiteral("2"));
    EXPECT_EQ(restored->durationInput()->secondsField()->text(), QStringLiteral("5"));
}

TEST(NewStoryboardProgramService, CreatingAsksToWriteTheScriptSendsOneCreationAndOpensTheNewFilm)
{
    const PicturesSettleAtEnd settle;
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    ASSERT_NO_FATAL_FAILURE(stageWholeForm(started));
    NewStoryboardView *wizard = nullptr;
    ASSERT_NO_FATAL_FAILURE(wizardAfterCtrl3(started, wizard));
    NewStoryboardFoot *foot = wizard->foot();
    ASSERT_NE(foot, nullptr);
    // The form asks for an idea or a video: without either the button stays off.
    EXPECT_FALSE(foot->createButton()->isEnabled());
    auto *ideaCard = qobject_cast<NewStoryboardIdeaCard *>(wizard->card(QStringLiteral("idea")));
    ASSERT_NE(ideaCard, nullptr);
    ideaCard->editor()->setFocus();
    QTest::keyClicks(ideaCard->editor(), QStringLiteral("A ferry crossing at night"));
    ASSERT_TRUE(foot->createButton()->isEnabled());
    // The script model's price from the service is on the button once the options are read.
    ASSERT_TRUE(waitUntil([&] { return foot->createButton()->text() == QStringLiteral("Create storyboard · ≈60 cr"); }));

    for (QWidget *up = foot->parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            scroll->ensureWidgetVisible(foot, 0, 40);
            break;
        }
    }
    saveUiScreenshot(started.window(), QStringLiteral("StoryboardHome-WizardFoot"));
    // The button asks the service's price, which starts nothing; the service names none, so the one question is the
    // script's, and Cancel sends nothing more.
    QTest::mouseClick(foot->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return foot->confirmation() && foot->confirmation()->isVisible(); }, std::chrono::seconds(30)));
    EXPECT_EQ(foot->confirmation()->objectName(), QStringLiteral("newStoryboardConfirm"));
    EXPECT_EQ(foot->confirmation()->text(), QStringLiteral("Write the script?"));
    EXPECT_EQ(foot->confirmation()->informativeText(), QStringLiteral("≈60 cr · usually up to 150"));
    foot->confirmation()->reject();
    ASSERT_TRUE(waitUntil([&] { return !foot->isSubmitting(); }));
    EXPECT_TRUE(creationCalls(started.qa).empty());
    EXPECT_EQ(filmsCreated(started.qa), 0);
    const std::vector<QJsonObject> asked = started.qa.toolArguments(QLatin1String("create_film"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front().value(QStringLiteral("confirm")), QJsonValue(false)) << "the price asked, nothing started";

    ASSERT_NO_FATAL_FAILURE(confirmCreation(*foot));
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    ASSERT_TRUE(waitUntil([&] { return projects->selectedStoryboardID().has_value() && !foot->isSubmitting(); },
        std::chrono::seconds(30)));
    // One creation, with an operation id, the idea under its argument name and the form's answers.
    const std::vector<QJsonObject> sent = creationCalls(started.qa);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent.front().value(QStringLiteral("op_id")).toString().isEmpty());
    EXPECT_EQ(sent.front().value(QStringLiteral("prompt")).toString(), QStringLiteral("A ferry crossing at night"));
    EXPECT_EQ(sent.front().value(QStringLiteral("scenes_count")).toInt(), 8);
    EXPECT_FALSE(sent.front().contains(QStringLiteral("idea")));
    // The new film opens at its script review; the next wizard starts from the defaults.
    const QString film = *projects->selectedStoryboardID();
    EXPECT_TRUE(started.model().environment().defaults->value(scriptReviewKey(film)).toBool());
    EXPECT_TRUE(StoryboardDraft::of(started.model())->answers().empty());
    EXPECT_TRUE(foot->errorLabel()->isHidden());
}

// A creation the service prices at 12.5 credits: its question and button name 12.5, the confirmed create_film sends
// expected_cost 12.5 under the priced call's operation, and one film is made.
TEST(NewStoryboardProgramService, APricedCreationShowsAndSendsTheSameCredits)
{
    const PicturesSettleAtEnd settle;
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start([](QAService &qa) {
        qa.controlRequest("POST", QStringLiteral("/__storyboard"), R"({"createCost": 12.5})");
    }));
    const auto creations = [&] { return filmsCreated(started.qa); };
    const qsizetype before = creations();
    NewStoryboardView *wizard = nullptr;
    ASSERT_NO_FATAL_FAILURE(wizardWithIdea(started, QStringLiteral("A lantern on the quay"), wizard));
    NewStoryboardFoot *foot = wizard->foot();
    ASSERT_NO_FATAL_FAILURE(confirmCreation(*foot));

    // One question, the service's price: no "Write the script?" before it.
    QMessageBox *price = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        price = started.window().findChild<QMessageBox *>(QStringLiteral("newStoryboardConfirmPrice"));
        return price && price->isVisible();
    }, std::chrono::seconds(30)));
    EXPECT_EQ(started.window().findChild<QMessageBox *>(QStringLiteral("newStoryboardConfirm")), nullptr);
    EXPECT_EQ(price->informativeText(), QStringLiteral("12.5 cr"));
    auto *confirm = price->findChild<QPushButton *>(QStringLiteral("newStoryboardConfirmPriceButton"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Confirm · 12.5 cr"));
    saveUiScreenshot(*price, QStringLiteral("StoryboardHome-CreationPrice"));
    confirm->click();
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    ASSERT_TRUE(waitUntil([&] { return projects->selectedStoryboardID().has_value() && !foot->isSubmitting(); },
        std::chrono::seconds(30)));
    const std::vector<QJsonObject> sent = started.qa.toolArguments(QLatin1String("create_film"));
    ASSERT_EQ(sent.size(), 2u) << "priced, then confirmed";
    EXPECT_EQ(sent[0].value(QStringLiteral("confirm")), QJsonValue(false));
    EXPECT_FALSE(sent[0].contains(QStringLiteral("expected_cost")));
    EXPECT_EQ(sent[1].value(QStringLiteral("confirm")), true);
    EXPECT_EQ(sent[1].value(QStringLiteral("expected_cost")).toDouble(), 12.5);
    EXPECT_EQ(sent[1].value(QStringLiteral("op_id")), sent[0].value(QStringLiteral("op_id")));
    EXPECT_EQ(creations(), before + 1);
}

// A creation refused for credits spends its operation id: with credits added, the next Create storyboard prices and
// confirms under a new one, which makes the film and is charged once.
TEST(NewStoryboardProgramService, ACreationRefusedForCreditsIsMadeUnderANewOperationOnceCreditsAreAdded)
{
    const PicturesSettleAtEnd settle;
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start([](QAService &qa) {
        qa.controlRequest("POST", QStringLiteral("/__storyboard"), R"({"createCost": 25})");
        qa.controlRequest("POST", QStringLiteral("/__billing"), R"({"balance": 10})");
    }));
    NewStoryboardView *wizard = nullptr;
    ASSERT_NO_FATAL_FAILURE(wizardWithIdea(started, QStringLiteral("A lantern on the quay"), wizard));
    NewStoryboardFoot *foot = wizard->foot();
    const auto confirmThePrice = [&] {
        QMessageBox *price = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            price = started.window().findChild<QMessageBox *>(QStringLiteral("newStoryboardConfirmPrice"));
            return price && price->isVisible();
        }, std::chrono::seconds(30)));
        auto *confirm = price->findChild<QPushButton *>(QStringLiteral("newStoryboardConfirmPriceButton"));
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->text(), QStringLiteral("Confirm · 25 cr"));
        confirm->click();
    };
    ASSERT_NO_FATAL_FAILURE(confirmCreation(*foot));
    ASSERT_NO_FATAL_FAILURE(confirmThePrice());
    ASSERT_TRUE(waitUntil([&] { return !foot->isSubmitting() && foot->errorLabel()->isVisible(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(foot->paidCall().isLost()) << "refused for sure, nothing held";
    EXPECT_TRUE(foot->createButton()->isEnabled());
    EXPECT_TRUE(foot->errorLabel()->text().contains(QStringLiteral("Not enough credits"))) << foot->errorLabel()->text().toStdString();
    const Credits *credits = Credits::of(started.model());
    EXPECT_EQ(foot->getCreditsButton()->isVisible(), credits && credits->supportsBuyCredits()) << "Get credits beside it";

    started.qa.controlRequest("POST", QStringLiteral("/__billing"), R"({"balance": 100})");
    ASSERT_NO_FATAL_FAILURE(confirmCreation(*foot));
    ASSERT_NO_FATAL_FAILURE(confirmThePrice());
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    ASSERT_TRUE(waitUntil([&] { return projects->selectedStoryboardID().has_value() && !foot->isSubmitting(); },
        std::chrono::seconds(30))) << foot->errorLabel()->text().toStdString();

    std::vector<QString> confirmedIDs;
    for (const QJsonObject &sent : started.qa.toolArguments(QLatin1String("create_film"))) {
        if (sent.value(QStringLiteral("confirm")) == QJsonValue(true))
            confirmedIDs.push_back(sent.value(QStringLiteral("op_id")).toString());
    }
    ASSERT_EQ(confirmedIDs.size(), 2u);
    EXPECT_NE(confirmedIDs[0], confirmedIDs[1]) << "a refused operation id is never confirmed again";
    const QJsonArray charges = QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__storyboard")))
                                   .object().value(QStringLiteral("creationCharges")).toArray();
    ASSERT_EQ(charges.size(), 1);
    EXPECT_EQ(charges[0].toObject().value(QStringLiteral("op_id")).toString(), confirmedIDs[1]);
    EXPECT_EQ(charges[0].toObject().value(QStringLiteral("charged")).toDouble(), 25);
}

TEST(NewStoryboardProgramService, TheStyleStripOffersTheServicesStylesAndSendsAnOwnStyleAsItsText)
{
    const PicturesSettleAtEnd settle;
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    // The seeded service lists more styles than the form offers: its list takes over.
    ASSERT_NO_FATAL_FAILURE(stageWholeForm(started));
    NewStoryboardView *wizard = nullptr;
    ASSERT_NO_FATAL_FAILURE(wizardAfterCtrl3(started, wizard));
    auto *gallery = qobject_cast<NewStoryboardStyleGallery *>(wizard->card(QStringLiteral("style")));
    ASSERT_NE(gallery, nullptr);
    const StoryboardProjects *projects = StoryboardProjects::of(started.model());
    ASSERT_TRUE(waitUntil([gallery, projects] {
        return projects->serverStyles().size() > 3 && gallery->optionCards().size() == projects->serverStyles().size();
    }));
    QStringList labels;
    for (const StoryboardStyleCard *card : gallery->optionCards())
        labels << card->label();
    EXPECT_TRUE(labels.contains(QStringLiteral("Storybook"))) << labels.join(u',').toStdString();

    // One's own style, written in its sheet and chosen at once.
    QTest::mouseClick(gallery->addCard(), Qt::LeftButton);
    ASSERT_NE(gallery->customStyleSheet(), nullptr);
    auto *sheet = qobject_cast<StoryboardCustomStyleSheet *>(gallery->customStyleSheet()->view());
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->nameField(), QStringLiteral("Soft Pastel"));
    sheet->descriptionField()->setPlainText(QStringLiteral("chalky colours"));
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([gallery] { return gallery->customStyleSheet() == nullptr; }));
    ASSERT_EQ(gallery->customCards().size(), 1u);
    EXPECT_TRUE(gallery->customCards()[0]->isSelected());
    saveUiScreenshot(*gallery, QStringLiteral("StoryboardHome-StyleStrip"));

    auto *ideaCard = qobject_cast<NewStoryboardIdeaCard *>(wizard->card(QStringLiteral("idea")));
    ASSERT_NE(ideaCard, nullptr);
    ideaCard->editor()->setFocus();
    QTest::keyClicks(ideaCard->editor(), QStringLiteral("A lighthouse in fog"));
    NewStoryboardFoot *foot = wizard->foot();
    ASSERT_TRUE(waitUntil([&] { return foot->createButton()->isEnabled(); }));
    ASSERT_NO_FATAL_FAILURE(confirmCreation(*foot));
    ASSERT_TRUE(waitUntil([&] { return !creationCalls(started.qa).empty() && !foot->isSubmitting(); },
        std::chrono::seconds(30)));
    const std::vector<QJsonObject> sent = creationCalls(started.qa);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().value(QStringLiteral("style")).toString(), QStringLiteral("Soft Pastel: chalky colours"));
}

TEST(NewStoryboardProgramService, AVideoToClonePickedInTheWizardIsUploadedAndSentWithTheCreation)
{
    const PicturesSettleAtEnd settle;
    const auto chooser = std::make_shared<ScriptedFileChooser>();
    StartedProgramOnStandIn started;
    started.chooseFilesFrom(chooser);
    ASSERT_NO_FATAL_FAILURE(started.start());
    // A real clip of a few seconds on this computer.
    const QByteArray clip = started.qa.controlRequest("GET", QStringLiteral("/media/clip.mp4"));
    ASSERT_GT(clip.size(), 1000);
    const QString path = QDir(started.folder.path()).filePath(QStringLiteral("Harbour walk.mp4"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(clip), clip.size());
    }
    ASSERT_NO_FATAL_FAILURE(stageWholeForm(started));
    NewStoryboardView *wizard = nullptr;
    ASSERT_NO_FATAL_FAILURE(wizardAfterCtrl3(started, wizard));
    NewStoryboardUploadSection *upload = wizard->uploadSection();
    ASSERT_NE(upload, nullptr);
    saveUiScreenshot(*upload, QStringLiteral("StoryboardHome-CloneEmpty"));
    // A text file named as a video: refused by its content in the section, nothing sent, no answer changed.
    const QString text = QDir(started.folder.path()).filePath(QStringLiteral("clip.mp4"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write("These are the notes for the harbour film, not a video.\n"), 0);
    }
    const JSONValue::Object before = wizard->state().answers();
    chooser->answers.push_back(text);
    QTest::mouseClick(upload->browseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([upload] { return upload->localError().has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(upload->localError(), QStringLiteral("The chosen file is not a video."));
    EXPECT_FALSE(upload->uploaded().has_value());
    EXPECT_EQ(wizard->state().answers(), before);
    EXPECT_TRUE(started.qa.toolArguments(QLatin1String("prepare_media_upload")).empty());
    saveUiScreenshot(*upload, QStringLiteral("StoryboardHome-CloneRefused"));

    chooser->answers.push_back(path);
    QTest::mouseClick(upload->browseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([upload] { return upload->uploaded().has_value() || upload->localError().has_value(); },
        std::chrono::seconds(30)));
    ASSERT_TRUE(upload->uploaded().has_value()) << upload->localError().value_or(QString()).toStdString();
    EXPECT_EQ(started.qa.toolArguments(QLatin1String("prepare_media_upload")).size(), 1u) << "uploaded once";
    EXPECT_EQ(upload->uploaded()->fileName, QStringLiteral("Harbour walk.mp4"));
    EXPECT_EQ(upload->uploaded()->remoteURL.scheme(), QStringLiteral("https"));
    EXPECT_TRUE(upload->lengthPill()->isVisible());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^0:0[1-9]$")).match(upload->lengthPill()->text()).hasMatch())
        << upload->lengthPill()->text().toStdString();
    EXPECT_GE(upload->lengthPill()->width(), upload->lengthPill()->sizeHint().width());
    EXPECT_EQ(wizard->state().answer(upload->field().id),
        JSONValue(upload->uploaded()->remoteURL.toString(QUrl::FullyEncoded)));
    EXPECT_TRUE(wizard->state().hasUploadedVideo());
    saveUiScreenshot(*upload, QStringLiteral("StoryboardHome-CloneUploaded"));

    // The video is enough to create: the creation carries its address under the field's argument.
    NewStoryboardFoot *foot = wizard->foot();
    ASSERT_TRUE(waitUntil([&] { return foot->createButton()->isEnabled(); }));
    // (Its price is asked first, with the form's answers as the creation would send them.)
    QTest::mouseClick(foot->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !started.qa.toolArguments(QLatin1String("create_film")).empty() && !foot->isSubmitting(); },
        std::chrono::seconds(30)));
    const std::vector<QJsonObject> sent = started.qa.toolArguments(QLatin1String("create_film"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().value(upload->field().argument).toString(),
        upload->uploaded()->remoteURL.toString(QUrl::FullyEncoded));
}

TEST(NewStoryboardProgramService, ACreationWhoseReplyWasLostIsAskedAgainWithItsOperationAndMakesOneFilm)
{
    const PicturesSettleAtEnd settle;
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    const auto healed = qScopeGuard(
        [&] { (void)started.qa.controlRequest("POST", QStringLiteral("/__storyboard"), R"({"faults": {}})"); });
    const auto creations = [&] { return filmsCreated(started.qa); };
    const qsizetype before = creations();
    NewStoryboardView *wizard = nullptr;
    ASSERT_NO_FATAL_FAILURE(wizardWithIdea(started, QStringLiteral("A ferry in the fog"), wizard));
    NewStoryboardFoot *foot = wizard->foot();
    // The creation (its price asked first, none named) makes its film, but its reply never reaches the program.
    QTest::mouseClick(foot->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return foot->confirmation() && foot->confirmation()->isVisible(); }, std::chrono::seconds(30)));
    (void)started.qa.controlRequest("POST", QStringLiteral("/__storyboard"), R"({"faults": {"create_film": {"lostReplies": 1}}})");
    foot->confirmation()->findChild<QPushButton *>(QStringLiteral("newStoryboardConfirmWrite"))->click();
    ASSERT_TRUE(waitUntil([&] { return !foot->isSubmitting() && !foot->errorLabel()->isHidden(); },
        std::chrono::seconds(30)));
    EXPECT_EQ(foot->errorLabel()->text(),
        QStringLiteral("Vemaris could not create the storyboard. Check the connection and try again."));

    // Asked again with the same answers: the same operation, so the service hands back the film it made, with no
    // question (nothing to confirm).
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    QTest::mouseClick(foot->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return projects->selectedStoryboardID().has_value() && !foot->isSubmitting(); },
        std::chrono::seconds(30)));
    // Its price asked, the creation lost, its price asked again: the service hands back the film the operation made.
    const std::vector<QJsonObject> sent = started.qa.toolArguments(QLatin1String("create_film"));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(creationCalls(started.qa).size(), 1u);
    EXPECT_FALSE(sent[0].value(QStringLiteral("op_id")).toString().isEmpty());
    for (const QJsonObject &call : sent)
        EXPECT_EQ(call.value(QStringLiteral("op_id")), sent[0].value(QStringLiteral("op_id")));
    EXPECT_EQ(creations(), before + 1);
    EXPECT_TRUE(foot->errorLabel()->isHidden());
}

TEST(NewStoryboardProgramService, CtrlThreeShowsTheWizardAndATypedIdeaSurvivesANewProgram)
{
    const PicturesSettleAtEnd settle;
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    ASSERT_NE(projects, nullptr);
    ASSERT_FALSE(projects->storyboardWorkspaceProject());

    NewStoryboardView *wizard = nullptr;
    ASSERT_NO_FATAL_FAILURE(wizardAfterCtrl3(started, wizard));
    ASSERT_TRUE(wizard->isAvailable());
    // The form of the workspace in effect: every field of it has its section on show, from the defaults.
    QStringList fieldIDs;
    for (const StoryboardCreationField &field : wizard->state().fields())
        fieldIDs << field.id;
    QStringList shown = wizard->shownFieldIDs();
    shown.sort();
    fieldIDs.sort();
    EXPECT_EQ(shown, fieldIDs);
    ASSERT_FALSE(fieldIDs.isEmpty());
    ASSERT_TRUE(wizard->state().field(u"idea"));
    auto *ideaCard = qobject_cast<NewStoryboardIdeaCard *>(wizard->card(QStringLiteral("idea")));
    ASSERT_NE(ideaCard, nullptr);
    EXPECT_TRUE(ideaCard->isVisible());

    ideaCard->editor()->setFocus();
    QTest::keyClicks(ideaCard->editor(), QStringLiteral("A lighthouse keeper at dawn"));
    EXPECT_EQ(wizard->state().answer(QStringLiteral("idea")), JSONValue("A lighthouse keeper at dawn"));
    EXPECT_EQ(StoryboardDraft::of(started.model())->answers(), wizard->state().answers());
    saveUiScreenshot(started.window(), QStringLiteral("StoryboardHome-Wizard"));

    // The same folders, a new program: the answer is back in the wizard. The service the person chose stays chosen
    // while it connects again, though Home reads the catalogue before it is connected.
    const QUuid chosen = started.model().selectedProviderID();
    started.program.reset();
    ASSERT_NO_FATAL_FAILURE(started.start());
    EXPECT_EQ(started.model().selectedProviderID(), chosen);
    NewStoryboardView *again = nullptr;
    ASSERT_NO_FATAL_FAILURE(wizardAfterCtrl3(started, again));
    EXPECT_EQ(again->state().answer(QStringLiteral("idea")), JSONValue("A lighthouse keeper at dawn"));
    auto *restored = qobject_cast<NewStoryboardIdeaCard *>(again->card(QStringLiteral("idea")));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->editor()->toPlainText(), QStringLiteral("A lighthouse keeper at dawn"));
}
