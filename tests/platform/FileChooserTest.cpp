// What a file panel offers and accepts for a request's file types.
#include "Tessary/platform/FileChooser.h"

#include <gtest/gtest.h>

using namespace tessary;

// No types means no filter at all. Otherwise one filter covers the types together, with a
// lower-case and an upper-case pattern for each, and a repeated type is listed once, at its first
// position.
TEST(FileChooserTypes, NameFiltersHoldEveryTypeInBothCases)
{
    EXPECT_EQ(fileChooserNameFilters({}), QStringList());
    EXPECT_EQ(fileChooserNameFilters({QStringLiteral("mp4")}), QStringList{QStringLiteral("MP4 (*.mp4 *.MP4)")});
    EXPECT_EQ(fileChooserNameFilters({QStringLiteral("srt"), QStringLiteral("txt"), QStringLiteral("srt")}),
              QStringList{QStringLiteral("SRT, TXT (*.srt *.SRT *.txt *.TXT)")});
    EXPECT_EQ(fileChooserNameFilters({QStringLiteral("editlab.json")}),
              QStringList{QStringLiteral("EDITLAB.JSON (*.editlab.json *.EDITLAB.JSON)")});
}

// An empty type list accepts any path. Otherwise the last path component is compared without
// regard to case and needs something before the dot: "A.SRT" passes, ".srt" and "asrt" do not, and
// a folder called "films.srt" does not count. A type with a dot inside must match whole, so
// "Sea.json" is no "editlab.json".
TEST(FileChooserTypes, AcceptsANameEndingInATypeAfterADot)
{
    const QStringList subtitles{QStringLiteral("srt"), QStringLiteral("txt")};
    const QStringList project{QStringLiteral("editlab.json")};
    const struct {
        QStringList types;
        const char *path;
        bool accepted;
    } cases[] = {
        {{}, "/films/anything", true},
        {subtitles, "/films/a.srt", true},
        {subtitles, "/films/A.SRT", true},
        {subtitles, "/films/notes.txt", true},
        {subtitles, "/films/a.srt.mp4", false},
        {subtitles, "/films/asrt", false},
        {subtitles, "/films/.srt", false},
        {subtitles, "/films.srt/a", false},
        {project, "/p/Sea.editlab.json", true},
        {project, "/p/Sea.json", false},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(fileChooserAccepts(row.types, QString::fromUtf8(row.path)), row.accepted);
    }
}
