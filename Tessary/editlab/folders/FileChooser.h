#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessary::editlab {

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
    // Lower-case extensions without the dot ("srt", "cube") that openFile accepts; empty for any file.
    QStringList fileTypes;
    // The file name saveFile proposes.
    QString suggestedName;
};

// The person's choice of a folder or file. The Studio's views give the desktop's file dialogs; a program without
// them declines every request, and tests script the answers. Each call gives the chosen path, or nothing when the
// person cancelled.
class FileChooser {
public:
    virtual ~FileChooser() = default;

    virtual QCoro::Task<std::optional<QString>> chooseFolder(FileChooserRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> openFile(FileChooserRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(FileChooserRequest request) = 0;
};

// The chooser of a program that has no file panels yet: every request is cancelled at once.
class DecliningFileChooser final : public FileChooser {
public:
    QCoro::Task<std::optional<QString>> chooseFolder(FileChooserRequest request) override;
    QCoro::Task<std::optional<QString>> openFile(FileChooserRequest request) override;
    QCoro::Task<std::optional<QString>> saveFile(FileChooserRequest request) override;
};

} // namespace tessary::editlab
