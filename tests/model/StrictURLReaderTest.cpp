// The strict URL reader gives the URL and validity QUrl(text, QUrl::StrictMode) gives, for plain links it builds from
// a shared start and for every other text, whether it meets a start for the first time or again, from the text or
// from its UTF-8 bytes.
#include "Tessary/generation/data/StrictURLReader.h"

#include <QRandomGenerator>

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
    // Texts made from bytes end as every QString's do.
    const QString path = read.path(QUrl::FullyEncoded), query = read.query(QUrl::FullyEncoded);
    EXPECT_EQ(path.utf16()[path.size()], 0);
    EXPECT_EQ(query.utf16()[query.size()], 0);
}

// What the byte road gives, read as a caller does: the whole text when it gives nothing. Whether it gave a URL.
bool expectSameURLFromBytes(StrictURLReader &reader, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::optional<QUrl> plain = reader.plainURL(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    expectSameURL(plain ? *plain : reader.url(text), text);
    return plain.has_value();
}

const QStringList &linkTexts()
{
    static const QStringList texts{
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
        QStringLiteral("https://host/a\tb"),
        QStringLiteral("https://host/a\nb"),
        QStringLiteral("https://host/a\u0001"),
        QStringLiteral("https://host/a?x=\u007f"),
        QStringLiteral("https://host\u0000/a"),
        QStringLiteral("https://[::1]:8080/a?x=1"),
        QStringLiteral("https://[fe80::1%25eth0]/a"),
        QStringLiteral("https://[v1.x]/a"),
        QStringLiteral("https://[::1/a"),
        QStringLiteral("https://user:pw@cdn.example.com:8443/a?x=1#f"),
        QStringLiteral("https://cdn.example.com/a%2Fb?x=%3D"),
        QStringLiteral("https://cdn.example.com/a?x=1#"),
        QStringLiteral("https://\u0441\u0430\u0439\u0442.\u0440\u0444/a"),
        QStringLiteral("https://xn--80aswg.xn--p1ai/a?w=320"),
        QStringLiteral("https://cdn.example.com/") + QString(300, u'a') + QStringLiteral("?w=") + QString(300, u'9'),
        QStringLiteral("https://") + QString(300, u'h') + QStringLiteral(".example/a"),
        QStringLiteral(""),
    };
    return texts;
}

TEST(StrictURLReader, GivesWhatTheStrictParseGivesForEveryText)
{
    const QStringList &texts = linkTexts();
    // One reader for the whole table, each text read twice (the start known the second time), and a fresh reader
    // per text.
    StrictURLReader shared;
    for (const QString &text : texts) {
        expectSameURL(shared.url(text), text);
        expectSameURL(shared.url(text), text);
        StrictURLReader fresh;
        expectSameURL(fresh.url(text), text);
        StrictURLReader freshFromBytes;
        expectSameURLFromBytes(freshFromBytes, text);
        expectSameURLFromBytes(shared, text);
        expectSameURLFromBytes(shared, text);
    }
}

TEST(StrictURLReader, WritesAPlainLinksTextAsItsStrictURLIsWrittenAndOnlyForAValidOne)
{
    // The text stands for the URL (a link keeps it alone and writes it back), so it must be the strict URL's
    // written form, whether the reader meets the start for the first time or again (a shared reader gives up on
    // starts beyond the few it keeps).
    StrictURLReader shared;
    int given = 0;
    for (int round = 0; round < 2; ++round) {
        for (const QString &text : linkTexts()) {
            SCOPED_TRACE(text.toStdString());
            const QByteArray utf8 = text.toUtf8();
            const std::string_view bytes(utf8.constData(), std::size_t(utf8.size()));
            StrictURLReader fresh;
            for (const std::optional<QString> &written : {fresh.plainLinkText(bytes), fresh.plainLinkText(bytes),
                     shared.plainLinkText(bytes)}) {
                if (!written)
                    continue;
                ++given;
                const QUrl strict(text, QUrl::StrictMode);
                EXPECT_TRUE(strict.isValid());
                EXPECT_EQ(*written, strict.toString(QUrl::FullyEncoded));
                EXPECT_EQ(written->utf16()[written->size()], 0);
            }
        }
    }
    EXPECT_GT(given, 100);
}

TEST(StrictURLReader, MakesPlainLinksFromTheirBytesAndLeavesTheRestToTheWholeReading)
{
    StrictURLReader reader;
    const std::pair<QString, bool> texts[] = {
        {QStringLiteral("https://cdn.example.test/a/3k9x0q.mp4"), true},
        {QStringLiteral("https://cdn.example.test/t/3k9x0q.jpg?w=320"), true},
        {QStringLiteral("https://cdn.example.test:8443/t/a.jpg?w=320&h=180"), true},
        {QStringLiteral("https://cdn.example.test/a b"), false},
        {QStringLiteral("https://cdn.example.test/a%20b"), false},
        {QStringLiteral("https://cdn.example.test/\u00e4"), false},
        {QStringLiteral("https://cdn.example.test/a?"), false},
        {QStringLiteral("https://cdn.example.test/a#f"), false},
        {QStringLiteral("https://u@cdn.example.test/a"), false},
        {QStringLiteral("https://[::1]/a"), false},
        {QStringLiteral("https://cdn..example.test/a"), false},
        // A start seen already, then more of a host, a port or a path after it; a start not valid, seen again.
        {QStringLiteral("https://cdn.example.test.evil/a"), true},
        {QStringLiteral("https://cdn.example.testx/a"), true},
        {QStringLiteral("https://cdn.example.test:8443/b"), true},
        {QStringLiteral("https://cdn.example.test/"), true},
        {QStringLiteral("https://cdn.example.test"), false},
        {QStringLiteral("https://cdn.example.test?w=1"), false},
        {QStringLiteral("https://cdn.example.test/a?w=1#"), false},
        {QStringLiteral("https://cdn..example.test/b"), false},
    };
    for (const auto &[text, plain] : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(expectSameURLFromBytes(reader, text), plain);
    }
}

TEST(StrictURLReader, ReadsALibrarysLinksFromTheirBytesAsTheStrictParseDoes)
{
    // The links of a large library: media and thumbnails of a few servers, the thumbnails' queries alike or not,
    // in a random order, with more servers than the reader's first storage of starts holds.
    QRandomGenerator random(7);
    StrictURLReader reader;
    int plain = 0;
    for (int i = 0; i < 3000; ++i) {
        const QString key = QString::number(random.generate64(), 36);
        const int server = int(random.bounded(6));
        const QString host = server == 0 ? QStringLiteral("cdn.example.test") : QStringLiteral("s%1.example.test").arg(server);
        QString text;
        switch (random.bounded(4)) {
        case 0:
            text = QStringLiteral("https://%1/a/%2.mp4").arg(host, key);
            break;
        case 1:
            text = QStringLiteral("https://%1/t/%2.jpg?w=320").arg(host, key);
            break;
        case 2:
            text = QStringLiteral("https://%1/t/%2.jpg?w=%3").arg(host, key).arg(random.bounded(3) * 160);
            break;
        default:
            text = QStringLiteral("https://%1/t/%2 .jpg?w=320").arg(host, key);
            break;
        }
        plain += expectSameURLFromBytes(reader, text) ? 1 : 0;
        if (HasFailure())
            return;
    }
    EXPECT_GT(plain, 2000);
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
