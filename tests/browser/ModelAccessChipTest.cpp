// The Access chip (the modes as read from the stores, its words and colour, the confirmations before everything is
// allowed) and the rows of the chat model's tool calls (phase precedence, symbols, subjects and titles, the link and
// "Add folder…").
#include "Tessary/browser/ClientToolRow.h"
#include "Tessary/browser/ModelBrowserModeChip.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::GeneralChat;

namespace {

// The keys as QString, the form in which the stores are written and looked up below. The browser
// and files keys belong to the settings store; the services key goes to a second store once a chip
// is given one.
const QString kBrowserKey = QString::fromLatin1(kModelBrowserModeKey);
const QString kFilesKey = QString::fromLatin1(kModelFilesModeKey);
const QString kServicesKey = QString::fromLatin1(kServiceToolsModeKey);

// Finds a row by its object name, so a reworded label does not matter here. QMenu::actions() lists
// the menu's own actions and not those of submenus, so the rows have to sit directly in this menu.
// Without a match the result is null, and since the callers mostly trigger the row straight away,
// a name changed in the chip has to be changed here too.
QAction *row(QMenu &menu, const QString &name)
{
    for (QAction *action : menu.actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

// Unlike the menu rows, buttons are matched by their exact visible text, so a mnemonic ampersand
// or a new wording ends the match. The cast also gives null when the matching button is not a
// QPushButton.
QPushButton *button(QMessageBox &box, const QString &title)
{
    for (QAbstractButton *each : box.buttons()) {
        if (each->text() == title)
            return qobject_cast<QPushButton *>(each);
    }
    return nullptr;
}

// Builds a call with one fixed id, since no test here tells calls apart by it. A missing status
// stays nullopt, which differs from an empty text. Arguments and status come by value and are
// moved into the call.
ClientToolCall call(const QString &name, JSONValue::Object arguments = {}, std::optional<QString> status = std::nullopt)
{
    ClientToolCall made;
    made.callID = QStringLiteral("call-1");
    made.name = name;
    made.arguments = std::move(arguments);
    made.status = std::move(status);
    return made;
}

} // namespace

TEST(ModelAccessChip, ReadsTheStoredModesAndNamesThemWithTheAlertColourForEverything)
{
    // One store serves all the steps and is not cleared between them, so their order counts: each
    // later value is read on top of the earlier ones.
    MemoryDefaults settings;
    // Nothing stored: Ask; the older setting turned off: Off; a stored text naming no mode reads as Ask.
    EXPECT_EQ(chipBrowserMode(settings), ModelBrowserMode::ask);
    settings.setValue(QString::fromLatin1(kLegacyModelBrowserKey), false);
    EXPECT_EQ(chipBrowserMode(settings), ModelBrowserMode::off);
    EXPECT_EQ(modelBrowserModeSymbol(chipBrowserMode(settings)), QStringLiteral("globe.badge.chevron.backward"));
    // The older setting is still false at this point. Reading Ask here therefore shows that a text
    // under the newer key keeps the chip from falling back to the older one, even when the text
    // names no mode.
    settings.setValue(kBrowserKey, QStringLiteral("sometimes"));
    EXPECT_EQ(chipBrowserMode(settings), ModelBrowserMode::ask);
    // The files mode has its own raw values: "allowEverything" is one, as the chip's test stores
    // it, while "all" is not and falls back to Ask instead of being taken for the nearest meaning.
    settings.setValue(kFilesKey, QStringLiteral("all"));
    EXPECT_EQ(chipFileAccessMode(settings), FileAccessMode::ask);
    settings.setValue(kServicesKey, QStringLiteral("never"));
    EXPECT_EQ(chipServiceToolMode(settings), ServiceToolMode::ask);

    // The browser mode is named in each text, the files mode only where it differs from Ask:
    // rememberSites with files at Ask gives "Access: Remember sites", while ask with noFiles adds
    // " · Files: No files". The alert is set when either side is allowEverything, so the third and
    // fourth rows each raise it from one side alone.
    const struct {
        ModelBrowserMode browser;
        FileAccessMode files;
        const char *text;
        bool alert;
    } cases[] = {
        {ModelBrowserMode::rememberSites, FileAccessMode::ask, "Access: Remember sites", false},
        {ModelBrowserMode::ask, FileAccessMode::noFiles, "Access: Ask · Files: No files", false},
        {ModelBrowserMode::ask, FileAccessMode::allowEverything, "Access: Ask · Files: Allow everything", true},
        {ModelBrowserMode::allowEverything, FileAccessMode::ask, "Access: Allow everything", true},
        {ModelBrowserMode::off, FileAccessMode::rememberFolders, "Access: Off · Files: Remember folders", false},
    };
    for (const auto &each : cases) {
        // The expected texts hold a middle dot, which takes two bytes in UTF-8. fromLatin1 would
        // turn it into two characters and the comparison would fail.
        EXPECT_EQ(accessChipText(each.browser, each.files), QString::fromUtf8(each.text));
        EXPECT_EQ(accessChipAlerts(each.browser, each.files), each.alert) << each.text;
    }
}

TEST(ModelAccessChip, AllowingEverythingAsksFirstAndTheServicesStoreAtOnce)
{
    installApplicationUi(false);
    // Two stores, so that a value written to the wrong one shows. The test keeps its own shared
    // pointers to look into them after the chip has written.
    auto settings = std::make_shared<MemoryDefaults>();
    auto services = std::make_shared<MemoryDefaults>();
    QWidget window;
    // The window on the stack is the chip's parent and deletes it, so the raw pointer needs no
    // delete and must not be used after the window has gone.
    auto *chip = new ModelBrowserModeChip(settings, services, nullptr, &window);
    window.show();
    EXPECT_EQ(chip->text(), QStringLiteral("Access: Ask"));

    chip->fillMenu();
    // This reference is kept to the end of the test, so fillMenu has to refill the same QMenu and
    // not put a new one in its place. The rows, in contrast, are looked up again after each fill,
    // so no QAction has to outlive a refill.
    QMenu &menu = *chip->modesMenu();
    ASSERT_NE(row(menu, QStringLiteral("access.browser.ask")), nullptr);
    EXPECT_TRUE(row(menu, QStringLiteral("access.browser.ask"))->isChecked());
    // Everything in the browser: the question first, the earlier mode kept until it is answered; Cancel keeps Ask.
    row(menu, QStringLiteral("access.browser.allowEverything"))->trigger();
    // trigger() has already returned while the question is still open. The message box must
    // therefore be shown without a blocking exec(), or this line would not be reached until
    // somebody answered.
    ASSERT_NE(chip->confirmation(), nullptr);
    // Tests for the key and not for a mode: an absent key reads as Ask as well, so comparing modes
    // would miss a needless write of "ask".
    EXPECT_FALSE(settings->contains(kBrowserKey));
    button(*chip->confirmation(), QStringLiteral("Cancel"))->click();
    // No event loop turn lies between the click and this check, so the chip has to let go of its
    // confirmation while it handles the click. The next pick relies on that too, as it expects a
    // box of its own.
    EXPECT_EQ(chip->confirmation(), nullptr);
    EXPECT_FALSE(settings->contains(kBrowserKey));
    EXPECT_EQ(chip->text(), QStringLiteral("Access: Ask"));
    // Confirmed: stored, and the chip names it.
    chip->fillMenu();
    row(menu, QStringLiteral("access.browser.allowEverything"))->trigger();
    button(*chip->confirmation(), QStringLiteral("Allow everything"))->click();
    // What is stored is the raw value of the mode, not the words on the chip, which are "Allow
    // everything".
    EXPECT_EQ(settings->string(kBrowserKey), QStringLiteral("allowEverything"));
    EXPECT_EQ(chip->text(), QStringLiteral("Access: Allow everything"));
    // Already the mode: stored again without a question.
    chip->fillMenu();
    EXPECT_TRUE(row(menu, QStringLiteral("access.browser.allowEverything"))->isChecked());
    row(menu, QStringLiteral("access.browser.allowEverything"))->trigger();
    EXPECT_EQ(chip->confirmation(), nullptr);

    // Files: the same question; the plain modes store at once.
    chip->fillMenu();
    row(menu, QStringLiteral("access.files.allowEverything"))->trigger();
    ASSERT_NE(chip->confirmation(), nullptr);
    // The wording is checked because both questions share the same buttons; the text is what tells
    // the person whether files or the browser are being opened up.
    EXPECT_EQ(chip->confirmation()->text(), QStringLiteral("Let the model read files without asking?"));
    button(*chip->confirmation(), QStringLiteral("Allow everything"))->click();
    EXPECT_EQ(settings->string(kFilesKey), QStringLiteral("allowEverything"));
    chip->fillMenu();
    row(menu, QStringLiteral("access.files.noFiles"))->trigger();
    EXPECT_EQ(settings->string(kFilesKey), QStringLiteral("noFiles"));
    EXPECT_EQ(chip->text(), QStringLiteral("Access: Allow everything · Files: No files"));

    // The services' rows go to their own store, without a question, and never change the chip's words.
    chip->fillMenu();
    row(menu, QStringLiteral("access.services.off"))->trigger();
    EXPECT_EQ(chip->confirmation(), nullptr);
    EXPECT_EQ(services->string(kServicesKey), QStringLiteral("off"));
    // Both halves are needed: the value is in the services store, and the settings store has not
    // received a copy under the same key.
    EXPECT_FALSE(settings->contains(kServicesKey));
    EXPECT_EQ(chip->text(), QStringLiteral("Access: Allow everything · Files: No files"));
    // A change made elsewhere shows at the next look.
    settings->setValue(kBrowserKey, QStringLiteral("ownTabOnly"));
    chip->refresh();
    EXPECT_EQ(chip->text(), QStringLiteral("Access: Only its own tab · Files: No files"));
}

TEST(ClientToolRow, PhaseComesFromTheFirstRuleThatHolds)
{
    // Each row also sets inputs of lower rank, so that it proves an order and not just a mapping.
    // The ranks are failure, done, the status "answered", the status "timed_out", asking, and
    // running when nothing else holds. The second row, for example, is done although its status
    // says "timed_out" and a question is still marked as open.
    const struct {
        std::optional<QString> failure;
        bool done;
        std::optional<QString> status;
        bool asking;
        ClientToolPhase phase;
    } cases[] = {
        {QStringLiteral("broke"), true, std::nullopt, false, ClientToolPhase::failed},
        {std::nullopt, true, QStringLiteral("timed_out"), true, ClientToolPhase::done},
        {std::nullopt, false, QStringLiteral("answered"), true, ClientToolPhase::done},
        {std::nullopt, false, QStringLiteral("timed_out"), true, ClientToolPhase::timedOut},
        {std::nullopt, false, QStringLiteral("waiting"), true, ClientToolPhase::asking},
        {std::nullopt, false, QStringLiteral("waiting"), false, ClientToolPhase::running},
    };
    for (const auto &each : cases) {
        // Fresh inputs for each row, so that no failure or status carries over from the row
        // before.
        ClientToolRowInputs inputs;
        inputs.call = call(QStringLiteral("local_browser_read"), {}, each.status);
        inputs.failure = each.failure;
        inputs.done = each.done;
        inputs.asking = each.asking;
        EXPECT_EQ(clientToolPhase(inputs), each.phase);
    }
}

TEST(ClientToolRow, SubjectsAndTitlesByTool)
{
    // The ids are random because they do not appear in any expected text; a route contributes its
    // service's name and its tool to the row.
    ServiceToolRoute route{QUuid::createUuid(), QStringLiteral("Notes"), QStringLiteral("find")};
    ServiceToolRoute workbench{QUuid::createUuid(), QStringLiteral("Workbench"), QStringLiteral("broken_tool")};
    ServiceToolRoute echo{QUuid::createUuid(), QStringLiteral("Everything"), QStringLiteral("echo")};
    // One row per case, checked for symbol, subject and title together. The loop does not set
    // done, so the finished wording of a title such as "Opened harbour.example" does not depend on
    // it. Missing arguments are covered as well: an open without a URL leaves the subject empty,
    // and a search without a query keeps its empty quotation marks.
    const struct {
        QString name;
        JSONValue::Object arguments;
        // The site on which reading was allowed without a question. It is added to the title in
        // brackets, as in "Read your page (allowed on example.co.uk)", and leaves the subject
        // alone.
        std::optional<QString> silent;
        // The route decides between two readings of the same tool name: without it
        // local_notes_find is shown as it stands, with it the row says "Notes · find".
        std::optional<ServiceToolRoute> service;
        // A failure that repeats the row's own opening words loses them and its outer blanks, so
        // "Couldn't open harbour.example:  \tthe site refused  " leaves "the site refused". "Timed
        // out: 30 s" has no such opening and is kept whole. For a service, only the first line is
        // used, and a long one is cut between words: the quota text stops after 57 characters,
        // since "scratch" would bring it to 65.
        std::optional<QString> failure;
        const char *symbol;
        // The short form: the host of a URL, the last part of a path ("Film" for "Projects/Film")
        // or the service with its tool. A failure does not change it.
        const char *subject;
        // The long form, which keeps the whole path, as in "Listed Projects/Film". Both refusal
        // texts lead to the same "Not allowed" title, without the sentence that the service call
        // came back with.
        const char *title;
    } cases[] = {
        {QStringLiteral("local_browser_open"), {{QStringLiteral("url"), JSONValue(QStringLiteral("https://harbour.example/a"))}},
            std::nullopt, std::nullopt, std::nullopt, "globe", "harbour.example", "Opened harbour.example"},
        {QStringLiteral("local_browser_open"), {}, std::nullopt, std::nullopt, std::nullopt, "globe", "", "Opened "},
        {QStringLiteral("local_browser_open"), {{QStringLiteral("url"), JSONValue(QStringLiteral("https://harbour.example"))}},
            std::nullopt, std::nullopt, QStringLiteral("Couldn't open harbour.example:  \tthe site refused  "), "globe",
            "harbour.example", "Couldn't open harbour.example · the site refused"},
        {QStringLiteral("local_browser_open"), {{QStringLiteral("url"), JSONValue(QStringLiteral("https://harbour.example"))}},
            std::nullopt, std::nullopt, QStringLiteral("Timed out: 30 s"), "globe", "harbour.example",
            "Couldn't open harbour.example · Timed out: 30 s"},
        {QStringLiteral("local_browser_read"), {}, std::nullopt, std::nullopt, std::nullopt, "doc.text.magnifyingglass",
            "", "Read the page"},
        {QStringLiteral("local_browser_read_current"), {}, QStringLiteral("example.co.uk"), std::nullopt, std::nullopt,
            "doc.text.magnifyingglass", "", "Read your page (allowed on example.co.uk)"},
        {QStringLiteral("local_browser_screenshot_current"), {}, std::nullopt, std::nullopt, std::nullopt,
            "camera.viewfinder", "", "Looked at your page"},
        {QStringLiteral("local_browser_tabs"), {}, std::nullopt, std::nullopt, std::nullopt, "square.on.square", "",
            "Looked at the open tabs"},
        {QStringLiteral("local_files_list"), {}, std::nullopt, std::nullopt, std::nullopt, "folder", "Your folders",
            "Listed your folders"},
        {QStringLiteral("local_files_list"), {{QStringLiteral("path"), JSONValue(QStringLiteral("Projects/Film"))}},
            std::nullopt, std::nullopt, std::nullopt, "folder", "Film", "Listed Projects/Film"},
        {QStringLiteral("local_files_read"), {{QStringLiteral("path"), JSONValue(12.0)}}, std::nullopt, std::nullopt,
            std::nullopt, "doc.text", "12", "Read 12"},
        {QStringLiteral("local_files_search"), {}, std::nullopt, std::nullopt, std::nullopt, "magnifyingglass", "“”",
            "Searched files for “”"},
        {QStringLiteral("local_notes_find"), {}, std::nullopt, std::nullopt, std::nullopt, "wrench.and.screwdriver", "",
            "local_notes_find"},
        {QStringLiteral("local_notes_find"), {}, std::nullopt, route, std::nullopt, "wrench.and.screwdriver",
            "Notes · find", "Used Notes · find"},
        // A service's error result, a failed call (its answer names the service and tool again), refusals.
        {QStringLiteral("local_workbench_broken_tool"), {}, std::nullopt, workbench,
            QStringLiteral("disk quota exceeded while writing the render cache to the scratch volume of the farm"),
            "wrench.and.screwdriver", "Workbench · broken_tool",
            "Could not use Workbench · broken_tool: disk quota exceeded while writing the render cache to the…"},
        {QStringLiteral("local_workbench_broken_tool"), {}, std::nullopt, workbench,
            QStringLiteral("Workbench could not run broken_tool: The server is not answering.\nmore"), "wrench.and.screwdriver",
            "Workbench · broken_tool", "Could not use Workbench · broken_tool: The server is not answering."},
        {QStringLiteral("local_everything_echo"), {}, std::nullopt, echo,
            QStringLiteral("The person did not allow using Everything · echo."), "wrench.and.screwdriver",
            "Everything · echo", "Not allowed: Everything · echo"},
        {QStringLiteral("local_everything_echo"), {}, std::nullopt, echo,
            QStringLiteral("The person does not let the chat model use connected services."), "wrench.and.screwdriver",
            "Everything · echo", "Not allowed: Everything · echo"},
    };
    for (const auto &each : cases) {
        ClientToolRowInputs inputs;
        inputs.call = call(each.name, each.arguments);
        inputs.silentSite = each.silent;
        inputs.service = each.service;
        inputs.failure = each.failure;
        SCOPED_TRACE(each.title);
        // The symbol is found from the tool's name alone, so a failed open keeps the globe.
        EXPECT_EQ(clientToolSymbol(each.name), QString::fromUtf8(each.symbol));
        EXPECT_EQ(clientToolSubject(inputs), QString::fromUtf8(each.subject));
        EXPECT_EQ(clientToolTitle(inputs), QString::fromUtf8(each.title));
    }
    // While a service's call runs, its row follows the service's progress; once it ended, the title says how.
    ClientToolRowInputs running;
    running.call = call(QStringLiteral("local_notes_find"), {});
    running.service = route;
    running.progress = QStringLiteral("Searching (2 of 5)");
    EXPECT_EQ(clientToolSubject(running), QStringLiteral("Notes · find — Searching (2 of 5)"));
    // The progress text is still set; done alone takes it out of the subject, so a caller need not
    // clear it when the call ends.
    running.done = true;
    EXPECT_EQ(clientToolSubject(running), QStringLiteral("Notes · find"));
    // Arguments as text: a truth value, a list (nothing), a URL that does not parse (no address).
    EXPECT_EQ(clientToolArgumentText(call(QStringLiteral("x"), {{QStringLiteral("a"), JSONValue(true)}}), QStringLiteral("a")),
        QStringLiteral("true"));
    EXPECT_EQ(clientToolArgumentText(call(QStringLiteral("x"), {{QStringLiteral("a"), JSONValue(JSONValue::Array())}}),
                  QStringLiteral("a")),
        QString());
    // The bracket of the IPv6 host is never closed, which makes QUrl treat the address as invalid.
    EXPECT_FALSE(clientToolCallURL(call(QStringLiteral("x"), {{QStringLiteral("url"), JSONValue(QStringLiteral("http://[::1"))}})));
}

TEST(ClientToolRow, AFinishedOpenLinksItsAddressAndAMissingFolderOffersAddFolder)
{
    installApplicationUi(false);
    ClientToolRowInputs inputs;
    inputs.call = call(QStringLiteral("local_browser_open"),
        {{QStringLiteral("url"), JSONValue(QStringLiteral("https://harbour.example/tide"))}}, QStringLiteral("waiting"));
    // The callback holds a reference to this vector, so it is declared before the row and outlives
    // it.
    std::vector<QUrl> opened;
    inputs.open = [&opened](const QUrl &url) { opened.push_back(url); };
    ClientToolRow row(inputs);
    EXPECT_NE(row.findChild<QProgressBar *>(QStringLiteral("clientToolRow.busy")), nullptr);
    // While the call runs, the label carries the subject; the title appears once it is done.
    EXPECT_EQ(row.findChild<QLabel *>(QStringLiteral("clientToolRow.text"))->text(), QStringLiteral("harbour.example"));
    inputs.done = true;
    // The status is still "waiting", but done ranks above it, so setting that one flag is enough
    // to turn the running row into a link.
    row.setInputs(inputs);
    auto *link = row.findChild<QPushButton *>(QStringLiteral("clientToolRow.link"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QStringLiteral("Opened harbour.example"));
    link->click();
    // The link shows just the host, yet it opens the full address with its path.
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://harbour.example/tide"))}));
    // Failed together with done: the title with the failure as its tooltip, never the link.
    inputs.failure = QStringLiteral("refused");
    row.setInputs(inputs);
    // Looked up without an event loop turn in between, so setInputs itself has to remove the old
    // button. One merely scheduled with deleteLater would still be a child and be found here. The
    // earlier link pointer must not be used from this point on.
    EXPECT_EQ(row.findChild<QPushButton *>(QStringLiteral("clientToolRow.link")), nullptr);
    EXPECT_EQ(row.findChild<QLabel *>(QStringLiteral("clientToolRow.text"))->toolTip(), QStringLiteral("refused"));

    ClientToolRowInputs folders;
    // Neither done nor a failure is set, so the status decides and the row counts as timed out.
    folders.call = call(QStringLiteral("local_files_list"), {}, QStringLiteral("timed_out"));
    int added = 0;
    folders.addFolder = [&added] { ++added; };
    ClientToolRow missing(folders);
    EXPECT_NE(missing.findChild<QLabel *>(QStringLiteral("clientToolRow.noAnswer")), nullptr);
    missing.findChild<QPushButton *>(QStringLiteral("clientToolRow.addFolder"))->click();
    EXPECT_EQ(added, 1);
}

// The thread's rows of a service's tool calls, as they end: used, failed with the service's words, refused, stopped by
// the person, as the program closed or as the person left the chat; pictured in both appearances.
TEST(ClientToolRow, AServicesCallsReadAsTheyEnded)
{
    installApplicationUi(false);
    const ServiceToolRoute workbench{QUuid::createUuid(), QStringLiteral("Workbench"), QStringLiteral("broken_tool")};
    // A title and the failure that leads to it; nullopt is the call that succeeded. The three
    // stopped ends arrive as failure texts too, and they are recognised by comparing with shared
    // constants, not by a separate flag.
    const std::pair<const char *, std::optional<QString>> ends[] = {
        {"Used Workbench · broken_tool", std::nullopt},
        {"Could not use Workbench · broken_tool: disk quota exceeded", QStringLiteral("disk quota exceeded")},
        {"Not allowed: Workbench · broken_tool", QStringLiteral("The person did not allow using Workbench · broken_tool.")},
        {"Stopped: Workbench · broken_tool", QString::fromLatin1(kServiceToolStoppedText)},
        {"Stopped when Vemaris closed: Workbench · broken_tool", QString::fromLatin1(kServiceToolClosedText)},
        {"Stopped when you left the chat: Workbench · broken_tool", QString::fromLatin1(kServiceToolLeftText)},
    };
    // The appearance is shared by the whole process, so the scheme found here is put back at the
    // end. The checks in the loop are EXPECTs, which do not return early and so cannot skip that
    // step.
    const ColorScheme before = Appearance::instance().colorScheme();
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        // A new column for each scheme, made after the scheme is set. It owns the layout and the
        // rows and takes them with it at the end of the round.
        QWidget column;
        column.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&column);
        for (const auto &[title, failure] : ends) {
            ClientToolRowInputs inputs;
            inputs.call = call(QStringLiteral("local_workbench_broken_tool"), {}, QStringLiteral("answered"));
            inputs.service = workbench;
            inputs.done = true;
            inputs.failure = failure;
            auto *row = new ClientToolRow(inputs, &column);
            layout->addWidget(row);
            // A refused or stopped call has the phase failed like a broken one; what sets them
            // apart is the title.
            EXPECT_EQ(row->phase(), failure ? ClientToolPhase::failed : ClientToolPhase::done);
            EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("clientToolRow.text"))->text(), QString::fromUtf8(title));
        }
        column.resize(420, 130);
        column.show();
        // The scheme is part of the name, so the second picture does not replace the first.
        saveUiScreenshot(column, QStringLiteral("client-tool-rows-services.")
                + (scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
    Appearance::instance().setColorScheme(before);
}
