// The start screen's rules apart from its views: the empty project's recipe, clips in name order, card titles and
// the film title written into a film copy once, the films the row offers with their posters, the row's paging and the
// length badge.

#include "Tessary/editstudio/projects/StudioStartRules.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

// The default of one video keeps a film eligible for the row, since studioRowFilms drops films
// whose count is zero; tests that don't care about the count can leave it out.
StoryboardProject film(const char *id, const char *title, qint64 videoCount = 1)
{
    StoryboardProject made;
    made.id = QString::fromLatin1(id);
    made.title = QString::fromUtf8(title);
    made.videoCount = videoCount;
    return made;
}

// A null pointer leaves that URL empty, which is how the poster cases describe an asset lacking a
// thumbnail, a local copy or a source.
GeneratedAsset asset(const char *title, const char *thumbnail, const char *local, const char *source)
{
    GeneratedAsset made;
    made.title = QString::fromUtf8(title);
    if (thumbnail)
        made.thumbnailURL = QUrl(QString::fromLatin1(thumbnail));
    if (local)
        made.localURL = QUrl(QString::fromLatin1(local));
    if (source)
        made.sourceURL = QUrl(QString::fromLatin1(source));
    return made;
}

TEST(StudioStartRules, TheEmptyProjectHasEmptyTitleAndSoundListsALoudnessAndNothingElse)
{
    // Parsing the written bytes checks what lands in the project file, where a key left out
    // differs from a key holding an empty list.
    const QJsonObject json = QJsonDocument::fromJson(blankStudioRecipe().projectFileBytes()).object();
    // A missing key reads as undefined, which does not equal an empty array, so this fails if the
    // key is dropped as well as if the list has entries.
    EXPECT_EQ(json.value(QStringLiteral("overlays")), QJsonValue(QJsonArray()));
    EXPECT_EQ(json.value(QStringLiteral("audio")), QJsonValue(QJsonArray()));
    EXPECT_EQ(json.value(QStringLiteral("loudness")).toDouble(), -14);
    EXPECT_EQ(json.value(QStringLiteral("segments")), QJsonValue(QJsonArray()));
    // Whole objects are compared, so an extra key in the output fails here too.
    EXPECT_EQ(json.value(QStringLiteral("output")).toObject(),
              (QJsonObject{{QStringLiteral("width"), 1920}, {QStringLiteral("height"), 1080}, {QStringLiteral("fps"), 30}}));
    for (const char *absent : {"music", "look", "storyboard", "layers", "title", "media", "tracks"})
        EXPECT_FALSE(json.contains(QString::fromLatin1(absent))) << absent;
}

TEST(StudioStartRules, ClipsGoInTheFileManagersNameOrderKeepingEqualNamesInTheirOrder)
{
    // Numbers compare by value and case is ignored: 1, 2, 10. Plain text order would put "clip 10"
    // before "clip 2", and a case-sensitive one would put "Clip 2" first. The folders run a, b, c
    // in the input and do not affect the result.
    EXPECT_EQ(sortClipsByName({QStringLiteral("/a/clip 10.mov"), QStringLiteral("/b/Clip 2.mov"),
                               QStringLiteral("/c/clip 1.mov")}),
              (QStringList{QStringLiteral("/c/clip 1.mov"), QStringLiteral("/b/Clip 2.mov"),
                           QStringLiteral("/a/clip 10.mov")}));
    // Leading zeros do not count; only the file name does, and two of one name stay as given.
    EXPECT_EQ(sortClipsByName({QStringLiteral("b 010.mp4"), QStringLiteral("b 9.mp4"), QStringLiteral("B 009x.mp4")}),
              (QStringList{QStringLiteral("b 9.mp4"), QStringLiteral("B 009x.mp4"), QStringLiteral("b 010.mp4")}));
    // Sorting by full path would put /a/take.mp4 ahead of /z/take.mp4; equal file names need a
    // stable sort to keep the input order.
    EXPECT_EQ(sortClipsByName({QStringLiteral("/z/take.mp4"), QStringLiteral("/a/take.mp4"), QStringLiteral("/m/a.mp4")}),
              (QStringList{QStringLiteral("/m/a.mp4"), QStringLiteral("/z/take.mp4"), QStringLiteral("/a/take.mp4")}));
}

TEST(StudioStartRules, AFilmCopyNamedByItsFilmShowsTheFilmsTitleAndTakesItIntoItsFileOnce)
{
    // Two films share the id "film-7" so that the lookup has to settle on the first; "Late" must
    // never appear below.
    const std::vector<StoryboardProject> films{film("other", "Other"), film("film-7", "Harbour"), film("film-7", "Late")};
    EditStudioProject copy;
    copy.name = QStringLiteral("film-7");
    copy.storyboard = QStringLiteral("film-7");
    EditStudioProject named = copy;
    named.name = QStringLiteral("My cut");
    EditStudioProject unlisted = copy;
    unlisted.name = QStringLiteral("gone");
    unlisted.storyboard = QStringLiteral("gone");
    // No storyboard is set here, so a name that happens to equal a film's id must not link this
    // project to the film.
    EditStudioProject plain;
    plain.name = QStringLiteral("film-7");

    EXPECT_EQ(studioCardName(copy, films), QStringLiteral("Harbour"));
    // An empty name counts as not named by the user, just like a name equal to the film's id.
    EditStudioProject nameless = copy;
    nameless.name.clear();
    EXPECT_EQ(studioCardName(nameless, films), QStringLiteral("Harbour"));
    EXPECT_EQ(studioCardName(named, films), QStringLiteral("My cut"));
    EXPECT_EQ(studioCardName(unlisted, films), QStringLiteral("gone"));
    EXPECT_EQ(studioCardName(plain, films), QStringLiteral("film-7"));
    // The result is compared by address: it points into the caller's vector, so it is valid only
    // while that vector lives and is not reallocated.
    EXPECT_EQ(filmOfProject(copy, films), &films[1]);
    EXPECT_EQ(filmOfProject(plain, films), nullptr);

    QTemporaryDir folder;
    copy.path = folder.filePath(QStringLiteral("film-7.editlab.json"));
    // The file on disk starts with a storyboard but no title, giving adoptFilmTitle a real project
    // to rewrite.
    EditRecipe recipe;
    recipe.storyboard = QStringLiteral("film-7");
    recipe.writeProjectFile(copy.path);
    const std::optional<EditStudioProject> renamed = adoptFilmTitle(copy, films);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->name, QStringLiteral("Harbour"));
    // The file has just been rewritten, yet the returned project keeps the modification date it
    // was passed.
    EXPECT_EQ(renamed->modified, copy.modified);
    EXPECT_EQ(EditRecipe::readProjectFile(copy.path).title, QStringLiteral("Harbour"));
    // Renamed, it is never rewritten again, even when the film's title changes.
    EXPECT_EQ(adoptFilmTitle(*renamed, {film("film-7", "Renamed")}), std::nullopt);
    EXPECT_EQ(EditRecipe::readProjectFile(copy.path).title, QStringLiteral("Harbour"));
    // A film without a title, a film not listed, or a file that cannot be read: nothing happens.
    EXPECT_EQ(adoptFilmTitle(copy, {film("film-7", "")}), std::nullopt);
    EXPECT_EQ(adoptFilmTitle(copy, {film("other", "Other")}), std::nullopt);
    EditStudioProject missing = copy;
    missing.path = folder.filePath(QStringLiteral("missing.editlab.json"));
    EXPECT_EQ(adoptFilmTitle(missing, films), std::nullopt);
    // A failed read must not leave a new file behind at that path.
    EXPECT_FALSE(QFile::exists(missing.path));
}

TEST(StudioStartRules, TheRowOffersFilmsWithClipsAndFindsTheirPosters)
{
    StoryboardProject pictured = film("a", "Pictured");
    pictured.thumbnailURL = QUrl(QStringLiteral("https://media.example/a.jpg"));
    // This film has a poster but no videos, which shows that the clip count alone decides who is
    // offered.
    StoryboardProject noClips = film("b", "No clips", 0);
    noClips.thumbnailURL = QUrl(QStringLiteral("https://media.example/b.jpg"));
    const std::vector<StoryboardProject> offered = studioRowFilms({pictured, noClips, film("c", "Harbour", 3)});
    ASSERT_EQ(offered.size(), 2U);
    EXPECT_EQ(offered[0].id, QStringLiteral("a"));
    EXPECT_EQ(offered[1].id, QStringLiteral("c"));

    // The order matters. The empty title, the missing prefix and the longer "Harbour walk" stand
    // before the real match, so a loose comparison would pick one of them. The match has stray
    // whitespace around its title, which must be trimmed, and a later exact "Harbour" shows that
    // the first match wins.
    const std::vector<GeneratedAsset> assets{
        asset("Storyboard: ", "https://media.example/empty.jpg", nullptr, nullptr),
        asset("Harbour", "https://media.example/bare.jpg", nullptr, nullptr),
        asset("Storyboard: Harbour walk", "https://media.example/walk.jpg", nullptr, nullptr),
        asset("Storyboard: \t Harbour  ", nullptr, "file:///cache/harbour.jpg", "https://media.example/src.jpg"),
        asset("Storyboard: Harbour", "https://media.example/second.jpg", nullptr, nullptr),
        asset("Storyboard: Source only", nullptr, nullptr, "https://media.example/only.jpg"),
    };
    // A film's own thumbnail comes first, then the matching asset's picture. For "Harbour" the
    // asset has both a local and a source address, and the local one wins; the source serves when
    // nothing else is set. The film with an empty title must get no poster, although the first
    // asset's title is empty after its prefix.
    const struct {
        StoryboardProject film;
        std::optional<QUrl> poster;
    } cases[] = {
        {pictured, QUrl(QStringLiteral("https://media.example/a.jpg"))},
        {film("c", "Harbour"), QUrl(QStringLiteral("file:///cache/harbour.jpg"))},
        {film("d", "Source only"), QUrl(QStringLiteral("https://media.example/only.jpg"))},
        {film("e", ""), std::nullopt},
        {film("f", "Nowhere"), std::nullopt},
    };
    for (const auto &each : cases)
        EXPECT_EQ(studioFilmPosterURL(each.film, assets), each.poster) << each.film.title.toStdString();
}

TEST(StudioStartRules, TheChevronsPageByFourWithinTheFilmsAndShowOnlyPastOnePage)
{
    int first = 0;
    QList<int> seen;
    // Each press starts from the previous result: 0 to 4, 4 to 8, then 8 + 4 = 12 is held at 9,
    // the last index of ten films.
    for (int press = 0; press < 3; ++press)
        seen.append(first = studioRowPage(first, kStudioRowPage, 10));
    // Paging back subtracts from the clamped position, 9 - 4 = 5, and does not return to the
    // earlier stop at 4.
    seen.append(first = studioRowPage(first, -kStudioRowPage, 10));
    EXPECT_EQ(seen, (QList<int>{4, 8, 9, 5}));
    // A list that shrank is clamped into first.
    EXPECT_EQ(studioRowPage(9, -kStudioRowPage, 3), 2);
    EXPECT_EQ(studioRowPage(0, -kStudioRowPage, 10), 0);
    // With no films the last index would be -1; the result must still be 0.
    EXPECT_EQ(studioRowPage(0, kStudioRowPage, 0), 0);
    // Four films fill exactly one page, so the chevrons first appear at five.
    EXPECT_FALSE(studioRowChevronsShown(4));
    EXPECT_TRUE(studioRowChevronsShown(5));
}

TEST(StudioStartRules, TheLengthBadgeShowsMinutesAndWholeSeconds)
{
    // 65.4 seconds is one minute and 5 whole seconds; the seconds are padded to two digits, the
    // minutes are not.
    EXPECT_EQ(studioLengthBadge(65.4), QStringLiteral("1:05"));
    EXPECT_EQ(studioLengthBadge(7.2), QStringLiteral("0:07"));
    EXPECT_EQ(studioLengthBadge(600), QStringLiteral("10:00"));
}

} // namespace
} // namespace tessary::editstudio
