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
// The user default that keeps the names of the projects whose latest edits could not be kept as the program was told
// to stop, until the next start tells of them.
inline constexpr char kProjectsNotKeptKey[] = "EditLabProjectsNotKept";

// The Studio's recent projects: paths of project files, newest first, each once, at most 40. Paths are compared as
// exact texts (two spellings of one file are two entries). Main thread only.
class EditLabRecents final {
public:
    static constexpr qsizetype kCapacity = 40;

    // Keeps access to the project file (its identity record) and moves its path to the front of the list, once; the
    // oldest entries beyond 40 are dropped.
    static void add(FolderAccessContext &context, const QString &projectPath);
    // The listed projects whose file exists, in list order, after the run's folder access is restored. Entries of
    // missing files stay stored and are listed again once the file is back.
    [[nodiscard]] static QStringList list(FolderAccessContext &context);
    // Drops every entry equal to the path and writes the list back (also when nothing was dropped).
    static void remove(FolderAccessContext &context, const QString &projectPath);

    // The stored list as it stands; empty when nothing, or not a list of texts, is stored.
    [[nodiscard]] static QStringList stored(const Defaults &defaults);

    // A project whose latest edits could be kept nowhere as the program was told to stop: its name is remembered
    // (once) for the next start to tell, and written at once.
    static void noteNotKept(Defaults &defaults, const QString &name);
    // The names remembered so, in the order they were noted; they are forgotten.
    [[nodiscard]] static QStringList takeNotKept(Defaults &defaults);
};

} // namespace tessary::editlab
