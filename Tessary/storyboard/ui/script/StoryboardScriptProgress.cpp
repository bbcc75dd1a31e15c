/*
 * Shows how far the writing of a script has come, or a failure card with a retry button. Free
 * functions turn the raw status, the scene count and the numbers written and expected into plain
 * values; scriptProgressLook decides what is shown and has no widget in it. The widget builds its
 * whole tree once and afterwards redraw alone applies m_inputs, so setInputs only stores and
 * redraws. Progress and failure are two panels of which redraw shows exactly one.
 */
#include "Tessary/storyboard/ui/script/StoryboardScriptProgress.h"

#include "Tessary/storyboard/ui/script/ScriptSceneCardLook.h"
#include "Tessary/storyboard/ui/script/StoryboardCosmicLoader.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PaintedWidget.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessary {

namespace {

using script_scene_card::localText;
using script_scene_card::scheme;

constexpr int kMinimumHeight = 430;
constexpr int kBarWidth = 360;
constexpr int kCardWidth = 560;
constexpr qreal kCardRadius = 16;

// The failure card: red at 8 % behind, a 1 px outline of red at 30 %.
QWidget *redFailureCard(QWidget *parent)
{
    return new PaintedWidget(
        [](QPainter &painter, const QWidget &card) {
            QColor fill = StoryboardPalette::red();
            fill.setAlphaF(0.08f);
            QColor line = StoryboardPalette::red();
            line.setAlphaF(0.30f);
            painter.setPen(QPen(line, 1));
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(card.rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
        },
        parent);
}

// Draws a 10 px step mark, a check when done and otherwise a dot 6 px across. The pixmap has ratio
// times as many pixels per side and is told so before painting, so the coordinates below stay in
// logical pixels: at ratio 2 it is 20 by 20 and the check is fetched at 18.
QPixmap stepSymbol(bool done, const QColor &colour, qreal ratio)
{
    const int side = 10;
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (done) {
        if (const std::optional<QImage> check = symbolPicture(QStringLiteral("checkmark"), colour, int(9 * ratio)))
            painter.drawImage(QRectF(0.5, 0.5, 9, 9), *check);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(side / 2.0, side / 2.0), 3, 3);
    }
    return pixmap;
}

QLabel *plainLabel(const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

bool isScriptBeingWritten(const QString &status)
{
    static const QStringList writing{QStringLiteral("creating"), QStringLiteral("writing"),
        QStringLiteral("generating"), QStringLiteral("generating_scenes"), QStringLiteral("queued"),
        QStringLiteral("pending")};
    return writing.contains(status.toLower());
}

// A failure status counts only while there are no scenes: error with 0 scenes is a failure, error
// with 3 is not.
bool isScriptFailed(const QString &status, std::size_t sceneCount)
{
    const QString lower = status.toLower();
    return sceneCount == 0 && (lower == QLatin1String("error") || lower == QLatin1String("failed"));
}

// Accepts only a whole number from 0 to the largest int: 12 gives 12, while 12.5, -1 or a string
// give no value.
std::optional<int> scriptSceneCount(const JSONValue &value)
{
    const std::optional<double> number = value.isNumber() ? value.asNumber() : std::nullopt;
    // The upper bound is tested before the cast below, since converting a double outside int's
    // range is undefined.
    if (!number || !std::isfinite(*number) || *number < 0 || std::floor(*number) != *number
        || *number > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(*number);
}

// Maps the counts to headline numbers, step states and indicator. 3 written of 8 expected shows
// 3/8 and a bar at 3 of 8. 5 written of 3 expected shows 5/5 and a full bar at 3 of 3. 2 written
// with no expectation shows 2/2 and no bar. With 0 written nothing has started, whatever is
// expected.
ScriptProgressLook scriptProgressLook(int written, std::optional<int> expected)
{
    ScriptProgressLook look;
    const int count = std::max(written, 0);
    look.started = count >= 1;
    look.outlineDone = count > 0;
    if (look.started) {
        look.written = count;
        look.total = expected && *expected > count ? *expected : count;
    }
    // An expectation of 0 gives no bar; a QProgressBar with a range of 0 to 0 would show as busy.
    if (look.started && expected && *expected >= 1) {
        look.indicator = ScriptProgressLook::Indicator::bar;
        // Capped, because QProgressBar ignores a value above its maximum.
        look.barValue = std::min(count, *expected);
        look.barTotal = *expected;
    }
    return look;
}

QString scriptProgressHeadline(const ScriptProgressLook &look)
{
    if (!look.started)
        return localText("AI is writing your script…");
    QString text = localText("Generating scenes %lld/%lld…");
    // Each pass replaces the first placeholder still present, so the written count goes in first
    // and the total second; a number cannot contain the placeholder. The test below lets a
    // translation with fewer placeholders through without a wrong replacement.
    for (const int number : {look.written, look.total}) {
        const qsizetype at = text.indexOf(QLatin1String("%lld"));
        if (at >= 0)
            text.replace(at, 4, QString::number(number));
    }
    return text;
}

// Height in px above rest. The negative half of the sine is cut to 0, so a dot bounces for half of
// a cycle of about 1.57 s and rests for the other half. Each dot runs 0.15 s behind the one
// before: at 0.39 s dot 0 is at its top of 6 px, and dot 1 reaches it at about 0.54 s.
double bouncingDotLift(double t, int index)
{
    return 6 * std::max(0.0, std::sin(4 * t - 0.6 * index));
}

BouncingDots::BouncingDots(QColor colour, QWidget *parent)
    : QWidget(parent)
    , m_colour(std::move(colour))
    , m_motion(new StoryboardMotion(this))
{
    setObjectName(QStringLiteral("bouncingDots"));
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize BouncingDots::sizeHint() const
{
    return {kDots * kDot + (kDots - 1) * kSpacing, 18};
}

void BouncingDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    const double t = m_motion->seconds();
    // At rest the dots stand low in the row, so that a lifted dot stays inside it.
    const double rest = height() - kDot - 2;
    for (int index = 0; index < kDots; ++index) {
        const double x = index * (kDot + kSpacing);
        painter.drawEllipse(QRectF(x, rest - bouncingDotLift(t, index), kDot, kDot));
    }
}

StoryboardScriptProgress::StoryboardScriptProgress(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("storyboardScriptProgress"));
    build();
    followColorScheme(this, [this](ColorScheme) { redraw(); });
}

ScriptProgressLook StoryboardScriptProgress::look() const
{
    return scriptProgressLook(m_inputs.written, m_inputs.expected);
}

// Replaces the inputs as a whole, so a field left out of the new ones, such as a failure, is
// cleared.
void StoryboardScriptProgress::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    redraw();
}

// Called once from the constructor. Creates both panels between two stretches, so whichever is
// visible sits in the middle of the height; texts and visibility are left to the redraw at its
// end.
void StoryboardScriptProgress::build()
{
    setMinimumHeight(kMinimumHeight);
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(18);
    outer->addStretch(1);

    // The progress: six items, centred, 18 px apart.
    m_progress = new QWidget(this);
    m_progress->setObjectName(QStringLiteral("scriptProgressPanel"));
    auto *column = new QVBoxLayout(m_progress);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    m_loader = new StoryboardCosmicLoader(100, m_progress);
    column->addWidget(m_loader, 0, Qt::AlignHCenter);
    m_headline = plainLabel(uiFont(18, QFont::Bold), m_progress);
    m_headline->setObjectName(QStringLiteral("scriptProgressHeadline"));
    m_headline->setAlignment(Qt::AlignCenter);
    column->addWidget(m_headline, 0, Qt::AlignHCenter);
    m_dots = new BouncingDots(StoryboardPalette::coral(), m_progress);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    m_bar = new QProgressBar(m_progress);
    m_bar->setObjectName(QStringLiteral("scriptProgressBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setMaximumWidth(kBarWidth);
    m_bar->setMinimumWidth(kBarWidth);
    QPalette tinted = m_bar->palette();
    tinted.setColor(QPalette::Highlight, StoryboardPalette::green());
    m_bar->setPalette(tinted);
    column->addWidget(m_bar, 0, Qt::AlignHCenter);
    m_title = plainLabel(uiFont(13), m_progress);
    m_title->setObjectName(QStringLiteral("scriptProgressTitle"));
    QFont italic = m_title->font();
    italic.setItalic(true);
    m_title->setFont(italic);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setMaximumWidth(kCardWidth);
    column->addWidget(m_title, 0, Qt::AlignHCenter);

    auto *steps = new QWidget(m_progress);
    auto *stepRow = new QHBoxLayout(steps);
    stepRow->setContentsMargins(0, 0, 0, 0);
    stepRow->setSpacing(8);
    // Makes one step, a symbol with its label, and stores both through the references in the
    // members redraw uses.
    const auto step = [steps](QLabel *&symbol, QLabel *&label, const char *name) {
        auto *holder = new QWidget(steps);
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        symbol = new QLabel(holder);
        label = plainLabel(uiFont(11, QFont::DemiBold), holder);
        label->setObjectName(QString::fromLatin1(name));
        row->addWidget(symbol, 0, Qt::AlignVCenter);
        row->addWidget(label, 0, Qt::AlignVCenter);
        return holder;
    };
    stepRow->addWidget(step(m_outlineSymbol, m_outlineStep, "scriptOutlineStep"));
    // Not kept in a member: redraw finds it by this object name, so the name must be the same in
    // both places.
    auto *chevron = new QLabel(steps);
    chevron->setObjectName(QStringLiteral("scriptStepChevron"));
    stepRow->addWidget(chevron, 0, Qt::AlignVCenter);
    stepRow->addWidget(step(m_scenesSymbol, m_scenesStep, "scriptScenesStep"));
    column->addWidget(steps, 0, Qt::AlignHCenter);
    m_note = plainLabel(uiFont(11), m_progress);
    m_note->setObjectName(QStringLiteral("scriptProgressNote"));
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    column->addWidget(m_note, 0, Qt::AlignHCenter);
    outer->addWidget(m_progress, 0, Qt::AlignHCenter);

    // The failure card: 18 px in, at most 560 px wide.
    m_failure = redFailureCard(this);
    m_failure->setObjectName(QStringLiteral("scriptFailureCard"));
    m_failure->setMaximumWidth(kCardWidth);
    m_failure->setMinimumWidth(420);
    auto *card = new QVBoxLayout(m_failure);
    card->setContentsMargins(18, 18, 18, 18);
    card->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto *warning = new QLabel(m_failure);
    warning->setObjectName(QStringLiteral("scriptFailureSymbol"));
    warning->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle.fill"), StoryboardPalette::red()).pixmap(16, 16));
    m_failureTitle = plainLabel(uiFont(14, QFont::Bold), m_failure);
    m_failureTitle->setObjectName(QStringLiteral("scriptFailureTitle"));
    titleRow->addWidget(warning, 0, Qt::AlignVCenter);
    titleRow->addWidget(m_failureTitle, 1, Qt::AlignVCenter);
    card->addLayout(titleRow);
    m_failureText = plainLabel(uiFont(12), m_failure);
    m_failureText->setObjectName(QStringLiteral("scriptFailureText"));
    m_failureText->setWordWrap(true);
    m_failureText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card->addWidget(m_failureText);
    m_retry = new TessaryButton(ButtonKind::primary, m_failure);
    m_retry->setObjectName(QStringLiteral("scriptFailureRetry"));
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // The callback is looked up at the click, so the one from the latest setInputs runs.
        if (m_inputs.retry)
            m_inputs.retry();
    });
    card->addWidget(m_retry, 0, Qt::AlignLeft);
    outer->addWidget(m_failure, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    redraw();
}

// Applies m_inputs to the widgets and can be repeated, after new inputs or a change of scheme. It
// touches nearly everything build creates, so it must not run before build has made them.
void StoryboardScriptProgress::redraw()
{
    const ColorScheme colours = scheme();
    const bool failed = m_inputs.failure.has_value();
    m_failure->setVisible(failed);
    m_progress->setVisible(!failed);

    m_failureTitle->setText(localText("The script could not be written"));
    setTextColor(m_failureTitle, StoryboardPalette::red());
    m_failureText->setText(m_inputs.failure.value_or(QString()));
    setTextColor(m_failureText, secondaryColor(colours));
    m_retry->setText(localText("Try again"));
    // A failure without a callback shows its text and no button.
    m_retry->setVisible(failed && bool(m_inputs.retry));

    const ScriptProgressLook shown = look();
    m_headline->setText(scriptProgressHeadline(shown));
    setTextColor(m_headline, primaryColor(colours));
    const bool bar = shown.indicator == ScriptProgressLook::Indicator::bar;
    m_dots->setVisible(!bar);
    m_bar->setVisible(bar);
    if (bar) {
        // Range before value: a value outside the old range would be ignored, as when 3 of 8
        // follows a total of 2.
        m_bar->setRange(0, shown.barTotal);
        m_bar->setValue(shown.barValue);
    }
    m_title->setVisible(!m_inputs.title.isEmpty());
    m_title->setText(localText("“%@”").replace(QStringLiteral("%@"), m_inputs.title));
    setTextColor(m_title, secondaryColor(colours));
    // Two lines at most.
    m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 2);

    const qreal ratio = devicePixelRatioF();
    const QColor outline = shown.outlineDone ? StoryboardPalette::green() : StoryboardPalette::coral();
    m_outlineSymbol->setPixmap(stepSymbol(shown.outlineDone, outline, ratio));
    m_outlineStep->setText(localText("Building outline"));
    setTextColor(m_outlineStep, outline);
    // Before the first scene the outline step is a coral dot and this one is muted; from the first
    // scene on the outline has a green check and this dot turns coral.
    const QColor scenes = shown.started ? StoryboardPalette::coral() : secondaryColor(colours);
    m_scenesSymbol->setPixmap(stepSymbol(false, scenes, ratio));
    m_scenesStep->setText(localText("Writing scenes"));
    setTextColor(m_scenesStep, scenes);
    if (auto *chevron = findChild<QLabel *>(QStringLiteral("scriptStepChevron")))
        chevron->setPixmap(symbolIcon(QStringLiteral("chevron.forward"), tertiaryColor(colours)).pixmap(9, 9));
    m_note->setText(localText("You can leave this screen; the script keeps being written on the server."));
    setTextColor(m_note, tertiaryColor(colours));
}

} // namespace tessary
