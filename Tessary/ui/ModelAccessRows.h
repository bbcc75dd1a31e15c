#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace tessary {

class Defaults;
class ModelFileAccess;

// The defaults key of the sites the chat model's browser may open in its own tab without asking (a list of texts).
inline constexpr char kModelBrowserSitesKey[] = "chat.modelBrowserSites";
// The defaults key of the sites whose pages in the person's own tabs the chat model may read without asking (a list
// of texts). Kept apart from the sites it may open: allowing a site in the model's tab never grants reading the
// person's signed-in pages there.
inline constexpr char kModelBrowserReadSitesKey[] = "chat.modelBrowserReadSites";

// The sites stored under `key` (kModelBrowserSitesKey or kModelBrowserReadSitesKey; absent or unreadable: none),
// without repeats, in ascending order of the plain string comparison.
[[nodiscard]] QStringList storedBrowserSites(const Defaults &defaults, const char *key = kModelBrowserSitesKey);

// The folders the chat model may read: a heading, one line per folder (its name with the path as tooltip, a note
// when the access object finds it unreadable, "always" when its path is in "chat.modelFoldersAlways", read afresh
// each time the list is drawn; a "Remove" button except for the Downloads folder, which instead has "Ask again" when
// it is allowed always), and "Give the model access to a folder…". Follows the access object live; without one it
// lists nothing and cannot add.
class ModelFoldersList final : public QWidget {
    Q_OBJECT

public:
    ModelFoldersList(std::shared_ptr<Defaults> defaults, ModelFileAccess *files, QString downloadsPath,
        QWidget *parent = nullptr);
    // Draws the list again from the access object and the defaults.
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    std::shared_ptr<Defaults> m_defaults;
    QPointer<ModelFileAccess> m_files;
    QString m_downloadsPath;
    QVBoxLayout *m_lines;
};

// The settings row of the chat model's browser: the title, the explanation, the sites it may open without asking and
// the sites whose pages of the person it may read without asking (both read once when the row is made; each can be
// removed, which writes the rest of its list, an empty list after the last), the access-mode chip's place, and
// below it the folder list.
class ModelBrowserRow final : public QWidget {
    Q_OBJECT

public:
    ModelBrowserRow(std::shared_ptr<Defaults> defaults, ModelFileAccess *files, QString downloadsPath,
        QWidget *parent = nullptr);

    [[nodiscard]] const QStringList &sites() const { return m_sites; }
    void removeSite(const QString &site);
    [[nodiscard]] const QStringList &readSites() const { return m_readSites; }
    void removeReadSite(const QString &site);
    [[nodiscard]] ModelFoldersList *folders() const { return m_folders; }
    // The access chip of the built-in browser, put in its place beside the explanation (the row owns it).
    void setModeChip(QWidget *chip);
    [[nodiscard]] QWidget *modeChip() const { return m_chip; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void addSiteLines(QVBoxLayout *texts, const QString &heading, const QString &headingName, const QStringList &sites,
        const QString &lineName, void (ModelBrowserRow::*remove)(const QString &));

    std::shared_ptr<Defaults> m_defaults;
    QStringList m_sites;
    QStringList m_readSites;
    QWidget *m_browser;
    QPointer<QWidget> m_chip;
    ModelFoldersList *m_folders;
};

} // namespace tessary
