/*
 * Draws a rounded two-part switch and turns a press into a request, while its own lit part stays
 * as it was built. The segments are custom-painted buttons that take their lit state from the view
 * given to the constructor. A click runs requestView(), which hands the wanted view and the
 * project to the shell's requests. Titles and tooltips are looked up through the model, once at
 * construction and again after each language change.
 */
#include "Tessary/storyboard/ui/cast/ProjectViewSwitch.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tessary {

namespace {

// One segment: its symbol and title side by side, centred, on the accent's tint when lit.
class Segment final : public QAbstractButton {
public:
    Segment(QString symbol, bool lit, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(std::move(symbol))
        , m_lit(lit)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(22);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(titleFont());
        // Margin, symbol, gap, title, margin: a title 50 wide gives 9 + 10 + 5 + 50 + 9 = 83.
        // paintEvent lays out with the same numbers, so change both together.
        return {9 + 10 + 5 + metrics.horizontalAdvance(text()) + 9, 22};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Appearance::instance().colorScheme();
        if (m_lit) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 6, 6);
            painter.fillPath(shape, withOpacity(namedColor(NamedColor::appCoral, scheme), 0.18));
        }
        const QColor ink = m_lit ? primaryColor(scheme) : secondaryColor(scheme);
        const QFont font = titleFont();
        const int textWidth = QFontMetrics(font).horizontalAdvance(text());
        const int whole = 10 + 5 + textWidth;
        // Centres symbol, gap and title as one block, but starts no further left than the margin
        // of 9. With a title 50 wide the block is 65: a width of 107 gives x = 21, while a width
        // of 70 would give 2 and so uses 9.
        int x = qMax(9, (width() - whole) / 2);
        painter.drawPixmap(QRect(x, (height() - 10) / 2, 10, 10), symbolIcon(m_symbol, ink).pixmap(10, 10));
        x += 10 + 5;
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    // The weight depends on the lit state and changes the title's width, so measuring and painting
    // must both take the font from here.
    [[nodiscard]] QFont titleFont() const { return uiFont(11, m_lit ? QFont::DemiBold : QFont::Normal); }

    QString m_symbol;
    bool m_lit;
};

} // namespace

ProjectViewSwitch::ProjectViewSwitch(AppModel *model, ProjectView current, StoryboardProject project, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_current(current)
    , m_project(std::move(project))
{
    setObjectName(QStringLiteral("projectViewSwitch"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    m_director = new Segment(QStringLiteral("bubble.left.and.text.bubble.right"), current == ProjectView::director, this);
    m_director->setObjectName(QStringLiteral("projectViewSwitch.director"));
    m_storyboard = new Segment(QStringLiteral("rectangle.split.3x1"), current == ProjectView::storyboard, this);
    m_storyboard->setObjectName(QStringLiteral("projectViewSwitch.storyboard"));
    connect(m_director, &QAbstractButton::clicked, this, [this] { requestView(ProjectView::director); });
    connect(m_storyboard, &QAbstractButton::clicked, this, [this] { requestView(ProjectView::storyboard); });
    // Equal stretch on both segments divides the row evenly, whatever the lengths of the two
    // titles.
    row->addWidget(m_director, 1);
    row->addWidget(m_storyboard, 1);
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &ProjectViewSwitch::retranslate);
    retranslate();
}

QAbstractButton *ProjectViewSwitch::segment(ProjectView view) const
{
    return view == ProjectView::director ? m_director : m_storyboard;
}

void ProjectViewSwitch::requestView(ProjectView view)
{
    // m_model is a QPointer and reads null once the model is destroyed, so a late press does
    // nothing.
    if (view == m_current || !m_model)
        return;
    // m_project is read at the press, so the request carries the project last given to
    // setProject().
    if (ShellRequests *requests = ShellRequests::of(*m_model))
        requests->setProjectViewRequest(ProjectViewRequest{view, m_project});
}

void ProjectViewSwitch::retranslate()
{
    const auto text = [this](const char *english) {
        const QString key = QString::fromUtf8(english);
        // Without a model the English key itself serves as the text.
        return m_model ? m_model->localized(key) : key;
    };
    m_director->setText(text("Director"));
    m_director->setToolTip(text("Open this project with the director"));
    m_storyboard->setText(text("Storyboard"));
    m_storyboard->setToolTip(text("Open this project in the Storyboard editor"));
    // The segments' size hints follow their titles, so new texts can change the width this widget
    // asks of its parent's layout.
    updateGeometry();
}

void ProjectViewSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainterPath shape;
    // The half-unit inset keeps the outline, 1 wide and centred on the path, inside the widget's
    // edges.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // The appearance's primary ink (white in the dark one) at 5 % fill and 8 % outline.
    painter.fillPath(shape, withOpacity(primaryColor(scheme), 0.05));
    painter.setPen(QPen(withOpacity(primaryColor(scheme), 0.08), 1));
    painter.drawPath(shape);
}

} // namespace tessary
