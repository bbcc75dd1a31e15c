/*
 * Builds the dock's widgets once and afterwards only refills them from a model. setModel writes
 * the texts, icons and visibility, then hands the collapsed flag to reveal, which either places
 * the settings at once or animates the height of the clip around them. Clicks change nothing here:
 * they go out as signals, and the dock moves when the next model says so. m_expanded holds the
 * state being moved to, so during an animation it is ahead of what is on screen. Colours are set
 * apart from the model, in restyle.
 */
#include "Tessary/storyboard/ui/production/ProductionDock.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/ui/production/GenerationSourceMenu.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace tessary {

namespace {

// A label on a capsule of its window colour (a circle when square).
class CapsuleLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The fill comes from the palette's Window role, which is why restyle colours the dot and the
    // chips through that role.
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Window));
        // Half the shorter side rounds the ends fully: the 7 by 7 dot gets 3.5 and becomes a
        // circle, a wider chip 34 high gets 17.
        const qreal radius = std::min(width(), height()) / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        // A widget takes one active painter at a time, so this one must end before QLabel opens
        // its own to draw the text over the fill.
        painter.end();
        QLabel::paintEvent(event);
    }
};

QLabel *makeChip(QWidget *parent)
{
    auto *chip = new CapsuleLabel(parent);
    chip->setFont(uiFont(10, QFont::DemiBold));
    chip->setFixedHeight(34);
    chip->setContentsMargins(11, 0, 11, 0);
    chip->setAlignment(Qt::AlignCenter);
    return chip;
}

constexpr int kRevealMilliseconds = 320;

// The settings' clip: its one child keeps its own height at the top, as wide as the clip.
class SettingsClip final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The clip has no layout, so the child is sized here. It takes the height of its own size
        // hint, not the clip's: a clip 40 high over rows 120 high cuts them off instead of
        // squeezing them.
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            child->setGeometry(0, 0, width(), child->sizeHint().height());
    }
};

} // namespace

// The lookup serves the source menu alone; the other texts come from the model, except the dock's
// name, which is localized here.
ProductionDock::ProductionDock(QWidget *parent, std::function<QString(const QString &)> lookup)
    : QWidget(parent)
{
    if (!lookup)
        lookup = [](const QString &key) { return AppLanguage::localized(key); };
    setObjectName(QStringLiteral("productionDock"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(44);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 16, 0);
    headerRow->setSpacing(12);
    m_dot = new CapsuleLabel(header);
    m_dot->setFixedSize(7, 7);
    headerRow->addWidget(m_dot);
    auto *name = new QLabel(AppLanguage::localized(QStringLiteral("Production dock")), header);
    name->setFont(uiFont(11, QFont::DemiBold));
    headerRow->addWidget(name);
    headerRow->addStretch(1);
    m_stepTitle = new QLabel(header);
    m_stepTitle->setObjectName(QStringLiteral("productionDockStep"));
    m_stepTitle->setFont(uiFont(10, QFont::Medium));
    headerRow->addWidget(m_stepTitle);
    m_toggle = new TessaryButton(ButtonKind::quiet, header);
    m_toggle->setObjectName(QStringLiteral("productionDockToggle"));
    m_toggle->setFont(uiFont(13, QFont::Medium));
    // The click is only passed on. The dock collapses once setModel brings a model with the other
    // collapsed value.
    connect(m_toggle, &QPushButton::clicked, this, &ProductionDock::toggleRequested);
    headerRow->addWidget(m_toggle);
    column->addWidget(header);

    m_clip = new SettingsClip(this);
    m_clip->setObjectName(QStringLiteral("productionDockClip"));
    m_settings = new QWidget(m_clip);
    m_settings->setObjectName(QStringLiteral("productionDockSettings"));
    auto *settings = new QVBoxLayout(m_settings);
    settings->setContentsMargins(0, 0, 0, 0);
    settings->setSpacing(0);
    settings->addWidget(makeDivider(m_settings));
    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(16, 12, 16, 12);
    rows->setSpacing(10);
    settings->addLayout(rows);

    auto *sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(10);
    m_sourceMenu = new GenerationSourceMenu(std::move(lookup), m_settings);
    m_sourceMenu->setObjectName(QStringLiteral("productionDockSource"));
    connect(m_sourceMenu, &GenerationSourceMenu::sourceChosen, this, &ProductionDock::sourceChosen);
    sourceRow->addWidget(m_sourceMenu);
    m_aspect = makeChip(m_settings);
    m_aspect->setObjectName(QStringLiteral("productionDockAspect"));
    m_resolution = makeChip(m_settings);
    m_resolution->setObjectName(QStringLiteral("productionDockResolution"));
    sourceRow->addWidget(m_aspect);
    sourceRow->addWidget(m_resolution);
    sourceRow->addStretch(1);
    rows->addLayout(sourceRow);

    auto *batchRow = new QHBoxLayout;
    batchRow->setSpacing(8);
    m_progress = new QProgressBar(m_settings);
    m_progress->setObjectName(QStringLiteral("productionDockProgress"));
    // An empty range turns the bar into a busy indicator without a percentage; the count is left
    // to the label beside it.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(56, 6);
    batchRow->addWidget(m_progress);
    m_remaining = new QLabel(m_settings);
    m_remaining->setObjectName(QStringLiteral("productionDockRemaining"));
    m_remaining->setFont(uiFont(10, QFont::DemiBold));
    batchRow->addWidget(m_remaining);
    m_cancel = new TessaryButton(ButtonKind::quiet, m_settings);
    m_cancel->setObjectName(QStringLiteral("productionDockCancel"));
    m_cancel->setFont(uiFont(13, QFont::Medium));
    m_cancel->setIcon(symbolIcon(QStringLiteral("xmark")));
    connect(m_cancel, &QPushButton::clicked, this, &ProductionDock::cancelRequested);
    batchRow->addWidget(m_cancel);
    batchRow->addStretch(1);
    m_batch = new TessaryButton(ButtonKind::primary, m_settings);
    m_batch->setObjectName(QStringLiteral("productionDockBatch"));
    m_batch->setFont(uiFont(13, QFont::Medium));
    m_batch->setMinimumWidth(148 + 32);
    connect(m_batch, &QPushButton::clicked, this, &ProductionDock::batchRequested);
    batchRow->addWidget(m_batch);
    rows->addLayout(batchRow);
    column->addWidget(m_clip);

    m_height = new QVariantAnimation(this);
    m_height->setDuration(kRevealMilliseconds);
    // OutBack runs past the end value before settling. Expanding makes the clip a little too tall
    // for a moment; collapsing from 120 to 0 reaches about -12, which the clamp below holds at 0.
    m_height->setEasingCurve(QEasingCurve::OutBack);
    connect(m_height, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { m_clip->setFixedHeight(std::max(0, value.toInt())); });
    // Emitted when the animation runs to its end, not when reveal stops it, so a reversed collapse
    // does not hide the rows midway. Hiding them only now keeps them visible while they slide
    // away, and afterwards out of keyboard focus.
    connect(m_height, &QVariantAnimation::finished, this, [this] {
        m_settings->setVisible(m_expanded);
        placeSettings();
    });

    restyle();
    // Brings the widgets in line with the default model, so that no batch controls or empty chips
    // show before the first real one. It must come last, since it touches every widget made above.
    setModel(m_model);
}

void ProductionDock::setModel(const ProductionDockModel &model)
{
    m_model = model;
    m_stepTitle->setText(model.stepTitle);
    m_toggle->setIcon(symbolIcon(model.collapsed ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down")));
    const QString toggleHint = model.collapsed ? model.expandHint : model.collapseHint;
    m_toggle->setToolTip(toggleHint);
    m_toggle->setAccessibleName(toggleHint);
    m_sourceMenu->setTitle(model.sourceTitle, model.sourceSymbol);
    m_sourceMenu->setSources(model.sources, model.selection);
    m_aspect->setText(model.aspectRatio);
    m_aspect->setVisible(!model.aspectRatio.isEmpty());
    m_resolution->setText(model.resolution.value_or(QString()));
    // The two chips hide by different rules: the aspect when its text is empty, the resolution
    // only when it has no value.
    m_resolution->setVisible(model.resolution.has_value());

    const bool running = model.remaining > 0;
    m_progress->setVisible(running);
    m_remaining->setVisible(running);
    m_remaining->setText(model.remainingText);
    m_cancel->setVisible(running);
    m_cancel->setToolTip(model.cancelHint);
    m_cancel->setAccessibleName(model.cancelHint);

    m_batch->setText(model.batchLabel);
    m_batch->setIcon(symbolIcon(model.batchSymbol));
    m_batch->setToolTip(model.batchHint);
    m_batch->setEnabled(!model.batchDisabled);
    // Comes last because the texts and visibility set above decide the settings' size hint, which
    // reveal uses as the full height.
    reveal(!model.collapsed);
}

bool ProductionDock::isAnimating() const
{
    return m_height->state() == QAbstractAnimation::Running;
}

void ProductionDock::reveal(bool expanded)
{
    // The same state again, as with most model updates: the rows may have changed height, so they
    // are placed anew. During an animation that would jump to the end, so it is left to the
    // finished handler.
    if (expanded == m_expanded) {
        if (!isAnimating())
            placeSettings();
        return;
    }
    m_expanded = expanded;
    const int full = m_settings->sizeHint().height();
    // Nothing is on screen to animate, so the end state is set at once; a leftover animation is
    // stopped first, or it would go on changing the height.
    if (!isVisible()) {
        m_height->stop();
        m_settings->setVisible(expanded);
        placeSettings();
        return;
    }
    // The rows stay in place while the clip over them grows or shrinks.
    m_settings->show();
    m_settings->setGeometry(0, 0, m_clip->width(), full);
    // Starts from the present height, so a reversal has no jump: a collapse from 120 interrupted
    // at 70 expands from 70 back to 120.
    const int from = m_clip->height();
    m_height->stop();
    m_height->setStartValue(from);
    m_height->setEndValue(expanded ? full : 0);
    m_height->start();
}

void ProductionDock::placeSettings()
{
    const int full = m_settings->sizeHint().height();
    // Without a layout the clip would not pass on the width its rows need. It is set when
    // collapsed too, so collapsing does not let the dock become narrower.
    m_clip->setMinimumWidth(m_settings->minimumSizeHint().width());
    m_clip->setFixedHeight(m_expanded ? full : 0);
    // Needed besides the clip's resizeEvent, which does not come when the clip keeps its size
    // while the rows' height changes.
    m_settings->setGeometry(0, 0, m_clip->width(), full);
}

void ProductionDock::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Restyling sets the palettes of child widgets only, so it does not bring this handler its own
    // PaletteChange again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

void ProductionDock::restyle()
{
    const ColorScheme scheme = colorSchemeOf(this);
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, namedColor(NamedColor::appMutedText, scheme));
    m_stepTitle->setPalette(secondary);
    m_remaining->setPalette(secondary);
    QPalette dot = palette();
    dot.setColor(QPalette::Window, namedColor(NamedColor::appCoral, scheme));
    m_dot->setPalette(dot);
    QPalette progress = m_progress->palette();
    progress.setColor(QPalette::Highlight, namedColor(NamedColor::appMint, scheme));
    m_progress->setPalette(progress);
    for (QLabel *chip : {m_aspect, m_resolution}) {
        QPalette ground = chip->palette();
        QColor fill = palette().color(QPalette::WindowText);
        // A faint tint of the text colour, so the chips stand out from the ground in both light
        // and dark schemes.
        fill.setAlphaF(0.055);
        ground.setColor(QPalette::Window, fill);
        chip->setPalette(ground);
    }
}

} // namespace tessary
