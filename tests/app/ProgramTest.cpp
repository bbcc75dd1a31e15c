// The composition root: built with a test environment it leaves no service empty and attaches every feature in
// order (torn down in reverse); built with the program's own environment it uses the desktop's browser and web
// sign-in.
#include "Tessary/settings/SignedFeedUpdater.h"
#include "Tessary/settings/UsageQueue.h"
#include "Tessary/app/CommandRegistry.h"
#include "Tessary/directors/AgentProductionReadiness.h"
#include "Tessary/storyboard/ui/production/ProductionFilmCards.h"
#include "Tessary/app/AppController.h"
#include "Tessary/app/CreateToolsSection.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/auth/CallbackHandoff.h"
#include "Tessary/auth/DesktopBrowserOpener.h"
#include "Tessary/auth/KeychainBackend.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/auth/SystemBrowserWebAuthSession.h"
#include "Tessary/billing/AccountSheets.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/browser/BrowserConsentSheets.h"
#include "Tessary/ui/ModelAccessRows.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/browser/ChatBrowsers.h"
#include "Tessary/browser/PrivateNetwork.h"
#include "Tessary/browser/WebTabFactory.h"
#include "Tessary/model/ModelBrowsing.h"
#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/chat/core/LocalFileTools.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/core/ChatStreams.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/tools/connections/Connections.h"
#include "Tessary/platform/StoreBackend.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/editlab/film/EditStudioFilmBridge.h"
#include "Tessary/editstudio/projects/EditTheCutCard.h"
#include "Tessary/editstudio/projects/EditTheCutRun.h"
#include "Tessary/editlab/folders/EditLabFolders.h"
#include "Tessary/editstudio/projects/StudioProjects.h"
#include "Tessary/editlab/render/TitleRenderer.h"
#include "Tessary/films/FilmBoard.h"
#include "Tessary/films/FilmBoardView.h"
#include "Tessary/films/FilmShell.h"
#include "Tessary/films/FinalFilmShare.h"
#include "Tessary/ui/DialogFileChooser.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/LibrarySync.h"
#include "Tessary/platform/Notifier.h"
#include "Tessary/media/PocketsphinxTranscriber.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/CustomServices.h"
#include "Tessary/model/DockBadge.h"
#include "Tessary/model/KeepingNotices.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ManagedAccountSignIn.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/model/StoryboardDraft.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/mcp/SiteDomainNetworkWatch.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/editing/SceneReferences.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/rendering/StoryboardBatches.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/ui/scenecard/SceneClipTools.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/app/ViewCatalog.h"
#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/films/FilmHandoffCard.h"
#include "Tessary/narration/StudioNarrationAccess.h"
#include "tests/app/ProgramOnTestFolder.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/browser/FakeTabs.h"
#include "tests/browser/TestPageServer.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QFile>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QStatusBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// Builds on the settings for tests, rooted at the temporary folder, and swaps in the given
// configuration source. Only the folder's path goes into the environment, so the caller has to
// keep the QTemporaryDir alive for as long as a Program uses the result. The source is shared: a
// test that keeps its own pointer can still steer it, as the unreadable configuration test does
// with failLocal.
AppEnvironment testEnvironment(const QTemporaryDir &folder, std::shared_ptr<FakeConfigurationSource> source)
{
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::move(source);
    return environment;
}

// The hooks a header declares: members `std::function<...> name;` (or with an initialiser) that begin a line;
// private state (`m_...`), aliases and parameters are not hooks.
QStringList declaredHooks(const QString &header)
{
    // The header is read as plain text, so the result covers the whole file, nested structs and
    // option types included. That is why hookTable also has to list names such as "prepare" and
    // "beforeOpening", which are not hooks of the feature itself.
    QFile file(sourcePath(header));
    // An unreadable header gives one made-up name instead of an empty list. An empty list would
    // equal the row of a feature without hooks, and a mistyped path would pass unnoticed; this
    // name matches no row, so the comparison fails.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("(unreadable header)")};
    QString text;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Cuts the line at its first "//", so a std::function mentioned in a comment is not
        // counted. The line end is put back because the pattern below finds the start of a line by
        // it, and because a declaration may run over several lines of the joined text.
        const qsizetype comment = line.indexOf(QLatin1String("//"));
        text += (comment < 0 ? line : line.left(comment)) + u'\n';
    }
    QStringList names;
    // No multiline option is set, so "^" matches only at the start of the text and "\n" stands for
    // the start of the later lines. Only blanks may come before std::function: this drops aliases
    // ("using X = std::function<...") and parameters in the middle of a line.
    static const QRegularExpression start(QStringLiteral(R"((^|\n)[ \t]*std::function<)"));
    for (auto match = start.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // The match ends with the opening bracket, so one step back puts the scan on that bracket
        // and the first turn of the loop raises the depth to 1.
        qsizetype at = found.capturedEnd() - 1;
        int depth = 0;
        // Finds the bracket that closes the template argument. A regular expression cannot pair
        // nested brackets, so they are counted: in "std::function<std::optional<int>(QString)>
        // name;" the depth goes 1, 2, 1, 0 and the scan stops just before " name;". If no closing
        // bracket follows, the scan ends at the end of the text and no name is found.
        for (; at < text.size(); ++at) {
            if (text[at] == u'<')
                ++depth;
            else if (text[at] == u'>' && --depth == 0)
                break;
        }
        // What follows the name decides whether it is a member: ";", "{" or "=" ends a declaration
        // or begins its initialiser. A parameter is followed by "," or ")" and a function that
        // returns a std::function by "(", so neither matches. The blanks before the name may
        // include a line end.
        static const QRegularExpression name(QStringLiteral(R"(^\s*([A-Za-z_]\w*)\s*[;{=])"));
        const QRegularExpressionMatch member = name.match(text.mid(at + 1));
        if (member.hasMatch() && !member.captured(1).startsWith(QLatin1String("m_")))
            names << member.captured(1);
    }
    // The names come in the header's order and are not made unique, so a header that declares one
    // name in two structs yields it twice. The caller sorts them before it compares.
    return names;
}

// One hook: how to see that the program filled it, or why empty is the road the program takes.
struct Hook {
    // Must be spelled as the member is in its header, because the test compares it with the text
    // declaredHooks reads there.
    QString name;
    // Set for a hook the program has to fill. It is asked only when the test runs it, with the
    // model of that test's program, so the table itself can be built without a model. Empty for an
    // entry made by emptyHook, and the test tells the two kinds apart by that.
    std::function<bool(AppModel &)> installed;
    // A string literal that the entry does not own. Every entry without a check needs one, or the
    // hook test fails.
    const char *emptyBecause = nullptr;
};

// Makes the entry for a hook that is a public member of a feature. The feature's type is deduced
// from the member pointer, so renaming the member breaks the build here, while the name in quotes
// is compared with the header only when the test runs. A feature that is not attached counts as a
// hook left empty: "of" gives null and the check answers false without reading the member.
template <typename Feature, typename Member>
Hook installedHook(const char *name, Member Feature::*member)
{
    return Hook{QString::fromLatin1(name), [member](AppModel &model) {
                    const Feature *feature = Feature::of(model);
                    return feature && bool(feature->*member);
                }};
}

// The model's own hooks live in one struct reached through model.hooks() and not through a static
// "of", so they need this separate form. The check is the same: whether the std::function holds
// something.
template <typename Member>
Hook modelHook(const char *name, Member AppModelHooks::*member)
{
    return Hook{QString::fromLatin1(name), [member](AppModel &model) { return bool(model.hooks().*member); }};
}

// Lists a declared name that the program does not have to fill. The test then asks only for a
// reason and does not look at the member, so a hook that the program begins to fill has to be
// moved to installedHook by hand to be checked.
Hook emptyHook(const char *name, const char *because)
{
    return Hook{QString::fromLatin1(name), {}, because};
}

// One row of the table. The header's path is both the source that declaredHooks reads and the
// label shown with a failure. A row with no hooks is a statement as well: it says that the header
// declares none, and the test fails as soon as one is added there.
struct FeatureHooks {
    QString header;
    std::vector<Hook> hooks;
};

// Every attached feature (in the order the program attaches them) and the model's own hooks, with every hook
// their headers declare.
std::vector<FeatureHooks> hookTable()
{
    using CE = StoryboardCastEditing;
    using SR = StoryboardRendering;
    // The test checks the number of rows, which is one for each feature of Program::featureOrder()
    // and one for AppModelHooks.h, and then compares names row by row. A new feature therefore
    // needs a row even when it has no hooks. The order inside a row is free because both lists are
    // sorted first, and several features may use the same name, such as callTool, because each
    // header is compared only with its own row.
    return {
        {QStringLiteral("Tessary/model/KeepingNotices.h"), {}},
        {QStringLiteral("Tessary/model/ProviderConnections.h"),
            {emptyHook("mcpSessionFactory", "each client makes its own session"),
                emptyHook("oauthSignIn", "the program's own OAuth client signs in"),
                emptyHook("oauthScopeSignIn", "the program's own OAuth client signs in for the scopes asked"),
                installedHook("applySourceSelection", &ProviderConnections::applySourceSelection),
                installedHook("refreshRemoteLibrary", &ProviderConnections::refreshRemoteLibrary),
                installedHook("isStoryboardWorkspaceProvider", &ProviderConnections::isStoryboardWorkspaceProvider),
                installedHook("languageOverride", &ProviderConnections::languageOverride),
                installedHook("launchLanguage", &ProviderConnections::launchLanguage),
                installedHook("relaunch", &ProviderConnections::relaunch)}},
        {QStringLiteral("Tessary/model/CustomServices.h"),
            {installedHook("probeAuthorization", &CustomServices::probeAuthorization)}},
        {QStringLiteral("Tessary/model/ManagedAccountSignIn.h"),
            {emptyHook("browserSignIn", "the program's own sign-in coordinator runs the browser step"),
                emptyHook("accountSignIn", "the program's own account client signs in"),
                emptyHook("provisionKey", "the program's own account client provisions the key")}},
        {QStringLiteral("Tessary/model/QAOverride.h"),
            {installedHook("environmentVariable", &QAOverride::environmentVariable)}},
        {QStringLiteral("Tessary/model/DockBadge.h"), {}},
        {QStringLiteral("Tessary/model/StoryboardDraft.h"), {}},
        {QStringLiteral("Tessary/storyboard/projects/StoryboardProjects.h"),
            {installedHook("callTool", &StoryboardProjects::callTool),
                installedHook("reconnectProvider", &StoryboardProjects::reconnectProvider),
                emptyHook("storyboardLoader", "the storyboard load itself runs; tests of its callers stand in for it"),
                installedHook("storyboardWatcher", &StoryboardProjects::storyboardWatcher),
                installedHook("prefetchSceneReferences", &StoryboardProjects::prefetchSceneReferences),
                installedHook("pollStoryboardGenerations", &StoryboardProjects::pollStoryboardGenerations),
                installedHook("isStoryChatFilm", &StoryboardProjects::isStoryChatFilm),
                installedHook("currentFilmTitle", &StoryboardProjects::currentFilmTitle)}},
        {QStringLiteral("Tessary/storyboard/projects/WorkspaceToolHub.h"), {}},
        {QStringLiteral("Tessary/storyboard/editing/StoryboardEditing.h"),
            {installedHook("attachToStoryboard", &StoryboardEditing::attachToStoryboard),
                installedHook("refreshStoryboardPricing", &StoryboardEditing::refreshStoryboardPricing)}},
        {QStringLiteral("Tessary/storyboard/editing/StoryboardCastEditing.h"),
            {installedHook("uploadToStoryboardWorkspace", &CE::uploadToStoryboardWorkspace),
                emptyHook("prepare", "a step of one private write request, not a hook")}},
        {QStringLiteral("Tessary/storyboard/editing/SceneReferences.h"), {}},
        {QStringLiteral("Tessary/storyboard/rendering/StoryboardRendering.h"),
            {emptyHook("uploadPicture", "the storyboard editing's workspace upload runs"),
                installedHook("sourceDraft", &SR::sourceDraft), installedHook("runGeneration", &SR::runGeneration),
                installedHook("videoCapabilities", &SR::videoCapabilities),
                emptyHook("downloadStoryboardFrame", "the network fetch runs"),
                installedHook("rankedTools", &SR::rankedTools), installedHook("modelOptions", &SR::modelOptions),
                emptyHook("quoteSceneStart", "the storyboard editing's scene start quote runs; tests stand in for it"),
                installedHook("presentQuote", &SR::presentQuote),
                installedHook("publishStoryChatBalance", &SR::publishStoryChatBalance),
                installedHook("imageEngineLabel", &SR::imageEngineLabel),
                installedHook("videoEngineLabel", &SR::videoEngineLabel),
                installedHook("projectImageProviderLabel", &SR::projectImageProviderLabel),
                installedHook("notifyScenesReady", &SR::notifyScenesReady)}},
        {QStringLiteral("Tessary/storyboard/rendering/StoryboardBatches.h"), {}},
        {QStringLiteral("Tessary/storyboard/actions/StoryboardProduction.h"), {}},
        {QStringLiteral("Tessary/narration/FilmNarrations.h"), {}},
        {QStringLiteral("Tessary/generation/runs/GenerationRuns.h"),
            {installedHook("recordEvent", &GenerationRuns::recordEvent),
                emptyHook("attachToStoryboard", "the runs' own attach step runs; tests stand in for it"),
                installedHook("uploadGeneratedMedia", &GenerationRuns::uploadGeneratedMedia),
                installedHook("musicRoute", &GenerationRuns::musicRoute),
                installedHook("makeSoundtrackFromFrames", &GenerationRuns::makeSoundtrackFromFrames)}},
        {QStringLiteral("Tessary/billing/Credits.h"),
            {installedHook("openURL", &Credits::openURL), installedHook("pricingPageURL", &Credits::pricingPageURL),
                installedHook("recordEvent", &Credits::recordEvent),
                installedHook("signOutProvider", &Credits::signOutProvider),
                installedHook("handleStartedOutput", &Credits::handleStartedOutput)}},
        {QStringLiteral("Tessary/billing/AccountSheets.h"), {}},
        {QStringLiteral("Tessary/music/tracks/MusicOperations.h"),
            {installedHook("callTool", &MusicOperations::callTool),
                installedHook("uploadInspiration", &MusicOperations::uploadInspiration)}},
        {QStringLiteral("Tessary/storychat/StoryChatLists.h"), {}},
        {QStringLiteral("Tessary/directors/DirectorChanges.h"), {}},
        {QStringLiteral("Tessary/directors/DirectorsHome.h"), {}},
        {QStringLiteral("Tessary/storychat/ChatServices.h"), {}},
        {QStringLiteral("Tessary/storychat/ServiceTools.h"),
            {installedHook("candidates", &ServiceTools::candidates), installedHook("callTool", &ServiceTools::callTool),
                installedHook("otherClientTools", &ServiceTools::otherClientTools)}},
        {QStringLiteral("Tessary/tools/catalogue/CatalogueService.h"), {}},
        {QStringLiteral("Tessary/tools/connections/Connections.h"),
            {installedHook("startDetached", &Connections::startDetached),
                installedHook("clipboardText", &Connections::clipboardText),
                installedHook("setClipboardText", &Connections::setClipboardText),
                installedHook("findExecutable", &Connections::findExecutable)}},
        {QStringLiteral("Tessary/chat/core/ChatStreams.h"), {installedHook("connect", &GeneralChat::ChatStreams::connect)}},
        {QStringLiteral("Tessary/chat/core/ChatFileAccess.h"),
            {installedHook("confirmWideFolder", &GeneralChat::ChatFileAccess::confirmWideFolder)}},
        {QStringLiteral("Tessary/chat/core/LocalFileTools.h"),
            {installedHook("pdfText", &GeneralChat::LocalFileTools::pdfText),
                emptyHook("beforeOpening", "a test seam of the opening options, not of the feature")}},
        {QStringLiteral("Tessary/chat/screen/GeneralChatController.h"),
            {installedHook("send", &GeneralChat::GeneralChatController::send),
                installedHook("recordEvent", &GeneralChat::GeneralChatController::recordEvent)}},
        {QStringLiteral("Tessary/browser/ChatBrowsers.h"),
            {installedHook("confirmOpenElsewhere", &ChatBrowsers::confirmOpenElsewhere)}},
        {QStringLiteral("Tessary/library/core/LibrarySync.h"), {installedHook("callTool", &LibrarySync::callTool)}},
        {QStringLiteral("Tessary/library/core/LibraryActions.h"), {}},
        {QStringLiteral("Tessary/editlab/folders/EditLabFolders.h"), {}},
        {QStringLiteral("Tessary/editlab/document/EditStudioHandOff.h"), {}},
        {QStringLiteral("Tessary/editlab/film/EditStudioFilmBridge.h"), {}},
        {QStringLiteral("Tessary/editstudio/projects/StudioProjects.h"), {}},
        {QStringLiteral("Tessary/films/FilmShell.h"), {}},
        {QStringLiteral("Tessary/ui/ShellRequests.h"),
            {installedHook("openFilmReloadable", &ShellRequests::openFilmReloadable),
                installedHook("reloadOpenFilm", &ShellRequests::reloadOpenFilm)}},
        {QStringLiteral("Tessary/model/AppModelHooks.h"),
            {modelHook("setProviderSecret", &AppModelHooks::setProviderSecret),
                modelHook("restoreProviderConnections", &AppModelHooks::restoreProviderConnections),
                modelHook("reconcileManagedProviders", &AppModelHooks::reconcileManagedProviders),
                modelHook("untilFirstPaint", &AppModelHooks::untilFirstPaint),
                modelHook("refreshPending", &AppModelHooks::refreshPending),
                modelHook("resendConfirmedCall", &AppModelHooks::resendConfirmedCall),
                modelHook("followStoryboardImport", &AppModelHooks::followStoryboardImport),
                modelHook("generateForScene", &AppModelHooks::generateForScene),
                modelHook("generateSpeech", &AppModelHooks::generateSpeech),
                modelHook("generatePortrait", &AppModelHooks::generatePortrait),
                modelHook("generateReference", &AppModelHooks::generateReference),
                modelHook("dropStoryboardBatchItem", &AppModelHooks::dropStoryboardBatchItem),
                modelHook("paidCallAccount", &AppModelHooks::paidCallAccount)}},
    };
}

} // namespace

// Takes the hook that the program put on Credits and calls it directly, in place of a real rate
// probe, with an answer that says the work was started. The asset that then appears in the
// library, with its address and the prompt of the draft handed along, shows that the hook is
// joined to the rest of the program and not merely filled.
TEST(Program, WorkThatTheRateProbeStartedReachesTheLibrary)
{
    // Locals are destroyed in reverse order, so the two folders declared before the Program are
    // still there while it is torn down. Keep this order in each test that builds its Program by
    // hand.
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    TessaryRemoteConfiguration document = configuration("1");
    // The answer passed in below is made to fit these three rules: its address stands under "url",
    // uses https and ends in mp4. Change one side and the other has to follow.
    document.routing.results.mediaURLKeys = {QStringLiteral("url")};
    document.routing.media.allowedSchemes = {QStringLiteral("https")};
    document.routing.media.videoExtensions = {QStringLiteral("mp4")};
    Program program(testEnvironment(folder, std::make_shared<FakeConfigurationSource>(document)));
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    const auto &handOn = Credits::of(model)->handleStartedOutput;
    // Asserted and not just expected, because calling an empty std::function throws
    // std::bad_function_call.
    ASSERT_TRUE(handOn);
    GenerationDraft asked;
    asked.kind = CreationKind::video;
    asked.prompt = QStringLiteral("price check");
    asked.model = QStringLiteral("grok-video");
    handOn(MCPCallResult::fromPayload(JSONValue::parse(R"({"started":true,"url":"https://media.example/probe.mp4"})")),
        asked, QUuid::createUuid());
    // The hook returns before the asset has to be in the library, so the test waits for it. The
    // assertion also protects the front() below, which is undefined on an empty list.
    ASSERT_TRUE(waitUntil([&] { return model.library().assets().size() == 1; }, std::chrono::seconds(10)));
    const GeneratedAsset &asset = model.library().assets().front();
    EXPECT_EQ(asset.sourceURL, QUrl(QStringLiteral("https://media.example/probe.mp4")));
    EXPECT_EQ(asset.prompt, QStringLiteral("price check"));
}

// Checks the finished program from three sides: which services and hooks are filled, in what order
// the features were attached, and in what order they go. The Program lives in an inner block so
// that its destructor has run by the time the lists after the block are compared. The expected
// features are written out by hand, so a new one has to be added in the list here, in the teardown
// list below and in hookTable.
TEST(Program, BuildsEveryServiceAndAttachesEveryFeatureInOrder)
{
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    // Kept beside the program so that the environment the program completed can be compared with
    // the one it was given. The services are compared by pointer, so an equal but newly made
    // object would fail.
    const AppEnvironment given = testEnvironment(folder, std::make_shared<FakeConfigurationSource>(configuration("1")));
    // Declared outside the block because it is filled while the Program is being destroyed. Inside
    // the block it could be gone before the last feature reports its end.
    std::vector<QString> torndown;
    {
        Program program(given);
        const AppEnvironment &environment = program.environment();
        EXPECT_TRUE(environment.emptyServices().isEmpty()) << environment.emptyServices().join(u", ").toStdString();
        // The test's own services stay; only what it left empty is filled.
        EXPECT_EQ(environment.keychainBackend, given.keychainBackend);
        EXPECT_EQ(environment.siteDomain, given.siteDomain);
        EXPECT_EQ(environment.clock, given.clock);
        EXPECT_EQ(environment.bootClock, given.bootClock);

        ASSERT_NE(program.model(), nullptr);
        AppModel &model = *program.model();
        // The model runs on the same services.
        EXPECT_EQ(model.environment().browserOpener, environment.browserOpener);
        EXPECT_EQ(model.environment().webAuthSession, environment.webAuthSession);
        EXPECT_EQ(model.environment().siteDomain, environment.siteDomain);
        // Desktop notices go to the session bus's notification service and reach the runs.
        EXPECT_NE(dynamic_cast<FreedesktopNotifier *>(environment.notifier.get()), nullptr);
        EXPECT_NE(GenerationRuns::of(model)->notices(), nullptr);
        // Dictation and captions recognise speech with pocketsphinx, on the same transcriber as the model's.
        EXPECT_NE(dynamic_cast<PocketsphinxTranscriber *>(environment.transcriber.get()), nullptr);
        EXPECT_EQ(model.environment().transcriber, environment.transcriber);

        const std::vector<QObject *> expected{KeepingNotices::of(model), ProviderConnections::of(model), CustomServices::of(model),
            ManagedAccountSignIn::of(model), QAOverride::of(model), DockBadge::of(model), StoryboardDraft::of(model),
            StoryboardProjects::of(model),
            WorkspaceToolHub::of(model), StoryboardEditing::of(model), StoryboardCastEditing::of(model),
            SceneReferences::of(model), StoryboardRendering::of(model), StoryboardBatches::of(model),
            StoryboardProduction::of(model), FilmNarrations::of(model),
            GenerationRuns::of(model), Credits::of(model), AccountSheets::of(model), MusicOperations::of(model), StoryChatLists::of(model),
            DirectorChanges::of(model), DirectorsHome::of(model), ChatServices::of(model), ServiceTools::of(model),
            CatalogueService::of(model), Connections::of(model),
            GeneralChat::ChatStreams::of(model), GeneralChat::ChatFileAccess::of(model),
            GeneralChat::LocalFileTools::of(model), ChatBrowsers::of(model),
            LibrarySync::of(model), LibraryActions::of(model), editlab::EditLabFolders::of(model),
            editlab::EditStudioHandOff::of(model), editlab::EditStudioFilmBridge::of(model),
            editstudio::StudioProjects::of(model), FilmShell::of(model),
            ShellRequests::of(model), GeneralChat::GeneralChatController::of(model)};
        // Both sizes are settled before the loop, which indexes the two lists with the same
        // number. The casts are there because Qt's lists count with a signed type and the standard
        // vector with an unsigned one.
        ASSERT_EQ(program.features().size(), qsizetype(Program::featureOrder().size()));
        ASSERT_EQ(expected.size(), Program::featureOrder().size());
        for (size_t index = 0; index < expected.size(); ++index) {
            SCOPED_TRACE(index);
            ASSERT_NE(expected[index], nullptr);
            EXPECT_EQ(program.features()[qsizetype(index)], expected[index]);
            // The class name is read now and stored in the lambda. QObject emits destroyed from
            // its own destructor, when the derived part is already gone, and metaObject() would
            // then answer plain QObject for every feature.
            QObject::connect(expected[index], &QObject::destroyed,
                [&torndown, name = QString::fromLatin1(expected[index]->metaObject()->className())] {
                    torndown.push_back(name);
                });
        }
        EXPECT_TRUE(model.hooks().setProviderSecret);
        EXPECT_TRUE(model.hooks().restoreProviderConnections);
        EXPECT_TRUE(model.hooks().reconcileManagedProviders);
        // Saved generations are followed, and paid calls whose answer was lost sent again, by the generation runs.
        EXPECT_TRUE(model.hooks().refreshPending);
        EXPECT_TRUE(model.hooks().resendConfirmedCall);
        // The connections know the storyboard workspace's provider.
        EXPECT_TRUE(ProviderConnections::of(model)->isStoryboardWorkspaceProvider);
        // A provider change fits the create draft through the generation runs.
        EXPECT_TRUE(ProviderConnections::of(model)->applySourceSelection);
        // A deleted account ends in the full sign-out.
        EXPECT_TRUE(Credits::of(model)->signOutProvider);
        // Work the video rate probe started anyway goes to the runs (WorkThatTheRateProbeStartedReachesTheLibrary).
        EXPECT_TRUE(Credits::of(model)->handleStartedOutput);
        // The quit asks the chat services for their work: a chat deletion still to be sent holds it.
        EXPECT_FALSE(model.hasPendingQuitWork());
        model.setPendingChatDeleteID(QStringLiteral("chat-1"));
        EXPECT_TRUE(model.hasPendingQuitWork());
        // Takes the pending deletion back, so that the rest of the test and the teardown run
        // without work that holds the quit.
        model.setPendingChatDeleteID(std::nullopt);
        // Paid actions ask the workspace's tools whether to send the expected cost (none here: no workspace).
        EXPECT_TRUE(ScenePaidAction::hasAcceptsExpectedCostPredicate());
        EXPECT_FALSE(ScenePaidAction::acceptsExpectedCost());
        // The director's plan card shows the scene review's board references switch.
        EXPECT_TRUE(AgentProductionReadiness::hasBoardReferencesControl());
        // A scene's clip tools reach the tools catalogue for the upscale.
        EXPECT_TRUE(SceneClipTools::hasCatalogue());
        // The production view's assembly step shows the share row and the Studio's cut card of the catalogue.
        EXPECT_TRUE(productionFilmCards().share);
        EXPECT_TRUE(productionFilmCards().editTheCut);
        EXPECT_TRUE(productionFilmCards().narration);
        // A project's origin knows the story chat's films.
        EXPECT_TRUE(StoryboardProjects::of(model)->isStoryChatFilm);
        // A storyboard load fills the scene reference cache.
        EXPECT_TRUE(StoryboardProjects::of(model)->prefetchSceneReferences);
        // The project engine's quotes go to the quote confirmation; the loops of the renders are installed.
        EXPECT_TRUE(StoryboardRendering::of(model)->presentQuote);
        EXPECT_TRUE(StoryboardRendering::of(model)->publishStoryChatBalance);
        EXPECT_TRUE(StoryboardRendering::of(model)->notifyScenesReady);
        // External scene renders select their source and run through the generation runs.
        EXPECT_TRUE(StoryboardRendering::of(model)->sourceDraft);
        EXPECT_TRUE(StoryboardRendering::of(model)->runGeneration);
        EXPECT_TRUE(StoryboardRendering::of(model)->videoCapabilities);
        EXPECT_TRUE(StoryboardRendering::of(model)->rankedTools);
        EXPECT_TRUE(model.hooks().generateForScene);
        EXPECT_TRUE(GenerationRuns::of(model)->uploadGeneratedMedia);
        EXPECT_TRUE(model.hooks().followStoryboardImport);
        EXPECT_TRUE(StoryboardProjects::of(model)->pollStoryboardGenerations);
        // The batch runner starts its items through the renders and drops the items whose target is gone.
        for (const bool installed : {bool(model.hooks().generateForScene), bool(model.hooks().generateSpeech),
                 bool(model.hooks().generatePortrait), bool(model.hooks().generateReference),
                 bool(model.hooks().dropStoryboardBatchItem)})
            EXPECT_TRUE(installed);
        EXPECT_TRUE(StoryboardProjects::of(model)->storyboardWatcher);
        // Character and board pictures go up through the workspace upload.
        EXPECT_TRUE(StoryboardCastEditing::of(model)->uploadToStoryboardWorkspace);
        // The Studio's folders use the standard defaults, the environment's chooser and Movies folder.
        editlab::FolderAccessContext &folders = editlab::EditLabFolders::of(model)->context();
        EXPECT_EQ(folders.defaults, environment.standardDefaults);
        EXPECT_EQ(folders.chooser, environment.fileChooser);
        EXPECT_EQ(folders.moviesFolder, environment.moviesFolder);
        EXPECT_NE(dynamic_cast<editlab::SystemFileSystemFacts *>(folders.facts.get()), nullptr);
        // Films open into the Studio folder under the environment's data folder; the bridge reaches a film's
        // narration through the film narrations.
        const editlab::EditStudioFilmBridge &bridge = *editlab::EditStudioFilmBridge::of(model);
        EXPECT_EQ(bridge.projectsFolder(), QDir(environment.dataRoot).filePath(QStringLiteral("Vemaris/Edit Studio")));
        EXPECT_NE(dynamic_cast<StudioNarrationAccess *>(bridge.narrationAccess().get()), nullptr);
        // The Studio's stickers draw from the interface's symbol set: a star comes out as a glyph in its colour.
        const std::optional<QImage> star =
            editlab::TitleRenderer::drawSymbolImage(QStringLiteral("star.fill"), editlab::RGBAColor{1, 0, 0, 1}, 100);
        ASSERT_TRUE(star);
        EXPECT_EQ(star->size(), QSize(80, 80));
        // The drawn image is 80 × 80, so (40, 40) is its middle, which lies inside the filled star
        // and away from the softened edges. That is why the colour can be compared exactly.
        EXPECT_EQ(QColor(star->pixel(40, 40)), QColor(Qt::red));

        // The program's look is installed application-wide before the window.
        EXPECT_NE(qobject_cast<TessaryStyle *>(QApplication::style()), nullptr);
        EXPECT_EQ(QApplication::font().family(), QStringLiteral("Inter"));

        // The window has the program's menu bar, over the model's shell requests.
        const QStringList menuTitles{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"),
            QStringLiteral("Go"), QStringLiteral("Film"), QStringLiteral("Clip"), QStringLiteral("Help")};
        // Each top-level menu is one action of the menu bar, in the order shown. Comparing the
        // whole list catches a missing, an added and a moved menu at once.
        QStringList shownTitles;
        for (QAction *menu : program.window().menuBar()->actions())
            shownTitles << menu->text();
        EXPECT_EQ(shownTitles, menuTitles);

        // The window's sidebar lists the destinations, its title names the screen, and the model's notices reach
        // its banners.
        RootView &root = program.window().root();
        EXPECT_NE(root.sidebar()->findChild<CreateToolsSection *>(), nullptr);
        ASSERT_NE(root.topBar(), nullptr);
        // isHidden() tells whether the button itself was hidden and can be asked before the window
        // is on screen. isVisible() would also need every parent to be shown, which comes only
        // with start() below.
        EXPECT_FALSE(root.topBar()->brandButton()->isHidden());
        // Counts the sheets the root view can raise, whether or not one is up. A sheet added to
        // the root view changes this number.
        EXPECT_EQ(root.sheets().size(), 20u);
        EXPECT_EQ(program.window().windowTitle(), QStringLiteral("Home"));
        // A ready notice is set and cleared again with no wait in between, so the banner has to
        // follow the runs' state at once. The asset needs only an id for this.
        GeneratedAsset finished;
        finished.id = QUuid::createUuid();
        GenerationRuns::of(model)->setReadyNotice(finished);
        EXPECT_NE(root.readyBanner(), nullptr);
        GenerationRuns::of(model)->setReadyNotice(std::nullopt);
        EXPECT_EQ(root.readyBanner(), nullptr);

        // The status line shows the selected provider's connection.
        EXPECT_EQ(program.window().statusBar()->currentMessage(), QStringLiteral("No service selected"));

        program.start();
        // The socket and the site-domain checks below belong to start(), so they are looked at
        // only after it, once the window is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
        EXPECT_TRUE(program.handoffReceiver().isListening());
        // The name is a full path in the private runtime folder, made of the bundle id and
        // ".signin". A later launch works out the same path with callbackHandoffServerName, so the
        // two have to agree.
        EXPECT_EQ(program.handoffReceiver().serverName(),
                  QDir(runtime.path()).filePath(environment.appInfo.bundleId + QStringLiteral(".signin")));
        // A test run starts no launch tasks: the site-domain checks are built but do not probe the real site.
        EXPECT_NE(program.siteDomainWatch(), nullptr);
        EXPECT_FALSE(program.siteDomainChecksRunning());
    }
    // The attach order read backwards: later features may use earlier ones, so they go first. The
    // complete list also shows that each feature was destroyed, and exactly once, because a second
    // report or a missing one would change the vector.
    EXPECT_EQ(torndown, (std::vector<QString>{QStringLiteral("tessary::GeneralChat::GeneralChatController"),
                            QStringLiteral("tessary::ShellRequests"),
                            QStringLiteral("tessary::FilmShell"),
                            QStringLiteral("tessary::editstudio::StudioProjects"),
                            QStringLiteral("tessary::editlab::EditStudioFilmBridge"),
                            QStringLiteral("tessary::editlab::EditStudioHandOff"),
                            QStringLiteral("tessary::editlab::EditLabFolders"),
                            QStringLiteral("tessary::LibraryActions"), QStringLiteral("tessary::LibrarySync"),
                            QStringLiteral("tessary::ChatBrowsers"), QStringLiteral("tessary::GeneralChat::LocalFileTools"),
                            QStringLiteral("tessary::GeneralChat::ChatFileAccess"),
                            QStringLiteral("tessary::GeneralChat::ChatStreams"),
                            QStringLiteral("tessary::Connections"),
                            QStringLiteral("tessary::CatalogueService"), QStringLiteral("tessary::ServiceTools"),
                            QStringLiteral("tessary::ChatServices"), QStringLiteral("tessary::DirectorsHome"),
                            QStringLiteral("tessary::DirectorChanges"),
                            QStringLiteral("tessary::StoryChatLists"), QStringLiteral("tessary::MusicOperations"),
                            QStringLiteral("tessary::AccountSheets"), QStringLiteral("tessary::Credits"), QStringLiteral("tessary::GenerationRuns"),
                            QStringLiteral("tessary::FilmNarrations"), QStringLiteral("tessary::StoryboardProduction"), QStringLiteral("tessary::StoryboardBatches"),
                            QStringLiteral("tessary::StoryboardRendering"),
                            QStringLiteral("tessary::SceneReferences"),
                            QStringLiteral("tessary::StoryboardCastEditing"), QStringLiteral("tessary::StoryboardEditing"),
                            QStringLiteral("tessary::WorkspaceToolHub"),
                            QStringLiteral("tessary::StoryboardProjects"), QStringLiteral("tessary::StoryboardDraft"), QStringLiteral("tessary::DockBadge"), QStringLiteral("tessary::QAOverride"),
                            QStringLiteral("tessary::ManagedAccountSignIn"), QStringLiteral("tessary::CustomServices"),
                            QStringLiteral("tessary::ProviderConnections"), QStringLiteral("tessary::KeepingNotices")}));
    // These are set for the whole process and not on the model, so the program's end has to take
    // them back. If one stayed, it would outlive the model it was installed for, and the next
    // Program in the same test process would begin with it.
    EXPECT_FALSE(ScenePaidAction::hasAcceptsExpectedCostPredicate());
    EXPECT_FALSE(AgentProductionReadiness::hasBoardReferencesControl());
    EXPECT_FALSE(SceneClipTools::hasCatalogue());
    EXPECT_FALSE(productionFilmCards().share);
}

// Two histories compete for the same menu commands: the pages of the selected browser tab and the
// screens of the window. The test gives both somewhere to go back to, then checks that the open
// panel gets the commands on the chat screen and that the window gets them once the panel is
// closed.
TEST(Program, TheChatBrowsersTabsAnswerTheMenusBackAndForwardOnTheChatScreen)
{
    ProgramOnTestFolder stand;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    model.setRequiresWelcome(false);
    ChatBrowsers *browsers = ChatBrowsers::of(model);
    ASSERT_NE(browsers, nullptr);
    // The chat reaches the browsers through the model.
    EXPECT_EQ(ModelBrowsers::of(model), browsers);
    // Set before the first tab is opened, so the tabs are fakes and no web engine is needed. The
    // test keeps its own pointer in order to count the tabs that were made.
    auto tabs = std::make_shared<FakeTabFactory>();
    browsers->setTabFactory(tabs);

    // A chat screen's browser opens two tabs; the second, selected, has gone one page further.
    QObject screen;
    // The browsers are handed out per screen, and a bare QObject is enough to stand for one. The
    // browser is asked for by the address of this object, so the object has to stay alive through
    // the test.
    ChatBrowser *browser = browsers->browserFor(&screen);
    browser->openTab(QUrl(QStringLiteral("https://a.example/")), true);
    browser->openTab(QUrl(QStringLiteral("https://b.example/")), true);
    ASSERT_EQ(browser->tabs().size(), 2U);
    ASSERT_EQ(tabs->made.size(), 2U);
    BrowserTab *selected = browser->selectedTab();
    ASSERT_EQ(selected, browser->tabs()[1]);
    // Gives the selected tab a second page, so that back has a page to return to and forward a
    // page to come back to.
    selected->load(QUrl(QStringLiteral("https://b.example/next")));
    // The shell knows the browser only as a ChatBrowserHistory. The cast makes both sides the same
    // type, so the comparison is between addresses of the same base part.
    EXPECT_EQ(ShellRequests::of(model)->chatBrowser(), static_cast<ChatBrowserHistory *>(browser));

    RootNavigator &navigator = program.window().root().navigator();
    // Two screens are opened in turn so that the window has one to return to. Without the library
    // under the chat, a back that wrongly went to the window could leave no trace.
    navigator.open(AppTool::library);
    navigator.open(AppTool::chat);
    // Remembered before the menu is used: an unchanged length afterwards, together with the
    // unchanged screen, shows that neither command touched the window's own history.
    const size_t history = navigator.backStack().size();
    QAction *back = program.controller().commands().action(QStringLiteral("go.back"));
    QAction *forward = program.controller().commands().action(QStringLiteral("go.forward"));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(forward, nullptr);

    // On the chat screen the menu's back and forward move the selected tab; the window stays where it is.
    back->trigger();
    EXPECT_EQ(selected->url(), QUrl(QStringLiteral("https://b.example/")));
    forward->trigger();
    EXPECT_EQ(selected->url(), QUrl(QStringLiteral("https://b.example/next")));
    EXPECT_EQ(navigator.screen(), RootScreen::destination(AppTool::chat));
    EXPECT_EQ(navigator.backStack().size(), history);
    // The tab that is not selected still has only its first load, so the commands went to the
    // selected tab and not to both.
    EXPECT_EQ(fake(browser->tabs()[0])->loads, std::vector<QUrl>{QUrl(QStringLiteral("https://a.example/"))});

    // With the panel closed they move the window again.
    browser->toggle();
    back->trigger();
    EXPECT_EQ(navigator.screen(), RootScreen::destination(AppTool::library));
    EXPECT_EQ(selected->url(), QUrl(QStringLiteral("https://b.example/next")));
}

// Uses the program's own tab factory and a local page server. The engine's start is checked on
// both sides of the first openTab: not before it, although the program has already started, and at
// once after it.
TEST(Program, TheChatBrowsersShowWebPagesAndStartTheWebEngineWithTheFirstTab)
{
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    TestPageServer pages;
    ASSERT_TRUE(pages.isListening());
    Program program(testEnvironment(folder, std::make_shared<FakeConfigurationSource>(configuration("1"))));
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    model.setRequiresWelcome(false);
    program.start();
    ChatBrowsers *browsers = ChatBrowsers::of(model);
    ASSERT_NE(browsers, nullptr);
    // The cast also checks the kind of factory: it is null unless the program really installed the
    // one that shows web pages.
    auto web = std::dynamic_pointer_cast<WebTabFactory>(browsers->tabFactory());
    ASSERT_NE(web, nullptr);
    // The person's pages ask the program's file chooser; website data live in the program's data folder.
    EXPECT_EQ(web->settings().chooser, program.environment().fileChooser);
    // Only the beginning of the path is compared, so the folder may move inside the data root but
    // must not leave it.
    EXPECT_TRUE(web->settings().storageFolder.startsWith(program.environment().dataRoot));
    // Started without a tab: no web engine yet.
    EXPECT_FALSE(web->startedEngine());

    QObject screen;
    ChatBrowser *browser = browsers->browserFor(&screen);
    browser->openTab(pages.page(QStringLiteral("Through the program")), true);
    EXPECT_TRUE(web->startedEngine());
    BrowserTab *tab = browser->selectedTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_NE(tab->view(), nullptr);
    // The engine starts with this tab, so the wait has to cover its start as well as the load, and
    // the limit is far longer than for a page alone. The title comes from the page, which shows
    // that the content arrived and not only the address.
    EXPECT_TRUE(waitUntil([&] { return tab->title() == QStringLiteral("Through the program"); }, std::chrono::seconds(90)));
    EXPECT_FALSE(tab->loadError().has_value());
}

// The refusal is checked at two places. First the model's address check has to answer with the
// right words; then the same addresses are loaded straight into the model's tab, past that check,
// and have to be stopped there as well.
TEST(Program, TheModelsTabOfTheChatBrowsersRefusesThisComputer)
{
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    TestPageServer pages;
    ASSERT_TRUE(pages.isListening());
    Program program(testEnvironment(folder, std::make_shared<FakeConfigurationSource>(configuration("1"))));
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    model.setRequiresWelcome(false);
    program.start();
    ChatBrowsers *browsers = ChatBrowsers::of(model);
    ASSERT_NE(browsers, nullptr);
    // The program judges hosts with the standard policy: the system's resolver, no port counted as public.
    ASSERT_NE(browsers->tabFactory(), nullptr);
    EXPECT_EQ(browsers->tabFactory()->networkPolicy(), PrivateNetworkPolicy::standard());
    const AppEnvironment &environment = model.environment();
    // The widest permission is stored on purpose: the site question is then out of the way, and a
    // refusal below can come only from the rules about addresses.
    Defaults &defaults = environment.standardDefaults ? *environment.standardDefaults : *environment.defaults;
    // Even when the person allows the model everything.
    storeModelBrowserMode(defaults, ModelBrowserMode::allowEverything);

    QObject screen;
    ChatBrowser *browser = browsers->browserFor(&screen);
    // The model works in a tab of its own kind, which has to carry a network guard. Checking the
    // guard first tells a missing one from one that decides wrongly.
    BrowserTab *tab = browser->ensureModelTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_NE(tab->networkGuard(), nullptr);
    const QUrl plain = pages.url(QStringLiteral("/"));
    QUrl secure = plain;
    // Same host and port, only the scheme differs. The plain address is refused for its scheme;
    // this one passes that rule and is refused for pointing at this computer, so each of the two
    // messages is reached. The server speaks plain http here, which does not matter because no
    // connection may be made.
    secure.setScheme(QStringLiteral("https"));
    EXPECT_EQ(run(browser->modelAddressCheck(plain)), QString::fromLatin1(kModelHttpsOnlyRefusal));
    EXPECT_EQ(run(browser->modelAddressCheck(secure)), QString::fromLatin1(kModelPrivateNetworkRefusal));

    // Loaded in the tab all the same, neither address reaches the page server: both are cancelled before any
    // request.
    QSignalSpy decided(tab, &BrowserTab::navigationDecided);
    tab->load(plain);
    // The first decision is awaited before the second load begins, so the two navigations cannot
    // overlap and the counts 1 and 2 belong to one address each.
    ASSERT_TRUE(waitUntil([&] { return decided.count() == 1; }, std::chrono::seconds(90)));
    tab->load(secure);
    ASSERT_TRUE(waitUntil([&] { return decided.count() == 2; }, std::chrono::seconds(90)));
    for (const QList<QVariant> &each : decided)
        EXPECT_EQ(each[1].value<NavigationDecision>(), NavigationDecision::cancel) << each[0].toUrl().toString().toStdString();
    // The server's own count is the final proof: a decision to cancel that came after the request
    // had gone out would still show up here.
    EXPECT_EQ(pages.requests, 0);
}

// Runs two of the model's tools through the whole chain, from the chat's view of the browser down
// to a real page. The page server stands on this computer, which the standard rules refuse, so the
// test swaps in a factory with one narrow exception before it opens anything.
TEST(Program, TheChatModelOpensAndReadsAPageThroughTheBrowserOfItsScreen)
{
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    // The model may open https addresses only, so the server has to speak https here, unlike in
    // the two tests before.
    TestPageServer pages(TestPageServer::Transport::https);
    ASSERT_TRUE(pages.isListening());
    AppEnvironment environment = testEnvironment(folder, std::make_shared<FakeConfigurationSource>(configuration("1")));
    // The browser waits for the page on the environment's clock: here real time, as the engine loads in it.
    environment.sleeper = std::make_shared<SystemSleeper>();
    // The environment is passed as a named object because its sleeper had to be changed first.
    // Changing this local one later is not the way to reach the program: the test asks
    // model.environment() from here on.
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    model.setRequiresWelcome(false);
    program.start();
    ChatBrowsers *browsers = ChatBrowsers::of(model);
    ASSERT_NE(browsers, nullptr);
    auto web = std::dynamic_pointer_cast<WebTabFactory>(browsers->tabFactory());
    ASSERT_NE(web, nullptr);
    // The program's tabs, with the page server's loopback port counted as public and its certificate trusted.
    WebTabFactory::Settings settings = web->settings();
    // A new policy object for this test. The settings are a local copy, so the exception stays
    // with the factory built from them and the program's first factory keeps its own rules. Only
    // the page server's port is let through; every other port of this computer remains private.
    auto policy = std::make_shared<PrivateNetworkPolicy>(std::make_shared<SystemHostResolver>());
    policy->setPublicLoopbackPortForTesting(pages.port());
    settings.networkPolicy = policy;
    settings.trustedCertificateForTesting = TestPageServer::certificate();
    // Has to come before the first tab, because the tab the tool opens is to be made by this
    // factory. Made by the earlier one, it would refuse the server's address.
    browsers->setTabFactory(std::make_shared<WebTabFactory>(settings));
    const AppEnvironment &used = model.environment();
    Defaults &defaults = used.standardDefaults ? *used.standardDefaults : *used.defaults;
    storeModelBrowserMode(defaults, ModelBrowserMode::allowEverything);

    // The chat reaches the browser of its screen as the model's browsing.
    QObject screen;
    // The chat side knows only this interface and not ChatBrowsers, so the test goes the same way
    // and would notice if the program had not registered the browsers with the model.
    ModelBrowsers *reach = ModelBrowsers::of(model);
    ASSERT_NE(reach, nullptr);
    ModelBrowsing *browsing = reach->browsingFor(&screen);
    ASSERT_NE(browsing, nullptr);
    // The number of tools offered to the model. Adding or removing one changes it.
    EXPECT_EQ(browsing->toolDefinitions().size(), 6u);
    const QUrl page = pages.page(QStringLiteral("Harbour"));
    // The expected answer holds the title, which is known only once the page has loaded, so the
    // tool has to wait for the page and not merely begin the load.
    const LocalToolResult opened = run(browsing->runToolCall(QStringLiteral("call-open"),
        QStringLiteral("local_browser_open"), JSONValue::Object{{QStringLiteral("url"), JSONValue(page.toString())}}));
    EXPECT_EQ(opened, LocalToolResult::success(QStringLiteral("Opened ") + page.toString() + QStringLiteral("\nTitle: Harbour")))
        << opened.text.toStdString();
    // Takes no arguments: it reads the page that the call before left open, so the order of the
    // two calls matters. The answer is the title, the address, an empty line and the page's text.
    // "Harbour" appears twice because this page's title and text are the same.
    const LocalToolResult read = run(browsing->runToolCall(QStringLiteral("call-read"), QStringLiteral("local_browser_read"), {}));
    EXPECT_EQ(read, LocalToolResult::success(QStringLiteral("Harbour\n") + page.toString() + QStringLiteral("\n\nHarbour")))
        << read.text.toStdString();
}

// Follows one question from the access check to the sheet and back. The request is started first
// and stays open while the test finds the sheet and clicks its button; the click then has to
// finish the request, keep the site and take the sheet away.
TEST(Program, TheChatModelsHostQuestionRaisesItsSheetOverTheMainWindow)
{
    ProgramOnTestFolder stand;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    model.setRequiresWelcome(false);
    program.start();
    ChatBrowsers *browsers = ChatBrowsers::of(model);
    ASSERT_NE(browsers, nullptr);
    browsers->setTabFactory(std::make_shared<FakeTabFactory>());
    const AppEnvironment &environment = model.environment();
    Defaults &defaults = environment.standardDefaults ? *environment.standardDefaults : *environment.defaults;
    storeModelBrowserMode(defaults, ModelBrowserMode::ask);

    QObject screen;
    ChatBrowser *browser = browsers->browserFor(&screen);
    // Empty until the question is answered, so the wait below can tell "no answer yet" from a
    // refusal, which would be false.
    std::optional<bool> allowed;
    // Started without being awaited, because the test itself has to give the answer: a QCoro task
    // runs at once up to its first suspension and goes on later by itself. The lambda has no
    // captures, since those would die with the temporary lambda while the coroutine is still
    // waiting. Its parameters are references to locals of the test, which therefore has to see the
    // answer before it ends.
    [](ChatBrowser &browser, std::optional<bool> &allowed) -> QCoro::Task<> {
        allowed = co_await browser.access().mayOpen(QStringLiteral("tides.example"));
    }(*browser, allowed);
    RootView &root = program.window().root();
    HostApprovalSheet *sheet = nullptr;
    // Asks every sheet binding on each turn, since the test does not know which one raises the
    // question. A binding without a sheet on screen gives null and is skipped. Finding the view is
    // not enough: it also has to be visible, or the click below would go to a sheet that nobody
    // sees yet.
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets()) {
            if (auto *view = binding->sheet() ? qobject_cast<HostApprovalSheet *>(binding->sheet()->view()) : nullptr)
                sheet = view;
        }
        return sheet != nullptr && sheet->isVisible();
    }, std::chrono::seconds(10)));
    // The sheet's window must belong to the main window and not stand alone, or it could fall
    // behind the window it asks for.
    EXPECT_EQ(sheet->window()->parentWidget(), &program.window());
    // The "always" answer has two results, both checked below: this request is allowed, and the
    // host joins the stored list of sites.
    sheet->alwaysButton()->click();
    ASSERT_TRUE(waitUntil([&] { return allowed.has_value(); }));
    EXPECT_TRUE(*allowed);
    EXPECT_EQ(defaults.value(QString::fromLatin1(kModelBrowserSitesKey)).toStringList(), QStringList{QStringLiteral("tides.example")});
    // Looks through the bindings afresh and leaves the pointer from before alone, because the view
    // may be deleted together with its sheet.
    EXPECT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets()) {
            if (binding->sheet() && qobject_cast<HostApprovalSheet *>(binding->sheet()->view()))
                return false;
        }
        return true;
    }, std::chrono::seconds(10)));
}

// Compares three things for each feature: the names its header declares, the names in hookTable
// and the hooks the built program really holds. The first comparison keeps the table complete when
// a header changes, and the second finds a hook that is declared and listed but was left empty.
TEST(Program, FillsEveryHookOfEveryAttachedFeature)
{
    ProgramOnTestFolder stand;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    const std::vector<FeatureHooks> table = hookTable();
    // One entry per attached feature, plus the model's own hooks.
    ASSERT_EQ(table.size(), Program::featureOrder().size() + 1);
    // A row that fails does not stop the others, because the loop only expects. One run therefore
    // reports each hook that is wrong, with its header as the label.
    for (const FeatureHooks &feature : table) {
        SCOPED_TRACE(feature.header.toStdString());
        // The table names exactly the hooks the header declares: a new hook must be installed and listed here.
        QStringList listed;
        for (const Hook &hook : feature.hooks)
            listed << hook.name;
        QStringList declared = declaredHooks(feature.header);
        declared.sort();
        listed.sort();
        // Joined into one text, so that a failure prints both lists side by side and the differing
        // name can be read off.
        EXPECT_EQ(declared.join(u", ").toStdString(), listed.join(u", ").toStdString())
            << "every hook a feature declares is installed by the program and listed here";
        for (const Hook &hook : feature.hooks) {
            // An entry with a check has to pass it. An entry without one has to carry its reason,
            // so a row written with neither fails as well.
            if (hook.installed) {
                EXPECT_TRUE(hook.installed(model)) << hook.name.toStdString() << " is left empty";
            } else {
                EXPECT_NE(hook.emptyBecause, nullptr) << hook.name.toStdString();
            }
        }
    }
    // The shell records usage to the program's queue, not to the queue that drops everything.
    EXPECT_NE(dynamic_cast<UsageQueue *>(program.controller().analytics().get()), nullptr);
}

// Asks for the same card twice with the same context, first without and then with a hand-off on
// the message. The place has to answer null when there is nothing to show and not give an empty
// widget.
TEST(Program, TheChatCardPlaceGivesAMessageWithAFilmHandoffItsCard)
{
    ProgramOnTestFolder stand;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);
    const RootActions actions;
    WindowMetrics metrics;
    GeneralChat::Message message;
    message.id = QStringLiteral("m-7");
    message.role = QStringLiteral("assistant");
    const ChatCardContext plain{message, {}};
    ViewContext context{program.model(), actions, metrics, QStringLiteral("chat-3"), &plain};
    // A message without a hand-off has no card.
    std::unique_ptr<QWidget> none(makeView(ViewKind::chatCard, QStringLiteral("filmHandoff"), context, nullptr));
    EXPECT_EQ(none, nullptr);

    // The hand-off is put on the message that the context was built on, and the context itself is
    // not rebuilt. The second call is expected to see the change.
    GeneralChat::FilmHandoff handoff;
    handoff.title = QStringLiteral("Harbour");
    handoff.idea = QStringLiteral("A harbour at dawn.");
    message.filmHandoff = handoff;
    // No parent is given, so nothing in Qt owns the widget and the unique_ptr deletes it at the
    // end of the test.
    std::unique_ptr<QWidget> view(makeView(ViewKind::chatCard, QStringLiteral("filmHandoff"), context, nullptr));
    auto *card = qobject_cast<FilmHandoffCard *>(view.get());
    ASSERT_NE(card, nullptr);
    // The link joins the conversation's id from the view context with the message's id from the
    // card context, so a card that mixed up the two would fail here.
    EXPECT_EQ(card->state().link(), (ChatHandoffLink{QStringLiteral("chat-3"), QStringLiteral("m-7")}));
    EXPECT_EQ(card->state().handoff(), handoff);
}

// Goes through three film cards with one context. The test adds to the card data step by step,
// first the finished film's address and then the scenes, and checks each dependent card before and
// after its condition is met.
TEST(Program, TheFilmCardPlacesGiveAFilmItsWorldBoardAndItsFinishedFilmItsShareRow)
{
    ProgramOnTestFolder stand;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);
    const RootActions actions;
    WindowMetrics metrics;
    StoryChatConversation film;
    film.id = QStringLiteral("th-7");
    film.project.id = QStringLiteral("sb-7");
    film.project.title = QStringLiteral("Night Ferry");
    film.project.aspectRatio = QStringLiteral("9:16");
    FilmCardContext card{film, std::nullopt};
    // The context holds only the address of the card data, so the changes made below are seen
    // without building a new context. The card data in turn has to outlive the context.
    ViewContext context{program.model(), actions, metrics, film.id, nullptr, &card};

    std::unique_ptr<QWidget> board(makeView(ViewKind::filmCard, QStringLiteral("worldBoard"), context, nullptr));
    auto *boardView = qobject_cast<FilmBoardView *>(board.get());
    ASSERT_NE(boardView, nullptr);
    // The board belongs to the storyboard, so its id is the project's "sb-7" and not the
    // conversation's "th-7". The two differ in this test so that a mix-up shows.
    EXPECT_EQ(boardView->board().storyboardID(), QStringLiteral("sb-7"));

    // An unfinished film has no share row.
    std::unique_ptr<QWidget> none(makeView(ViewKind::filmCard, QStringLiteral("finalFilmShare"), context, nullptr));
    EXPECT_EQ(none, nullptr);
    card.finalFilmURL = QUrl(QStringLiteral("https://media.vemaris.com/final.mp4"));
    std::unique_ptr<QWidget> share(makeView(ViewKind::filmCard, QStringLiteral("finalFilmShare"), context, nullptr));
    auto *shareView = qobject_cast<FinalFilmShare *>(share.get());
    ASSERT_NE(shareView, nullptr);
    EXPECT_EQ(shareView->sharing().url(), *card.finalFilmURL);
    EXPECT_EQ(shareView->sharing().title(), QStringLiteral("Night Ferry"));
    // Follows from the 9:16 format set above, which is taller than it is wide.
    EXPECT_TRUE(shareView->sharing().isVertical());

    // The card that cuts the film in the Studio needs the film's scenes; its opening belongs to the hand-over.
    std::unique_ptr<QWidget> noScenes(makeView(ViewKind::filmCard, QStringLiteral("editTheCut"), context, nullptr));
    EXPECT_EQ(noScenes, nullptr);
    const std::vector<StoryboardScene> scenes;
    // A pointer, so "no scenes known" and "a film with no scenes" are different cases. Null gave
    // no card above; this empty list gives a card that counts 0 clips. The vector has to live as
    // long as the card data points to it.
    card.scenes = &scenes;
    std::unique_ptr<QWidget> cut(makeView(ViewKind::filmCard, QStringLiteral("editTheCut"), context, nullptr));
    auto *cutCard = qobject_cast<editstudio::EditTheCutCard *>(cut.get());
    ASSERT_NE(cutCard, nullptr);
    EXPECT_EQ(cutCard->shotClipCount(), 0);
    // The run is a child of the hand-over and not of the card, so Qt does not delete it together
    // with the card's widget when the card is closed.
    EXPECT_EQ(cutCard->run()->parent(), editlab::EditStudioHandOff::of(*program.model()));
    EXPECT_EQ(cutCard->run()->filmID(), QStringLiteral("sb-7"));
}

TEST(Program, CheckForUpdatesIsOfferedOnlyWithTheBuildsUpdateKeyAndFeed)
{
    // The build values are set for the whole process. The guard resets them on every way out, also
    // when an ASSERT returns in the middle of the loop, so later tests do not inherit a row's
    // values.
    const auto restore = qScopeGuard([] { setUpdaterBuildValuesForTesting(std::nullopt); });
    // 32 bytes make 44 Base64 characters, the last of them padding. The "short key" row keeps 43
    // and so drops just that one, the smallest possible damage to the key.
    const QString key = QString::fromLatin1(QByteArray(32, '\x21').toBase64());
    struct Case {
        const char *label;
        std::optional<UpdaterBuildValues> values; // none: this build's own (it names none)
        bool offered;
    };
    const Case cases[] = {
        {"the build's own values", std::nullopt, false},
        {"a key and an https feed", UpdaterBuildValues{key, QStringLiteral("https://updates.example/appcast.xml")}, true},
        {"an http feed", UpdaterBuildValues{key, QStringLiteral("http://updates.example/appcast.xml")}, false},
        {"a short key", UpdaterBuildValues{key.left(43), QStringLiteral("https://updates.example/appcast.xml")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Set before the Program is built, because the program looks at the values while it is
        // being put together. Setting them afterwards would test the row before.
        setUpdaterBuildValuesForTesting(c.values);
        QTemporaryDir folder;
        Program program(testEnvironment(folder, std::make_shared<FakeConfigurationSource>(configuration("1"))));
        // When updates are not offered the updater is not made at all. The menu command is there
        // in each row and only its enabled state follows, so the menu keeps its shape.
        EXPECT_EQ(program.updater() != nullptr, c.offered);
        QAction *check = program.controller().commands().action(QStringLiteral("help.checkForUpdates"));
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->isEnabled(), c.offered);
    }
}

// Two rounds lead to the same result: there is no runtime folder, or there is one that other users
// may enter. In both the program has to run on without its socket, and a second launch has to say
// so when it carries an address that would otherwise be lost.
TEST(Program, WithoutAPrivateRuntimeFolderTheHandOffIsNotOffered)
{
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "a folder others may enter" : "no runtime folder");
        std::optional<RuntimeFolder> runtime;
        // The argument says whether this round has a runtime folder at all: false stands for none.
        // The object is made before the Program and, being declared in the loop, is gone before
        // the next round begins.
        runtime.emplace(shared);
        if (shared) {
            // The owner keeps full access and others gain read and enter, so the folder itself
            // would work. Only the wider permissions are the reason for the program to stay out of
            // it.
            ASSERT_TRUE(QFile::setPermissions(runtime->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                    | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                                    | QFileDevice::ExeOther));
        }
        QTemporaryDir folder;
        Program program(testEnvironment(folder, std::make_shared<FakeConfigurationSource>(configuration("1"))));
        program.start();
        EXPECT_FALSE(program.handoffReceiver().isListening());
        EXPECT_TRUE(program.handoffReceiver().serverName().isEmpty());
        if (shared) {
            // Sockets are listed only with the System filter. An empty list shows that the program
            // left none behind, not even one it made and then gave up.
            EXPECT_TRUE(QDir(runtime->path()).entryList(QDir::System | QDir::NoDotAndDotDot).isEmpty());
        }
        // A second launch carrying a callback reports that it cannot reach the running program.
        const QStringList launch{QStringLiteral("tessary-signin://auth/done?state=n&token=t")};
        // The two calls differ in what would be lost. An address that cannot be handed over has to
        // be reported; arguments without an address lose nothing, so such a launch goes on as an
        // ordinary one.
        EXPECT_EQ(forwardCallbackURLArguments(launch, callbackHandoffServerName(program.environment().appInfo.bundleId)),
                  CallbackForwarding::unreachable);
        EXPECT_EQ(forwardCallbackURLArguments({QStringLiteral("--verbose")}, std::nullopt), CallbackForwarding::none);
        EXPECT_TRUE(callbackUnreachableMessage().contains(QStringLiteral("could not reach the running program")));
    }
}

// The program has to remain usable as a window with a message when there is no configuration to
// build a model from. This is the case in which model() is null, and the reason the other tests
// assert it before they take a reference.
TEST(Program, WithoutAReadableConfigurationShowsWhyAndAttachesNothing)
{
    QTemporaryDir folder;
    auto source = std::make_shared<FakeConfigurationSource>(configuration("1"));
    // Set through the test's own pointer before the Program is built, since the program reads the
    // configuration while it is being built.
    source->failLocal = true;
    Program program(testEnvironment(folder, source));
    EXPECT_EQ(program.model(), nullptr);
    EXPECT_TRUE(program.features().isEmpty());
    EXPECT_TRUE(program.window().statusBar()->currentMessage().startsWith(
        QStringLiteral("Tessary configuration could not be loaded: ")));
    program.start();
    EXPECT_TRUE(program.window().isVisible());
}

TEST(Program, StandardEnvironmentOfATestRunGetsTheDesktopsBrowserWebSignInAndFileDialogs)
{
    // Read before anything is built, so that the comparison below covers the whole building of the
    // program. An unchanged count shows that no job was sent to the system keychain.
    const int keychainJobs = systemKeychainJobCount();
    // The time that counts while the machine sleeps is the program's to fill when the environment lacks it.
    AppEnvironment standard = AppEnvironment::standard();
    // Emptied on purpose: otherwise the check below would pass with the clock that came with the
    // environment and say nothing about the program's filling it.
    standard.bootClock.reset();
    Program program(standard);
    const AppEnvironment &environment = program.environment();
    EXPECT_TRUE(environment.emptyServices().isEmpty()) << environment.emptyServices().join(u", ").toStdString();
    // Compares addresses: the program has to use the one shared boot clock of the process and not
    // another object of the same class.
    EXPECT_EQ(environment.bootClock.get(), &bootClock());
    EXPECT_NE(dynamic_cast<DesktopBrowserOpener *>(environment.browserOpener.get()), nullptr);
    EXPECT_NE(dynamic_cast<SystemBrowserWebAuthSession *>(environment.webAuthSession.get()), nullptr);
    EXPECT_NE(dynamic_cast<DialogFileChooser *>(environment.fileChooser.get()), nullptr);
    EXPECT_NE(dynamic_cast<PocketsphinxTranscriber *>(environment.transcriber.get()), nullptr);
    // The program's only store is the empty one.
    EXPECT_NE(dynamic_cast<NullStore *>(environment.storeBackend.get()), nullptr);
    // A test run still keeps credentials in memory and never opens the person's keychain.
    EXPECT_FALSE(environment.keychainBackend->isSystemKeychain());
    EXPECT_EQ(systemKeychainJobCount(), keychainJobs);
    ASSERT_NE(program.model(), nullptr);
    EXPECT_EQ(program.features().size(), qsizetype(Program::featureOrder().size()));
}

// Switches on the launch tasks that the other tests leave off and follows the checks to their end.
// Time stands still here: the first check runs, the loop asks for its pause and stays there until
// the program is destroyed, which has to release it.
TEST(Program, OutsideATestRunTheSiteDomainChecksRunUntilTheProgramEnds)
{
    QTemporaryDir folder;
    AppEnvironment environment = testEnvironment(folder, std::make_shared<FakeConfigurationSource>(configuration("1")));
    environment.doNotStartLaunchTasks = false;
    auto clock = std::make_shared<TestClock>();
    // In manual mode no pause ends by itself, so the periodic loop cannot start a second round
    // during the test. The test keeps the sleeper and can see both what was asked for and what is
    // still waiting.
    auto sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    environment.clock = clock;
    environment.sleeper = sleeper;
    // Nothing here reaches the real site: every request goes to a proxy that refuses it.
    environment.makeNetworkAccess = [](QObject *parent) {
        auto *network = new QNetworkAccessManager(parent);
        network->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
        return network;
    };
    // Counts the pauses of 600 seconds among all that were ever asked for. Finished and cancelled
    // pauses stay in that record, so the count tells how many times the loop came round to its
    // pause.
    const auto periodicWaits = [&sleeper] {
        const auto &requested = sleeper->requested();
        return std::count(requested.begin(), requested.end(), std::chrono::milliseconds(std::chrono::seconds(600)));
    };
    // Watches the checks without keeping them alive. It is declared outside the block so that it
    // can be asked after the Program is gone; a shared pointer here would hold up the very end
    // that the test waits for.
    std::weak_ptr<const void> checks;
    {
        Program program(environment);
        program.start();
        checks = program.siteDomainChecksLifetime();
        EXPECT_TRUE(program.siteDomainChecksRunning());
        // The first check finds neither domain answering and keeps the domain; then the periodic check waits.
        EXPECT_TRUE(waitUntil([&] { return periodicWaits() == 1; }));
        // Both requests failed, and a failure of the network must not change the domain: the
        // built-in international one is still in use.
        EXPECT_EQ(environment.siteDomain->current(), SiteDomain::builtInDomains().international);
    }
    // The program's end cancels the checks; they end without touching what it tore down.
    EXPECT_TRUE(waitUntil([&] { return sleeper->pendingCount() == 0; }));
    // No pause is waiting any more, but the coroutine that asked for it may still be running out.
    // Only the expired pointer shows that its state has been released.
    EXPECT_TRUE(waitUntil([&] { return checks.expired(); }));
    // Still the single pause from before: the cancelled loop ended and did not take the
    // cancellation for the end of its pause and go round again.
    EXPECT_EQ(periodicWaits(), 1);
}

// Covers the three results of a later launch against one running program: without an address it
// asks for the window, with one it hands the address over, and with nobody listening it goes on as
// the first launch. Counting both signals shows that each request raises only its own.
TEST(Program, ASecondLaunchWithoutAddressesBringsTheRunningProgramsWindowForward)
{
    ProgramOnTestFolder stand;
    Program &program = stand.program;
    program.start();
    ASSERT_TRUE(program.handoffReceiver().isListening());
    MainWindow &window = program.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Out of sight (minimised, on another desktop): closing the last window would quit, and a quitting program takes
    // no hand-over.
    window.hide();
    ASSERT_FALSE(window.isVisible());

    // Over the real socket, as main() does it: the running program takes the request and the launch would exit 0.
    QSignalSpy activations(&program.handoffReceiver(), &CallbackHandoffReceiver::activationRequested);
    QSignalSpy callbacks(&program.handoffReceiver(), &CallbackHandoffReceiver::urlReceived);
    const auto serverName = callbackHandoffServerName(program.environment().appInfo.bundleId);
    // "--verbose" is not a callback address, so there is nothing to hand over and the launch asks
    // for the window instead. The call returns with the running program's answer, but the signal
    // comes through the event loop, which is why the next line waits.
    EXPECT_EQ(forwardCallbackURLArguments({QStringLiteral("--verbose")}, serverName), CallbackForwarding::activated);
    ASSERT_TRUE(waitUntil([&] { return activations.size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return window.isVisible(); }));
    // Still one window: the hidden one was shown again and no second one was opened.
    EXPECT_EQ(program.controller().mainWindows().size(), 1);
    EXPECT_TRUE(callbacks.isEmpty());

    // A launch with a callback address hands that over and asks nothing else.
    EXPECT_EQ(forwardCallbackURLArguments({QStringLiteral("tessary-signin://auth/done?state=n")}, serverName),
              CallbackForwarding::forwarded);
    ASSERT_TRUE(waitUntil([&] { return callbacks.size() == 1; }));
    // Checked after the address has arrived, so the whole second request has been dealt with. The
    // count is still 1, which means that handing over an address does not ask for the window as
    // well.
    EXPECT_EQ(activations.size(), 1);

    // With nobody listening the launch is the first one and runs.
    EXPECT_EQ(forwardCallbackURLArguments({}, QDir(stand.runtime.path()).filePath(QStringLiteral("nobody.signin"))),
              CallbackForwarding::none);
}

// Puts the same hand-over file in place for each row and changes only the languages in it and
// whether this is a test run. Outside a test run both keys are taken over and the file is removed;
// in a test run the file and the settings stay as they were. The language in use stays the same in
// all rows, each for the reason its label gives.
TEST(Program, StartsInOrderAndImportsHandOverPreferencesOnlyOutsideATestRun)
{
    struct Case {
        const char *name;
        bool testRun;
        // The XML of the languages array as it goes into the file, not a list of codes.
        QByteArray languages;
        // The keys expected from importedPreferences(), in the order in which it reports them.
        // Empty when nothing may be imported.
        QStringList imported;
    };
    const Case cases[] = {
        {"a test run imports nothing", true, "<array><string>de</string></array>", {}},
        {"the launch language again switches nothing", false, "<array><string>en</string></array>",
            {QStringLiteral("AppleLanguages"), QStringLiteral("notify.ready")}},
        {"a language without a table switches nothing", false, "<array><string>de</string></array>",
            {QStringLiteral("AppleLanguages"), QStringLiteral("notify.ready")}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QTemporaryDir folder;
        AppEnvironment environment = testEnvironment(folder, std::make_shared<FakeConfigurationSource>(configuration("1")));
        environment.testRun = test.testRun;
        // The downloads folder lies in the fresh temporary folder and need not exist yet, and
        // opening a file for writing does not create the folders above it.
        ASSERT_TRUE(QDir().mkpath(environment.downloadsFolder));
        const QString handOver = QDir(environment.downloadsFolder).filePath(QStringLiteral(".vemaris-prefs-import.plist"));
        QFile file(handOver);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>AppleLanguages</key>"
            + test.languages + "<key>notify.ready</key><true/></dict></plist>");
        // Closed before the Program is built, so that the whole text is on disk when the program
        // reads it.
        file.close();
        // Read before the Program is built, because the import is already over when the
        // constructor returns: the checks below are made without a call to start().
        const QString launchLanguage = AppLanguage::current();

        Program program(environment);
        // The bundled fonts are registered whatever the run.
        EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Inter")));
        EXPECT_EQ(program.importedPreferences(), test.imported);
        // The file is used once. It is gone after an import and left alone in a test run, so its
        // presence follows testRun directly.
        EXPECT_EQ(QFile::exists(handOver), test.testRun);
        EXPECT_EQ(environment.standardDefaults->contains(QStringLiteral("notify.ready")), !test.testRun);
        EXPECT_EQ(AppLanguage::current(), launchLanguage);
        // The chosen language belongs to the process and not to the Program. Clearing it keeps one
        // row from deciding the language with which the next one begins.
        AppLanguage::setChosen(std::nullopt);
    }
}

// A first launch sets settings of its own as it starts (its install id): none is written before the window's first
// frame, and all of them are once it is painted; the settings are read back at once all along.
TEST(Program, AFirstLaunchWritesItsSettingsOnlyOnceItsFirstFrameIsPainted)
{
    QTemporaryDir folder;
    AppEnvironment environment = testEnvironment(folder, std::make_shared<FakeConfigurationSource>(configuration("1")));
    // The cast to the concrete class gives the path of the settings file, which the interface does
    // not have. Should the test environment use another kind of store, the test stops here.
    const auto store = std::dynamic_pointer_cast<SettingsDefaults>(environment.standardDefaults);
    ASSERT_TRUE(store);
    const QString installID = QStringLiteral("analytics.installID");
    // Reads the file itself and not the store, which would also answer with values that are still
    // in memory. A file that does not exist yet gives an empty text, which counts as nothing
    // written. The path is captured by value, so the lambda can be copied into the paint filter
    // below.
    const auto written = [path = store->filePath()] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The starting point: if the id were in the file already, the later checks could not tell when
    // it was written.
    ASSERT_FALSE(written().contains("installID"));

    Program program(environment);
    // The first paint of the window or of any widget in it, and what the file held then.
    struct FirstPaint final : QObject {
        // Installed on the application, it sees each event before the receiver does, so the file
        // is read just before the first paint is carried out. The widget check comes first because
        // it makes the static_cast valid; comparing window() accepts the main window and
        // everything inside it and leaves other windows out. Only the first paint is recorded. The
        // base class answers false, so the event still goes on to its receiver.
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (!painted && event->type() == QEvent::Paint && watched->isWidgetType()
                && static_cast<QWidget *>(watched)->window() == window) {
                painted = true;
                heldThen = read();
            }
            return QObject::eventFilter(watched, event);
        }
        // These two have to be set before the filter is installed: read is called at the first
        // paint, and calling it empty would throw.
        QWidget *window = nullptr;
        std::function<QByteArray()> read;
        bool painted = false;
        QByteArray heldThen;
    } paint;
    paint.window = &program.window();
    paint.read = written;
    // Installed before start(), which shows the window, so that the first paint cannot be missed.
    qApp->installEventFilter(&paint);
    program.start();
    // No events have been run since start() returned, so these two lines see the state in between:
    // the store already answers with the id while the file does not hold it.
    EXPECT_FALSE(store->string(installID).isEmpty());
    EXPECT_FALSE(written().contains("installID"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
    // The write has to follow the paint without a further push from the test; it only lets events
    // run. Both conditions are asked together because the order is checked separately, by what the
    // filter recorded.
    ASSERT_TRUE(waitUntil([&] { return paint.painted && written().contains("installID"); }));
    qApp->removeEventFilter(&paint);
    EXPECT_FALSE(paint.heldThen.contains("installID"));
    // A second store opened on the same file has only what was written there. It has to give back
    // the same id, so the delayed write kept the value and did not make a new one.
    EXPECT_EQ(SettingsDefaults(store->filePath()).string(installID), store->string(installID));
}
