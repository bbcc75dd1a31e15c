// The software updates' pure parts: the build values, the feed reader and the choice of the version to offer, and
// the package check with keys and signatures made here with OpenSSL.
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/settings/SignedFeedUpdater.h"
#include "Tessary/settings/UpdateFeed.h"
#include "Tessary/settings/UpdateSignature.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <memory>

namespace tessary {
namespace {

// An Ed25519 key made for the test: its raw public key and a signer.
class TestKey {
public:
    // Each object generates a fresh random key, so two of them stand for two different signers.
    // The key pointer has to be null beforehand, as keygen allocates the key only then.
    TestKey()
    {
        EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &m_key);
        EVP_PKEY_CTX_free(context);
    }
    // The object owns its key and frees it once, so hand it on by reference and do not copy it.
    ~TestKey() { EVP_PKEY_free(m_key); }

    [[nodiscard]] QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        // Goes in as the room in the buffer and comes back as the bytes written; a raw Ed25519
        // public key has 32.
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char *>(raw.data()), &size);
        return raw;
    }
    [[nodiscard]] QByteArray sign(const QByteArray &data) const
    {
        // An Ed25519 signature is 64 bytes long, whatever the size of the data.
        QByteArray signature(64, '\0');
        size_t size = 64;
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        // The digest argument has to be null, because Ed25519 does its own hashing. For the same
        // reason the data is signed in one call and not fed in pieces.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &size,
            reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(context);
        return signature;
    }

private:
    EVP_PKEY *m_key = nullptr;
};

// A key that is valid by its length only: 32 bytes become 44 Base64 characters, the last one
// padding. The tests using it verify no signature.
QString keyText()
{
    return QString::fromLatin1(QByteArray(32, '\x5a').toBase64());
}

TEST(UpdateFeed, TheBuildValuesMustBeAThirtyTwoByteKeyAndAnHTTPSFeedWithAHost)
{
    const QString key = keyText();
    // The cases below cut and extend this text by position, so their labels are true only if it
    // has 44 characters.
    ASSERT_EQ(key.size(), 44);
    // The second table reuses this type and keeps a feed address in the key field.
    struct Case {
        const char *label;
        QString key;
        bool usable;
    };
    // Counting characters is not enough. 44 letters without padding decode to 33 bytes, while 42
    // letters and two padding signs give 30 bytes from ten full groups and one more from the last,
    // 31 in all. Both must be refused although the text has the right length.
    const Case keys[] = {
        {"44 characters, 32 bytes", key, true},
        {"blanks and a line break around it", QStringLiteral("  ") + key + QStringLiteral("\n"), true},
        {"43 characters", key.left(43), false},
        {"45 characters", key + QLatin1Char('A'), false},
        {"a character outside Base64", key.left(10) + QLatin1Char('*') + key.mid(11), false},
        {"44 characters, 33 bytes", QString(44, QLatin1Char('A')), false},
        {"44 characters, 31 bytes", QString(42, QLatin1Char('A')) + QStringLiteral("=="), false},
        {"empty", QString(), false},
    };
    for (const Case &c : keys) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(updaterPublicKey(c.key).has_value(), c.usable);
        // The feed address is a good one throughout this loop, so the key alone decides.
        EXPECT_EQ(updaterKeysValid({c.key, QStringLiteral("https://updates.example/appcast.xml")}), c.usable);
    }
    // Now the key stays good and the address varies. The scheme is compared without regard to
    // case, and an https address still needs a host.
    const Case feeds[] = {
        {"https", QStringLiteral("https://updates.example/appcast.xml"), true},
        {"https in capitals", QStringLiteral("HTTPS://updates.example/appcast.xml"), true},
        {"http", QStringLiteral("http://updates.example/appcast.xml"), false},
        {"no host", QStringLiteral("https:///appcast.xml"), false},
        {"a file", QStringLiteral("file:///tmp/appcast.xml"), false},
        {"empty", QString(), false},
    };
    for (const Case &c : feeds) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(updaterKeysValid({key, c.key}), c.usable);
        SignedFeedUpdater::Services services;
        services.values = {key, c.key};
        // Supplied in every case, so a null updater can only come from the values. Creation must
        // refuse exactly what updaterKeysValid refuses.
        services.makeNetworkAccess = [](QObject *parent) { return new QNetworkAccessManager(parent); };
        EXPECT_EQ(SignedFeedUpdater::create(std::move(services)) != nullptr, c.usable);
    }
}

TEST(UpdateFeed, TheFeedFollowsTheSiteDomainInUse)
{
    MemoryDefaults defaults;
    SiteDomain site(defaults, {QStringLiteral("vemaris.test"), QStringLiteral("vemaris.regional.test")});
    // Makes a new updater for each call, so each address is rewritten under the domain in use at
    // that moment. The result is dereferenced unchecked, so pass only usable https addresses. The
    // URL is returned by value because the updater is gone when the call ends.
    const auto feedOf = [&site](const char *address) {
        SignedFeedUpdater::Services services;
        services.values = {keyText(), QString::fromLatin1(address)};
        services.makeNetworkAccess = [](QObject *parent) { return new QNetworkAccessManager(parent); };
        services.rewriteFeed = [&site](const QUrl &url) { return site.rewrite(url); };
        return SignedFeedUpdater::create(std::move(services))->feedURL();
    };
    // No domain has been set yet, so the first of the two applies, and the www prefix is dropped
    // on the way.
    EXPECT_EQ(feedOf("https://www.vemaris.test/updates/appcast.xml"),
        QUrl(QStringLiteral("https://vemaris.test/updates/appcast.xml")));
    // From here on an address on the first domain moves to the second, with its path unchanged.
    site.set(QStringLiteral("vemaris.regional.test"));
    EXPECT_EQ(feedOf("https://vemaris.test/updates/appcast.xml"),
        QUrl(QStringLiteral("https://vemaris.regional.test/updates/appcast.xml")));
    // A host outside the site's own domains is left alone, even with another domain chosen.
    EXPECT_EQ(feedOf("https://updates.example/appcast.xml"), QUrl(QStringLiteral("https://updates.example/appcast.xml")));
}

// Wraps items in a complete document and declares the namespace behind the update prefix, which
// the items rely on. The text starts right at the XML declaration, since nothing may stand before
// it. Items are inserted unescaped and must be well-formed themselves.
QByteArray feed(const QByteArray &items)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:update="https://vemaris.com/xml-namespaces/update"><channel><title>Vemaris</title>)"
        + items + "</channel></rss>";
}

// The build also goes into the title and the file name. The default signature only has to be
// present, as choosing a version does not verify it; null leaves the attribute out altogether.
QByteArray item(const char *build, const char *signature = "c2ln")
{
    const QByteArray signatureAttribute =
        signature ? QByteArray(" update:edSignature=\"") + signature + "\"" : QByteArray();
    return QByteArray("<item><title>Build ") + build + "</title><update:version>" + build
        + "</update:version><enclosure url=\"https://updates.example/vemaris_" + build + ".deb\" length=\"10\""
        + signatureAttribute + "/></item>";
}

TEST(UpdateFeed, TheNewestNewerSignedBuildIsOffered)
{
    struct Case {
        const char *label;
        QByteArray items;
        const char *ours;
        const char *offered; // none: up to date
    };
    // As text, 9 would beat 10 and 1.9 would beat 1.10, so these cases fail unless each dotted
    // part is compared as a number. Missing parts count as zero: 2.0 equals 2, and so it is not
    // offered to build 2.
    const Case cases[] = {
        {"newest of several newer", item("2") + item("10") + item("9"), "1", "10"},
        {"equal is up to date", item("1") + item("0"), "1", nullptr},
        {"older only is up to date", item("3"), "4", nullptr},
        {"dotted builds compare as numbers", item("1.9") + item("1.10"), "1.2", "1.10"},
        {"a trailing zero changes nothing", item("2.0"), "2", nullptr},
        {"an older unsigned item does not matter", item("0", nullptr) + item("5"), "1", "5"},
        {"no items", QByteArray(), "1", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<AppcastItem> chosen = chooseUpdate(parseAppcast(feed(c.items)), QString::fromLatin1(c.ours));
        ASSERT_EQ(chosen.has_value(), c.offered != nullptr);
        if (chosen)
            EXPECT_EQ(chosen->build, QString::fromLatin1(c.offered));
    }
    // The signed build 2 is newer than ours, but it is no fallback: when the newest build, 3,
    // lacks a signature, the choice throws and does not quietly offer 2.
    try {
        (void)chooseUpdate(parseAppcast(feed(item("2") + item("3", nullptr))), QStringLiteral("1"));
        FAIL() << "an unsigned newest item was offered";
    } catch (const UpdateError &error) {
        EXPECT_EQ(error.errorCase(), UpdateError::Case::unsignedUpdate);
    }
}

TEST(UpdateFeed, AnItemIsReadWithPlainTextNotesAndBadDocumentsAreRefused)
{
    // CDATA hands the notes to the reader as plain characters, so their tags and the &amp; are
    // still HTML at that point and have to be resolved by the conversion to plain text.
    const QByteArray xml = feed(R"(<item><title>Version 1.3</title>
        <update:version>3</update:version><update:shortVersionString>1.3.0</update:shortVersionString>
        <update:minimumSystemVersion>12</update:minimumSystemVersion>
        <update:releaseNotesLink>https://updates.example/notes/1.3.html</update:releaseNotesLink>
        <description><![CDATA[<h2>New</h2><ul><li>Faster &amp; <b>safer</b></li><li>Fixes</li></ul><img src="https://tracker.example/p.png"><script>alert(1)</script>]]></description>
        <enclosure url="https://updates.example/files/vemaris_1.3.0_amd64.deb" length="49152"
            type="application/vnd.debian.binary-package" update:edSignature="AAEC"/></item>)");
    const std::vector<AppcastItem> items = parseAppcast(xml);
    ASSERT_EQ(items.size(), 1u);
    const AppcastItem &read = items.front();
    EXPECT_EQ(read.build, QStringLiteral("3"));
    EXPECT_EQ(read.shortVersion, QStringLiteral("1.3.0"));
    EXPECT_EQ(read.length, 49152);
    // The length is given because the first byte is zero; without it the expected array would end
    // there and be empty.
    EXPECT_EQ(read.signature, QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(read.minimumSystemVersion, QStringLiteral("12"));
    EXPECT_EQ(read.releaseNotesURL, QUrl(QStringLiteral("https://updates.example/notes/1.3.html")));
    // Headings and list items become lines of their own, with a bullet for the latter. Inline tags
    // go but their text stays, while the picture and the script leave nothing behind, not even the
    // script's code.
    EXPECT_EQ(read.releaseNotes, QStringLiteral("New\n• Faster & safer\n• Fixes"));
    EXPECT_EQ(packageFileName(read), QStringLiteral("vemaris_1.3.0_amd64.deb"));

    // A well-formed page that is no feed, a truncated feed, one declaring an external entity and
    // an empty document must all throw. That differs from a proper feed without items, which
    // simply means up to date.
    const QByteArray refused[] = {
        "<html><body>not a feed</body></html>",
        "<rss><channel><item>", // cut short
        R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY x SYSTEM "file:///etc/passwd">]><rss><channel>&x;</channel></rss>)",
        "",
    };
    for (const QByteArray &document : refused) {
        SCOPED_TRACE(document.toStdString());
        EXPECT_THROW((void)parseAppcast(document), UpdateError);
    }
}

TEST(UpdateFeed, ASavedPackageTakesAFreeNameWithoutPathParts)
{
    QTemporaryDir folder;
    AppcastItem offered;
    offered.shortVersion = QStringLiteral("1.3.0");
    offered.packageURL = QUrl(QStringLiteral("https://updates.example/files/vemaris_1.3.0_amd64.deb"));
    const QString first = freeFilePath(folder.path(), packageFileName(offered));
    EXPECT_EQ(first, folder.filePath(QStringLiteral("vemaris_1.3.0_amd64.deb")));
    // Creates an empty file so that the name is taken. The number then goes before the last suffix
    // only, giving "1.3.0_amd64 (2).deb", so the file keeps its type.
    QFile(first).open(QIODevice::WriteOnly);
    EXPECT_EQ(freeFilePath(folder.path(), packageFileName(offered)), folder.filePath(QStringLiteral("vemaris_1.3.0_amd64 (2).deb")));
    // The encoded slashes decode to "../../.bashrc", which would lead out of the folder and name a
    // hidden file. Only the two properties that matter are checked, not the exact replacement
    // name.
    offered.packageURL = QUrl(QStringLiteral("https://updates.example/files/..%2F..%2F.bashrc"));
    EXPECT_FALSE(packageFileName(offered).contains(QLatin1Char('/')));
    EXPECT_FALSE(packageFileName(offered).startsWith(QLatin1Char('.')));
    // With no file name in the address, the name is built from the short version.
    offered.packageURL = QUrl(QStringLiteral("https://updates.example/"));
    EXPECT_EQ(packageFileName(offered), QStringLiteral("Vemaris-1.3.0.update"));
}

TEST(UpdateFeed, OnlyAPackageOfTheAnnouncedSizeSignedByTheKeyIsKept)
{
    const TestKey key;
    const TestKey otherKey;
    const QByteArray package(4096, 'p');
    QByteArray flipped = package;
    // Only one byte changes and the size stays 4096, so the length check passes and the signature
    // has to catch it.
    flipped[100] = 'q';
    struct Case {
        const char *label;
        QByteArray bytes;
        qint64 length;
        QByteArray signature;
        std::optional<UpdateError::Case> refusal;
    };
    // The short package carries a valid signature over its own 4095 bytes, so only the announced
    // 4096 can give it away, and the refusal must be wrongLength. An empty signature counts as a
    // bad one.
    const Case cases[] = {
        {"signed by the key", package, package.size(), key.sign(package), std::nullopt},
        {"one byte flipped", flipped, package.size(), key.sign(package), UpdateError::Case::badSignature},
        {"signed by another key", package, package.size(), otherKey.sign(package), UpdateError::Case::badSignature},
        {"a byte short of the announced size", package.left(4095), package.size(), key.sign(package.left(4095)),
            UpdateError::Case::wrongLength},
        {"no signature", package, package.size(), QByteArray(), UpdateError::Case::badSignature},
    };
    QTemporaryDir folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = folder.filePath(QStringLiteral("package.part"));
        QFile file(path);
        // All cases share one path, and an accepted package is still there when the next case
        // begins, so the file is emptied first.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        // Closing writes out the buffered bytes; the check opens the file by its path and must
        // find all of them.
        file.close();
        AppcastItem offered;
        offered.length = c.length;
        offered.signature = c.signature;
        std::optional<UpdateError::Case> refusal;
        try {
            // Success is silent and refusal is an exception, so an untouched optional means the
            // package was accepted.
            verifyUpdatePackage(path, offered, key.publicKey());
        } catch (const UpdateError &error) {
            refusal = error.errorCase();
        }
        EXPECT_EQ(refusal, c.refusal);
        // The check itself removes a refused file, while an accepted one stays where it was.
        EXPECT_EQ(QFile::exists(path), !c.refusal.has_value());
    }
    // The signature and the data belong together here, so the key's 31 bytes are the reason for
    // the refusal, which comes as false and not as an exception.
    EXPECT_FALSE(verifyEd25519(QByteArray(31, 'k'), key.sign(package), package)); // a key of the wrong size
}

} // namespace
} // namespace tessary
