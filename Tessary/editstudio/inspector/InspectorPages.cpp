/*
 * Shows one page of a tab at a time below a switch. A choice on the switch and a call from code
 * both go through setPage, which records the page, aligns the switch and lets showPage replace the
 * widget.
 */
#include "Tessary/editstudio/inspector/InspectorPages.h"

#include <QVBoxLayout>

namespace tessary::editstudio {

QWidget *inspectorColumn(QWidget *parent, int spacing)
{
    auto *content = new QWidget(parent);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return content;
}

InspectorPages::InspectorPages(std::vector<StudioChoiceItem> pages, QString first, QString name,
                               std::function<QWidget *(const QString &)> make, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_page(std::move(first))
    , m_name(std::move(name))
    , m_make(std::move(make))
    , m_switch(new StudioSegments(std::move(pages), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    m_switch->setObjectName(m_name + QStringLiteral("pages"));
    // Set before the connection is made, so the first selection doesn't run setPage.
    m_switch->setSelected(m_page);
    connect(m_switch, &StudioSegments::selectedChanged, this, [this](const QVariant &value) { setPage(value.toString()); });
    layout->addWidget(m_switch);
    showPage();
}

void InspectorPages::setPage(const QString &page)
{
    // Also ends the round trip: setSelected below may signal back into setPage, which finds the
    // page already recorded.
    if (page == m_page)
        return;
    m_page = page;
    m_switch->setSelected(page);
    showPage();
}

void InspectorPages::showPage()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (m_current) {
        column->removeWidget(m_current);
        m_current->hide();
        // Deleted later and not at once, since the switch may come from a control inside the page
        // whose handler is still running.
        m_current->deleteLater();
    }
    m_current = m_make(m_page);
    m_current->setObjectName(m_name + m_page);
    column->addWidget(m_current, 0, Qt::AlignTop);
    m_current->show();
}

} // namespace tessary::editstudio
