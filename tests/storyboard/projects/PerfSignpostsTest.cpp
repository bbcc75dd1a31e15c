/*
 * Checks which log lines PerfSignposts::Marks writes for a launch and for a video step, and in
 * what order. PerfLog switches the debug category on, takes over Qt's message handler and collects
 * the lines in a static list. It has to exist before the marks are used, and two must not overlap,
 * because the handler, the filter rules and the list belong to the whole process.
 */
#include "Tessary/storyboard/projects/PerfSignposts.h"
#include "tests/support/TestSupport.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace tessary {
namespace {

// What the performance category writes while a case runs (debug output on), the timings cut off.
class PerfLog {
public:
    PerfLog()
    {
        // The list is static and still holds the previous test's lines.
        s_lines = {};
        QLoggingCategory::setFilterRules(QStringLiteral("tessary.perf.debug=true"));
        // Qt takes a plain function pointer here, which is why handle() and the list are static.
        m_previous = qInstallMessageHandler(&PerfLog::handle);
    }
    ~PerfLog()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    [[nodiscard]] QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // Messages of other categories are dropped while the log is alive, not passed on to the
        // previous handler.
        if (QLatin1String(context.category) != QLatin1String("tessary.perf"))
            return;
        QString line = message;
        // "end launch ms= 12" becomes "end launch", so the comparison does not depend on timing.
        line.replace(QRegularExpression(QStringLiteral(" ms= \\d+")), QString());
        s_lines << line;
    }

    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

TEST(PerfSignposts, TheHomeScreensFirstFrameEndsTheLaunchOnce)
{
    PerfLog log;
    PerfSignposts::Marks marks;
    marks.beginLaunch();
    marks.beginLaunch(); // begun already: nothing
    EXPECT_FALSE(marks.homeFirstFrameSeen());
    marks.homeFirstFrame();
    marks.homeFirstFrame();
    marks.beginLaunch(); // the launch stays ended
    EXPECT_TRUE(marks.homeFirstFrameSeen());
    EXPECT_EQ(log.lines(), QStringList({"begin launch", "event home.firstFrame", "end launch"}));
}

TEST(PerfSignposts, ANewVideoStepSupersedesTheOpenOne)
{
    PerfLog log;
    PerfSignposts::Marks marks;
    marks.videoFirstCard(); // no step open: nothing
    marks.beginVideoStep(false);
    marks.beginVideoStep(false);
    // Ends the step opened second. The repeated call finds none open and writes nothing.
    marks.videoFirstCard();
    marks.videoFirstCard();
    EXPECT_EQ(log.lines(), QStringList({"begin video.step", "end video.step superseded", "begin video.step",
                               "event video.firstCard", "end video.step"}));
}

TEST(PerfSignposts, AFollowUpShowsTheFirstCardOnTheNextTurn)
{
    PerfLog log;
    PerfSignposts::Marks marks;
    marks.beginVideoStep(true);
    // Right after the call the step is still open; the other two lines need a later turn of the
    // event loop.
    EXPECT_EQ(log.lines(), QStringList({"begin video.step"}));
    ASSERT_TRUE(test::waitUntil([&] { return log.lines().size() == 3; }));
    marks.videoFirstCard(); // the view's own call finds the step ended
    EXPECT_EQ(log.lines(), QStringList({"begin video.step", "event video.firstCard", "end video.step"}));
}

} // namespace
} // namespace tessary
