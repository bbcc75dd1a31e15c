/*
 * Builds the rail and its body, then swaps one group widget for another in the same place of the
 * column as the choice changes.
 */
#include "Tessary/editstudio/library/RailPanel.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/editstudio/library/PanelFrame.h"

#include <QVBoxLayout>

namespace tessary::editstudio {

RailPanel::RailPanel(editlab::EditLabDocument &document, std::vector<StudioChoiceItem> items, const QString &name,
                     QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
{
    setObjectName(name);
    const PanelFrame frame = panelFrame(this, std::move(items), name + QStringLiteral(".body"));
    m_rail = frame.rail;
    m_column = frame.column;
}

// Called from the subclass's constructor, since `makeGroup` is pure virtual and cannot be reached
// from this one's.
void RailPanel::openOn(const QString &first)
{
    connect(m_rail, &StudioRail::selectedChanged, this, [this](const QVariant &value) { showGroup(value.toString()); });
    m_rail->setSelected(first);
    showGroup(first);
    m_column->addStretch(1);
}

void RailPanel::showGroup(const QString &group)
{
    if (!m_document)
        return;
    QWidget *shown = makeGroup(group);
    if (m_shown) {
        // `replaceWidget` hands back the old layout item, which the caller must delete; the old
        // widget itself survives and is hidden until the event loop deletes it.
        delete m_column->replaceWidget(m_shown, shown);
        m_shown->hide();
        m_shown->deleteLater();
    } else {
        m_column->addWidget(shown);
    }
    m_shown = shown;
}

} // namespace tessary::editstudio
