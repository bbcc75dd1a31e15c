#include "Tessary/films/StartSidePanel.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/VerticalScrollArea.h"
#include "Tessary/ui/WindowMetrics.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessary {

StartSidePanel::StartSidePanel(AppModel *model, WindowMetrics *metrics,
    const std::function<QWidget *(QWidget *parent)> &makeToolsSection, Options options, FilmListSection::Actions actions,
    QWidget *parent)
    : QWidget(parent)
    , m_metrics(metrics)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("StartSidePanel"));
    auto *layout = new QVBoxLayout(this);
    // Room for the trailing line outside a split view.
    layout->setContentsMargins(0, 0, m_options.inSplitView ? 0 : 1, 0);
    layout->setSpacing(0);

    m_scroll = makeVerticalScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("StartSidePanel.scroll"));
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The rail's own surface shows through the scroll area.
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);

    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("StartSidePanel.column"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(8, 12, 8, 12);
    column->setSpacing(0);
    // In the scroll area before it is filled: the area measures what it is given, and the column's size is
    // measured once, when the panel is laid out for showing.
    m_scroll->setWidget(content);
    // The rail's surface shows through (the scroll area fills what it is given).
    content->setAutoFillBackground(false);
    if (makeToolsSection)
        m_tools = makeToolsSection(content);
    if (m_tools)
        column->addWidget(m_tools);
    m_films = new FilmListSection(model, metrics,
        FilmListSection::Options{m_options.selectedFilmID, /*alwaysOpen*/ true}, std::move(actions), content);
    column->addWidget(m_films);
    column->addStretch(1);

    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
    if (m_metrics)
        connect(m_metrics, &WindowMetrics::widthClassChanged, this, &StartSidePanel::updateWidth);
    updateWidth();
}

void StartSidePanel::updateWidth()
{
    // In a split view the owner sizes the column.
    if (m_options.inSplitView)
        return;
    const bool compact = m_metrics && m_metrics->railCompact();
    setFixedWidth(compact ? kCompactWidth : kWidth);
}

void StartSidePanel::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    painter.fillRect(rect(), namedColor(NamedColor::railSurface, scheme));
    if (!m_options.inSplitView)
        painter.fillRect(QRect(width() - 1, 0, 1, height()), namedColor(NamedColor::railLine, scheme));
}

} // namespace tessary
