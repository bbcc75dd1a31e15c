// An asset's link is the URL it was made from or read as: the same members, the same written text, and equal to
// another link exactly when the URLs are, whether it keeps a QUrl or only its text.
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/mcp/JSONMembers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessary;

namespace {

// Texts as stored links hold them: plain ones, others that QUrl writes otherwise than given, and texts the strict
// reading refuses.
const QStringList &linkTexts()
{
    // Built once on the first call and shared by reference. Spellings of one address sit side by
    // side on purpose: ":00443" and ":443" both parse to port 443, so they are equal URLs from
    // different texts. Taking out such neighbours lowers the count the equality test ends on.
    static const QStringList texts{
        QStringLiteral("https://cdn.example.com/media/gen_0f3a.mp4"),
        QStringLiteral("https://cdn.example.com/t/gen_0f3a.jpg?w=320&h=180"),
        QStringLiteral("HTTPS://CDN.Example.COM/Media/A.MP4"),
        QStringLiteral("https://cdn.example.com/Media/A.MP4"),
        QStringLiteral("https://cdn.example.com:00443/a"),
        QStringLiteral("https://cdn.example.com:443/a"),
        QStringLiteral("http://0x7f.1/a"),
        QStringLiteral("http://127.0.0.1/a"),
        QStringLiteral("https://xn--bcher-kva.example/a"),
        QStringLiteral("https://b\u00fccher.example/a"),
        QStringLiteral("https://xn--bcher-kva.de/a"),
        QStringLiteral("https://\u0441\u0430\u0439\u0442.\u0440\u0444/a"),
        QStringLiteral("https://host/%41%2f?x=%3D"),
        QStringLiteral("https://host/A%2f?x=%3D"),
        QStringLiteral("https://host/\u00e4.png"),
        QStringLiteral("https://host/%C3%A4.png"),
        QStringLiteral("https://user:pw@cdn.example.com:8443/a?x=1#f"),
        QStringLiteral("https://[::1]:8080/a?x=1"),
        QStringLiteral("https://[fe80::1%25eth0]/a"),
        QStringLiteral("https://cdn.example.com/a?"),
        QStringLiteral("https://cdn.example.com/a#"),
        QStringLiteral("https://cdn.example.com"),
        QStringLiteral("file:///tmp/clip.mp4"),
        QStringLiteral("file:/tmp/clip.mp4"),
        QStringLiteral("FILE:///tmp/clip.mp4"),
        QStringLiteral("file://server/share/clip.mp4"),
        QStringLiteral("file:///tmp/a%20b%23c.mp4"),
        QStringLiteral("file://"),
        QStringLiteral("file:"),
        QStringLiteral("mailto:someone@example.com"),
        QStringLiteral("data:text/plain,hi"),
        QStringLiteral("/relative/path.png"),
        QStringLiteral("relative.png"),
        QStringLiteral("//host/x.png"),
        // Refused by the strict reading.
        QStringLiteral("https://host/a b"),
        QStringLiteral("https://cdn..example.com/a"),
        QStringLiteral("https://host/%zz"),
        QStringLiteral("a:b/c:d"),
    };
    return texts;
}

// URLs the program makes itself, some of which no strict reading gives.
std::vector<QUrl> madeURLs()
{
    // The same text with a blank in it comes in both parsing modes: the tolerant one encodes the
    // blank as %20 and gives a valid URL, the strict one gives an invalid URL. fromLocalFile takes
    // '#', '?' and '%' as characters of the path, where parsing a string would start a fragment or
    // a query at the first two.
    return {
        QUrl(),
        QUrl::fromLocalFile(QStringLiteral("/home/me/My clip [final] #2 \u00e9?.mp4")),
        QUrl::fromLocalFile(QStringLiteral("/tmp/clip.mp4")),
        QUrl(QStringLiteral("https://host/a b")),
        QUrl(QStringLiteral("https://host/a b"), QUrl::StrictMode),
        QUrl(QStringLiteral("https://other/a b"), QUrl::StrictMode),
        QUrl(QStringLiteral("https://host/%7e")),
        QUrl(QStringLiteral("https://host/~")),
    };
}

// One row of the table: `url` is the plain QUrl that gives every expected value, and each of
// `links` has to behave like it.
struct Case {
    QString name;
    QUrl url;
    std::vector<AssetLink> links; // every way the program makes a link of `url`
};

std::vector<Case> cases()
{
    std::vector<Case> result;
    for (const QString &text : linkTexts()) {
        // Strict mode leaves a malformed text as an invalid QUrl instead of repairing it, so
        // refused texts still stay in the table, as invalid URLs.
        const QUrl url(text, QUrl::StrictMode);
        Case one{text, url, {AssetLink(url)}};
        // Only a text that parseURL accepts may go through the two text-based makers, so such a
        // row has three links and a refused one has just the link made from the QUrl.
        if (json::parseURL(text)) {
            one.links.push_back(AssetLink::fromStrictRead(url, text));
            // Given the URL's written form, not the raw text, so for a text that QUrl writes
            // otherwise this link and the one above start from different strings and still have to
            // agree.
            one.links.push_back(AssetLink::fromCheckedText(json::urlText(url)));
        }
        result.push_back(std::move(one));
    }
    // Made URLs have no source text, hence a single link. An invalid or empty one prints as
    // nothing, so several of these rows are named just "made ".
    for (const QUrl &url : madeURLs())
        result.push_back(Case{QStringLiteral("made ") + url.toString(), url, {AssetLink(url)}});
    return result;
}

TEST(AssetLink, IsTheURLItWasMadeFromOrReadAs)
{
    for (const Case &one : cases()) {
        const QUrl &url = one.url;
        for (const AssetLink &link : one.links) {
            // The trace names the row, not which of its links failed.
            SCOPED_TRACE(one.name.toStdString());
            EXPECT_EQ(link.url(), url);
            EXPECT_EQ(QUrl(link), url);
            EXPECT_TRUE(link == url);
            EXPECT_EQ(link.text(), json::urlText(url));
            // Compared besides operator== because equality of URLs is judged on their parts, while
            // this checks the characters that come out.
            EXPECT_EQ(link.url().toString(QUrl::FullyEncoded), url.toString(QUrl::FullyEncoded));
            EXPECT_EQ(link.isEmpty(), url.isEmpty());
            EXPECT_EQ(link.isValid(), url.isValid());
            EXPECT_EQ(link.isLocalFile(), url.isLocalFile());
            EXPECT_EQ(link.scheme(), url.scheme());
            EXPECT_EQ(link.host(), url.host());
            // Asked for both ways since a host with non-ASCII letters can read differently decoded
            // and encoded.
            EXPECT_EQ(link.host(QUrl::FullyEncoded), url.host(QUrl::FullyEncoded));
            EXPECT_EQ(link.path(), url.path());
            EXPECT_EQ(link.path(QUrl::FullyEncoded), url.path(QUrl::FullyEncoded));
            EXPECT_EQ(link.fileName(), url.fileName());
            EXPECT_EQ(link.toLocalFile(), url.toLocalFile());
            EXPECT_EQ(link.toString(), url.toString());
            EXPECT_EQ(link.toString(QUrl::FullyEncoded), url.toString(QUrl::FullyEncoded));
            // Drops the query alone: ".../t/gen_0f3a.jpg?w=320&h=180" becomes
            // ".../t/gen_0f3a.jpg".
            EXPECT_EQ(link.toString(QUrl::RemoveQuery | QUrl::FullyEncoded),
                      url.toString(QUrl::RemoveQuery | QUrl::FullyEncoded));
            EXPECT_EQ(link.adjusted(QUrl::RemoveFilename), url.adjusted(QUrl::RemoveFilename));
            // Invalid URLs print alike, so the error text is what shows that the reason for the
            // refusal is kept too.
            EXPECT_EQ(link.url().errorString(), url.errorString());
            EXPECT_EQ(qHash(link.url()), qHash(url));
        }
    }
}

TEST(AssetLink, IsEqualToAnotherExactlyWhenTheirURLsAre)
{
    // Every link against every other, however each was made: among them equal URLs written alike ("file:/a",
    // "file:///a") and not ("file:", "file://"), and unequal ones written alike (invalid URLs, written as nothing).
    const std::vector<Case> all = cases();
    // Counts ordered pairs: two equal rows add 2, once from each side, so the minimum of 6 at the
    // end stands for three pairs of rows.
    int equalPairs = 0;
    for (const Case &left : all) {
        for (const Case &right : all) {
            // The plain QUrls settle the expected answers once per pair of rows, before any link
            // takes part.
            const bool equal = left.url == right.url;
            const bool before = left.url < right.url;
            // Both loops walk the same vector by reference, so comparing addresses leaves out a
            // row met with itself. Its links are still compared below, up to nine combinations,
            // which sets the different makers against each other.
            equalPairs += equal && &left != &right ? 1 : 0;
            for (const AssetLink &leftLink : left.links) {
                for (const AssetLink &rightLink : right.links) {
                    SCOPED_TRACE(QString(left.name + QStringLiteral(" | ") + right.name).toStdString());
                    EXPECT_EQ(leftLink == rightLink, equal);
                    EXPECT_EQ(leftLink != rightLink, !equal);
                    // Mixed comparisons are checked with the link on either side, as each order is
                    // an expression of its own.
                    EXPECT_EQ(leftLink == right.url, equal);
                    EXPECT_EQ(left.url == rightLink, equal);
                    EXPECT_EQ(QUrl(leftLink) < QUrl(rightLink), before);
                    // Checked in one direction only: equal values must hash alike, but unequal
                    // ones may collide.
                    if (equal)
                        EXPECT_EQ(qHash(QUrl(leftLink)), qHash(QUrl(rightLink)));
                }
            }
        }
    }
    // The table holds URLs that are equal under different texts (or it would show nothing of the above).
    EXPECT_GE(equalPairs, 6);
}

GeneratedAsset assetWithLinks()
{
    GeneratedAsset asset;
    asset.id = QUuid::fromString(QStringLiteral("{6f1c1d2e-3a4b-4c5d-8e9f-0a1b2c3d4e5f}"));
    // A fixed time in whole seconds, with no fraction that the trip through JSON could lose.
    asset.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    asset.title = QStringLiteral("Clip");
    asset.sourceURL = QUrl(QStringLiteral("HTTPS://CDN.Example.COM/a/B.mp4"));
    asset.thumbnailURL = QUrl(QStringLiteral("https://cdn.example.com/t/b.jpg?w=320"));
    // Parsed tolerantly, so the blank and the non-ASCII letter are accepted and come out
    // percent-encoded when fully encoded.
    asset.downloadURL = QUrl(QStringLiteral("https://host/\u00e4 b.mp4"));
    asset.localURL = QUrl::fromLocalFile(QStringLiteral("/home/me/Media/My clip [1] #2.mp4"));
    return asset;
}

TEST(AssetLink, AnAssetIsWrittenAndReadBackAsItsURLsAre)
{
    const GeneratedAsset asset = assetWithLinks();
    const JSONValue json = asset.toJSON();
    // Spelled out again instead of taken from the asset, so the expected text never passes through
    // an AssetLink. A URL changed in assetWithLinks() has to be changed here as well.
    const std::pair<const char *, QUrl> written[] = {
        {"sourceURL", QUrl(QStringLiteral("HTTPS://CDN.Example.COM/a/B.mp4"))},
        {"thumbnailURL", QUrl(QStringLiteral("https://cdn.example.com/t/b.jpg?w=320"))},
        {"downloadURL", QUrl(QStringLiteral("https://host/\u00e4 b.mp4"))},
        {"localURL", QUrl::fromLocalFile(QStringLiteral("/home/me/Media/My clip [1] #2.mp4"))},
    };
    for (const auto &[key, url] : written) {
        SCOPED_TRACE(key);
        const JSONValue *member = json.find(key);
        // Ends the whole test when the member is absent, before the pointer is used.
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->asString(), json::urlText(url));
    }
    const GeneratedAsset read = GeneratedAsset::fromJSON(json);
    EXPECT_EQ(read, asset);
    // Writing what was read must give the same JSON, so saving repeatedly does not alter an asset.
    EXPECT_EQ(read.toJSON(), json);
    // Brackets, blanks and '#' have to survive being encoded and decoded, or the path would name
    // another file.
    EXPECT_EQ(read.localURL->toLocalFile(), QStringLiteral("/home/me/Media/My clip [1] #2.mp4"));
    EXPECT_EQ(read.fileExtension(), QStringLiteral("mp4"));
    // The local file is the preview here even though the asset also has a thumbnail, a source and
    // a download link.
    EXPECT_EQ(read.previewURL(), asset.localURL);
    EXPECT_EQ(read.mediaKeys(), asset.mediaKeys());
}

} // namespace
