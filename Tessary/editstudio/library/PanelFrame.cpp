#include "Tessary/editstudio/library/PanelFrame.h"

#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessary::editstudio {

namespace {

// A scroll area whose body's column (inset 12, sections 14 apart) shows the pane's own ground.
QScrollArea *scrolledColumn(QWidget *panel, const QString &bodyName, QVBoxLayout **column)
{
    auto *scroll = makeVerticalScrollArea(panel);
    scroll->setObjectName(bodyName);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    *column = new QVBoxLayout(body);
    (*column)->setContentsMargins(12, 12, 12, 12);
    (*column)->setSpacing(14);
    scroll->setWidget(body);
    // The pane's own ground shows through (the scroll area would fill its content with the window's).
    body->setAutoFillBackground(false);
    return scroll;
}

} // namespace

PanelFrame panelFrame(QWidget *panel, std::vector<StudioChoiceItem> items, const QString &bodyName)
{
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *rail = new StudioRail(std::move(items), panel);
    row->addWidget(rail);
    QVBoxLayout *column = nullptr;
    row->addWidget(scrolledColumn(panel, bodyName, &column), 1);
    return {rail, column};
}

QVBoxLayout *panelBody(QWidget *panel, const QString &bodyName)
{
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *column = nullptr;
    outer->addWidget(scrolledColumn(panel, bodyName, &column));
    return column;
}

bool chooseOnRail(StudioRail &rail, QString &chosen, const QString &group)
{
    if (group == chosen)
        return false;
    chosen = group;
    rail.setSelected(group);
    return true;
}

} // namespace tessary::editstudio
