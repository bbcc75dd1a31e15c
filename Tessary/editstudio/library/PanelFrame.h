#pragma once

#include <QString>

#include <vector>

class QVBoxLayout;
class QWidget;

namespace tessary::editstudio {

class StudioRail;
struct StudioChoiceItem;

// The frame of a library panel with a rail: the rail of `items` at the left and, beside it, a scrolling body whose
// column (inset 12, sections 14 apart) the panel fills. The rail is made as `panel`'s child.
struct PanelFrame {
    StudioRail *rail = nullptr;
    QVBoxLayout *column = nullptr;
};
[[nodiscard]] PanelFrame panelFrame(QWidget *panel, std::vector<StudioChoiceItem> items, const QString &bodyName);
// The same scrolling body without a rail, filling `panel`: the column to fill.
[[nodiscard]] QVBoxLayout *panelBody(QWidget *panel, const QString &bodyName);
// A panel's choice on its rail: makes `group` the `chosen` one and shows it on `rail`; false, changing nothing, when it
// is the one chosen already.
[[nodiscard]] bool chooseOnRail(StudioRail &rail, QString &chosen, const QString &group);

} // namespace tessary::editstudio
