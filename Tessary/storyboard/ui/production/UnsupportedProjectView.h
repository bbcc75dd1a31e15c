#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace tessary {

class AppModel;
class TessaryButton;

// The state of a project made with a workflow this workspace cannot edit: a violet tile with the mode's symbol, the
// title by mode, the note that the project is safe, "Back to projects" and, when the project has a page on the web
// that may be opened (http or https with a host), "Open in Vemaris". The title goes through the configuration's
// lookup; the note and the buttons through the application's own tables. Main thread.
class UnsupportedProjectView final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // Closes the open storyboard (the model's closeStoryboard); run once the click is over.
        std::function<void()> backToProjects;
        // Hands a page to the desktop's browser; asked only for http and https.
        std::function<bool(const QUrl &url)> openURL;
    };

    UnsupportedProjectView(AppModel *model, QString mode, std::optional<QUrl> webProjectURL, Actions actions,
        QWidget *parent = nullptr);

    [[nodiscard]] const QString &mode() const { return m_mode; }
    [[nodiscard]] const std::optional<QUrl> &webProjectURL() const { return m_url; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *noteLabel() const { return m_note; }
    [[nodiscard]] TessaryButton *backButton() const { return m_back; }
    // None when the project has no page that may be opened.
    [[nodiscard]] TessaryButton *openButton() const { return m_open; }
    [[nodiscard]] QWidget *tile() const { return m_tile; }

    // Hands the project's page to the browser when it may be opened; whether it was handed.
    bool openWebProject();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    AppModel *m_model;
    QString m_mode;
    std::optional<QUrl> m_url;
    Actions m_actions;
    QWidget *m_tile;
    QLabel *m_title;
    QLabel *m_note;
    TessaryButton *m_back;
    TessaryButton *m_open = nullptr;
};

} // namespace tessary
