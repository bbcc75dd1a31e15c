// Stable ids of chat media: the MD5 of the address's text with the name-based version and the RFC 4122 variant.
#include "Tessary/chat/core/StableIDs.h"
#include "Tessary/platform/TextForms.h"

#include <gtest/gtest.h>

using namespace tessary;
namespace gc = tessary::GeneralChat;

// Pins one id to a known digest, then checks that equal addresses share an id and near-identical
// ones do not.
TEST(StableIDs, NameBasedUUIDOfTheAddressText)
{
    // The MD5 of "abc" is 900150983cd24fb0d6963f7d28e17f72; the version turns 4f into 3f and the
    // variant turns d6 into 96.
    EXPECT_EQ(uuidText(gc::nameBasedUUID(QUrl(QStringLiteral("abc")))),
        QStringLiteral("90015098-3CD2-3FB0-9696-3F7D28E17F72"));

    const QString address = QStringLiteral("https://media.example/a/b.png?x=1");
    EXPECT_EQ(gc::nameBasedUUID(QUrl(address)), gc::nameBasedUUID(QUrl(address)));
    // Each differs from the address in one detail: letter case, no query, a trailing slash or the
    // query's value.
    const QStringList others{QStringLiteral("https://media.example/a/B.png?x=1"),
        QStringLiteral("https://media.example/a/b.png"), QStringLiteral("https://media.example/a/b.png?x=1/"),
        QStringLiteral("https://media.example/a/b.png?x=2")};
    for (const QString &other : others) {
        const QUuid id = gc::nameBasedUUID(QUrl(other));
        EXPECT_NE(id, gc::nameBasedUUID(QUrl(address))) << other.toStdString();
        const QByteArray bytes = id.toRfc4122();
        // Without the cast, a signed char with its top bit set would shift to a negative number.
        EXPECT_EQ(quint8(bytes[6]) >> 4, 3) << other.toStdString();
        EXPECT_EQ(quint8(bytes[8]) >> 6, 2) << other.toStdString();
    }
}
