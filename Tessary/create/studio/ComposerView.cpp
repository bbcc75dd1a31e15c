/*
 * Builds and runs the composer, a card with two forms: a collapsed bar that sums up the draft, and
 * a panel with inputs, prompt, settings rail and Generate button. The model's draft is the shared
 * state. The panel's controls write to it through editDraft or GenerationRuns, and change signals
 * from the model, quotes, credits and connections lead back to refresh, which redraws the visible
 * form from the draft. The rail is rebuilt when its list of controls changes and otherwise just
 * gets new values. Both forms are built in the constructor before the first refresh, since
 * refreshing writes straight into their widgets. Work on a generation is handed to CreateStart and
 * GenerationRuns.
 */
#include "Tessary/create/studio/ComposerView.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/create/screen/CreateQuotes.h"
#include "Tessary/create/screen/CreateRules.h"
#include "Tessary/ui/KeptCallLinks.h"
#include "Tessary/create/studio/ComposerControls.h"
#include "Tessary/create/studio/ModelPickerPopover.h"
#include "Tessary/create/studio/VideoInputsPanel.h"
#include "Tessary/generation/routing/VideoModelValues.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DraftEdit.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/ReturnKey.h"
#include "Tessary/ui/SettingsKeys.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/SentTextField.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr qreal kCornerRadius = 20;
// Limits in pixels for the prompt's height, applied in the textChanged handler; a longer text
// scrolls inside the field.
constexpr int kPromptMinimum = 68;
constexpr int kPromptMaximum = 104;

// A round symbol button: the symbol in bold 10 px in a circle of the primary colour at 5.5 %.
class RoundSymbolButton final : public QAbstractButton {
public:
    // The button is a fixed square of `side` pixels, so the ellipse drawn over its rectangle comes
    // out as a circle. `filled` keeps that circle visible at rest; without it the circle appears
    // on focus or under the pointer.
    RoundSymbolButton(const QString &symbol, int side, bool filled, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_filled(filled)
    {
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme scheme = colorSchemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_filled || hasFocus() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(primaryColor(scheme), m_filled ? 0.055 : 0.04));
            // Inset by half a pixel so that the antialiased edge stays inside the widget and is
            // not clipped flat at the sides.
            painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        const int glyph = 10;
        // Centred with whole-pixel division: a side of 30 puts the glyph at 10, a side of 29 puts
        // it at 9.
        symbolIcon(m_symbol, secondaryColor(scheme)).paint(&painter,
            QRect((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph));
    }

private:
    QString m_symbol;
    bool m_filled;
};

// The collapsed bar's summary, one button over its whole area: the orb, the model title over the settings, a
// rule and the hint, each on one line and elided to the room it has.
class SummaryButton final : public QAbstractButton {
public:
    explicit SummaryButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The same height as the bar that holds it, so the whole bar height is clickable and the
        // centring in paintEvent matches the bar's own middle.
        setFixedHeight(ComposerView::kCollapsedHeight);
    }
    void setTexts(const QString &title, const QString &summary, const QString &hint)
    {
        // refreshBar calls this on each refresh of the bar, most often with unchanged texts;
        // returning here spares a repaint and a new accessible name each time.
        if (title == m_title && summary == m_summary && hint == m_hint)
            return;
        m_title = title;
        m_summary = summary;
        m_hint = hint;
        // Read as it is drawn; the chevron beside it is the panel's "Expand".
        setAccessibleName(QStringList{title, summary}.join(QStringLiteral(", ")));
        update();
    }
    // What fits now: the title and summary column is at most 40 % of the width, the hint takes the rest.
    [[nodiscard]] QStringList shownTexts() const
    {
        // Worked out from the present width at each call and used by paintEvent as well, so what
        // collapsedTexts reports is what is drawn. The order is title, summary, hint, and
        // paintEvent indexes the list by that order.
        const Layout parts = layout();
        return {QFontMetrics(titleFont()).elidedText(m_title, Qt::ElideRight, parts.column),
            QFontMetrics(summaryFont()).elidedText(m_summary, Qt::ElideRight, parts.column),
            QFontMetrics(hintFont()).elidedText(m_hint, Qt::ElideRight, parts.hint)};
    }
    [[nodiscard]] QSize sizeHint() const override { return {320, ComposerView::kCollapsedHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme scheme = colorSchemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Layout parts = layout();
        const int middle = height() / 2;
        QIcon(QStringLiteral(":/images/BrandOrb.svg")).paint(&painter, QRect(0, middle - 12, 25, 25));
        const QStringList shown = shownTexts();
        const QFontMetrics title(titleFont());
        const QFontMetrics summary(summaryFont());
        // Centres the two lines as one block with a 2 px gap. With line heights of 14 and 12 the
        // block is 28 tall, so it starts 14 above the middle.
        const int top = middle - (title.height() + 2 + summary.height()) / 2;
        painter.setFont(titleFont());
        painter.setPen(primaryColor(scheme));
        painter.drawText(QRect(parts.columnLeft, top, parts.column, title.height()), int(Qt::AlignLeft | Qt::AlignVCenter), shown[0]);
        painter.setFont(summaryFont());
        painter.setPen(secondaryColor(scheme));
        painter.drawText(QRect(parts.columnLeft, top + title.height() + 2, parts.column, summary.height()),
            int(Qt::AlignLeft | Qt::AlignVCenter), shown[1]);
        painter.fillRect(QRectF(parts.ruleLeft, middle - 12.5, 1, 25), withOpacity(primaryColor(scheme), 0.09));
        painter.setFont(hintFont());
        // Still in the secondary colour: the pen set for the summary stays in force, because
        // fillRect paints the rule with its own colour and leaves the pen alone.
        painter.drawText(QRect(parts.hintLeft, 0, parts.hint, height()), int(Qt::AlignLeft | Qt::AlignVCenter), shown[2]);
        if (hasFocus() && m_keyboardFocus) {
            painter.setPen(QPen(withOpacity(namedColor(NamedColor::appAccent, scheme), 0.6), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 8, -1, -8), 8, 8);
        }
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // The ring shows for keyboard focus only, not for the focus a window hands its first control.
        m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
            || event->reason() == Qt::ShortcutFocusReason;
        QAbstractButton::focusInEvent(event);
    }

private:
    // Horizontal positions in the button's own coordinates, from left to right: orb, text column,
    // rule, hint. The vertical positions are worked out in paintEvent.
    struct Layout {
        int columnLeft = 0;
        int column = 0;
        int ruleLeft = 0;
        int hintLeft = 0;
        int hint = 0;
    };
    // Measures the full texts and shares out the width. At a width of 320 the column may take 128.
    // A title 90 wide gives a column of 91, the rule at 36 + 91 + 11 = 138, the hint at 150 and
    // 320 - 150 - 6 = 164 for the hint. paintEvent and shownTexts both call this, so elision and
    // drawing agree.
    [[nodiscard]] Layout layout() const
    {
        Layout parts;
        // The orb's 25 px, drawn from x = 0 in paintEvent, plus a gap of 11; a change to the orb's
        // size has to be made in both places.
        parts.columnLeft = 25 + 11;
        const int wanted = std::max(QFontMetrics(titleFont()).horizontalAdvance(m_title),
            QFontMetrics(summaryFont()).horizontalAdvance(m_summary));
        // The extra pixel keeps a text that just fits from being elided. The outer max guards
        // against a negative column, as the one on the hint does when the bar is very narrow.
        parts.column = std::max(0, std::min(wanted + 1, int(width() * 0.4)));
        parts.ruleLeft = parts.columnLeft + parts.column + 11;
        parts.hintLeft = parts.ruleLeft + 1 + 11;
        // A little room at the end, so that an elided line never touches what follows the bar's summary.
        parts.hint = std::max(0, width() - parts.hintLeft - 6);
        return parts;
    }
    // Measuring, eliding and drawing all take their fonts from these three functions; a font set
    // in one place alone would make the widths wrong.
    static QFont titleFont() { return uiFont(11, QFont::DemiBold); }
    static QFont summaryFont() { return uiFont(10, QFont::Medium); }
    static QFont hintFont() { return uiFont(11); }

    QString m_title;
    QString m_summary;
    QString m_hint;
    // Set when focus arrives and not cleared when it leaves, so it has a meaning only together
    // with hasFocus(), as paintEvent reads it.
    bool m_keyboardFocus = false;
};

// A small busy mark: three quarters of a ring in the accent.
QLabel *spinnerMark(QWidget *parent, const QColor &color)
{
    auto *mark = new QLabel(parent);
    // Allocated in device pixels and then given the ratio, so the drawing below works in a 14 by
    // 14 space and stays sharp: at a ratio of 2 the pixmap holds 28 by 28 pixels. The ratio is the
    // parent's at the time of building.
    QPixmap ring(QSize(14, 14) * parent->devicePixelRatioF());
    ring.setDevicePixelRatio(parent->devicePixelRatioF());
    ring.fill(Qt::transparent);
    QPainter painter(&ring);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc starts at the top and runs 270 degrees round to three o'clock, leaving the upper right
    // quarter open.
    painter.drawArc(QRectF(1.5, 1.5, 11, 11), 90 * 16, 270 * 16);
    mark->setPixmap(ring);
    return mark;
}

// Gives each rail widget a fixed object name by which it can be found. The switch has no default,
// so a compiler that checks enum switches can point out a new RailControl without a name; a value
// outside the enum gets an empty name.
QString railObjectName(RailControl control)
{
    switch (control) {
    case RailControl::familyMenu:
        return QStringLiteral("ComposerView.rail.family");
    case RailControl::variantMenu:
        return QStringLiteral("ComposerView.rail.variant");
    case RailControl::modelButton:
        return QStringLiteral("ComposerView.rail.model");
    case RailControl::divider:
        return QStringLiteral("ComposerView.rail.divider");
    case RailControl::attachMenu:
        return QStringLiteral("ComposerView.rail.attach");
    case RailControl::aspectRatio:
        return QStringLiteral("ComposerView.rail.aspectRatio");
    case RailControl::quality:
        return QStringLiteral("ComposerView.rail.quality");
    case RailControl::resolution:
        return QStringLiteral("ComposerView.rail.resolution");
    case RailControl::background:
        return QStringLiteral("ComposerView.rail.background");
    case RailControl::imageCount:
        return QStringLiteral("ComposerView.rail.imageCount");
    case RailControl::duration:
        return QStringLiteral("ComposerView.rail.duration");
    case RailControl::videoResolution:
        return QStringLiteral("ComposerView.rail.videoResolution");
    case RailControl::bitrate:
        return QStringLiteral("ComposerView.rail.bitrate");
    case RailControl::sound:
        return QStringLiteral("ComposerView.rail.sound");
    case RailControl::lengthButton:
        return QStringLiteral("ComposerView.rail.length");
    }
    return {};
}

} // namespace

// A caller may pass its own CreateQuotes; with null the one shared for the model is used. The
// GenerationRuns found for the model may be null, which is why the methods test m_runs before
// using it. CreateStart is created with this view as its parent.
ComposerView::ComposerView(AppModel &model, QWidget *parent, CreateQuotes *quotes)
    : QWidget(parent)
    , m_model(&model)
    , m_runs(GenerationRuns::of(model))
    , m_quotes(quotes ? quotes : &CreateQuotes::shared(model))
    , m_start(new CreateStart(model, this))
{
    setObjectName(QStringLiteral("ComposerView"));
    setMaximumWidth(kMaximumWidth);
    setAcceptDrops(true);
    // The kept form is read before anything is built, since the visibility of bar and panel below
    // follows from it. Without a defaults store the member keeps its initial value.
    if (const auto &defaults = model.environment().defaults)
        m_collapsed = defaults->boolean(QString::fromLatin1(kComposerCollapsedKey), false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Both forms are built at once and one of them is hidden, so later code can rely on the
    // widgets of either form existing, whichever is shown.
    buildBar();
    buildPanel();
    column->addWidget(m_bar);
    column->addWidget(m_panel);
    m_bar->setVisible(m_collapsed);
    m_panel->setVisible(!m_collapsed);

    // All sources share one handler because refresh reads everything anew and does not care what
    // changed. With `this` as the context object, the connections end when the view is destroyed.
    const auto later = [this] { scheduleRefresh(); };
    connect(&model, &AppModel::generationChanged, this, later);
    connect(&model, &AppModel::providersChanged, this, later);
    connect(&model, &AppModel::connectionStatusChanged, this, later);
    connect(&model, &AppModel::configurationChanged, this, later);
    connect(&model.savedWork(), &SavedWork::changed, this, later);
    connect(m_quotes, &CreateQuotes::changed, this, later);
    // Credits and provider connections may be absent for a model; the view then works without
    // their signals.
    if (Credits *credits = Credits::of(model)) {
        connect(credits, &Credits::balanceChanged, this, later);
        connect(credits, &Credits::purchaseChanged, this, later);
    }
    if (ProviderConnections *connections = ProviderConnections::of(model))
        connect(connections, &ProviderConnections::serverInfoChanged, this, later);
    refresh();
}

ComposerView::~ComposerView()
{
    // The popover is created at the first opening of the picker, so it may not exist here.
    if (m_pickerPopover)
        delete m_pickerPopover;
}

// Without a model the key itself is returned; the keys are the English wording, so the result can
// still be read.
QString ComposerView::text(const QString &key) const
{
    return m_model ? m_model->localized(key) : key;
}

ComposerTexts ComposerView::texts() const
{
    return modelTexts(m_model);
}

// The one way in which this view's own handlers write draft fields. Callers pass lambdas that
// capture locals by reference (`typed`, `ratio`, `value`), so `change` has to run before this call
// returns and must not be stored for later.
void ComposerView::editDraft(const std::function<void(GenerationDraft &)> &change)
{
    if (m_model)
        editModelDraft(*m_model, change);
}

// --- Building

void ComposerView::buildBar()
{
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("ComposerView.bar"));
    m_bar->setFixedHeight(kCollapsedHeight);
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    auto *summary = new SummaryButton(m_bar);
    summary->setObjectName(QStringLiteral("ComposerView.expand"));
    // Stands in until refreshBar first sets the texts; from then on setTexts makes the accessible
    // name from title and summary.
    summary->setAccessibleName(text(QStringLiteral("Show the composer")));
    connect(summary, &QAbstractButton::clicked, this, [this] { setCollapsed(false); });
    // The stretch of 1 gives the summary the room left by the busy group and the chevron. When the
    // busy group is hidden the summary grows, and its texts are elided anew for the new width.
    row->addWidget(summary, 1);
    m_expand = summary;

    // Spinner, percentage and stop button sit in one widget so that refreshBar can show or hide
    // them together; the percentage is also hidden alone when a busy run has no progress text.
    m_barBusy = new QWidget(m_bar);
    auto *busy = new QHBoxLayout(m_barBusy);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(7);
    busy->addWidget(spinnerMark(m_barBusy, namedColor(NamedColor::appAccent)));
    m_percent = new QLabel(m_barBusy);
    m_percent->setObjectName(QStringLiteral("ComposerView.percent"));
    m_percent->setFont(monospaceFont(10, QFont::DemiBold));
    setComposerInk(m_percent, secondaryColor(colorSchemeOf(this)));
    busy->addWidget(m_percent);
    auto *stop = new RoundSymbolButton(QStringLiteral("xmark"), 29, false, m_barBusy);
    stop->setObjectName(QStringLiteral("ComposerView.bar.stop"));
    stop->setToolTip(text(QStringLiteral("Stop waiting")));
    stop->setAccessibleName(text(QStringLiteral("Stop waiting")));
    connect(stop, &QAbstractButton::clicked, this, [this] {
        if (m_runs)
            m_runs->stopWaiting();
    });
    busy->addWidget(stop);
    m_barStop = stop;
    row->addWidget(m_barBusy);

    auto *chevron = new RoundSymbolButton(QStringLiteral("chevron.up"), 30, true, m_bar);
    chevron->setObjectName(QStringLiteral("ComposerView.expandChevron"));
    chevron->setToolTip(text(QStringLiteral("Expand generation panel")));
    chevron->setAccessibleName(text(QStringLiteral("Expand generation panel")));
    connect(chevron, &QAbstractButton::clicked, this, [this] { setCollapsed(false); });
    row->addWidget(chevron);
    m_expandChevron = chevron;
}

// Builds, from top to bottom, inputs, prompt, run line, and the row with rail, stop and Generate.
// The rail stays empty here; refreshRail fills it once the wanted controls are known. Needs a
// model, as the inputs panel and the kept-call links take a reference to it.
void ComposerView::buildPanel()
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("ComposerView.panel"));
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The engine's inputs (or the chips of the draft's references) over the prompt, with the line naming what was
    // not attached.
    m_inputsPanel = new VideoInputsPanel(*m_model, m_panel);
    m_inputsPanel->setObjectName(QStringLiteral("ComposerView.inputs"));
    m_inputsPanel->setContentsMargins(13, 11, 13, 0);
    m_inputsPanel->setWording(VideoInputsPanel::Wording::composer);
    m_inputsPanel->setShowsReferenceChips(true);
    column->addWidget(m_inputsPanel);

    // An area of its own, so that the collapse button can be placed over its corner by hand while
    // the layout manages the prompt alone.
    auto *promptArea = new QWidget(m_panel);
    auto *promptLayout = new QVBoxLayout(promptArea);
    // Room for the collapse button at the trailing end; less on top when inputs are shown over the prompt.
    promptLayout->setContentsMargins(14, 12, 48, 0);
    // The field is given the prompt limit; refreshGenerate later asks it, through pasteCutOf,
    // whether a paste was cut.
    m_prompt = new SentTextField(kMaxPromptLength, promptArea);
    m_prompt->setObjectName(QStringLiteral("ComposerView.prompt"));
    m_prompt->setFont(uiFont(16));
    m_prompt->setFrameShape(QFrame::NoFrame);
    m_prompt->setTabChangesFocus(true);
    m_prompt->setAccessibleName(text(QStringLiteral("Describe what you want to create")));
    m_prompt->viewport()->setAutoFillBackground(false);
    // The dot in the object name is escaped, because in a selector a bare dot would end the id and
    // start a class.
    m_prompt->setStyleSheet(QStringLiteral("QPlainTextEdit#ComposerView\\.prompt { background: transparent; }"));
    m_prompt->setFixedHeight(kPromptMinimum);
    // Filled before textChanged is connected, so that loading the draft's text is not written back
    // as an edit.
    if (m_model)
        m_prompt->setPlainText(m_model->draft().prompt);
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = m_prompt->toPlainText();
        // The typed text goes to the draft at every change. If that edit brings a refresh, the
        // field and the draft already agree, so refresh leaves the cursor and the undo history
        // alone.
        editDraft([&typed](GenerationDraft &draft) { draft.prompt = typed; });
        // For a QPlainTextEdit the document's height counts lines, not pixels, hence the
        // multiplication; 16 is spare room. With a line spacing of 19, one line gives 35 and is
        // raised to 68, four lines give 92, and five give 111, which is cut to 104.
        const int wanted = int(m_prompt->document()->size().height() * QFontMetrics(m_prompt->font()).lineSpacing()) + 16;
        m_prompt->setFixedHeight(std::clamp(wanted, kPromptMinimum, kPromptMaximum));
    });
    // Return generates when the draft is ready and nothing runs; Shift or Alt + Return is a line break.
    installReturnKeyHandler(m_prompt, [this] {
        // Checked at the moment of the key press, with the same canSubmit test that enables the
        // Generate button, so that the key and the button accept the same drafts.
        return m_model && canSubmit(createButtonInputs(*m_model, *m_quotes, settingsKeyNow()));
    }, [this] { submit(); });
    promptLayout->addWidget(m_prompt);
    column->addWidget(promptArea);
    // Not in the layout: resizeEvent and refresh move it to the area's upper right corner. It is
    // created after the prompt and so lies above it.
    auto *collapse = new RoundSymbolButton(QStringLiteral("chevron.down"), 30, true, promptArea);
    collapse->setObjectName(QStringLiteral("ComposerView.collapse"));
    collapse->setToolTip(text(QStringLiteral("Collapse generation panel")));
    collapse->setAccessibleName(text(QStringLiteral("Collapse generation panel")));
    connect(collapse, &QAbstractButton::clicked, this, [this] { setCollapsed(true); });
    m_collapse = collapse;

    // Hidden until refreshRunLine has something to show, so it takes no height in the column
    // before that.
    auto *runLine = new QWidget(m_panel);
    m_runLine = runLine;
    auto *runRow = new QHBoxLayout(runLine);
    runRow->setContentsMargins(14, 0, 14, 0);
    runRow->setSpacing(8);
    m_runText = new QLabel(runLine);
    m_runText->setObjectName(QStringLiteral("ComposerView.runLine"));
    m_runText->setFont(uiFont(11));
    m_runText->setWordWrap(true);
    m_runText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    runRow->addWidget(m_runText, 1);
    auto *check = new QToolButton(runLine);
    check->setObjectName(QStringLiteral("ComposerView.checkAgain"));
    check->setAutoRaise(true);
    check->setFont(uiFont(11, QFont::DemiBold));
    check->setText(text(QStringLiteral("Check again")));
    check->setToolTip(text(QStringLiteral("Asks for the answer of the paid request again, without paying twice")));
    setComposerInk(check, namedColor(NamedColor::appAccent));
    connect(check, &QToolButton::clicked, this, [this] {
        // Uses the kind of the draft at the click and the call ID stored by the last
        // refreshRunLine, the one that belongs to the text on screen.
        if (m_runs && m_model)
            m_runs->checkAgain(m_model->draft().kind, m_checkAgainCallID);
    });
    runRow->addWidget(check, 0, Qt::AlignTop);
    m_checkAgain = check;
    m_keptCallLinks = new KeptCallLinks(*m_model, 11, &setComposerInk, QStringLiteral("ComposerView."), runLine);
    runRow->addWidget(m_keptCallLinks, 0, Qt::AlignTop);
    runLine->hide();
    column->addWidget(runLine);

    auto *generateRow = new QHBoxLayout;
    generateRow->setContentsMargins(11, 8, 11, 11);
    generateRow->setSpacing(10);
    auto *railScroll = new QScrollArea(m_panel);
    railScroll->setObjectName(QStringLiteral("ComposerView.railScroll"));
    scrollWithContent(*railScroll);
    // No frame and no scroll bars, as either would take room from the chips; a rail wider than the
    // row can still be scrolled.
    railScroll->setFrameShape(QFrame::NoFrame);
    railScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    railScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rail keeps the size of its contents. If the area resized it, the rounded background
    // would stretch over the whole row and a wide rail would be squeezed instead of scrolled.
    railScroll->setWidgetResizable(false);
    // The control height plus the rail's margins of 4 above and 4 below; a change to those margins
    // belongs here too.
    railScroll->setFixedHeight(kComposerControlHeight + 8);
    railScroll->viewport()->setAutoFillBackground(false);
    railScroll->setStyleSheet(QStringLiteral("QScrollArea#ComposerView\\.railScroll { background: transparent; }"));
    m_rail = new QWidget;
    m_rail->setObjectName(QStringLiteral("ComposerView.rail"));
    // A plain QWidget draws a style sheet background when this attribute is set; without it the
    // rail's rounded surface might not appear.
    m_rail->setAttribute(Qt::WA_StyledBackground);
    m_rail->setStyleSheet(QStringLiteral("QWidget#ComposerView\\.rail { background: %1; border-radius: 13px; }")
                              .arg(namedColor(NamedColor::railSurface).name(QColor::HexArgb)));
    m_railRow = new QHBoxLayout(m_rail);
    m_railRow->setContentsMargins(4, 4, 4, 4);
    m_railRow->setSpacing(0);
    // Ties the rail's size to the layout's size hint, so adding or removing chips changes its
    // width.
    m_railRow->setSizeConstraint(QLayout::SetFixedSize);
    railScroll->setWidget(m_rail);
    generateRow->addWidget(railScroll, 1, Qt::AlignVCenter);

    auto *stop = new QToolButton(m_panel);
    stop->setObjectName(QStringLiteral("ComposerView.stopWaiting"));
    stop->setAutoRaise(true);
    stop->setFont(uiFont(12, QFont::Medium));
    stop->setText(text(QStringLiteral("Stop waiting")));
    stop->setToolTip(text(QStringLiteral("Stops following the work here; the service goes on with it and it is still charged")));
    setComposerInk(stop, secondaryColor(colorSchemeOf(this)));
    connect(stop, &QToolButton::clicked, this, [this] {
        if (m_runs)
            m_runs->stopWaiting();
    });
    stop->hide();
    generateRow->addWidget(stop, 0, Qt::AlignVCenter);
    m_stop = stop;

    m_generate = new CreateButton(m_panel);
    m_generate->setObjectName(QStringLiteral("ComposerView.generate"));
    m_generate->setText(text(QStringLiteral("Generate")));
    m_generate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_generate->setMinimumSize(136, 48);
    connect(m_generate, &QAbstractButton::clicked, this, [this] { submit(); });
    generateRow->addWidget(m_generate, 0, Qt::AlignVCenter);
    column->addLayout(generateRow);
}

// --- Form and painting

void ComposerView::setCollapsed(bool collapsed)
{
    // Stored before the check for a change below, so the choice is kept even when the view already
    // has that form. showEvent reads this value and would otherwise go back to an older one.
    if (m_model) {
        if (const auto &defaults = m_model->environment().defaults)
            defaults->setValue(QString::fromLatin1(kComposerCollapsedKey), collapsed);
    }
    if (collapsed == m_collapsed)
        return;
    // Has to be set before refresh and takeFocusRequest, as both decide by it. refresh fills just
    // the form in use, so a form coming into view is brought up to date here.
    m_collapsed = collapsed;
    // The picker is anchored to a chip in the panel, which is about to be hidden.
    if (collapsed)
        setShowingModelPicker(false);
    m_bar->setVisible(collapsed);
    m_panel->setVisible(!collapsed);
    refresh();
    if (!collapsed)
        takeFocusRequest();
    updateGeometry();
    update();
}

// Brings the view in line with the stored form, since a value written elsewhere sends this view no
// signal. The form is applied directly, as setCollapsed would write the same value back. The
// refresh also catches up on work tied to visibility, such as the price request in
// refreshGenerate.
void ComposerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The shell writes the form when it opens a kind of creation: the composer shows what is kept.
    if (m_model) {
        if (const auto &defaults = m_model->environment().defaults) {
            const bool kept = defaults->boolean(QString::fromLatin1(kComposerCollapsedKey), false);
            if (kept != m_collapsed) {
                m_collapsed = kept;
                m_bar->setVisible(kept);
                m_panel->setVisible(!kept);
            }
        }
    }
    refresh();
    if (!m_collapsed)
        takeFocusRequest();
}

// Draws the card behind both forms: a rounded fill and a thin outline. The half-pixel inset puts
// the 1 px line on whole pixels and keeps it inside the widget.
void ComposerView::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = colorSchemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, kCornerRadius, kCornerRadius);
    painter.fillPath(shape, namedColor(NamedColor::appCard, scheme));
    painter.setPen(QPen(withOpacity(primaryColor(scheme), 0.075), 1));
    painter.drawPath(shape);
}

void ComposerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Puts the button 11 px from the right edge: in an area 700 wide, a 30 px button goes to 700 -
    // 30 - 11 = 659. Button and gap take 41 px, within the 48 px that the prompt's right margin
    // leaves free.
    if (m_collapse && m_prompt)
        m_collapse->move(m_prompt->parentWidget()->width() - m_collapse->width() - 11, 9);
}

// Serves a request left in ShellRequests to focus the prompt. While the view is hidden or
// collapsed the request stays pending; showEvent and setCollapsed call this again once the prompt
// can take focus.
void ComposerView::takeFocusRequest()
{
    if (!m_model || !isVisible() || m_collapsed)
        return;
    ShellRequests *shell = ShellRequests::of(*m_model);
    if (!shell || !shell->composerFocusRequested)
        return;
    // Cleared before the timer starts, so that a second call within the 150 ms finds nothing and
    // the focus is not moved twice for one request.
    shell->composerFocusRequested = false;
    const QPointer<QPlainTextEdit> prompt = m_prompt;
    // The view is the timer's context, so the callback is dropped if the view is destroyed first;
    // the pointer covers the prompt itself.
    QTimer::singleShot(150, this, [prompt] {
        if (prompt) {
            prompt->setFocus(Qt::OtherFocusReason);
            prompt->moveCursor(QTextCursor::End);
        }
    });
}

// --- Refreshing

void ComposerView::scheduleRefresh()
{
    m_queuedRefresh.schedule();
}

// Makes the key for the settings as they are now. The same key goes into the price request and
// into the button's inputs, so a price is looked up for the settings it was asked for.
QString ComposerView::settingsKeyNow() const
{
    if (!m_runs || !m_model)
        return {};
    return settingsKey(priceKeyInputs(*m_runs, m_model->draft().kind));
}

// Copies the model's state into the widgets of the form in use. The collapsed form returns early,
// leaving the panel as it was until it is expanded. The checks on m_model and m_runs at the top
// also cover the private refresh steps below, which use both without testing them.
void ComposerView::refresh()
{
    if (!m_model || !m_runs)
        return;
    if (m_collapsed) {
        refreshBar();
        return;
    }
    const GenerationDraft &draft = m_model->draft();
    // The text is replaced just when it differs, for instance after the draft was changed
    // elsewhere. Setting it each time would reset the cursor and the undo history while the user
    // types.
    if (m_prompt->toPlainText() != draft.prompt) {
        // Keeps setPlainText from sending textChanged, which would write the draft's own text back
        // to it in the middle of a refresh.
        const QSignalBlocker blocker(m_prompt);
        m_prompt->setPlainText(draft.prompt);
        m_prompt->moveCursor(QTextCursor::End);
    }
    m_prompt->parentWidget()->layout()->setContentsMargins(14, draft.allReferences().empty() ? 12 : 7, 48, 0);
    m_inputsPanel->refresh();
    refreshRail();
    refreshGenerate();
    refreshRunLine();
    // Repeated here because the area's width can change without a resize of the view itself, for
    // example when the panel is first laid out.
    if (m_collapse)
        m_collapse->move(m_prompt->parentWidget()->width() - m_collapse->width() - 11, 9);
}

void ComposerView::refreshBar()
{
    const ComposerTexts words = texts();
    const GenerationDraft &draft = m_model->draft();
    // The page's own run only: the storyboard's work is not shown here as this page's.
    const GenerationState state
        = m_model->generationStateIsOfPage(draft.kind) ? m_model->generationState() : GenerationState::idle();
    // The cast holds because buildBar stores a SummaryButton in m_expand; the member has to keep
    // pointing to that type, here and in collapsedTexts.
    static_cast<SummaryButton *>(m_expand)->setTexts(composerModelTitle(*m_runs, words),
        composerSettingsSummary(draft, m_runs->imageResolutionChoices(), words), composerCollapsedHint(state, draft, words));
    const bool busy = state.isBusy();
    m_barBusy->setVisible(busy);
    const std::optional<QString> percent = composerProgressText(state);
    m_percent->setText(percent.value_or(QString()));
    m_percent->setVisible(percent.has_value());
}

// Gives title, summary and hint as elided for the button's present width, not the full texts.
QStringList ComposerView::collapsedTexts() const
{
    return static_cast<const SummaryButton *>(m_expand)->shownTexts();
}

// Sets title, enabled state, busy look and tooltip from a single CreateButtonInputs value, so they
// describe the same moment. CreateQuotes::changed schedules a refresh, so a price that arrives
// later shows through this same path.
void ComposerView::refreshGenerate()
{
    const QString key = settingsKeyNow();
    // A hidden composer requests no price. The request comes before the inputs are read, so that a
    // status it changes at once is already included.
    if (isVisible())
        m_quotes->request(key);
    const CreateButtonInputs inputs = createButtonInputs(*m_model, *m_quotes, key);
    const QString language = billingview::interfaceLanguage(*m_model);
    const CreateTexts words = [this](const QString &textKey) { return text(textKey); };
    m_generate->setText(createButtonTitle(inputs, words, language, ButtonVerb::generate));
    m_generate->setEnabled(canSubmit(inputs));
    // Waiting for a price looks busy too, but just for a draft that could be sent: with the price
    // being asked, `invalid` false and a tool present the mark shows, while an invalid draft shows
    // none until a run starts.
    m_generate->setBusy(inputs.busy || (inputs.status.which == PriceStatus::Case::asking && !inputs.invalid && inputs.hasTool));
    std::optional<QString> problem = m_runs->validateDraft();
    // A paste that was cut says so before the prompt's limit.
    if (problem)
        problem = afterPasteCut(m_model->localized(*problem), pasteCutOf(m_prompt),
            m_model->localized(QString::fromUtf8(kPasteCutFormat)), language);
    // A run on another page takes the tooltip first; the draft's own problem shows when there is
    // no such run.
    const std::optional<QString> elsewhere = createBusyElsewhereText(inputs);
    m_generate->setToolTip(elsewhere ? text(*elsewhere)
                                     : composerGenerateHelp(inputs.busy, problem, m_model->draft().kind, texts()));
    m_stop->setVisible(inputs.busy);
    m_generate->updateGeometry();
}

void ComposerView::refreshRunLine()
{
    // A run's failure and a paid call waiting for its lost answer show here too, with Check again.
    RunLineInputs inputs = createRunLineInputs(*m_model, m_model->draft().kind, false);
    // The progress wording is dropped before runLine chooses, since a run in progress shows in
    // this panel through the Generate button and Stop waiting.
    inputs.makingText.reset();
    const RunLine line = runLine(inputs);
    // Three things open the line: a failure, an offer to check again, or an offer to look in the
    // saved work. Any other text that runLine gives stays hidden.
    const bool shown = line.which == RunLine::Case::failed || line.offersCheckAgain || line.offersLookInMyWork;
    m_runLine->setVisible(shown);
    m_runText->setText(shown ? line.text : QString());
    setComposerInk(m_runText, line.which == RunLine::Case::failed ? namedColor(NamedColor::appCoral) : secondaryColor(colorSchemeOf(this)));
    m_checkAgain->setVisible(line.offersCheckAgain);
    m_checkAgain->setEnabled(line.checkAgainEnabled);
    // Kept for the click handler, and set in the same step as the text, so the button acts on the
    // call that the line talks about.
    m_checkAgainCallID = line.checkAgainCallID;
    // With no offer the links get no ID, so one left from an earlier call does not stay on show.
    m_keptCallLinks->showFor(line.offersLookInMyWork ? line.keptCallID : std::nullopt);
}

// Starts a creation for the button and for Return. CreateStart is given a function instead of
// ready inputs, so whenever it asks it sees the draft and price of that moment.
void ComposerView::submit()
{
    if (!m_model)
        return;
    // The callbacks may run after the view is gone. The first then returns default inputs and the
    // second does nothing.
    const QPointer<ComposerView> self(this);
    m_start->submit([self] {
        return self && self->m_model ? createButtonInputs(*self->m_model, *self->m_quotes, self->settingsKeyNow())
                                     : CreateButtonInputs{};
    },
        [self] {
            if (self)
                self->scheduleRefresh();
        });
}

// --- The rail

ChipButton *ComposerView::railChip(RailControl control) const
{
    // Finds chips alone: the duration, aspect ratio and count controls have members of their own,
    // and a control that is not on the rail gives null.
    const auto found = m_railChips.find(control);
    return found != m_railChips.end() ? found->second : nullptr;
}

// Throws the rail away and builds it from `controls`, in their order. Widgets get their behaviour
// here and, for the most part, their values in refreshRail, which calls this and then goes on to
// fill them.
void ComposerView::rebuildRail(const std::vector<RailControl> &controls)
{
    // takeAt hands the layout item to the caller, who must delete it; that does not delete the
    // widget, which is released separately. deleteLater puts that off until control is back in the
    // event loop, so a rebuild reached from a chip's own signal does not destroy the chip in the
    // middle of its handler.
    while (QLayoutItem *item = m_railRow->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    setShowingModelPicker(false);
    // The map and the three pointers are cleared together, since they refer to widgets now due for
    // deletion. refreshRail takes a null pointer to mean that the control is not on the rail.
    m_railChips.clear();
    m_duration = nullptr;
    m_aspect = nullptr;
    m_count = nullptr;
    const ComposerTexts words = texts();
    for (const RailControl control : controls) {
        // Each case has to set `widget`, because it is used without a check after the switch; a
        // new RailControl needs a case here.
        QWidget *widget = nullptr;
        switch (control) {
        case RailControl::divider:
            widget = new ComposerRailDivider(m_rail);
            break;
        case RailControl::duration:
            m_duration = new ComposerDurationMenu(words, m_rail);
            connect(m_duration, &ComposerDurationMenu::chosen, this, [this](qint64 seconds) {
                editDraft([seconds](GenerationDraft &draft) { draft.durationSeconds = seconds; });
            });
            widget = m_duration;
            break;
        case RailControl::aspectRatio:
            m_aspect = new ComposerAspectRatioMenu(m_rail);
            connect(m_aspect, &ComposerAspectRatioMenu::chosen, this, [this](const QString &ratio) {
                editDraft([&ratio](GenerationDraft &draft) { draft.aspectRatio = ratio; });
            });
            widget = m_aspect;
            break;
        case RailControl::imageCount:
            m_count = new ImageCountStepper(words, m_rail);
            connect(m_count, &ImageCountStepper::countChosen, this, [this](qint64 count) {
                editDraft([count](GenerationDraft &draft) { draft.imageCount = count; });
            });
            widget = m_count;
            break;
        case RailControl::modelButton: {
            ChipButton *chip = makeComposerSettingChip(m_rail, {}, {});
            chip->setPicture(QIcon(QStringLiteral(":/images/BrandOrb.svg")));
            // Keeps the orb in its own colours instead of the chip's ink.
            chip->setTintsPicture(false);
            chip->setShowsChevron(true);
            // Works as a toggle: modelPicker() is null unless the picker is visible, so a click
            // opens a closed picker and closes an open one.
            connect(chip, &QAbstractButton::clicked, this, [this] { setShowingModelPicker(!modelPicker()); });
            m_railChips[control] = chip;
            widget = chip;
            break;
        }
        case RailControl::sound: {
            ChipButton *chip = makeComposerSettingChip(m_rail, {}, {});
            connect(chip, &QAbstractButton::clicked, this, [this] {
                editDraft([](GenerationDraft &draft) {
                    draft.videoGenerateAudio = !draft.videoGenerateAudio;
                    // Marks the sound setting as chosen, in the same edit as the switch, so no
                    // reader of the draft sees the new value without the mark. Switching back
                    // leaves the mark set.
                    draft.videoSoundChosen = true;
                });
            });
            m_railChips[control] = chip;
            widget = chip;
            break;
        }
        case RailControl::lengthButton: {
            ChipButton *chip = makeComposerSettingChip(m_rail, QStringLiteral("timer"), {});
            chip->setToolTip(text(QStringLiteral("Duration")));
            connect(chip, &QAbstractButton::clicked, this, [this] {
                if (m_model) {
                    // This chip changes nothing in the draft; it shows the current length and asks
                    // the shell to open the generation settings.
                    if (ShellRequests *shell = ShellRequests::of(*m_model))
                        shell->setShowingGenerationSettings(true);
                }
            });
            m_railChips[control] = chip;
            widget = chip;
            break;
        }
        case RailControl::familyMenu:
        case RailControl::variantMenu:
        case RailControl::attachMenu:
        case RailControl::quality:
        case RailControl::resolution:
        case RailControl::background:
        case RailControl::videoResolution:
        case RailControl::bitrate: {
            // Quality, resolution and variant fall through to the empty name, so those chips have
            // text alone.
            const QString icon = control == RailControl::familyMenu ? QStringLiteral("sparkles")
                : control == RailControl::attachMenu               ? QStringLiteral("paperclip")
                : control == RailControl::background               ? QStringLiteral("circle.lefthalf.filled")
                : control == RailControl::videoResolution          ? QStringLiteral("diamond")
                : control == RailControl::bitrate                  ? QStringLiteral("waveform.path")
                                                                   : QString();
            ChipButton *chip = makeComposerSettingChip(m_rail, icon, {});
            // The chips are given functions, not finished lists, so the items can be made from the
            // draft, the model families and the capabilities as they are when the menu asks for
            // them.
            if (control == RailControl::familyMenu)
                chip->setMenuItems([this] { return familyItems(); });
            else if (control == RailControl::variantMenu)
                chip->setMenuItems([this] { return variantItems(); });
            else if (control == RailControl::attachMenu)
                chip->setMenuItems([this] { return attachMenuItems(); });
            else
                chip->setMenuItems([this, control] { return choiceItems(control); });
            m_railChips[control] = chip;
            widget = chip;
            break;
        }
        }
        widget->setObjectName(railObjectName(control));
        m_railRow->addWidget(widget, 0, Qt::AlignVCenter);
    }
    // Remembered for the comparison in refreshRail. Without it each refresh would rebuild the
    // rail.
    m_railShown = controls;
}

// Rebuilds the rail just when the list of controls differs, order included. Otherwise the widgets
// stay and get new values, so keyboard focus and an open picker outlast an ordinary refresh, such
// as one after typing.
void ComposerView::refreshRail()
{
    const std::vector<RailControl> controls = railControls(*m_runs);
    if (controls != m_railShown)
        rebuildRail(controls);
    const GenerationDraft &draft = m_model->draft();
    const ComposerTexts words = texts();
    const std::optional<VideoToolCapabilities> caps = m_runs->selectedToolCapabilities();
    for (const auto &[control, chip] : m_railChips) {
        switch (control) {
        case RailControl::familyMenu: {
            const auto family = m_runs->selectedVideoModelFamily();
            chip->setTitle(family ? family->label : text(QStringLiteral("Choose model")));
            break;
        }
        case RailControl::variantMenu: {
            // Stays empty when no variant of the selected family has the draft's model; if several
            // match, the last one gives the title.
            QString title;
            if (const auto family = m_runs->selectedVideoModelFamily()) {
                for (const VideoModelVariantOption &variant : family->variants) {
                    if (variant.model == draft.model)
                        title = variant.label;
                }
            }
            chip->setTitle(title);
            break;
        }
        case RailControl::modelButton:
            chip->setTitle(composerModelTitle(*m_runs, words));
            break;
        case RailControl::attachMenu:
            chip->setTitle(text(draft.kind == CreationKind::video ? QStringLiteral("Inputs") : QStringLiteral("Reference")));
            break;
        case RailControl::sound:
            showComposerAudioToggle(chip, draft.videoGenerateAudio, words);
            break;
        case RailControl::lengthButton:
            chip->setTitle(QString::number(draft.durationSeconds) + QLatin1Char('s'));
            break;
        default:
            // Reached by the five plain choices (quality, resolution, background, video
            // resolution, bitrate), whose value and options come from the two lookups below.
            chip->setTitle(composerChoiceTitle(choiceValue(control), choiceOptions(control), words));
            break;
        }
    }
    if (m_duration) {
        // Without known capabilities the list of durations is empty; the choices from
        // GenerationRuns are passed either way.
        m_duration->showValues(draft.durationSeconds, caps ? caps->durations : std::vector<qint64>{},
            m_runs->durationChoices());
    }
    if (m_aspect)
        m_aspect->showValues(draft.aspectRatio, m_runs->aspectRatioChoices());
    if (m_count)
        m_count->showValues(draft.imageCount, maximumImageCount(m_model->configuration().ui));
    // Needed last: the scroll area does not size the rail, and the titles just set may have
    // changed the width of the chips.
    m_rail->adjustSize();
}

// The options for one plain choice. choiceOptions, choiceValue and writeChoice have to cover the
// same controls: one missing here has an empty menu, one missing in choiceValue has no ticked
// item, and one missing in writeChoice ignores the pick. Uses m_model and m_runs unchecked, so
// callers test them first.
std::vector<StudioChoiceConfiguration> ComposerView::choiceOptions(RailControl control) const
{
    const StudioUIConfiguration &ui = m_model->configuration().ui;
    switch (control) {
    case RailControl::quality:
        return imageQualityOptions(ui);
    case RailControl::background:
        return imageBackgroundOptions(ui);
    case RailControl::resolution:
        return m_runs->imageResolutionChoices();
    case RailControl::videoResolution:
        return m_runs->videoResolutionChoices();
    case RailControl::bitrate:
        return m_runs->videoBitrateChoices();
    default:
        return {};
    }
}

QString ComposerView::choiceValue(RailControl control) const
{
    const GenerationDraft &draft = m_model->draft();
    switch (control) {
    case RailControl::quality:
        return draft.imageQuality;
    case RailControl::background:
        return draft.imageBackground;
    case RailControl::resolution:
        return draft.imageResolution;
    case RailControl::videoResolution:
        return draft.videoResolution;
    case RailControl::bitrate:
        return draft.videoBitrate;
    default:
        return {};
    }
}

// The counterpart of choiceValue: each control writes the field that it reads there, so the picked
// item is the one ticked the next time.
void ComposerView::writeChoice(RailControl control, const QString &value)
{
    editDraft([control, &value](GenerationDraft &draft) {
        switch (control) {
        case RailControl::quality:
            draft.imageQuality = value;
            break;
        case RailControl::background:
            draft.imageBackground = value;
            break;
        case RailControl::resolution:
            draft.imageResolution = value;
            break;
        case RailControl::videoResolution:
            draft.videoResolution = value;
            break;
        case RailControl::bitrate:
            draft.videoBitrate = value;
            break;
        default:
            break;
        }
    });
}

// Makes one item per option and ticks the one whose value equals the draft's. If the draft holds a
// value that is not among the options, nothing is ticked.
QList<PopoverMenuItem> ComposerView::choiceItems(RailControl control) const
{
    QList<PopoverMenuItem> items;
    if (!m_model || !m_runs)
        return items;
    const QString current = choiceValue(control);
    const ComposerTexts words = texts();
    // The method is const but the items write to the draft later, hence the cast. The guarded
    // pointer makes an item do nothing once the view is gone.
    const QPointer<ComposerView> self(const_cast<ComposerView *>(this));
    for (const StudioChoiceConfiguration &option : choiceOptions(control)) {
        PopoverMenuItem item;
        item.title = composerOptionTitle(option.label, option.detail, words);
        item.checked = option.value == current;
        // Copied because the action runs after the loop, when the option and the list it came from
        // no longer exist.
        const QString value = option.value;
        item.action = [self, control, value] {
            if (self)
                self->writeChoice(control, value);
        };
        items.append(item);
    }
    return items;
}

// One item per video model family. Picking one selects its provider and tool together with its
// first variant; the family's other variants are then offered by the variant menu. The actions
// hold just the runs, so they do not depend on this view.
QList<PopoverMenuItem> ComposerView::familyItems() const
{
    QList<PopoverMenuItem> items;
    if (!m_model || !m_runs)
        return items;
    const std::optional<VideoModelFamilyOption> selected = m_runs->selectedVideoModelFamily();
    const QPointer<GenerationRuns> runs = m_runs;
    for (const VideoModelFamilyOption &family : m_runs->videoModelFamilies()) {
        PopoverMenuItem item;
        item.title = familyItemText(family, m_model->providers().size());
        item.checked = selected && selected->id() == family.id();
        // A family with no variants passes an empty model name to selectSource.
        const QString first = family.variants.empty() ? QString() : family.variants.front().model;
        item.action = [runs, family, first] {
            if (runs)
                runs->selectSource(family.providerID, family.toolName, first);
        };
        items.append(item);
    }
    return items;
}

// Lists the variants of the selected family and ticks the one with the draft's model. The list is
// empty while no family is selected.
QList<PopoverMenuItem> ComposerView::variantItems() const
{
    QList<PopoverMenuItem> items;
    if (!m_model || !m_runs)
        return items;
    const std::optional<VideoModelFamilyOption> family = m_runs->selectedVideoModelFamily();
    if (!family)
        return items;
    const QPointer<GenerationRuns> runs = m_runs;
    for (const VideoModelVariantOption &variant : family->variants) {
        PopoverMenuItem item;
        item.title = variant.label;
        item.checked = variant.model == m_model->draft().model;
        const QString model = variant.model;
        item.action = [runs, model] {
            // The family selected at the moment of the choice.
            if (!runs)
                return;
            // Provider and tool come from the family selected now, the model from the item that
            // was picked; if no family is selected any more, the click does nothing.
            if (const auto now = runs->selectedVideoModelFamily())
                runs->selectSource(now->providerID, now->toolName, model);
        };
        items.append(item);
    }
    return items;
}

// The rows depend on the kind of creation and on what the selected tool can take. Each row passes
// its own import target to openImporter when picked.
QList<PopoverMenuItem> ComposerView::attachMenuItems() const
{
    if (!m_model || !m_runs)
        return {};
    const QPointer<ComposerView> self(const_cast<ComposerView *>(this));
    return composerAttachRows(attachItems(m_model->draft().kind, m_runs->selectedToolCapabilities()), texts(),
        [self](const ImportTarget &target) {
            if (self)
                self->openImporter(target);
        });
}

// --- The model picker

static ModelPickerPopover *ModelPickerPopover_of(const QPointer<Popover> &popover)
{
    // The popover object is kept after closing, so its existence does not mean that the picker is
    // open; visibility does.
    return popover && popover->isVisible() ? qobject_cast<ModelPickerPopover *>(popover->content()) : nullptr;
}

ModelPickerPopover *ComposerView::modelPicker() const
{
    return ModelPickerPopover_of(m_pickerPopover);
}

// Opens or closes the picker and may be called in either state: closing a closed one, or opening
// an open one, does nothing. Opening needs the model chip on the rail to anchor to.
void ComposerView::setShowingModelPicker(bool showing)
{
    if (!showing) {
        if (m_pickerPopover && m_pickerPopover->isVisible())
            m_pickerPopover->dismiss();
        return;
    }
    ChipButton *anchor = railChip(RailControl::modelButton);
    if (!anchor || !m_model || modelPicker())
        return;
    if (!m_pickerPopover)
        m_pickerPopover = new Popover(anchor);
    auto *picker = new ModelPickerPopover(*m_model);
    // A fresh picker (an empty search) at every opening; a choice inside closes it.
    const QPointer<Popover> popover = m_pickerPopover;
    connect(picker, &ModelPickerPopover::closeRequested, this, [popover] {
        // Dismissal waits for the next turn of the event loop, so that the picker is not closed
        // while it is still sending its own signal. By then the popover may be gone or already
        // closed, hence the second check.
        if (popover)
            QTimer::singleShot(0, popover, [popover] {
                if (popover && popover->isVisible())
                    popover->dismiss();
            });
    });
    // The content goes in before the popover opens, and the focus is set after that, so that
    // typing goes straight to the search field.
    m_pickerPopover->setContent(picker);
    m_pickerPopover->open();
    picker->searchField()->setFocus();
}

// --- Inputs (the panel's)

QList<VideoInputSlot *> ComposerView::inputSlots() const
{
    // The inputs, their import target and the preview belong to VideoInputsPanel; this method and
    // those down to preview hand on to it and keep nothing here. The panel exists in the collapsed
    // form too, so they can be called in either form.
    return m_inputsPanel->inputSlots();
}

QList<ReferenceChip *> ComposerView::referenceChips() const
{
    return m_inputsPanel->referenceChips();
}

QList<KlingElementCard *> ComposerView::elementCards() const
{
    return m_inputsPanel->elementCards();
}

QList<KlingVoiceCard *> ComposerView::voiceCards() const
{
    return m_inputsPanel->voiceCards();
}

ChipButton *ComposerView::addElementMenu() const
{
    return m_inputsPanel->addElementMenu();
}

ChipButton *ComposerView::addVoiceButton() const
{
    return m_inputsPanel->addVoiceButton();
}

QLabel *ComposerView::problemLabel() const
{
    return m_inputsPanel->problemLabel();
}

const ImportTarget &ComposerView::importTarget() const
{
    return m_inputsPanel->importTarget();
}

ReferencePreviewSheet *ComposerView::previewSheet() const
{
    return m_inputsPanel->previewSheet();
}

QCoro::Task<> ComposerView::openImporter(ImportTarget target)
{
    return m_inputsPanel->openImporter(target);
}

void ComposerView::importFiles(const QList<QUrl> &urls, const ImportTarget &target)
{
    m_inputsPanel->importFiles(urls, target);
}

void ComposerView::preview(const ReferencePreviewSelection &selection)
{
    m_inputsPanel->preview(selection);
}

// Accepts a drag that carries URLs without looking at what the files are; where they go is decided
// at the drop.
void ComposerView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Sends dropped files down the same import path as the panel. The target is worked out at the drop
// from the kind, the tool's capabilities and the draft, so it fits the settings of that moment.
// The whole card takes drops, in the collapsed form too.
void ComposerView::dropEvent(QDropEvent *event)
{
    if (!m_model || !m_runs || !event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    m_inputsPanel->importFiles(event->mimeData()->urls(),
        dropTarget(m_model->draft().kind, m_runs->selectedToolCapabilities(), m_model->draft()));
}

} // namespace tessary
