// The test-server override without a server: which variables name a test server, and nothing changes without one.
#include "ConnectionsTestSupport.h"

#include "Tessary/model/ProviderStatus.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace tessary;
using namespace tessary::test;

namespace {


} // namespace

// Each row hands the reader its variables through a lookup function, so the process environment
// plays no part. A refused row must give nullopt as a whole, not an override with some fields
// blank.
TEST(TestServiceOverride, VariablesGiveTheTestServerOnlyWhenEveryPieceIsSound)
{
    QTemporaryDir folder;
    const QString keyPath = folder.filePath(QStringLiteral("key"));
    const QString emptyPath = folder.filePath(QStringLiteral("empty"));
    {
        // The inner block ends the life of both files, which flushes and closes them before the
        // reader opens them by path.
        QFile key(keyPath);
        ASSERT_TRUE(key.open(QIODevice::WriteOnly));
        // The white space around the key is deliberate: the rows expect exactly "secret-key", so
        // the reader has to trim what it reads.
        key.write("  secret-key\n");
        QFile empty(emptyPath);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.write(" \n");
    }
    struct Case {
        const char *what;
        std::map<QString, QString> variables;
        std::optional<TestServiceOverride> expected;
    };
    const QUrl local(QStringLiteral("http://127.0.0.1:4000/mcp"));
    const std::vector<Case> cases = {
        {"endpoint alone", {{"VEMARIS_QA_ENDPOINT", local.toString()}}, std::nullopt},
        {"both, default name", {{"VEMARIS_QA_ENDPOINT", local.toString()}, {"VEMARIS_QA_KEY_FILE", keyPath}},
            TestServiceOverride{local, QStringLiteral("secret-key"), QStringLiteral("Vemaris (local)")}},
        {"named", {{"VEMARIS_QA_ENDPOINT", local.toString()}, {"VEMARIS_QA_KEY_FILE", keyPath}, {"VEMARIS_QA_NAME", "QA"}},
            TestServiceOverride{local, QStringLiteral("secret-key"), QStringLiteral("QA")}},
        {"plain http to a remote host", {{"VEMARIS_QA_ENDPOINT", "http://qa.example.com/mcp"}, {"VEMARIS_QA_KEY_FILE", keyPath}}, std::nullopt},
        {"missing key file", {{"VEMARIS_QA_ENDPOINT", local.toString()}, {"VEMARIS_QA_KEY_FILE", folder.filePath("none")}}, std::nullopt},
        {"blank key file", {{"VEMARIS_QA_ENDPOINT", local.toString()}, {"VEMARIS_QA_KEY_FILE", emptyPath}}, std::nullopt},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const auto read = readTestServiceOverride([&](const char *name) -> std::optional<QString> {
            // A name the row leaves out gives nullopt, as an unset variable would, which is not
            // the same as an empty string.
            const auto found = testCase.variables.find(QString::fromLatin1(name));
            return found == testCase.variables.end() ? std::nullopt : std::optional(found->second);
        });
        EXPECT_EQ(read, testCase.expected);
    }
}

TEST(TestServiceOverride, MissingVariablesLeaveTheProvidersAlone)
{
    ConnectionsFixture fixture(configuration("1", {managedProvider(kManagedA, "Studio")}));
    fixture.features.qaOverride->environmentVariable = [](const char *name) -> std::optional<QString> {
        // The QByteArray makes this a comparison of text; two const char pointers would be
        // compared by address. Only the endpoint is answered, so the key file counts as unset and
        // applying must change nothing.
        if (QByteArray(name) == "VEMARIS_QA_ENDPOINT")
            return QStringLiteral("http://127.0.0.1:9/mcp");
        return std::nullopt;
    };
    const auto before = fixture.model->providers();
    run(fixture.features.qaOverride->applyTestServiceOverride());
    EXPECT_EQ(fixture.model->providers(), before);
    EXPECT_TRUE(fixture.model->connectionStatus().empty());
}
