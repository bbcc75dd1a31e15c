// Recipe media paths both ways: "~" and "~/" expanded but "~user" kept relative, absolute paths as written,
// relative ones below the base; files below the base enter the recipe relative, others (a sibling whose name
// merely begins with the base's) absolute.
#include "Tessary/editlab/recipe/EditLabMediaPaths.h"

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

TEST(EditLabMediaPaths, ResolveAgainstTheBaseFolder)
{
    struct Case {
        const char *path;
        const char *base;
        const char *expected;
    };
    const Case cases[] = {
        {"a.mov", "/P", "/P/a.mov"},
        {"Reversed/a reversed.mp4", "/P", "/P/Reversed/a reversed.mp4"},
        {"/Q/a.mov", "/P", "/Q/a.mov"},
        {"~/a.mov", "/P", "/home/me/a.mov"},
        {"~", "/P", "/home/me"},
        {"~other/a.mov", "/P", "/P/~other/a.mov"},
        // Without a project file the home folder is the base.
        {"a.mov", "/home/me", "/home/me/a.mov"},
        {"../Q/a.mov", "/P", "/Q/a.mov"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(resolveRecipePath(QString::fromUtf8(c.path), QString::fromUtf8(c.base), QStringLiteral("/home/me")),
                  QString::fromUtf8(c.expected))
            << c.path;
    }
}

TEST(EditLabMediaPaths, RecipePathIsRelativeOnlyBelowTheBase)
{
    struct Case {
        const char *file;
        const char *base;
        const char *expected;
    };
    const Case cases[] = {
        {"/P/Reversed/x.mp4", "/P", "Reversed/x.mp4"},
        {"/P/../P/x.mp4", "/P", "x.mp4"},
        {"/P2/x.mp4", "/P", "/P2/x.mp4"},
        {"/Q/./a.mov", "/P", "/Q/a.mov"},
        {"/P/x.mp4", "/P/", "x.mp4"},
        {"/x.mp4", "/", "x.mp4"},
        // The base itself is no file inside it.
        {"/P", "/P", "/P"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(recipePathFor(QString::fromUtf8(c.file), QString::fromUtf8(c.base)), QString::fromUtf8(c.expected))
            << c.file;
    }
}

} // namespace
} // namespace tessary::editlab
