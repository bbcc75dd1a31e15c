// The final video panel's rules without a screen: which card shows, how a soundtrack hands the film over, the web
// links of the film, and how the export's state is read from the project settings.
#include "Tessary/storyboard/ui/workspace/FinalVideoRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessary;

namespace {

// QUrl parses in its tolerant mode by default, so the space in the "f inal.mp4" address used
// further down becomes %20 instead of making the URL invalid.
QUrl url(const char *text)
{
    return QUrl(QString::fromUtf8(text));
}

// A null image leaves imageURL untouched, and an absent inFilm leaves the card without an
// "in_film" key, which is a separate case from a key that holds false.
StoryboardScene scene(const char *image, std::optional<JSONValue> inFilm = std::nullopt)
{
    StoryboardScene made;
    if (image)
        made.imageURL = url(image);
    // This asks whether the optional holds anything, not what it holds, so JSONValue(false) is
    // still written to the card.
    if (inFilm)
        made.cardFields[QStringLiteral("in_film")] = *inFilm;
    return made;
}

// The schema is parsed as given, with no check on its shape, so a test can pass a bare string or a
// list where an object would be usual.
MCPTool musicTool(const char *schema)
{
    return MCPTool{QStringLiteral("generate_music"), std::nullopt, JSONValue::parse(QByteArray(schema))};
}

} // namespace

TEST(FinalVideoRules, TheFilmCardWinsOverExportingAndNothingShowsWithoutEither)
{
    const QUrl film = url("https://media.example.com/final.mp4");
    // All four combinations are covered: the exporting flag decides only when there is no film,
    // and a film gives the same card with the flag on or off.
    EXPECT_EQ(finalVideoPanelState(std::nullopt, false), FinalVideoPanelState::empty);
    EXPECT_EQ(finalVideoPanelState(std::nullopt, true), FinalVideoPanelState::exporting);
    EXPECT_EQ(finalVideoPanelState(film, true), FinalVideoPanelState::film);
    EXPECT_EQ(finalVideoPanelState(film, false), FinalVideoPanelState::film);
}

TEST(FinalVideoRules, AFilmUpTo241SecondsOrOfUnknownLengthGoesWhole)
{
    const std::vector<StoryboardScene> scenes{scene("https://cdn.example.com/1.png")};
    // NaN compares false with everything, while infinity is greater than 241. Both must still go
    // whole, so a bare comparison with the limit does not cover the two of them.
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    for (const double duration : {0.0, 120.0, 241.0, unknown, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(soundtrackRoute(duration, scenes).kind, SoundtrackRoute::Kind::wholeFilm) << duration;
    // Just over the limit: the fraction counts, as a duration cut to whole seconds would be 241
    // and go whole. SoundtrackRoute is compared with its frames, so the one https picture must
    // come along.
    EXPECT_EQ(soundtrackRoute(241.1, scenes),
        (SoundtrackRoute{SoundtrackRoute::Kind::frames, {url("https://cdn.example.com/1.png")}}));
}

TEST(FinalVideoRules, ALongFilmSendsTheHttpsFramesOfScenesInTheFilmOnlyTheBooleanFalseLeavesAScene)
{
    // Three of the six scenes are sent. The Boolean false, the http address and the scene without
    // a picture drop out. The text "false" is not a Boolean and a missing key means the scene is
    // in the film, so both stay. The upper-case HTTPS stays too, because QUrl lower-cases the
    // scheme when it parses.
    const std::vector<StoryboardScene> scenes{
        scene("https://cdn.example.com/out.png", JSONValue(false)),
        scene("https://cdn.example.com/text-false.png", JSONValue(QStringLiteral("false"))),
        scene("https://cdn.example.com/missing.png"),
        scene("http://cdn.example.com/plain.png"),
        scene(nullptr),
        scene("HTTPS://cdn.example.com/upper.png", JSONValue(true)),
    };
    // Vectors compare element by element, so this also holds the frames to the order of the
    // scenes.
    EXPECT_EQ(soundtrackRoute(300, scenes).frames,
        (std::vector<QUrl>{url("https://cdn.example.com/text-false.png"), url("https://cdn.example.com/missing.png"),
            url("HTTPS://cdn.example.com/upper.png")}));

    // Nothing left to send: the note instead.
    const std::vector<StoryboardScene> nothing{scene("http://cdn.example.com/plain.png"),
        scene("https://cdn.example.com/out.png", JSONValue(false)), scene(nullptr)};
    // Each scene here fails for a different reason, which leaves the frame list empty. The route
    // must then change its kind to note rather than be a frames route with nothing in it.
    EXPECT_EQ(soundtrackRoute(300, nothing), (SoundtrackRoute{SoundtrackRoute::Kind::note, {}}));
    // 4:01 is the same 241 seconds as the limit for sending the film whole, so the text and the
    // limit have to change together.
    EXPECT_EQ(soundtrackNoteText(QStringLiteral("en")),
        QStringLiteral("The film is longer than 4:01 and has no frames to send instead."));
}

TEST(FinalVideoRules, TheSoundtrackButtonNeedsAMusicToolTakingAVideoAndAnHttpsFilm)
{
    const QUrl film = url("https://media.example.com/final.mp4");
    // The presence of the "video_urls" key under "properties" is enough; its own description is an
    // empty object here.
    const MCPTool takesVideo = musicTool(R"({"type": "object", "properties": {"video_urls": {}}})");
    EXPECT_TRUE(soundtrackButtonShown(takesVideo, film));
    EXPECT_TRUE(soundtrackButtonShown(takesVideo, url("HTTPS://media.example.com/final.mp4")));
    EXPECT_FALSE(soundtrackButtonShown(takesVideo, url("http://media.example.com/final.mp4")));
    EXPECT_FALSE(soundtrackButtonShown(std::nullopt, film));
    EXPECT_FALSE(soundtrackButtonShown(musicTool(R"({"properties": {"image_urls": {}}})"), film));
    // The name is in the schema but as a list item, and in the next check as the whole schema.
    // Only a key of a "properties" object counts, so a search of the schema's text would wrongly
    // show the button.
    EXPECT_FALSE(soundtrackButtonShown(musicTool(R"({"properties": ["video_urls"]})"), film));
    EXPECT_FALSE(soundtrackButtonShown(musicTool(R"("video_urls")"), film));
    // One clip under "video_url" is no place for a video inspiration: the film would be left out of the song.
    EXPECT_FALSE(soundtrackButtonShown(musicTool(R"({"properties": {"video_url": {}}})"), film));
}

TEST(FinalVideoRules, AWebLinkReplacesPathAndQueryKeepsSchemeAndHostAndDropsTheFragment)
{
    // The & matters most in this address: left bare inside the link, it would end the videoUrl
    // value after "sig=a" and turn "b=c" into a query item of its own.
    const QUrl film = url("https://media.example.com/f inal.mp4?sig=a&b=c");
    const std::optional<QUrl> subtitles
        = filmWebLink(url("https://h/p/1?a=b#x"), QString::fromLatin1(kSubtitlesPath), film);
    // An ASSERT, not an EXPECT, because the lines below dereference the optional and must not run
    // when it is empty.
    ASSERT_TRUE(subtitles);
    // The film's address is encoded once more as a value. Its space is already %20, and the % of
    // that becomes %25, hence %2520; the ?, = and & turn into %3F, %3D and %26.
    EXPECT_EQ(subtitles->toString(QUrl::FullyEncoded),
        QStringLiteral("https://h/create/subtitles?videoUrl=https%3A%2F%2Fmedia.example.com%2Ff%2520inal.mp4%3Fsig%3Da%26b%3Dc"));
    EXPECT_FALSE(subtitles->hasFragment());
    // The film's address comes back whole from the one query item.
    EXPECT_EQ(QUrl(QUrl::fromPercentEncoding(subtitles->query(QUrl::FullyEncoded).mid(9).toLatin1())), film);

    // The page may be plain http, since only the film has to be https, and its port must be kept
    // along with the host.
    const std::optional<QUrl> dub = filmWebLink(url("http://site.example.com:8080/create/video/7"),
        QString::fromLatin1(kDubPath), url("https://m/f.mp4"));
    ASSERT_TRUE(dub);
    EXPECT_EQ(dub->toString(), QStringLiteral("http://site.example.com:8080/create/audio/dub?videoUrl=https%3A%2F%2Fm%2Ff.mp4"));

    // Not built: a film that is not https, a page that is not on the web.
    EXPECT_FALSE(filmWebLink(url("https://h/p/1"), QString::fromLatin1(kSubtitlesPath), url("http://m/f.mp4")));
    // The film would do here; it is the page that rules the link out, as a file address has no web
    // host to build on.
    EXPECT_FALSE(filmWebLink(url("file:///x"), QString::fromLatin1(kSubtitlesPath), url("https://m/f.mp4")));
}

TEST(FinalVideoRules, TheLinksRowNeedsAProjectPageOnTheWeb)
{
    const QUrl film = url("https://m/f.mp4");
    // The film is a good https one in these three checks, so the missing page or its scheme alone
    // is what removes the row.
    EXPECT_FALSE(finalVideoLinks(std::nullopt, film));
    EXPECT_FALSE(finalVideoLinks(url("file:///x"), film));
    EXPECT_FALSE(finalVideoLinks(url("vemaris://project/1"), film));
    const std::optional<FinalVideoLinks> links = finalVideoLinks(url("https://h/p/1"), film);
    ASSERT_TRUE(links);
    // The publish link is the project page's own address, unchanged, and does not carry the film.
    EXPECT_EQ(links->publish, url("https://h/p/1"));
    EXPECT_TRUE(links->subtitles && links->dub);
    // A film off https keeps publish only.
    const std::optional<FinalVideoLinks> plain = finalVideoLinks(url("https://h/p/1"), url("http://m/f.mp4"));
    ASSERT_TRUE(plain);
    // The row depends on the page and is still returned; the subtitles and dub links are optional
    // on their own and stay empty for an http film.
    EXPECT_FALSE(plain->subtitles || plain->dub);
}

TEST(FinalVideoRules, ExportMetadataIsReadByTheTextAndIntegerRules)
{
    struct Case {
        const char *resource;
        // The initialisers below run in the order step, current, total, stitch error. An empty {}
        // for the whole value means that nothing was read.
        ExportMetadata expected;
    };
    // Counts may come as numbers or as numeric text, so "3" and 8 both read. 9.3e18 is above the
    // qint64 maximum of about 9.22e18 and is absent, while "9e18" still fits. A "metadata" that is
    // text does not hide the top level, but a root that is not an object gives nothing.
    const Case cases[] = {
        {R"({"metadata": {"export_step": "animating_images", "export_current": "3", "export_total": 8}})",
            {QStringLiteral("animating_images"), 3, 8, std::nullopt}},
        // A leading space, hex, a Boolean, an object: absent.
        {R"({"metadata": {"export_current": " 3", "export_total": "0x8"}})", {}},
        {R"({"metadata": {"export_current": true, "export_total": {"n": 8}}})", {}},
        // Fractions and exponents are truncated toward zero; out of range is absent.
        {R"({"metadata": {"export_current": "3.9", "export_total": -2.5}})", {std::nullopt, 3, -2, std::nullopt}},
        {R"({"metadata": {"export_current": "1e2", "export_total": 1e300}})", {std::nullopt, 100, std::nullopt, std::nullopt}},
        {R"({"metadata": {"export_current": 9.3e18, "export_total": "9e18"}})",
            {std::nullopt, std::nullopt, 9000000000000000000, std::nullopt}},
        // The error trimmed; blank is none.
        {R"({"metadata": {"export_step": "stitching", "stitch_error": "  \n "}})", {QStringLiteral("stitching"), {}, {}, {}}},
        {R"({"metadata": {"stitch_error": "  The film could not be stitched. "}})",
            {std::nullopt, std::nullopt, std::nullopt, QStringLiteral("The film could not be stitched.")}},
        // Text: a number in its plain form, a Boolean as a word, null absent.
        {R"({"metadata": {"export_step": 12345, "stitch_error": false}})",
            {QStringLiteral("12345"), std::nullopt, std::nullopt, QStringLiteral("false")}},
        {R"({"metadata": {"export_step": null}})", {}},
        // No metadata object: the top level.
        {R"({"export_step": "stitching", "export_total": 4})", {QStringLiteral("stitching"), std::nullopt, 4, std::nullopt}},
        {R"({"metadata": "stitching", "export_step": "stitching"})", {QStringLiteral("stitching"), {}, {}, {}}},
        {R"(["export_step"])", {}},
        {R"("stitching")", {}},
    };
    for (const Case &each : cases)
        EXPECT_EQ(readExportMetadata(JSONValue::parse(QByteArray(each.resource))), each.expected) << each.resource;
}

TEST(FinalVideoRules, TheCardShowsTheRingOnlyWhileImagesAreAnimatedWithCounts)
{
    const QString animating = QStringLiteral("animating_images");
    // The title and the counter are built from the same pair, and 3 / 8 gives the fraction 0.375.
    const ExportCardFace ring = exportCardFace(animating, 3, 8);
    EXPECT_TRUE(ring.ring);
    EXPECT_EQ(ring.title, QStringLiteral("Animating images… 3/8"));
    EXPECT_EQ(ring.counter, QStringLiteral("3/8"));
    EXPECT_DOUBLE_EQ(ring.fraction, 0.375);

    struct Case {
        std::optional<QString> step;
        std::optional<qint64> current;
        std::optional<qint64> total;
        const char *title;
    };
    // A total of 0 would mean dividing by zero, so 0 of 0 spins, as does a pair with one count
    // missing. The step comes before the counts: stitching with 3 and 8 still has no ring, and an
    // unfamiliar step gets the general title.
    const Case spinners[] = {
        {animating, 0, 0, "Exporting Final Video…"},
        {animating, std::nullopt, 8, "Exporting Final Video…"},
        {animating, 3, std::nullopt, "Exporting Final Video…"},
        {QStringLiteral("stitching"), std::nullopt, std::nullopt, "Stitching final video…"},
        {QStringLiteral("stitching"), 3, 8, "Stitching final video…"},
        {QStringLiteral("uploading"), 3, 8, "Exporting Final Video…"},
        {std::nullopt, std::nullopt, std::nullopt, "Exporting Final Video…"},
    };
    for (const Case &each : spinners) {
        const ExportCardFace face = exportCardFace(each.step, each.current, each.total);
        EXPECT_FALSE(face.ring) << each.title;
        // The titles contain "…", three bytes in UTF-8, so reading them as Latin-1 would give
        // three wrong characters and fail the comparison.
        EXPECT_EQ(face.title, QString::fromUtf8(each.title));
        EXPECT_TRUE(face.counter.isEmpty());
    }
    // More done than asked: the ring is full, the counter says what the service said.
    EXPECT_DOUBLE_EQ(exportCardFace(animating, 9, 8).fraction, 1.0);
    EXPECT_EQ(exportDurationNote(8), QStringLiteral("Stitching 8 scenes together. This usually takes 20-40 seconds."));
}
