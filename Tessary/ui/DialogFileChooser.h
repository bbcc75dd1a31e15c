#pragma once

#include "Tessary/platform/FileChooser.h"

#include <functional>

class QFileDialog;

namespace tessary {

// The program's file chooser: the desktop's file dialog (through the desktop portal where the platform offers one,
// Qt's own dialog otherwise), window-modal over the active window and awaited without a nested event loop. Open
// panels list the request's file types, and give what the person chose, a file typed in of another name too (the
// road that asked judges it by its contents); a save panel adds the first type's extension to a name that has none.
// Closing the dialog, or its window going away, is a cancel.
class DialogFileChooser final : public FileChooser {
public:
    // Called with each dialog once it is open; tests answer it from here. None in the program.
    using OpenedHook = std::function<void(QFileDialog &dialog)>;

    explicit DialogFileChooser(OpenedHook opened = {});

    QCoro::Task<std::optional<QString>> chooseFolder(FileChooserRequest request) override;
    QCoro::Task<std::optional<QString>> openFile(FileChooserRequest request) override;
    QCoro::Task<std::optional<QStringList>> openFiles(FileChooserRequest request) override;
    QCoro::Task<std::optional<QString>> saveFile(FileChooserRequest request) override;

    // The path a save panel gives for `chosen`: with "." and the first of `fileTypes` added when its file name has
    // no extension.
    [[nodiscard]] static QString savePath(const QString &chosen, const QStringList &fileTypes);
    // Where a panel opens when the request names no folder: the Videos folder when there is one, else home.
    [[nodiscard]] static QString defaultStartFolder();

private:
    enum class Panel { folder, openFile, openFiles, save };

    QCoro::Task<std::optional<QStringList>> ask(Panel panel, FileChooserRequest request);

    OpenedHook m_opened;
};

} // namespace tessary
