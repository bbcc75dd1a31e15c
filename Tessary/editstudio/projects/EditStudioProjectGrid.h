#pragma once

#include "Tessary/editstudio/projects/EditStudioProject.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;

namespace tessary {
class Clock;
}

namespace tessary::editlab {
struct FolderAccessContext;
}

namespace tessary::editstudio {

class StudioCardContent;
class StudioFilms;
class StudioOpenCard;
class StudioProjects;

// The start screen's grid of the person's Studio projects: a card each (poster, length, film badge, name, date), with
// a menu to open, show in the file manager, duplicate and move to the trash. The list is scanned each time the grid
// is shown; posters and lengths load for the cards that come on screen. Film copies still named by their film id take
// the film's title into their file once the film list knows it. Main thread.
class EditStudioProjectGrid final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        QPointer<StudioProjects> projects;
        // The run's folder access, for the recent projects; none leaves them alone.
        editlab::FolderAccessContext *folders = nullptr;
        QPointer<StudioFilms> films;
        std::shared_ptr<Clock> clock;
        std::function<void(const QString &path)> showInFolder;
        // Moves a file to the desktop's trash; the failure's text, or none when it went.
        std::function<std::optional<QString>(const QString &path)> moveToTrash;
    };

    EditStudioProjectGrid(Services services, std::function<void(const EditStudioProject &)> open,
                          QWidget *parent = nullptr);

    [[nodiscard]] const QList<EditStudioProject> &projects() const { return m_projects; }
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] const QString &problem() const { return m_problem; }
    [[nodiscard]] QList<StudioOpenCard *> cards() const { return m_cards; }
    // The card's menu as its context menu shows it.
    [[nodiscard]] QMenu *menuFor(const EditStudioProject &project, QWidget *parent);

    // Scans the projects again.
    void load();
    void duplicate(const EditStudioProject &project);
    void moveToTrash(const EditStudioProject &project);

    // Moves a file to the desktop's trash (QFile::moveToTrash), with the file system's words when it fails.
    [[nodiscard]] static std::optional<QString> trashFile(const QString &path);

signals:
    void projectsShown();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setProjects(QList<EditStudioProject> projects);
    void adoptFilmTitles();
    void rebuild();
    void setProblem(const QString &text);
    StudioOpenCard *makeCard(const EditStudioProject &project);

    Services m_services;
    std::function<void(const EditStudioProject &)> m_open;
    QList<EditStudioProject> m_projects;
    bool m_loaded = false;
    QString m_problem;
    QWidget *m_heading;
    QWidget *m_cardsArea;
    QWidget *m_empty;
    QLabel *m_problemLabel;
    QList<StudioOpenCard *> m_cards;
};

} // namespace tessary::editstudio
