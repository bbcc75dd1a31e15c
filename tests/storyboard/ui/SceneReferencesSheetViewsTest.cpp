// The scene references sheet as drawn, offscreen over a fake library: the first load preselects the scene's
// references and focuses one of them, typing during it starts no reload, three quick changes make one search with
// the last text, a reload whose list lost the focused card moves the focus and keeps the selection, and "Apply to
// scene" sends the whole selection, hidden ids included. A picture of the sheet with a selection for `make screens`.
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/ui/sheets/SceneReferencesSheet.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

StoryboardReferenceCard pictureCard(const char *id, const char *title, const char *kind = "location")
{
    StoryboardReferenceCard card;
    card.id = QString::fromLatin1(id);
    card.title = QString::fromLatin1(title);
    card.kind = QString::fromLatin1(kind);
    card.description = QStringLiteral("Seen in the rain.");
    card.imageURL = QUrl(QStringLiteral("https://127.0.0.1:1/media/%1.png").arg(card.id));
    return card;
}

// A library whose searches answer from `results` by their text, a scene with its references, pauses the test ends.
struct FakeLibrary {
    SceneReferencesSheet::Services services()
    {
        SceneReferencesSheet::Services made;
        made.loadLibrary = [this](QString query, std::optional<QString> type) -> QCoro::Task<> {
            searches.push_back({query, type});
            if (!libraryGate.isDone())
                co_await libraryGate;
            shown = results.contains(query) ? results.value(query) : results.value(QString());
        };
        made.library = [this] { return shown; };
        made.readSceneReferences = [this](StoryboardScene) -> QCoro::Task<QSet<QString>> { co_return current; };
        made.setSceneReferences = [this](StoryboardScene scene, QSet<QString> ids) -> QCoro::Task<bool> {
            applied.push_back({scene.uid, ids});
            co_return true;
        };
        made.pause = [this](CancellationToken token) -> QCoro::Task<> {
            Completion<bool> resume;
            pauses.push_back(resume);
            co_await resume;
            token.throwIfCancelled();
        };
        return made;
    }

    // Ends every pause still waiting (a cancelled one then stops).
    void endPauses()
    {
        for (Completion<bool> &pause : pauses)
            pause.complete(true);
        pauses.clear();
    }

    QHash<QString, std::vector<StoryboardReferenceCard>> results;
    std::vector<StoryboardReferenceCard> shown;
    QSet<QString> current;
    std::vector<std::pair<QString, std::optional<QString>>> searches;
    std::vector<std::pair<QString, QSet<QString>>> applied;
    std::vector<Completion<bool>> pauses;
    Completion<bool> libraryGate;
};

StoryboardScene tramScene()
{
    StoryboardScene scene;
    scene.id = scene.uid = QStringLiteral("scene-street-3");
    scene.position = 2;
    return scene;
}

void settle()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

TEST(SceneReferencesSheet, TheFirstLoadPreselectsTheScenesReferencesAndTypingMeanwhileStartsNoReload)
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(ColorScheme::dark);
    QObject owner;
    FakeLibrary fake;
    fake.results.insert(QString(), {pictureCard("bakery", "The bakery"), pictureCard("tram", "Old tram", "vehicle"),
                                       pictureCard("sign", "Shop sign", "prop")});
    fake.current = {QStringLiteral("tram"), QStringLiteral("hidden")};
    SceneReferencesSheet sheet(tramScene(), fake.services(), new SheetOperation(&owner));
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Scene 3 references"));
    sheet.show();
    // The scene's references are counted while the library still loads.
    ASSERT_TRUE(waitUntil([&] { return sheet.countLabel()->text() == QStringLiteral("2 selected"); }));
    EXPECT_EQ(sheet.contentState(), QStringLiteral("loading"));
    QTest::keyClicks(sheet.searchField(), QStringLiteral("tr"));
    settle();
    EXPECT_TRUE(fake.pauses.empty());

    fake.libraryGate.complete(true);
    ASSERT_TRUE(waitUntil([&] { return sheet.contentState() == QStringLiteral("grid"); }));
    EXPECT_EQ(sheet.tiles().size(), 3u);
    EXPECT_EQ(sheet.selection().focusedID, QStringLiteral("tram"));
    EXPECT_EQ(sheet.inspectedTitle(), QStringLiteral("Old tram"));
    EXPECT_EQ(fake.searches.size(), 1u);
    EXPECT_EQ(fake.searches.front().second, std::nullopt);

    // A tap focuses a tile and flips its choice.
    sheet.tiles()[0]->click();
    EXPECT_EQ(sheet.countLabel()->text(), QStringLiteral("3 selected"));
    EXPECT_EQ(sheet.inspectedTitle(), QStringLiteral("The bakery"));
    EXPECT_TRUE(sheet.tiles()[0]->isChosen());
    EXPECT_TRUE(sheet.tiles()[0]->isFocused());
    settle();
    saveUiScreenshot(sheet, QStringLiteral("SceneReferencesSheet-Selection"));

    // Apply sends the whole selection, the reference no tile shows included.
    int closes = 0;
    QObject::connect(&sheet, &EditingSheet::closeRequested, [&] { ++closes; });
    sheet.primaryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    ASSERT_EQ(fake.applied.size(), 1u);
    EXPECT_EQ(fake.applied[0].first, QStringLiteral("scene-street-3"));
    EXPECT_EQ(fake.applied[0].second,
        (QSet<QString>{QStringLiteral("tram"), QStringLiteral("hidden"), QStringLiteral("bakery")}));
}

TEST(SceneReferencesSheet, QuickChangesSearchOnceAndALostFocusMovesWhileTheSelectionStays)
{
    installApplicationUi(false);
    QObject owner;
    FakeLibrary fake;
    fake.libraryGate.complete(true);
    fake.results.insert(QString(), {pictureCard("bakery", "The bakery"), pictureCard("tram", "Old tram", "vehicle")});
    fake.results.insert(QStringLiteral("car"), {pictureCard("car", "Red car", "vehicle")});
    SceneReferencesSheet sheet(tramScene(), fake.services(), new SheetOperation(&owner));
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.contentState() == QStringLiteral("grid"); }));
    // Nothing attached: the first card is focused.
    EXPECT_EQ(sheet.selection().focusedID, QStringLiteral("bakery"));
    sheet.tiles()[1]->click();
    sheet.tiles()[0]->click();
    sheet.tiles()[0]->click();
    EXPECT_EQ(sheet.selection().selectedIDs, QSet<QString>{QStringLiteral("tram")});

    // Three quick changes: only the last pause ends uncancelled, one search with the last text.
    QTest::keyClicks(sheet.searchField(), QStringLiteral("c"));
    QTest::keyClicks(sheet.searchField(), QStringLiteral("a"));
    QTest::keyClicks(sheet.searchField(), QStringLiteral("r"));
    settle();
    EXPECT_EQ(fake.pauses.size(), 3u);
    fake.endPauses();
    ASSERT_TRUE(waitUntil([&] { return fake.searches.size() == 2; }));
    settle();
    EXPECT_EQ(fake.searches.size(), 2u);
    EXPECT_EQ(fake.searches.back().first, QStringLiteral("car"));
    ASSERT_TRUE(waitUntil([&] { return sheet.tiles().size() == 1; }));
    // The focused card is gone: the focus moves to the first; the selection keeps the hidden tram.
    EXPECT_EQ(sheet.selection().focusedID, QStringLiteral("car"));
    EXPECT_EQ(sheet.selection().selectedIDs, QSet<QString>{QStringLiteral("tram")});
    EXPECT_EQ(sheet.countLabel()->text(), QStringLiteral("1 selected"));

    // A type picked: its value is sent; a search with no hit shows the empty state.
    sheet.typePicker()->setCurrentIndex(3);
    emit sheet.typePicker()->activated(3);
    fake.results.insert(QStringLiteral("car"), {});
    settle();
    fake.endPauses();
    ASSERT_TRUE(waitUntil([&] { return sheet.contentState() == QStringLiteral("empty"); }));
    EXPECT_EQ(fake.searches.back().second, QStringLiteral("vehicle"));
    EXPECT_EQ(sheet.selection().focusedID, std::nullopt);
    EXPECT_EQ(sheet.inspectedTitle(), QString());
}
