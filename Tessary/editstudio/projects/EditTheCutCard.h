#pragma once

#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;

namespace tessary::editstudio {

class EditTheCutRun;

// The Studio cache's size as the card shows it: the byte count in the file-size style of `language`.
[[nodiscard]] QString cacheSizeText(qint64 bytes, const QString &language);

// The card of a film's final-film section that offers to cut the film in the Studio on this computer: the count of
// its shot clips, the button that opens the film through its run (a progress row with "Cancel" while it opens, "Retry"
// after a failure) and the size of the Studio cache with "Clear". Each time it comes on screen the media of film
// copies not opened for 14 days are cleared and the size is measured again; nothing a person edited is removed.
// The opening belongs to the run, so the card may go at any time.
class EditTheCutCard final : public QWidget {
    Q_OBJECT

public:
    EditTheCutCard(EditTheCutRun &run, StoryboardProject film, std::vector<StoryboardScene> scenes,
                   QWidget *parent = nullptr);

    [[nodiscard]] EditTheCutRun *run() const;
    [[nodiscard]] qsizetype shotClipCount() const { return qsizetype(m_shotClips.size()); }
    // The formatted cache size; empty until the first measurement ends.
    [[nodiscard]] const QString &cache() const { return m_cache; }

    // Measures the Studio cache again; the last measurement to end sets the size.
    void refreshCacheSize();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void redraw();
    void clear();

    QPointer<EditTheCutRun> m_run;
    StoryboardProject m_film;
    std::vector<StoryboardScene> m_scenes;
    std::vector<StoryboardScene> m_shotClips;
    QString m_cache;

    QLabel *m_titleIcon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_progressRow = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_progressText = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_main = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_cacheText = nullptr;
    QPushButton *m_clear = nullptr;
};

} // namespace tessary::editstudio
