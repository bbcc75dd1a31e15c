#pragma once

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QMimeData;
class QStackedWidget;
class QVBoxLayout;

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class StudioLabel;
class StudioRail;
class StudioTabs;
class StudioTile;

// The media panel: a rail (the project's files, videos, pictures, sounds), the import button (which also takes
// dropped files) and a tile per file of the project's media that the rail keeps: its name, its length, its first
// thumbnail (a waveform for sounds, a spinner while none is read) and "Added" while the film uses it. A click puts
// the file in the film at the playhead; a drag carries its file; the context menu adds it, adds it as an overlay or
// as the music bed, shows it in its folder or removes it from the project. Main thread.
class MediaPanel final : public QWidget {
    Q_OBJECT

public:
    // Shows a file's folder in the file manager.
    using ShowInFolder = std::function<void(const QString &path)>;

    MediaPanel(editlab::EditLabDocument &document, ShowInFolder showInFolder, QWidget *parent = nullptr);

    [[nodiscard]] const QString &rail() const { return m_rail; }
    void setRail(const QString &rail);
    // The paths shown, in order.
    [[nodiscard]] const QStringList &shown() const { return m_shown; }
    [[nodiscard]] StudioTile *tile(const QString &path) const;
    [[nodiscard]] bool isTargeted() const { return m_targeted; }
    // The commands of a tile's context menu, in order, as (text, enabled) — for the menu and its tests.
    struct Command {
        QString text;
        bool destructive = false;
        std::function<void()> run;
    };
    [[nodiscard]] QList<Command> commands(const QString &path) const;
    // Asks the document's file panel for media and imports what was chosen.
    void import();
    // The line under Import that says why the last import (chosen or dropped) left files out; hidden when it took
    // them all.
    [[nodiscard]] QLabel *refusalsLabel() const { return m_refusals; }
    // What a tile's drag carries: the file's address.
    [[nodiscard]] QMimeData *dragData(const QString &path) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setTargeted(bool targeted);
    void refresh();
    void rebuildTiles();
    void startDrag(const QString &path);

    QPointer<editlab::EditLabDocument> m_document;
    ShowInFolder m_showInFolder;
    QString m_rail = QStringLiteral("project");
    QStringList m_shown;
    bool m_targeted = false;
    StudioRail *m_railView = nullptr;
    QWidget *m_importButton = nullptr;
    StudioLabel *m_empty = nullptr;
    // Why the last import left files out.
    QLabel *m_refusals = nullptr;
    QWidget *m_grid = nullptr;
    QList<StudioTile *> m_tiles;
    QPoint m_pressAt;
    QString m_pressed;
};

// The Studio's library pane: the nine tabs, a hairline and the panel of the chosen tab (the tabs still to come show
// a calm placeholder). The tab shown is the one given at the start ("media" for a word that names no tab); a choice
// is reported at once so it can be kept.
class EditStudioLibrary final : public QWidget {
    Q_OBJECT

public:
    EditStudioLibrary(editlab::EditLabDocument &document, const QString &tab, std::function<void(const QString &)> chosen,
                      MediaPanel::ShowInFolder showInFolder, QWidget *parent = nullptr);

    [[nodiscard]] const QString &tab() const { return m_tab; }
    void setTab(const QString &tab);
    [[nodiscard]] StudioTabs *tabs() const { return m_tabs; }
    [[nodiscard]] QWidget *panel() const { return m_panel; }

private:
    QWidget *makePanel(const QString &tab);

    QPointer<editlab::EditLabDocument> m_document;
    std::function<void(const QString &)> m_chosen;
    MediaPanel::ShowInFolder m_showInFolder;
    QString m_tab;
    StudioTabs *m_tabs = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_panel = nullptr;
};

} // namespace tessary::editstudio
