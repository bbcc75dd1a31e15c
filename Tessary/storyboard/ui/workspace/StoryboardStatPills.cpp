/*
 * Shows three counts as capsules in a row. setCounts and a change of language both end in refresh,
 * which has storyboardStatPills turn the stored counts into texts and finished flags and hands one
 * result to each StatPillView. Each view sizes and paints itself from the pill it holds. m_pills
 * keeps plain QWidget pointers because the view class is local here, so the methods cast back and
 * the array must hold nothing but StatPillView objects.
 */
#include "Tessary/storyboard/ui/workspace/StoryboardStatPills.h"

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessary {

namespace {

// One counter: its text at 11 px on a capsule, green when finished.
class StatPillView final : public QWidget {
public:
    explicit StatPillView(QWidget *parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // A repaint is enough, because paintEvent looks the colours up afresh each time.
        connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
    }

    void setPill(const StoryboardStatPill &pill)
    {
        // An unchanged pill costs neither a new layout nor a repaint.
        if (pill == m_pill)
            return;
        m_pill = pill;
        setAccessibleName(pill.text);
        // The width follows the text, so the row has to ask for the size again; update is still
        // needed for a change that leaves the size alone.
        updateGeometry();
        update();
    }
    [[nodiscard]] const StoryboardStatPill &pill() const { return m_pill; }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Padding is 9 px at each side and 4 px above and below: a text of 50 by 14 gives a pill
        // of 68 by 22.
        return {int(std::ceil(metrics.horizontalAdvance(m_pill.text))) + 2 * 9, int(std::ceil(metrics.height())) + 2 * 4};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Appearance::instance().colorScheme();
        const QColor text = m_pill.finished ? StoryboardPalette::mossGreen() : secondaryColor(scheme);
        // The unfinished fill is the primary colour at 5 %: faint white on a dark ground, faint black on a light one.
        const QColor fill = m_pill.finished ? withOpacity(StoryboardPalette::mossGreen(), 0.12)
                                            : withOpacity(primaryColor(scheme), 0.05);
        QPainterPath capsule;
        const QRectF bounds(rect());
        // Half the height as radius makes the ends semicircles, 11 px for a 22 px pill.
        capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.fillPath(capsule, fill);
        painter.setPen(text);
        painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, m_pill.text);
    }

private:
    StoryboardStatPill m_pill;
};

} // namespace

StoryboardStatPills::StoryboardStatPills(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The reference to the pointer lets the loop fill the array itself, in the order in which
    // refresh hands out the pills.
    for (QWidget *&pill : m_pills) {
        pill = new StatPillView(this);
        // sizeHint measures with this font, so it belongs to the pill's size as well as its look.
        pill->setFont(monospaceFont(11, QFont::DemiBold));
        row->addWidget(pill, 0, Qt::AlignVCenter);
    }
    // Needs all three views in place; until setCounts is called the pills show counts of zero.
    refresh();
}

void StoryboardStatPills::setCounts(qint64 scenes, qint64 images, qint64 videos)
{
    // Kept so that a change of language can build the texts again without the caller.
    m_scenes = scenes;
    m_images = images;
    m_videos = videos;
    refresh();
}

std::array<StoryboardStatPill, 3> StoryboardStatPills::pills() const
{
    std::array<StoryboardStatPill, 3> shown;
    for (std::size_t index = 0; index < shown.size(); ++index)
        shown[index] = static_cast<const StatPillView *>(m_pills[index])->pill();
    return shown;
}

QWidget *StoryboardStatPills::pill(int index) const
{
    // Indexes 0 to 2 give a pill; others, such as -1 or 3, give null.
    return index >= 0 && index < int(m_pills.size()) ? m_pills[std::size_t(index)] : nullptr;
}

void StoryboardStatPills::refresh()
{
    const std::array<StoryboardStatPill, 3> pills = storyboardStatPills(m_scenes, m_images, m_videos);
    for (std::size_t index = 0; index < pills.size(); ++index)
        static_cast<StatPillView *>(m_pills[index])->setPill(pills[index]);
}

void StoryboardStatPills::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The counts are the same, but their texts are built again for the new language.
    if (event->type() == QEvent::LanguageChange)
        refresh();
}

} // namespace tessary
