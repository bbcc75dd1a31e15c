// The one rule every reader and downloader of media follows, the same in every build: https from any host, plain
// http only from this computer's loopback addresses, `file:` only where a local file is the reader's job; every
// other link refused with one text that names its host.
#include "Tessary/mcp/MediaLinkRule.h"

#include <gtest/gtest.h>

#include <QUrl>

using namespace tessary;

TEST(MediaLinkRule, HttpsAnywhereHttpOnlyFromThisComputerFilesOnlyWhereAsked)
{
    struct Case {
        const char *link;
        bool fetched;
        bool fetchedWithFiles;
        const char *named; // what the refusal names
    };
    const Case cases[] = {
        {"https://media.vemaris.com/clip.mp4", true, true, nullptr},
        {"HTTPS://cdn.example.org/a.png?x=1", true, true, nullptr},
        {"http://127.0.0.1:8123/media/seed/scene-1.png", true, true, nullptr},
        {"http://[::1]:8123/media/audio.mp3", true, true, nullptr},
        {"http://localhost/media/clip.mp4", true, true, nullptr},
        {"http://media.vemaris.com/clip.mp4", false, false, "media.vemaris.com"},
        {"http://192.168.1.20/clip.mp4", false, false, "192.168.1.20"},
        {"http://10.0.0.1:8080/clip.mp4", false, false, "10.0.0.1"},
        {"http://127.0.0.2/clip.mp4", false, false, "127.0.0.2"},
        {"http://sub.localhost/clip.mp4", false, false, "sub.localhost"},
        {"file:///home/person/clip.mp4", false, true, "file:"},
        {"ftp://files.example.org/clip.mp4", false, false, "files.example.org"},
        {"data:image/png;base64,iVBORw0KGgo=", false, false, "data:"},
        {"https:///clip.mp4", false, false, "https:"},
        {"", false, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        const QUrl link(QString::fromLatin1(c.link));
        EXPECT_EQ(isFetchableMediaLink(link), c.fetched);
        EXPECT_EQ(isFetchableMediaLink(link, LocalMediaFiles::accepted), c.fetchedWithFiles);
        const std::optional<QString> refusal = mediaLinkRefusal(link);
        EXPECT_EQ(refusal.has_value(), !c.fetched);
        if (refusal) {
            const QString named = QStringLiteral("Media from “%1” are not fetched").arg(QString::fromLatin1(c.named));
            EXPECT_TRUE(refusal->startsWith(named)) << refusal->toStdString();
        }
    }
    EXPECT_FALSE(mediaLinkRefusal(QUrl(QStringLiteral("file:///tmp/a.png")), LocalMediaFiles::accepted));
}
