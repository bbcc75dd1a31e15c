#pragma once

#include <QString>

// The two directions between a recipe's media path texts and the files they name. The document and the renderer
// resolve with the same rule against the same folder, so a project plays what it edits.
namespace tessary::editlab {

// Where the file of a recipe path lies: a leading "~" or "~/" is the home folder ("~user" is not expanded and stays
// relative), "/" starts an absolute path, anything else hangs below `baseFolder`. Whether the file exists plays no
// part. The result is folded ("." and ".." removed, links left as they are).
[[nodiscard]] QString resolveRecipePath(const QString &path, const QString &baseFolder, const QString &homeFolder);

// The text under which a file enters the recipe: relative when the folded file path lies below the folded
// `baseFolder`, else the folded absolute path. The base always ends in "/", so /P2/x.mp4 stays absolute for /P.
[[nodiscard]] QString recipePathFor(const QString &filePath, const QString &baseFolder);

} // namespace tessary::editlab
