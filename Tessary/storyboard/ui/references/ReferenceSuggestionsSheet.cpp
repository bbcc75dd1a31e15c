/*
 * Builds the widget in which reference proposals are requested, ticked and handed on for drawing,
 * and keeps it in step with the state. build() creates the fixed parts once, retranslate() writes
 * their texts, and sync() copies the state into the widgets, with rebuildRows() replacing the list
 * when the proposals differ. Input takes the other way: the buttons, the brief and the ticks call
 * ReferenceSuggestionsState, whose changed() signal leads back to sync(). m_rows, m_ticks and
 * m_openers follow the order of the proposals, so rebuildRows() has to run before they are
 * addressed by index.
 */
#include "Tessary/storyboard/ui/references/ReferenceSuggestionsSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"
#include "Tessary/storyboard/ui/references/ReferenceSuggestionRules.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace tessary {

namespace {

// The tallest the list of proposals grows.
constexpr int kListHeight = 280;

QString text(const char *english)
{
    return applicationText(QString::fromUtf8(english), AppLanguage::current());
}

QLabel *plainLabel(QWidget *parent, const QFont &font, bool wrap = true)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setWordWrap(wrap);
    // Names, prompts and errors shown in these labels are data, so any markup in them appears as
    // typed instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Completes the model's services with the calls that depend on the opener and the batch, then
// delegates, so the widgets already exist when the connections below are made. The lambda runs at
// once, while the arguments are evaluated, which is why it may take startBatch and openSlot by
// reference and move from them.
ReferenceSuggestionsSheet::ReferenceSuggestionsSheet(AppModel &model, QString projectID,
    std::optional<GenerationSourceOption> source,
    std::function<void(std::vector<StoryboardReferenceSlot>, GenerationSourceOption)> startBatch,
    std::function<void(StoryboardReferenceSlot)> openSlot, ReferenceSlotsBatch *batch, QWidget *parent)
    : ReferenceSuggestionsSheet(std::move(projectID), std::move(source),
          [&model, &startBatch, &openSlot, batch] {
              ReferenceSuggestionServices services = ReferenceSuggestionServices::of(model);
              services.startBatch = std::move(startBatch);
              services.openSlot = std::move(openSlot);
              // The sheet does not own the batch. Once the batch is destroyed the guarded pointer
              // turns null, and the lambdas report not busy and no held draws.
              const QPointer<ReferenceSlotsBatch> held(batch);
              services.batchBusy = [held] { return held && held->busy(); };
              services.heldDraws = [held] { return held ? held->heldDraws() : QStringList(); };
              services.checkHeld = [held] {
                  // The batch goes in as a coroutine parameter, not a capture: a parameter is
                  // copied into the coroutine's frame, so it stays valid while checkAgain() is
                  // suspended, whatever happens to the temporary lambda.
                  [](QPointer<ReferenceSlotsBatch> batch) -> QCoro::Task<> {
                      if (batch)
                          co_await batch->checkAgain();
                  }(held);
              };
              return services;
          }(),
          parent)
{
    // The row buttons wait while the batch draws, and read Check again over a held draw (found before any pricing).
    if (batch) {
        connect(batch, &ReferenceSlotsBatch::changed, this, &ReferenceSuggestionsSheet::sync);
        [](QPointer<ReferenceSlotsBatch> held) -> QCoro::Task<> {
            if (held)
                co_await held->findHeld();
        }(batch);
    }
    if (StoryboardProjects *projects = StoryboardProjects::of(model)) {
        // A reload of the board: new proposals arrive ticked.
        connect(projects, &StoryboardProjects::openStoryboardChanged, this, [this] {
            // proposalsChanged() stays silent when the ids and their order are unchanged, so
            // sync() is also called directly; after a real change it simply runs twice.
            m_state->proposalsChanged();
            sync();
        });
    }
}

// The state is created first because the handlers connected in build() call it. build() comes
// before retranslate(), which writes into the widgets and ends with the first sync().
ReferenceSuggestionsSheet::ReferenceSuggestionsSheet(QString projectID, std::optional<GenerationSourceOption> source,
    ReferenceSuggestionServices services, QWidget *parent)
    : QWidget(parent)
    , m_state(new ReferenceSuggestionsState(std::move(projectID), std::move(source), std::move(services), this))
{
    setObjectName(QStringLiteral("referenceSuggestionsSheet"));
    setFixedWidth(kWidth);
    build();
    connect(m_state, &ReferenceSuggestionsState::changed, this, &ReferenceSuggestionsSheet::sync);
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this,
        &ReferenceSuggestionsSheet::retranslate);
    retranslate();
}

void ReferenceSuggestionsSheet::build()
{
    const ColorScheme colors = currentColorScheme();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto *header = new QHBoxLayout;
    m_title = plainLabel(this, uiFont(20, QFont::DemiBold), false);
    header->addWidget(m_title);
    header->addStretch(1);
    m_close = new TessaryButton(ButtonKind::compactIcon, this);
    m_close->setObjectName(QStringLiteral("referenceSuggestionsClose"));
    m_close->setIcon(symbolIcon(QStringLiteral("xmark")));
    connect(m_close, &QPushButton::clicked, this, &ReferenceSuggestionsSheet::dismissRequested);
    header->addWidget(m_close);
    layout->addLayout(header);

    m_intro = plainLabel(this, uiFont(13));
    setTextColor(m_intro, secondaryColor(colors));
    layout->addWidget(m_intro);

    m_brief = new QLineEdit(this);
    m_brief->setObjectName(QStringLiteral("referenceSuggestionsBrief"));
    m_brief->setFont(uiFont(13));
    // Each edit is only stored, with no changed() signal, so typing does not refresh the sheet;
    // analyze() reads the brief when it puts the request together.
    connect(m_brief, &QLineEdit::textChanged, this, [this](const QString &brief) { m_state->setBrief(brief); });
    layout->addWidget(m_brief);

    auto *analyzeRow = new QHBoxLayout;
    analyzeRow->setSpacing(6);
    m_analyze = new TessaryButton(ButtonKind::secondary, this);
    m_analyze->setObjectName(QStringLiteral("referenceSuggestionsAnalyze"));
    m_analyze->setIcon(symbolIcon(QStringLiteral("sparkles")));
    m_analyze->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_analyze, &QPushButton::clicked, this, [this] { m_state->analyze(); });
    m_analyzing = new SpinnerView([] { return secondaryColor(currentColorScheme()); }, 0, this);
    m_analyzing->setFixedSize(MiniSpinner::kSide, MiniSpinner::kSide);
    analyzeRow->addWidget(m_analyzing);
    analyzeRow->addWidget(m_analyze, 1);
    layout->addLayout(analyzeRow);

    m_error = plainLabel(this, uiFont(11));
    m_error->setObjectName(QStringLiteral("referenceSuggestionsError"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(m_error, namedColor(NamedColor::appCoral));
    layout->addWidget(m_error);
    m_note = plainLabel(this, uiFont(12));
    m_note->setObjectName(QStringLiteral("referenceSuggestionsNote"));
    setTextColor(m_note, secondaryColor(colors));
    layout->addWidget(m_note);

    m_waitingRow = new QWidget(this);
    m_waitingRow->setObjectName(QStringLiteral("referenceSuggestionsWaiting"));
    auto *waiting = new QHBoxLayout(m_waitingRow);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(8);
    auto *spinner = new SpinnerView([] { return secondaryColor(currentColorScheme()); }, 0, m_waitingRow);
    spinner->setFixedSize(16, 16);
    waiting->addWidget(spinner);
    m_waitingText = plainLabel(m_waitingRow, uiFont(12));
    setTextColor(m_waitingText, secondaryColor(colors));
    waiting->addWidget(m_waitingText, 1);
    layout->addWidget(m_waitingRow);

    m_proposals = new QWidget(this);
    auto *proposals = new QVBoxLayout(m_proposals);
    proposals->setContentsMargins(0, 0, 0, 0);
    proposals->setSpacing(10);
    m_heading = plainLabel(m_proposals, uiFont(15, QFont::DemiBold), false);
    proposals->addWidget(m_heading);
    m_scroll = new QScrollArea(m_proposals);
    m_scroll->setObjectName(QStringLiteral("referenceSuggestionsList"));
    scrollWithContent(*m_scroll);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(m_scroll);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    // The stretch stays last: rebuildRows() inserts its rows at positions 0, 1, 2 and so on, ahead
    // of it, so a short list keeps to the top.
    m_list->addStretch(1);
    m_scroll->setWidget(content);
    // QScrollArea::setWidget() switches the content's background filling on, so it is switched off
    // only afterwards; the card colour drawn in paintEvent() can then show behind the rows.
    content->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    proposals->addWidget(m_scroll);
    auto *bottom = new QHBoxLayout;
    m_selectAll = new TessaryButton(ButtonKind::quiet, m_proposals);
    m_selectAll->setObjectName(QStringLiteral("referenceSuggestionsSelectAll"));
    connect(m_selectAll, &QPushButton::clicked, this, [this] { m_state->toggleAll(); });
    bottom->addWidget(m_selectAll);
    bottom->addStretch(1);
    m_generate = new TessaryButton(ButtonKind::primary, m_proposals);
    m_generate->setObjectName(QStringLiteral("referenceSuggestionsGenerate"));
    // The sheet asks to be closed only after proposals were handed over; with no source, no batch
    // call or no ticked proposal left on the board it stays open.
    connect(m_generate, &QPushButton::clicked, this, [this] {
        if (m_state->generate())
            Q_EMIT dismissRequested();
    });
    bottom->addWidget(m_generate);
    proposals->addLayout(bottom);
    layout->addWidget(m_proposals);
    layout->addStretch(1);
}

void ReferenceSuggestionsSheet::retranslate()
{
    m_title->setText(text("Suggest references"));
    m_close->setToolTip(text("Close"));
    m_close->setAccessibleName(text("Close"));
    m_intro->setText(text("The director reads the scenes and proposes the characters, places and props worth a "
                          "reference picture. The analysis is free; drawing each reference shows its price."));
    m_brief->setPlaceholderText(text("What should the references focus on? (optional)"));
    m_brief->setAccessibleName(text("What should the references focus on? (optional)"));
    m_analyze->setText(text("Analyze scenes · free"));
    m_waitingText->setText(text("Analyzing the scenes… the proposals appear here."));
    m_heading->setText(text("Proposed references"));
    m_generate->setToolTip(text("Each picture's price is shown and confirmed before it is drawn."));
    // With the remembered ids gone, rebuildRows() no longer takes a filled list for unchanged and
    // creates its rows again.
    m_shownIDs.clear();
    sync();
}

// Compares the ids in order, so an added, removed or moved proposal rebuilds the whole list. New
// ticks and buttons are still unfinished when this returns: sync() then sets the checks, the
// button texts and whether they are enabled.
void ReferenceSuggestionsSheet::rebuildRows()
{
    const std::vector<StoryboardReferenceSlot> proposals = m_state->proposals();
    QStringList ids;
    for (const StoryboardReferenceSlot &slot : proposals)
        ids << slot.id();
    // A toggled tick comes back here through setChosen(), changed() and sync(). Leaving while the
    // ids are the same keeps that checkbox alive while it is still sending its signal.
    if (ids == m_shownIDs && !m_rows.empty())
        return;
    m_shownIDs = ids;
    for (QWidget *row : m_rows)
        delete row;
    // Deleting a row also deletes its checkbox and button, so all three lists are emptied
    // together; otherwise sync() would follow dangling pointers.
    m_rows.clear();
    m_ticks.clear();
    m_openers.clear();
    const ColorScheme colors = currentColorScheme();
    int place = 0;
    for (const StoryboardReferenceSlot &slot : proposals) {
        auto *row = new QWidget(m_scroll->widget());
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *tick = new QCheckBox(row);
        tick->setObjectName(QStringLiteral("referenceSuggestionsTick"));
        tick->setAccessibleName(slot.name);
        line->addWidget(tick, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *name = plainLabel(row, uiFont(13, QFont::DemiBold));
        name->setText(slot.name);
        texts->addWidget(name);
        QLabel *prompt = plainLabel(row, uiFont(11));
        prompt->setText(slot.prompt);
        // Room for two lines plus one pixel: at a line spacing of 14 px the limit is 29 px, and
        // the rest of a longer prompt is cut off.
        prompt->setMaximumHeight(QFontMetrics(prompt->font()).lineSpacing() * 2 + 1);
        setTextColor(prompt, secondaryColor(colors));
        texts->addWidget(prompt);
        line->addLayout(texts, 1);
        // The test does not depend on the proposal, so either each row gets a button or none does.
        // sync() relies on this when it uses one index for both m_openers and the proposals.
        if (m_state->services().openSlot || m_state->services().checkHeld) {
            auto *open = new TessaryButton(ButtonKind::secondary, row);
            open->setObjectName(QStringLiteral("referenceSuggestionsOpen"));
            open->setProperty("proposal", slot.id());
            // The proposal is captured by value, since the vector it comes from ends with this
            // method.
            connect(open, &QPushButton::clicked, this, [this, slot] {
                const ReferenceSuggestionServices &services = m_state->services();
                // Asked again at the click, because the button's enabled state dates from the last
                // sync() and the batch may have started since.
                if (services.batchBusy && services.batchBusy())
                    return;
                // A draw sent before whose answer was lost: that call is checked, nothing priced or asked.
                if (services.heldDraws && services.checkHeld
                    && services.heldDraws().contains(referenceReceiptKey(slot.id()))) {
                    services.checkHeld();
                    return;
                }
                if (services.openSlot)
                    services.openSlot(slot);
            });
            line->addWidget(open, 0, Qt::AlignTop);
            m_openers.push_back(open);
        }
        const QString id = slot.id();
        connect(tick, &QCheckBox::toggled, this, [this, id](bool on) { m_state->setChosen(id, on); });
        m_list->insertWidget(place++, row);
        m_rows.push_back(row);
        m_ticks.push_back(tick);
    }
    // The list as tall as its rows, up to 280 px; more scroll. (New rows are not shown yet: the layout would count
    // them as nothing.)
    int height = 0;
    // The gap is added before each row except the first: three rows of 60 px with 8 px spacing
    // give 60 + 68 + 68 = 196 px, while five give 332 px and are held to 280.
    for (QWidget *row : m_rows)
        height += row->sizeHint().height() + (height > 0 ? m_list->spacing() : 0);
    m_scroll->setFixedHeight(std::min(kListHeight, height));
}

// Writes the whole state into the widgets, whichever part changed, so any signal can be connected
// to it and repeated calls do no harm to the choice.
void ReferenceSuggestionsSheet::sync()
{
    const SceneFreeAction *analysis = m_state->analysis();
    const bool busy = analysis && analysis->busy();
    m_analyze->setEnabled(m_state->canAnalyze());
    m_analyzing->setVisible(busy);
    m_analyze->setIcon(busy ? QIcon() : symbolIcon(QStringLiteral("sparkles")));
    const std::optional<QString> error = analysis ? analysis->error() : std::nullopt;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_note->setText(m_state->note().value_or(QString()));
    m_note->setVisible(m_state->note().has_value());
    m_waitingRow->setVisible(m_state->waiting() && m_state->newProposals().empty());

    rebuildRows();
    const std::vector<StoryboardReferenceSlot> proposals = m_state->proposals();
    m_proposals->setVisible(!proposals.empty());
    for (std::size_t index = 0; index < m_ticks.size() && index < proposals.size(); ++index) {
        // Blocked so that writing a stored choice into the checkbox is not reported to setChosen()
        // as a press by the person.
        const QSignalBlocker quiet(m_ticks[index]);
        m_ticks[index]->setChecked(m_state->chosen().contains(proposals[index].id()));
    }
    m_selectAll->setText(allProposalsChosen(m_state->chosen(), proposals) ? text("Select none") : text("Select all"));
    // Counts only ticked proposals that are still on the board. Without an image source the count
    // can read 2 while the button below stays disabled.
    const qsizetype count = qsizetype(chosenProposals(m_state->chosen(), proposals).size());
    m_generate->setText(mcp::fillFormat(text("Generate (%lld)"), {QString::number(count)}));
    m_generate->setEnabled(m_state->canGenerate());
    const ReferenceSuggestionServices &services = m_state->services();
    const bool drawing = services.batchBusy && services.batchBusy();
    // Fetched once for all rows. The entries are receipt keys, not proposal ids, so each id goes
    // through referenceReceiptKey() before the lookup.
    const QStringList held = services.heldDraws ? services.heldDraws() : QStringList();
    for (std::size_t index = 0; index < m_openers.size() && index < proposals.size(); ++index) {
        TessaryButton *open = m_openers[index];
        const StoryboardReferenceSlot &slot = proposals[index];
        const bool checks = services.checkHeld && held.contains(referenceReceiptKey(slot.id()));
        const QString title = checks ? text("Check again") : text("Draw or upload…");
        open->setText(title);
        open->setAccessibleName(title + QStringLiteral(" ") + slot.name);
        open->setToolTip(checks ? paidCallLostText()
                                : text("Draw this reference from its own prompt at its price, or upload a picture for it."));
        // Without an opener a row has only a held draw's Check again to offer.
        open->setVisible(checks || services.openSlot);
        open->setEnabled(!drawing);
    }
    // Showing, hiding or rebuilding parts changes the height needed; the width stays at kWidth.
    adjustSize();
}

void ReferenceSuggestionsSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), namedColor(NamedColor::appCard));
}

} // namespace tessary
