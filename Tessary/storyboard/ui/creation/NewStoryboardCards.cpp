/*
 * Builds the wizard's field cards from a table keyed by field type and keeps each card's control
 * in step with the shared wizard state. A card lays out its label, help text and control, fills
 * the control from the state, and only then listens for further changes. An edit travels from the
 * control through setAnswer into the state; answersChanged brings the stored answer back through
 * sync. That way back runs with the control's signals blocked, so showing an answer is never
 * mistaken for a new edit.
 */
#include "Tessary/storyboard/ui/creation/NewStoryboardCards.h"

#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/ui/SentTextField.h"
#include "Tessary/storyboard/ui/creation/StoryboardStyleGallery.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardState.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

constexpr qreal kCardRadius = 20;

// The shared factory for the types that NewStoryboardFieldCard serves. The parent owns the card
// through Qt's object tree, and the card takes its own copy of the field, so the caller's
// reference need not outlive this call.
QWidget *makeFieldCard(AppModel &model, NewStoryboardState &state, const StoryboardCreationField &field,
    QWidget *parent)
{
    return new NewStoryboardFieldCard(model, state, field, parent);
}

// Whole numbers unless the field's step has a fraction (then as many decimals as the step shows, at most 3).
int decimalsFor(const StoryboardCreationField &field)
{
    // A field without a step counts in ones and so gets no decimals.
    const double step = field.step.value_or(1);
    for (int decimals = 0; decimals < 3; ++decimals) {
        // Tries 0, 1 and 2 decimals until the scaled step is whole. A step of 0.25 gives 0.25,
        // then 2.5, then 25, so the answer is 2.
        const double scaled = step * std::pow(10.0, decimals);
        // The tolerance absorbs binary rounding: 0.07 times 100 comes out a hair above 7 and would
        // fail an exact comparison.
        if (std::abs(scaled - std::round(scaled)) < 1e-9)
            return decimals;
    }
    return 3;
}

} // namespace

NewStoryboardCards basicNewStoryboardCards()
{
    NewStoryboardCards cards;
    // One factory is enough for these types because the card itself picks the control by type in
    // addControl. A type left out of this table has no entry, which is how mediaUpload ends up
    // without a card.
    for (const StoryboardCreationFieldType type : {StoryboardCreationFieldType::longText,
             StoryboardCreationFieldType::text, StoryboardCreationFieldType::choice, StoryboardCreationFieldType::cards,
             StoryboardCreationFieldType::chips, StoryboardCreationFieldType::aspectRatio,
             StoryboardCreationFieldType::scale,
             StoryboardCreationFieldType::stepper, StoryboardCreationFieldType::duration,
             StoryboardCreationFieldType::toggle})
        cards.emplace(type, makeFieldCard);
    cards.emplace(StoryboardCreationFieldType::styleGallery,
        [](AppModel &model, NewStoryboardState &state, const StoryboardCreationField &field, QWidget *parent) -> QWidget * {
            return new NewStoryboardStyleGallery(model, state, field, parent);
        });
    return cards;
}

NewStoryboardFieldCard::NewStoryboardFieldCard(AppModel &model, NewStoryboardState &state,
    StoryboardCreationField field, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
    , m_field(std::move(field))
{
    setObjectName(QStringLiteral("newStoryboardCard-") + m_field.id);
    QWidget *frame = this;
    auto *body = new QVBoxLayout(frame);
    body->setContentsMargins(20, 18, 20, 18);
    body->setSpacing(8);

    // The label is built for a switch too and merely hidden afterwards, so titleLabel() returns a
    // widget for each type.
    m_title = new QLabel(model.localized(m_field.label), frame);
    m_title->setObjectName(QStringLiteral("newStoryboardCardTitle"));
    m_title->setFont(uiFont(15, QFont::DemiBold));
    m_title->setWordWrap(true);
    // A switch carries its label itself.
    if (m_field.type == StoryboardCreationFieldType::toggle)
        m_title->hide();
    body->addWidget(m_title);
    if (m_field.help && !m_field.help->isEmpty()) {
        auto *help = new QLabel(model.localized(*m_field.help), frame);
        help->setObjectName(QStringLiteral("newStoryboardCardHelp"));
        help->setFont(uiFont(12));
        help->setForegroundRole(QPalette::PlaceholderText);
        help->setWordWrap(true);
        body->addWidget(help);
    }
    // The control has to exist before the first sync, which fills whatever control pointers are
    // set. Its edit handlers are already connected by then, so the first fill also depends on sync
    // blocking signals.
    addControl(model, frame);
    sync();
    connect(&state, &NewStoryboardState::answersChanged, this, &NewStoryboardFieldCard::sync);
}

// Both the writes in addControl and the read in sync go through this key, so a card reads back the
// same answer it stores.
QString NewStoryboardFieldCard::answerKey() const
{
    return m_field.type == StoryboardCreationFieldType::styleGallery ? QString::fromLatin1(kStyleAnswer) : m_field.id;
}

void NewStoryboardFieldCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The half-pixel inset puts the outline on pixel centres, so a thin line is not cut at the
    // widget's edge: a card 300 wide is drawn from 0.5 to 299.5.
    paintStoryboardCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, colorSchemeOf(this));
}

// Sets at most one of the control members, and the others stay null or empty. sync relies on that
// to know what it has to fill.
void NewStoryboardFieldCard::addControl(AppModel &model, QWidget *body)
{
    // The cast holds because the constructor installs a QVBoxLayout on this widget before calling
    // here.
    auto *layout = static_cast<QVBoxLayout *>(body->layout());
    const QString placeholder = m_field.placeholder ? model.localized(*m_field.placeholder) : QString();
    switch (m_field.type) {
    case StoryboardCreationFieldType::longText: {
        // Held to the program's limit of a text it sends, with the count and sentence of every such field.
        auto *editor = new SentTextField(kMaxPromptLength, body);
        m_longText = editor;
        m_longText->setPlaceholderText(placeholder);
        m_longText->setFont(uiFont(14));
        m_longText->setMinimumHeight(96);
        m_longText->setMaximumHeight(140);
        // This signal carries no text, so the handler reads the whole text back from the editor.
        connect(m_longText, &QPlainTextEdit::textChanged, this, [this] {
            if (m_state)
                m_state->setAnswer(answerKey(), JSONValue(m_longText->toPlainText()));
        });
        layout->addWidget(m_longText);
        layout->addWidget(new SentTextCount(editor, kMaxPromptLength,
            [held = QPointer<AppModel>(&model)](const QString &english) { return held ? held->localized(english) : english; },
            QStringLiteral("The text is too long: %1 of %2 characters."), body));
        return;
    }
    case StoryboardCreationFieldType::text:
        m_text = new QLineEdit(body);
        m_text->setPlaceholderText(placeholder);
        m_text->setFont(uiFont(14));
        connect(m_text, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (m_state)
                m_state->setAnswer(answerKey(), JSONValue(text));
        });
        layout->addWidget(m_text);
        return;
    case StoryboardCreationFieldType::choice:
    case StoryboardCreationFieldType::cards:
    case StoryboardCreationFieldType::chips:
    case StoryboardCreationFieldType::aspectRatio:
    case StoryboardCreationFieldType::styleGallery: {
        auto *row = new QWidget(body);
        auto *flow = new FlowLayout(8, row);
        flow->setContentsMargins(0, 0, 0, 0);
        // The "auto" language belongs to a cloned video, which this frame does not upload.
        m_options = creationFieldOptions(m_field, false);
        // Chips are appended in the order of m_options, and sync pairs the two lists by index.
        // Adding, skipping or sorting in one list alone would highlight the wrong chip.
        for (const StoryboardCreationOption &option : m_options) {
            auto *chip = new ChipButton(row);
            chip->setObjectName(QStringLiteral("newStoryboardOption-") + option.id);
            chip->setTitle(model.localized(option.label));
            const JSONValue value = option.value;
            // A click only stores the value. The chosen look changes in sync, so it shows what the
            // state holds and not what was pressed.
            connect(chip, &ChipButton::clicked, this, [this, value] {
                if (m_state)
                    m_state->setAnswer(answerKey(), value);
            });
            flow->addWidget(chip);
            m_chips.push_back(chip);
        }
        layout->addWidget(row);
        return;
    }
    case StoryboardCreationFieldType::scale:
    case StoryboardCreationFieldType::stepper:
    case StoryboardCreationFieldType::duration:
        m_number = new QDoubleSpinBox(body);
        m_number->setFont(uiFont(14));
        m_number->setDecimals(decimalsFor(m_field));
        // The range is set before the handler below is connected. With a minimum of 5 the box
        // moves from 0 to 5 here, and that move must not be stored as an answer nobody gave.
        m_number->setRange(m_field.minimum.value_or(0), m_field.maximum.value_or(m_field.minimum.value_or(0)));
        m_number->setSingleStep(m_field.step.value_or(1));
        if (m_field.type == StoryboardCreationFieldType::duration)
            m_number->setSuffix(QStringLiteral(" s"));
        connect(m_number, &QDoubleSpinBox::valueChanged, this, [this](double value) {
            if (m_state)
                m_state->setAnswer(answerKey(), JSONValue(value));
        });
        layout->addWidget(m_number, 0, Qt::AlignLeading);
        return;
    case StoryboardCreationFieldType::toggle:
        m_toggle = new QCheckBox(model.localized(m_field.label), body);
        m_toggle->setFont(uiFont(15, QFont::DemiBold));
        connect(m_toggle, &QCheckBox::toggled, this, [this](bool on) {
            if (m_state)
                m_state->setAnswer(answerKey(), JSONValue(on));
        });
        layout->addWidget(m_toggle);
        return;
    case StoryboardCreationFieldType::mediaUpload:
        return;
    }
}

// Each control is compared with the answer before it is written. Setting a text again while the
// person types would move the cursor and drop the undo history. An answer that is missing or not a
// text shows as empty.
void NewStoryboardFieldCard::sync()
{
    if (!m_state)
        return;
    const JSONValue answer = m_state->answer(answerKey());
    if (m_longText) {
        const QString text = answer.asString().value_or(QString());
        if (m_longText->toPlainText() != text) {
            const QSignalBlocker block(m_longText);
            m_longText->setPlainText(text);
        }
    }
    if (m_text) {
        const QString text = answer.asString().value_or(QString());
        if (m_text->text() != text) {
            const QSignalBlocker block(m_text);
            m_text->setText(text);
        }
    }
    for (size_t index = 0; index < m_chips.size(); ++index) {
        // Options are matched by value, not by id, so no chip is marked when the stored answer
        // equals none of the values.
        const bool chosen = m_options[index].value == answer;
        ChipButton *chip = m_chips[index];
        chip->setProperty("chosen", chosen);
        if (chosen) {
            QColor fill = StoryboardPalette::coral();
            fill.setAlphaF(0.18);
            chip->setColors(StoryboardPalette::coral(), fill);
        } else {
            // Takes the colours off again; without this a chip chosen earlier would keep its tint
            // beside the new one.
            chip->setColors(std::nullopt, std::nullopt);
        }
    }
    if (m_number) {
        // An answer that is no number leaves the box as it stands. setValue cuts to the range:
        // between 5 and 120 an answer of 200 shows as 120, and with signals blocked the state
        // keeps 200.
        if (const std::optional<double> number = answer.asNumber(); number && m_number->value() != *number) {
            const QSignalBlocker block(m_number);
            m_number->setValue(*number);
        }
    }
    if (m_toggle) {
        // A missing answer, or one that is not a boolean, shows as off.
        const bool on = answer.asBool().value_or(false);
        if (m_toggle->isChecked() != on) {
            const QSignalBlocker block(m_toggle);
            m_toggle->setChecked(on);
        }
    }
}

} // namespace tessary
