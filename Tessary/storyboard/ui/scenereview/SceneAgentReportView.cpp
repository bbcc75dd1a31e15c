/*
 * Draws one scene's agent report as a column of widgets and also wraps that column in a
 * preparation log sheet. The view keeps no copy of the report's data: when SceneAgentReport
 * signals a change, rebuild() discards the content widget and makes a new one from what the report
 * answers at that moment. Buttons lead back into the report, the prepare button through a
 * confirmation first, and the resulting change redraws the column. Showing the view starts the
 * report's keyed work and hiding it cancels that work. The confirmation box and the take sheet are
 * parented outside the content widget, so a redraw leaves them open.
 */
#include "Tessary/storyboard/ui/scenereview/SceneAgentReportView.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/storyboard/ui/production/ProductionSheets.h"
#include "Tessary/storyboard/ui/scenereview/SceneActionSheets.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Fixed wording in the report passes through here as its English source text. Rows that arrive
// ready made from the report, such as verdicts and failures, are shown without it.
QString text(const char *english)
{
    return mcp::clientText(english);
}

// The secondary and primary tones are read from the widget's palette at the moment of the call, so
// they are as current as the last rebuild. Primary leaves the switch and takes the ordinary text
// colour at the end.
QColor toneColor(ReviewTone tone, const QWidget *widget)
{
    switch (tone) {
    case ReviewTone::mint: return namedColor(NamedColor::appMint);
    case ReviewTone::coral: return namedColor(NamedColor::appCoral);
    case ReviewTone::amber: return StoryboardPalette::amber();
    case ReviewTone::secondary: return widget->palette().color(QPalette::PlaceholderText);
    case ReviewTone::primary: break;
    }
    return widget->palette().color(QPalette::WindowText);
}

// Text sizes of the report: headline, callout, caption and the smallest caption.
constexpr qreal kHeadline = 13;
constexpr qreal kCallout = 12;
constexpr qreal kCaption = 11;
constexpr qreal kSmallCaption = 10;

QLabel *label(const QString &content, qreal size, QWidget *parent, const QString &name = {},
    QFont::Weight weight = QFont::Normal)
{
    auto *made = new QLabel(content, parent);
    // Many of these texts come from the server. Plain text shows them character for character,
    // where QLabel's automatic detection could take something like <b> for markup.
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(true);
    made->setFont(uiFont(size, weight));
    // The name is optional because only labels that have to be found by object name need one.
    if (!name.isEmpty())
        made->setObjectName(name);
    return made;
}

void paint(QLabel *target, const QColor &color)
{
    // Starts from the label's own palette and replaces one role, so the other colours stay as they
    // were. The colour is fixed in the label from then on, unlike note(), which picks a palette
    // role.
    QPalette palette = target->palette();
    palette.setColor(QPalette::WindowText, color);
    target->setPalette(palette);
}

QLabel *note(const QString &content, QWidget *parent, const QString &name = {}, qreal size = kCaption)
{
    QLabel *made = label(content, size, parent, name);
    // Choosing a role instead of a colour lets the note follow a later palette change without
    // being built again.
    made->setForegroundRole(QPalette::PlaceholderText);
    return made;
}

// A symbol and a text in one colour, on one line.
QWidget *symbolLabel(const QString &symbol, const QString &content, const QColor &color, qreal size, QWidget *parent,
    const QString &name, QFont::Weight weight = QFont::Bold)
{
    // The row carries the given name and its label the same name with ".text" added, so
    // "SceneAgentReport.footage.headline" holds "SceneAgentReport.footage.headline.text".
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto *glyph = new QLabel(row);
    // The symbol is drawn three units larger than the text size: a caption of 11 gets a 14 by 14
    // pixmap, a callout of 12 would get 15 by 15.
    glyph->setPixmap(symbolIcon(symbol, color).pixmap(int(size + 3), int(size + 3)));
    QLabel *words = label(content, size, row, name + QStringLiteral(".text"), weight);
    paint(words, color);
    layout->addWidget(glyph, 0, Qt::AlignVCenter);
    // The stretch goes to the words, so a long text wraps in the remaining width while the symbol
    // keeps its size.
    layout->addWidget(words, 1);
    return row;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain frame line is drawn in the foreground role, so this sets the colour of the line
    // itself.
    line->setForegroundRole(QPalette::Mid);
    return line;
}

void makeSelectable(QLabel *target)
{
    target->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

// An audit finding: coral on a faint coral ground with rounded corners.
class FindingBox final : public QWidget {
public:
    FindingBox(const QString &finding, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("SceneAgentReport.finding"));
        const QColor coral = namedColor(NamedColor::appCoral);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(5);
        column->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), text("Audit finding"), coral,
            kCaption, this, QStringLiteral("SceneAgentReport.finding.title")));
        QLabel *body = label(finding, kCallout, this, QStringLiteral("SceneAgentReport.finding.text"));
        paint(body, coral);
        makeSelectable(body);
        column->addWidget(body);
    }

protected:
    // Paints only the ground; the title and the text are child widgets and are drawn on top of it.
    // Without a pen the rounded rectangle has no outline, and the alpha of 0.09 lets the window
    // colour show through.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ground = namedColor(NamedColor::appCoral);
        ground.setAlphaF(0.09);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ground);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

QPushButton *secondaryButton(const QString &title, QWidget *parent, const QString &name)
{
    // The button of the whole report. Callers give it an object name and connect it themselves.
    auto *button = new TessaryButton(ButtonKind::secondary, title, parent);
    button->setObjectName(name);
    button->setFont(uiFont(13, QFont::Medium));
    // A tight inspector gives way in its texts, never in a button's height.
    button->setSizePolicy(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    return button;
}

} // namespace

// Takes the services from the model and hands over to the other constructor, so m_report already
// exists when the connections below are made. A view built from services directly has none of
// these connections, and its owner must call the report's inputsChanged() when the inputs move.
SceneAgentReportView::SceneAgentReportView(AppModel &model, StoryboardScene scene, QWidget *parent)
    : SceneAgentReportView(SceneReportServices::of(model), std::move(scene), parent)
{
    // The account, the open storyboard and the tools decide what the report reads and quotes.
    connect(&model.openStoryboard(), &OpenStoryboard::changed, m_report, &SceneAgentReport::inputsChanged);
    connect(&model.library(), &LibraryState::changed, m_report, &SceneAgentReport::inputsChanged);
    // The lookup can give null, and then changes of the server's information do not reach the
    // report through this connection.
    if (ProviderConnections *connections = ProviderConnections::of(model))
        connect(connections, &ProviderConnections::serverInfoChanged, m_report, &SceneAgentReport::inputsChanged);
    // The share of the balance a price takes follows the balance.
    if (Credits *credits = Credits::of(model))
        connect(credits, &Credits::balanceChanged, this, &SceneAgentReportView::rebuild);
}

// The report is a child of the view and is destroyed with it. Connections that use m_report as
// their receiver therefore end at the same time.
SceneAgentReportView::SceneAgentReportView(SceneReportServices services, StoryboardScene scene, QWidget *parent)
    : QWidget(parent)
    , m_report(new SceneAgentReport(std::move(services), std::move(scene), this))
{
    setObjectName(QStringLiteral("SceneAgentReport"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A take chosen with a button also arrives here as a change, and this is the only place that
    // opens the take sheet. The content is redrawn first, so the sheet opens over the current
    // state.
    connect(m_report, &SceneAgentReport::changed, this, [this] {
        rebuild();
        syncTakeSheet();
    });
    // Gives the view its first content without waiting for a signal; no read has been started by
    // the view at this point, since that happens on showing.
    rebuild();
}

void SceneAgentReportView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored. Skipping them here and in hideEvent keeps a read or a quote running while the
    // window is merely minimized.
    if (!event->spontaneous())
        m_report->appear();
}

void SceneAgentReportView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_report->disappear();
}

void SceneAgentReportView::rebuild()
{
    // The content is small and changes as a whole with each read: it is drawn anew.
    if (m_content) {
        // The old content goes away later, from the event loop, because a rebuild can be set off
        // by a click on one of its own buttons, and deleting that button inside its signal would
        // pull it from under Qt. Hiding it at once keeps the old and new content from showing
        // together until then.
        m_content->hide();
        m_content->deleteLater();
    }
    // Set before any add function runs, since those functions and failureView() use m_content as
    // the parent of what they make.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("SceneAgentReport.content"));
    layout()->addWidget(m_content);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Taken once by value, so the preparation steps and the clip versions further down come from
    // the same snapshot.
    const AgentReportModel model = m_report->reportModel();
    // Without footage rows the divider is left out together with the block, so the column never
    // opens with a stray line. The preparation block follows the same rule.
    if (const std::optional<FootageRows> footage = m_report->footage()) {
        addFootage(column, *footage);
        column->addWidget(divider(m_content));
    }
    const PreparationSection preparation = m_report->preparationSection();
    if (preparation.visible) {
        addPreparation(column, preparation);
        column->addWidget(divider(m_content));
    }

    auto *header = new QHBoxLayout();
    header->addWidget(label(text("Prepared by agent"), kHeadline, m_content, QStringLiteral("SceneAgentReport.header"),
        QFont::DemiBold));
    header->addStretch(1);
    QPushButton *refresh = secondaryButton(text("Refresh"), m_content, QStringLiteral("SceneAgentReport.refresh"));
    // Disabled during a read because a refresh runs beside other reads instead of replacing them,
    // and repeated presses would pile them up.
    refresh->setEnabled(!m_report->loading());
    connect(refresh, &QPushButton::clicked, m_report, &SceneAgentReport::refresh);
    header->addWidget(refresh);
    column->addLayout(header);

    if (m_report->loading()) {
        auto *progress = new QProgressBar(m_content);
        progress->setObjectName(QStringLiteral("SceneAgentReport.progress"));
        // A range from 0 to 0 makes QProgressBar show a busy indicator, as the length of a read is
        // not known.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(120, 4);
        column->addWidget(progress);
    }
    // Failure and details are tested separately: when the report holds both, the message appears
    // above the details instead of replacing them.
    if (const std::optional<ReportFailure> &failure = m_report->failure())
        column->addWidget(failureView(*failure, QStringLiteral("SceneAgentReport.failure")));
    // Until there are details, the agent part and the clip versions are left out entirely. Their
    // notes about what the server did not return would otherwise appear before anything had been
    // read.
    if (m_report->details()) {
        addAgentPart(column, model);
        column->addWidget(divider(m_content));
        column->addWidget(label(text("Clip versions"), kHeadline, m_content, QStringLiteral("SceneAgentReport.takesHeader"),
            QFont::DemiBold));
        addTakes(column, model);
    }
    // Takes up the spare height, so the blocks stay together at the top in a tall window.
    column->addStretch(1);
}

// Gives one of two widgets. An ordinary failure shows its own text, selectable so it can be
// copied. A failure with the director flag shows a fixed sentence and a button that asks for the
// director picker, and its own text is not shown. Both start as children of m_content and move to
// another parent when a caller adds them to the layout of an inner block.
QWidget *SceneAgentReportView::failureView(const ReportFailure &failure, const QString &name)
{
    if (!failure.director) {
        QLabel *shown = label(failure.text, kCaption, m_content, name);
        paint(shown, namedColor(NamedColor::appCoral));
        makeSelectable(shown);
        return shown;
    }
    auto *notice = new QWidget(m_content);
    notice->setObjectName(name + QStringLiteral(".director"));
    auto *row = new QHBoxLayout(notice);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(note(text("This film has no director yet. Choose one to prepare scenes."), notice,
                       name + QStringLiteral(".director.text")),
        1, Qt::AlignVCenter);
    QPushButton *choose = secondaryButton(text("Choose director"), notice, name + QStringLiteral(".director.choose"));
    connect(choose, &QPushButton::clicked, m_report, &SceneAgentReport::requestDirector);
    row->addWidget(choose, 0, Qt::AlignVCenter);
    return notice;
}

// The parts come in a fixed order, and each optional one is skipped when the report gives no value
// for it. The wording, tones and symbols are already decided in the rows; only the layout is
// chosen here.
void SceneAgentReportView::addFootage(QVBoxLayout *column, const FootageRows &rows)
{
    auto *block = new QWidget(m_content);
    block->setObjectName(QStringLiteral("SceneAgentReport.footage"));
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto *headline = new QHBoxLayout();
    headline->addWidget(label(text("Footage check"), kHeadline, block, {}, QFont::DemiBold));
    headline->addStretch(1);
    headline->addWidget(symbolLabel(rows.headlineSymbol, rows.headline, toneColor(rows.headlineTone, this), kCaption,
        block, QStringLiteral("SceneAgentReport.footage.headline")));
    stack->addLayout(headline);
    if (rows.staleNote) {
        QLabel *stale = label(*rows.staleNote, kCaption, block, QStringLiteral("SceneAgentReport.footage.stale"));
        paint(stale, namedColor(NamedColor::appCoral));
        stack->addWidget(stale);
    }
    // Numbers the status notes from zero, so three verdicts give names ending in verdict.0,
    // verdict.1 and verdict.2.
    int index = 0;
    for (const FootageVerdictRow &verdict : rows.verdicts) {
        auto *row = new QHBoxLayout();
        row->setSpacing(6);
        auto *glyph = new QLabel(block);
        glyph->setPixmap(symbolIcon(verdict.symbol, toneColor(verdict.symbolTone, this)).pixmap(14, 14));
        row->addWidget(glyph);
        row->addWidget(label(verdict.label, kCaption, block), 1);
        row->addWidget(note(verdict.status, block, QStringLiteral("SceneAgentReport.footage.verdict.%1").arg(index++)));
        stack->addLayout(row);
    }
    if (rows.shortfall) {
        auto *row = new QHBoxLayout();
        row->setSpacing(8);
        row->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), rows.shortfall->text,
                           StoryboardPalette::amber(), kCaption, block, QStringLiteral("SceneAgentReport.footage.shortfall")),
            1);
        row->addSpacing(6);
        // The shortfall can be shown without a redo; the button exists only when the report
        // supplies a title for it.
        if (rows.shortfall->redoTitle) {
            QPushButton *redo = secondaryButton(*rows.shortfall->redoTitle, block, QStringLiteral("SceneAgentReport.footage.redo"));
            redo->setToolTip(text("Shoot this scene again. The price is confirmed before anything is charged."));
            connect(redo, &QPushButton::clicked, m_report, &SceneAgentReport::redo);
            row->addWidget(redo);
        }
        stack->addLayout(row);
    }
    if (rows.counts)
        stack->addWidget(label(*rows.counts, kCaption, block, QStringLiteral("SceneAgentReport.footage.counts")));
    if (rows.partial)
        stack->addWidget(note(*rows.partial, block, QStringLiteral("SceneAgentReport.footage.partial")));
    if (rows.cuts)
        stack->addWidget(label(*rows.cuts, kCaption, block, QStringLiteral("SceneAgentReport.footage.cuts")));
    if (rows.longestStatic)
        stack->addWidget(note(*rows.longestStatic, block, QStringLiteral("SceneAgentReport.footage.static")));
    for (const QString &problem : rows.problems)
        stack->addWidget(new FindingBox(problem, block));
    if (rows.checkedAt)
        stack->addWidget(note(*rows.checkedAt, block, QStringLiteral("SceneAgentReport.footage.checkedAt"), kSmallCaption));
    column->addWidget(block);
}

// Each part has its own condition, so several can stand together, for example a button with its
// share line and an error below. The caller has already checked that the section is visible.
void SceneAgentReportView::addPreparation(QVBoxLayout *column, const PreparationSection &section)
{
    auto *block = new QWidget(m_content);
    block->setObjectName(QStringLiteral("SceneAgentReport.preparation"));
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addWidget(label(text("Prepare for shooting"), kHeadline, block, {}, QFont::DemiBold));
    if (section.unsupportedNote)
        stack->addWidget(note(*section.unsupportedNote, block, QStringLiteral("SceneAgentReport.preparation.unsupported")));
    if (section.progress) {
        auto *row = new QHBoxLayout();
        auto *progress = new QProgressBar(block);
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(60, 4);
        row->addWidget(progress);
        row->addWidget(note(*section.progress, block, QStringLiteral("SceneAgentReport.preparation.progress")), 1);
        stack->addLayout(row);
    }
    if (section.startedLabel) {
        stack->addWidget(symbolLabel(QStringLiteral("clock"), *section.startedLabel, namedColor(NamedColor::appMint),
            kCaption, block, QStringLiteral("SceneAgentReport.preparation.started"), QFont::Normal));
    }
    if (section.button) {
        QPushButton *prepare = secondaryButton(section.button->label, block, QStringLiteral("SceneAgentReport.preparation.prepare"));
        // The section can offer the button and still disable it, which keeps the price label in
        // view.
        prepare->setEnabled(section.button->enabled);
        // Goes to the view's confirmPreparation(), not to the report's function of the same name,
        // so a new start passes through the dialog before it is sent.
        connect(prepare, &QPushButton::clicked, this, &SceneAgentReportView::confirmPreparation);
        stack->addWidget(prepare, 0, Qt::AlignLeft);
    }
    if (section.shareLine)
        stack->addWidget(note(*section.shareLine, block, QStringLiteral("SceneAgentReport.preparation.share")));
    if (section.error)
        stack->addWidget(failureView(*section.error, QStringLiteral("SceneAgentReport.preparation.error")));
    column->addWidget(block);
}

void SceneAgentReportView::addAgentPart(QVBoxLayout *column, const AgentReportModel &model)
{
    // Leaves only this part early; rebuild() goes on to the clip versions, which do not depend on
    // a preparation.
    if (!model.hasPreparation) {
        column->addWidget(note(text("No preparation report was returned for this scene."), m_content,
            QStringLiteral("SceneAgentReport.noPreparation")));
        return;
    }
    if (model.preparationError)
        column->addWidget(new FindingBox(*model.preparationError, m_content));
    // Rows are named by their place in the list, and the inner labels extend that name: the first
    // step is SceneAgentReport.step.0 with its body in SceneAgentReport.step.0.text.
    int index = 0;
    for (const AgentReportStep &step : model.steps) {
        auto *row = new QWidget(m_content);
        row->setObjectName(QStringLiteral("SceneAgentReport.step.%1").arg(index++));
        auto *stack = new QVBoxLayout(row);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(5);
        auto *line = new QHBoxLayout();
        QLabel *name = label(agentStepTitle(step.name), kCaption, row, row->objectName() + QStringLiteral(".name"));
        paint(name, namedColor(NamedColor::appCoral));
        line->addWidget(name);
        line->addStretch(1);
        line->addWidget(note(checkedAtText(step.at, m_report->language()), row));
        stack->addLayout(line);
        QLabel *body = label(step.text, kCallout, row, row->objectName() + QStringLiteral(".text"));
        makeSelectable(body);
        stack->addWidget(body);
        for (const QString &finding : step.findings)
            stack->addWidget(new FindingBox(finding, row));
        column->addWidget(row);
    }
    if (model.earlierStepsHidden) {
        column->addWidget(note(text("Earlier preparation steps were omitted by the server."), m_content,
            QStringLiteral("SceneAgentReport.earlierStepsHidden")));
    }
}

void SceneAgentReportView::addTakes(QVBoxLayout *column, const AgentReportModel &model)
{
    // A missing list and an empty list differ here: the first gets this note, the second leaves
    // the header with nothing beneath it.
    if (!model.takes) {
        column->addWidget(note(text("The server has not returned clip versions."), m_content,
            QStringLiteral("SceneAgentReport.noTakes")));
        return;
    }
    int index = 0;
    for (const AgentReportTake &take : *model.takes) {
        // Counts each entry, including those without a URL that draw no row. If the second of
        // three entries has none, the rows are named take.0 and take.2.
        const int position = index++;
        if (take.url) {
            auto *row = new QWidget(m_content);
            row->setObjectName(QStringLiteral("SceneAgentReport.take.%1").arg(position));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto *stack = new QVBoxLayout();
            stack->setSpacing(2);
            stack->addWidget(label(checkedAtText(take.createdAt, m_report->language()), kCaption, row));
            if (take.current) {
                stack->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), text("In film"),
                    namedColor(NamedColor::appMint), kCaption, row, row->objectName() + QStringLiteral(".current"),
                    QFont::Normal));
            }
            line->addLayout(stack);
            line->addStretch(1);
            QPushButton *use = secondaryButton(text("Use this take · free"), row, row->objectName() + QStringLiteral(".use"));
            // The take already in the film keeps its button, disabled, so the rows line up and the
            // same take cannot be chosen again.
            use->setEnabled(!take.current);
            // Copied because the take belongs to the model that rebuild() holds as a local, which
            // is gone long before the button is clicked.
            const QString url = *take.url;
            connect(use, &QPushButton::clicked, m_report, [report = m_report, url] { report->chooseTake(url); });
            line->addWidget(use, 0, Qt::AlignVCenter);
            column->addWidget(row);
        }
        // Independent of the URL test above: an entry can carry a row, this marker, or both.
        if (take.olderTakesHidden) {
            column->addWidget(note(text("Older takes were omitted by the server."), m_content,
                QStringLiteral("SceneAgentReport.olderTakesHidden")));
        }
    }
}

// Runs on a press of the prepare button and ends in one of three ways: nothing without a quote or
// while a confirmation is already recorded, an immediate start when the preparation is held, or a
// dialog whose accept button starts it.
void SceneAgentReportView::confirmPreparation()
{
    const std::optional<ScenePreparation::Quote> quote = m_report->preparation().quote();
    if (!quote || m_confirmation)
        return;
    // Check again: the held start goes as it was sent, nothing is asked or charged anew.
    if (m_report->preparation().held()) {
        m_report->confirmPreparation(quote->credits);
        return;
    }
    const PreparationConfirmation texts = preparationConfirmation(*quote, m_report->language());
    // The parent is the view and not m_content, so a rebuild while the question is open does not
    // take the dialog with it.
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("SceneAgentReport.confirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Blocks only the window the view is in, and open() returns at once, so the answer arrives
    // through the signal connected below.
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(texts.title);
    box->setText(texts.title);
    box->setInformativeText(texts.message);
    QPushButton *confirm = box->addButton(texts.confirmTitle, QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("SceneAgentReport.confirmation.prepare"));
    QPushButton *cancel = box->addButton(text("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("SceneAgentReport.confirmation.cancel"));
    // Makes the Escape key count as Cancel, which starts nothing.
    box->setEscapeButton(cancel);
    // The start carries the credits of the quote this dialog presents, as the quote gave them.
    const double credits = quote->credits;
    // The signal comes for either button, so the clicked one is compared with the confirm button.
    // The credits are captured by value: if a quote of 12 is on show and a newer one of 15 arrives
    // before the answer, the start still carries 12.
    connect(box, &QMessageBox::buttonClicked, m_report, [report = m_report, confirm, credits](QAbstractButton *clicked) {
        if (clicked == confirm)
            report->confirmPreparation(credits);
    });
    m_confirmation = box;
    box->open();
}

// Called after each change of the report, so it must be harmless to repeat: it returns when no
// take is chosen or when a sheet is already recorded.
void SceneAgentReportView::syncTakeSheet()
{
    const std::optional<QString> &take = m_report->selectedTake();
    if (!take || m_takeSheet)
        return;
    const StoryboardScene scene = m_report->scene();
    // The factory may be unset, or may return null when it cannot build the content. Both cases
    // fall through to the placeholder, so the dialog always has something to show.
    QWidget *content = m_takeSheetFactory ? m_takeSheetFactory(scene, *take, nullptr) : nullptr;
    if (!content)
        content = makeProductionSheetPlaceholder(text("Take"), nullptr, nullptr);
    auto *sheet = new SheetDialog(window(), content);
    sheet->setObjectName(QStringLiteral("SceneAgentReport.takeSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Recorded before the sheet opens, so a change of the report that arrives from then on finds
    // it and does not open a second one.
    m_takeSheet = sheet;
    // Any close of the sheet reads the report again, so a take chosen there shows as the one in the film.
    connect(sheet, &QDialog::finished, m_report, &SceneAgentReport::takeSheetClosed);
    sheet->open();
}

// Builds the report in a scroll area under a title and a close button, for use inside a dialog or
// as a plain widget. The report's work starts when the view inside is shown, not when this
// function runs.
QWidget *makePreparationLogSheet(AppModel &model, const StoryboardScene &scene, QWidget *parent)
{
    auto *sheet = new QWidget(parent);
    sheet->setObjectName(QStringLiteral("PreparationLogSheet"));
    sheet->setWindowTitle(text("Preparation log"));
    sheet->resize(560, 640);
    sheet->setMinimumSize(480, 420);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    auto *header = new QHBoxLayout();
    header->addWidget(label(text("Preparation log"), 18, sheet, QStringLiteral("PreparationLogSheet.title"), QFont::DemiBold));
    header->addStretch(1);
    QPushButton *close = secondaryButton(text("Close"), sheet, QStringLiteral("PreparationLogSheet.close"));
    // The dialog is looked up at the click, because the sheet may be placed in one only after it
    // is built. When the surrounding window is not a dialog, the button does nothing.
    QObject::connect(close, &QPushButton::clicked, sheet, [sheet] {
        if (auto *dialog = qobject_cast<QDialog *>(sheet->window()))
            dialog->reject();
    });
    header->addWidget(close);
    layout->addLayout(header);
    auto *scroll = makeVerticalScrollArea(sheet);
    auto *report = new SceneAgentReportView(model, scene, scroll);
    // "Use this take · free" opens the take sheet for the take.
    report->setTakeSheetFactory([held = QPointer<AppModel>(&model)](const StoryboardScene &scene, const QString &takeURL,
                                    QWidget *parent) -> QWidget * {
        // With the model gone this gives null, and syncTakeSheet() then shows its placeholder.
        return held ? makeSceneTakeActionSheet(*held, scene, takeURL, parent) : nullptr;
    });
    scroll->setWidget(report);
    layout->addWidget(scroll, 1);
    // The open storyboard's newer values of the scene (a new clip, a new place) reach the report.
    const QString id = scene.id;
    // The view's constructor connected the same signal to inputsChanged() earlier, and Qt calls
    // slots in the order of connection, so that runs before the new scene is set. The connection
    // ends with the report view.
    QObject::connect(&model.openStoryboard(), &OpenStoryboard::changed, report, [report, held = QPointer<AppModel>(&model), id] {
        if (!held)
            return;
        for (const StoryboardScene &each : held->openStoryboard().storyboardScenes()) {
            // Scenes are matched by id because their place and clip can change. When no scene has
            // the id any more, the report keeps the last value it was given.
            if (each.id == id) {
                report->setScene(each);
                return;
            }
        }
    });
    return sheet;
}

} // namespace tessary
