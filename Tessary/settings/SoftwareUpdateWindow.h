#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tessary {

class AppModel;
class SignedFeedUpdater;

// The software update window: what the check found (up to date, or the newer version with its release notes as
// plain text), the download's progress, and the verified package with "Show in Folder" and how to install it.
// It follows the updater and calls nothing but its operations; closing it ends what runs.
class SoftwareUpdateWindow final : public QDialog {
    Q_OBJECT

public:
    SoftwareUpdateWindow(SignedFeedUpdater *updater, AppModel *model, QWidget *parent = nullptr);

    // The pieces, for the tests.
    [[nodiscard]] QLabel *heading() const { return m_heading; }
    [[nodiscard]] QLabel *detail() const { return m_detail; }
    [[nodiscard]] QPlainTextEdit *notes() const { return m_notes; }
    [[nodiscard]] QPushButton *downloadButton() const { return m_download; }
    [[nodiscard]] QPushButton *showButton() const { return m_show; }

    static constexpr int kWidth = 480;

protected:
    void changeEvent(QEvent *event) override;
    void done(int result) override;

private:
    void refresh();
    [[nodiscard]] QString text(const char *english) const;

    QPointer<SignedFeedUpdater> m_updater;
    QPointer<AppModel> m_model;
    QLabel *m_heading;
    QLabel *m_detail;
    QPlainTextEdit *m_notes;
    QProgressBar *m_progress;
    QPushButton *m_download;
    QPushButton *m_show;
    QPushButton *m_close;
};

} // namespace tessary
