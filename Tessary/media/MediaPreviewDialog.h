#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace tessary {

// What a local file is, for the program's own preview.
enum class MediaPreviewKind { picture, video, audio, text, pdf };

// The kind of the local media file at `path` by its content type (name and first bytes): a picture, clip or sound;
// none for anything else (a desktop entry, a script, a document) and for what is no regular file or is not there.
[[nodiscard]] std::optional<MediaPreviewKind> mediaPreviewKind(const QString &path);
// The same, and also a PDF or any text (a desktop entry or a script too, shown only as text): what the preview dialog
// shows.
[[nodiscard]] std::optional<MediaPreviewKind> filePreviewKind(const QString &path);

// The first 400,000 bytes of the regular file at `path` as text (invalid UTF-8 replaced, a character cut at the end
// left out); none when it is no regular file or cannot be read. Never waits on a FIFO or device. Any thread.
[[nodiscard]] std::optional<QString> readPreviewText(const QString &path);

// The picture at `path` decoded to fit `box` (aspect kept, never enlarged), upright by its orientation tag, within the
// preview's allocation limit; null when it is no regular file or does not decode. Never waits on a FIFO. Any thread.
[[nodiscard]] QImage readPreviewPicture(const QString &path, QSize box);

// What the PDF helper makes of a document: its first pages as one picture, else its first line of text.
struct PdfPreview {
    QImage pages;
    QString firstLine;
};
// Reads the PDF at `path` through the helper program `helper` (never inside this program): the first pages drawn
// `width` pixels wide, or, when they cannot be drawn, the first non-empty line of its text; both empty when the
// helper cannot read it. Blocks its thread (at most the helper's time limit twice). Any thread.
[[nodiscard]] PdfPreview readPdfPreview(const QString &path, const QString &helper, int width);

struct MediaPreviewOptions {
    // The PDF helper; empty: the one beside the program.
    QString pdfHelper;
};

// Shows one local file in a window of its own: a picture fitted to the window, a clip or a sound in the program's
// player (it starts playing), a text's first 400,000 bytes as plain text, a PDF's first pages. Files are read,
// pictures decoded at the preview's size and documents drawn off the main thread. Nothing is opened by another application. Closing unbinds the file: the
// player stops and `path()` is empty.
class MediaPreviewDialog final : public QDialog {
    Q_OBJECT

public:
    MediaPreviewDialog(const QString &path, MediaPreviewKind kind, QWidget *parent = nullptr,
        MediaPreviewOptions options = {});

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] MediaPreviewKind kind() const { return m_kind; }
    // False while a picture, text or document is still being read.
    [[nodiscard]] bool isReady() const { return m_ready; }

    // Opens a dialog for `path` over `parent`, deleted when closed; none when the file is of no kind it shows.
    static MediaPreviewDialog *show(const QString &path, QWidget *parent, MediaPreviewOptions options = {});

    void done(int result) override;

signals:
    // A picture, text or document was read and is shown (or its failure).
    void ready();

private:
    void showPicture(const QImage &picture);
    void showText(const std::optional<QString> &text);
    void showPdf(const PdfPreview &preview);
    void showMessage(const QString &message);
    // Puts the read content where "Reading…" stood.
    void showContent(QWidget *content);
    void unbind();

    QString m_path;
    MediaPreviewKind m_kind;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_loading = nullptr;
    QWidget *m_content = nullptr;
    bool m_ready = true;
};

} // namespace tessary
