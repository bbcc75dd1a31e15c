#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessary {

// What a file panel shows: its button, its message, where it starts, and what may be picked.
struct FileChooserRequest {
    // The confirming button's text ("Use this folder"); empty for the panel's own.
    QString prompt;
    // The line above the listing; empty for none.
    QString message;
    // The folder the panel opens in; empty for the panel's own default.
    QString startFolder;
    // Whether the panel offers a button that makes a new folder.
    bool canCreateFolders = false;
    // Lower-case extensions without the leading dot ("srt", "cube", "editlab.json") that an open panel lists (they
    // only steer the list: a file of another name the person chose comes back too, and the road judges it by its
    // contents) and whose first saveFile adds to a name without one; empty for any file.
    QStringList fileTypes;
    // The file name saveFile proposes.
    QString suggestedName;
};

// The person's choice of folders and files. The program gives the desktop's file dialogs (DialogFileChooser in
// ui/), tests script the answers. Each call gives the chosen path (or paths), or nothing when the person
// cancelled: cancelling is an ordinary outcome, never an error.
class FileChooser {
public:
    virtual ~FileChooser() = default;

    virtual QCoro::Task<std::optional<QString>> chooseFolder(FileChooserRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> openFile(FileChooserRequest request) = 0;
    // Several existing files at once; never an empty list.
    virtual QCoro::Task<std::optional<QStringList>> openFiles(FileChooserRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(FileChooserRequest request) = 0;
};

// A chooser that cancels every request at once: for programs and tools without file panels.
class DecliningFileChooser final : public FileChooser {
public:
    QCoro::Task<std::optional<QString>> chooseFolder(FileChooserRequest request) override;
    QCoro::Task<std::optional<QString>> openFile(FileChooserRequest request) override;
    QCoro::Task<std::optional<QStringList>> openFiles(FileChooserRequest request) override;
    QCoro::Task<std::optional<QString>> saveFile(FileChooserRequest request) override;
};

// The name filters a file panel offers for `fileTypes`: one filter named by the types and holding each in lower and
// upper case ("SRT, TXT (*.srt *.SRT *.txt *.TXT)"); none (the panel shows every file) for an empty list.
[[nodiscard]] QStringList fileChooserNameFilters(const QStringList &fileTypes);

// Whether `path`'s file name ends in one of `fileTypes` after a dot (in any case), or `fileTypes` is empty. A bare
// ".srt" (nothing before the dot) is no subtitle file.
[[nodiscard]] bool fileChooserAccepts(const QStringList &fileTypes, const QString &path);

} // namespace tessary
