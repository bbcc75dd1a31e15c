// The film bridge's pure rules: the names of a film folder's downloads, a film's scenes as bridge scenes with their
// sound rule and output size, and the three-way merges of a film into its Studio project.

#include "Tessary/editlab/film/FilmMediaNames.h"
#include "Tessary/editlab/film/FilmRecipe.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include "tests/editlab/recipe/EditRecipeTestSupport.h"

#include <gtest/gtest.h>

namespace tessary::editlab::filmbridge {
namespace {

using test::recipeFrom;
using Segment = EditRecipe::Segment;
using Cue = EditRecipe::AudioCue;

// Checks the film bridge with plain values: no network, no files and no document, just inputs and
// the results they must give. The data follows the bridge's own path. Addresses and uids become
// file names, film scenes become bridge scenes with a sound rule, and those are merged into a
// project's segments and narration cues. The merges compare three sides: what the project holds
// now, what was last exchanged with the film, and what the film says now. Their results carry the
// new last exchange, which a later merge takes as input, so the tests check it along with the
// merged track. Most tests are tables whose rows are named in the failure message.
QUrl url(const char *text)
{
    return QUrl(QString::fromUtf8(text));
}

TEST(FilmMediaNames, FingerprintVectorsAndFileNames)
{
    // Pinned values. The fingerprint is part of a download's file name, so a change to the hash
    // would give known addresses new names.
    EXPECT_EQ(fingerprint(QByteArrayView("abc")), 0xbad172u);
    EXPECT_EQ(fingerprint(QByteArrayView("")), 0xacc85bu);

    // A name is the stem, a dash, six hex digits of fingerprint, a dot and the extension.
    const struct {
        const char *stem;
        const char *address;
        const char *name;
    } cases[] = {
        // No extension: "mp4".
        {"scene-3-abcdefgh", "https://cdn.vemaris.com/clips/take", "scene-3-abcdefgh-91706b.mp4"},
        {"voice-3-abcdefgh", "https://cdn.vemaris.com/v/line.mp3", "voice-3-abcdefgh-7766b3.mp3"},
        // The fingerprint is over the encoded address.
        {"scene-1-a", "https://cdn.vemaris.com/clips/a%20b.mov", "scene-1-a-5b03a0.mov"},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.address);
        EXPECT_EQ(mediaFileName(QString::fromUtf8(entry.stem), url(entry.address)), QString::fromUtf8(entry.name));
    }

    // Only what follows the last dot of the last path part counts. The query and fragment are
    // ignored, so "a.webm?sig=1.mov#t.avi" gives "webm", and the dot of the folder "a.b" does not
    // make an extension for "clip". A name that only starts or ends with a dot falls back to
    // "mp4". Letter case is kept, so "A.MOV" gives "MOV".
    const struct {
        const char *address;
        const char *extension;
    } extensions[] = {
        {"https://x.com/a.webm?sig=1.mov#t.avi", "webm"}, {"https://x.com/a.b/clip", "mp4"},
        {"https://x.com/clip.", "mp4"}, {"https://x.com/.hidden", "mp4"}, {"https://x.com/", "mp4"},
        {"https://x.com/A.MOV", "MOV"}, {"https://x.com/a.tar.gz", "gz"},
    };
    for (const auto &entry : extensions)
        EXPECT_EQ(mediaExtension(url(entry.address)), QString::fromUtf8(entry.extension)) << entry.address;
}

TEST(FilmMediaNames, StemsTakeTheSceneNumberAndEightCharactersOfTheUid)
{
    // The index counts from 0 and the name from 1, so index 2 becomes "scene-3". A uid shorter
    // than eight characters is used whole, as "ab" is in the next case.
    EXPECT_EQ(mediaStem(SceneMedia::clip, 2, QStringLiteral("abcdefghijk")), QStringLiteral("scene-3-abcdefgh"));
    EXPECT_EQ(mediaStem(SceneMedia::narration, 0, QStringLiteral("ab")), QStringLiteral("voice-1-ab"));
    // Only the part that becomes a name counts.
    EXPECT_EQ(mediaStem(SceneMedia::clip, 0, QStringLiteral("abcdefgh/../x")), QStringLiteral("scene-1-abcdefgh"));
    // Here the slash lies within the first eight characters, so there is no stem at all rather
    // than a repaired one. In the case before, it is the ninth character and is cut away.
    EXPECT_EQ(mediaStem(SceneMedia::clip, 0, QStringLiteral("ab/cd")), std::nullopt);
    EXPECT_EQ(mediaStem(SceneMedia::narration, 0, QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd")),
              std::nullopt);
}

TEST(FilmMediaNames, NameGuards)
{
    // The NUL is joined in as a character of its own, so the string is three characters long and
    // does not end at it.
    const QString nul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    // The limit is 255 bytes of the encoded name, not 255 characters: 127 two-byte characters make
    // 254 bytes and pass. Only "." and ".." are refused among the dot names; "..." is an ordinary
    // name.
    const struct {
        QString name;
        bool usable;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("/"), false},
        {QStringLiteral("a/b"), false},
        {nul, false},
        {QString(255, u'x'), true},
        {QString(256, u'x'), false},
        // 128 two-byte characters are 256 bytes.
        {QString(128, QChar(0x00e9)), false},
        {QString(127, QChar(0x00e9)), true},
        {QStringLiteral("..."), true},
        {QStringLiteral("6789a1c0f1e2d3c4b5a69788"), true},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(isUsableName(entry.name), entry.usable) << entry.name.left(20).toStdString();
}

// Builds the least a scene needs to be taken over: hasVideo and a video address. Tests then take
// one of them away or add sound.
StoryboardScene shotScene(const char *uid, qint64 position)
{
    StoryboardScene scene;
    scene.uid = QString::fromUtf8(uid);
    scene.id = scene.uid;
    scene.position = position;
    scene.hasVideo = true;
    scene.videoURL = QUrl(QStringLiteral("https://cdn.vemaris.com/") + scene.uid + QStringLiteral(".mp4"));
    return scene;
}

TEST(FilmBridgeScenes, ScenesWithClipsBecomeBridgeScenes)
{
    // Scenes "a" and "b" each lack one of the two conditions, a clip address or hasVideo, so
    // neither may appear in the result.
    StoryboardScene noURL = shotScene("a", 0);
    noURL.videoURL.reset();
    StoryboardScene notShot = shotScene("b", 1);
    notShot.hasVideo = false;
    StoryboardScene narrated = shotScene("c", 2);
    narrated.narration.url = url("https://cdn.vemaris.com/c.mp3");
    narrated.narration.offset = 1.5;
    // Cuts pass through as they are, in the film's order; this step does not round or clamp them.
    narrated.cuts = {{0.5, 2}, {3, 4.25}};
    StoryboardScene ownSound = shotScene("d", 3);
    ownSound.hasAudio = true;
    ownSound.audioURL = url("https://cdn.vemaris.com/d.m4a");
    ownSound.narration.offset = 4; // no recording: the offset does not count
    // With ownAudio set, the scene's audioURL takes the place of the narration address, the offset
    // is 0 and there is no mix.
    ownSound.ownAudio = true;
    StoryboardScene silentSound = shotScene("e", 4);
    // An address alone is not enough. Without hasAudio it is dropped, and the scene ends up with
    // no narration address.
    silentSound.audioURL = url("https://cdn.vemaris.com/e.m4a"); // hasAudio false

    const std::vector<StoryboardScene> film{noURL, notShot, narrated, ownSound, silentSound};

    // The expected scenes are filled by position, so they depend on the order of Scene's fields.
    // Without film settings a recorded narration gets the mix "over", and the duck and volume are
    // 0.32 and 1.0.
    Scene c{QStringLiteral("c"), 2, *narrated.videoURL, narrated.narration.url, 1.5, QStringLiteral("over"), 0.32, 1.0,
            {{0.5, 2}, {3, 4.25}}, false};
    Scene d{QStringLiteral("d"), 3, *ownSound.videoURL, ownSound.audioURL, 0, std::nullopt, 0.32, 1.0, {}, true};
    Scene e{QStringLiteral("e"), 4, *silentSound.videoURL, std::nullopt, 0, std::nullopt, 0.32, 1.0, {}, false};
    // Positions stay those of the film: the three scenes keep 2, 3 and 4 although the two before
    // them were left out.
    EXPECT_EQ(scenes(film, std::nullopt), (QList<Scene>{c, d, e}));

    // The film's settings give the mix to recorded narration only, and duck and volume to every scene.
    const FilmNarration settings{QStringLiteral("replace"), 0.5, 0.7};
    c.narrationMix = QStringLiteral("replace");
    for (Scene *scene : {&c, &d, &e}) {
        scene->narrationDuck = 0.5;
        scene->narrationVolume = 0.7;
    }
    EXPECT_EQ(scenes(film, settings), (QList<Scene>{c, d, e}));
}

TEST(FilmBridgeScenes, MixAudioRules)
{
    Scene over;
    over.narrationURL = url("https://x.com/n.mp3");
    over.narrationMix = QStringLiteral("over");
    over.narrationDuck = 0.4;
    Scene replace = over;
    replace.narrationMix = QStringLiteral("replace");
    Scene noMix = over;
    noMix.narrationMix.reset();
    // Keeps the narration address and the "over" mix, so that ownAudio alone decides this case.
    Scene own = over;
    own.ownAudio = true;
    const Scene silent;

    const struct {
        const char *name;
        const Scene &scene;
        // The mute expected after the call. Rows that expect false show that mixAudio left the
        // starting value alone; nullopt shows that it cleared it.
        std::optional<bool> mute;
        std::optional<double> duckUnder;
    } cases[] = {
        {"over unmutes and ducks", over, std::nullopt, 0.4},
        {"another mix mutes", replace, true, std::nullopt},
        {"no mix mutes", noMix, true, std::nullopt},
        {"own sound keeps mute", own, false, std::nullopt},
        {"no narration keeps mute", silent, false, std::nullopt},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        Segment segment;
        // Both fields start with values that no rule writes, so the result tells a field that was
        // set or cleared from one that was left. duckUnder never keeps its 0.9: it becomes the
        // scene's duck for "over" and is cleared in the other cases.
        segment.mute = false;
        segment.duckUnder = 0.9;
        mixAudio(entry.scene, segment);
        EXPECT_EQ(segment.mute, entry.mute);
        EXPECT_EQ(segment.duckUnder, entry.duckUnder);
    }
}

TEST(FilmBridgeScenes, OutputSizes)
{
    // The aspect must match exactly. An unlisted one such as "2:3", an empty one and "9:16 " with
    // its trailing space all fall back to 1920 by 1080.
    const struct {
        const char *aspect;
        qint64 width;
        qint64 height;
    } cases[] = {
        {"9:16", 1080, 1920}, {"1:1", 1080, 1080}, {"4:5", 1080, 1350}, {"4:3", 1440, 1080}, {"3:4", 1080, 1440},
        {"21:9", 2560, 1080}, {"16:9", 1920, 1080}, {"2:3", 1920, 1080}, {"", 1920, 1080}, {"9:16 ", 1920, 1080},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(outputSize(QString::fromUtf8(entry.aspect)), std::make_pair(entry.width, entry.height)) << entry.aspect;
}

TEST(FilmRecipeMerge, WindowNormalisation)
{
    // Stands for a start that could not be read as a number. Such a start counts as 0, so {nan, 2}
    // becomes {0, 2} and the window is kept.
    const double nan = std::nan("");
    const struct {
        const char *name;
        // A window is itself a list, so it can hold the wrong number of values. Entries of one or
        // three numbers are dropped, and if nothing is left the result is empty. It does not turn
        // into the whole clip, as an empty list does.
        Windows given;
        // A length of 0 means that the clip's length is not known. Times are then only rounded to
        // hundredths: 1.234 becomes 1.23 and 9.237 becomes 9.24. With a length of 8 the same end
        // is cut to 8.
        double length;
        Windows expected;
    } cases[] = {
        {"empty is the whole clip", {}, 8, {{0, 8}}},
        {"clamped to the clip", {{-0.5, 9.237}}, 8, {{0, 8}}},
        {"no clamping without a length", {{1.234, 9.237}}, 0, {{1.23, 9.24}}},
        {"only pairs", {{1}, {1, 2, 3}}, 5, {}},
        {"a start that is no number", {{nan, 2}}, 5, {{0, 2}}},
        {"order kept", {{4, 5}, {1, 2}}, 5, {{4, 5}, {1, 2}}},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(windows(entry.given, entry.length), entry.expected) << entry.name;
}

// The film's state of a scene, with a sound rule that marks every segment it touched.
SceneCuts filmScene(const char *uid, const char *file, Windows server, double length = 10)
{
    // The default length of 10 lies beyond the windows used in these tests, so clamping does not
    // affect their results.
    return SceneCuts{QString::fromUtf8(uid), QString::fromUtf8(file), std::move(server), length,
                     [](Segment &segment) { segment.duckUnder = 0.32; }};
}

QList<Segment> track(const QByteArray &segments)
{
    // Input and expected segments go through the same recipe reader, so a comparison covers a
    // segment's other settings as well as its trims.
    return recipeFrom(R"({"segments": )" + segments + "}").segments;
}

// The scenes of a track in order, one letter per segment ("-" for a segment without a scene).
QString sceneOrder(const QList<Segment> &segments)
{
    QString order;
    for (const Segment &segment : segments)
        order += segment.scene ? *segment.scene : QStringLiteral("-");
    return order;
}

TEST(FilmRecipeMerge, FirstOpeningBuildsEveryScene)
{
    // Scene B has no windows and becomes a single segment without start or end, which plays the
    // whole clip. Segments built from the film get the role "voice".
    const CutMerge merge = mergeCuts({}, {}, {filmScene("A", "a.mp4", {{1, 3}, {4, 6}}), filmScene("B", "b.mp4", {})});
    EXPECT_EQ(merge.segments, track(R"([
        {"file": "a.mp4", "start": 1, "end": 3, "scene": "A", "role": "voice", "duckUnder": 0.32},
        {"file": "a.mp4", "start": 4, "end": 6, "scene": "A", "role": "voice", "duckUnder": 0.32},
        {"file": "b.mp4", "scene": "B", "role": "voice", "duckUnder": 0.32}])"));
    // The film's windows are remembered as given. B is stored as an empty list and not as {0, 10}.
    EXPECT_EQ(merge.synced, (QMap<QString, Windows>{{QStringLiteral("A"), {{1, 3}, {4, 6}}}, {QStringLiteral("B"), {}}}));
    EXPECT_TRUE(merge.conflicts.isEmpty());
}

TEST(FilmRecipeMerge, ThreeWayCasesOfOneScene)
{
    // The person's project: scene A in two trimmed segments with settings of their own.
    const QList<Segment> local = track(R"([
        {"file": "a.mp4", "start": 1, "end": 3, "scene": "A", "speed": 2, "mute": true,
         "look": {"preset": "warm"}, "transition": {"kind": "dissolve"}},
        {"file": "a.mp4", "start": 4, "end": 6, "scene": "A", "gainDB": -3}])");
    // The same windows as the local trims, so a row that uses it as the last exchange says that
    // the person has not changed the cuts.
    const Windows synced{{1, 3}, {4, 6}};
    // What the local segments look like when they are kept: the film's sound rule is applied to
    // them all the same, and the person's other settings stay.
    QList<Segment> ducked = local;
    for (Segment &segment : ducked)
        segment.duckUnder = 0.32;

    const struct {
        const char *name;
        QList<Segment> segments;
        // Empty here means that scene A has no entry at all, see the loop below.
        Windows lastExchange;
        Windows film;
        // On a rebuild, settings go from old to new segments by index. With two local segments and
        // three film windows, the first keeps speed 2 and its look, the second its gain of -3, and
        // the third is new and gets only the role "voice".
        QList<Segment> expected;
        // This becomes the film's windows, unrounded, except in a conflict. There {{1, 3}} stays.
        // Were it replaced by {{0.5, 3}}, the next merge would take the film as unchanged and no
        // longer report the difference.
        Windows expectedSynced;
        // The film's windows that were not taken. They are reported only if both sides moved away
        // from the last exchange and also differ from each other; the row where both sides agree
        // has no conflict.
        std::optional<Windows> conflict;
    } cases[] = {
        {"unchanged film keeps the local segments", local, synced, synced, ducked, synced, std::nullopt},
        {"the film's windows as the film's rounding sees them", local, synced, {{1.001, 3.004}, {4, 6}}, ducked,
         {{1.001, 3.004}, {4, 6}}, std::nullopt},
        {"no last exchange keeps the local segments", local, {}, {{0, 9}}, ducked, {{0, 9}}, std::nullopt},
        {"both sides agree", local, {{0, 9}}, synced, ducked, synced, std::nullopt},
        {"only the film changed: rebuilt, settings lent by index", local, synced, {{1, 2}, {4, 5}, {7, 8}},
         track(R"([
            {"file": "a.mp4", "start": 1, "end": 2, "scene": "A", "speed": 2, "mute": true, "duckUnder": 0.32,
             "look": {"preset": "warm"}, "transition": {"kind": "dissolve"}},
            {"file": "a.mp4", "start": 4, "end": 5, "scene": "A", "gainDB": -3, "duckUnder": 0.32},
            {"file": "a.mp4", "start": 7, "end": 8, "scene": "A", "role": "voice", "duckUnder": 0.32}])"),
         {{1, 2}, {4, 5}, {7, 8}}, std::nullopt},
        {"both changed: the local trims win, the last exchange stays", local, {{1, 3}}, {{0.5, 3}}, ducked, {{1, 3}},
         Windows{{0.5, 3}}},
        {"a replaced clip rebuilds from the film", track(R"([
            {"file": "mine.mp4", "start": 1, "end": 3, "scene": "A", "speed": 2}])"), synced, synced, track(R"([
            {"file": "a.mp4", "start": 1, "end": 3, "scene": "A", "speed": 2, "duckUnder": 0.32},
            {"file": "a.mp4", "start": 4, "end": 6, "scene": "A", "role": "voice", "duckUnder": 0.32}])"),
         synced, std::nullopt},
        {"a reversed copy counts as the film's clip", track(R"([
            {"file": "a-reversed.mp4", "reversedFrom": "a.mp4", "start": 1, "end": 3, "scene": "A"},
            {"file": "a.mp4", "start": 4, "end": 6, "scene": "A"}])"), synced, synced, track(R"([
            {"file": "a-reversed.mp4", "reversedFrom": "a.mp4", "start": 1, "end": 3, "scene": "A", "duckUnder": 0.32},
            {"file": "a.mp4", "start": 4, "end": 6, "scene": "A", "duckUnder": 0.32}])"), synced, std::nullopt},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        QMap<QString, Windows> lastExchange;
        // A missing entry and an empty list are different things: an empty list is a real exchange
        // of an untrimmed clip. So a row without a last exchange must not insert anything.
        if (!entry.lastExchange.isEmpty())
            lastExchange.insert(QStringLiteral("A"), entry.lastExchange);
        const CutMerge merge = mergeCuts(entry.segments, lastExchange, {filmScene("A", "a.mp4", entry.film)});
        EXPECT_EQ(merge.segments, entry.expected);
        EXPECT_EQ(merge.synced, (QMap<QString, Windows>{{QStringLiteral("A"), entry.expectedSynced}}));
        if (entry.conflict)
            EXPECT_EQ(merge.conflicts, (QMap<QString, Windows>{{QStringLiteral("A"), *entry.conflict}}));
        else
            EXPECT_TRUE(merge.conflicts.isEmpty());
    }
}

TEST(FilmRecipeMerge, NewRemovedAndSpreadScenesFindTheirPlaces)
{
    // The scenes share one file and have no windows, so these rows differ only in order.
    const auto sceneCuts = [](const char *uid) { return filmScene(uid, "f.mp4", {}); };
    const auto segment = [](const char *uid) -> QByteArray {
        return QByteArray(R"({"file": "f.mp4", "scene": ")") + uid + R"("})";
    };
    // A segment of the person's own with no scene. The film has no say over it, so it has to
    // survive in each row.
    const QByteArray loose = R"({"file": "mine.png", "end": 2})";
    const struct {
        const char *name;
        QByteArray segments;
        // The film's order of scenes, which decides the neighbour of a new scene.
        QList<const char *> film;
        // In the first row the film is A, N, B, C and the track is "-BAAC". N follows A in the
        // film, so it goes behind the last segment of A and gives "-BAANC"; the person's order of
        // B before A stays. A new first scene has no neighbour before it and goes ahead of even
        // the loose segment.
        const char *order;
    } cases[] = {
        {"a new scene goes after its film neighbour, wherever the person moved it",
         "[" + loose + "," + segment("B") + "," + segment("A") + "," + segment("A") + "," + segment("C") + "]",
         {"A", "N", "B", "C"}, "-BAANC"},
        {"a new first scene goes to the start", "[" + loose + "," + segment("A") + "]", {"N", "A"}, "N-A"},
        {"a new last scene goes after the last scene, at the end", "[" + segment("A") + "," + loose + "]",
         {"A", "N"}, "AN-"},
        {"a scene the film dropped goes", "[" + segment("A") + "," + segment("D") + "," + loose + "]", {"A"}, "A-"},
        {"spread segments gather at the first", "[" + segment("A") + "," + loose + "," + segment("A") + "]", {"A"},
         "AA-"},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        QList<SceneCuts> film;
        for (const char *uid : entry.film)
            film.append(sceneCuts(uid));
        // D was exchanged earlier but is in none of the films below, so its entry has to go. B and
        // C have no entry, and their local segments still keep their places.
        QMap<QString, Windows> synced{{QStringLiteral("A"), {}}, {QStringLiteral("D"), {}}};
        const CutMerge merge = mergeCuts(track(entry.segments), synced, film);
        EXPECT_EQ(sceneOrder(merge.segments), QString::fromUtf8(entry.order));
        EXPECT_FALSE(merge.synced.contains(QStringLiteral("D")));
        // The new last exchange has one entry for each scene of the film, new ones included.
        EXPECT_EQ(merge.synced.size(), entry.film.size());
    }
}

TEST(FilmRecipeMerge, SceneStartsAreWhereEachScenesFirstSegmentLies)
{
    const QList<Segment> segments = track(R"([
        {"file": "x.png", "end": 2},
        {"file": "a.mp4", "start": 1, "end": 4, "scene": "A"},
        {"file": "b.mp4", "scene": "B"},
        {"file": "a.mp4", "start": 5, "end": 6, "scene": "A"}])");
    // Only a segment without an end needs its clip's length. Here that is B; "x.png" has an end
    // and does without an entry.
    const QHash<QString, double> durations{{QStringLiteral("a.mp4"), 10}, {QStringLiteral("b.mp4"), 4}};
    // The picture lasts 2 s, so A starts at 2. Its first segment lasts 3 s, so B starts at 5. A's
    // second segment, at 9, does not count.
    EXPECT_EQ(sceneStarts(segments, durations), (QMap<QString, double>{{QStringLiteral("A"), 2}, {QStringLiteral("B"), 5}}));
    // A clip of unknown length: no starts at all.
    EXPECT_TRUE(sceneStarts(segments, {{QStringLiteral("a.mp4"), 10}}).isEmpty());
}

// Scene "sceneAAAA1" starts at 10 s before the merge and at 20 s after it; its local cue lies `localAt`.
struct NarrationCase {
    const char *name;
    // Measured on the whole track. With the scene starting at 10, a cue at 12.3 lies 2.3 s into
    // the scene.
    double localAt;
    // The offset within the scene and the address of the recording, as both were at the last
    // exchange.
    std::optional<EditRecipe::SyncedVoice> lastExchange;
    double expectedAt;
    bool filmCue; // the film's cue replaces the local one (its settings too)
    // The film's offset that was not taken, in seconds from the start of the scene.
    std::optional<double> conflict;
};

TEST(FilmRecipeMerge, NarrationBranches)
{
    const QString uid = QStringLiteral("sceneAAAA1");
    const QString address = QStringLiteral("https://cdn.vemaris.com/v1.m4a");
    Cue filmCue;
    // The local cue below has the same name up to the fingerprint. The merge finds the scene's cue
    // although the file name has changed with the recording.
    filmCue.file = QStringLiteral("voice-1-sceneAAA-1f.m4a");
    filmCue.role = QStringLiteral("voice");
    filmCue.leadsDuck = true;
    const SceneVoice voice{uid, address, 2.0, filmCue};
    // Offsets are compared with some tolerance: 2.04 against 2.0 and 1.02 against 1.0 count as not
    // moved, 1.3 against 1.0 as moved. A kept cue moves with its scene, 12.3 - 10 + 20 = 22.3, and
    // one taken from the film lies at 20 + 2 = 22. In the last row both sides left 1.0, so the cue
    // stays 1.3 s into the scene, at 21.3.
    const NarrationCase cases[] = {
        {"no last exchange keeps the local cue", 12.3, std::nullopt, 22.3, false, std::nullopt},
        {"a new recording takes the film's", 12.3, EditRecipe::SyncedVoice{2.0, QStringLiteral("https://old")}, 22,
         true, std::nullopt},
        {"the film's offset did not move", 12.3, EditRecipe::SyncedVoice{2.04, address}, 22.3, false, std::nullopt},
        {"only the film moved it", 11.02, EditRecipe::SyncedVoice{1.0, address}, 22, true, std::nullopt},
        {"both moved: the local cue stays", 11.3, EditRecipe::SyncedVoice{1.0, address}, 21.3, false, 2.0},
    };
    const Cue music{QStringLiteral("music.m4a"), 0};
    // Starts like a narration file but has no scene number and uid, so it is the person's own and
    // must stay.
    const Cue notes{QStringLiteral("voice-notes.wav"), 3};
    // Shaped like a narration file, but no voice in the merge belongs to it, so it is dropped.
    const Cue removedScene{QStringLiteral("voice-2-sceneBBB-ab.m4a"), 30};
    for (const NarrationCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        Cue local{QStringLiteral("voice-1-sceneAAA-1e.m4a"), entry.localAt};
        // A setting of the person's. It shows whether the merge kept the local cue or put the
        // film's in its place.
        local.gainDB = -3;
        QMap<QString, EditRecipe::SyncedVoice> synced;
        if (entry.lastExchange)
            synced.insert(uid, *entry.lastExchange);
        // After the audio come the scene starts before and after the merge; the difference between
        // them moves a kept cue along with its scene.
        const NarrationMerge merge = mergeNarration({music, local, notes, removedScene}, {{uid, 10}}, {{uid, 20}},
                                                    synced, {voice});

        Cue expected = entry.filmCue ? filmCue : local;
        // Even a kept local cue points to the film's current file; only its place and settings are
        // the person's.
        expected.file = filmCue.file;
        expected.at = entry.expectedAt;
        // Cues that are not narration keep their order, and the narration goes behind them.
        EXPECT_EQ(merge.audio, (QList<Cue>{music, notes, expected}));
        const EditRecipe::SyncedVoice now{2.0, address};
        // In a conflict the old exchange stays, so that the next merge still sees that both sides
        // moved.
        EXPECT_EQ(merge.synced.value(uid), entry.conflict ? *entry.lastExchange : now);
        if (entry.conflict)
            EXPECT_EQ(merge.conflicts, (QMap<QString, double>{{uid, *entry.conflict}}));
        else
            EXPECT_TRUE(merge.conflicts.isEmpty());
    }
}

TEST(FilmRecipeMerge, NarrationWithoutALocalPlaceTakesTheFilmsAtAClampedMillisecond)
{
    Cue filmCue;
    filmCue.file = QStringLiteral("voice-1-a-1f.m4a");
    const QList<SceneVoice> voices{{QStringLiteral("a"), QStringLiteral("https://x/a.m4a"), 2.14159, filmCue}};
    const Cue local{QStringLiteral("voice-1-a-0.m4a"), 50};

    // No local cue, or no start before the merge: the film's offset from the new start, to the millisecond.
    NarrationMerge merge = mergeNarration({}, {}, {{QStringLiteral("a"), 1}}, {}, voices);
    ASSERT_EQ(merge.audio.size(), 1);
    EXPECT_EQ(merge.audio.at(0).file, filmCue.file);
    EXPECT_EQ(merge.audio.at(0).at, 3.142);
    // The local cue at 50 is not used: without the scene's old start, its place within the scene
    // cannot be worked out.
    merge = mergeNarration({local}, {}, {{QStringLiteral("a"), 1}}, {}, voices);
    EXPECT_EQ(merge.audio, (QList<Cue>{Cue{filmCue.file, 3.142}}));
    // A scene without a start after the merge counts from 0.
    merge = mergeNarration({}, {}, {}, {}, voices);
    EXPECT_EQ(merge.audio.at(0).at, 2.142);
    // A local cue that would start before 0 starts at 0.
    merge = mergeNarration({local}, {{QStringLiteral("a"), 55}}, {{QStringLiteral("a"), 1}}, {}, voices);
    EXPECT_EQ(merge.audio, (QList<Cue>{Cue{filmCue.file, 0}}));
    // Only the cue's place is rounded. The last exchange keeps the full 2.14159, so that it can be
    // compared with the film's own offset.
    EXPECT_EQ(merge.synced.value(QStringLiteral("a")), (EditRecipe::SyncedVoice{2.14159, QStringLiteral("https://x/a.m4a")}));
}

TEST(FilmProject, ANarrationCueTakesTheFilmsMixAndVolume)
{
    struct Case {
        const char *name;
        std::optional<QString> mix;
        double volume;
        // No value at full volume, where the gain would be 0 dB, and none for a scene without a
        // mix, even at half volume.
        std::optional<double> gainDB;
        // Set only for the mix "over", where the clip is still heard and has to give way to the
        // voice.
        std::optional<bool> leadsDuck;
    };
    const std::vector<Case> cases{
        {"half volume over the clip", QStringLiteral("over"), 0.5, 20 * std::log10(0.5), true},
        {"full volume", QStringLiteral("over"), 1.0, std::nullopt, true},
        {"silent floors at 0.01", QStringLiteral("only"), 0.0, -40.0, std::nullopt},
        {"the scene's own sound", std::nullopt, 0.5, std::nullopt, std::nullopt},
    };
    for (const Case &each : cases) {
        Scene scene;
        scene.narrationMix = each.mix;
        scene.narrationVolume = each.volume;
        const Cue cue = narrationCue(scene, QStringLiteral("voice-1-abc-12.mp3"));
        EXPECT_EQ(cue.file, QStringLiteral("voice-1-abc-12.mp3")) << each.name;
        // The cue has no place yet; mergeNarration gives it one.
        EXPECT_EQ(cue.at, 0) << each.name;
        EXPECT_EQ(cue.role, QStringLiteral("voice")) << each.name;
        EXPECT_EQ(cue.track, 0) << each.name;
        EXPECT_EQ(cue.leadsDuck, each.leadsDuck) << each.name;
        // Stops the test if only one side has a value, before either is read below.
        ASSERT_EQ(cue.gainDB.has_value(), each.gainDB.has_value()) << each.name;
        if (each.gainDB)
            EXPECT_NEAR(*cue.gainDB, *each.gainDB, 1e-9) << each.name;
        EXPECT_FALSE(cue.start || cue.end || cue.fadeIn || cue.fadeOut || cue.speed) << each.name;
    }
    // The expected gains above come from a formula, so this holds the formula against a plain
    // number.
    EXPECT_NEAR(20 * std::log10(0.5), -6.0206, 1e-4);
}

TEST(FilmProject, TheProjectFollowsItsFilmButKeepsTheSizeThePersonSet)
{
    EditRecipe fresh = newProject();
    EXPECT_EQ(fresh.output->fps, 30);
    // The missing width is what lets followFilm fill in the size.
    EXPECT_EQ(fresh.output->width, std::nullopt);
    EXPECT_EQ(fresh.loudness, -14.0);
    EXPECT_TRUE(fresh.segments.isEmpty());
    followFilm(fresh, QStringLiteral("f1"), QStringLiteral("Harbour"), QStringLiteral("9:16"));
    EXPECT_EQ(fresh.output, (EditRecipe::Output{1080, 1920, 30, std::nullopt}));
    EXPECT_EQ(fresh.storyboard, QStringLiteral("f1"));

    EditRecipe set = recipeFrom(R"({"output": {"width": 1280, "height": 720, "fps": 24}, "title": "Old", "segments": []})");
    // A size that is already there stays, although the film is upright, and so does the frame
    // rate. The title is the film's and replaces "Old".
    followFilm(set, QStringLiteral("f1"), QStringLiteral("Harbour"), QStringLiteral("9:16"));
    EXPECT_EQ(set.output, (EditRecipe::Output{1280, 720, 24, std::nullopt}));
    EXPECT_EQ(set.title, QStringLiteral("Harbour"));

    EditRecipe noWidth = recipeFrom(R"({"output": {"fps": 25}, "segments": []})");
    // Without a width the size comes from the film's aspect, but the person's 25 frames per second
    // are kept.
    followFilm(noWidth, QStringLiteral("f1"), QStringLiteral("Harbour"), QStringLiteral("16:9"));
    EXPECT_EQ(noWidth.output, (EditRecipe::Output{1920, 1080, 25, std::nullopt}));

    // Letter case does not matter, and only the file's own extension counts, not a folder called
    // "png".
    EXPECT_TRUE(isPictureFile(QStringLiteral("stills/a.JPEG")));
    EXPECT_FALSE(isPictureFile(QStringLiteral("png/clip.mp4")));
    // The time is written in UTC, zero-padded and without colons, so names for the same film sort
    // by time.
    EXPECT_EQ(unreadableProjectName(QStringLiteral("f1"), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)),
              QStringLiteral("f1.editlab.unreadable-20260304T050607Z.json"));
}

} // namespace
} // namespace tessary::editlab::filmbridge
