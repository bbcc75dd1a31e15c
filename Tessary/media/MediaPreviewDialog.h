#pragma once

#include <QDialog>
#include <QString>

#include <optional>

namespace tessary {

// What a local media file is, for the program's own preview.
enum class MediaPreviewKind { picture, video, audio };

// The kind of the local file at `path` by its content type (name and first bytes); none for anything else (a
// desktop entry, a script, a document) and for a file that is not there.
[[nodiscard]] std::optional<MediaPreviewKind> mediaPreviewKind(const QString &path);

// Shows one local picture, clip or sound in a window of its own: a picture fitted to the window, a clip or a sound
// in the program's player (it starts playing). Nothing is opened by another application.
class MediaPreviewDialog final : public QDialog {
    Q_OBJECT

public:
    MediaPreviewDialog(const QString &path, MediaPreviewKind kind, QWidget *parent = nullptr);

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] MediaPreviewKind kind() const { return m_kind; }

    // Opens a dialog for `path` over `parent`, deleted when closed; none when the file is no picture, clip or sound.
    static MediaPreviewDialog *show(const QString &path, QWidget *parent);

private:
    QString m_path;
    MediaPreviewKind m_kind;
};

} // namespace tessary
