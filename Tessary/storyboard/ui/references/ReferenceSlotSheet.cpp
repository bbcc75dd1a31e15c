#include "Tessary/storyboard/ui/references/ReferenceSlotSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/references/ReferenceSuggestionRules.h"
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
    return applicationText(QString::fromUtf8(english), AppLanguage::current());
}

QLabel *plainLabel(QWidget *parent, const QFont &font)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ReferenceSlotSheet::ReferenceSlotSheet(AppModel &model, StoryboardReferenceSlot slot, QString projectID,
    QString aspectRatio, std::optional<GenerationSourceOption> source, QWidget *parent)
    : ReferenceSlotSheet(std::move(slot), std::move(projectID), std::move(aspectRatio), std::move(source),
          ReferenceSlotServices::of(model), parent)
{
}

ReferenceSlotSheet::ReferenceSlotSheet(StoryboardReferenceSlot slot, QString projectID, QString aspectRatio,
    std::optional<GenerationSourceOption> source, ReferenceSlotServices services, QWidget *parent)
    : QWidget(parent)
    , m_state(new ReferenceSlotState(std::move(slot), std::move(projectID), std::move(aspectRatio), std::move(source),
          std::move(services), this))
{
    setObjectName(QStringLiteral("referenceSlotSheet"));
    setFixedWidth(kWidth);
    m_requote.setSingleShot(true);
    m_requote.setInterval(kRequoteDelayMs);
    connect(&m_requote, &QTimer::timeout, m_state, &ReferenceSlotState::refreshPrice);
    build();
    connect(m_state, &ReferenceSlotState::changed, this, &ReferenceSlotSheet::sync);
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &ReferenceSlotSheet::retranslate);
    retranslate();
}

void ReferenceSlotSheet::build()
{
    const ColorScheme colors = Appearance::instance().colorScheme();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);

    m_name = plainLabel(this, uiFont(20, QFont::DemiBold));
    m_name->setText(m_state->slot().name);
    layout->addWidget(m_name);
    m_kind = plainLabel(this, uiFont(11));
    m_kind->setText(m_state->slot().assetType);
    setTextColor(m_kind, secondaryColor(colors));
    layout->addWidget(m_kind);

    m_prompt = new QPlainTextEdit(this);
    m_prompt->setObjectName(QStringLiteral("referenceSlotPrompt"));
    m_prompt->setAccessibleName(text("Prompt"));
    m_prompt->setFont(uiFont(13));
    m_prompt->setFixedHeight(150);
    m_prompt->setPlainText(m_state->prompt());
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        m_state->setPrompt(m_prompt->toPlainText());
        m_requote.start();
    });
    layout->addWidget(m_prompt);

    m_source = plainLabel(this, uiFont(12));
    setTextColor(m_source, secondaryColor(colors));
    m_source->setText(m_state->source() ? m_state->source()->label : QString());
    m_source->setVisible(m_state->source().has_value());
    layout->addWidget(m_source);
    m_error = plainLabel(this, uiFont(11));
    m_error->setObjectName(QStringLiteral("referenceSlotError"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(m_error, namedColor(NamedColor::appCoral));
    layout->addWidget(m_error);
    m_noTool = plainLabel(this, uiFont(12));
    setTextColor(m_noTool, secondaryColor(colors));
    layout->addWidget(m_noTool);

    auto *buttons = new QHBoxLayout;
    m_upload = new TessaryButton(ButtonKind::secondary, this);
    m_upload->setObjectName(QStringLiteral("referenceSlotUpload"));
    m_upload->setIcon(symbolIcon(QStringLiteral("square.and.arrow.up")));
    connect(m_upload, &QPushButton::clicked, this, [this] {
        const QPointer<ReferenceSlotSheet> self(this);
        [](QPointer<ReferenceSlotSheet> sheet) -> QCoro::Task<> {
            const bool filled = co_await sheet->m_state->upload();
            if (sheet && filled)
                Q_EMIT sheet->dismissRequested();
        }(self);
    });
    buttons->addWidget(m_upload);
    buttons->addStretch(1);
    m_cancel = new TessaryButton(ButtonKind::secondary, this);
    m_cancel->setObjectName(QStringLiteral("referenceSlotCancel"));
    connect(m_cancel, &QPushButton::clicked, this, &ReferenceSlotSheet::dismissRequested);
    buttons->addWidget(m_cancel);
    m_generate = new TessaryButton(ButtonKind::primary, this);
    m_generate->setObjectName(QStringLiteral("referenceSlotGenerate"));
    connect(m_generate, &QPushButton::clicked, this, [this] {
        if (m_state->generate())
            Q_EMIT dismissRequested();
    });
    buttons->addWidget(m_generate);
    layout->addLayout(buttons);
}

void ReferenceSlotSheet::retranslate()
{
    m_upload->setText(text("Upload"));
    m_cancel->setText(text("Cancel"));
    m_noTool->setText(text("This server cannot fill a proposed reference slot yet."));
    sync();
}

void ReferenceSlotSheet::sync()
{
    m_error->setText(m_state->error().value_or(QString()));
    m_error->setVisible(m_state->error().has_value());
    m_noTool->setVisible(!m_state->canFillSlots());
    m_upload->setEnabled(m_state->canUpload());
    m_generate->setEnabled(m_state->canGenerate());
    m_generate->setText(slotGenerateLabel(m_state->price(), m_state->pricing(), AppLanguage::current()));
}

void ReferenceSlotSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first showing asks for the price; later ones keep it.
    if (!m_priced) {
        m_priced = true;
        m_state->refreshPrice();
    }
}

void ReferenceSlotSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), namedColor(NamedColor::appCard));
}

} // namespace tessary
