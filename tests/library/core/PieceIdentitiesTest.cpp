// The numbers of the library's keys: one per key from the first time it is met, the same however it is asked for
// (one key, a batch, a text equal but not shared), counted up without gaps through the table's growth.
#include "Tessary/library/core/PieceIdentities.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessary;

TEST(PieceIdentities, EachKeyKeepsTheNumberItFirstGotHoweverItIsAskedFor)
{
    PieceIdentities identities;
    EXPECT_EQ(identities.of(QStringLiteral("first")), 0u);
    EXPECT_EQ(identities.of(QStringLiteral("second")), 1u);
    const QString shared = QStringLiteral("first");
    EXPECT_EQ(identities.of(QString(shared.data(), shared.size())), 0u);
    EXPECT_EQ(identities.of(QString()), 2u);
    EXPECT_EQ(identities.of(QStringLiteral("")), 2u);

    // Thousands of keys, first one by one and then in batches that hold new keys, known ones and a key twice; every
    // table growth happens on the way.
    std::vector<QString> keys;
    for (int index = 0; index < 5000; ++index)
        keys.push_back(QStringLiteral("gen-%1").arg(index));
    for (int index = 0; index < 1000; ++index)
        EXPECT_EQ(identities.of(keys[std::size_t(index)]), std::uint32_t(3 + index));
    for (std::size_t from = 500; from < keys.size(); from += 700) {
        std::vector<const QString *> batch;
        for (std::size_t index = from; index < std::min(from + 700, keys.size()); ++index)
            batch.push_back(&keys[index]);
        batch.push_back(batch.front());
        std::vector<std::uint32_t> numbers(batch.size());
        identities.of(batch, numbers);
        EXPECT_EQ(numbers.back(), numbers.front());
    }
    ASSERT_EQ(identities.size(), 3u + keys.size());
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const std::uint32_t number = identities.of(keys[index]);
        ASSERT_EQ(number, std::uint32_t(3 + index)) << index;
        ASSERT_EQ(identities.key(number), keys[index]);
    }
    EXPECT_EQ(identities.size(), 3u + keys.size());
}
