/*
 * Shows the column of lane headers beside the timeline, each with a symbol, a title and its lock,
 * hide and mute switches. The headers are rebuilt when the content's lanes change and only
 * refreshed when the recipe does. A click calls a toggle on the document, and the switches take
 * their state back from the recipe, which stays the one source of truth. The whole column is one
 * child widget that setOffset moves as the timeline scrolls.
 */
#include "Tessary/editstudio/timeline/EditStudioTimeline.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/timeline/EditStudioTimelineParts.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/editstudio/timeline/TimelineRules.h"
#include "Tessary/ui/Fonts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace tessary::editstudio {

using namespace timelineparts;

// ---- The track headers ----

namespace {

// The return after the switch covers a value outside the enumeration.
QString laneSymbol(Kind kind)
{
    switch (kind) {
    case Kind::caption:
        return QStringLiteral("captions.bubble");
    case Kind::text:
        return QStringLiteral("textformat");
    case Kind::effect:
        return QStringLiteral("sparkles");
    case Kind::filter:
        return QStringLiteral("camera.filters");
    case Kind::layer:
        return QStringLiteral("square.on.square");
    case Kind::main:
        return QStringLiteral("film");
    case Kind::audio:
        return QStringLiteral("waveform");
    case Kind::music:
        return QStringLiteral("music.note");
    }
    return QStringLiteral("film");
}

// A lane's lock, hide or mute switch: its symbol at 9.5 px in a 16 × 16 frame, coral while on.
class HeaderSwitch final : public QAbstractButton {
public:
    HeaderSwitch(QString on, QString off, QWidget *parent)
        : QAbstractButton(parent)
        , m_on(std::move(on))
        , m_off(std::move(off))
    {
        // A click flips the checked state by itself; TrackHeader::refresh then sets it from the
        // recipe.
        setCheckable(true);
        setFixedSize(16, 16);
        makeStudioClickable(*this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hasFocus()) {
            painter.setPen(QPen(studioColor(StudioColor::accentCoral, this, 0.6), 1));
            // The half pixel inset centres the 1 px pen on whole pixels, so the ring stays sharp
            // and inside the frame.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
        drawStudioSymbol(painter, QRectF(rect()), isChecked() ? m_on : m_off, 9.5,
                         studioColor(isChecked() ? StudioColor::accentCoral : StudioColor::mutedGrey, this));
    }

private:
    QString m_on;
    QString m_off;
};

// One lane's header row: its symbol and title, then its switches.
class TrackHeader final : public QWidget {
public:
    TrackHeader(EditLabDocument &document, const TimelineLayout::Lane &lane, QWidget *parent)
        : QWidget(parent)
        , m_lane(lane)
    {
        setObjectName(QStringLiteral("studio.timeline.header.") + lane.id());
        setFixedSize(int(rules::kHeaderWidth), int(rules::laneRowHeight(lane.kind)));
        auto *row = new QHBoxLayout(this);
        // The left margin of 24 is kept for the symbol and the start of the title, which
        // paintEvent draws itself. The bottom pixel is left for the hairline.
        row->setContentsMargins(7 + 14 + 3, 0, 7, 1);
        row->setSpacing(3);
        row->addStretch(1);
        const QString key = lane.id();
        const auto add = [&](const char *name, const char *on, const char *off, const char *tip,
                             void (EditLabDocument::*toggle)(const QString &)) {
            auto *button = new HeaderSwitch(QString::fromLatin1(on), QString::fromLatin1(off), this);
            button->setObjectName(QString::fromLatin1(name));
            const QString text = studioText(QString::fromLatin1(tip));
            button->setToolTip(text);
            button->setAccessibleName(text + QStringLiteral(": ") + lane.title());
            QPointer<EditLabDocument> target(&document);
            // Connected to clicked and not to toggled, so the setChecked calls in refresh do not
            // toggle the track again. The captures are copies, since the locals of this
            // constructor are gone by the time of a click.
            connect(button, &QAbstractButton::clicked, this, [target, toggle, key] {
                if (target)
                    (target->*toggle)(key);
            });
            row->addWidget(button);
            m_switches.append(button);
        };
        add("lock", "lock.fill", "lock.open", "Lock track", &EditLabDocument::toggleTrackLocked);
        // The set of switches depends on the kind: main and layer lanes get all three, audio and
        // music lanes get lock and mute, and the rest get lock and hide.
        if (lane.kind != Kind::audio && lane.kind != Kind::music)
            add("hide", "eye.slash", "eye", "Hide track", &EditLabDocument::toggleTrackHidden);
        if (lane.kind == Kind::main || lane.kind == Kind::layer || lane.kind == Kind::audio || lane.kind == Kind::music)
            add("mute", "speaker.slash.fill", "speaker.wave.2", "Mute track", &EditLabDocument::toggleTrackMuted);
        refresh(document.recipe());
    }

    [[nodiscard]] const TimelineLayout::Lane &lane() const { return m_lane; }
    // Finds a switch by the object name given in the constructor, and gives null when this kind of
    // lane has none by that name.
    [[nodiscard]] QAbstractButton *trackSwitch(const QString &which) const
    {
        for (QAbstractButton *button : m_switches) {
            if (button->objectName() == which)
                return button;
        }
        return nullptr;
    }

    void refresh(const EditRecipe &recipe)
    {
        for (QAbstractButton *button : std::as_const(m_switches)) {
            const QString which = button->objectName();
            // Any name other than lock and hide is read as mute, so a new switch needs a branch of
            // its own here.
            const bool on = which == u"lock"   ? flag(recipe, m_lane.id(), &EditRecipe::TrackState::locked)
                            : which == u"hide" ? flag(recipe, m_lane.id(), &EditRecipe::TrackState::hidden)
                                               : flag(recipe, m_lane.id(), &EditRecipe::TrackState::muted);
            button->setChecked(on);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double h = height();
        drawStudioSymbol(painter, QRectF(7, 0, 14, h - 1), laneSymbol(m_lane.kind), 10.5,
                         studioColor(StudioColor::dimText, this));
        // Each switch takes 19 px, its 16 px frame and 3 px of spacing: 57 for three.
        const double switches = double(m_switches.size()) * 19;
        const QFont font = uiFont(10.5, QFont::Medium);
        painter.setFont(font);
        painter.setPen(studioColor(StudioColor::strongText, this));
        // What is left for the title between the symbol and the switches. With three switches it
        // is the header width less 91, and a longer title is elided. These numbers have to follow
        // the margins and spacing of the layout.
        const double width = rules::kHeaderWidth - 7 - 14 - 3 - 7 - switches - 3;
        painter.drawText(QRectF(24, 0, width, h - 1), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(m_lane.title(), Qt::ElideRight, width));
        painter.fillRect(QRectF(0, h - 1, this->width(), 1), studioColor(StudioColor::hairline, this));
    }

private:
    TimelineLayout::Lane m_lane;
    QList<QAbstractButton *> m_switches;
};

} // namespace

// The first rebuild is called directly, since the lanes may have been set before the signals were
// connected.
TimelineHeaders::TimelineHeaders(EditLabDocument &document, TimelineContent &content, QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
    , m_content(content)
    , m_column(new QWidget(this))
{
    setObjectName(QStringLiteral("studio.timeline.headers"));
    setFixedWidth(int(rules::kHeaderWidth));
    connect(&content, &TimelineContent::changed, this, &TimelineHeaders::rebuild);
    connect(&document, &EditLabDocument::recipeChanged, this, &TimelineHeaders::refresh);
    rebuild();
}

// The offset is remembered so that rebuild can apply it again. An offset of 40 puts the top of the
// column 40 px above its resting place just below the ruler.
void TimelineHeaders::setOffset(int offset)
{
    m_offset = offset;
    m_column->move(0, int(rules::kRulerHeight) - offset);
}

QAbstractButton *TimelineHeaders::trackSwitch(const QString &laneKey, const QString &which) const
{
    for (QObject *child : m_column->children()) {
        // TrackHeader has no Q_OBJECT macro, so qobject_cast cannot be used on it.
        if (auto *header = dynamic_cast<TrackHeader *>(child); header && header->lane().id() == laneKey)
            return header->trackSwitch(which);
    }
    return nullptr;
}

void TimelineHeaders::rebuild()
{
    // When the lanes are equal the widgets are kept, and with them the keyboard focus on a switch.
    if (m_lanes == m_content.lanes()) {
        refresh();
        return;
    }
    m_lanes = m_content.lanes();
    // Only the direct children are listed. A recursive search would also return the switches,
    // which their header deletes itself, and they would be deleted twice.
    qDeleteAll(m_column->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    double top = 0;
    for (const TimelineLayout::Lane &lane : std::as_const(m_lanes)) {
        auto *header = new TrackHeader(*m_document, lane, m_column);
        // The sum stays a double and is cut to whole pixels for each row, so rounding errors do
        // not add up down the column.
        header->move(0, int(top));
        // Children added to a parent that is already visible stay hidden until shown.
        header->show();
        top += rules::laneRowHeight(lane.kind);
    }
    m_column->resize(int(rules::kHeaderWidth), int(std::max(1.0, top)));
    setOffset(m_offset);
}

void TimelineHeaders::refresh()
{
    if (!m_document)
        return;
    for (QObject *child : m_column->children()) {
        if (auto *header = dynamic_cast<TrackHeader *>(child))
            header->refresh(m_document->recipe());
    }
}

} // namespace tessary::editstudio
