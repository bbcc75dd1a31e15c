#pragma once

#include "Tessary/editstudio/library/PanelFrame.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

// A library panel with a rail (panelFrame): the rail's choice shows its group, which the panel builds afresh in
// place of the group shown before; once the document is gone nothing more is shown. Main thread.
class RailPanel : public QWidget {
    Q_OBJECT

public:
    [[nodiscard]] StudioRail *rail() const { return m_rail; }
    void showGroup(const QString &group);

protected:
    // The panel is named `name`, its scrolling body `name` + ".body".
    RailPanel(editlab::EditLabDocument &document, std::vector<StudioChoiceItem> items, const QString &name,
              QWidget *parent);

    // The last step of the panel's making, after what stands above the groups: the rail shows what is chosen on it,
    // `first` is chosen and shown, and the column ends with its stretch.
    void openOn(const QString &first);
    // The content of a group, made afresh (the document is there).
    [[nodiscard]] virtual QWidget *makeGroup(const QString &group) = 0;

    QPointer<editlab::EditLabDocument> m_document;
    QVBoxLayout *m_column;

private:
    StudioRail *m_rail;
    QWidget *m_shown = nullptr;
};

} // namespace tessary::editstudio
