// Reading and writing the project file: the strict reader refuses every malformed member with a path naming it, the
// writer keeps absent and explicit defaults apart and writes sorted, indented JSON, and a failed write leaves the
// file on disk as it was.

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/recipe/EditRecipeError.h"

#include "tests/editlab/recipe/EditRecipeTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <optional>

#include <sys/stat.h>

namespace tessary {
namespace {

using Case = EditRecipeError::Case;

// One file the reader must refuse. The path is compared exactly and is empty where the error
// belongs to no single member.
struct UnreadableFile {
    const char *name;
    QByteArray text;
    Case errorCase;
    const char *path; // the member the error names
};

// Appends members to the one segment, directly after its file name, so the argument must begin
// with a comma: `, "mute": 1` gives {"segments": [{"file": "a.mp4", "mute": 1}]}.
QByteArray withSegment(const QByteArray &segmentMembers)
{
    return QByteArray(R"({"segments": [{"file": "a.mp4")") + segmentMembers + "}]}";
}

// Adds top-level members beside a valid empty segment list, so that an error can only come from
// them. The comma is already here, so the argument starts with the key.
QByteArray withMember(const QByteArray &members)
{
    return QByteArray(R"({"segments": [], )") + members + "}";
}

TEST(EditRecipeFile, EveryMalformedFileIsRefusedNamingTheMember)
{
    // Paths count list items from 0 and put map keys in quotes, as in tracks["audio.1"].muted,
    // where the key itself contains a dot. A required member that is missing or null is reported
    // under the path it would have had, just like one of the wrong type. Text that does not parse
    // as one JSON value has no path.
    const UnreadableFile files[] = {
        {"no segments", "{}", Case::invalidMember, "segments"},
        {"null segments", R"({"segments": null})", Case::invalidMember, "segments"},
        {"segments not a list", R"({"segments": {}})", Case::invalidMember, "segments"},
        {"segment without file", R"({"segments": [{"start": 1}]})", Case::invalidMember, "segments[0].file"},
        {"fractional cue track", withMember(R"("audio": [{"file": "v.wav", "at": 0, "track": 1.5}])"),
            Case::invalidMember, "audio[0].track"},
        {"text cue track", withMember(R"("layers": [{"file": "l.mov", "at": 0, "track": "2"}])"),
            Case::invalidMember, "layers[0].track"},
        {"number for a boolean", withSegment(R"(, "mute": 1)"), Case::invalidMember, "segments[0].mute"},
        {"text for a number", withSegment(R"(, "speed": "2")"), Case::invalidMember, "segments[0].speed"},
        {"music without file", withMember(R"("music": {})"), Case::invalidMember, "music.file"},
        {"mask without kind", withSegment(R"(, "transform": {"mask": {"x": 0.1}})"), Case::invalidMember,
            "segments[0].transform.mask.kind"},
        {"chroma without colour", withSegment(R"(, "transform": {"chroma": {"intensity": 0.1}})"),
            Case::invalidMember, "segments[0].transform.chroma.color"},
        {"keyframe without t", withSegment(R"(, "keyframes": [{"t": 0}, {"x": 1}])"), Case::invalidMember,
            "segments[0].keyframes[1].t"},
        {"transition without kind", withSegment(R"(, "transition": {"duration": 1})"), Case::invalidMember,
            "segments[0].transition.kind"},
        {"animation with null kind", withSegment(R"(, "animIn": {"kind": null})"), Case::invalidMember,
            "segments[0].animIn.kind"},
        {"overlay without start", withMember(R"("overlays": [{"duration": 2}])"), Case::invalidMember,
            "overlays[0].start"},
        {"layer without at", withMember(R"("layers": [{"file": "l.mov"}])"), Case::invalidMember, "layers[0].at"},
        {"effect without kind", withMember(R"("effects": [{"at": 0, "duration": 1}])"), Case::invalidMember,
            "effects[0].kind"},
        {"adjustment without look", withMember(R"("adjustments": [{"at": 0, "duration": 1}])"),
            Case::invalidMember, "adjustments[0].look"},
        {"cue without at", withMember(R"("audio": [{"file": "v.wav"}])"), Case::invalidMember, "audio[0].at"},
        {"synced voice without url", withMember(R"("syncedNarration": {"s1": {"offset": 1}})"),
            Case::invalidMember, "syncedNarration[\"s1\"].url"},
        {"synced window not a list", withMember(R"("syncedCuts": {"s1": [[1, 2], 3]})"), Case::invalidMember,
            "syncedCuts[\"s1\"][1]"},
        {"lane flag as text", withMember(R"("tracks": {"audio.1": {"muted": "yes"}})"), Case::invalidMember,
            "tracks[\"audio.1\"].muted"},
        {"number for a list", withMember(R"("markers": 3)"), Case::invalidMember, "markers"},
        {"text in a gain list", withMember(R"("look": {"gain": [1, "x", 1]})"), Case::invalidMember, "look.gain[1]"},
        {"media path as number", withMember(R"("media": ["a.mp4", 7])"), Case::invalidMember, "media[1]"},
        {"boolean width", withMember(R"("output": {"width": true})"), Case::invalidMember, "output.width"},
        {"fractional fps", withMember(R"("output": {"fps": 29.97})"), Case::invalidMember, "output.fps"},
        {"integer beyond 2^53", withMember(R"("output": {"width": 9007199254740994})"), Case::invalidMember,
            "output.width"},
        {"list for a text", withMember(R"("title": ["a"])"), Case::invalidMember, "title"},
        {"top level list", "[]", Case::invalidMember, ""},
        {"top level text", R"("segments")", Case::invalidMember, ""},
        {"not JSON", R"({"segments": [})", Case::notJSON, ""},
        {"empty file", "", Case::notJSON, ""},
        {"two values", R"({"segments": []} {})", Case::notJSON, ""},
    };
    for (const UnreadableFile &file : files) {
        SCOPED_TRACE(file.name);
        try {
            (void)EditRecipe::fromProjectFile(file.text);
            // Records the failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << "read: " << file.text.constData();
        } catch (const EditRecipeError &error) {
            EXPECT_EQ(error.errorCase(), file.errorCase) << error.what();
            EXPECT_EQ(error.path(), QString::fromUtf8(file.path)) << error.what();
            // With a path, the message starts with it and a colon. Errors about the whole file
            // have no such prefix.
            if (*file.path) {
                EXPECT_TRUE(error.message().startsWith(QString::fromUtf8(file.path) + QStringLiteral(": ")))
                    << error.what();
            }
        }
    }
}

TEST(EditRecipeFile, ErrorMessagesNameThePathAndTheProblem)
{
    // Only the third cue is wrong, so the index 2 in the message shows that the reader counts
    // items and does not just name the list.
    const QByteArray text = R"({"segments": [{"file": "a.mp4"}, {"file": "b.mp4"}, {"file": "c.mp4"}],
        "audio": [{"file": "v.wav", "at": 0}, {"file": "v.wav", "at": 0}, {"file": "v.wav", "at": 0, "track": 1.5}]})";
    const auto error = test::recipeErrorOf(text);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("audio[2].track: expected an integer"));
    EXPECT_EQ(test::recipeErrorOf(R"({"segments": [{"file": 3}]})")->message(),
        QStringLiteral("segments[0].file: expected a text"));

    // Read from disk, the sentence names the file and says what to do.
    QTemporaryDir folder;
    // Reading bytes gives the short form "path: problem", reading from disk gives a whole
    // sentence. The wording depends on the problem: a missing member "is missing", a wrong type
    // "should be" something, and an error without a path speaks of the top level.
    const struct {
        QByteArray text;
        const char *message;
    } files[] = {
        {R"({"segments": [{"file": 3}]})", "The project file “film.editlab.json” cannot be opened: segments[0].file "
                                           "should be a text. Correct it in a text editor, or open another project."},
        {R"({"segments": [{"start": 1}]})", "The project file “film.editlab.json” cannot be opened: segments[0].file "
                                            "is missing. Correct it in a text editor, or open another project."},
        {R"({"segments": [{"file": "a.mp4", "mute": 1}]})",
         "The project file “film.editlab.json” cannot be opened: segments[0].mute should be true or false. Correct it "
         "in a text editor, or open another project."},
        {"[]", "The project file “film.editlab.json” cannot be opened: its top level should be an object. Correct it "
               "in a text editor, or open another project."},
    };
    // All rows reuse this path. The message shows only the file's name, without the temporary
    // folder, which is why the expected texts can be constant.
    const QString path = folder.filePath(QStringLiteral("film.editlab.json"));
    for (const auto &file : files) {
        SCOPED_TRACE(file.text.toStdString());
        QFile written(path);
        // Truncating matters because a shorter text would otherwise leave the end of the previous
        // row behind it.
        ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        written.write(file.text);
        // QFile buffers what is written, and the reader opens the file anew, so the text has to be
        // flushed by closing first.
        written.close();
        try {
            (void)EditRecipe::readProjectFile(path);
            ADD_FAILURE() << "read";
        } catch (const EditRecipeError &error) {
            EXPECT_EQ(error.errorCase(), EditRecipeError::Case::invalidMember);
            EXPECT_EQ(error.message().toStdString(), std::string(file.message));
        }
    }
}

TEST(EditRecipeFile, AFileThatIsNotJSONSaysInOneSentenceWhereReadingStopped)
{
    // Lines and columns count from 1, and columns count characters, not bytes. In the accented
    // title the stray comma is character 18 and reading stops just after it, at 19; in UTF-8 bytes
    // that would be 21, as É and é take two each. The text cut short has 11 characters on its last
    // line, so column 12 lies just past its end. Whitespace alone counts as an empty file.
    const struct {
        const char *name;
        QByteArray text;
        const char *message;
    } files[] = {
        {"cut short on its third line", "{\"segments\": [\n  {\"file\": \"a.mp4\"},\n  {\"file\": ",
            "The project file is not valid JSON: reading stopped at line 3, column 12."},
        {"a stray comma, after a title with accents", "{\"title\": \"Été\", ,}",
            "The project file is not valid JSON: reading stopped at line 1, column 19."},
        {"two values", R"({"segments": []} {})", "The project file is not valid JSON: reading stopped at line 1, column 18."},
        {"empty", "  \n", "The project file is not valid JSON: reading stopped at the start (the file is empty)."},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        const auto error = test::recipeErrorOf(file.text);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), EditRecipeError::Case::notJSON);
        EXPECT_EQ(error->message().toStdString(), std::string(file.message));
    }

    // Read from disk, the sentence names the file.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("film.editlab.json"));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    // The closing brace is character 15 of the line, and the position reported is the one after
    // it, 16.
    written.write("{\"segments\": [}");
    written.close();
    try {
        (void)EditRecipe::readProjectFile(path);
        ADD_FAILURE() << "read";
    } catch (const EditRecipeError &error) {
        EXPECT_EQ(error.message().toStdString(),
            "The project file “film.editlab.json” is not valid JSON: reading stopped at line 1, column 16.");
        // what() carries the same sentence as message(), encoded as UTF-8, so code that catches
        // only std::exception can show it too.
        EXPECT_STREQ(error.what(), error.message().toStdString().c_str());
    }
}

TEST(EditRecipeFile, NumbersBeyondTheRangeOfDoublesMakeTheFileUnreadable)
{
    // Read as infinite, such a number would open and then fail every save.
    for (const char *number : {"1e400", "-1e400", "1e309"}) {
        SCOPED_TRACE(number);
        // 1e309 already lies beyond the largest double, about 1.8e308.
        const auto error = test::recipeErrorOf(withSegment(QByteArray(R"(, "gainDB": )") + number));
        ASSERT_TRUE(error);
        // Either stage may refuse the number: the parser as bad JSON, or the reader as a bad
        // member with its path. The test fixes the refusal, not which of the two makes it.
        EXPECT_TRUE(error->errorCase() == Case::notJSON || error->path() == QStringLiteral("segments[0].gainDB"))
            << error->what();
    }
    // The same overflow without an exponent: a 1 followed by 400 zeros, written out as a plain
    // integer.
    const QByteArray longInteger = QByteArray("1") + QByteArray(400, '0');
    EXPECT_TRUE(test::recipeErrorOf(withMember(R"("loudness": )" + longInteger)));
}

TEST(EditRecipeFile, IntegersTakeIntegralNumbersInAnyNotation)
{
    // What counts is the value, not the notation: 1080.0 is 1080, 1e3 is 1000 and -0 is 0. The
    // table of malformed files has the opposite cases, 1.5 and 29.97. Negative integers pass as
    // well.
    const EditRecipe recipe = EditRecipe::fromProjectFile(
        withMember(R"("output": {"width": 1080.0, "height": 1e3, "fps": -0}, "audio": [{"file": "v", "at": 0,
            "track": -2}])"));
    ASSERT_TRUE(recipe.output);
    EXPECT_EQ(recipe.output->width, 1080);
    EXPECT_EQ(recipe.output->height, 1000);
    EXPECT_EQ(recipe.output->fps, 0);
    EXPECT_EQ(recipe.audio->at(0).track, -2);
    // 2^53 is the largest integer accepted. Beyond it doubles no longer hold every integer: 2^53 +
    // 1 would round to 2^53, which is why the refused value in the table is 2^53 + 2.
    EXPECT_EQ(EditRecipe::fromProjectFile(withMember(R"("output": {"width": 9007199254740992})")).output->width,
        qint64(9007199254740992));
}

TEST(EditRecipeFile, FilesOverEightMebibytesAreRefusedUnread)
{
    // A valid project padded with spaces to exactly the limit reads; one byte more does not, and the message says so.
    QByteArray text = R"({"segments": []})";
    // JSON allows spaces after the value, so the padding changes the size and nothing else. The
    // text has 16 bytes, and the spaces bring it to 8388608.
    text.append(QByteArray(kLargestProjectFileBytes - text.size(), ' '));
    ASSERT_EQ(text.size(), 8 * 1024 * 1024);
    // The limit itself is still allowed, so the comparison with it must not refuse equality.
    EXPECT_EQ(EditRecipe::fromProjectFile(text), EditRecipe{});
    text.append(' ');
    const auto error = test::recipeErrorOf(text);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), Case::tooLarge);
    EXPECT_EQ(error->message(), QStringLiteral("The project file is larger than 8 MB."));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Big.editlab.json"));
    // The same bytes on disk must meet the same limit, reported as the same case and not as a read
    // failure.
    test::writeFileBytes(path, text);
    try {
        (void)EditRecipe::readProjectFile(path);
        ADD_FAILURE() << "a file over the limit was read";
    } catch (const EditRecipeError &fileError) {
        EXPECT_EQ(fileError.errorCase(), Case::tooLarge);
    }
}

TEST(EditRecipeFile, NestingBeyondTheParsersBoundIsRefusedWithoutCrashing)
{
    // Deep nesting inside a member the reader never visits, and in place of a record it does.
    const QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
    // The brackets are balanced and unknown keys are otherwise ignored, so here only the depth can
    // cause the refusal. Which case is reported is left open.
    EXPECT_TRUE(test::recipeErrorOf(withMember("\"zoom\": " + deep)));
    EXPECT_TRUE(test::recipeErrorOf(withMember("\"music\": " + deep)));
}

TEST(EditRecipeFile, NullOptionalsReadAsAbsentAndAreNotWritten)
{
    // Null stands for absent only where a member is optional. For a required one, such as
    // segments, it is an error, as the table of malformed files shows.
    const EditRecipe recipe = EditRecipe::fromProjectFile(R"({"segments": [{"file": "a.mp4", "speed": null,
        "transform": {"mask": null, "scale": null}, "look": null}], "music": null, "output": null, "tracks": null,
        "markers": null, "title": null})");
    EXPECT_EQ(recipe.segments.size(), 1);
    const EditRecipe::Segment &segment = recipe.segments.first();
    EXPECT_FALSE(segment.speed || segment.look);
    // The transform stays present although both of its members are null: only the members become
    // absent, not the object around them.
    ASSERT_TRUE(segment.transform);
    EXPECT_FALSE(segment.transform->mask || segment.transform->scale);
    EXPECT_FALSE(recipe.music || recipe.output || recipe.tracks || recipe.markers || recipe.title);
    // No key or text in this project contains the word, so a search through the bytes is enough.
    EXPECT_FALSE(recipe.projectFileBytes().contains("null"));
}

TEST(EditRecipeFile, UnknownKeysAreIgnoredAtEveryDepthAndGoneAfterWriting)
{
    // Places the same unknown key in the top level, a segment, its transform, mask and keyframe, a
    // lane, a synced voice and the output, with a different type of value in most of them. A
    // reader that checked the type of unknown members would fail.
    const EditRecipe recipe = EditRecipe::fromProjectFile(R"({"zoom": 2, "segments": [{"file": "a.mp4", "zoom": {},
        "transform": {"zoom": [], "mask": {"kind": "circle", "zoom": "x"}}, "keyframes": [{"t": 0, "zoom": null}]}],
        "tracks": {"main": {"hidden": true, "zoom": 1}}, "syncedNarration": {"s": {"offset": 0, "url": "u",
        "zoom": true}}, "output": {"zoom": 1}})");
    const QByteArray written = recipe.projectFileBytes();
    EXPECT_FALSE(written.contains("zoom")) << written.constData();
    // Ignored keys leave no trace in the recipe either, so writing and reading again gives an
    // equal one.
    EXPECT_EQ(EditRecipe::fromProjectFile(written), recipe);
    // An object holding nothing but an unknown key still counts as present, with all of its
    // members absent.
    ASSERT_TRUE(recipe.output);
    EXPECT_EQ(*recipe.output, EditRecipe::Output{});
}

TEST(EditRecipeFile, AnExplicitDefaultIsKeptApartFromAnAbsentValue)
{
    // Sets speed, gain, opacity and blend to explicit values and the lists to empty ones, while
    // the second recipe leaves them all out.
    const EditRecipe withDefaults = EditRecipe::fromProjectFile(R"({"segments": [{"file": "a.mp4", "speed": 1,
        "gainDB": 0, "transform": {"opacity": 1, "blend": "normal", "crop": []}}], "overlays": [], "markers": []})");
    const EditRecipe without = EditRecipe::fromProjectFile(R"({"segments": [{"file": "a.mp4",
        "transform": {}}]})");
    // A set optional differs from an empty one, even when both would play the same. Code that
    // compares recipes to detect changes sees this as a change.
    EXPECT_NE(withDefaults, without);
    const QByteArray written = withDefaults.projectFileBytes();
    // The searched texts include the writer's spacing, with a space on each side of the colon.
    for (const char *kept : {"\"speed\" : 1", "\"gainDB\" : 0", "\"opacity\" : 1", "\"blend\" : \"normal\"",
             "\"crop\" : []", "\"overlays\" : []", "\"markers\" : []"})
        EXPECT_TRUE(written.contains(kept)) << kept << "\n" << written.constData();
    EXPECT_EQ(EditRecipe::fromProjectFile(written), withDefaults);
    EXPECT_FALSE(without.projectFileBytes().contains("speed"));
}

TEST(EditRecipeFile, AnEmptyProjectWritesItsOneKey)
{
    const EditRecipe recipe = EditRecipe::fromProjectFile(R"({"segments": []})");
    EXPECT_EQ(recipe, EditRecipe{});
    // Fixes the format exactly: two spaces of indentation, an empty list on one line and no
    // newline at the end. The segments are written even when empty, because the reader refuses a
    // file without them.
    EXPECT_EQ(recipe.projectFileBytes(), QByteArray("{\n  \"segments\" : []\n}"));
}

TEST(EditRecipeFile, TheGoldenProjectIsWrittenBackByteForByte)
{
    // Keys sorted at every level (maps included), "/" never escaped, integral numbers without a fraction.
    const QByteArray golden = test::goldenProjectBytes();
    const EditRecipe recipe = EditRecipe::fromProjectFile(golden);
    // Holds only while the golden file has no unknown keys, no null and the writer's own layout,
    // since reading drops all of these. Whoever adds a member to the golden project must put it in
    // its sorted place.
    EXPECT_EQ(recipe.projectFileBytes(), golden);
    EXPECT_FALSE(golden.contains("\\/"));
    EXPECT_TRUE(golden.contains("\"clips/beach.mov\""));
    EXPECT_LT(golden.indexOf("\"audio.1\""), golden.indexOf("\"main\""));
    EXPECT_LT(golden.indexOf("\"adjustments\""), golden.indexOf("\"segments\""));
    // The newline directly after the number shows that there is no fraction, and also no comma, as
    // width is the last key of its object.
    EXPECT_TRUE(golden.contains("\"width\" : 1080\n"));
}

TEST(EditRecipeFile, TheGoldenProjectReadsEveryRecord)
{
    const EditRecipe recipe = EditRecipe::fromProjectFile(test::goldenProjectBytes());
    ASSERT_EQ(recipe.segments.size(), 2);
    const EditRecipe::Segment &clip = recipe.segments.first();
    EXPECT_EQ(clip.transform->mask->kind, QStringLiteral("circle"));
    EXPECT_EQ(clip.transform->chroma->color, QStringLiteral("#00FF00"));
    EXPECT_EQ(clip.transition->duration, 0.75);
    // A missing duration stays absent after reading. The reader fills in no default, which would
    // otherwise be written out on the next save.
    EXPECT_EQ(clip.animOut->duration, std::nullopt);
    EXPECT_EQ(clip.keyframes->size(), 2);
    EXPECT_EQ(recipe.overlays->at(0).text, QStringLiteral("Hello / world"));
    EXPECT_EQ(recipe.audio->at(0).track, 3);
    EXPECT_EQ(recipe.layers->at(0).keyframes->at(1).opacity, 1);
    EXPECT_EQ(recipe.effects->at(0).intensity, 0.7);
    // The look is required but may be an empty object, which reads as a look with nothing set.
    EXPECT_EQ(recipe.adjustments->at(0).look, EditRecipe::Look{});
    // Each synced cut is a list of windows, and each window a list of numbers: 1 to 4 and 6 to 9.5
    // for this scene.
    EXPECT_EQ(recipe.syncedCuts->value(QStringLiteral("scene-a")), (QList<QList<double>>{{1, 4}, {6, 9.5}}));
    EXPECT_EQ(recipe.syncedNarration->value(QStringLiteral("scene-a")).url,
        QStringLiteral("https://example.com/voice/a.mp3"));
    EXPECT_EQ(recipe.title, QStringLiteral("Beach Day — Café"));
    // Compared as an optional, so this passes only for a false that was read from the file, not
    // for an absent value.
    EXPECT_EQ(recipe.captionsLinked, false);
}

TEST(EditRecipeFile, ANumberThatIsNotFiniteFailsTheWriteAndLeavesTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Trip.editlab.json"));
    const QByteArray golden = test::goldenProjectBytes();
    test::writeFileBytes(path, golden);

    // JSON has no notation for these three values, so the writer has to refuse them.
    const double broken[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()};
    for (const double value : broken) {
        // Read anew for each value, so that one broken number does not carry over into the next
        // round.
        EditRecipe recipe = EditRecipe::fromProjectFile(golden);
        recipe.layers->first().transform->scale = value;
        try {
            recipe.writeProjectFile(path);
            ADD_FAILURE() << "a non-finite number was written";
        } catch (const EditRecipeError &error) {
            EXPECT_EQ(error.errorCase(), Case::notFinite);
            // The writer names the member in the same form of path as the reader does.
            EXPECT_EQ(error.path(), QStringLiteral("layers[0].transform.scale"));
        }
        // The bytes on disk are the old ones, so the error came before the file was touched or
        // replaced.
        EXPECT_EQ(test::readFileBytes(path), golden);
        // The project is still the only file in the folder: a refused write leaves no partial or
        // temporary file beside it.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("Trip.editlab.json")});
    }

    EditRecipe markers;
    // The bad number sits at index 1 of a plain list, behind a good one, so lists need the check
    // for each item. Here no file is involved: producing the bytes already throws.
    markers.markers = QList<double>{1, std::numeric_limits<double>::quiet_NaN()};
    EXPECT_THROW((void)markers.projectFileBytes(), EditRecipeError);
}

TEST(EditRecipeFile, AWrittenFileReadsBackEqual)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Trip.editlab.json"));
    EditRecipe recipe = EditRecipe::fromProjectFile(test::goldenProjectBytes());
    // Makes the recipe differ from the golden project, so reading back an equal one proves that
    // this change was written.
    recipe.markers->append(12.5);
    recipe.writeProjectFile(path);
    EXPECT_EQ(EditRecipe::readProjectFile(path), recipe);
    // The file holds exactly what projectFileBytes returns, with nothing added in front or behind.
    EXPECT_EQ(test::readFileBytes(path), recipe.projectFileBytes());

    try {
        (void)EditRecipe::readProjectFile(folder.filePath(QStringLiteral("Missing.editlab.json")));
        ADD_FAILURE() << "a missing file was read";
    } catch (const EditRecipeError &error) {
        EXPECT_EQ(error.errorCase(), Case::fileNotRead);
    }
    // A FIFO with no writer would block the open and the read for good: refused at once, as a device is.
    const QString fifo = folder.filePath(QStringLiteral("Pipe.editlab.json"));
    // No process opens the pipe for writing in this test, so a reader that simply opened it would
    // hang here instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Three things that are not regular files, each a trap of its own: the pipe blocks, /dev/zero
    // never ends, and a folder has no bytes to read.
    for (const QString &notRegular : {fifo, QStringLiteral("/dev/zero"), folder.path()}) {
        try {
            (void)EditRecipe::readProjectFile(notRegular);
            ADD_FAILURE() << "read " << notRegular.toStdString();
        } catch (const EditRecipeError &error) {
            EXPECT_EQ(error.errorCase(), Case::fileNotRead);
            // The message is the same for all three and, unlike those for malformed files, does
            // not name the file.
            EXPECT_EQ(error.message(), QStringLiteral("The project file could not be read: it is not a regular file."));
        }
    }
    try {
        recipe.writeProjectFile(folder.filePath(QStringLiteral("no-such-folder/Trip.editlab.json")));
        ADD_FAILURE() << "a file was written into a missing folder";
    } catch (const EditRecipeError &error) {
        // The writer does not create missing folders; it reports the failure.
        EXPECT_EQ(error.errorCase(), Case::fileNotWritten);
    }
}

// Who may read a written project: its owner alone in a folder nobody else may enter (the program's own folders of
// kept projects and of films), else what the file allowed before, or the umask's for a new one.
TEST(EditRecipeFile, AProjectInAFolderOnlyItsOwnerEntersIsWrittenForTheOwnerAlone)
{
    // Hides the alias for the error cases inside this test, where Case means one row of
    // permissions.
    struct Case {
        const char *name;
        mode_t folderMode;
        std::optional<mode_t> fileBefore; // none: a new file
        mode_t written;
    };
    // The umask belongs to the whole process and decides the mode of new files, so it is fixed
    // here and put back at the end. With 022 a new file asked for as 0666 becomes 0644.
    const mode_t savedMask = ::umask(022);
    // In a 0700 folder the result is 0600, whatever the file allowed before. In a 0755 folder an
    // existing mode such as 0640 survives, and only a new file takes its mode from the umask.
    const Case cases[] = {
        {"a new project in an owner-only folder", 0700, std::nullopt, 0600},
        {"a project that was 0644 in an owner-only folder", 0700, 0644, 0600},
        {"a new project in a folder others may enter", 0755, std::nullopt, 0644},
        {"a project the person made 0640, in a folder others may enter", 0755, 0640, 0640},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("Projects"));
        ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), test.folderMode), 0);
        // mkdir applies the umask to the mode it is given, chmod does not. The second call makes
        // the folder's mode exact for any umask.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), test.folderMode), 0);
        const QString path = folder + QStringLiteral("/Trip.editlab.json");
        if (test.fileBefore) {
            // Creates the file first and then sets its earlier mode by hand, because the first
            // write would choose a mode of its own. The write under test is the one further down,
            // which meets this file.
            EditRecipe().writeProjectFile(path);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), *test.fileBefore), 0);
        }
        EditRecipe recipe;
        recipe.title = QStringLiteral("Trip");
        recipe.writeProjectFile(path);
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        // st_mode also holds the type of the file, so only the nine permission bits are compared.
        EXPECT_EQ(status.st_mode & 0777, test.written);
        // The earlier file had no title, so finding one shows that the new content arrived along
        // with the right mode.
        EXPECT_EQ(EditRecipe::readProjectFile(path).title, QStringLiteral("Trip"));
    }
    ::umask(savedMask);
}

TEST(EditRecipeFile, AWriteTheDiskRefusesLeavesTheOldFileAndSaysWhy)
{
    // Under Qt's 16 KB write buffer and over it: a small project was once only buffered, and emptied by a full disk.
    for (const qsizetype size : {qsizetype(2 * 1024), qsizetype(40 * 1024)}) {
        SCOPED_TRACE(size);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Trip.editlab.json"));
        const QByteArray golden = test::goldenProjectBytes();
        test::writeFileBytes(path, golden);
        EditRecipe recipe = EditRecipe::fromProjectFile(golden);
        // Adds markers until the written project reaches the wanted size. The fraction keeps each
        // one a number with decimals, and the size is measured on the real output.
        while (recipe.projectFileBytes().size() < size)
            recipe.markers->append(double(recipe.markers->size()) + 0.25);
        const qint64 newSize = recipe.projectFileBytes().size();
        // The project can end up somewhat larger than asked for. This makes sure that it is still
        // on the intended side of the 16 KB buffer, as otherwise both rounds could test the same
        // path.
        ASSERT_EQ(size < 16 * 1024, newSize < 16 * 1024);

        // The limit is one byte short of the project, so nearly all of it fits and the error comes
        // as late as possible. A writer that ignored the result of its last write or flush would
        // report success here. The callback returns the error's message, or nothing if the write
        // seemed to work.
        const test::LimitedWrite refused = test::writeWithFileSizeLimit(newSize - 1, [&]() -> std::optional<QString> {
            try {
                recipe.writeProjectFile(path);
            } catch (const EditRecipeError &error) {
                return error.message();
            }
            return std::nullopt;
        });
        // The message below means something only if the limited write ran to its end, so this is
        // checked first.
        ASSERT_TRUE(refused.exited);
        EXPECT_TRUE(refused.failed);
        // The system's own text for EFBIG has to be part of the message, so the person learns the
        // reason and not just that saving failed.
        EXPECT_TRUE(refused.message.contains(qt_error_string(EFBIG))) << refused.message.toStdString();
        // The old project is complete, not cut off at the limit, so the new bytes never went into
        // it directly.
        EXPECT_EQ(test::readFileBytes(path), golden);
        // Nothing else remains in the folder either, so the unfinished new version was removed
        // after the error.
        EXPECT_EQ(test::namesBesides(folder.path(), {QStringLiteral("Trip.editlab.json")}), QStringList());
    }
}

} // namespace
} // namespace tessary
