// The rules of the Create screen's list of sounds: what it shows from its rows and the state of the read of the
// sounds, and the length beside a sound.
#include "Tessary/library/core/SoundFeedRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessary;

TEST(SoundFeedRules, WhatTheListShows)
{
    struct Case {
        qsizetype rows;
        bool asked, loading, listed;
        soundfeed::Shows shows;
    };
    using enum soundfeed::Shows;
    const Case cases[] = {
        {0, false, false, false, empty},  // never asked: nothing to say of a read
        {0, true, true, false, loading},  // the first read runs
        {0, true, false, false, failed},  // it ended without a list
        {0, true, false, true, empty},    // it brought an empty list
        {0, true, true, true, loading},   // read again
        {3, true, false, false, rows},    // sounds known from elsewhere show whatever the read did
        {3, true, true, false, rows},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(testing::Message() << each.rows << each.asked << each.loading << each.listed);
        EXPECT_EQ(soundfeed::shows(each.rows, each.loading, soundfeed::loadFailed(each.asked, each.loading, each.listed)),
            each.shows);
    }
}

TEST(SoundFeedRules, TheLengthShowsOnlyForAPositiveFiniteNumberOfSeconds)
{
    EXPECT_EQ(soundfeed::lengthText(65), QStringLiteral("1:05"));
    EXPECT_EQ(soundfeed::lengthText(3600), QStringLiteral("60:00"));
    for (const std::optional<double> none : {std::optional<double>(), std::optional<double>(0.0), std::optional<double>(-4.0),
             std::optional<double>(std::numeric_limits<double>::quiet_NaN()),
             std::optional<double>(std::numeric_limits<double>::infinity())})
        EXPECT_EQ(soundfeed::lengthText(none), QString());
}
