// The films' rules apart from their views: the stored form of the hidden films, the rows of the films block, the
// status dot's colour, the picker's Return and empty line, and when a rename may start.
#include "Tessary/films/FilmRules.h"

#include "Tessary/storyboard/data/StoryboardProject.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace tessary;

namespace {

StoryChatConversation film(const QString &id, const QString &title = {}, std::optional<QString> updatedAt = {})
{
    StoryChatConversation made;
    made.id = id;
    made.project.id = QStringLiteral("p-") + id;
    made.project.title = title.isEmpty() ? id : title;
    made.project.updatedAt = std::move(updatedAt);
    return made;
}

QStringList ids(const std::vector<StoryChatConversation> &films)
{
    QStringList list;
    for (const StoryChatConversation &each : films)
        list.append(each.id);
    return list;
}

} // namespace

TEST(FilmRules, HiddenFilmsAreStoredSortedWithOneLineFeedBetweenIds)
{
    // Hidden one after another in an order that is not theirs.
    QSet<QString> hidden;
    hidden.insert(QStringLiteral("th-c"));
    hidden.insert(QStringLiteral("th-a"));
    hidden.insert(QStringLiteral("th-b"));
    EXPECT_EQ(encodedHiddenFilms(hidden), QStringLiteral("th-a\nth-b\nth-c"));
    // Code-unit order: capitals before small letters, "10" before "9".
    EXPECT_EQ(encodedHiddenFilms({QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("9"), QStringLiteral("10")}),
        QStringLiteral("10\n9\nB\nb"));
    EXPECT_EQ(encodedHiddenFilms({}), QString());
    EXPECT_EQ(decodedHiddenFilms(encodedHiddenFilms(hidden)), hidden);
}

TEST(FilmRules, StoredHiddenFilmsThatDoNotReadHideNothing)
{
    const struct {
        const char *name;
        QVariant stored;
        QSet<QString> expected;
    } cases[] = {
        {"missing", QVariant(), {}},
        {"empty text", QVariant(QString()), {}},
        {"empty pieces dropped", QVariant(QStringLiteral("\na\n\nb\n")), {QStringLiteral("a"), QStringLiteral("b")}},
        {"a list is no text", QVariant(QStringList{QStringLiteral("a")}), {}},
        {"a number is no text", QVariant(12), {}},
    };
    for (const auto &test : cases)
        EXPECT_EQ(decodedHiddenFilms(test.stored), test.expected) << test.name;
}

TEST(FilmRules, TheBlockListsTheFirstFiveFilmsThatAreNotHidden)
{
    std::vector<StoryChatConversation> films;
    for (const char *id : {"f1", "f2", "f3", "f4", "f5", "f6", "f7"})
        films.push_back(film(QString::fromLatin1(id)));
    // Seven films, two hidden: the other five, in their order; the sixth moves up.
    EXPECT_EQ(ids(visibleFilms(films, {QStringLiteral("f2"), QStringLiteral("f4")})),
        (QStringList{"f1", "f3", "f5", "f6", "f7"}));
    // Nothing hidden: the first five only.
    EXPECT_EQ(ids(visibleFilms(films, {})), (QStringList{"f1", "f2", "f3", "f4", "f5"}));
    // Ids of films no longer loaded match nothing.
    EXPECT_EQ(ids(visibleFilms(films, {QStringLiteral("gone")})).size(), 5);
    QSet<QString> all;
    for (const StoryChatConversation &each : films)
        all.insert(each.id);
    EXPECT_TRUE(visibleFilms(films, all).empty());
}

TEST(FilmRules, StatusDotFollowsTheScenesWithVideo)
{
    const struct {
        qint64 scenes;
        qint64 videos;
        FilmStatus status;
    } cases[] = {
        {4, 4, FilmStatus::allVideos},
        {3, 5, FilmStatus::allVideos},
        {4, 1, FilmStatus::someVideos},
        // No scene: even a video count does not make it finished.
        {0, 2, FilmStatus::someVideos},
        {4, 0, FilmStatus::noVideos},
        {0, 0, FilmStatus::noVideos},
    };
    for (const auto &test : cases) {
        StoryboardProject project;
        project.sceneCount = test.scenes;
        project.videoCount = test.videos;
        EXPECT_EQ(filmStatus(project), test.status) << test.scenes << " scenes, " << test.videos << " videos";
    }
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        EXPECT_EQ(filmStatusColor(FilmStatus::allVideos, scheme), namedColor(NamedColor::studioGreen, scheme));
        EXPECT_EQ(filmStatusColor(FilmStatus::someVideos, scheme), namedColor(NamedColor::appAccent, scheme));
        EXPECT_EQ(filmStatusColor(FilmStatus::noVideos, scheme), withOpacity(secondaryColor(scheme), 0.7));
    }
}

TEST(FilmRules, ReturnInThePickerOpensTheFirstOfThisWeekElseOfEarlier)
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-10T12:00:00Z"), Qt::ISODate);
    const std::vector<StoryChatConversation> films{
        film(QStringLiteral("old"), QStringLiteral("Harbour"), QStringLiteral("2026-01-01T00:00:00Z")),
        // Exactly seven days old counts as this week; without a date or with one that does not read, earlier.
        film(QStringLiteral("edge"), QStringLiteral("Harbour lights"), QStringLiteral("2026-03-03T12:00:00Z")),
        film(QStringLiteral("undated"), QStringLiteral("Harbour two")),
        film(QStringLiteral("garbled"), QStringLiteral("Harbour three"), QStringLiteral("last tuesday")),
        film(QStringLiteral("fraction"), QStringLiteral("\u00c9t\u00e9 au port"), QStringLiteral("2026-03-09T08:00:00.250Z")),
    };
    const auto all = StoryChatConversation::matching(films, QString(), now);
    EXPECT_EQ(ids(all.recent), (QStringList{"edge", "fraction"}));
    EXPECT_EQ(ids(all.older), (QStringList{"old", "undated", "garbled"}));
    EXPECT_EQ(pickerReturnFilm(all)->id, QStringLiteral("edge"));

    // A second later the edge film is earlier; Return takes the first film of what is left in this week.
    const auto later = StoryChatConversation::matching(films, QString(), now.addSecs(1));
    EXPECT_EQ(ids(later.recent), (QStringList{"fraction"}));

    // Lower case, no accents, blanks around: the accented title is found.
    const auto ete = StoryChatConversation::matching(films, QStringLiteral("  ete "), now);
    EXPECT_EQ(ids(ete.recent), (QStringList{"fraction"}));
    EXPECT_TRUE(ete.older.empty());

    // Nothing this week: the first of Earlier; nothing at all: nothing.
    const auto older = StoryChatConversation::matching(films, QStringLiteral("harbour t"), now);
    EXPECT_TRUE(older.recent.empty());
    EXPECT_EQ(pickerReturnFilm(older)->id, QStringLiteral("undated"));
    EXPECT_EQ(pickerReturnFilm(StoryChatConversation::matching(films, QStringLiteral("zzz"), now)), std::nullopt);
    EXPECT_EQ(pickerReturnFilm({}), std::nullopt);
}

TEST(FilmRules, PickerEmptyLineSaysWhetherMoreFilmsCouldHoldOne)
{
    EXPECT_EQ(pickerEmptyText(true), QStringLiteral("Not found among the loaded films. Load more to search further."));
    EXPECT_EQ(pickerEmptyText(false), QStringLiteral("No film with this title."));
}

TEST(FilmRules, RenameStartsOnlyForANewTrimmedTitleWhileIdle)
{
    const QString current = QStringLiteral("Harbour");
    const struct {
        const char *typed;
        bool busy;
        bool allowed;
    } cases[] = {
        {"Harbour", false, false},
        {"  Harbour \n", false, false},
        {"", false, false},
        {" \t\n", false, false},
        {"Harbour at dawn", false, true},
        {"  Harbour at dawn  ", false, true},
        {"harbour", false, true},
        {"Harbour at dawn", true, false},
    };
    for (const auto &test : cases)
        EXPECT_EQ(canRenameFilm(QString::fromUtf8(test.typed), current, test.busy), test.allowed) << test.typed;
    EXPECT_EQ(trimmedFilmTitle(QStringLiteral(" \n Night Ferry\t ")), QStringLiteral("Night Ferry"));
}
