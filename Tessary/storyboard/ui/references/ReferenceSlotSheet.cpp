/*
 * Shows one proposed reference slot as a form and keeps its widgets in step with a
 * ReferenceSlotState, which holds the prompt, the error and what is allowed. Edits go into the
 * state at once, while the paid draw button is replaced only after a pause in typing or when the
 * project's image model or engines change. State changes come back through sync(), which sets
 * visibility and enabled flags. The draw button may be absent, so code that uses it tests for
 * null. A started draw, a successful upload and Cancel all end in dismissRequested; the sheet does
 * not close itself.
 */
#include "Tessary/storyboard/ui/references/ReferenceSlotSheet.h"

#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/ui/SentTextField.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>

namespace tessary {

namespace {

// A prompt change is priced again once typing pauses this long.
constexpr int kRequoteDelayMs = 600;

QString text(const char *english)
{
    // The language is read at each call, so calling this again after a language change gives the
    // new wording.
    return applicationText(QString::fromUtf8(english), AppLanguage::current());
}

QLabel *plainLabel(QWidget *parent, const QFont &font)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setWordWrap(true);
    // Names and errors are shown literally; by default a QLabel would render text that looks like
    // HTML as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Delegates with the services taken from the model; the other constructor lets the caller supply
// them.
ReferenceSlotSheet::ReferenceSlotSheet(AppModel &model, StoryboardReferenceSlot slot, QString projectID, QWidget *parent)
    : ReferenceSlotSheet(model, std::move(slot), std::move(projectID), ReferenceSlotServices::of(model), parent)
{
}

ReferenceSlotSheet::ReferenceSlotSheet(AppModel &model, StoryboardReferenceSlot slot, QString projectID,
    ReferenceSlotServices services, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(new ReferenceSlotState(std::move(slot), std::move(projectID), std::move(services), this))
{
    setObjectName(QStringLiteral("referenceSlotSheet"));
    setFixedWidth(kWidth);
    // Single shot, so one pause leads to one rebuild instead of one every interval.
    m_requote.setSingleShot(true);
    m_requote.setInterval(kRequoteDelayMs);
    // A new prompt is a new request: a new draw button, priced anew (a held draw of the slot stays held).
    connect(&m_requote, &QTimer::timeout, this, &ReferenceSlotSheet::rebuildDrawButton);
    // The widgets must exist before the connections below, because sync(), follow and
    // retranslate() use them without a null test.
    build();
    connect(m_state, &ReferenceSlotState::changed, this, &ReferenceSlotSheet::sync);
    // Without a production object the model label keeps the text that build() gave it.
    if (StoryboardProduction *production = StoryboardProduction::of(model)) {
        const auto follow = [this] {
            m_source->setText(m_state->imageModel() ? m_state->imageModel()->label : QString());
            m_source->setVisible(m_state->imageModel().has_value());
            rebuildDrawButton();
        };
        connect(production, &StoryboardProduction::projectImageEnginesChanged, this, follow);
        connect(production, &StoryboardProduction::projectImageProviderChanged, this, follow);
    }
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &ReferenceSlotSheet::retranslate);
    // Gives Upload, Cancel and the missing-tool line their first texts, and ends in sync(), which
    // build() does not reach when the starting prompt is over its limit.
    retranslate();
}

TessaryButton *ReferenceSlotSheet::generateButton() const
{
    // Null while there is no draw button, as with a prompt over its limit.
    return m_draw ? m_draw->button() : nullptr;
}

void ReferenceSlotSheet::build()
{
    const ColorScheme colors = Appearance::instance().colorScheme();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);

    m_name = plainLabel(this, uiFont(20, QFont::DemiBold));
    m_name->setText(m_state->slot().name);
    setWindowTitle(m_name->text());
    layout->addWidget(m_name);
    m_kind = plainLabel(this, uiFont(11));
    m_kind->setText(m_state->slot().assetType);
    setTextColor(m_kind, secondaryColor(colors));
    layout->addWidget(m_kind);

    // Held to the program's limit of a prompt, with Create's count and sentence: a longer one is never priced or drawn.
    auto *prompt = new SentTextField(kMaxPromptLength, this);
    m_prompt = prompt;
    m_prompt->setObjectName(QStringLiteral("referenceSlotPrompt"));
    m_prompt->setAccessibleName(text("Prompt"));
    m_prompt->setFont(uiFont(13));
    m_prompt->setFixedHeight(150);
    // Set before textChanged is connected, so filling in the starting prompt neither writes to the
    // state nor starts the timer.
    m_prompt->setPlainText(m_state->prompt());
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        m_state->setPrompt(m_prompt->toPlainText());
        // Each edit restarts the countdown: with edits at 0, 300 and 500 ms the rebuild comes at
        // about 1100 ms.
        m_requote.start();
    });
    layout->addWidget(m_prompt);
    m_promptCount = new SentTextCount(prompt, kMaxPromptLength,
        [](const QString &english) { return applicationText(english, AppLanguage::current()); },
        QStringLiteral("The prompt is too long: %1 of %2 characters."), this);
    layout->addWidget(m_promptCount);

    m_source = plainLabel(this, uiFont(12));
    setTextColor(m_source, secondaryColor(colors));
    m_source->setText(m_state->imageModel() ? m_state->imageModel()->label : QString());
    m_source->setVisible(m_state->imageModel().has_value());
    layout->addWidget(m_source);
    m_error = plainLabel(this, uiFont(11));
    m_error->setObjectName(QStringLiteral("referenceSlotError"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(m_error, namedColor(NamedColor::appCoral));
    layout->addWidget(m_error);
    m_noTool = plainLabel(this, uiFont(12));
    setTextColor(m_noTool, secondaryColor(colors));
    layout->addWidget(m_noTool);

    m_buttons = new QHBoxLayout;
    m_upload = new TessaryButton(ButtonKind::secondary, this);
    m_upload->setObjectName(QStringLiteral("referenceSlotUpload"));
    m_upload->setIcon(symbolIcon(QStringLiteral("square.and.arrow.up")));
    connect(m_upload, &QPushButton::clicked, this, [this] {
        const QPointer<ReferenceSlotSheet> self(this);
        // The pointer is passed as a parameter, not captured: a coroutine copies its parameters
        // into its frame, while the captures of this temporary lambda would be gone once the click
        // handler returns.
        [](QPointer<ReferenceSlotSheet> sheet) -> QCoro::Task<> {
            const bool filled = co_await sheet->m_state->upload();
            // The sheet may have been destroyed during the upload, so the pointer is tested again
            // before use. When upload() yields false the sheet stays open.
            if (sheet && filled)
                Q_EMIT sheet->dismissRequested();
        }(self);
    });
    m_buttons->addWidget(m_upload, 0, Qt::AlignTop);
    m_buttons->addStretch(1);
    m_cancel = new TessaryButton(ButtonKind::secondary, this);
    m_cancel->setObjectName(QStringLiteral("referenceSlotCancel"));
    connect(m_cancel, &QPushButton::clicked, this, &ReferenceSlotSheet::dismissRequested);
    m_buttons->addWidget(m_cancel, 0, Qt::AlignTop);
    layout->addLayout(m_buttons);
    // Comes last because it appends to m_buttons and calls sync(), which touches the labels and
    // the upload button created above.
    rebuildDrawButton();
}

void ReferenceSlotSheet::rebuildDrawButton()
{
    if (!m_model)
        return;
    const JSONValue::Object parameters = m_state->drawParameters();
    // Unchanged parameters keep the present button along with whatever it is showing, so typing a
    // letter and removing it within the pause changes nothing. The test of m_draw matters too:
    // without a button one is built even if the parameters match.
    if (m_draw && parameters == m_drawnWith)
        return;
    // Deleting the widget also takes it out of the row. The pointer is cleared at once because the
    // over-limit path returns without making a new button.
    delete m_draw;
    m_draw = nullptr;
    // A prompt over its limit is not priced: the count under it says why.
    if (!SentTextLimit::of(m_state->prompt()).holds()) {
        m_drawnWith = {};
        return;
    }
    // Remembered for the comparison above; it has to match what the new button receives.
    m_drawnWith = parameters;
    // The board's own road of a reference draw: the card's, the inspector's and the batch's request and key.
    PaidProductionButton::Setup setup;
    setup.title = text("Generate");
    setup.symbol = QStringLiteral("sparkles");
    setup.action = QStringLiteral("generate_reference");
    setup.parameters = parameters;
    setup.target = m_state->drawTarget();
    setup.storyboardID = m_state->projectID();
    setup.explanation = text("Draws this reference with the chosen model.");
    setup.priceOnButton = true;
    // The callback is handed to the button and may run later, so it holds a guarded pointer and
    // does nothing once the sheet is gone.
    const QPointer<ReferenceSlotSheet> self(this);
    setup.onStarted = [self] {
        if (self)
            Q_EMIT self->dismissRequested();
    };
    m_draw = new PaidProductionButton(*m_model, std::move(setup), this);
    m_draw->setObjectName(QStringLiteral("referenceSlotGenerate"));
    // Added at the end, so a replacement takes the same place, right of Cancel.
    m_buttons->addWidget(m_draw, 0, Qt::AlignTop);
    // A new button knows nothing of the state yet; this applies canDraw() to it.
    sync();
}

void ReferenceSlotSheet::retranslate()
{
    m_upload->setText(text("Upload"));
    m_cancel->setText(text("Cancel"));
    m_noTool->setText(text("This server cannot fill a proposed reference slot yet."));
    // Also runs sync(), so the error line is read from the state again.
    sync();
}

void ReferenceSlotSheet::sync()
{
    m_error->setText(m_state->error().value_or(QString()));
    m_error->setVisible(m_state->error().has_value());
    m_noTool->setVisible(!m_state->canFillSlots());
    m_upload->setEnabled(m_state->canUpload());
    // There may be no button here, since a prompt over its limit removes it.
    if (m_draw)
        m_draw->setEnabled(m_state->canDraw());
}

void ReferenceSlotSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Paints the card colour behind the child widgets, looking it up at every paint.
    painter.fillRect(rect(), namedColor(NamedColor::appCard));
}

} // namespace tessary
