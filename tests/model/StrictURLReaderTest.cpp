// The strict URL reader gives the URL and validity QUrl(text, QUrl::StrictMode) gives, for plain links it builds from
// a shared start and for every other text, whether it meets a start for the first time or again.
#include "Tessary/model/StrictURLReader.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

void expectSameURL(const QUrl &read, const QString &text)
{
    const QUrl strict(text, QUrl::StrictMode);
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(read, strict);
    EXPECT_EQ(read.isValid(), strict.isValid());
    EXPECT_EQ(read.errorString(), strict.errorString());
    EXPECT_EQ(read.toString(QUrl::FullyEncoded), strict.toString(QUrl::FullyEncoded));
    EXPECT_EQ(read.path(QUrl::FullyDecoded), strict.path(QUrl::FullyDecoded));
    EXPECT_EQ(read.toString(), strict.toString());
    EXPECT_EQ(read.scheme(), strict.scheme());
    EXPECT_EQ(read.authority(QUrl::FullyEncoded), strict.authority(QUrl::FullyEncoded));
    EXPECT_EQ(read.host(QUrl::FullyEncoded), strict.host(QUrl::FullyEncoded));
    EXPECT_EQ(read.port(), strict.port());
    EXPECT_EQ(read.path(QUrl::FullyEncoded), strict.path(QUrl::FullyEncoded));
    EXPECT_EQ(read.hasQuery(), strict.hasQuery());
    EXPECT_EQ(read.query(QUrl::FullyEncoded), strict.query(QUrl::FullyEncoded));
    EXPECT_EQ(read.hasFragment(), strict.hasFragment());
    EXPECT_EQ(read.isLocalFile(), strict.isLocalFile());
    EXPECT_EQ(read.isRelative(), strict.isRelative());
    EXPECT_EQ(qHash(read), qHash(strict));
}

TEST(StrictURLReader, GivesWhatTheStrictParseGivesForEveryText)
{
    const QStringList texts{
        // Plain links, built from their start.
        QStringLiteral("https://cdn.example.com/media/gen_0f3a.mp4"),
        QStringLiteral("https://cdn.example.com/thumbs/gen_0f3a.jpg"),
        QStringLiteral("HTTPS://CDN.Example.COM/Media/A.MP4"),
        QStringLiteral("https://cdn.example.com/"),
        QStringLiteral("https://cdn.example.com//double//slashes/"),
        QStringLiteral("https://cdn.example.com/a/./b/../c/.."),
        QStringLiteral("https://cdn.example.com/~user/.hidden/-x_"),
        QStringLiteral("https://cdn.example.com/a?x=1&y=2"),
        QStringLiteral("https://cdn.example.com/a?x=1/2~_.&&=="),
        QStringLiteral("https://cdn.example.com:8443/a"),
        QStringLiteral("https://cdn.example.com:0/a"),
        QStringLiteral("https://cdn.example.com:00443/a"),
        QStringLiteral("https://a/b"),
        QStringLiteral("https://localhost/a"),
        QStringLiteral("http://127.0.0.1:8080/a"),
        QStringLiteral("http://0x7f.1/a"),
        QStringLiteral("https://1.2.3.4/a"),
        QStringLiteral("https://999.1.1.1/a"),
        QStringLiteral("https://xn--bcher-kva.example/a"),
        QStringLiteral("https://XN--BCHER-KVA.example/a"),
        QStringLiteral("https://xn--e1afmkfd.xn--p1ai/path"),
        QStringLiteral("https://xn--invalid-.example/a"),
        QStringLiteral("https://xn--/a"),
        QStringLiteral("https://xn--ls8h.la/a"),
        QStringLiteral("a+b.c-d://host/x"),
        QStringLiteral("javascript://host/x"),
        QStringLiteral("file://host/etc/passwd"),
        QStringLiteral("data://host/x"),
        // Starts that are not valid: the whole text decides.
        QStringLiteral("https://cdn..example.com/a"),
        QStringLiteral("https://-cdn.example.com/a"),
        QStringLiteral("https://cdn-.example.com/a"),
        QStringLiteral("https://cdn.example.com./a"),
        QStringLiteral("https://.cdn/a"),
        QStringLiteral("https://cdn.example.com:99999/a"),
        QStringLiteral("https://cdn.example.com:65536/a"),
        QStringLiteral("https://cdn.example.com:65535/a"),
        QStringLiteral("https://0123456789012345678901234567890123456789012345678901234567890123.com/a"),
        // Texts read whole.
        QStringLiteral("https://cdn.example.com/a?"),
        QStringLiteral("https://cdn.example.com/a?x=%20"),
        QStringLiteral("https://cdn.example.com/a?b?c"),
        QStringLiteral("https://cdn.example.com/a#frag"),
        QStringLiteral("https://cdn.example.com/a?x=1#"),
        QStringLiteral("https://cdn.example.com:/a"),
        QStringLiteral("https://cdn.example.com"),
        QStringLiteral("https://cdn.example.com?x=1"),
        QStringLiteral("https://[::1]/a"),
        QStringLiteral("https://user@host/a"),
        QStringLiteral("https://user:pw@host/a"),
        QStringLiteral("https://host/a b"),
        QStringLiteral("https://host/%41%2f"),
        QStringLiteral("https://host/%zz"),
        QStringLiteral("https://host/\u00e4"),
        QStringLiteral("https://b\u00fccher.example/a"),
        QStringLiteral("https://_srv.example.com/a"),
        QStringLiteral("https://host/a:b@c!$'()*+,;"),
        QStringLiteral("https://host/a\\b"),
        QStringLiteral("https://host/a|b{c}"),
        QStringLiteral("file:///etc/passwd"),
        QStringLiteral("https:///a"),
        QStringLiteral("https:/a"),
        QStringLiteral("https:a"),
        QStringLiteral("data:text/plain,hi"),
        QStringLiteral("1http://host/x"),
        QStringLiteral("://host/x"),
        QStringLiteral("//host/x"),
        QStringLiteral("/relative/path"),
        QStringLiteral("relative"),
        QStringLiteral(" https://host/a"),
        QStringLiteral("https://host/a "),
        QStringLiteral(""),
    };
    // One reader for the whole table, each text read twice (the start known the second time), and a fresh reader
    // per text.
    StrictURLReader shared;
    for (const QString &text : texts) {
        expectSameURL(shared.url(text), text);
        expectSameURL(shared.url(text), text);
        StrictURLReader fresh;
        expectSameURL(fresh.url(text), text);
    }
}

TEST(StrictURLReader, ReadsLinksOfManyServersAlike)
{
    // More servers than a reader keeps starts for.
    StrictURLReader reader;
    for (int round = 0; round < 2; ++round) {
        for (int server = 0; server < 20; ++server) {
            const QString text = QStringLiteral("https://s%1.example.com/media/%2.mp4").arg(server).arg(round);
            expectSameURL(reader.url(text), text);
        }
    }
}

} // namespace
