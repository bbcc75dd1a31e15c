// The question whether the chat model may use a folder: its buttons and keys answer the access object, its title
// shows what the model asked for cleaned of what could mislead, and the chat screen going away refuses it.
#include "Tessary/chat/ui/FileConsentSheet.h"

#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/AllowEverythingButton.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::GeneralChat;
using tessary::test::waitUntil;

namespace {

// An access object over a temporary Downloads folder, and a call of mayUse waiting for the answer.
struct ConsentQuestion {
    // Stands before files because members are set up in the order they are declared, and files
    // takes its paths from this folder. It also goes last, after everything that works inside it.
    QTemporaryDir root;
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    ChatFileAccess files;
    // Empty while the question waits, then the answer. Declared before task, so it is still there
    // when task is destroyed.
    std::optional<bool> result;
    QCoro::Task<> task;

    explicit ConsentQuestion(const QString &what = QStringLiteral("Invoices/march.pdf"))
        : files(defaults, nullptr, root.filePath(QStringLiteral("Downloads")), root.filePath(QStringLiteral("home")))
    {
        installApplicationUi(false);
        // The folder is made before the first question, which asks about the first entry of
        // folders().
        QDir().mkpath(root.filePath(QStringLiteral("Downloads")));
        ask(what);
    }
    // Whatever still waits is refused and seen to its end before the result it writes goes.
    ~ConsentQuestion()
    {
        files.denyWaitingQuestion();
        answered();
    }
    void ask(const QString &what)
    {
        // An answer left from an earlier question would make answered() return at once, before the
        // new one was decided.
        result.reset();
        task = record(files.mayUse(files.folders().at(0), what, true), result);
    }
    // Runs the event loop until record has written the answer. False means the wait ran out, which
    // is why the tests assert on it before they read the result.
    bool answered() { return waitUntil([this] { return result.has_value(); }); }

private:
    // Takes the asking task by value, so it lives in this coroutine's own frame until it is
    // awaited. The result is only referred to and has to outlive the coroutine.
    static QCoro::Task<> record(QCoro::Task<bool> asking, std::optional<bool> &result)
    {
        result = co_await asking;
    }
};

// Appearance is one object for the whole program, so a scheme set here would carry over into later
// tests. The destructor puts dark back even when an assertion leaves the test early.
struct ConsentSchemeScope {
    ~ConsentSchemeScope() { Appearance::instance().setColorScheme(ColorScheme::dark); }
};

} // namespace

TEST(FileConsentSheet, ButtonsAndKeysAnswerTheQuestion)
{
    // One way to answer: act does it, allowed is what mayUse must then give, and modeAfter is what
    // must stand under the mode key in the defaults.
    struct Case {
        const char *label;
        std::function<void(FileConsentSheet &)> act;
        bool allowed;
        const char *modeAfter;
    };
    // Escape and Return mean the same whichever button receives them: Return on “Don't allow”
    // still allows. Only the confirmed “Allow everything” leaves a mode behind; “Always allow”
    // concerns one folder and leaves the mode key empty.
    const Case cases[] = {
        {"Don't allow", [](FileConsentSheet &sheet) { sheet.denyButton()->click(); }, false, ""},
        {"Escape", [](FileConsentSheet &sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); }, false, ""},
        {"Escape on a button", [](FileConsentSheet &sheet) { QTest::keyClick(sheet.alwaysButton(), Qt::Key_Escape); },
            false, ""},
        {"Allow once", [](FileConsentSheet &sheet) { sheet.onceButton()->click(); }, true, ""},
        {"Return", [](FileConsentSheet &sheet) { QTest::keyClick(&sheet, Qt::Key_Return); }, true, ""},
        {"Return on another button", [](FileConsentSheet &sheet) { QTest::keyClick(sheet.denyButton(), Qt::Key_Return); },
            true, ""},
        {"Always allow", [](FileConsentSheet &sheet) { sheet.alwaysButton()->click(); }, true, ""},
        {"Allow everything, confirmed",
            [](FileConsentSheet &sheet) {
                // The click only opens a confirmation, and the answer comes from the button inside
                // it. A failed assertion here leaves just this function, so the caller goes on to
                // wait for an answer.
                sheet.everythingButton()->button()->click();
                QMessageBox *confirmation = sheet.everythingButton()->confirmation();
                ASSERT_NE(confirmation, nullptr);
                EXPECT_EQ(confirmation->text(), QStringLiteral("Let the model read files without asking?"));
                for (QAbstractButton *button : confirmation->buttons()) {
                    if (button->text() == u"Allow everything")
                        button->click();
                }
            },
            true, "allowEverything"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each row gets its own access object and defaults, otherwise a permission given in one
        // row could answer the next row's question without the sheet.
        ConsentQuestion question;
        FileConsentSheet sheet(&question.files);
        sheet.show();
        EXPECT_EQ(sheet.width(), FileConsentSheet::kWidth);
        EXPECT_EQ(sheet.denyButton()->text(), QStringLiteral("Don't allow"));
        EXPECT_EQ(sheet.onceButton()->text(), QStringLiteral("Allow once"));
        EXPECT_EQ(sheet.onceButton()->kind(), ButtonKind::primary);
        EXPECT_EQ(sheet.alwaysButton()->text(), QStringLiteral("Always allow for this folder"));
        EXPECT_EQ(sheet.everythingButton()->button()->text(), QStringLiteral("Allow everything…"));
        c.act(sheet);
        ASSERT_TRUE(question.answered());
        EXPECT_EQ(*question.result, c.allowed);
        // consent() holds the question that still waits, so it must be empty once the answer is
        // in.
        EXPECT_FALSE(question.files.consent().has_value());
        EXPECT_EQ(question.defaults->string(QString::fromLatin1(kModelFilesModeKey)), QString::fromLatin1(c.modeAfter));
    }

    // Cancelling the confirmation leaves the question waiting.
    ConsentQuestion question;
    FileConsentSheet sheet(&question.files);
    sheet.show();
    sheet.everythingButton()->button()->click();
    ASSERT_NE(sheet.everythingButton()->confirmation(), nullptr);
    QTest::keyClick(sheet.everythingButton()->confirmation(), Qt::Key_Escape);
    // Waited for, since the confirmation need not be finished with when the key press returns.
    // Only then does it mean something that the question still stands and has no result.
    EXPECT_TRUE(waitUntil([&] { return !sheet.everythingButton()->isConfirming(); }));
    EXPECT_TRUE(question.files.consent().has_value());
    EXPECT_FALSE(question.result.has_value());
}

TEST(FileConsentSheet, TheTitleShowsTheModelsTextCleanedAndFollowsANewQuestion)
{
    ConsentSchemeScope scheme;
    // U+202E makes the text after it display from right to left, so “annual” followed by it and
    // “fdp.exe” would look like “annualexe.pdf”. The title must drop it, and the line break too,
    // with no space in its place.
    const QString override = QString(QChar(0x202E));
    ConsentQuestion question(QStringLiteral("Reports/\nannual") + override + QStringLiteral("fdp.exe"));
    FileConsentSheet sheet(&question.files);
    sheet.show();
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Allow Vemaris's model to read “Reports/annualfdp.exe”?"));
    // Plain text keeps markup in a file name from being rendered; the second question below, with
    // its <b> tags, shows them as typed characters.
    EXPECT_EQ(sheet.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(sheet.detailLabel()->text(), QStringLiteral("In Downloads. It only reads; it never changes or deletes "
                                                          "files. Allow once covers this folder until this answer ends."));

    // A newer question replaces the one shown (and refuses it).
    question.ask(QStringLiteral("<b>taxes</b>.pdf"));
    // Checked without running the event loop, so the sheet already on screen has to take over the
    // new question while it is being asked.
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Allow Vemaris's model to read “<b>taxes</b>.pdf”?"));
    for (const ColorScheme each : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(each);
        test::saveUiScreenshot(sheet, QStringLiteral("FileConsentSheet-waiting-")
                + (each == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
}

TEST(FileConsentBinding, ShowsTheSheetWhileAQuestionWaitsAndLeavingTheScreenRefusesIt)
{
    // Declared before the window, so the access object outlives the screen and the binding that
    // point to it.
    ConsentQuestion question;
    QWidget window;
    auto *screen = new QWidget(&window);
    window.resize(800, 600);
    window.show();
    // The question was asked before the binding existed, so bind has to show one that already
    // waits and not only those that come later.
    FileConsentBinding *binding = FileConsentBinding::bind(screen, &question.files);
    ASSERT_NE(binding->sheet(), nullptr);
    EXPECT_NE(binding->sheet()->view()->findChild<QLabel *>(QStringLiteral("fileConsent.title")), nullptr);

    // Answered: the sheet closes.
    qobject_cast<FileConsentSheet *>(binding->sheet()->view())->onceButton()->click();
    ASSERT_TRUE(question.answered());
    EXPECT_TRUE(*question.result);
    EXPECT_EQ(binding->sheet(), nullptr);

    // The screen is hidden (another screen shows): refused, closed.
    question.files.clearOnceFolders();
    question.ask(QStringLiteral("b.txt"));
    ASSERT_NE(binding->sheet(), nullptr);
    screen->hide();
    ASSERT_TRUE(question.answered());
    EXPECT_FALSE(*question.result);
    EXPECT_EQ(binding->sheet(), nullptr);

    // A question while it is hidden waits for it to show again.
    question.ask(QStringLiteral("c.txt"));
    // Being hidden refuses the question that was waiting at that moment, but one asked afterwards
    // is kept, with no sheet, until the screen shows.
    EXPECT_EQ(binding->sheet(), nullptr);
    screen->show();
    ASSERT_NE(binding->sheet(), nullptr);
    // Closed some other way than its buttons: refused.
    binding->sheet()->reject();
    ASSERT_TRUE(question.answered());
    EXPECT_FALSE(*question.result);

    // The screen goes away: refused.
    question.ask(QStringLiteral("d.txt"));
    ASSERT_NE(binding->sheet(), nullptr);
    // Deleting the child also takes it out of the window, so the window does not delete it again
    // at the end.
    delete screen;
    ASSERT_TRUE(question.answered());
    EXPECT_FALSE(*question.result);
    EXPECT_FALSE(question.files.consent().has_value());
}

TEST(FileConsentSheet, TheQuestionBeforeAWideFolderIsYesOnlyForGiveAccess)
{
    installApplicationUi(false);
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    // Finds the box by its object name, as askToGiveWideFolder returns only the answer. The check
    // for visible passes over a box from the previous round that is closed but still exists.
    const auto question = []() -> QMessageBox * {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == u"wideFolderQuestion" && widget->isVisible())
                return qobject_cast<QMessageBox *>(widget);
        }
        return nullptr;
    };
    for (const bool give : {true, false}) {
        SCOPED_TRACE(give ? "Give access" : "Escape");
        std::optional<bool> answer;
        // The answer comes in as a parameter and not as a capture: a coroutine keeps its
        // parameters in its own frame, while captures stay in the lambda object.
        auto record = [](std::optional<bool> &answer) -> QCoro::Task<> {
            answer = co_await askToGiveWideFolder(QStringLiteral("This gives the model every file in your home folder."));
        };
        QCoro::Task<> asking = record(answer);
        ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
        QMessageBox *box = question();
        EXPECT_EQ(box->text(), QStringLiteral("This gives the model every file in your home folder."));
        if (give) {
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == u"Give access")
                    button->click();
            }
        } else {
            QTest::keyClick(box, Qt::Key_Escape);
        }
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        // Both rounds must end with an answer: Escape gives a plain false and does not leave the
        // caller waiting.
        EXPECT_EQ(*answer, give);
    }
}
