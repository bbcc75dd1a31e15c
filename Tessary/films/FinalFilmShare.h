#pragma once

#include "Tessary/films/FinalFilmSharing.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tessary {

class AppModel;
class SpinnerView;
class TessaryButton;

// The block of actions under a finished film: "Save a copy…", "Show in Folder", "Copy" (a drag from it takes the
// film out), and for a vertical film "Save for Reels (9:16 MP4)" into the downloads folder; the message of a failed
// action under them.
class FinalFilmShare final : public QWidget {
    Q_OBJECT

public:
    FinalFilmShare(AppModel *model, QUrl url, QString title, double aspect, FinalFilmSharing::Services services,
        QWidget *parent = nullptr);

    [[nodiscard]] FinalFilmSharing &sharing() const { return *m_sharing; }
    [[nodiscard]] TessaryButton *saveCopyButton() const { return m_saveCopy; }
    [[nodiscard]] TessaryButton *showInFolderButton() const { return m_showInFolder; }
    // A press copies the film; a drag from it carries the film out of the window (the local file once there is
    // one, else the film's https address).
    [[nodiscard]] TessaryButton *copyButton() const { return m_copy; }
    [[nodiscard]] TessaryButton *reelsButton() const { return m_reels; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }

private:
    [[nodiscard]] QString text(const char *english) const;
    void redraw();

    QPointer<AppModel> m_model;
    FinalFilmSharing *m_sharing;
    TessaryButton *m_saveCopy;
    TessaryButton *m_showInFolder;
    TessaryButton *m_copy;
    TessaryButton *m_reels;
    SpinnerView *m_reelsSpinner;
    QLabel *m_failure;
};

} // namespace tessary
