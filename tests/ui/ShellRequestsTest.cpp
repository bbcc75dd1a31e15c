// The destinations' table, the menu commands and the shell's requests on the model.
#include "Tessary/model/AppModel.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace tessary;
using namespace tessary::test;

// Pins each destination's stored name, title, symbol and shortcut, and the order of kAllAppTools.
// The rows follow that order and not the digits, so a new destination needs its row at the
// matching index.
TEST(AppToolTable, RawValuesTitlesSymbolsAndShortcuts)
{
    struct Row {
        AppTool tool;
        const char *raw;
        const char *title;
        const char *symbol;
        // Null stands for a destination without a shortcut, which the loop turns into an empty
        // optional.
        const char *hint;
    };
    const Row rows[] = {
        {AppTool::home, "home", "Home", "house", "Ctrl+1"},
        {AppTool::image, "image", "Image", "photo", "Ctrl+5"},
        {AppTool::video, "video", "Video", "play.rectangle.fill", "Ctrl+6"},
        {AppTool::music, "music", "Music", "music.note", "Ctrl+7"},
        {AppTool::speech, "speech", "Voice", "person.wave.2", "Ctrl+8"},
        {AppTool::library, "library", "My work", "rectangle.stack.fill", "Ctrl+9"},
        {AppTool::films, "films", "Film", "film", "Ctrl+2"},
        {AppTool::chat, "chat", "Chat", "bubble.left.and.bubble.right.fill", "Ctrl+4"},
        {AppTool::tools, "tools", "All tools", "square.grid.2x2", nullptr},
        {AppTool::storyboards, "storyboards", "Storyboard", "rectangle.stack.badge.play", "Ctrl+3"},
        {AppTool::activity, "activity", "Activity", "clock.arrow.circlepath", nullptr},
    };
    // Must stop the test on a mismatch, since the loop below indexes kAllAppTools by the row
    // number.
    ASSERT_EQ(std::size(rows), kAllAppTools.size());
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const Row &row = rows[index];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(kAllAppTools[index], row.tool);
        EXPECT_EQ(rawValue(row.tool), QLatin1String(row.raw));
        // The way back is checked with the same text, so a raw value that changes on one side only
        // is caught here.
        EXPECT_EQ(appToolFromRawValue(QLatin1String(row.raw)), row.tool);
        EXPECT_EQ(appToolTitle(row.tool, nullptr), QLatin1String(row.title));
        EXPECT_EQ(appToolSymbol(row.tool), QLatin1String(row.symbol));
        EXPECT_EQ(appToolShortcutHint(row.tool),
            row.hint ? std::optional(QString::fromLatin1(row.hint)) : std::optional<QString>());
    }
    // Raw values are exact.
    EXPECT_EQ(appToolFromRawValue(QStringLiteral("Home")), std::nullopt);
    EXPECT_EQ(appToolFromRawValue(QString()), std::nullopt);
    EXPECT_EQ(appToolSubtitle(AppTool::chat, nullptr), QStringLiteral("Ask anything · free chat included"));

    // The creation destinations and their kinds.
    EXPECT_EQ(creationKind(AppTool::image), CreationKind::image);
    EXPECT_EQ(creationKind(AppTool::video), CreationKind::video);
    EXPECT_EQ(creationKind(AppTool::music), CreationKind::music);
    EXPECT_EQ(creationKind(AppTool::speech), CreationKind::speech);
    EXPECT_EQ(creationKind(AppTool::films), std::nullopt);

    // The Go menu's order: by digit, none for All tools and Activity.
    EXPECT_EQ(appToolsByShortcut(), (std::vector{AppTool::home, AppTool::films, AppTool::storyboards, AppTool::chat,
                                        AppTool::image, AppTool::video, AppTool::music, AppTool::speech,
                                        AppTool::library}));
}

TEST(AppCommandTable, RawValuesAreTheCaseNames)
{
    // Listed in the order of kAllAppCommands, because the loop pairs the two by index; inserting a
    // command in the middle means inserting its name at the same place.
    const char *names[] = {"newFilm", "openFilm", "splitClip", "markIn", "markOut", "removePiece", "commandPalette",
        "find", "newChat", "back", "forward", "toggleInspector", "toggleBrowser", "newBrowserTab", "openLocation",
        "reloadPage", "closeBrowserTab"};
    ASSERT_EQ(std::size(names), kAllAppCommands.size());
    for (std::size_t index = 0; index < std::size(names); ++index) {
        EXPECT_EQ(rawValue(kAllAppCommands[index]), QLatin1String(names[index]));
        EXPECT_EQ(appCommandFromRawValue(QLatin1String(names[index])), kAllAppCommands[index]);
    }
    EXPECT_EQ(appCommandFromRawValue(QStringLiteral("NewFilm")), std::nullopt);
}

TEST(ShellRequestsFeature, CommandsToolRequestsAndFilmReloads)
{
    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    ShellRequests *requests = ShellRequests::attach(*model);
    ASSERT_NE(requests, nullptr);
    // A second attach returns the object already on the model instead of a new one, so callers
    // share one set of requests and their signals.
    EXPECT_EQ(ShellRequests::attach(*model), requests);
    EXPECT_EQ(ShellRequests::of(*model), requests);
    EXPECT_TRUE(requests->inspectorVisible());
    EXPECT_FALSE(requests->clipEditing());

    // Posting what is already posted notifies nobody; a consumer takes only its own command.
    QSignalSpy commands(requests, &ShellRequests::menuCommandChanged);
    requests->post(AppCommand::find);
    requests->post(AppCommand::find);
    EXPECT_EQ(commands.count(), 1);
    // A take for the wrong command returns false and leaves the pending one for its real consumer.
    EXPECT_FALSE(requests->take(AppCommand::newChat));
    EXPECT_EQ(requests->menuCommand(), AppCommand::find);
    EXPECT_TRUE(requests->take(AppCommand::find));
    EXPECT_EQ(requests->menuCommand(), std::nullopt);
    // One notification for the first post and one for the successful take that cleared the
    // command. The repeated post and the refused take add none.
    EXPECT_EQ(commands.count(), 2);

    // Asking twice for the same destination counts twice; asking for none counts nothing.
    QSignalSpy tools(requests, &ShellRequests::toolRequested);
    requests->requestTool(AppTool::library);
    requests->requestTool(AppTool::library);
    // The serial is what makes a repeat visible: the requested destination is library both times,
    // and only the number moves from 1 to 2.
    EXPECT_EQ(requests->toolRequestSerial(), 2);
    requests->requestTool(std::nullopt);
    EXPECT_EQ(requests->toolRequest(), std::nullopt);
    EXPECT_EQ(requests->toolRequestSerial(), 2);
    // Three signals against a serial of 2, because clearing the request is announced as well but
    // not counted.
    EXPECT_EQ(tools.count(), 3);

    // Film reloads: none without a film; with 0 s always; otherwise only once the last one is old enough.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // Captures the variable by reference, so moving now forward moves the time the requests see
    // and no real waiting is needed.
    requests->setClockForTesting([&now] { return now; });
    EXPECT_FALSE(requests->refreshOpenFilm(0));
    EXPECT_EQ(requests->filmReloadSerial(), 0);
    requests->setCurrentFilmID(QStringLiteral("film-1"));
    EXPECT_TRUE(requests->refreshOpenFilm(0));
    EXPECT_TRUE(requests->refreshOpenFilm(0));
    // Refused, because the last reload happened at this very instant of the test clock; a refused
    // call leaves the serial where it was.
    EXPECT_FALSE(requests->refreshOpenFilm(60));
    now = now.addSecs(60);
    // An age of exactly 60 s is enough for a limit of 60. Together with the two unconditional
    // reloads this makes a serial of 3.
    EXPECT_TRUE(requests->refreshOpenFilm(60));
    EXPECT_EQ(requests->filmReloadSerial(), 3);
    // Another film has not been reloaded yet.
    requests->setCurrentFilmID(QStringLiteral("film-2"));
    // Accepted although the clock has not moved since the last reload: the age limit starts afresh
    // when the film changes.
    EXPECT_TRUE(requests->refreshOpenFilm(60));
    EXPECT_EQ(requests->filmReloadSerial(), 4);

    // With the program's hooks the open storyboard decides, and each reload starts the quiet load once.
    bool reloadable = false;
    int reloads = 0;
    requests->openFilmReloadable = [&reloadable] { return reloadable; };
    requests->reloadOpenFilm = [&reloads]() -> QCoro::Task<> {
        ++reloads;
        co_return;
    };
    // Refused even with a limit of 0 and film-2 still set, since the hook now answers whether
    // there is anything to reload.
    EXPECT_FALSE(requests->refreshOpenFilm(0));
    reloadable = true;
    // The reverse case: no film id at all, and the reload is still accepted because the hook says
    // yes.
    requests->setCurrentFilmID(std::nullopt);
    EXPECT_TRUE(requests->refreshOpenFilm(0));
    // The age limit still applies with the hooks in place. This call comes 0 s after the accepted
    // one, so neither the load nor the serial moves again.
    EXPECT_FALSE(requests->refreshOpenFilm(20));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(requests->filmReloadSerial(), 5);
}
