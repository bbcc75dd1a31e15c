/*
 * Builds the shared widgets of the inspectors: head, pager, label and value row, picture box,
 * tinted ground and hide button. The head, pager, row and picture box make their children in the
 * constructor and end it with followAppearance, which colours them at once and again at each
 * scheme change, so the children must exist by then. Owners push texts and positions in through
 * setters, and presses go back out through callbacks given at construction. The picture box keeps
 * an address, a pixmap and a failure mark; restart and its load callback change them, and place
 * derives from them which child shows.
 */
#include "Tessary/storyboard/ui/production/InspectorBlocks.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/ui/workspace/RoundedGround.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The language is read at the call, so words fetched in a constructor stay as they were then,
// while the pager's position text is fetched anew at each setPosition.
QString text(const char *english)
{
    return applicationText(QString::fromUtf8(english), AppLanguage::current());
}

QColor quiet()
{
    return secondaryColor(currentColorScheme());
}

// Runs `recolour` now and on every switch of appearance while `owner` lives.
template <typename Owner>
void followAppearance(Owner *owner, void (Owner::*recolour)())
{
    (owner->*recolour)();
    // With owner as the context object, Qt drops the connection when the owner is destroyed, so
    // the captured raw pointer is not used after that.
    QObject::connect(&Appearance::instance(), &Appearance::colorSchemeChanged, owner, [owner, recolour] {
        (owner->*recolour)();
    });
}

} // namespace

std::optional<qsizetype> steppedIndex(std::optional<qsizetype> index, int step, qsizetype count)
{
    if (!index)
        return std::nullopt;
    // With five subjects, index 1 and step +1 give 2, while index 4 and step +1 give 5, which is
    // past the end and yields none. Stepping does not wrap round, and an empty list yields none
    // whatever the index.
    const qsizetype next = *index + step;
    if (next < 0 || next >= count)
        return std::nullopt;
    return next;
}

// --- InspectorHeader

InspectorHeader::InspectorHeader(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    m_eyebrow = new QLabel(this);
    m_eyebrow->setObjectName(QStringLiteral("inspectorEyebrow"));
    m_eyebrow->setTextFormat(Qt::PlainText);
    QFont eyebrow = uiFont(10, QFont::DemiBold);
    eyebrow.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    m_eyebrow->setFont(eyebrow);
    column->addWidget(m_eyebrow);
    m_title = new OneLineLabel(this);
    m_title->setObjectName(QStringLiteral("inspectorTitle"));
    m_title->setFont(uiFont(13.5, QFont::DemiBold));
    column->addWidget(m_title);
    m_subtitle = new OneLineLabel(this);
    m_subtitle->setObjectName(QStringLiteral("inspectorSubtitle"));
    m_subtitle->setFont(uiFont(11));
    m_subtitle->hide();
    column->addWidget(m_subtitle);
    followAppearance(this, &InspectorHeader::recolour);
}

void InspectorHeader::setTexts(const QString &eyebrow, const QString &title, const QString &subtitle)
{
    m_eyebrow->setText(eyebrow);
    m_title->setText(title);
    // The label keeps to one line, so the tool tip carries the whole title.
    m_title->setToolTip(title);
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void InspectorHeader::recolour()
{
    setTextColor(m_eyebrow, quiet());
    setTextColor(m_subtitle, quiet());
}

// --- InspectorPager

InspectorPager::InspectorPager(std::function<void(int step)> step, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const auto button = [this](const char *symbol) {
        auto *made = new QToolButton(this);
        made->setAutoRaise(true);
        made->setFixedSize(22, 22);
        // The symbol's name stays on the button so that recolour can make its icon again without
        // knowing which button it has.
        made->setProperty("symbol", QString::fromLatin1(symbol));
        return made;
    };
    m_back = button("chevron.backward");
    m_back->setObjectName(QStringLiteral("inspectorPagerBack"));
    m_back->setToolTip(text("Previous"));
    m_back->setAccessibleName(text("Previous"));
    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("inspectorPagerPosition"));
    m_position->setFont(monospaceFont(10.5));
    m_forward = button("chevron.forward");
    m_forward->setObjectName(QStringLiteral("inspectorPagerForward"));
    setControlName(*m_forward, text("Next"));
    row->addWidget(m_back);
    row->addWidget(m_position);
    row->addWidget(m_forward);
    connect(m_back, &QToolButton::clicked, this, [step] {
        if (step)
            step(-1);
    });
    connect(m_forward, &QToolButton::clicked, this, [step] {
        if (step)
            step(+1);
    });
    followAppearance(this, &InspectorPager::recolour);
}

// index counts from zero: index 1 of 5 reads "2 of 5" with both buttons enabled, index 0 disables
// back, and index 4 disables forward. In a list of one both are disabled.
void InspectorPager::setPosition(qsizetype index, qsizetype count)
{
    m_position->setText(mcp::fillFormat(text("%lld of %lld"), {QString::number(index + 1), QString::number(count)}));
    m_back->setEnabled(index > 0);
    m_forward->setEnabled(index < count - 1);
}

QString InspectorPager::positionText() const
{
    return m_position->text();
}

void InspectorPager::recolour()
{
    setTextColor(m_position, quiet());
    for (QToolButton *button : {m_back, m_forward})
        button->setIcon(symbolIcon(button->property("symbol").toString(), SymbolTone::secondary));
}

// --- InspectorFactRow

InspectorFactRow::InspectorFactRow(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("inspectorFactLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(uiFont(11));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("inspectorFactValue"));
    m_value->setTextFormat(Qt::PlainText);
    m_value->setFont(uiFont(11.5, QFont::Medium));
    m_value->setWordWrap(true);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignTop);
    row->addWidget(m_label, 0, Qt::AlignTop);
    row->addWidget(m_value, 1);
    followAppearance(this, &InspectorFactRow::recolour);
}

InspectorFactRow::InspectorFactRow(const QString &label, const QString &value, QWidget *parent)
    : InspectorFactRow(parent)
{
    setTexts(label, value);
}

void InspectorFactRow::setTexts(const QString &label, const QString &value)
{
    m_label->setText(label);
    m_value->setText(value);
}

void InspectorFactRow::recolour()
{
    setTextColor(m_label, quiet());
}

// --- InspectorPictureBox

InspectorPictureBox::InspectorPictureBox(QWidget *parent)
    : QWidget(parent)
    , m_showing(
          this,
          [this] {
              // On being shown, a box without a picture tries again, even after a failure, because
              // restart clears the failure mark.
              if (m_pixmap.isNull())
                  restart();
          },
          [this] {
              // On being hidden, only an unfinished load is given up; a picture already there
              // stays for the next showing.
              if (m_pixmap.isNull())
                  m_load.cancel();
          })
{
    setObjectName(QStringLiteral("inspectorPicture"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_placeholder = new QLabel(this);
    m_placeholder->setObjectName(QStringLiteral("inspectorPicturePlaceholder"));
    m_placeholder->setTextFormat(Qt::PlainText);
    m_placeholder->setWordWrap(true);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setFont(uiFont(11));
    m_spinner = new SpinnerView([] { return quiet(); }, 0, this);
    m_spinner->setFixedSize(16, 16);
    m_spinner->hide();
    followAppearance(this, &InspectorPictureBox::recolour);
}

QWidget *InspectorPictureBox::spinner() const
{
    return m_spinner;
}

void InspectorPictureBox::setPicture(const std::optional<QUrl> &url, const QString &placeholder)
{
    m_placeholder->setText(placeholder);
    // The same address again keeps the picture or the running load, so refreshing an inspector
    // does not reload; a failed address is not retried here either. With no address before and
    // after, the shortcut also asks that no picture is held, or else restart has to clear it.
    if (url == m_url && (m_url || m_pixmap.isNull())) {
        place();
        return;
    }
    m_url = url;
    restart();
}

void InspectorPictureBox::restart()
{
    m_pixmap = QPixmap();
    m_failed = false;
    // A hidden box only remembers its address; the showing callback calls restart later. isVisible
    // is also false while a parent is hidden.
    if (!m_url || !isVisible())
        m_load.cancel();
    else {
        // The state is reset before start, so the reset cannot overwrite the callback's result,
        // however early it arrives. A missing and a null image both count as failure, which ends
        // the spinner.
        m_load.start(*m_url, 640, [this](std::optional<QImage> picture) {
            m_failed = !picture || picture->isNull();
            m_pixmap = m_failed ? QPixmap() : QPixmap::fromImage(*picture);
            place();
            update();
        });
    }
    place();
    update();
}

void InspectorPictureBox::place()
{
    // Three cases follow from the state: no address shows the placeholder, an address without
    // picture or failure shows the spinner, and a loaded or failed picture shows neither.
    const bool waiting = m_url && m_pixmap.isNull() && !m_failed;
    m_placeholder->setVisible(!m_url);
    m_spinner->setVisible(waiting && isVisible());
    const int inset = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    m_placeholder->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void InspectorPictureBox::recolour()
{
    setTextColor(m_placeholder, quiet());
    update();
}

void InspectorPictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    // The clip is set before the picture is drawn so that its corners are cut like the tint's.
    // Fitted whole, a square picture in a 400 by 200 box covers 200 px of the width and leaves the
    // rest to the tint.
    painter.setClipPath(shape);
    painter.fillPath(shape, withOpacity(primaryColor(currentColorScheme()), 0.045));
    drawPicture(painter, rect(), m_pixmap, ImageContentMode::fit);
}

void InspectorPictureBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the two children, so a new size has to be passed on by hand.
    place();
}

QWidget *inspectorBox(QWidget *parent)
{
    return new RoundedGround(10, [](ColorScheme scheme) { return withOpacity(primaryColor(scheme), 0.04); }, parent);
}

QToolButton *inspectorHideButton(std::function<void()> hide, QWidget *parent)
{
    auto *close = new QToolButton(parent);
    close->setObjectName(QStringLiteral("inspectorHide"));
    close->setAutoRaise(true);
    close->setIcon(symbolIcon(QStringLiteral("xmark")));
    close->setFixedSize(24, 24);
    close->setToolTip(text("Hide inspector (Ctrl+Alt+I)"));
    close->setAccessibleName(text("Hide inspector (Ctrl+Alt+I)"));
    QObject::connect(close, &QToolButton::clicked, close, [hide = std::move(hide)] {
        if (hide)
            hide();
    });
    return close;
}

InspectorHead addInspectorHead(QVBoxLayout *column, QWidget *owner, std::function<void(int step)> step,
    std::function<void()> hide)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    InspectorHead head{new InspectorHeader(owner), nullptr, nullptr};
    row->addWidget(head.header, 1, Qt::AlignTop);
    row->addSpacing(4);
    // Tested before step is moved from. Without it no pager is made and head.pager stays null,
    // which callers have to check.
    if (step) {
        head.pager = new InspectorPager(std::move(step), owner);
        row->addWidget(head.pager, 0, Qt::AlignTop);
    }
    head.hide = inspectorHideButton(std::move(hide), owner);
    row->addWidget(head.hide, 0, Qt::AlignTop);
    column->addLayout(row);
    return head;
}

} // namespace tessary
