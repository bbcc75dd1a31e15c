#pragma once

#include "Tessary/storyboard/ui/workspace/StoryboardWebEditorRules.h"

#include <QWidget>

#include <array>

namespace tessary {

// Three counters of a storyboard in a row: its scenes, the scenes with a picture and the scenes with a clip. A
// counter turns green when every scene has that kind of media. It shows the numbers it is given and reads nothing.
class StoryboardStatPills final : public QWidget {
    Q_OBJECT

public:
    explicit StoryboardStatPills(QWidget *parent = nullptr);

    void setCounts(qint64 scenes, qint64 images, qint64 videos);
    // What the pills show now (scenes, images, videos).
    [[nodiscard]] std::array<StoryboardStatPill, 3> pills() const;
    [[nodiscard]] QWidget *pill(int index) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    qint64 m_scenes = 0;
    qint64 m_images = 0;
    qint64 m_videos = 0;
    std::array<QWidget *, 3> m_pills{};
};

} // namespace tessary
