/*
 * Checks that an id made only of plain characters is used as a key part unchanged, while any other
 * text is replaced by its SHA-256 digest.
 */
#include "Tessary/platform/DefaultsKey.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

using namespace tessary;

TEST(DefaultsKeyPart, PlainIdsStayAndEverythingElseIsHashed)
{
    // The expected digest is lower-case hex over the UTF-8 bytes, so its own characters are plain
    // ones.
    const auto sha = [](const QString &text) {
        return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    };
    struct Case {
        QString text;
        bool kept;
    };
    const Case cases[] = {
        {QStringLiteral("ab12cd.training.agent_7-x"), true},
        {QStringLiteral("4f2a"), true},
        {QStringLiteral("th/1"), false},     // a group separator to QSettings
        {QStringLiteral("th\\1"), false},
        {QStringLiteral("card 1"), false},
        {QStringLiteral("karte-ä"), false},   // only ASCII letters count
        {QStringLiteral("%2F"), false},
        {QString(), false},                   // an empty part would make two keys meet
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.text.toStdString());
        EXPECT_EQ(defaultsKeyPart(entry.text), entry.kept ? entry.text : sha(entry.text));
    }
    // Replacing each separator with one common character would make these two ids meet; hashing
    // the whole text keeps them apart.
    EXPECT_NE(defaultsKeyPart(QStringLiteral("a/b")), defaultsKeyPart(QStringLiteral("a\\b")));
}
