// The add-reference sheet as drawn, offscreen over fake services: it opens in Upload mode with "location", a chosen
// file names an empty label and a cancelled chooser clears the file, a failed upload keeps every input and says why
// in the status line, quick search changes make one library request with the last text and "All types" sends no
// type, a library entry sends its own details, and a generation starts with the trimmed description as its prompt
// and closes the sheet at once.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/ui/sheets/AddReferenceSheet.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/RefusedPictureFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// Stands in for the services behind the sheet and notes what the sheet asks of them, so the tests
// drive the widgets and then read the noted calls. services() hands out lambdas that hold a
// pointer to this object, so the fake must stay in place and outlive the sheet; the tests declare
// it first for that reason. Answers come from fields that a test sets before it acts: entries,
// nextChoice and uploadFails. A library search waits in a pause until the test calls endPauses(),
// which puts the debounce under the test's control instead of a clock's.
struct FakeBoardServices {
    AddReferenceSheet::Services services()
    {
        AddReferenceSheet::Services made;
        made.loadLibrary = [this](QString query, std::optional<QString> type) -> QCoro::Task<> {
            // Noting the search is all it does: entries is never filtered, so the list has the
            // same cards after a search for "bak" as before it.
            searches.push_back({query, type});
            co_return;
        };
        made.library = [this] { return entries; };
        made.chooseImage = [this]() -> QCoro::Task<std::optional<QString>> { co_return nextChoice; };
        made.upload = [this](QString path) -> QCoro::Task<QUrl> {
            // Noted before the throw, so a failed upload still counts as an attempt.
            uploads.push_back(path);
            // Thrown inside the coroutine, the error reaches the sheet when it awaits the upload,
            // and its message ends up in the reported text.
            if (uploadFails)
                throw MCPClientError::transport(0, QStringLiteral("The storage is full."));
            co_return QUrl(QStringLiteral("https://cdn.example.com/up/1.png"));
        };
        made.add = [this](QUrl picture, QString label, QString description, QString assetType) -> QCoro::Task<bool> {
            adds.push_back({picture.toString(), label, description, assetType});
            co_return true;
        };
        made.generate = [this](QString label, QString description, QString assetType, QString prompt,
                            GenerationSourceOption source) {
            // The source is kept as its identity, which lets a whole generation be compared as one
            // list of strings.
            generations.push_back({label, description, assetType, prompt, source.identity()});
        };
        made.report = [this](QString message) { reports.push_back(message); };
        made.pause = [this](CancellationToken token) -> QCoro::Task<> {
            Completion<bool> resume;
            // The stored copy and the local one must share their state: completing the copy in
            // pauses is what resumes the wait below.
            pauses.push_back(resume);
            co_await resume;
            // Checked after the wait, so a pause whose search was replaced by a newer one ends by
            // throwing and does not go on to loadLibrary. That is how several pauses released
            // together still give a single search.
            token.throwIfCancelled();
        };
        made.localize = [](const QString &english) { return english; };
        return made;
    }

    // Releases the pauses begun so far. Call settleTurns() first: a search that has not yet
    // reached its pause is not in the list and would go on waiting.
    void endPauses()
    {
        for (Completion<bool> &pause : pauses)
            pause.complete(true);
        // Emptied so that the next size check counts just the pauses begun since this call.
        pauses.clear();
    }

    std::vector<StoryboardReferenceCard> entries;
    std::optional<QString> nextChoice;
    bool uploadFails = false;
    std::vector<std::pair<QString, std::optional<QString>>> searches;
    std::vector<QString> uploads;
    std::vector<QStringList> adds;
    std::vector<QStringList> generations;
    std::vector<QString> reports;
    std::vector<Completion<bool>> pauses;
};

// Sources made here share provider and model and differ in the tool name, which is also their
// label.
GenerationSourceOption drawingSource(const char *tool)
{
    GenerationSourceOption option;
    option.providerID = QUuid::fromString(QStringLiteral("{6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}"));
    option.providerName = QStringLiteral("North");
    option.toolName = QString::fromLatin1(tool);
    option.model = QStringLiteral("m");
    option.label = QString::fromLatin1(tool);
    return option;
}

// Runs ten rounds of events, since work done in one round may queue more for the next. It also
// serves checks that something does not happen, where there is no condition to wait for.
void settleTurns()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

// Takes one sheet through a refused file, a good file, a failed upload, a successful one and a
// cancelled chooser. The steps build on each other: the second save sends what the first one left
// in the form.
TEST(AddReferenceSheet, AnUploadNamesItsLabelFromTheFileAndAFailureKeepsEveryInput)
{
    installApplicationUi(false);
    QObject owner;
    FakeBoardServices fake;
    AddReferenceSheet sheet({}, QString(), fake.services(), new SheetOperation(&owner));
    sheet.show();
    EXPECT_EQ(sheet.form().mode, ReferenceCreationMode::upload);
    EXPECT_EQ(sheet.assetTypePicker()->currentData().toString(), QStringLiteral("location"));
    EXPECT_EQ(sheet.chooseButton()->text(), QStringLiteral("Choose image"));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    EXPECT_EQ(sheet.primaryButton()->text(), QStringLiteral("Add to board"));

    // A file that is no picture by its contents is named with why and not taken.
    QTemporaryDir pictures;
    const QString words = test::writtenTestFile(pictures.path(), QStringLiteral("notes.png"), "words named as a picture");
    fake.nextChoice = words;
    run(sheet.chooseImage());
    EXPECT_EQ(sheet.refusal(), QStringLiteral("notes.png is not a picture"));
    EXPECT_FALSE(sheet.form().selectedFile);
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());

    // A real picture of 8 by 6 pixels, so it passes the check of contents that the text file
    // failed. The label is still empty here, so it becomes "Sunset" without the extension, while
    // the button shows the full file name.
    const QString sunset = pictures.filePath(QStringLiteral("Sunset.png"));
    ASSERT_TRUE(QImage(8, 6, QImage::Format_RGB32).save(sunset));
    fake.nextChoice = sunset;
    run(sheet.chooseImage());
    // A good choice also clears the refusal left by the file before it.
    EXPECT_FALSE(sheet.refusal());
    EXPECT_EQ(sheet.labelField()->text(), QStringLiteral("Sunset"));
    EXPECT_EQ(sheet.chooseButton()->text(), QStringLiteral("Sunset.png"));
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());

    // The upload fails: nothing added, the reason in the status line, every input kept.
    fake.uploadFails = true;
    sheet.descriptionEditor()->editor()->setPlainText(QStringLiteral("Warm light"));
    sheet.primaryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet.isSaving(); }));
    // One path means one attempt, and the empty adds below show that the sheet stops there when it
    // gets no address.
    EXPECT_EQ(fake.uploads, (std::vector<QString>{sunset}));
    EXPECT_TRUE(fake.adds.empty());
    EXPECT_EQ(fake.reports, (std::vector<QString>{"Could not upload the reference: The storage is full."}));
    EXPECT_EQ(sheet.form().selectedFile, sunset);
    EXPECT_EQ(sheet.form().description, QStringLiteral("Warm light"));
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());

    // Then it works: the uploaded address is added with the details as typed.
    fake.uploadFails = false;
    // Connected after the failed save, so the count covers the successful one alone.
    int closes = 0;
    QObject::connect(&sheet, &EditingSheet::closeRequested, [&] { ++closes; });
    sheet.primaryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    ASSERT_EQ(fake.adds.size(), 1u);
    EXPECT_EQ(fake.adds[0], (QStringList{"https://cdn.example.com/up/1.png", "Sunset", "Warm light", "location"}));

    // A cancelled chooser clears the file.
    fake.nextChoice.reset();
    run(sheet.chooseImage());
    EXPECT_EQ(sheet.chooseButton()->text(), QStringLiteral("Choose image"));
    // The label and description are still filled in, so the missing file alone turns the button
    // off.
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    settleTurns();
}

// Follows the searches by number: the first on entering Library mode, the second after typing, the
// third after a type is picked. Before each, the pauses are released by hand.
TEST(AddReferenceSheet, TheLibraryIsSearchedOnceTheFiltersRestAndAnEntrySendsItsOwnDetails)
{
    installApplicationUi(false);
    QObject owner;
    FakeBoardServices fake;
    StoryboardReferenceCard bakery;
    bakery.id = QStringLiteral("lib-1");
    bakery.title = QStringLiteral("The bakery");
    bakery.kind = QStringLiteral("prop");
    bakery.description = QStringLiteral("Striped awning");
    // A loopback address, so loading the picture asks no outside host.
    bakery.imageURL = QUrl(QStringLiteral("https://127.0.0.1:1/media/bakery.png"));
    StoryboardReferenceCard untitled = bakery;
    untitled.id = QStringLiteral("lib-2");
    // Both cards are alike but for id and title, so the blank title alone can be why this one is
    // turned down.
    untitled.title = QStringLiteral(" ");
    fake.entries = {bakery, untitled};
    AddReferenceSheet sheet({}, QString(), fake.services(), new SheetOperation(&owner));
    sheet.show();
    // Outside Library mode nothing is asked.
    settleTurns();
    // No pause means that no search is even waiting to start.
    EXPECT_TRUE(fake.pauses.empty());

    sheet.modePicker()->segment(0)->click();
    settleTurns();
    fake.endPauses();
    ASSERT_TRUE(waitUntil([&] { return fake.searches.size() == 1; }));
    EXPECT_EQ(fake.searches[0].second, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return sheet.libraryEntries().size() == 2; }));

    QTest::keyClicks(sheet.searchField(), QStringLiteral("bak"));
    settleTurns();
    // One pause for each of the three keys; the one from entering Library mode was cleared by
    // endPauses().
    EXPECT_EQ(fake.pauses.size(), 3u);
    fake.endPauses();
    ASSERT_TRUE(waitUntil([&] { return fake.searches.size() == 2; }));
    // Gives a late search from the first two keys time to show up before the count is checked
    // again.
    settleTurns();
    EXPECT_EQ(fake.searches.size(), 2u);
    EXPECT_EQ(fake.searches[1].first, QStringLiteral("bak"));

    sheet.libraryTypePicker()->setCurrentIndex(2);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the test sends
    // it itself.
    emit sheet.libraryTypePicker()->activated(2);
    settleTurns();
    fake.endPauses();
    ASSERT_TRUE(waitUntil([&] { return fake.searches.size() == 3; }));
    EXPECT_EQ(fake.searches[2].second, QStringLiteral("prop"));
    ASSERT_TRUE(waitUntil([&] { return sheet.libraryEntries().size() == 2; }));

    // An entry without a title cannot be added; the bakery sends its own details.
    sheet.libraryEntries()[1]->click();
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    sheet.libraryEntries()[0]->click();
    EXPECT_EQ(sheet.labelField()->text(), QStringLiteral("The bakery"));
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    sheet.primaryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return fake.adds.size() == 1; }));
    // The type is the card's own kind, "prop", and not the "location" the sheet opens with.
    EXPECT_EQ(fake.adds[0], (QStringList{"https://127.0.0.1:1/media/bakery.png", "The bakery", "Striped awning", "prop"}));
    settleTurns();
}

TEST(AddReferenceSheet, AGenerationTakesTheTrimmedDescriptionAndClosesAtOnce)
{
    installApplicationUi(false);
    QObject owner;
    FakeBoardServices fake;
    const std::vector<GenerationSourceOption> sources{drawingSource("draw"), drawingSource("paint")};
    AddReferenceSheet sheet(sources, QStringLiteral("gone"), fake.services(), new SheetOperation(&owner));
    int closes = 0;
    QObject::connect(&sheet, &EditingSheet::closeRequested, [&] { ++closes; });
    sheet.show();
    // A chosen source no longer offered gives way to the first.
    EXPECT_EQ(sheet.form().selectedSourceID, sources[0].identity());
    sheet.modePicker()->segment(2)->click();
    EXPECT_EQ(sheet.primaryButton()->text(), QStringLiteral("Generate reference"));
    QTest::keyClicks(sheet.labelField()->field(), QStringLiteral("Tram"));
    // A label is not enough in this mode; the description is needed because the prompt is made
    // from it.
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    sheet.descriptionEditor()->editor()->setPlainText(QStringLiteral("  An old green tram  "));
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    sheet.primaryButton()->click();
    // generate returns nothing to await, so the sheet closes without learning how the generation
    // went.
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    ASSERT_EQ(fake.generations.size(), 1u);
    // The description goes out with its blanks as typed, and only the prompt made from it is
    // trimmed.
    EXPECT_EQ(fake.generations[0],
        (QStringList{"Tram", "  An old green tram  ", "location", "An old green tram", sources[0].identity()}));
    settleTurns();
}
