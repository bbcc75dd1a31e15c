#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;
class QMimeData;
class QProgressBar;
class QToolButton;

namespace tessary {

class CachedImageView;
class TessaryButton;

// One photo row of the trend sheet: a 72 px square with the photo or an empty drop zone, the photo's label, a hint,
// and "Choose a file…" / "From My work…". A click gives the row focus so that Ctrl+V reaches it; a drop or a paste
// of picture data or of a local picture file is handed on, text and other files do nothing. The row owns no photo:
// it reports every request, its owner stores, uploads and reports failures.
class TrendPhotoSlot final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kThumb = 72;

    TrendPhotoSlot(const QString &label, QWidget *parent = nullptr);

    void setPhoto(const std::optional<QUrl> &url);
    void setUploading(bool uploading);
    // A disabled row refuses every input (the trend is being made); its remove button is hidden.
    void setInputDisabled(bool disabled);
    void setTexts(const QString &hintEmpty, const QString &hintFilled, const QString &choose, const QString &fromMyWork,
        const QString &remove);

    [[nodiscard]] const std::optional<QUrl> &photo() const { return m_url; }
    [[nodiscard]] bool targeted() const { return m_targeted; }
    [[nodiscard]] bool uploading() const { return m_uploading; }
    [[nodiscard]] TessaryButton *chooseButton() const { return m_choose; }
    [[nodiscard]] TessaryButton *fromMyWorkButton() const { return m_fromMyWork; }
    [[nodiscard]] QToolButton *removeButton() const { return m_remove; }
    [[nodiscard]] QLabel *hintLabel() const { return m_hint; }

    // What a paste or a drop gives: a picture's encoded bytes to `imageGiven`, an in-memory picture to
    // `pictureGiven`, a local file to `fileGiven` (the sheet judges it), anything else nothing (a paste of it says
    // `pasteRefused`).
    // Whether anything was handed on.
    bool take(const QMimeData &mime);

signals:
    void chooseRequested();
    void fromMyWorkRequested();
    void removeRequested();
    void fileGiven(const QString &path);
    void imageGiven(const QByteArray &data);
    void pictureGiven(const QImage &image);
    void pasteRefused();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redraw();

    std::optional<QUrl> m_url;
    bool m_uploading = false;
    bool m_disabled = false;
    bool m_targeted = false;
    QString m_hintEmpty;
    QString m_hintFilled;
    QWidget *m_thumb;
    CachedImageView *m_picture;
    QLabel *m_empty;
    QProgressBar *m_busy;
    QToolButton *m_remove;
    QLabel *m_hint;
    TessaryButton *m_choose;
    TessaryButton *m_fromMyWork;
};

} // namespace tessary
