#pragma once

#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/ui/LeaveGuard.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedLayout;

namespace tessary {
class AppModel;
class Defaults;
class ShellRequests;
} // namespace tessary

namespace tessary::editlab {
class EditLabDocument;
struct FolderAccessContext;
} // namespace tessary::editlab

namespace tessary::editstudio {

class EditStudioKeys;

// The sizes of the Studio's panes, kept in the user defaults ("EditStudio.timelineHeight", ".libraryWidth",
// ".inspectorWidth"; 300, 500 and 340 when unset). No limits are applied here.
struct StudioPaneSizes {
    double timelineHeight = 300;
    double libraryWidth = 500;
    double inspectorWidth = 340;

    [[nodiscard]] static StudioPaneSizes read(const Defaults &defaults);
    void write(Defaults &defaults) const;
    bool operator==(const StudioPaneSizes &) const = default;
};

// The tab the Studio's library pane shows, kept in the user defaults ("EditStudio.libraryTab"): "media" when unset,
// empty or not a text. The library pane tells its own tabs apart.
inline constexpr char kDefaultStudioLibraryTab[] = "media";
[[nodiscard]] QString studioLibraryTab(const Defaults &defaults);
void rememberStudioLibraryTab(Defaults &defaults, const QString &tab);

// What the entry reaches outside itself; any of them may be missing (the view then does without).
struct EditLabViewServices {
    QPointer<editlab::EditStudioHandOff> handOff;
    // The run's folder access, for the recent projects.
    editlab::FolderAccessContext *folders = nullptr;
    std::shared_ptr<Defaults> defaults;
    // Makes the document of a project file (throws its reading error), or of an empty project for an empty path:
    // every way in from the start screen.
    std::function<std::unique_ptr<editlab::EditLabDocument>(const QString &path)> makeDocument;
    // The running program's model: the start screen's films, projects, file panels and film openings.
    QPointer<AppModel> model;
};

// The Studio's one entry: the start screen while no document is open, the open document otherwise. A document comes
// from the start screen (`open`) or from elsewhere through the hand-over, taken when the view comes on screen and on
// every announcement. Opening a document that has a project file moves it to the front of the recent projects; a
// document already open is closed first (its pending save is written). While a document is open the Studio's keys
// read key presses inside the view and its Edit actions act on it. Every way out that can wait, a handed-over
// document among them, asks about a running export and a project that would be lost first (LeaveGuard; the program's
// end in its own words); where nothing can wait, the view's going keeps such a project without asking
// (`EditLabDocument::keepWithoutAsking`). Main thread only.
class EditLabView final : public QWidget, public LeaveGuard {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 1000;
    static constexpr int kMinimumHeight = 640;

    EditLabView(EditLabViewServices services, std::function<void()> leave, QWidget *parent = nullptr);
    ~EditLabView() override;

    [[nodiscard]] editlab::EditLabDocument *document() const { return m_document.get(); }
    [[nodiscard]] bool showsStartScreen() const;
    [[nodiscard]] QWidget *startScreen() const { return m_start; }
    [[nodiscard]] EditStudioKeys &keys() const { return *m_keys; }
    [[nodiscard]] StudioPaneSizes paneSizes() const;

    // Opens `document` in place of the one in front, whose pending save is written (open asks nothing: the ways in
    // that replace a project ask first through leaveThen).
    void open(std::unique_ptr<editlab::EditLabDocument> document);
    // Commits a gesture still open, closes the document (its pending save is written) and returns to a fresh start
    // screen.
    void closeDocument();
    // Opens the handed-over document, when there is one; it waits in the hand-over while the person is asked about
    // the project in front, and stays there when they choose to stay with it.
    void takePending();

    // A project that would be lost, or its export running.
    [[nodiscard]] bool asksBeforeLeaving() override;
    // After Don't Save the project is given up (nothing of it is written) and the start screen shows.
    void leaveThen(std::function<void()> proceed) override;
    // As leaveThen, a running export asked about as the program's end.
    void quitThen(std::function<void()> proceed) override;

signals:
    void documentChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The project has no file, or its latest edits are not in it (what waits to be written is written first).
    [[nodiscard]] bool projectWouldBeLost();
    void leaveThen(std::function<void()> proceed, bool quitting);
    // Drops the document without writing what it has not written.
    void giveUpDocument();
    void showStart();
    void showDocument();
    // The Clip menu (Split, Mark In, Mark Out, Remove Piece) is on while a clip of the open project is selected
    // and does the toolbar's jobs: split at the playhead, trim the clip's start or end to it, delete the clip.
    void followClipSelection();
    void takeClipCommand();

    EditLabViewServices m_services;
    std::function<void()> m_leave;
    std::unique_ptr<editlab::EditLabDocument> m_document;
    EditStudioKeys *m_keys;
    QStackedLayout *m_faces;
    QWidget *m_start = nullptr;
    QWidget *m_shell = nullptr;
    QPointer<ShellRequests> m_requests;
    bool m_clipMenuOn = false;
};

} // namespace tessary::editstudio
