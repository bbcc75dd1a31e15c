// Remote addresses of finished work and the upscale request.
#include "Tessary/generation/runs/AssetReuse.h"

#include <gtest/gtest.h>

using namespace tessary;

// One asset is changed step by step, so each expectation depends on the addresses left by the
// steps before it. The local file is never offered as a remote address.
TEST(AssetReuse, RemoteAddressesAndUpscaleRequests)
{
    const QStringList catalogue{QStringLiteral("image_upscale"), QStringLiteral("video_upscale")};
    GeneratedAsset asset;
    asset.kind = MediaKind::image;
    asset.localURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"));
    // Plain http is passed over, which leaves the thumbnail as the first usable address until a
    // download address is set.
    asset.sourceURL = QUrl(QStringLiteral("http://media.example/a.png"));
    asset.thumbnailURL = QUrl(QStringLiteral("HTTPS://media.example/a-small.png"));
    EXPECT_EQ(remoteMediaURL(asset), std::optional<QUrl>(*asset.thumbnailURL)) << "https in any case, after plain http";
    asset.downloadURL = QUrl(QStringLiteral("https://media.example/a-full.png"));
    EXPECT_EQ(remoteMediaURL(asset), std::optional<QUrl>(*asset.downloadURL));

    const auto picture = upscaleRequest(asset, catalogue);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->toolID, QStringLiteral("image_upscale"));
    EXPECT_EQ(picture->arguments, (JSONValue::Object{{QStringLiteral("image_url"), QStringLiteral("https://media.example/a-full.png")}}));
    // The kind picks both the tool and the argument name; the address stays the same even though
    // it ends in .png.
    asset.kind = MediaKind::video;
    EXPECT_EQ(upscaleRequest(asset, catalogue)->arguments,
        (JSONValue::Object{{QStringLiteral("video_url"), QStringLiteral("https://media.example/a-full.png")}}));
    EXPECT_EQ(upscaleRequest(asset, {QStringLiteral("image_upscale")}), std::nullopt) << "not in the catalogue";
    asset.kind = MediaKind::audio;
    EXPECT_EQ(upscaleRequest(asset, catalogue), std::nullopt);

    asset.kind = MediaKind::image;
    // Without an https address there is nothing to send, so no request is made although the
    // catalogue has the tool.
    asset.downloadURL.reset();
    asset.thumbnailURL = QUrl(QStringLiteral("http://media.example/a-small.png"));
    EXPECT_EQ(remoteMediaURL(asset), std::nullopt) << "a local file and plain-http addresses only";
    EXPECT_EQ(upscaleRequest(asset, catalogue), std::nullopt);
}
