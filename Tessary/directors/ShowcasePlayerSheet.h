#pragma once

#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/media/TessaryVideoPlayer.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace tessary {

// The sheet that plays a showcase example's clip (its one regional address, playing once shown, stopped when the
// sheet goes) with its title, model and prompt, and "Try this" when the section offers it (closing the sheet
// first). The player is its own: an audio preview of another tile keeps playing.
class ShowcasePlayerSheet final : public QWidget {
    Q_OBJECT

public:
    ShowcasePlayerSheet(ShowcaseItem item, std::function<void(const ShowcaseItem &)> tryThis,
        TessaryVideoPlayer::Services services = TessaryVideoPlayer::Services::program(), QWidget *parent = nullptr);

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
