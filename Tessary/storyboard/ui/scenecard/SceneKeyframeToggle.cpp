/*
 * Paints and drives a pill-shaped switch whose value is read from the scene at each refresh and
 * paint, with no copy of its own. A click raises a pressing flag and starts a coroutine, which
 * hands the opposite value to the apply callback and lowers the flag once that has finished. One
 * refresh step turns the scene, the flag and the operation's state into visibility, enabling,
 * texts and size, so a change to the scene or the flag must end in it.
 */
#include "Tessary/storyboard/ui/scenecard/SceneKeyframeToggle.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardControlsRules.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace tessary {

namespace {

constexpr int kToggleHeight = 26;
constexpr int kToggleInset = 10;
constexpr int kToggleGap = 7;
constexpr QSize kToggleSwitch{26, 15};

QString keyframeLabel(bool on)
{
    return applicationText(on ? QStringLiteral("frame as video reference") : QStringLiteral("frame — preview only"));
}

} // namespace

SceneKeyframeToggle::SceneKeyframeToggle(StoryboardScene scene, Apply apply, Defaults &defaults, Sleeper &sleeper,
    QWidget *parent)
    : QAbstractButton(parent)
    , m_scene(std::move(scene))
    , m_apply(std::move(apply))
    , m_operation(new SceneFreeAction(defaults, sleeper, this))
{
    setObjectName(QStringLiteral("sceneKeyframeToggle"));
    setCursor(Qt::PointingHandCursor);
    setFont(uiFont(11));
    connect(this, &QAbstractButton::clicked, this, [this] {
        const std::optional<bool> value = sceneKeyframeAsReference(m_scene);
        if (!value || m_pressing || m_operation->busy())
            return;
        // Off at once: a second click before the run makes the action busy sends nothing.
        m_pressing = true;
        refresh();
        (void)runPress(!*value);
    });
    // Busy and error states change inside the operation, so without these connections the enabling
    // and the tooltip would go stale.
    for (const auto signal : {&SceneFreeAction::busyChanged, &SceneFreeAction::errorChanged})
        connect(m_operation, signal, this, &SceneKeyframeToggle::refresh);
    followColorScheme(this, [this](ColorScheme) { update(); });
    refresh();
}

// A suspended runPress() can outlive the switch. It shares this flag and reads it before touching
// any member again.
SceneKeyframeToggle::~SceneKeyframeToggle()
{
    *m_alive = false;
}

QCoro::Task<> SceneKeyframeToggle::runPress(bool wanted)
{
    // Both copies live in the coroutine frame: the flag must stay readable after the switch is
    // gone, and the callback must survive setApply() replacing m_apply during the wait.
    const std::shared_ptr<bool> alive = m_alive;
    const Apply apply = m_apply;
    // With an empty callback nothing is sent and the press ends at once.
    if (apply)
        co_await apply(wanted, *m_operation);
    if (!*alive)
        co_return;
    m_pressing = false;
    refresh();
}

void SceneKeyframeToggle::setScene(StoryboardScene scene)
{
    if (scene == m_scene)
        return;
    m_scene = std::move(scene);
    refresh();
}

void SceneKeyframeToggle::refresh()
{
    const std::optional<bool> value = sceneKeyframeAsReference(m_scene);
    setVisible(value.has_value());
    setEnabled(!m_pressing && !m_operation->busy());
    setToolTip(m_operation->error().value_or(
        applicationText(QStringLiteral("When on, the drawn frame goes to the video engine as a reference. Free."))));
    setText(keyframeLabel(value.value_or(false)));
    setAccessibleName(text());
    // The two labels differ in width, so the layout has to ask sizeHint() again.
    updateGeometry();
    update();
}

QSize SceneKeyframeToggle::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = kToggleInset + kToggleSwitch.width() + kToggleGap + metrics.horizontalAdvance(text()) + kToggleInset;
    return {width, kToggleHeight};
}

void SceneKeyframeToggle::paintEvent(QPaintEvent *)
{
    const bool on = sceneKeyframeAsReference(m_scene).value_or(false);
    const ColorScheme scheme = colorSchemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(capsule, withOpacity(primaryColor(scheme), 0.06));
    const QRectF track(kToggleInset, (height() - kToggleSwitch.height()) / 2.0, kToggleSwitch.width(), kToggleSwitch.height());
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.fillPath(trackPath, on ? withOpacity(namedColor(NamedColor::appMint, scheme), 0.8)
                                   : withOpacity(primaryColor(scheme), 0.18));
    const qreal knob = 11;
    // The knob keeps 2 px from the track's edge. The track spans x 10 to 36, so the knob starts at
    // 12 when off and at 36 - 2 - 11 = 23 when on.
    const qreal x = on ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    painter.setPen(on ? primaryColor(scheme) : secondaryColor(scheme));
    painter.setFont(font());
    // The text starts at 36 + 7 = 43 and leaves 10 at the right, the same 53 px that sizeHint()
    // adds to the text width.
    const QRectF words(track.right() + kToggleGap, 0, width() - track.right() - kToggleGap - kToggleInset, height());
    painter.drawText(words, Qt::AlignVCenter | Qt::AlignLeft, text());
    if (!isEnabled())
        painter.fillPath(capsule, withOpacity(primaryColor(scheme), 0.04));
}

} // namespace tessary
