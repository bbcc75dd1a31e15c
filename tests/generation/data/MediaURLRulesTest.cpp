/*
 * Checks how one media address is turned into the list of addresses to try for it, and which file
 * extension a generated asset reports. The address tests share one fixed set of host names, so an
 * expected address can be worked out by hand from that set and the input. The candidate table
 * covers whole lists, in which order counts, and the test after it covers the single rewrites such
 * lists are made of. A further test ties the storage preference to the interface language. The
 * asset test stands apart and uses none of the hosts.
 */
#include "Tessary/generation/data/ContentObjectKey.h"
#include "Tessary/generation/data/GeneratedAsset.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Built on the first call and shared by reference afterwards. The tables expect a rewritten
// content address to use media.example.com, the first of the three content hosts, whichever of
// them the input named. The storage host keeps the same objects under the path prefix /vemaris.
const ContentStorage &ruleStorage()
{
    static const ContentStorage storage{
        {QStringLiteral("media.example.com"), QStringLiteral("bucket.example.com"), QStringLiteral("cdn.example.com")},
        QStringLiteral("storage.example.net"), QStringLiteral("/vemaris"), QStringLiteral("example.com"),
        QStringLiteral("example.eu")};
    return storage;
}

// Keeps the order of the texts. QList equality compares position by position, so an expected list
// states the order of the candidates as well as their set.
QList<QUrl> urlList(std::initializer_list<const char *> texts)
{
    QList<QUrl> urls;
    for (const char *text : texts)
        urls.append(QUrl(QString::fromLatin1(text)));
    return urls;
}

} // namespace

// A preferred list runs from the storage address to the plain content address and ends with the
// address as given. An address that equals one already listed is not repeated, which is why the
// second row has two entries and the resized one has three.
TEST(MediaURLRules, CandidatesTable)
{
    // For /resized/640/u/a.png the object key is u/a.png, so storage gets /vemaris/u/a.png and the
    // content host /u/a.png. Rewritten addresses drop the port, query and fragment, while the
    // original keeps them. The prefix has to match a whole path segment: /vemarisx/a.png stays as
    // it is. Audio on example.com follows another rule, where the host becomes example.eu and the
    // path and query stay.
    const struct {
        const char *url;
        // With false, a content address stands alone, but a storage address still gets the content
        // host as its second candidate.
        bool prefer;
        QList<QUrl> expected;
    } cases[] = {
        {"https://media.example.com/u/a.png", false, urlList({"https://media.example.com/u/a.png"})},
        {"https://media.example.com/u/a.png", true,
            urlList({"https://storage.example.net/vemaris/u/a.png", "https://media.example.com/u/a.png"})},
        {"https://media.example.com/resized/640/u/a.png", true,
            urlList({"https://storage.example.net/vemaris/u/a.png", "https://media.example.com/u/a.png",
                "https://media.example.com/resized/640/u/a.png"})},
        {"https://media.example.com/u/a.png?w=3#f", true,
            urlList({"https://storage.example.net/vemaris/u/a.png", "https://media.example.com/u/a.png",
                "https://media.example.com/u/a.png?w=3#f"})},
        {"https://media.example.com//u/a.png", true,
            urlList({"https://storage.example.net/vemaris/u/a.png", "https://media.example.com/u/a.png",
                "https://media.example.com//u/a.png"})},
        {"https://CDN.Example.COM:8443/u/a.png", true,
            urlList({"https://storage.example.net/vemaris/u/a.png", "https://media.example.com/u/a.png",
                "https://CDN.Example.COM:8443/u/a.png"})},
        {"https://bucket.example.com/u/a.png", false, urlList({"https://bucket.example.com/u/a.png"})},
        {"https://storage.example.net/vemaris/u/a.png", false,
            urlList({"https://storage.example.net/vemaris/u/a.png", "https://media.example.com/u/a.png"})},
        {"https://storage.example.net/vemaris/resized/320/u/a.png?x=1", true,
            urlList({"https://storage.example.net/vemaris/u/a.png", "https://media.example.com/u/a.png",
                "https://storage.example.net/vemaris/resized/320/u/a.png?x=1"})},
        {"https://storage.example.net/elsewhere/a.png", true, urlList({"https://storage.example.net/elsewhere/a.png"})},
        {"https://storage.example.net/vemarisx/a.png", true, urlList({"https://storage.example.net/vemarisx/a.png"})},
        {"https://other.example.org/u/a.png", true, urlList({"https://other.example.org/u/a.png"})},
        {"https://example.com/audio/v.mp3?t=1", false, urlList({"https://example.com/audio/v.mp3?t=1"})},
        {"https://example.com/audio/v.mp3?t=1", true,
            urlList({"https://example.eu/audio/v.mp3?t=1", "https://example.com/audio/v.mp3?t=1"})},
        {"https://www.example.com/audio/v.mp3", true, urlList({"https://www.example.com/audio/v.mp3"})},
        {"https://example.com/video/v.mp4", true, urlList({"https://example.com/video/v.mp4"})},
    };
    for (const auto &c : cases) {
        // Several addresses appear with both values of the flag, so the trace names the flag too.
        SCOPED_TRACE(std::string(c.url) + (c.prefer ? " preferring storage" : ""));
        EXPECT_EQ(mediaURLCandidates(QUrl(QString::fromLatin1(c.url)), c.prefer, ruleStorage()), c.expected);
    }
}

TEST(MediaURLRules, SingleRewrites)
{
    // Carries both a resize prefix and a query, so the rewrites below show that both are removed.
    const QUrl content(QStringLiteral("https://media.example.com/resized/640/folder/a.png?q=1"));
    EXPECT_EQ(contentObjectKey(content, ruleStorage()), QStringLiteral("folder/a.png"));
    // Once the resize prefix and its size are taken off nothing is left, and an empty key counts
    // as no key, as it does for the bare root below.
    EXPECT_EQ(contentObjectKey(QUrl(QStringLiteral("https://media.example.com/resized/640")), ruleStorage()), std::nullopt);
    EXPECT_EQ(contentObjectKey(QUrl(QStringLiteral("https://media.example.com/")), ruleStorage()), std::nullopt);

    // Without the preference the address comes back whole, with its resize prefix and query.
    EXPECT_EQ(regionalMediaURL(content, false, ruleStorage()), content);
    EXPECT_EQ(regionalMediaURL(content, true, ruleStorage()), QUrl(QStringLiteral("https://storage.example.net/vemaris/folder/a.png")));
    const QUrl other(QStringLiteral("https://other.example.org/a.png?q=1"));
    // A host outside the configuration is left alone even when storage is preferred.
    EXPECT_EQ(regionalMediaURL(other, true, ruleStorage()), other);

    // The address is already on a content host, so there is nothing to convert back from storage.
    EXPECT_EQ(contentHostURL(content, ruleStorage()), std::nullopt);
    EXPECT_EQ(contentHostURL(QUrl(QStringLiteral("https://Storage.Example.net/vemaris/f/a.png")), ruleStorage()),
              QUrl(QStringLiteral("https://media.example.com/f/a.png")));
    // No value here means that the audio rule does not apply to this address, which differs from
    // an empty list.
    EXPECT_EQ(audioURLCandidates(content, true, ruleStorage()), std::nullopt);
}

TEST(MediaURLRules, StoragePreferenceFollowsRussianInterface)
{
    // The language part alone decides, in either letter case and with a hyphen or an underscore
    // before the region. An empty language gives no preference.
    const struct {
        const char *language;
        bool prefers;
    } cases[] = {{"ru", true}, {"ru-RU", true}, {"RU_ru", true}, {"en", false}, {"", false}, {"pt-BR", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(prefersStorageHost(QString::fromLatin1(c.language)), c.prefers);
    }
}

TEST(GeneratedAssetValues, FileExtensionFromAddressesElseKind)
{
    // An extension is taken from the path in lower case, so ?x=1.gif does not hide webp. It has to
    // be made of letters and digits and be short: mpeg4 passes, while mpeg4x, a-b and an escaped
    // space do not. Then the kind decides: png, mp4, mp3, or dat for an unknown kind. In the first
    // row the download address wins over the source address.
    const struct {
        MediaKind kind;
        const char *download;
        const char *source;
        const char *local;
        const char *expected;
    } cases[] = {
        {MediaKind::image, "https://a.example/x.JPG", "https://a.example/y.png", nullptr, "jpg"},
        {MediaKind::image, nullptr, "https://a.example/y.webp?x=1.gif", nullptr, "webp"},
        {MediaKind::video, nullptr, nullptr, "file:///tmp/clip.mov", "mov"},
        {MediaKind::video, "https://a.example/clip.mpeg4", nullptr, nullptr, "mpeg4"},
        {MediaKind::video, "https://a.example/clip.mpeg4x", nullptr, nullptr, "mp4"},
        {MediaKind::audio, "https://a.example/voice", nullptr, nullptr, "mp3"},
        {MediaKind::unknown, "https://a.example/x.a-b", nullptr, nullptr, "dat"},
        {MediaKind::image, "https://a.example/x.p%20g", nullptr, nullptr, "png"},
        {MediaKind::image, "https://a.example/x.", nullptr, nullptr, "png"},
        {MediaKind::image, nullptr, nullptr, nullptr, "png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        GeneratedAsset asset;
        asset.kind = c.kind;
        // A null entry leaves the member untouched, so the asset is seen without that address and
        // not with an empty one.
        if (c.download)
            asset.downloadURL = QUrl(QString::fromLatin1(c.download));
        if (c.source)
            asset.sourceURL = QUrl(QString::fromLatin1(c.source));
        if (c.local)
            asset.localURL = QUrl(QString::fromLatin1(c.local));
        EXPECT_EQ(asset.fileExtension(), QString::fromLatin1(c.expected));
    }
}
