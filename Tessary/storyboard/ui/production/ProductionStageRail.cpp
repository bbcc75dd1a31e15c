/*
 * Draws a row of stage tabs and turns presses on them into calls of one select callback. The
 * rail's setTabs creates the tab widgets, or reuses them, and then passes each its look. A tab
 * stores that look and derives its icon, connector and size from it when asked or painted. A press
 * changes nothing here: it only hands the stage's id to the callback, and the active tab moves
 * when setTabs is called again.
 */
#include "Tessary/storyboard/ui/production/ProductionStageRail.h"

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tessary {

namespace {

constexpr int kIcon = 23;
constexpr int kSpacing = 7;
constexpr int kLeading = 8;
constexpr int kTrailingLast = 10;
constexpr int kConnectorGap = 5;
constexpr int kConnectorWidth = 18;

// Scales the alpha the colour already has instead of replacing it, so fades multiply: a locked
// icon's disc is painted at 0.65 * 0.08 = 0.052 of the secondary colour's own alpha.
QColor faded(QColor colour, qreal alpha)
{
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

QFont labelFont(bool active)
{
    return uiFont(11, active ? QFont::DemiBold : QFont::Medium);
}

} // namespace

StageTab::StageTab(WorkspaceStageConfiguration stage, QWidget *parent)
    : QAbstractButton(parent)
    , m_stage(std::move(stage))
{
    // Reads m_stage because the parameter has already been moved from.
    setObjectName(QStringLiteral("stageTab.") + m_stage.id);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kHeight);
}

void StageTab::setLook(StageState state, bool active, bool last, const QString &label, const QString &help)
{
    m_state = state;
    m_active = active;
    m_last = last;
    setText(label);
    setToolTip(help);
    setEnabled(state != StageState::locked);
    // The label and the last flag both feed sizeHint, so the layout has to ask for the size again;
    // update() alone would only repaint.
    updateGeometry();
    update();
}

QColor StageTab::stateColor() const
{
    const ColorScheme scheme = colorSchemeOf(this);
    switch (m_state) {
    case StageState::done:
        return namedColor(NamedColor::appMint, scheme);
    case StageState::open:
        return StoryboardPalette::coral();
    case StageState::locked:
        break;
    }
    return faded(secondaryColor(scheme), 0.65);
}

std::optional<QColor> StageTab::connectorColor() const
{
    if (m_last)
        return std::nullopt;
    if (m_state == StageState::done)
        return faded(namedColor(NamedColor::appMint, colorSchemeOf(this)), 0.55);
    return faded(primaryColor(colorSchemeOf(this)), 0.08);
}

QString StageTab::iconSymbol() const
{
    return m_state == StageState::done ? QStringLiteral("checkmark") : m_stage.symbol;
}

QSize StageTab::sizeHint() const
{
    // Measured in the active tab's heavier font whatever the state, so the row does not shift when
    // another tab becomes active. For a label 40 px wide the sum is 8 + 23 + 7 + 40 = 78, plus 5 +
    // 18 for the connector = 101, or plus 10 = 88 on the last tab.
    const QFontMetrics metrics(labelFont(true));
    int width = kLeading + kIcon + kSpacing + metrics.horizontalAdvance(text());
    width += m_last ? kTrailingLast : kConnectorGap + kConnectorWidth;
    return {width, kHeight};
}

void StageTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    const QRectF box(rect());
    if (m_active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(StoryboardPalette::coral(), 0.105));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
    if (hasFocus()) {
        painter.setPen(QPen(faded(StoryboardPalette::coral(), 0.6), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset centres the 1 px pen inside the widget, so the focus outline is not
        // cut off at the edges.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), box.height() / 2, box.height() / 2);
    }
    const QColor colour = stateColor();
    const QRectF icon(kLeading, (height() - kIcon) / 2.0, kIcon, kIcon);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faded(colour, m_state == StageState::locked ? 0.08 : 0.16));
    painter.drawEllipse(icon);
    const int glyph = 11;
    symbolIcon(iconSymbol(), colour)
        .paint(&painter, QRect(int(icon.center().x() - glyph / 2.0), int(icon.center().y() - glyph / 2.0), glyph, glyph));

    const QFont font = labelFont(m_active);
    painter.setFont(font);
    painter.setPen(m_active ? primaryColor(scheme) : secondaryColor(scheme));
    const int left = kLeading + kIcon + kSpacing;
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    painter.drawText(QRect(left, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (const std::optional<QColor> connector = connectorColor())
        painter.fillRect(QRectF(left + textWidth + kConnectorGap, height() / 2.0 - 0.5, kConnectorWidth, 1), *connector);
}

ProductionStageRail::ProductionStageRail(QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("productionStageRail"));
    m_row->setContentsMargins(24, 0, 24, 10);
    m_row->setSpacing(6);
    // This stretch stays the last item of the row and keeps the tabs packed to the left; setTabs
    // relies on it being there.
    m_row->addStretch(1);
}

void ProductionStageRail::setTabs(const std::vector<Tab> &tabs, const QString &activeStage)
{
    // Stages are compared position by position, so a changed order rebuilds the row too. Differing
    // sizes skip the loop, which keeps the index within m_tabs.
    bool same = tabs.size() == m_tabs.size();
    for (std::size_t index = 0; same && index < tabs.size(); ++index)
        same = m_tabs[index]->stage() == tabs[index].stage;
    if (!same) {
        for (StageTab *tab : m_tabs) {
            m_row->removeWidget(tab);
            tab->hide();
            // Deletion is deferred because the select callback may lead back here while a tab is
            // still emitting clicked. Until then the tab remains a child of the rail, hence the
            // hide() first.
            tab->deleteLater();
        }
        m_tabs.clear();
        for (const Tab &each : tabs) {
            auto *tab = new StageTab(each.stage, this);
            const QString id = each.stage.id;
            connect(tab, &QAbstractButton::clicked, this, [this, tab, id] {
                // m_select is read at the press, so setSelect may be called before or after the
                // tabs are made, and a press without a callback does nothing.
                if (tab->state() != StageState::locked && m_select)
                    m_select(id);
            });
            // Inserts just before the trailing stretch: with the stretch alone count() is 1, so
            // the first tab goes to index 0, the next to 1.
            m_row->insertWidget(m_row->count() - 1, tab, 0, Qt::AlignVCenter);
            m_tabs.push_back(tab);
        }
    }
    for (std::size_t index = 0; index < tabs.size(); ++index) {
        const Tab &each = tabs[index];
        // An activeStage that matches no id leaves every tab inactive.
        m_tabs[index]->setLook(each.state, each.stage.id == activeStage, index + 1 == tabs.size(), each.label, each.help);
    }
}

// Returns null for an unknown id. The pointer is good only until a setTabs call that rebuilds the
// row.
StageTab *ProductionStageRail::tab(const QString &stage) const
{
    for (StageTab *tab : m_tabs) {
        if (tab->stage().id == stage)
            return tab;
    }
    return nullptr;
}

void ProductionStageRail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    // The line takes the bottom pixel row, inside the layout's 10 px bottom margin and so below
    // the tabs.
    painter.fillRect(QRect(0, height() - 1, width(), 1), faded(palette().color(QPalette::Mid), 0.35));
}

} // namespace tessary
