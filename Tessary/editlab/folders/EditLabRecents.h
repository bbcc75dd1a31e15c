#pragma once

#include <QString>
#include <QStringList>

namespace tessary {
class Defaults;
}

namespace tessary::editlab {

struct FolderAccessContext;

// The user default that keeps the Studio's recent projects, most recent first.
inline constexpr char kRecentProjectsKey[] = "EditLabRecentProjects";

// The Studio's recent projects as far as a project's first save needs them: adding a file. How many are kept and
// how the list is read for the entry screen belong to the entry screen.
class EditLabRecents final {
public:
    // Keeps access to the project file (its identity record) and moves its path to the front of the list, once.
    static void add(FolderAccessContext &context, const QString &projectPath);

    // The stored list as it stands; empty when nothing, or not a list of texts, is stored.
    [[nodiscard]] static QStringList stored(const Defaults &defaults);
};

} // namespace tessary::editlab
