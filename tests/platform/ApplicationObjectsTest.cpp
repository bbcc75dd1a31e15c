#include "Tessary/platform/ApplicationObjects.h"
#include "Tessary/platform/async/Completion.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace tessary {
namespace {

// A shared object whose going leaves work behind, as a network cache's does: a child deleted later, and the
// completion a load of it waits on.
class Leaving final : public QObject {
public:
    Leaving(int id, std::vector<int> &gone, std::function<void()> onGoing = {})
        : m_id(id), m_gone(gone), m_onGoing(std::move(onGoing))
    {
    }
    ~Leaving() override
    {
        m_gone.push_back(m_id);
        if (m_onGoing)
            m_onGoing();
    }

private:
    int m_id;
    std::vector<int> &m_gone;
    std::function<void()> m_onGoing;
};

QCoro::Task<> waitFor(Completion<> done, bool &resumed)
{
    co_await done.wait();
    resumed = true;
}

TEST(ApplicationObjects, ReleaseDestroysTheKeptNewestFirstAndRunsWhatTheirGoingLeft)
{
    std::vector<int> gone;
    Completion<> loadEnds;
    bool loadResumed = false;
    QCoro::Task<> load = waitFor(loadEnds, loadResumed);
    QPointer<QObject> laterDeleted = new QObject;

    keepForApplication(new Leaving(1, gone));
    auto *alreadyGone = new Leaving(2, gone);
    keepForApplication(alreadyGone);
    keepForApplication(new Leaving(3, gone, [&] {
        laterDeleted->deleteLater();
        loadEnds.complete();
    }));
    keepForApplication(nullptr);
    delete alreadyGone;
    ASSERT_EQ(gone, (std::vector<int>{2}));

    releaseApplicationObjects();
    EXPECT_EQ(gone, (std::vector<int>{2, 3, 1}));
    EXPECT_TRUE(laterDeleted.isNull());
    EXPECT_TRUE(loadResumed);
    EXPECT_TRUE(load.isReady());

    // Nothing is kept twice: a second release has nothing left to destroy.
    releaseApplicationObjects();
    EXPECT_EQ(gone.size(), 3u);
}

TEST(ApplicationObjects, AnObjectAskedForWhileTheOthersGoIsReleasedToo)
{
    std::vector<int> gone;
    keepForApplication(new Leaving(1, gone, [&] { keepForApplication(new Leaving(2, gone)); }));
    releaseApplicationObjects();
    EXPECT_EQ(gone, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace tessary
