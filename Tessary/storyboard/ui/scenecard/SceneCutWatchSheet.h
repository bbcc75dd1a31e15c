#pragma once

#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessary {

class SheetSegmentedPicker;

// Watches one scene's clip as it goes into the film, the dropped pieces skipped (its saved cuts, not unsaved edits),
// or the whole source clip. 860 × 560; "Done" and Escape close it.
class SceneCutWatchSheet final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kSize{860, 560};

    explicit SceneCutWatchSheet(StoryboardScene scene, QWidget *parent = nullptr,
        TessaryVideoPlayer::Services services = TessaryVideoPlayer::Services::program());

    [[nodiscard]] bool playsSource() const { return m_source; }
    void setPlaysSource(bool source);
    // None without a clip.
    [[nodiscard]] TessaryVideoPlayer *player() const { return m_player; }
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString subtitleText() const;
    [[nodiscard]] SheetSegmentedPicker *picker() const { return m_picker; }
    [[nodiscard]] QPushButton *doneButton() const { return m_done; }

    void retranslate();

Q_SIGNALS:
    void closeRequested();

private:
    StoryboardScene m_scene;
    bool m_source = false;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    SheetSegmentedPicker *m_picker = nullptr;
    QPushButton *m_done = nullptr;
    TessaryVideoPlayer *m_player = nullptr;
};

} // namespace tessary
