// The embedded production view's assembly step and its failure states offscreen, over scripted replies: the counts,
// share and waiting scenes of a partly shot film, the paid assemblies priced each under its own target (and hidden
// when the service cannot price them), the finished film's follow-ups; the banner over a failed embedded load and
// the stand-alone needs-attention state reloading the storyboards; a failed script showing the service's reason with
// its paid "Try again" and "Back to projects".
#include "tests/storyboard/ui/PaidWorkspaceFixture.h"
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/storyboard/ui/production/AssemblyStep.h"
#include "Tessary/storyboard/ui/production/ProductionFailures.h"
#include "Tessary/storyboard/ui/production/ProductionFrames.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptProgress.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QAbstractButton>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::test;

namespace {

// Runs the assembly step and the production view's failure states as real widgets over a fixture
// that answers with scripted prices and documents. The helpers build the film, its scenes and a
// price reply; each test sets quotes, handlers or the projects' state before it creates the widget
// that uses them. Prices and reasons arrive asynchronously, so the tests wait for them before they
// read a caption. Paid buttons are checked by their text and by the requests the fixture recorded,
// where the flag given to requests() tells price questions (false) from confirmed calls (true).
StoryboardProject film()
{
    StoryboardProject project;
    project.id = QStringLiteral("film-1");
    project.title = QStringLiteral("Rain");
    return project;
}

// Position 3 gives "s3" as both id and uid. The step's counts go by hasVideo and not by the
// address: the first test later flips that flag alone and gets the full pair.
StoryboardScene scene(qint64 position, bool shot)
{
    StoryboardScene made;
    made.id = made.uid = QStringLiteral("s%1").arg(position);
    made.position = position;
    made.hasVideo = shot;
    if (shot)
        made.videoURL = QUrl(QStringLiteral("https://media.example/s%1.mp4").arg(position));
    return made;
}

// QString::arg writes a double without needless decimals, so 20.0 goes into the reply as 20 and
// the JSON stays a plain number.
QString priced(double credits)
{
    return QStringLiteral(R"({"confirm_required": true, "variable_cost": false, "estimated_credits": %1})").arg(credits);
}

// The price requests of an action, with their without_narration flags in the order sent.
std::vector<bool> silentFlags(const PaidWorkspaceFixture &f, const char *action)
{
    std::vector<bool> flags;
    // Anything but a JSON true counts as false, so the list holds one entry per request whatever
    // the flag carries.
    for (const JSONValue &sent : f.requests(action, false))
        flags.push_back(sent["parameters"]["without_narration"] == JSONValue(true));
    return flags;
}

} // namespace

TEST(AssemblyStepView, APartlyShotFilmOffersThePartialPairAndAFinishedFilmItsFollowUps)
{
    PaidWorkspaceFixture f;
    f.quotes[QStringLiteral("export_film")] = priced(20);
    // The service names no price for the upscale: that button is not offered.
    f.quotes[QStringLiteral("upscale_film")] = QStringLiteral(R"({"confirm_required": true})");
    f.quotes[QStringLiteral("generate_trailer")] = priced(15);
    // Positions start at 0: the unshot scene at position 3 is the fourth one for the user.
    std::vector<StoryboardScene> scenes{scene(0, true), scene(1, true), scene(2, true), scene(3, false)};
    StoryboardScene left = scene(4, false);
    // A fifth scene left out of the film. It must drop out of both numbers: 3 of 4 is 75%, while
    // counting it would give 3 of 5 and 60%.
    left.cardFields.emplace(QStringLiteral("in_film"), JSONValue(false));
    scenes.push_back(left);
    // Declared before the window, so the list the callback refers to outlives the step, which the
    // window deletes.
    std::vector<QUrl> opened;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The window owns the step as its Qt parent, so nothing deletes it here. The fixture is
    // declared first, so its model is still there when the step goes.
    auto *step = new AssemblyStep(*f.model, film(), [&opened](const QUrl &url) { opened.push_back(url); }, &window);
    layout->addWidget(step);
    window.resize(1100, 800);
    // The second argument is the finished film's address; std::nullopt means that none has been
    // assembled.
    step->refresh(scenes, std::nullopt);
    // isVisible() is true only when the widget and its ancestors are shown, so without this the
    // visibility checks below would fail.
    window.show();

    EXPECT_EQ(step->progressTitle()->text(), QStringLiteral("3 of 4 scenes are shot"));
    EXPECT_EQ(step->percentLabel()->text(), QStringLiteral("75%"));
    EXPECT_EQ(step->clipsLabel()->text(), QStringLiteral("3 clips in, 1 waiting"));
    EXPECT_TRUE(step->warningLabel()->isVisible());
    // One waiting scene takes the singular. Only the start of the sentence is compared, so its
    // ending can change without breaking the test.
    EXPECT_TRUE(step->warningLabel()->text().startsWith(QStringLiteral("1 scene is not shot yet — it will")));
    EXPECT_FALSE(step->nothingShotLabel()->isVisible());
    EXPECT_EQ(step->waitingToggle()->text(), QStringLiteral("1 scene waiting"));
    EXPECT_FALSE(step->waitingList()->isVisible()) << "the disclosure starts closed";
    step->waitingToggle()->click();
    EXPECT_TRUE(step->waitingList()->isVisible());
    // The list shows position plus one, so 3 reads as 4. The scene outside the film, which would
    // read as 5, is not listed.
    EXPECT_EQ(step->waitingList()->text(), QStringLiteral("4"));

    // The partial pair, each priced for its own target: the service hears one price request per button.
    ASSERT_EQ(step->assembleButtons().size(), 2u);
    // The order is fixed: the narrated assembly comes first, the one without narration second.
    PaidProductionButton *partial = step->assembleButtons()[0];
    PaidProductionButton *silent = step->assembleButtons()[1];
    // Both captions get their credits only when the price replies are in, so they are read after
    // this wait.
    ASSERT_TRUE(waitUntil([&] { return partial->priceCredits() && silent->priceCredits(); }));
    EXPECT_EQ(partial->button()->text(), QStringLiteral("Assemble what's shot · 3 of 4 · 20 cr"));
    EXPECT_EQ(silent->button()->text(), QStringLiteral("Assemble without narration · 20 cr"));
    std::vector<bool> flags = silentFlags(f, "export_film");
    // Either button's request may be recorded first. Sorting puts false before true and makes the
    // comparison independent of that order.
    std::sort(flags.begin(), flags.end());
    EXPECT_EQ(flags, (std::vector<bool>{false, true}));
    // No film yet: the note alone, nothing to upscale.
    EXPECT_EQ(step->exportStatus()->text(), QStringLiteral("No finished film yet"));
    EXPECT_TRUE(step->filmNote()->isVisible());
    // Without a film the button is not merely hidden, the accessor returns null, so callers have
    // to check it.
    EXPECT_EQ(step->openFilmButton(), nullptr);
    EXPECT_TRUE(step->followUps().empty());
    EXPECT_TRUE(f.requests("upscale_film", false).empty());

    // A reload with the same film keeps the buttons and their prices (no second price request).
    step->refresh(scenes, std::nullopt);
    // Compares pointers, so a rebuilt button with the same caption would fail here.
    EXPECT_EQ(step->assembleButtons()[0], partial);
    EXPECT_EQ(f.requests("export_film", false).size(), 2u);

    // The film is assembled: Open film hands its address on; the upscale the service cannot price is hidden.
    const QUrl assembled(QStringLiteral("https://media.example/final.mp4"));
    // The scenes are the same as before; the address alone moves the step to its finished state.
    step->refresh(scenes, assembled);
    EXPECT_EQ(step->exportStatus()->text(), QStringLiteral("The film is assembled"));
    EXPECT_FALSE(step->filmNote()->isVisible());
    ASSERT_NE(step->openFilmButton(), nullptr);
    step->openFilmButton()->click();
    // The address reaches the callback given to the constructor, so the press opens no browser in
    // the test.
    EXPECT_EQ(opened, std::vector<QUrl>{assembled});
    // Both follow-ups exist at first. The upscale hides itself only after its reply has come
    // without estimated_credits.
    ASSERT_EQ(step->followUps().size(), 2u);
    PaidProductionButton *upscale = step->followUps()[0];
    PaidProductionButton *trailer = step->followUps()[1];
    // Each button settles in its own way, the upscale by giving up and the trailer by getting a
    // price, so the wait asks a different question of each.
    ASSERT_TRUE(waitUntil([&] { return upscale->hiddenForGood() && trailer->priceCredits(); }));
    EXPECT_FALSE(upscale->isVisible());
    EXPECT_TRUE(trailer->isVisible());
    EXPECT_EQ(trailer->button()->text(), QStringLiteral("Make a trailer · 15 cr"));
    ASSERT_EQ(f.requests("generate_trailer", false).size(), 1u);
    // The trailer has no options: its parameters are an empty object, with no narration flag as in
    // the assembly requests.
    EXPECT_EQ(f.requests("generate_trailer", false).front()["parameters"], JSONValue(JSONValue::Object{}));

    // Every clip in: the full pair; nothing shot: only the text, and no button.
    for (StoryboardScene &each : scenes)
        each.hasVideo = true;
    // Now 4 of 4 scenes in the film are shot. The fifth has its flag set as well but stays outside
    // the count.
    step->refresh(scenes, assembled);
    ASSERT_EQ(step->assembleButtons().size(), 2u);
    EXPECT_FALSE(step->warningLabel()->isVisible());
    EXPECT_FALSE(step->waitingToggle()->isVisible());
    // The button is fetched from the step on each turn instead of through the earlier pointers,
    // which were taken for the partial pair.
    ASSERT_TRUE(waitUntil([&] { return step->assembleButtons()[0]->priceCredits().has_value(); }));
    EXPECT_EQ(step->assembleButtons()[0]->button()->text(), QStringLiteral("Assemble film · 20 cr"));
    for (StoryboardScene &each : scenes)
        each.hasVideo = false;
    step->refresh(scenes, std::nullopt);
    EXPECT_TRUE(step->assembleButtons().empty());
    EXPECT_TRUE(step->nothingShotLabel()->isVisible());
    // Four and not five waiting: the scene outside the film is left out of this count too.
    EXPECT_EQ(step->clipsLabel()->text(), QStringLiteral("0 clips in, 4 waiting"));
    EXPECT_EQ(step->percentLabel()->text(), QStringLiteral("0%"));
}

// With no scenes the share has nothing to divide by and must still read 0%. No scene is waiting
// either, so the full pair is offered, unlike a film with four unshot scenes, which gets no button
// at all.
TEST(AssemblyStepView, AFilmWithoutScenesReadsZeroAndOffersTheFullPair)
{
    PaidWorkspaceFixture f;
    f.quotes[QStringLiteral("export_film")] = priced(20);
    // The callback is left empty because no film is passed and so nothing can be opened.
    AssemblyStep step(*f.model, film(), {});
    step.refresh({}, std::nullopt);
    EXPECT_EQ(step.progressTitle()->text(), QStringLiteral("0 of 0 scenes are shot"));
    EXPECT_EQ(step.percentLabel()->text(), QStringLiteral("0%"));
    // With none waiting, the second half of the text is left out instead of reading "0 waiting".
    EXPECT_EQ(step.clipsLabel()->text(), QStringLiteral("0 clips in"));
    EXPECT_EQ(step.assembleButtons().size(), 2u);
}

TEST(ProductionFailureViews, TheFailedLoadsRetryAndCheckAgainReadTheStoryboardsAgain)
{
    PaidWorkspaceFixture f;
    StoryboardProjects &projects = *f.projects;
    // Scenes and state are put straight into the shared projects, so no real load has to fail. The
    // scene stays in place although the state says failed.
    projects.setStoryboardScenes({scene(0, false)});
    projects.setStoryboardState(StoryboardWorkspaceState::failed(QStringLiteral("The scenes could not be read.")));
    // The checks compare this count with one taken just before the click, so reads made earlier
    // cannot pass for the button's own.
    const auto lists = [&f] { return f.callsOf("list_films").size(); };

    // Embedded: the banner over the step, its message after the reassurance, Retry reloads.
    StoryboardProductionView::Options options;
    // A set stage makes the view embedded, and a failure is then a banner over the step instead of
    // a state that fills the view.
    options.embeddedStage = QStringLiteral("frames");
    StoryboardProductionView embedded(f.model.get(), film(), options);
    embedded.show();
    ProductionFailedBanner *banner = embedded.failedBanner();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->titleLabel()->text(), QStringLiteral("The film could not be loaded"));
    EXPECT_EQ(banner->messageLabel()->text(), QStringLiteral("Nothing is lost on the server. The scenes could not be read."));
    const std::size_t before = lists();
    banner->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return lists() > before; }));
    // This view lives on the same model until the test ends; hiding it leaves only the stand-alone
    // one on screen.
    embedded.hide();

    // Stand-alone without scenes: the needs-attention state with the message as it came; Check again reloads.
    projects.setStoryboardScenes({});
    // Set again because the retry above started a reload, which may replace what was put in by
    // hand.
    projects.setStoryboardState(StoryboardWorkspaceState::failed(QStringLiteral("Quota: 3/3 – wait")));
    StoryboardProductionView alone(f.model.get(), film(), {});
    alone.show();
    ASSERT_NE(alone.needsAttention(), nullptr);
    EXPECT_TRUE(alone.needsAttention()->isVisible());
    EXPECT_EQ(alone.needsAttention()->titleLabel()->text(), QStringLiteral("The project needs attention"));
    // The full text is compared: here no reassurance goes before the message, as it does in the
    // banner.
    EXPECT_EQ(alone.notice()->text(), QStringLiteral("Quota: 3/3 – wait"));
    const std::size_t again = lists();
    alone.needsAttention()->checkAgainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return lists() > again; }));
}

TEST(ProductionFailureViews, AFailedScriptShowsTheServicesReasonAPricedRetryAndTheWayBack)
{
    PaidWorkspaceFixture f;
    f.quotes[QStringLiteral("regenerate_script")] = priced(60);
    QString settings = QStringLiteral(R"({"metadata": {"error": "The outline ran past the length limit."}})");
    f.server.handlers[QStringLiteral("storychat_read_production")] = [&settings](const StoryboardToolCall &) {
        // The document travels as text: content is a string that itself holds JSON, so the reason
        // under metadata.error is reached only by parsing a second time.
        const QJsonObject page{{QStringLiteral("content"), settings}, {QStringLiteral("version"), QStringLiteral("1")}};
        return textResult(QString::fromUtf8(QJsonDocument(page).toJson(QJsonDocument::Compact)));
    };
    StoryboardProjects &projects = *f.projects;
    StoryboardProjectSnapshot snapshot;
    // The status of the film carries the failure while the workspace below is ready, so this is a
    // failed script and not a failed load.
    snapshot.status = QStringLiteral("Failed");
    projects.setStoryboardSnapshot(snapshot);
    projects.setStoryboardScenes({});
    projects.setStoryboardState(StoryboardWorkspaceState::ready());

    StoryboardProductionView view(f.model.get(), film(), {});
    view.show();
    ASSERT_NE(view.scriptProgress(), nullptr);
    ASSERT_TRUE(view.scriptProgress()->isVisible());
    ASSERT_NE(view.scriptFailureActions(), nullptr);
    EXPECT_TRUE(view.scriptFailureActions()->isVisible());
    // The reason comes from a separate read after the view is up, so the text is compared only
    // once it has arrived.
    ASSERT_TRUE(waitUntil([&] { return view.scriptError().has_value(); }));
    EXPECT_EQ(view.scriptProgress()->failureText()->text(), QStringLiteral("The outline ran past the length limit."));
    // Passes when the card has no retry or keeps it hidden, so that it never stands beside the
    // paid one.
    EXPECT_TRUE(!view.scriptProgress()->retryButton() || !view.scriptProgress()->retryButton()->isVisible())
        << "the card's own retry only read the film again";
    // Try again asks the price first (it is not on the button) and writes the script again once confirmed.
    PaidProductionButton *retry = view.scriptFailureActions()->retryButton();
    EXPECT_EQ(retry->button()->text(), QStringLiteral("Try again"));
    EXPECT_TRUE(f.requests("regenerate_script", false).empty());
    retry->button()->click();
    ASSERT_TRUE(waitUntil([&] { return retry->confirmationDialog() != nullptr; }));
    // Found by its whole caption, so a wrong price gives null here just as a missing button does.
    QAbstractButton *confirm = retry->dialogButton(QStringLiteral("Confirm · 60 cr"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    // The flag true picks the confirmed call; the price question does not count towards the one
    // expected.
    ASSERT_TRUE(waitUntil([&] { return f.requests("regenerate_script", true).size() == 1; }));
    EXPECT_EQ(f.requests("regenerate_script", true).front()["parameters"], JSONValue(JSONValue::Object{}));

    // Going back clears the selection in the shared projects.
    view.scriptFailureActions()->backButton()->click();
    EXPECT_FALSE(projects.selectedStoryboardID().has_value());
}

// The lookup first asks for the film's thread and then reads the document with the id it got. An
// id of the wrong kind has to stop it between the two calls, leaving the error unset and the
// general text in place.
TEST(ProductionFailureViews, AThreadIdOfTheWrongKindEndsTheReasonLookupWithoutAReadAndTheGenericTextStays)
{
    PaidWorkspaceFixture f;
    f.quotes[QStringLiteral("regenerate_script")] = priced(60);
    // Raw JSON for an array around the id, not the id as a string.
    f.threadID = QStringLiteral(R"(["th-9"])");
    StoryboardProjects &projects = *f.projects;
    StoryboardProjectSnapshot snapshot;
    snapshot.status = QStringLiteral("ERROR");
    projects.setStoryboardSnapshot(snapshot);
    projects.setStoryboardScenes({});
    projects.setStoryboardState(StoryboardWorkspaceState::ready());
    StoryboardProductionView view(f.model.get(), film(), {});
    view.show();
    ASSERT_TRUE(waitUntil([&] { return !f.callsOf("storychat_ensure_thread").empty(); }));
    // A call that must not happen gives nothing to wait for. Twenty turns of the event loop give a
    // wrongly started read time to show up; without them the next check could pass too early.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(f.callsOf("storychat_read_production").empty());
    EXPECT_FALSE(view.scriptError().has_value());
    ASSERT_NE(view.scriptProgress(), nullptr);
    EXPECT_EQ(view.scriptProgress()->failureText()->text(), QStringLiteral("Script generation failed. Please try again."));
}
