/*
 * Checks which model menus are accepted as valid and which of several sources supplies the one on
 * offer. A small builder writes menu documents with one chosen id, label, count or version, and a
 * table runs them through the parser, which answers with a menu or with nothing. The second test
 * follows the order of the sources: a section in the workspace configuration comes first, then a
 * file, by default the bundled one. The builder also serves there to write a broken file to disk.
 */
#include "Tessary/storychat/StoryChatOptions.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessary {
namespace {

// Only the first model gets the given id. The others get valid ids that differ by number, such as
// model_1.v-2, while the label is shared, so a row fails for the reason it names. A count of 0
// gives an empty list.
QByteArray optionsDocument(int count, const QString &id, const QString &label, int version = 1)
{
    QStringList models;
    for (int i = 0; i < count; ++i) {
        const QString modelID = i == 0 ? id : QStringLiteral("model_%1.v-2").arg(i);
        models << QStringLiteral(R"({"id": "%1", "label": "%2"})").arg(modelID, label);
    }
    return QStringLiteral(R"({"version": %1, "models": [%2]})").arg(version).arg(models.join(u',')).toUtf8();
}

TEST(StoryChatOptionsTest, ValidityTable)
{
    struct Row {
        const char *name;
        QByteArray json;
        bool valid;
    };
    // The limits are tested from both sides where it matters: 40 models pass and 41 fail, a label
    // of 100 characters passes and one of 101 fails. Ids may contain letters, digits, dots,
    // hyphens and underscores, but an accented letter is refused.
    const Row rows[] = {
        {"40 unique models", optionsDocument(40, QStringLiteral("Deep-1.2_x"), QStringLiteral("Deep")), true},
        {"version 2", optionsDocument(1, QStringLiteral("a"), QStringLiteral("A"), 2), false},
        {"41 models", optionsDocument(41, QStringLiteral("a"), QStringLiteral("A")), false},
        {"no models", optionsDocument(0, QStringLiteral("a"), QStringLiteral("A")), false},
        {"an id with a blank", optionsDocument(1, QStringLiteral("a b"), QStringLiteral("A")), false},
        {"an id with an accent", optionsDocument(1, QStringLiteral("caf\u00e9"), QStringLiteral("A")), false},
        {"an empty id", optionsDocument(1, QString(), QStringLiteral("A")), false},
        {"a 101-character id", optionsDocument(1, QString(101, u'a'), QStringLiteral("A")), false},
        {"a 101-character label", optionsDocument(1, QStringLiteral("a"), QString(101, u'x')), false},
        {"a 100-character label", optionsDocument(1, QStringLiteral("a"), QString(100, u'x')), true},
        {"an empty label", optionsDocument(1, QStringLiteral("a"), QString()), false},
        {"duplicate ids", R"({"version": 1, "models": [{"id": "a", "label": "A"}, {"id": "a", "label": "B"}]})", false},
        {"a missing label", R"({"version": 1, "models": [{"id": "a"}]})", false},
        {"a label of the wrong type", R"({"version": 1, "models": [{"id": "a", "label": 5}]})", false},
        {"not JSON", "{", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(storyChatOptions(row.json).has_value(), row.valid);
    }
}

TEST(StoryChatOptionsTest, WorkspaceSectionThenTheBundledFile)
{
    const auto bundled = offeredStoryChatOptions(std::nullopt);
    // Asserted because the next line dereferences it.
    ASSERT_TRUE(bundled);
    EXPECT_TRUE(bundled->isValid());

    WorkspaceConfiguration workspace;
    // A workspace without its own section is treated like no workspace at all.
    EXPECT_EQ(offeredStoryChatOptions(workspace), bundled);
    workspace.storyChat = StoryChatOptionsConfiguration{1, {{QStringLiteral("own"), QStringLiteral("Own")}}};
    EXPECT_EQ(offeredStoryChatOptions(workspace), workspace.storyChat);

    QTemporaryDir folder;
    const QString broken = folder.filePath(QStringLiteral("options.json"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(optionsDocument(1, QStringLiteral("a b"), QStringLiteral("A")));
    // Closing flushes the buffered text, so that the reader below finds the whole document.
    file.close();
    // A file that is invalid or missing gives no menu. It does not fall back to the bundled one.
    EXPECT_FALSE(offeredStoryChatOptions(std::nullopt, broken));
    EXPECT_FALSE(offeredStoryChatOptions(std::nullopt, folder.filePath(QStringLiteral("missing.json"))));
}

} // namespace
} // namespace tessary
