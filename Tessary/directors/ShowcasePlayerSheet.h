#pragma once

#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/media/TessaryVideoPlayer.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace tessary {

// The sheet that plays a showcase example's clip (its one regional address, playing once shown, stopped when the
// sheet goes) on a black pane sized by the clip's shape, beside a column with Close, its title, model and prompt,
// and "Try this" when the section offers it (closing the sheet first). The player is its own: an audio preview of
// another tile keeps playing.
class ShowcasePlayerSheet final : public QWidget {
    Q_OBJECT

public:
    ShowcasePlayerSheet(ShowcaseItem item, std::function<void(const ShowcaseItem &)> tryThis,
        TessaryVideoPlayer::Services services = TessaryVideoPlayer::Services::program(), QWidget *parent = nullptr);

    // The video pane: 360 high for a shape of 1.3 or wider, else 520; as wide as the shape makes it, at most 640.
    [[nodiscard]] static QSize paneSize(const ShowcaseItem &item);

    [[nodiscard]] TessaryVideoPlayer *player() const { return m_player; }
    [[nodiscard]] QPushButton *tryButton() const { return m_try; }

signals:
    void closeRequested();

private:
    ShowcaseItem m_item;
    TessaryVideoPlayer *m_player = nullptr;
    QPushButton *m_try = nullptr;
};

} // namespace tessary
