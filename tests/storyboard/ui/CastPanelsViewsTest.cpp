// The cast panels offscreen over scripted services: the character's picture panel (one price question per
// character, source and prompt; priced or plain titles; the draw handed to the run with the prompt; the upload's
// failure from the status line; the picker only from two sources; a button over a held call or a picture not
// attached standing for it) and the cast library sheet's rows, its empty
// text and its message.
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/cast/CastLibrarySheet.h"
#include "Tessary/storyboard/ui/cast/CharacterDrawPanel.h"
#include "Tessary/storyboard/ui/cast/CharacterStageReadiness.h"
#include "Tessary/storyboard/ui/workspace/CastPanelPieces.h"
#include "tests/support/RefusedPictureFiles.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <set>

using namespace tessary;
using namespace tessary::test;

namespace {

GenerationSourceOption source(const char *model)
{
    return GenerationSourceOption{QUuid(QStringLiteral("{6f0d5c38-6c7e-4f8e-9b44-1a2b3c4d5e6f}")), QStringLiteral("Stand-in"),
        QStringLiteral("generate_image"), QString::fromLatin1(model), QString::fromLatin1(model).toUpper()};
}

StoryboardCharacter ada()
{
    StoryboardCharacter character;
    character.id = QStringLiteral("char-ada");
    character.name = QStringLiteral("Ada");
    character.description = QStringLiteral("The lighthouse keeper");
    character.appearance = QStringLiteral("Grey coat, sixty");
    return character;
}

// The services as the panel sees them: each price question noted with its source's model and prompt, answered with
// `price` (none: it fails); draws and uploads noted; an upload fails while `uploadFails` with the status line's text.
struct ScriptedDraw {
    ScriptedDraw()
    {
        services.quotePortrait = [this](GenerationSourceOption source, QString prompt, QString aspect) -> QCoro::Task<double> {
            quotes << source.model + u'|' + prompt + u'|' + aspect;
            if (!price)
                throw MCPClientError::transport(0, QStringLiteral("No safe price preview."));
            co_return *price;
        };
        services.draw = [this](StoryboardCharacter character, QString prompt, GenerationSourceOption source, bool fullBody) {
            draws << character.id + u'|' + prompt + u'|' + source.model + (fullBody ? u"|full" : u"|portrait");
        };
        services.upload = [this](StoryboardCharacter character, QString file, bool fullBody) -> QCoro::Task<bool> {
            uploads << character.id + u'|' + file + (fullBody ? u"|full" : u"|portrait");
            co_return !uploadFails;
        };
        services.activityText = [] { return QStringLiteral("Could not upload the portrait: the file is too large."); };
        services.generationBusy = [this] { return busy; };
        services.fileChooser = chooser;
        services.drawHeld = [this](const StoryboardCharacter &, bool fullBody) { return held.count(fullBody) > 0; };
        services.drawOnItsWay = [this](const StoryboardCharacter &, bool fullBody) { return onItsWay.count(fullBody) > 0; };
        services.checkHeld = [this](const StoryboardCharacter &character, bool fullBody) {
            checks << character.id + (fullBody ? u"|full" : u"|portrait");
        };
        services.heldButton = [this](const StoryboardCharacter &, bool fullBody) {
            return neverSentAgain.count(fullBody) ? HeldCallButton::lookInMyWork : HeldCallButton::checkAgain;
        };
        services.putAwayHeld = [this](const StoryboardCharacter &character, bool fullBody) {
            putAways << character.id + (fullBody ? u"|full" : u"|portrait");
        };
        services.lookInMyWork = [this](QWidget *) { ++looked; };
        services.drawnUnattached = [this](const StoryboardCharacter &, bool fullBody) { return unattached.count(fullBody) > 0; };
        services.attachUnattached = [this](const StoryboardCharacter &character, bool fullBody) {
            attaches << character.id + (fullBody ? u"|full" : u"|portrait");
        };
    }

    CharacterDrawServices services;
    std::shared_ptr<ScriptedFileChooser> chooser = std::make_shared<ScriptedFileChooser>();
    std::optional<double> price = 12.4;
    bool uploadFails = false;
    bool busy = false;
    QStringList quotes;
    QStringList draws;
    QStringList uploads;
    // Which buttons (full body: true) have a held call, one on its way, a picture drawn and not attached.
    std::set<bool> held;
    std::set<bool> onItsWay;
    std::set<bool> unattached;
    // Which held calls carry no op id (never sent again), those put away, and the looks in My work.
    std::set<bool> neverSentAgain;
    QStringList putAways;
    int looked = 0;
    QStringList checks;
    QStringList attaches;
};

} // namespace

TEST(CharacterDrawPanel, AsksThePriceOncePerSourceAndPromptAndShowsItOnBothButtons)
{
    ScriptedDraw service;
    const std::vector<GenerationSourceOption> sources{source("flux"), source("imagen")};
    CharacterDrawPanel panel(ada(), sources, QString(), service.services);
    panel.resize(360, 160);
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return panel.price().has_value(); }));
    // A choice that names no source: the first one, asked in the portrait shape with the appearance.
    EXPECT_EQ(service.quotes, QStringList({QStringLiteral("flux|Grey coat, sixty|4:5")}));
    EXPECT_EQ(panel.fullBodyButton()->text(), QStringLiteral("Full body · 12.4 cr"));
    EXPECT_EQ(panel.portraitButton()->text(), QStringLiteral("Portrait · 12.4 cr"));
    EXPECT_FALSE(panel.pricing());

    // What the price does not depend on asks nothing; the same source chosen again neither.
    StoryboardCharacter renamed = ada();
    renamed.name = QStringLiteral("Ada Mae");
    panel.setCharacter(renamed);
    panel.setSourceID(sources.at(0).identity());
    EXPECT_EQ(panel.priceRequests(), 1);

    // Another source, then another prompt of the same length: each asks once.
    panel.setSourceID(sources.at(1).identity());
    ASSERT_TRUE(waitUntil([&] { return service.quotes.size() == 2 && !panel.pricing(); }));
    StoryboardCharacter edited = renamed;
    edited.appearance = QStringLiteral("Blue coat, sixty");
    panel.setCharacter(edited);
    ASSERT_TRUE(waitUntil([&] { return service.quotes.size() == 3 && !panel.pricing(); }));
    EXPECT_EQ(service.quotes.at(1), QStringLiteral("imagen|Grey coat, sixty|4:5"));
    EXPECT_EQ(service.quotes.at(2), QStringLiteral("imagen|Blue coat, sixty|4:5"));

    // No price to be had: the plain titles, the buttons still usable (the run asks for its own price).
    service.price.reset();
    edited.appearance = QStringLiteral("Blue coat");
    panel.setCharacter(edited);
    ASSERT_TRUE(waitUntil([&] { return service.quotes.size() == 4 && !panel.pricing(); }));
    EXPECT_FALSE(panel.price().has_value());
    EXPECT_EQ(panel.fullBodyButton()->text(), QStringLiteral("Full body"));
    EXPECT_EQ(panel.portraitButton()->text(), QStringLiteral("Portrait"));
    EXPECT_TRUE(panel.fullBodyButton()->isEnabled());
}

TEST(CharacterDrawPanel, DrawsWithTheShownSourceAndReportsAPickWithoutTakingIt)
{
    ScriptedDraw service;
    const std::vector<GenerationSourceOption> sources{source("flux"), source("imagen")};
    CharacterDrawPanel panel(ada(), sources, sources.at(1).identity(), service.services);
    panel.show();
    EXPECT_TRUE(panel.sourcePicker()->isVisible());
    EXPECT_EQ(panel.sourcePicker()->currentText(), QStringLiteral("IMAGEN"));
    panel.fullBodyButton()->click();
    panel.portraitButton()->click();
    EXPECT_EQ(service.draws, QStringList({QStringLiteral("char-ada|Grey coat, sixty|imagen|full"),
                                 QStringLiteral("char-ada|Grey coat, sixty|imagen|portrait")}));

    // A pick goes to the host, whose choice the panel keeps showing until it comes back.
    QStringList chosen;
    QObject::connect(&panel, &CharacterDrawPanel::sourceChosen, &panel, [&](const QString &id) { chosen << id; });
    Q_EMIT panel.sourcePicker()->activated(0);
    EXPECT_EQ(chosen, QStringList({sources.at(0).identity()}));
    EXPECT_EQ(panel.sourceID(), sources.at(1).identity());

    // Another generation under way: no drawing.
    service.busy = true;
    panel.syncBusy();
    EXPECT_FALSE(panel.fullBodyButton()->isEnabled());
    EXPECT_FALSE(panel.portraitButton()->isEnabled());
}

TEST(CharacterDrawPanel, OneSourceHidesThePickerAndNoSourceDrawsNothing)
{
    ScriptedDraw service;
    CharacterDrawPanel single(ada(), {source("flux")}, QStringLiteral("stale|id|x"), service.services);
    single.show();
    EXPECT_FALSE(single.sourcePicker()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return single.price().has_value(); }));
    EXPECT_EQ(service.quotes, QStringList({QStringLiteral("flux|Grey coat, sixty|4:5")}));

    ScriptedDraw none;
    CharacterDrawPanel empty(ada(), {}, QString(), none.services);
    empty.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(empty.sourcePicker()->isVisible());
    EXPECT_FALSE(empty.fullBodyButton()->isEnabled());
    EXPECT_FALSE(empty.portraitButton()->isEnabled());
    empty.draw(true);
    EXPECT_TRUE(none.quotes.isEmpty());
    EXPECT_TRUE(none.draws.isEmpty());
    // Uploading needs no source.
    EXPECT_TRUE(empty.uploadButton()->isEnabled());
}

TEST(CharacterDrawPanel, AFailedUploadShowsTheStatusLinesTextUntilTheNextUpload)
{
    ScriptedDraw service;
    service.uploadFails = true;
    CharacterDrawPanel panel(ada(), {source("flux")}, QString(), service.services);
    panel.show();
    QTemporaryDir pictures;
    const QString portrait = pictures.filePath(QStringLiteral("ada.png"));
    const QString full = pictures.filePath(QStringLiteral("ada-full.png"));
    for (const QString &path : {portrait, full})
        ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(path));
    const QString words = test::writtenTestFile(pictures.path(), QStringLiteral("notes.png"), "words named as a picture");

    // A file that is no picture by its contents is named with why, and never reaches the upload.
    run(panel.upload(words, false));
    EXPECT_TRUE(service.uploads.isEmpty());
    EXPECT_EQ(panel.failure(), QStringLiteral("notes.png is not a picture"));

    service.chooser->answers.push_back(portrait);
    run(panel.pickFile(false));
    EXPECT_EQ(service.chooser->requests.size(), 1);
    EXPECT_TRUE(service.chooser->requests.front().fileTypes.contains(QStringLiteral("png")));
    EXPECT_TRUE(service.chooser->requests.front().fileTypes.contains(QStringLiteral("heic")));
    EXPECT_EQ(service.uploads, QStringList({QStringLiteral("char-ada|") + portrait + QStringLiteral("|portrait")}));
    EXPECT_EQ(panel.failure(), QStringLiteral("Could not upload the portrait: the file is too large."));
    EXPECT_TRUE(panel.failureLabel()->isVisible());
    EXPECT_EQ(panel.failureLabel()->text(), *panel.failure());

    // A cancelled chooser changes nothing.
    service.chooser->answers.push_back(std::nullopt);
    run(panel.pickFile(true));
    EXPECT_EQ(service.uploads.size(), 1);
    EXPECT_TRUE(panel.failure().has_value());

    // The next upload clears it; its success leaves nothing to say.
    service.uploadFails = false;
    run(panel.upload(full, true));
    EXPECT_EQ(service.uploads.last(), QStringLiteral("char-ada|") + full + QStringLiteral("|full"));
    EXPECT_FALSE(panel.failure().has_value());
    EXPECT_FALSE(panel.failureLabel()->isVisible());
    // The menu offers both pictures.
    ASSERT_EQ(panel.uploadButton()->menu()->actions().size(), 2);
    EXPECT_EQ(panel.uploadButton()->menu()->actions().at(0)->text(), QStringLiteral("Full body…"));
    EXPECT_EQ(panel.uploadButton()->menu()->actions().at(1)->text(), QStringLiteral("Portrait…"));
}

TEST(CharacterStageReadiness, ShowsOneMarkPerPicture)
{
    StoryboardCharacter character = ada();
    character.portraitURL = QUrl(QStringLiteral("https://media.example/ada.png"));
    CharacterStageReadiness readiness(character);
    EXPECT_EQ(readiness.texts(), QStringList({QStringLiteral("Full body \u2014"), QStringLiteral("Portrait \u2713"),
                                     QStringLiteral("Sheet \u2014")}));
    character.imageURL = character.portraitURL;
    readiness.setCharacter(character);
    EXPECT_EQ(readiness.texts().at(0), QStringLiteral("Full body \u2713"));
}

TEST(CastLibrarySheet, ListsEachCharacterWithItsPictureNameAndFilm)
{
    CastLibraryServices services;
    services.accountScope = [] { return std::optional<QString>(QStringLiteral("scope")); };
    services.selectedStoryboardID = [] { return std::optional<QString>(QStringLiteral("film-a")); };
    QString library = QStringLiteral(R"([{"storyboard_id": "film-b", "index": 0, "name": "Ada", "film": "The Lighthouse",
        "image_url": "https://media.example/ada.png"}, {"storyboard_id": "film-c", "index": 1, "name": "Theo", "film": "Rainy Street"}])");
    services.callTool = [&library](QString name, JSONValue::Object, QString) -> QCoro::Task<JSONValue::Object> {
        if (name == u"storychat_ensure_thread")
            co_return JSONValue::Object{{QStringLiteral("thread_id"), JSONValue(QStringLiteral("th-1"))}};
        co_return JSONValue::Object{{QStringLiteral("content"), JSONValue(library)}, {QStringLiteral("version"), JSONValue("1")}};
    };
    services.clock = std::make_shared<SystemClock>();
    services.defaults = std::make_shared<MemoryDefaults>();
    services.sleeper = std::make_shared<SystemSleeper>();

    CastLibrarySheet sheet(QStringLiteral("film-a"), services);
    EXPECT_EQ(sheet.size(), CastLibrarySheet::kSize);
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return !sheet.state().loading(); }));
    EXPECT_FALSE(sheet.spinner()->isVisible());
    ASSERT_EQ(sheet.rowCount(), 2);
    EXPECT_EQ(sheet.nameLabel(0)->text(), QStringLiteral("Ada"));
    EXPECT_EQ(sheet.filmLabel(0)->text(), QStringLiteral("The Lighthouse"));
    EXPECT_EQ(sheet.picture(0)->url(), QUrl(QStringLiteral("https://media.example/ada.png")));
    // Without a picture the placeholder stands.
    EXPECT_FALSE(sheet.picture(1)->url().has_value());
    for (qsizetype row = 0; row < sheet.rowCount(); ++row) {
        EXPECT_EQ(sheet.importButton(row)->text(), QStringLiteral("Use · free"));
        EXPECT_TRUE(sheet.importButton(row)->isEnabled());
    }
    EXPECT_FALSE(sheet.emptyLabel()->isVisible());
    EXPECT_FALSE(sheet.messageLabel()->isVisible());
    EXPECT_TRUE(sheet.closeButton()->isEnabled());

    // An empty library says so; an unreadable one says why.
    library = QStringLiteral("[]");
    CastLibrarySheet empty(QStringLiteral("film-a"), services);
    empty.show();
    ASSERT_TRUE(waitUntil([&] { return !empty.state().loading(); }));
    EXPECT_TRUE(empty.emptyLabel()->isVisible());
    EXPECT_EQ(empty.emptyLabel()->text(), QStringLiteral("No characters from other films are available."));
    library = QStringLiteral("{}");
    CastLibrarySheet broken(QStringLiteral("film-a"), services);
    broken.show();
    ASSERT_TRUE(waitUntil([&] { return !broken.state().loading(); }));
    EXPECT_TRUE(broken.messageLabel()->isVisible());
    EXPECT_EQ(broken.messageLabel()->text(), QStringLiteral("The server's answer could not be read."));
}

// Each button stands for what is true of its picture's call: a held call is Check again (sent again, no new price), or
// Look in My work where it is never sent again (nothing sent, Put away below), one on its way waits, a picture drawn
// and not attached is attached at no charge; the other button draws as priced.
TEST(CharacterDrawPanel, AButtonOverAHeldCallOrAnUnattachedPictureStandsForIt)
{
    struct Case {
        const char *name;
        std::set<bool> held, onItsWay, unattached;
        QString fullBody;
        bool fullBodyEnabled;
        QString failure;
        QStringList checks, attaches, draws;
        std::set<bool> neverSentAgain = {};
        int looks = 0;
    };
    const QString lost = paidCallLostText();
    const std::vector<Case> cases{
        {"held", {true}, {}, {}, QStringLiteral("Check again"), true, lost, {QStringLiteral("char-ada|full")}, {},
            {QStringLiteral("char-ada|Grey coat, sixty|flux|portrait")}},
        {"on its way", {true}, {true}, {}, QStringLiteral("Check again"), false, paidCallOnItsWayText(), {}, {},
            {QStringLiteral("char-ada|Grey coat, sixty|flux|portrait")}},
        {"drawn, not attached", {}, {}, {true}, QStringLiteral("Attach the drawn picture"), true, QString(), {},
            {QStringLiteral("char-ada|full")}, {QStringLiteral("char-ada|Grey coat, sixty|flux|portrait")}},
        {"held over a picture not attached", {true}, {}, {true}, QStringLiteral("Check again"), true, lost,
            {QStringLiteral("char-ada|full")}, {}, {QStringLiteral("char-ada|Grey coat, sixty|flux|portrait")}},
        {"held, never sent again", {true}, {}, {}, QStringLiteral("Look in My work"), true, paidCallUnrepeatableText(), {}, {},
            {QStringLiteral("char-ada|Grey coat, sixty|flux|portrait")}, {true}, 1},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedDraw service;
        service.held = row.held;
        service.onItsWay = row.onItsWay;
        service.unattached = row.unattached;
        service.neverSentAgain = row.neverSentAgain;
        CharacterDrawPanel panel(ada(), {source("flux")}, QString(), service.services);
        panel.show();
        ASSERT_TRUE(waitUntil([&] { return panel.price().has_value(); }));
        EXPECT_EQ(panel.fullBodyButton()->text(), row.fullBody);
        EXPECT_EQ(panel.fullBodyButton()->isEnabled(), row.fullBodyEnabled);
        EXPECT_EQ(panel.portraitButton()->text(), QStringLiteral("Portrait · 12.4 cr"));
        EXPECT_EQ(panel.failureLabel()->isVisible(), !row.failure.isEmpty());
        EXPECT_EQ(panel.failureLabel()->text(), row.failure);
        if (panel.fullBodyButton()->isEnabled())
            panel.fullBodyButton()->click();
        panel.portraitButton()->click();
        EXPECT_EQ(service.checks, row.checks);
        EXPECT_EQ(service.attaches, row.attaches);
        EXPECT_EQ(service.draws, row.draws) << "only the other button draws";
        EXPECT_EQ(service.looked, row.looks);
        EXPECT_EQ(panel.putAwayButton()->isVisible(), row.looks > 0);
        if (panel.putAwayButton()->isVisible()) {
            panel.putAwayButton()->click();
            EXPECT_EQ(service.putAways, QStringList{QStringLiteral("char-ada|full")});
        }
    }
}
