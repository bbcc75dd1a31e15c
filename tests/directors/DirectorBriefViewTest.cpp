// The director brief sheet offscreen: the length fields and the chosen mark, and a commercials director's fixed
// lengths and own length.
#include "Tessary/directors/DirectorBriefView.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPushButton>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The id comes from the task: "ad" gives "d-ad" and no task gives "d-own". It has to be built
// before the task is moved into the director, or it would read a moved-from string. The closing 60
// is the length in seconds that both tests start from.
DirectorSelection selection(std::optional<QString> task)
{
    AccountDirector director;
    director.id = QStringLiteral("d-") + task.value_or(QStringLiteral("own"));
    director.name = QStringLiteral("Noir");
    director.task = std::move(task);
    return DirectorSelection{director, QStringLiteral("abc123"), QString(), QStringLiteral("An idea"), QString(), 60};
}

// Types into an emptied field, key by key (emptying it is no edit of its own).
void type(QLineEdit *field, const QString &typed)
{
    field->setText(QString());
    // The view sees each key as its own edit, so typing "30" passes through "3" first.
    QTest::keyClicks(field, typed);
}

} // namespace

TEST(DirectorBriefView, TheLengthFieldsGiveTheDurationAndMarkItChosenOnlyWhenTheyChange)
{
    ModelFixture fixture;
    auto model = fixture.makeModel();
    DirectorBriefView brief(*model, selection(std::nullopt), {});
    brief.show();
    EXPECT_EQ(brief.minutesField()->text(), QStringLiteral("1"));
    EXPECT_EQ(brief.secondsField()->text(), QStringLiteral("0"));
    // Filling the fields from the selection is not a choice, so the mark is still unset rather
    // than false.
    EXPECT_EQ(brief.draft().durationChosen, std::nullopt);
    type(brief.minutesField(), QStringLiteral("2"));
    type(brief.secondsField(), QStringLiteral("30"));
    // 2 minutes and 30 seconds make 2 * 60 + 30 = 150.
    EXPECT_EQ(brief.draft().duration, QStringLiteral("150"));
    EXPECT_EQ(brief.draft().durationChosen, true);
    type(brief.minutesField(), QStringLiteral("61"));
    // 61 minutes with the 30 seconds still in place is 3690, past the hour, so there is no
    // duration and the brief cannot be submitted.
    EXPECT_EQ(brief.draft().duration, QString());
    EXPECT_FALSE(brief.primaryButton()->isEnabled());
    // A plain Return in the idea moves on to the minutes without a line break; Shift-Return breaks the line.
    brief.activateWindow();
    // A widget reports focus only in an active window, so the focus check below means nothing
    // until this holds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&brief));
    brief.ideaEditor()->setFocus();
    QTest::keyClick(brief.ideaEditor(), Qt::Key_Return);
    EXPECT_EQ(brief.draft().idea, QStringLiteral("An idea"));
    EXPECT_TRUE(brief.minutesField()->hasFocus());
    brief.ideaEditor()->setFocus();
    // The break goes in wherever the cursor stands, and giving the editor focus does not move it
    // to the end.
    brief.ideaEditor()->moveCursor(QTextCursor::End);
    QTest::keyClick(brief.ideaEditor(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(brief.draft().idea, QStringLiteral("An idea\n"));
    // The format: another one marks it chosen.
    brief.formatCard(QStringLiteral("9:16"))->click();
    EXPECT_EQ(brief.draft().aspectChosen, std::nullopt) << "the format already set is not a choice";
    brief.formatCard(QStringLiteral("1:1"))->click();
    EXPECT_EQ(brief.draft().aspectRatio, QStringLiteral("1:1"));
    EXPECT_EQ(brief.draft().aspectChosen, true);
}

TEST(DirectorBriefView, ACommercialTakesAFixedLengthOrItsOwn)
{
    ModelFixture fixture;
    auto model = fixture.makeModel();
    DirectorBriefView brief(*model, selection(QStringLiteral("ad")), {});
    brief.show();
    ASSERT_NE(brief.lengthChip(15), nullptr);
    EXPECT_FALSE(brief.minutesField()->isVisibleTo(&brief));
    // The starting 60 is shown in the own field, not on a chip.
    EXPECT_EQ(brief.ownLengthField()->text(), QStringLiteral("60"));

    brief.lengthChip(15)->click();
    EXPECT_EQ(brief.draft().duration, QStringLiteral("15"));
    EXPECT_EQ(brief.draft().durationChosen, true);
    EXPECT_TRUE(brief.lengthChip(15)->isChecked());
    EXPECT_TRUE(brief.ownLengthField()->text().isEmpty()) << "a fixed length leaves the own field empty";

    // A typed length that equals a fixed one goes over to its chip, and the own field empties
    // again.
    type(brief.ownLengthField(), QStringLiteral("30"));
    EXPECT_TRUE(brief.lengthChip(30)->isChecked());
    EXPECT_TRUE(brief.ownLengthField()->text().isEmpty());
    // Leading zeros are dropped from the field as well as from the draft.
    type(brief.ownLengthField(), QStringLiteral("0090"));
    EXPECT_EQ(brief.draft().duration, QStringLiteral("90"));
    EXPECT_EQ(brief.ownLengthField()->text(), QStringLiteral("90"));
    // "400" is still within the hour; the fourth key makes 4000, which moves to the minutes and
    // seconds as 66 * 60 + 40.
    type(brief.ownLengthField(), QStringLiteral("4000"));
    EXPECT_EQ(brief.draft().duration, QString()) << "past the hour the duration empties";
    EXPECT_TRUE(brief.ownLengthField()->text().isEmpty());
    EXPECT_EQ(brief.minutesField()->text(), QStringLiteral("66"));
    EXPECT_EQ(brief.secondsField()->text(), QStringLiteral("40"));
}
