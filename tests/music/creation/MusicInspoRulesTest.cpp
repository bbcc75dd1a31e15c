// The checks an inspiration passes before it reaches the draft: the decision for a file from disk (its kind, its
// length, the counts), the inspiration made from a piece of My work, and which pieces the picker offers.
#include "Tessary/music/creation/MusicInspoRules.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <cmath>
#include <limits>

using namespace tessary;

namespace {

// Fills a list by kind and count, pictures first, then videos, then sounds; the items differ only
// in id, kind and address. The number in each address is the list's size before the item goes in,
// so it runs on across kinds: inspirations(5, 1, 4) gives addresses 0 to 9, with the video at 5.
std::vector<MusicInspo> inspirations(int pictures, int videos, int sounds)
{
    std::vector<MusicInspo> list;
    const auto add = [&](MusicInspo::Kind kind, int count) {
        for (int index = 0; index < count; ++index)
            list.push_back({QUuid::createUuid(), kind, QUrl(QStringLiteral("https://media.example/%1").arg(list.size())),
                QStringLiteral("item"), std::nullopt, std::nullopt});
    };
    add(MusicInspo::Kind::image, pictures);
    add(MusicInspo::Kind::video, videos);
    add(MusicInspo::Kind::audio, sounds);
    return list;
}

// Makes a library piece with a fresh id and only the given fields set. Without a source, sourceURL
// is left as GeneratedAsset starts it; title, thumbnail and download address are left too, so a
// test that needs them sets them on the result.
GeneratedAsset piece(MediaKind kind, std::optional<QString> source, std::optional<double> duration = std::nullopt)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = kind;
    if (source)
        asset.sourceURL = QUrl(*source);
    asset.duration = duration;
    return asset;
}

} // namespace

TEST(MusicInspoRules, AFileFromDiskIsAcceptedOrRefusedWithItsNotice)
{
    using Kind = MusicInspo::Kind;
    // NaN compares false with every number, so a check that only asks whether the length is over
    // the limit would let it through. It has its own row below, and infinity has another.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One file offered to a list that already holds some inspirations. An empty refusal means the
    // file is accepted; otherwise it is the exact notice expected.
    struct Case {
        const char *what;
        std::optional<Kind> kind;
        std::optional<double> seconds;
        std::vector<MusicInspo> list;
        std::optional<const char *> refusal;
    };
    // The length rows sit on both sides of each limit: a video may last 241 s and no longer, a
    // sound from 6 to 1800 s with both ends allowed. A missing length is fine for a picture but
    // makes a video or a sound unreadable. The overall limit is ten: 5 + 1 + 4 is already full, so
    // one more sound gets the sound notice although only four sounds are there, while 5 + 0 + 4
    // leaves room for a tenth.
    const Case cases[] = {
        {"video of 241 s", Kind::video, 241.0, {}, std::nullopt},
        {"video of 241.5 s", Kind::video, 241.5, {}, kInspoVideoTooLongNotice},
        {"audio of 6 s", Kind::audio, 6.0, {}, std::nullopt},
        {"audio of 1800 s", Kind::audio, 1800.0, {}, std::nullopt},
        {"audio of 5.9 s", Kind::audio, 5.9, {}, kInspoAudioLengthNotice},
        {"audio of 1800.1 s", Kind::audio, 1800.1, {}, kInspoAudioLengthNotice},
        {"picture without a length", Kind::image, std::nullopt, {}, std::nullopt},
        {"sixth picture", Kind::image, std::nullopt, inspirations(5, 0, 0), kInspoPicturesFullNotice},
        {"second video", Kind::video, 10.0, inspirations(0, 1, 0), kInspoVideoFullNotice},
        {"sixth sound", Kind::audio, 10.0, inspirations(0, 0, 5), kInspoAudioFullNotice},
        // The count comes first: a second video that is also too long is told about the count.
        {"second video too long", Kind::video, 300.0, inspirations(0, 1, 0), kInspoVideoFullNotice},
        {"eleventh in all, a sound", Kind::audio, 10.0, inspirations(5, 1, 4), kInspoAudioFullNotice},
        {"tenth in all", Kind::audio, 10.0, inspirations(5, 0, 4), std::nullopt},
        {"unknown type", std::nullopt, 10.0, {}, kInspoUnreadableNotice},
        {"unreadable video length", Kind::video, std::nullopt, {}, kInspoUnreadableNotice},
        {"unreadable sound length", Kind::audio, std::nullopt, {}, kInspoUnreadableNotice},
        {"video length not a number", Kind::video, nan, {}, kInspoUnreadableNotice},
        {"sound length infinite", Kind::audio, std::numeric_limits<double>::infinity(), {}, kInspoUnreadableNotice},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        const std::optional<const char *> refusal = inspoFileRefusal(each.kind, each.seconds, each.list);
        // Both sides must agree on whether there is a refusal before the texts are compared, since
        // the comparison dereferences both. A mismatch ends the whole test here, so later rows are
        // not run. The notices are compared as text, not as pointers.
        ASSERT_EQ(refusal.has_value(), each.refusal.has_value());
        if (refusal)
            EXPECT_STREQ(*refusal, *each.refusal);
    }
}

TEST(MusicInspoRules, AFilesKindComesFromWhatTheGateFoundInIt)
{
    using Kind = MusicInspo::Kind;
    // The flag selects between two separate sets: true takes sounds alone, false takes pictures
    // and videos together. The single kind is wrapped in ChosenFileKinds so that a set is compared
    // with a set.
    EXPECT_EQ(inspoFileKinds(true), ChosenFileKinds(ChosenFileKind::sound));
    EXPECT_EQ(inspoFileKinds(false), ChosenFileKind::picture | ChosenFileKind::video);
    EXPECT_EQ(inspoKindOf(ChosenFileKind::picture), Kind::image);
    EXPECT_EQ(inspoKindOf(ChosenFileKind::video), Kind::video);
    EXPECT_EQ(inspoKindOf(ChosenFileKind::sound), Kind::audio);
    // What the panels offer names the kinds they take.
    EXPECT_TRUE(inspoFileTypes(false).contains(QStringLiteral("heic")));
    EXPECT_TRUE(inspoFileTypes(false).contains(QStringLiteral("mp4")));
    // A sound's extension must stay out of the picture and video list, or the panel would offer
    // files of a kind that inspoFileKinds(false) leaves out.
    EXPECT_FALSE(inspoFileTypes(false).contains(QStringLiteral("mp3")));
    EXPECT_TRUE(inspoFileTypes(true).contains(QStringLiteral("m4a")));
}

TEST(MusicInspoRules, APieceOfMyWorkBecomesAnInspirationByItsHttpsAddress)
{
    // With no title and no thumbnail, both fall back to the address: the title is its last part,
    // sky.png, and the preview is the picture itself.
    GeneratedAsset picture = piece(MediaKind::image, QStringLiteral("https://media.example/p/sky.png"));
    EXPECT_EQ(libraryInspo(picture), (LibraryInspo{MusicInspo::Kind::image, QUrl(QStringLiteral("https://media.example/p/sky.png")),
        QStringLiteral("sky.png"), QUrl(QStringLiteral("https://media.example/p/sky.png"))}));
    // The same piece now gets a title and a thumbnail, and each must win over its fallback.
    picture.title = QStringLiteral("Sky");
    picture.thumbnailURL = QUrl(QStringLiteral("https://media.example/t/sky.jpg"));
    EXPECT_EQ(libraryInspo(picture)->title, QStringLiteral("Sky"));
    EXPECT_EQ(libraryInspo(picture)->preview, QUrl(QStringLiteral("https://media.example/t/sky.jpg")));

    // A video is previewed by its thumbnail only; a download address stands in for a plain-http source.
    GeneratedAsset clip = piece(MediaKind::video, QStringLiteral("http://media.example/v/run.mp4"), 12);
    clip.downloadURL = QUrl(QStringLiteral("https://media.example/d/run.mp4"));
    const std::optional<LibraryInspo> video = libraryInspo(clip);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->kind, MusicInspo::Kind::video);
    EXPECT_EQ(video->url, QUrl(QStringLiteral("https://media.example/d/run.mp4")));
    // The clip has no thumbnail, so its preview stays empty; a picture would have fallen back to
    // its own address.
    EXPECT_FALSE(video->preview);

    // Nothing to send without an https address: a thumbnail is no address.
    GeneratedAsset local = piece(MediaKind::image, QStringLiteral("file:///home/me/sky.png"));
    local.thumbnailURL = QUrl(QStringLiteral("https://media.example/t/sky.jpg"));
    EXPECT_FALSE(libraryInspo(local));
}

TEST(MusicInspoRules, ThePickerOffersPicturesAndShortEnoughVideosWithHttpsAddresses)
{
    // Being listed and being pickable are separate answers: shown is checked against
    // inspoCandidates, pickable against isPickableInspo.
    struct Case {
        const char *what;
        GeneratedAsset asset;
        bool shown;
        bool pickable;
    };
    // The 300 s video is the row where the two answers part: it is listed but can't be picked. A
    // video of unknown length can be picked here, whereas a file from disk without a readable
    // length is refused.
    const Case cases[] = {
        {"https picture", piece(MediaKind::image, QStringLiteral("https://media.example/a.png")), true, true},
        {"http picture", piece(MediaKind::image, QStringLiteral("http://media.example/a.png")), false, false},
        {"local picture", piece(MediaKind::image, QStringLiteral("file:///tmp/a.png")), false, false},
        {"picture without address", piece(MediaKind::image, std::nullopt), false, false},
        {"https audio", piece(MediaKind::audio, QStringLiteral("https://media.example/a.mp3")), false, false},
        {"unknown kind", piece(MediaKind::unknown, QStringLiteral("https://media.example/a.bin")), false, false},
        {"video of 241 s", piece(MediaKind::video, QStringLiteral("https://media.example/a.mp4"), 241), true, true},
        {"video of 300 s", piece(MediaKind::video, QStringLiteral("https://media.example/b.mp4"), 300), true, false},
        {"video of unknown length", piece(MediaKind::video, QStringLiteral("https://media.example/c.mp4")), true, true},
    };
    std::vector<GeneratedAsset> all;
    std::vector<QUuid> expected;
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(isPickableInspo(each.asset), each.pickable);
        // The pieces are gathered in table order and filtered in one call after the loop. The
        // copies keep their ids, which is how the results are matched.
        all.push_back(each.asset);
        if (each.shown)
            expected.push_back(each.asset.id);
    }
    std::vector<QUuid> shown;
    for (const GeneratedAsset &asset : inspoCandidates(all))
        shown.push_back(asset.id);
    // Compares whole lists, so a missing piece, an extra one or a changed order fails alike.
    EXPECT_EQ(shown, expected);
    // The fraction is dropped, not rounded: 241.9 s counts as 241, which is 4 × 60 + 1, so 4:01
    // and not 4:02. Seconds below ten are padded to two digits, as the next line shows.
    EXPECT_EQ(inspoDurationText(241.9), QStringLiteral("4:01"));
    EXPECT_EQ(inspoDurationText(9), QStringLiteral("0:09"));
}
