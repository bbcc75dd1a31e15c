/*
 * Checks how revision strings are ordered, how a client identity is built and sent, and which
 * local copy of the configuration gets loaded. The local tests write a cache file and a built-in
 * file into a temporary folder and load through a bundle that points at both. A copy has to be
 * readable and valid before its revision counts; only then does the comparison of revisions pick
 * the winner. The last test leaves the temporary folder aside and compares the application's own
 * built-in copy with the file in the source tree.
 */
#include "Tessary/config/RemoteConfigurationStore.h"
#include "tests/config/ConfigurationFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

namespace {

// Runs of digits compare as numbers and other characters by their code: "2.10" beats "2.9" because
// 10 is above 9, while "B" sorts before "a". Leading zeros do not count, so "007" equals "7". The
// last pair is too long for a 64-bit integer, so the runs cannot simply be converted to one.
TEST(RevisionComparison, DigitRunsCompareByValue)
{
    const struct {
        const char *left;
        const char *right;
        int expected;
    } cases[] = {
        {"10", "9", 1}, {"2.10", "2.9", 1}, {"r2", "r10", -1}, {"42", "42", 0}, {"007", "7", 0}, {"a", "b", -1},
        {"B", "a", -1}, {"1.0", "1.0.1", -1}, {"2026.12.1", "2026.9.30", 1}, {"", "1", -1}, {"x10y2", "x10y10", -1},
        {"99999999999999999999999", "100000000000000000000000", -1},
    };
    for (const auto &c : cases) {
        const QString left = QString::fromLatin1(c.left);
        const QString right = QString::fromLatin1(c.right);
        EXPECT_EQ(compareRevisions(left, right), c.expected) << c.left << " vs " << c.right;
        // Swapping the sides has to flip the sign, and 0 has to stay 0; otherwise the choice
        // between two copies would depend on the argument order.
        EXPECT_EQ(compareRevisions(right, left), -c.expected) << c.right << " vs " << c.left;
    }
}

// An empty version or build becomes "0" and a missing schema becomes 1. Schemas are held between 1
// and 32: 0 and -4 give 1, and 40 gives 32.
TEST(ClientIdentity, DefaultsAndClamping)
{
    const struct {
        const char *version;
        const char *build;
        std::optional<qint64> schema;
        const char *userAgent;
    } cases[] = {
        {"2.4.1", "118", 1, "Vemaris/2.4.1 (Linux; build 118; config-v1)"},
        {"", "", std::nullopt, "Vemaris/0 (Linux; build 0; config-v1)"},
        {"1", "2", 0, "Vemaris/1 (Linux; build 2; config-v1)"},
        {"1", "2", -4, "Vemaris/1 (Linux; build 2; config-v1)"},
        {"1", "2", 40, "Vemaris/1 (Linux; build 2; config-v32)"},
    };
    for (const auto &c : cases) {
        const auto identity = ConfigurationClientIdentity::make(QString::fromLatin1(c.version), QString::fromLatin1(c.build), c.schema);
        EXPECT_EQ(identity.userAgent(), QString::fromLatin1(c.userAgent));
    }
    const ConfigurationBundle bundle(ConfigurationClientIdentity::make(QStringLiteral("1"), QStringLiteral("1"), 40), QStringLiteral("/r"),
        QStringLiteral("/s"));
    // File names use the clamped schema, so 40 turns into v32 here just as it does in the user
    // agent.
    EXPECT_EQ(bundle.cacheFilePath(), QStringLiteral("/s/remote-config-v32.json"));
    EXPECT_EQ(bundle.bundledFilePath(), QStringLiteral("/r/tessary-config-v32.json"));
}

TEST(ClientIdentity, RequestCarriesTheIdentity)
{
    const auto identity = ConfigurationClientIdentity::make(QStringLiteral("2.4.1"), QStringLiteral("118"), 1);
    const auto request = RemoteConfigurationStore::makeRequest(QUrl(QStringLiteral("https://vemaris.com/config")), identity);
    // Comparing the whole list fixes the order of the headers and also fails when an extra one is
    // added.
    EXPECT_EQ(request.rawHeaderList(), (QList<QByteArray>{"Accept", "User-Agent", "X-Tessary-App-Version", "X-Tessary-App-Build",
                                           "X-Tessary-Platform", "X-Tessary-Config-Schema"}));
    EXPECT_EQ(request.rawHeader("Accept"), "application/json");
    EXPECT_EQ(request.rawHeader("User-Agent"), "Vemaris/2.4.1 (Linux; build 118; config-v1)");
    EXPECT_EQ(request.rawHeader("X-Tessary-Platform"), "Linux");
    EXPECT_EQ(request.rawHeader("X-Tessary-Config-Schema"), "1");
    // Qt counts this timeout in milliseconds, so it is one minute.
    EXPECT_EQ(request.transferTimeout(), 60000);
}

// A resource folder and a support folder in a temporary directory, for the local copies.
class LocalCopies : public testing::Test {
protected:
    // Both folders have to exist before write() runs, since opening a file does not create its
    // parent folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("resources"));
        QDir(m_root.path()).mkpath(QStringLiteral("support"));
    }

    [[nodiscard]] ConfigurationBundle bundle() const
    {
        return ConfigurationBundle(ConfigurationClientIdentity::make(QStringLiteral("1.0"), QStringLiteral("1"), 1),
            m_root.filePath(QStringLiteral("resources")), m_root.filePath(QStringLiteral("support")));
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // A failed assertion leaves only this helper; the test that called it carries on and is
        // still marked as failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // With another schema only the number changes; the rest keeps the shape of the minimal
    // document, so a refusal comes from the version alone.
    static QByteArray document(const QString &revision, qint64 schema = 1)
    {
        auto d = withValue(minimalDocument(), QStringLiteral("revision"), revision);
        return withValue(d, QStringLiteral("schemaVersion"), schema).serialized();
    }

    // Spaces after a JSON document are insignificant, so the size grows while the content stays
    // the same. The size must not be smaller than the document.
    static QByteArray padded(const QByteArray &bytes, qint64 size)
    {
        return bytes + QByteArray(size - bytes.size(), ' ');
    }

    void writeCache(const QByteArray &bytes) { write(bundle().cacheFilePath(), bytes); }
    void writeBuiltIn(const QByteArray &bytes) { write(bundle().bundledFilePath(), bytes); }

    QTemporaryDir m_root;
};

using Source = RemoteConfigurationStore::Snapshot::Source;

TEST_F(LocalCopies, BuiltInCopyWithoutCache)
{
    writeBuiltIn(document(QStringLiteral("41")));
    const auto before = QDateTime::currentDateTimeUtc();
    const auto snapshot = RemoteConfigurationStore::loadLocal(bundle());
    EXPECT_EQ(snapshot.source, Source::bundled);
    EXPECT_EQ(snapshot.configuration.revision, QStringLiteral("41"));
    EXPECT_GE(snapshot.loadedAt, before);
}

// A copy without a value means that no file is written, which differs from an empty file. The
// revision is not looked at when no source is expected.
struct PrecedenceCase {
    const char *name;
    std::optional<QByteArray> cache;
    std::optional<QByteArray> builtIn;
    std::optional<Source> source; // none: missingBundledConfiguration
    const char *revision;
};

TEST_F(LocalCopies, PrecedenceMatrix)
{
    // The first text is cut off and fails to parse; the second parses, but its empty revision
    // fails validation. Both have to be passed over in the same way.
    const QByteArray broken = "{\"schemaVersion\": 1";
    const QByteArray invalid = withValue(minimalDocument(), QStringLiteral("revision"), "").serialized();
    const qint64 limit = RemoteConfigurationStore::kMaximumDocumentBytes;
    const PrecedenceCase cases[] = {
        {"newer cache wins", document(QStringLiteral("42")), document(QStringLiteral("41")), Source::cache, "42"},
        {"newer built-in copy wins", document(QStringLiteral("9")), document(QStringLiteral("10")), Source::bundled, "10"},
        {"equal revisions keep the cache", document(QStringLiteral("r7")), document(QStringLiteral("r7")), Source::cache, "r7"},
        {"cache of another schema is passed over", document(QStringLiteral("99"), 2), document(QStringLiteral("1")), Source::bundled, "1"},
        {"cache of 2 MiB is read", padded(document(QStringLiteral("99")), limit), document(QStringLiteral("1")), Source::cache, "99"},
        {"cache of 2 MiB and a byte is passed over", padded(document(QStringLiteral("99")), limit + 1), document(QStringLiteral("1")),
            Source::bundled, "1"},
        {"broken cache is passed over", broken, document(QStringLiteral("1")), Source::bundled, "1"},
        {"valid cache and invalid built-in copy", document(QStringLiteral("3")), invalid, Source::cache, "3"},
        {"valid cache and no built-in copy", document(QStringLiteral("3")), std::nullopt, Source::cache, "3"},
        {"invalid cache and no built-in copy", invalid, std::nullopt, std::nullopt, ""},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const auto &c : cases) {
        // Files of the previous case have to go first, or a row without a cache would still find
        // the old one.
        QFile::remove(bundle().cacheFilePath());
        QFile::remove(bundle().bundledFilePath());
        if (c.cache)
            writeCache(*c.cache);
        if (c.builtIn)
            writeBuiltIn(*c.builtIn);
        if (!c.source) {
            try {
                (void)RemoteConfigurationStore::loadLocal(bundle());
                ADD_FAILURE() << c.name << ": loaded";
            } catch (const RemoteConfigurationError &error) {
                EXPECT_EQ(error.errorCase(), RemoteConfigurationError::Case::missingBundledConfiguration) << c.name;
            }
            continue;
        }
        const auto snapshot = RemoteConfigurationStore::loadLocal(bundle());
        EXPECT_EQ(snapshot.source, *c.source) << c.name;
        EXPECT_EQ(snapshot.configuration.revision, QString::fromLatin1(c.revision)) << c.name;
        // A cached copy is dated by its file's modification time, not by the moment of loading, so
        // its age survives a restart.
        if (snapshot.source == Source::cache) {
            EXPECT_EQ(snapshot.loadedAt, QFileInfo(bundle().cacheFilePath()).lastModified().toUTC()) << c.name;
        }
    }
}

TEST_F(LocalCopies, BundledConfigurationPassesErrorsOn)
{
    // Where loadLocal passes over an unusable copy, this call reports the reason: a missing file,
    // broken JSON and a foreign schema each surface as their own error.
    EXPECT_THROW((void)RemoteConfigurationStore::bundledConfiguration(bundle()), RemoteConfigurationError);
    writeBuiltIn("{\"schemaVersion\": 1");
    EXPECT_THROW((void)RemoteConfigurationStore::bundledConfiguration(bundle()), ConfigurationDecodingError);
    writeBuiltIn(document(QStringLiteral("5"), 2));
    try {
        (void)RemoteConfigurationStore::bundledConfiguration(bundle());
        ADD_FAILURE() << "accepted";
    } catch (const RemoteConfigurationError &error) {
        EXPECT_EQ(error, RemoteConfigurationError::unsupportedSchema(2));
    }
    // No size limit here.
    writeBuiltIn(padded(document(QStringLiteral("5")), RemoteConfigurationStore::kMaximumDocumentBytes + 10));
    EXPECT_EQ(RemoteConfigurationStore::bundledConfiguration(bundle()).revision, QStringLiteral("5"));
}

TEST(ShippedConfiguration, BuiltInCopyDecodesAndValidates)
{
    const auto main = ConfigurationBundle::main();
    ASSERT_TRUE(QFileInfo::exists(main.bundledFilePath())) << main.bundledFilePath().toStdString();
    const auto configuration = RemoteConfigurationStore::bundledConfiguration(main);
    EXPECT_NO_THROW(configuration.validate(main.identity().schemaVersion));
    EXPECT_FALSE(configuration.providers.empty());
    EXPECT_EQ(configuration.providers.front().endpoint.url.host(), QStringLiteral("vemaris.com"));
    // The shipped copy on disk is the same one the resources carry.
    QFile source(sourcePath(QStringLiteral("Resources/tessary-config-v1.json")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The comparison is between decoded values, so a difference in spacing or member order alone
    // does not fail it.
    EXPECT_EQ(TessaryRemoteConfiguration::decode(source.readAll()), configuration);
    EXPECT_EQ(TessaryRemoteConfiguration::fromJSON(configuration.toJSON()), configuration);
}

} // namespace
