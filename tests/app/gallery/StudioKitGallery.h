#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

namespace tessary {
class Clock;
}

namespace tessary::editstudio {

// Every piece of the Studio control kit in sample states (tools on, off and disabled; tab rows at three widths;
// selections; tiles; open cards plain, hovered and disabled; number fields, sliders, blocks, chips and a switch),
// for looking at the kit as a whole. `bothAppearances` shows a dark and a light column side by side; otherwise one
// column in the program's appearance.
class StudioKitGallery final : public QWidget {
    Q_OBJECT

public:
    StudioKitGallery(std::shared_ptr<Clock> clock, bool bothAppearances, QWidget *parent = nullptr);
};

// Shows the gallery in both appearances in a window of its own, in the running application (fonts and style
// installed here): the tests' `tessary-studio-kit`. With `--out <folder>` it writes studio-kit.png there and closes
// the window. Returns the exit status, 0 once the window is closed.
[[nodiscard]] int studioKitGalleryMain(const QStringList &arguments);

} // namespace tessary::editstudio
