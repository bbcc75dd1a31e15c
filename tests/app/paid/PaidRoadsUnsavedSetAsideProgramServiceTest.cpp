// "Make another" over a held call while the disk refuses every save, through the program as main() starts it on the
// seeded stand-in: the call's request was cut on its way (the service never heard it, so a call sent under its
// operation id would now be made and charged). The set-aside cannot be written, so the call is not set aside: it stays
// held with Check again, the road says why in the program's words and what comes of the call, and nothing new is sent
// or charged. After a quit and a relaunch on a disk that takes saves again, the call comes back as the same held call,
// as the road said it would: a road's own call waits for its Check again, sent by nothing; the Create page's is asked
// for by the launch once connected, and a film's story chat message by that film's chat when it opens, each under its
// own operation id and charged once.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/model/SavedWork.h"

#include <QAbstractButton>

#include <csignal>
#include <cstring>

#include <sys/resource.h>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// A disk that refuses every save, as far as files go: no file of this process may grow past a few bytes (SIGXFSZ
// ignored, so a write fails with EFBIG), until `restore`.
class RefusingDisk {
public:
    RefusingDisk()
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &m_saved), 0);
        const rlimit tight{rlim_t(16), m_saved.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    }
    ~RefusingDisk() { restore(); }
    void restore()
    {
        if (m_restored)
            return;
        m_restored = true;
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_saved{};
    void (*m_signal)(int) = nullptr;
    bool m_restored = false;
};

struct UnsavedSetAsideRow {
    RoadRow road;
    // The program asks for the held call again by itself after the relaunch (the Create page's calls once connected,
    // the story chat's message once its film's chat opens), rather than leaving it to Check again.
    bool sentByItself;
    // What the road says over its held call once Make another could not set it aside.
    const char *told;
};

const char kWaitsForCheckAgain[] = "It could not be set aside: the disk refused the save. Nothing new was sent.";

const std::vector<UnsavedSetAsideRow> &unsavedSetAsideRows()
{
    static const std::vector<UnsavedSetAsideRow> rows{
        {heldButtonRoadsOfTheFirstTable()[0], true,
            "It could not be set aside: the disk refused the save. Nothing new was sent. It stays held: Vemaris asks for "
            "it again, as it was sent, when it next starts and connects; it is charged once if it was never made."},
        {heldButtonRoadsOfTheFirstTable()[1], false, kWaitsForCheckAgain},
        {productionActionRoadOfTheStoryboardTable(), false, kWaitsForCheckAgain},
        {storyChatMessageRoadOfItsTable(), true,
            "It could not be set aside: the disk refused the save. Nothing new was sent. It stays held: Vemaris asks for "
            "it again, as it was sent, when this film's chat next opens; it is charged once if it was never made."},
    };
    return rows;
}

class UnsavedSetAside : public testing::TestWithParam<size_t> {};

} // namespace

TEST_P(UnsavedSetAside, MakeAnotherLeavesTheCallHeldAndSendsNothingNewWhileTheDiskRefuses)
{
    const UnsavedSetAsideRow &row = unsavedSetAsideRows()[GetParam()];
    SCOPED_TRACE(row.road.name);
    std::unique_ptr<Road> road = row.road.make();
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(openRoad(*road, program, [&](QAService &qa) {
        road->steer(qa);
        qa.setScenario(QJsonObject{{QStringLiteral("generationPrice"), 12.4}});
    }));
    const QLatin1String tool = road->tool();
    const std::optional<double> shown = road->priceShown();
    program.qa().setScenario(QJsonObject{{QStringLiteral("cutConfirmedRequests"), 1}});
    ASSERT_NO_FATAL_FAILURE(road->press());
    ASSERT_TRUE(waitUntil([&] { return road->heldCallButton() != nullptr; }, 30s));
    ASSERT_EQ(confirmedCallsOf(program, tool).size(), 1u);
    const QString opID = confirmedCallsOf(program, tool).front().value(QStringLiteral("op_id")).toString();
    ASSERT_FALSE(opID.isEmpty());
    ASSERT_TRUE(road->charges().empty()) << "the service never heard it";
    ASSERT_NE(receiptUnder(program, opID), nullptr);

    {
        RefusingDisk disk;
        ASSERT_NO_FATAL_FAILURE(road->pressMakeAnother());
        const QString told = QString::fromLatin1(row.told);
        EXPECT_TRUE(waitUntil([&] { return road->heldLineText() == told; }, 20s)) << road->heldLineText().toStdString();
        QAbstractButton *held = road->heldCallButton();
        ASSERT_NE(held, nullptr) << "still held";
        EXPECT_EQ(shownTitle(held), QStringLiteral("Check again"));
        const ConfirmedCallReceipt *kept = receiptUnder(program, opID);
        ASSERT_NE(kept, nullptr);
        EXPECT_FALSE(isSetAsidePaidReceipt(*kept)) << "not set aside in memory only";
        EXPECT_EQ(program.model().savedWork().confirmedCallReceipts().size(), 1u);
        // Whatever else the refusing disk held back, the latest update names it in the person's words.
        EXPECT_FALSE(program.model().activityText().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << program.model().activityText().toStdString();
        // Quit while the disk still refuses.
        program.started.program.reset();
    }
    EXPECT_EQ(confirmedCallsOf(program, tool).size(), 1u) << "nothing new was sent";

    // The disk takes saves again; started again as main() starts it (launch tasks and all). Nothing is pressed from
    // here on.
    *program.launchTasks = true;
    ASSERT_NO_FATAL_FAILURE(program.started.start({}, false));
    if (row.sentByItself) {
        // The same held call, asked for by the program under its own operation id, as the road said: made and
        // charged once, at the price shown.
        ASSERT_NO_FATAL_FAILURE(road->reach(program));
        ASSERT_TRUE(waitUntil([&] { return sentUnder(program, tool, opID) == 2u && !receiptUnder(program, opID)
                                       && program.model().savedWork().sendingReceiptIDs().isEmpty(); }, 40s));
        const std::vector<Charge> charges = road->charges();
        ASSERT_EQ(charges.size(), 1u);
        EXPECT_EQ(charges.front().opID, opID);
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(charges.front().credits, *shown);
    } else {
        // The road's own held call waits for its Check again: sent by nothing, charged never.
        ASSERT_NO_FATAL_FAILURE(road->reach(program));
        ASSERT_TRUE(waitUntil([&] { return road->heldCallButton() != nullptr; }, 30s));
        EXPECT_EQ(shownTitle(road->heldCallButton()), QStringLiteral("Check again"));
        const ConfirmedCallReceipt *kept = receiptUnder(program, opID);
        ASSERT_NE(kept, nullptr);
        EXPECT_FALSE(isSetAsidePaidReceipt(*kept));
        EXPECT_EQ(sentUnder(program, tool, opID), 1u);
        EXPECT_TRUE(road->charges().empty());
    }
    EXPECT_EQ(confirmedCallsOf(program, tool).size(), row.sentByItself ? 2u : 1u) << "no other call was sent";
}

INSTANTIATE_TEST_SUITE_P(Roads, UnsavedSetAside, testing::Range<size_t>(0, unsavedSetAsideRows().size()),
    [](const testing::TestParamInfo<size_t> &info) {
        QString name = QString::fromLatin1(unsavedSetAsideRows()[info.param].road.name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        return name.toStdString();
    });
