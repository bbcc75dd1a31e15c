/*
 * Draws the production settings strip of one storyboard project: a clickable summary row with a
 * price, a panel of three columns that the row opens, a slot for a Russian-speech banner and an
 * error line. The settings live in ProviderBarState and in the model's project, production and
 * rendering objects; their change signals lead to refresh(), which reads everything again and
 * hands plain values to the row, the columns and the banner. A pending choice goes to
 * presentDialogs() instead. The widgets have to be built before the signals are connected and
 * before the first refresh, which uses them without null checks. Price lists are requested from
 * refresh() through keyed tasks, and only while the panel is open. Without a model the bar still
 * builds and shows what the project alone gives.
 */
#include "Tessary/storyboard/ui/providerbar/StoryboardProviderBar.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/providerbar/EngineSwitchDialogs.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarEngineColumn.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarSettingsColumns.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarSettingsRules.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarEngineRules.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarLookups.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "Tessary/storyboard/ui/workspace/EngineSwitcher.h"
#include "Tessary/storyboard/ui/workspace/RussianSpeechBanner.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/LayoutButton.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShapePainting.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTransform>

#include <cmath>

namespace tessary {

namespace {

// The column titles, in column order.
constexpr const char *kColumnTitles[] = {"VIDEO PROVIDER", "IMAGE MODEL", "FORMAT"};
// Below this width the three columns stand one under another.
constexpr int kSideBySideWidth = 3 * 220 + 2 * 18;

// The width a text takes as it is drawn: laid out with font fallback (emoji glyphs come from another face, which the
// plain metrics of the face under-measure).
int drawnWidth(const QFont &font, const QString &text)
{
    // A one-line layout measured by its natural width. The column count is the whole text length,
    // so no pixel width can wrap it, and the result is rounded up: 41.2 px becomes 42, so a widget
    // sized from it is never a fraction too narrow.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setNumColumns(text.size());
    layout.endLayout();
    return line.isValid() ? int(std::ceil(line.naturalTextWidth())) : 0;
}

// Looks the English source string up in the language in effect at the moment of the call. The
// result does not follow a later language change, so a label filled from it has to be filled
// again, as retranslate() does for the column titles.
QString text(const char *english)
{
    return applicationText(QString::fromUtf8(english), AppLanguage::current());
}

// The whole header row is one button: a press anywhere on it opens or closes the panel. The pieces on it take no
// press (they pass it on to the row) but keep their tooltips.
QAbstractButton *headerButton(QWidget *parent)
{
    // The ring's pen is passed as a function, not a finished colour, so it can be asked again
    // after the colour scheme has changed.
    const LayoutButton::Ring ring{[] { return QPen(withOpacity(primaryColor(currentColorScheme()), 0.25), 1); }, 0.5, 8};
    return new LayoutButton(ring, QSize(), QSize(), parent);
}

// "+N ▾": 11 px semibold in the secondary colour on a capsule of the primary colour at 6 %.
class MoreMarker final : public QWidget {
public:
    MoreMarker(QString text, QWidget *parent)
        : QWidget(parent)
        , m_text(std::move(text))
    {
        // Set before anything measures the marker: sizeHint() and the painter both use this widget
        // font.
        setFont(uiFont(11, QFont::DemiBold));
    }

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] QSize sizeHint() const override
    {
        // 8 px of room on the left and right and 4 px above and below, so a 20 px text gives a 36
        // px marker. The text is measured with font fallback because the arrow may come from
        // another face.
        return QSize(drawnWidth(font(), m_text) + 16, QFontMetrics(font()).height() + 8);
    }
    // Equal to the size hint, so a crowded layout does not squeeze the marker and cut its text.
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = rect();
        fillCapsule(painter, bounds, withOpacity(primaryColor(currentColorScheme()), 0.06));
        painter.setPen(secondaryColor(currentColorScheme()));
        painter.drawText(bounds, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The separator dot: 3 by 3 px of the primary colour at 20 %.
class SeparatorDot final : public QWidget {
public:
    explicit SeparatorDot(QWidget *parent)
        : QWidget(parent)
    {
        // Fixed, so the row's layout neither stretches the dot into an oval nor drops it when
        // space is short.
        setFixedSize(3, 3);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(primaryColor(currentColorScheme()), 0.2));
        painter.drawEllipse(QRectF(rect()));
    }
};

// The price: 11 px bold monospaced amber text on a capsule of amber at 12 %.
class PriceCapsule final : public QLabel {
public:
    explicit PriceCapsule(QWidget *parent)
        : QLabel(parent)
    {
        setFont(monospaceFont(11, QFont::Bold));
        // These margins are the capsule's padding: QLabel adds them to its size hint and keeps its
        // text inside them, while paintEvent() fills the whole rectangle behind.
        setContentsMargins(8, 3, 8, 3);
        setTextFormat(Qt::PlainText);
        setTextColor(this, StoryboardPalette::amber());
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter lives in its own block so that it has ended before QLabel::paintEvent()
            // opens another on the same widget; Qt allows one active painter per paint device. The
            // order also matters for the look, since the capsule has to lie under the text.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF bounds = rect();
            QPainterPath capsule;
            // A corner radius of half the height turns both ends into half circles: a 20 px high
            // label gets a radius of 10.
            capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
            painter.fillPath(capsule, withOpacity(StoryboardPalette::amber(), 0.12));
        }
        QLabel::paintEvent(event);
    }
};

// A horizontal line at 30 % of the mid tone, with 12 px above and below.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        // 12 px above, the 1 px line and 12 px below make 25; the fill in paintEvent() starts at y
        // = 12 to match, so the two numbers change together.
        setFixedHeight(25);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The two factors multiply to an opacity of about 0.105 of the primary colour.
        painter.fillRect(QRect(0, 12, width(), 1), withOpacity(primaryColor(currentColorScheme()), 0.3 * 0.35));
    }
};

} // namespace

// MARK: ProviderBarChip

ProviderBarChip::ProviderBarChip(QString text, QColor tint, bool active, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_tint(std::move(tint))
    , m_active(active)
{
    // sizeHint() and paintEvent() both measure with this widget font. If one of them used another,
    // a chip at its full hinted width could still have its text cut.
    setFont(uiFont(12, QFont::DemiBold));
}

// Caps the hinted width; zero or less means no cap. The layout has cached the old hint, so
// updateGeometry() is needed to make it ask again.
void ProviderBarChip::setWidest(int width)
{
    m_widest = width;
    updateGeometry();
}

// Only the place of the text changes, not the size, so a repaint is enough and the layout is left
// alone.
void ProviderBarChip::setCentred(bool centred)
{
    m_centred = centred;
    update();
}

QSize ProviderBarChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The 20 px are the 10 px that paintEvent() leaves free on each side. With a cap of 140, a 200
    // px text hints 140 instead of 220 and is elided into the remaining 120 px, while a 100 px
    // text keeps its 120 px.
    int width = drawnWidth(font(), m_text) + 20;
    if (m_widest > 0)
        width = std::min(width, m_widest);
    return QSize(width, metrics.height() + 8);
}

void ProviderBarChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = insetRoundedRect(rect(), 10);
    // An active chip gets a fill and an outline in its own tint. An inactive one is a faint fill
    // in the primary colour with no outline, and its tint goes unused.
    if (m_active) {
        paintOutlined(painter, shape, withOpacity(m_tint, 0.12), withOpacity(m_tint, 0.4));
    } else {
        painter.fillPath(shape, withOpacity(primaryColor(currentColorScheme()), 0.04));
    }
    painter.setPen(m_active ? m_tint : secondaryColor(currentColorScheme()));
    // Insets the sides only. The full height stays available, and the vertical alignment flag
    // centres the text in it.
    const QRect inner = rect().adjusted(10, 0, -10, 0);
    // Cut only where the chip is narrower than its text (a long style).
    const QString shown = drawnWidth(font(), m_text) > inner.width()
        ? QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, inner.width())
        : m_text;
    // Clipping is off so that glyphs reaching slightly past their measured box, such as tall
    // emoji, are drawn whole. Horizontal overflow has been handled by the elision above.
    painter.drawText(inner, Qt::AlignVCenter | (m_centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::TextDontClip, shown);
}

// MARK: StoryboardProviderBar

StoryboardProviderBar::StoryboardProviderBar(AppModel *model, StoryboardProject project, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_project(std::move(project))
    , m_state(model ? new ProviderBarState(*model, m_project.id, this)
                    : new ProviderBarState(m_project.id, ProviderBarServices{}, this))
{
    // The state is built in the initialiser list from m_project.id, not from the parameter, which
    // has been moved from by then. Members are initialised in the order of their declaration, so
    // m_project has to stay declared ahead of m_state.
    setObjectName(QStringLiteral("storyboardProviderBar"));
    // The dialogs get a function instead of a settings value, so they see the engine settings as
    // they are when they ask. The guarded pointer makes the answer an empty settings object once
    // the model is gone.
    const QPointer<AppModel> held(model);
    m_switchDialogs = new EngineSwitchDialogs(m_state, this, [held] {
        const StoryboardProduction *production = held ? StoryboardProduction::of(*held) : nullptr;
        return production ? production->projectVideo() : ProjectVideoSettings{};
    });
    // The order matters: follow() connects slots that use the widgets build() creates, and
    // retranslate() fills in titles, icons and colours that build() leaves blank.
    build();
    follow();
    retranslate();
    refresh();
}

StoryboardProviderBar::~StoryboardProviderBar()
{
    // Its dialogs live on the window; none outlives the bar that asks.
    if (m_aspectDialog)
        delete m_aspectDialog.data();
}

// Creates every lasting widget once, top to bottom: header row, panel, banner slot, error line.
// Later updates show, hide or fill these; only the row's items and the banner itself are deleted
// and made again.
void StoryboardProviderBar::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(0);

    m_toggle = headerButton(this);
    m_toggle->setObjectName(QStringLiteral("providerBarToggle"));
    m_toggle->setAccessibleName(text("Production settings"));
    auto *header = new QHBoxLayout(m_toggle);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    m_gear = new QLabel(m_toggle);
    // The gear lies on top of the button, so it is made transparent to the mouse and a press on it
    // lands on the button underneath. The spinner and the chevron get the same treatment.
    m_gear->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->addWidget(m_gear, 0, Qt::AlignVCenter);

    auto *scroll = new QScrollArea(m_toggle);
    scroll->setObjectName(QStringLiteral("providerBarSummaryScroll"));
    scrollWithContent(*scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    // Both bars are hidden for looks only; with this policy the content can still be scrolled when
    // the row is wider than the view.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the row grow to the width of the viewport when its items need less. Without it the row
    // would keep its own size and the trailing stretch would have no space to fill.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    // The vertical policy is fixed because rebuildRow() sets the height from the tallest item.
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row = new QWidget(scroll);
    m_row->setObjectName(QStringLiteral("providerBarSummaryRow"));
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(6);
    // This stretch stays the last entry of the row and keeps the items packed to the left;
    // rebuildRow() inserts ahead of it.
    m_rowLayout->addStretch(1);
    scroll->setWidget(m_row);
    // setWidget fills the widget's background; the bar's ground shows through instead.
    m_row->setAutoFillBackground(false);
    header->addWidget(scroll, 1);
    m_scroll = scroll;

    // Unlike the gear, the price is not transparent to the mouse, since a transparent widget would
    // never show the tooltip set in retranslate(). A press still reaches the button, because a
    // plain text label ignores it and Qt passes it on to the parent.
    m_price = new PriceCapsule(m_toggle);
    m_price->setObjectName(QStringLiteral("providerBarPrice"));
    m_price->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(m_price, 0, Qt::AlignVCenter);
    // The colour comes from a function, so it can be looked up again after a scheme change, with
    // no update from retranslate().
    m_spinner = new SpinnerView([] { return secondaryColor(currentColorScheme()); }, 0, m_toggle);
    m_spinner->setFixedSize(MiniSpinner::kSide, MiniSpinner::kSide);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_chevron = new QLabel(m_toggle);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->addWidget(m_chevron, 0, Qt::AlignVCenter);
    layout->addWidget(m_toggle);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("providerBarPanel"));
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(new Divider(m_panel));
    m_columns = new QWidget(m_panel);
    // A plain QBoxLayout rather than a QHBoxLayout, because refreshPanelLayout() turns its
    // direction when the bar gets narrow.
    auto *columns = new QBoxLayout(QBoxLayout::LeftToRight, m_columns);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(18);
    for (int index = 0; index < 3; ++index) {
        auto *column = new QWidget(m_columns);
        auto *stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        m_titles[index] = new QLabel(column);
        m_titles[index]->setObjectName(QStringLiteral("providerBarColumnTitle"));
        QFont title = uiFont(11, QFont::Bold);
        title.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        m_titles[index]->setFont(title);
        stack->addWidget(m_titles[index]);
        // The controls sit in a body widget apart from the title, so that refresh() can disable
        // them during a write without greying the title too.
        m_bodyWidgets[index] = new QWidget(column);
        m_bodies[index] = new QVBoxLayout(m_bodyWidgets[index]);
        m_bodies[index]->setContentsMargins(0, 0, 0, 0);
        m_bodies[index]->setSpacing(8);
        stack->addWidget(m_bodyWidgets[index]);
        stack->addStretch(1);
        // Equal stretch factors share the width evenly, and the top alignment keeps a short column
        // from being centred against a taller neighbour.
        columns->addWidget(column, 1, Qt::AlignTop);
    }
    panelLayout->addWidget(m_columns);
    layout->addWidget(m_panel);
    // Column's values are used as indexes into the arrays filled above. They have to run from 0 to
    // 2 in the order of kColumnTitles, or a section would land under the wrong title.
    m_engineColumn = new ProviderBarEngineColumn(*m_state, m_bodyWidgets[int(Column::videoProvider)]);
    m_bodies[int(Column::videoProvider)]->addWidget(m_engineColumn);
    m_imageColumn = new ProviderBarImageColumn(*m_state, m_bodyWidgets[int(Column::imageModel)]);
    m_bodies[int(Column::imageModel)]->addWidget(m_imageColumn);
    m_formatColumn = new ProviderBarFormatColumn(*m_state, m_bodyWidgets[int(Column::format)]);
    m_bodies[int(Column::format)]->addWidget(m_formatColumn);

    auto *banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("providerBarBannerSlot"));
    // The slot keeps the banner's place between the panel and the error line, so refreshBanner()
    // can delete and add the banner without working out an index in the outer layout.
    m_bannerSlot = new QVBoxLayout(banner);
    m_bannerSlot->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("providerBarError"));
    m_error->setFont(uiFont(11));
    m_error->setWordWrap(true);
    // Messages are shown as plain text, so characters such as < or & in one appear as they are
    // instead of being read as markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(m_error);

    // A click only changes the state. The panel and the chevron follow when openChanged comes back
    // through refresh(), so opening by code and opening by click look the same.
    connect(m_toggle, &QAbstractButton::clicked, m_state, &ProviderBarState::toggleOpen);
}

void StoryboardProviderBar::follow()
{
    // One slot serves nearly all signals: refresh() reads every source again, so it does not
    // matter which one changed. Passing `this` as the context ends the connections when the bar is
    // destroyed.
    const auto redraw = [this] { refresh(); };
    connect(m_state, &ProviderBarState::openChanged, this, redraw);
    connect(m_state, &ProviderBarState::metadataChanged, this, redraw);
    connect(m_state, &ProviderBarState::writingChanged, this, redraw);
    connect(m_state, &ProviderBarState::switchingChanged, this, redraw);
    connect(m_state, &ProviderBarState::pendingChanged, this, &StoryboardProviderBar::presentDialogs);
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, [this] {
        retranslate();
        refresh();
    });
    // A new colour scheme needs the full pass and not just a repaint, because icons are rendered
    // to pixmaps and label colours are set once, both with the old scheme's colours.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] { retranslate(); });
    if (!m_model)
        return;
    if (StoryboardProjects *projects = StoryboardProjects::of(*m_model)) {
        connect(projects, &StoryboardProjects::openStoryboardChanged, this, [this, projects] {
            // The film's style follows into the field unless the person is typing there (the field lands with the
            // image model section; until then nothing has focus).
            const std::optional<StoryboardProjectSnapshot> &snapshot = projects->storyboardSnapshot();
            // With no open snapshot the film counts as having an empty style. The state is updated
            // first, so the refresh that follows already shows the new text.
            m_state->syncStyle(snapshot ? snapshot->style : QString(), false);
            refresh();
        });
    }
    if (StoryboardProduction *production = StoryboardProduction::of(*m_model)) {
        connect(production, &StoryboardProduction::projectVideoChanged, this, redraw);
        connect(production, &StoryboardProduction::projectImageProviderChanged, this, redraw);
        connect(production, &StoryboardProduction::projectImageProviderLabelChanged, this, redraw);
        connect(production, &StoryboardProduction::projectImageEnginesChanged, this, redraw);
        connect(production, &StoryboardProduction::sceneImageEnginesChanged, this, redraw);
        connect(production, &StoryboardProduction::imageEngineLabelsChanged, this, redraw);
    }
    if (StoryboardRendering *rendering = StoryboardRendering::of(*m_model)) {
        connect(rendering, &StoryboardRendering::pricingChanged, this, redraw);
        connect(rendering, &StoryboardRendering::ratesChanged, this, redraw);
    }
}

void StoryboardProviderBar::retranslate()
{
    const ColorScheme colors = currentColorScheme();
    m_gear->setPixmap(symbolIcon(QStringLiteral("gearshape"), secondaryColor(colors)).pixmap(14, 14));
    for (int index = 0; index < 3; ++index) {
        m_titles[index]->setText(text(kColumnTitles[index]));
        setTextColor(m_titles[index], secondaryColor(colors));
    }
    m_price->setToolTip(text("The server's price for the scenes still to shoot at the current settings"));
    setTextColor(m_error, StoryboardPalette::red());
    m_rowLayout->invalidate();
    // Forgetting the shown items makes rebuildRow() build the row anew even when the item list
    // comes out the same, so the markers' tooltips are looked up again in the current language.
    m_shownItems.clear();
    refresh();
}

void StoryboardProviderBar::setProject(const StoryboardProject &project)
{
    // Compared before m_project is overwritten; afterwards the two ids would be equal and a change
    // of project would go unnoticed.
    const bool another = project.id != m_project.id;
    // Stored before the state is told, because a signal raised inside setProjectID() runs
    // refresh() at once, and refresh() reads m_project.
    m_project = project;
    if (another) {
        m_state->setProjectID(project.id);
        // A hidden bar starts nothing here, as showEvent() starts the work when it appears. A new
        // value for the same project, such as another output mode, only needs the redraw below.
        if (isVisible())
            startRefresh();
    }
    refresh();
}

void StoryboardProviderBar::startRefresh()
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const std::optional<StoryboardProjectSnapshot> snapshot
        = projects ? projects->storyboardSnapshot() : std::optional<StoryboardProjectSnapshot>();
    // The task may still be running when the bar and its state are gone, so it holds a guarded
    // pointer and a copy of the style, nothing of the bar itself.
    const QPointer<ProviderBarState> state(m_state);
    m_settingsTask.start(m_project.id,
        [state, style = snapshot ? snapshot->style : QString()](CancellationToken) -> QCoro::Task<> {
            if (state)
                co_await state->refreshSettings(style);
        });
}

// Called at the end of every refresh, so opening the panel is what starts the request and closing
// it is what cancels it. While the panel stays open, repeated calls differ only when the key below
// does.
void StoryboardProviderBar::startRates()
{
    if (!m_state->isOpen()) {
        m_ratesTask.cancel();
        return;
    }
    StoryboardRendering *rendering = m_model ? StoryboardRendering::of(*m_model) : nullptr;
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (!rendering)
        return;
    const providerbar::SummaryInputs inputs = summaryInputs();
    QStringList engines;
    for (const VideoEngineChoice &engine : inputs.engines)
        engines << engine.value;
    QStringList models;
    for (const SceneImageEngine &model : inputs.imageEngines)
        models << model.value;
    const qsizetype scenes = projects ? qsizetype(projects->storyboardScenes().size()) : 0;
    // The key names everything the answer depends on. Project p1 with engines a and b, image model
    // m and 5 scenes gives "p1/a,b/m/5"; a sixth scene or another engine on offer makes a new key.
    const QString key = QStringList{m_project.id, engines.join(u','), models.join(u','), QString::number(scenes)}.join(u'/');
    const QPointer<StoryboardRendering> held(rendering);
    m_ratesTask.start(key, [held, engines, models](CancellationToken) -> QCoro::Task<> {
        // Each id is asked once per storyboard; the rows of the columns show what comes back.
        if (held)
            co_await held->loadEngineRates(engines, models);
    });
}

// Collects in one value what the row, the columns and the banner show, so all of them choose the
// current engine and image model by the same rules. It changes nothing and may be called at any
// time, with or without a model.
providerbar::SummaryInputs StoryboardProviderBar::summaryInputs() const
{
    providerbar::SummaryInputs inputs;
    inputs.metadata = m_state->metadata();
    inputs.outputMode = m_project.outputMode;
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const StoryboardProduction *production = m_model ? StoryboardProduction::of(*m_model) : nullptr;
    // The snapshot belongs to whichever storyboard is open. It is left empty when that is not this
    // bar's project, so another film's engine, style or aspect ratio is not shown here.
    if (projects && projects->selectedStoryboardID() == m_project.id)
        inputs.snapshot = projects->storyboardSnapshot();
    inputs.aspect = providerbar::currentAspect(inputs.snapshot, m_project);
    if (production) {
        const ProjectVideoSettings &video = production->projectVideo();
        inputs.engines = video.engines;
        inputs.currentEngine = providerbar::currentEngine(video, inputs.snapshot);
        inputs.projectResolution = video.resolution;
        inputs.currentImageProvider = providerbar::currentImageProvider(production->projectImageProvider(), inputs.snapshot);
        // The label lookup holds the production through a guarded pointer and falls back to the
        // bare id when it is gone.
        const QPointer<const StoryboardProduction> held(production);
        inputs.imageEngines = providerbar::offeredImageEngines(
            providerbar::availableImageEngines(production->projectImageEngines(), production->sceneImageEngines()),
            inputs.currentImageProvider, production->projectImageProviderLabel(),
            [held](const QString &id) { return held ? held->imageEngineLabel(id) : id; });
    } else {
        // With no production object the lists of engines and image models stay empty, but the
        // current ones are still derived, from empty settings and the snapshot alone.
        inputs.currentEngine = providerbar::currentEngine(ProjectVideoSettings{}, inputs.snapshot);
        inputs.currentImageProvider = providerbar::currentImageProvider(std::nullopt, inputs.snapshot);
    }
    return inputs;
}

// Empty when there is no model or rendering object or when the pricing is for another film.
// refresh() then hides the capsule instead of showing a zero. Missing pricing is passed on, and
// the shared rule decides what it means.
std::optional<double> StoryboardProviderBar::priceStillToShoot() const
{
    const StoryboardRendering *rendering = m_model ? StoryboardRendering::of(*m_model) : nullptr;
    if (!rendering)
        return std::nullopt;
    // A pass over another film prices nothing of this one.
    const std::optional<StoryboardPricingSnapshot> &pricing = rendering->storyboardPricing();
    if (pricing && pricing->projectID != m_project.id)
        return std::nullopt;
    return providerbar::priceStillToShoot(pricing);
}

QWidget *StoryboardProviderBar::pricingSpinner() const
{
    return m_spinner;
}

QLabel *StoryboardProviderBar::columnTitle(Column column) const
{
    return m_titles[int(column)];
}

QVBoxLayout *StoryboardProviderBar::columnBody(Column column) const
{
    return m_bodies[int(column)];
}

void StoryboardProviderBar::rebuildRow()
{
    const std::vector<providerbar::SummaryItem> items = providerbar::summaryRow(summaryInputs(), AppLanguage::current());
    // Many refreshes leave the row as it was, and returning here spares rebuilding it and losing a
    // tooltip being shown. The second test lets the first call through, when both lists may be
    // empty and the height has not been set yet.
    if (items == m_shownItems && !m_items.empty())
        return;
    m_shownItems = items;
    // Deleting a child widget also takes it out of its layout. The pointers left in m_items dangle
    // until the clear below, so nothing may read them in between.
    for (QWidget *item : m_items)
        delete item;
    m_items.clear();
    const QString moreTip = text("More engines: open the bar to choose");
    int place = 0;
    for (const providerbar::SummaryItem &item : items) {
        QWidget *widget = nullptr;
        switch (item.kind) {
        case providerbar::SummaryItem::Kind::separator:
            widget = new SeparatorDot(m_row);
            break;
        case providerbar::SummaryItem::Kind::engineMore:
        case providerbar::SummaryItem::Kind::imageModelMore:
            widget = new MoreMarker(item.text, m_row);
            widget->setToolTip(moreTip);
            break;
        default: {
            auto *chip = new ProviderBarChip(item.text, item.tint, item.active, m_row);
            // The style is free text and may be long, so only this chip gets a cap; the others
            // take their full width.
            if (item.kind == providerbar::SummaryItem::Kind::style)
                chip->setWidest(140);
            widget = chip;
            break;
        }
        }
        widget->setObjectName(QStringLiteral("providerBarSummaryItem"));
        // Counting places from 0 keeps the items in order and ahead of the stretch made in
        // build(): three items take places 0 to 2 and the stretch moves to 3.
        m_rowLayout->insertWidget(place++, widget, 0, Qt::AlignVCenter);
        m_items.push_back(widget);
    }
    // (The new items are not shown yet, so the layout would measure them as nothing.)
    int height = 0;
    for (QWidget *item : m_items)
        height = std::max(height, item->sizeHint().height());
    m_scroll->setFixedHeight(height);
}

// Brings everything shown in line with the state and the model. It runs on nearly every signal,
// often with nothing new, so the costlier parts compare with what they showed last or start their
// work under a key.
void StoryboardProviderBar::refresh()
{
    rebuildRow();
    const std::optional<double> price = priceStillToShoot();
    const StoryboardRendering *rendering = m_model ? StoryboardRendering::of(*m_model) : nullptr;
    const bool loading = rendering && rendering->storyboardPricingLoading();
    // The text is touched only when there is a price; otherwise the old text stays in a label that
    // the next line hides.
    if (price)
        m_price->setText(QStringLiteral("~") + providerbar::compactCredits(*price, AppLanguage::current()) + QStringLiteral(" cr"));
    m_price->setVisible(price.has_value());
    // The spinner stands in for a missing price. Once there is one, a further pricing pass runs
    // without it.
    m_spinner->setVisible(!price && loading);

    const bool open = m_state->isOpen();
    QPixmap chevron = symbolIcon(QStringLiteral("chevron.down"), secondaryColor(currentColorScheme())).pixmap(11, 11);
    // One symbol serves both directions: the downward chevron is turned by 180 degrees while the
    // panel is open.
    if (open)
        chevron = chevron.transformed(QTransform().rotate(180), Qt::SmoothTransformation);
    m_chevron->setPixmap(chevron);
    m_panel->setVisible(open);
    // Every control of the columns writes a setting: none takes a choice while a write runs.
    const bool writing = m_state->writing();
    // Only the bodies are disabled. The header stays active, so the panel can still be closed or
    // opened while a write runs.
    for (QWidget *body : m_bodyWidgets)
        body->setEnabled(!writing);
    const providerbar::SummaryInputs inputs = summaryInputs();
    refreshEngineColumn(inputs);
    refreshSettingsColumns(inputs);
    refreshBanner(inputs);
    refreshPanelLayout();
    startRates();

    // Read from the rendering object directly, while the other two errors come from the bar's
    // state. errorLine() makes one line of the three, and the label takes no space when there is
    // none.
    const std::optional<QString> pricingError = rendering ? rendering->storyboardPricingError() : std::nullopt;
    const std::optional<QString> error = providerbar::errorLine(m_state->switchError(), m_state->writeError(), pricingError);
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    update();
}

// Read afresh on each call, so a caller gets the settings as they are at that moment; empty when
// there is no production object.
JSONValue::Object StoryboardProviderBar::engineSettings() const
{
    const StoryboardProduction *production = m_model ? StoryboardProduction::of(*m_model) : nullptr;
    return production ? production->projectVideo().engineSettings : JSONValue::Object();
}

// Gathers the first column's values and hands them over in one go. Whatever is not set here
// reaches the column as its default, so a rate from an earlier refresh cannot linger.
void StoryboardProviderBar::refreshEngineColumn(const providerbar::SummaryInputs &inputs)
{
    const StoryboardProduction *production = m_model ? StoryboardProduction::of(*m_model) : nullptr;
    const StoryboardRendering *rendering = m_model ? StoryboardRendering::of(*m_model) : nullptr;
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    EngineColumnInputs column;
    if (production)
        column.video = production->projectVideo();
    column.currentEngine = inputs.currentEngine;
    if (rendering) {
        column.rates = rendering->engineRates();
        // A pass over another film says nothing of this one's rate.
        const std::optional<StoryboardPricingSnapshot> &pricing = rendering->storyboardPricing();
        // No pricing at all still allows a rate to be worked out, with the scenes as the other
        // source. Only pricing that belongs to another film blocks it and leaves the rate empty.
        if (projects && (!pricing || pricing->projectID == m_project.id))
            column.currentRate = providerbar::currentEngineRate(pricing, projects->storyboardScenes());
    }
    column.busyKey = m_state->busyKey();
    column.modes = providerbar::engineModes(inputs.currentEngine, column.video.engineSettings, m_state->metadata(),
        inputs.snapshot, AppLanguage::current());
    m_engineColumn->show(column);
}

void StoryboardProviderBar::refreshSettingsColumns(const providerbar::SummaryInputs &inputs)
{
    const StoryboardProduction *production = m_model ? StoryboardProduction::of(*m_model) : nullptr;
    StoryboardRendering *rendering = m_model ? StoryboardRendering::of(*m_model) : nullptr;
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const ProjectVideoSettings video = production ? production->projectVideo() : ProjectVideoSettings{};
    // Gives the reference below something to bind to when there is no projects object. It has to
    // be declared first and live as long as that reference, which is used to the end of the
    // method.
    const std::vector<StoryboardScene> noScenes;
    const std::vector<StoryboardScene> &scenes = projects ? projects->storyboardScenes() : noScenes;
    const JSONValue::Object &metadata = m_state->metadata();

    ImageColumnInputs image;
    image.models = inputs.imageEngines;
    image.currentModel = inputs.currentImageProvider;
    if (rendering)
        image.rates = rendering->imageEngineRates();
    image.busyKey = m_state->busyKey();
    image.metadata = metadata;
    if (inputs.snapshot)
        image.filmStyle = inputs.snapshot->style;
    m_imageColumn->show(image);

    FormatColumnInputs format;
    format.aspects = providerbar::aspectOptions(inputs.snapshot);
    format.currentAspect = inputs.aspect;
    format.hasGeneratedMedia = providerbar::hasGeneratedMedia(scenes);
    // A pass over another film offers nothing for this one.
    std::optional<StoryboardPricingSnapshot> pricing = rendering ? rendering->storyboardPricing() : std::nullopt;
    // This is a local copy of the pricing, so the reset hides another film's figures from this
    // column and leaves the rendering object's own value untouched.
    if (pricing && pricing->projectID != m_project.id)
        pricing.reset();
    format.resolutions = providerbar::resolutionOptions(video, pricing);
    format.currentResolution = providerbar::currentResolution(video, inputs.snapshot);
    if (rendering)
        format.resolutionRates = rendering->resolutionRates();
    format.busyKey = m_state->busyKey();
    format.showsMusic = providerbar::showsMusic(inputs.currentEngine, video.engineSettings);
    format.musicOn = providerbar::musicOn(metadata, inputs.snapshot);
    format.lighting = providerbar::defaultLighting(metadata);
    format.showsSeamless = providerbar::showsSeamless(m_project.outputMode);
    format.seamless = providerbar::seamlessFrames(metadata);
    format.scenes = qsizetype(scenes.size());
    format.showsAnimation = providerbar::showsImageAnimation(m_project.outputMode);
    format.animation = providerbar::currentAnimation(metadata);
    format.animationSpeed = providerbar::animationSpeed(metadata);
    m_formatColumn->show(format);

    // The resolutions' prices, asked once the group shows and again when its list changes.
    if (!m_state->isOpen() || format.resolutions.isEmpty() || !rendering) {
        // Three cases end here: the panel is closed, there is no resolution to choose or there is
        // no rendering object. A request still under way is cancelled, since no one would see its
        // answer.
        m_resolutionRatesTask.cancel();
        return;
    }
    const QPointer<StoryboardRendering> held(rendering);
    const QStringList resolutions = format.resolutions;
    // Project p1 with resolutions a and b gives the key "p1/a,b", so another project or a changed
    // list counts as new work and a plain redraw does not.
    m_resolutionRatesTask.start(m_project.id + u'/' + resolutions.join(u','),
        [held, resolutions](CancellationToken) -> QCoro::Task<> {
            if (held)
                co_await held->loadResolutionRates(resolutions);
        });
}

void StoryboardProviderBar::refreshBanner(const providerbar::SummaryInputs &inputs)
{
    const StoryboardProduction *production = m_model ? StoryboardProduction::of(*m_model) : nullptr;
    const ProjectVideoSettings video = production ? production->projectVideo() : ProjectVideoSettings{};
    // Engine name, target name and busy flag are all that the banner shows, so comparing this
    // tuple tells whether it has to be made again. Since the flag is part of it, a switch that
    // starts or ends also replaces the banner.
    std::optional<std::tuple<QString, QString, bool>> shown;
    if (const std::optional<providerbar::RussianAdviceNames> names = providerbar::russianAdviceNames(video, inputs.currentEngine))
        shown = std::make_tuple(names->engine, names->grok, m_state->engineSwitcher().busy());
    if (shown == m_bannerShown)
        return;
    m_bannerShown = shown;
    delete m_banner;
    m_banner = nullptr;
    if (!shown)
        return;
    const QPointer<StoryboardProviderBar> self(this);
    const QString grok = std::get<1>(*shown);
    m_banner = new RussianSpeechBanner(std::get<0>(*shown), grok, std::get<2>(*shown), [self, grok] {
        // The engine settings are read at the press, not when the banner is made, because they may
        // have changed in between. The clamp flag is false: shortening scenes is a separate
        // question, raised by the switcher after a refused switch.
        if (self)
            self->m_state->requestEngineSwitch(QStringLiteral("grok"), grok, false, self->engineSettings());
    });
    m_banner->setContentsMargins(0, 8, 0, 0);
    m_bannerSlot->addWidget(m_banner);
}

QMessageBox *StoryboardProviderBar::dialog(Dialog which) const
{
    if (which == Dialog::aspect)
        return m_aspectDialog.data();
    // The cast goes by number, so the engine dialogs must have the same values in both enums. The
    // aspect dialog exists only in this class and has been answered above.
    return m_switchDialogs->dialog(EngineSwitchDialogs::Dialog(int(which)));
}

void StoryboardProviderBar::presentDialogs()
{
    // The engine switch's questions are the shared dialogs'; the aspect confirmation is the bar's own.
    if (!m_state->pendingAspect() && m_aspectDialog)
        m_aspectDialog->close();
    const QPointer<ProviderBarState> state(m_state);
    // The signal also comes for other pending values, so an open box is left alone and a second
    // one is never stacked on it.
    if (const std::optional<QString> &aspect = m_state->pendingAspect(); aspect && !m_aspectDialog) {
        QMessageBox *box = openEngineDialog(this, text("Change Aspect Ratio?"),
            text("You already have generated images or videos in the current aspect ratio. Changing the format will "
                 "require regenerating all existing content. You can also create a new storyboard in the desired "
                 "format."));
        m_aspectDialog = box;
        QPushButton *change = box->addButton(text("I Understand, Change"), QMessageBox::AcceptRole);
        change->setObjectName(QStringLiteral("providerBarDialogAccept"));
        QPushButton *cancel = box->addButton(text("Cancel"), QMessageBox::RejectRole);
        // Enter takes the change and Escape cancels, so the keyboard alone can answer the
        // question.
        box->setDefaultButton(change);
        box->setEscapeButton(cancel);
        // Copied for the click handler, because closing the box clears the pending aspect and the
        // handler must not depend on which of the two happens first.
        const QString picked = *aspect;
        connect(change, &QPushButton::clicked, this, [state, picked] {
            if (state)
                state->writeAspect(picked);
        });
        // Any close of it, by a button, Escape or the window manager, clears the pending aspect.
        QObject::connect(box, &QDialog::finished, state, [state] {
            if (state)
                state->clearPendingAspect();
        });
        // open() makes the box modal to its window and returns at once. There is no nested event
        // loop, so the bar may be refreshed or destroyed while the question is up.
        box->open();
    }
}

void StoryboardProviderBar::refreshPanelLayout()
{
    // The cast holds because build() gave m_columns a QBoxLayout; another kind of layout there
    // would make it undefined behaviour.
    auto *columns = static_cast<QBoxLayout *>(m_columns->layout());
    const QBoxLayout::Direction direction
        = width() - 28 >= kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Compared first because this runs on every resize and every refresh, and setting the
    // direction makes the layout start over.
    if (columns->direction() != direction)
        columns->setDirection(direction);
}

void StoryboardProviderBar::paintEvent(QPaintEvent *)
{
    // The production view's panel ground: a rounded rectangle of radius 16.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOutlined(painter, insetRoundedRect(rect(), 16), withOpacity(primaryColor(currentColorScheme()), 0.04),
        withOpacity(primaryColor(currentColorScheme()), 0.06));
}

void StoryboardProviderBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The project's work runs once per project shown, not on every showing.
    startRefresh();
}

void StoryboardProviderBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width decides the columns' direction, so it is checked on each resize and not only when
    // data changes.
    refreshPanelLayout();
}

} // namespace tessary
