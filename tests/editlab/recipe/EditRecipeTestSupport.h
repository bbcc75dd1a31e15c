#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/recipe/EditRecipeError.h"

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>

namespace tessary::test {

// The error a project file's text gives, or none when it reads.
inline std::optional<EditRecipeError> recipeErrorOf(const QByteArray &text)
{
    try {
        (void)EditRecipe::fromProjectFile(text);
    } catch (const EditRecipeError &error) {
        return error;
    }
    return std::nullopt;
}

inline QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

inline void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A project using every record and member, as the writer writes it.
inline QByteArray goldenProjectBytes()
{
    return readFileBytes(sourcePath(QStringLiteral("tests/editlab/recipe/fixtures/full-project.editlab.json")));
}

inline EditRecipe recipeFrom(const QByteArray &text)
{
    return EditRecipe::fromProjectFile(text);
}

// A change of a recipe given as project-file members (a main track is added when they have none), and the recipe
// it must leave (the same members when nothing may change).
struct RecipeChangeCase {
    const char *name;
    QByteArray before;
    std::function<void(EditRecipe &)> change;
    QByteArray after;
};

inline void expectRecipeChanges(std::initializer_list<RecipeChangeCase> cases)
{
    const auto withSegments = [](const QByteArray &members) {
        return members.contains("\"segments\"") ? members : "\"segments\": [], " + members;
    };
    for (const RecipeChangeCase &c : cases) {
        EditRecipe recipe = recipeFrom("{" + withSegments(c.before) + "}");
        c.change(recipe);
        EXPECT_EQ(recipe, recipeFrom("{" + withSegments(c.after) + "}"))
            << c.name << "\n got " << recipe.projectFileBytes().toStdString();
    }
}

} // namespace tessary::test
