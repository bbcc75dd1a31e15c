#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tessary {

class ChatBrowser;
struct BrowserDownload;

// What a download's row says: "Download <name>?" while it waits for the person, "Downloading <name>…" while it is
// written, "Downloaded <name>" after, "<name> was not downloaded" when it failed.
[[nodiscard]] QString browserDownloadText(const BrowserDownload &download);

// The one-line row of one download of the browser, under the page: a waiting download offers "Save" and "Discard",
// a running one shows its progress, a saved one "Show in Folder", a failed one its reason as the tooltip. It keeps
// no state of its own: it follows the browser's entry, and shows nothing once the entry is gone.
class BrowserDownloadRow final : public QWidget {
    Q_OBJECT

public:
    BrowserDownloadRow(ChatBrowser &browser, const QUuid &id, QWidget *parent = nullptr);

    [[nodiscard]] const QUuid &downloadID() const { return m_id; }
    [[nodiscard]] QLabel *textLabel() const { return m_text; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *discardButton() const { return m_discard; }
    [[nodiscard]] QPushButton *showInFolderButton() const { return m_reveal; }
    [[nodiscard]] QProgressBar *progressBar() const { return m_progress; }

    [[nodiscard]] QSize sizeHint() const override;
    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<ChatBrowser> m_browser;
    QUuid m_id;
    QLabel *m_symbol;
    QLabel *m_text;
    QProgressBar *m_progress;
    QPushButton *m_save;
    QPushButton *m_discard;
    QPushButton *m_reveal;
};

} // namespace tessary
