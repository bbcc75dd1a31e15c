// The rule every reader of media links follows: https to any host, plain http only to a loopback host (a service on
// this computer, as for service endpoints), nothing else. Checked through the readers themselves: the storyboard's
// (which the story chat, the chats and the directors share), the library's and the tool results'.
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/mcp/LoopbackHost.h"
#include "Tessary/model/ProviderLibraryParser.h"
#include "Tessary/model/ResultInspector.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <gtest/gtest.h>

#include <QUrl>

using namespace tessary;

namespace {

struct MediaLinkCase {
    const char *link;
    bool accepted;
};

const MediaLinkCase kMediaLinks[] = {
    {"https://cdn.example.test/a.png", true},
    {"HTTPS://CDN.EXAMPLE.TEST/a.png", true},
    {"https://127.0.0.1:4443/media/seed/a.png", true},
    {"http://127.0.0.1:8080/media/seed/a.png", true},
    {"http://localhost:8080/a.png", true},
    {"HTTP://LocalHost/a.png", true},
    {"http://[::1]:8080/a.png", true},
    {"http://cdn.example.test/a.png", false},
    {"http://192.168.1.20/a.png", false},
    {"http://127.0.0.2/a.png", false},
    {"http://media.localhost/a.png", false}, // the resolver may send it to DNS
    {"http://localhost.example.test/a.png", false},
    {"http://[::2]/a.png", false},
    {"ftp://localhost/a.png", false},
    {"ws://127.0.0.1/a.png", false},
    {"file://localhost/tmp/a.png", false},
    {"http:///a.png", false},
};

ProviderLibraryParser ruleLibraryParser(QSet<QString> allowedSchemes)
{
    ProviderLibraryParser parser;
    parser.providerID = QUuid::fromString(QStringLiteral("{0f0e0d0c-0b0a-0908-0706-050403020100}"));
    parser.configuration.result.id = {QStringLiteral("id")};
    parser.configuration.result.mediaURL = {QStringLiteral("url")};
    parser.allowedSchemes = std::move(allowedSchemes);
    return parser;
}

std::optional<QUrl> ruleSceneImage(const QString &link)
{
    const auto scene = StoryboardScene::fromJSON(
        JSONValue::object({{"uid", "scene-1"}, {"pos", 0}, {"image_url", link}}));
    return scene ? scene->imageURL : std::nullopt;
}

std::optional<QUrl> ruleLibraryMedia(const QString &link, QSet<QString> allowedSchemes)
{
    const auto asset = ruleLibraryParser(std::move(allowedSchemes)).asset(JSONValue::object({{"id", "a"}, {"url", link}}));
    return asset ? asset->sourceURL : std::nullopt;
}

std::vector<QUrl> ruleResultMedia(const QString &link, QStringList allowedSchemes)
{
    ResultParsingConfiguration results;
    results.mediaURLKeys = {QStringLiteral("url")};
    MediaConfiguration media;
    media.allowedSchemes = std::move(allowedSchemes);
    media.imageExtensions = {QStringLiteral("png")};
    // Once under the media key, once found by its extension elsewhere.
    const ResultInspector inspector(JSONValue::object({{"url", link}, {"other", link}}), {}, results, media);
    return inspector.mediaURLs();
}

} // namespace

TEST(MediaLinkRule, HttpsAnywhereAndPlainHttpOnlyToALoopbackHost)
{
    for (const MediaLinkCase &c : kMediaLinks) {
        const QString link = QString::fromUtf8(c.link);
        SCOPED_TRACE(c.link);
        const QUrl url(link, QUrl::StrictMode);
        const std::optional<QUrl> expected = c.accepted ? std::optional<QUrl>(url) : std::nullopt;
        EXPECT_EQ(httpsURL(link), expected);
        EXPECT_EQ(ruleSceneImage(link), expected);
        EXPECT_EQ(ruleLibraryMedia(link, {QStringLiteral("https")}), expected);
        EXPECT_EQ(ruleResultMedia(link, {QStringLiteral("https")}), c.accepted ? std::vector<QUrl>{url} : std::vector<QUrl>{});
    }
}

TEST(MediaLinkRule, LoopbackHttpFollowsHttpsInAReadersAllowedSchemes)
{
    const QString loopback = QStringLiteral("http://127.0.0.1:8080/media/seed/a.png");
    // A configuration that allows no https lets no plain http through either, loopback or not.
    EXPECT_EQ(ruleLibraryMedia(loopback, {}), std::nullopt);
    EXPECT_EQ(ruleLibraryMedia(loopback, {QStringLiteral("ftp")}), std::nullopt);
    EXPECT_TRUE(ruleResultMedia(loopback, {}).empty());
    EXPECT_TRUE(ruleResultMedia(loopback, {QStringLiteral("ftp")}).empty());
    // One that allows plain http everywhere keeps doing so.
    const QString remote = QStringLiteral("http://cdn.example.test/a.png");
    EXPECT_EQ(ruleLibraryMedia(remote, {QStringLiteral("http")}), QUrl(remote));
    EXPECT_EQ(ruleResultMedia(remote, {QStringLiteral("http")}), std::vector<QUrl>{QUrl(remote)});
}

TEST(MediaLinkRule, LoopbackHostsAreTheThreeNamesOnly)
{
    for (const char *host : {"127.0.0.1", "::1", "localhost", "LOCALHOST"})
        EXPECT_TRUE(isLoopbackHost(QString::fromLatin1(host))) << host;
    for (const char *host : {"", "127.0.0.2", "[::1]", "0.0.0.0", "a.localhost", "localhost.", "example.test"})
        EXPECT_FALSE(isLoopbackHost(QString::fromLatin1(host))) << host;
}
