// One audio preview at a time: a second item stops the first, a dead address gives way to the next candidate, and a
// failure of a preview that is no longer current changes nothing.
#include "Tessary/directors/ShowcaseListening.h"
#include "tests/media/support/FakePlayerEngine.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

ShowcaseItem sound(const char *id, const char *audio)
{
    ShowcaseItem item;
    item.id = QString::fromLatin1(id);
    item.kind = ShowcaseItem::Kind::audio;
    if (audio)
        item.audio = QUrl(QString::fromLatin1(audio));
    return item;
}

} // namespace

TEST(ShowcaseListening, OnePreviewAtATimeTheNextCandidateAfterAFailureAndStaleFailuresIgnored)
{
    std::vector<FakePlayerEngine *> made;
    ShowcaseListening listening([&made] {
        auto engine = std::make_unique<FakePlayerEngine>();
        made.push_back(engine.get());
        return engine;
    });
    EXPECT_TRUE(made.empty()) << "the player comes with the first preview";

    listening.toggle(sound("a", "https://sounds.example/a.mp3"));
    ASSERT_EQ(made.size(), 1u);
    FakePlayerEngine *first = made.back();
    EXPECT_EQ(listening.playingID(), QStringLiteral("a"));
    EXPECT_TRUE(first->isPlayRequested());
    EXPECT_EQ(first->source(), QUrl(QStringLiteral("https://sounds.example/a.mp3")));

    // Another tile stops the first.
    listening.toggle(sound("b", "https://sounds.example/b.mp3"));
    EXPECT_FALSE(first->isPlayRequested());
    EXPECT_EQ(listening.playingID(), QStringLiteral("b"));
    // A failure the first reports now is stale.
    first->reportFailure();
    EXPECT_EQ(listening.playingID(), QStringLiteral("b"));
    EXPECT_EQ(made.size(), 2u);

    // The same tile again stops it; an item without sound only stops.
    listening.toggle(sound("b", "https://sounds.example/b.mp3"));
    EXPECT_FALSE(listening.playingID());
    EXPECT_EQ(listening.engine(), nullptr);
    listening.toggle(sound("a", "https://sounds.example/a.mp3"));
    listening.toggle(sound("c", nullptr));
    EXPECT_FALSE(listening.playingID());

    // A dead first candidate gives way to the second, the preview staying current; after the last, silence.
    listening.toggle(sound("d", "https://sounds.example/d.mp3"));
    const size_t before = made.size();
    listening.play({QUrl(QStringLiteral("https://sounds.example/dead.mp3")), QUrl(QStringLiteral("https://sounds.example/ok.mp3"))},
        QStringLiteral("d"));
    made.back()->reportFailure();
    ASSERT_EQ(made.size(), before + 2);
    EXPECT_EQ(made.back()->source(), QUrl(QStringLiteral("https://sounds.example/ok.mp3")));
    EXPECT_TRUE(made.back()->isPlayRequested());
    EXPECT_EQ(listening.playingID(), QStringLiteral("d"));
    made.back()->reportFailure();
    EXPECT_FALSE(listening.playingID());

    // The end of the sound returns to silence.
    listening.toggle(sound("e", "https://sounds.example/e.mp3"));
    made.back()->reachEnd();
    EXPECT_FALSE(listening.playingID());
    EXPECT_EQ(listening.engine(), nullptr);
}
