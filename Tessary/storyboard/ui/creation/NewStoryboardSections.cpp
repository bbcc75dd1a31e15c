/*
 * Builds the cards of a form for a new storyboard: an idea text with an optional switch, a folding
 * text of directives, and a row of two cards for length, aspect ratio, scene count and language.
 * The answers live in one shared NewStoryboardState. A control writes its value there with
 * setAnswer(), and each card's sync() reads the answers back when answersChanged arrives. Text
 * that sync() puts into an editor is set with signals blocked, so it is not taken for typing. Each
 * constructor builds its widgets first, runs sync() once to fill them and only then connects to
 * the state.
 */
#include "Tessary/storyboard/ui/creation/NewStoryboardSections.h"

#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/ui/SentTextField.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardAnswerRules.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardState.h"
#include "Tessary/storyboard/ui/creation/StoryboardDurationInput.h"
#include "Tessary/storyboard/ui/webcard/WebSceneCardRules.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/storyboard/ui/workspace/StoryboardSectionHeader.h"
#include "Tessary/storyboard/ui/workspace/StoryboardWorkspaceRules.h"
#include "Tessary/ui/AspectRatioPreview.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/LayoutButton.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PaintedMark.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/PromptSpotlight.h"
#include "Tessary/ui/ShapePainting.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

constexpr qreal kSettingsCardRadius = 24;
constexpr qreal kIdeaCardRadius = 24;
constexpr qreal kDirectivesCardRadius = 20;
// Serves both as the spacing of the settings row's layout and as the gap in sideBySideWidth(), so
// the width test and the real layout stay in agreement.
constexpr int kSettingsGap = 16;

// Falls back to the text as passed in when there is no model, so callers can hand over a model
// pointer that has become null.
QString localized(const AppModel *model, const QString &text)
{
    return model ? model->localized(text) : text;
}

// A card of the wizard that paints the storyboard card look behind its content.
class SettingsCard final : public QWidget {
public:
    explicit SettingsCard(const QString &name, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(name);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(22, 22, 22, 22);
        column->setSpacing(18);
        column->setAlignment(Qt::AlignTop);
    }

    // The cast holds because the constructor installs a QVBoxLayout and nothing here replaces it.
    // Giving the card another kind of layout would make this cast invalid.
    [[nodiscard]] QVBoxLayout *column() const { return static_cast<QVBoxLayout *>(layout()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintStoryboardCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSettingsCardRadius,
            colorSchemeOf(this));
    }
};

QLabel *smallTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(uiFont(13, QFont::DemiBold));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

// A capsule with a short word in it ("EXPERIMENTAL", "Custom directives").
class CapsuleBadge final : public QLabel {
public:
    CapsuleBadge(const QString &text, QFont font, QWidget *parent)
        : QLabel(text, parent)
    {
        setFont(font);
        setContentsMargins(7, 3, 7, 3);
        // The badges sit on the disclosure button. Without this attribute a click on a badge would
        // land on the label and not on the button beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // An empty value does not mean transparent: it selects the scheme's default for that part, the
    // secondary colour for the ink and a 6 percent primary tint for the fill.
    void setColors(std::optional<QColor> ink, std::optional<QColor> fill)
    {
        m_ink = std::move(ink);
        m_fill = std::move(fill);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(this);
        const QRectF box = rect();
        QPainterPath shape;
        // Half the height as the radius makes the two ends full half circles, whatever the height
        // of the font.
        shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(shape, m_fill.value_or(withOpacity(primaryColor(scheme), 0.06)));
        painter.setPen(m_ink.value_or(secondaryColor(scheme)));
        painter.setFont(font());
        // Drawing into contentsRect() applies the margins from the constructor, 7 at the sides and
        // 3 above and below, while the fill above covers the whole rectangle.
        painter.drawText(contentsRect(), Qt::AlignCenter, text());
    }

private:
    std::optional<QColor> m_ink;
    std::optional<QColor> m_fill;
};

// The long-prompts switch: a capsule holding a small switch and the field's label, violet while on.
class LongPromptsSwitch final : public QAbstractButton {
public:
    LongPromptsSwitch(const QString &label, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(label);
        setFont(uiFont(12, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

    void setOn(bool on)
    {
        m_on = on;
        update();
    }
    [[nodiscard]] bool isOn() const { return m_on; }

    [[nodiscard]] QSize sizeHint() const override
    {
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        // The width is left padding 10, track 28, gap 8, the label and right padding 10, which are
        // the offsets paintEvent() uses. A label 90 wide gives 146. The height is the taller of
        // track and text plus 12, so a font 15 high gives 16 + 12 = 28.
        return {10 + 28 + 8 + textWidth + 10, std::max(16, QFontMetrics(font()).height()) + 12};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(this);
        const QColor violet = StoryboardPalette::violet();
        // A pen of width 1 straddles its path, so insetting the box by half a pixel keeps the
        // whole outline inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, m_on ? withOpacity(violet, 0.12) : withOpacity(primaryColor(scheme), 0.04));
        painter.setPen(QPen(m_on ? withOpacity(violet, 0.4) : withOpacity(primaryColor(scheme), 0.06), 1));
        painter.drawPath(capsule);
        // The focus ring runs over the same path as the outline and is drawn after it, so it
        // covers the outline and needs no extra room.
        if (hasFocus()) {
            painter.setPen(QPen(withOpacity(violet, 0.8), 1.5));
            painter.drawPath(capsule);
        }
        const QRectF track(10, (height() - 16) / 2.0, 28, 16);
        QPainterPath trackShape;
        trackShape.addRoundedRect(track, 8, 8);
        // The off track and the knob take the dark scheme's primary colour in both schemes, so the
        // knob looks the same on a light and on a dark card.
        painter.fillPath(trackShape, m_on ? violet : withOpacity(primaryColor(ColorScheme::dark), 0.18));
        // The track spans x 10 to 38, as QRectF::right() is left plus width. The knob is 12 wide,
        // so it starts at 38 - 2 - 12 = 24 when on and at 12 when off, which leaves 2 pixels to
        // the end of the track either way.
        const qreal knobX = m_on ? track.right() - 2 - 12 : track.left() + 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(primaryColor(ColorScheme::dark));
        painter.drawEllipse(QRectF(knobX, track.top() + 2, 12, 12));
        painter.setPen(m_on ? violet : secondaryColor(scheme));
        painter.setFont(font());
        // The text starts at 38 + 8 = 46 and gets the width less 56, which is exactly the label's
        // width when the button has its size hint.
        painter.drawText(QRectF(track.right() + 8, 0, width() - track.right() - 8 - 10, height()),
            Qt::AlignVCenter | Qt::AlignLeading, text());
    }

private:
    bool m_on = false;
};

// The disclosure row of the advanced prompt card: a plain button over its whole rectangle.
QAbstractButton *disclosureRow(QWidget *parent)
{
    const LayoutButton::Ring ring{[] { return QPen(withOpacity(StoryboardPalette::violet(), 0.7), 1.5); }, 1, 10};
    auto *row = new LayoutButton(ring, QSize(200, 32), QSize(100, 32), parent);
    // The row stretches across the card, while its height stays at the size hint.
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return row;
}

// The square tile of the disclosure row with its symbol.
class WandTile final : public PaintedMark {
public:
    explicit WandTile(QWidget *parent)
        : PaintedMark(QSize(32, 32), parent)
    {
    }

    void setActive(bool active)
    {
        m_active = active;
        update();
    }

protected:
    void paintMark(QPainter &painter) override
    {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 9, 9);
        const ColorScheme scheme = colorSchemeOf(this);
        painter.fillPath(shape, m_active ? StoryboardPalette::violet() : withOpacity(primaryColor(scheme), 0.08));
        const QColor ink = m_active ? primaryColor(ColorScheme::dark) : primaryColor(scheme);
        // A 16 by 16 symbol placed at 8, 8 is centred in the 32 by 32 tile.
        symbolIcon(QStringLiteral("wand.and.stars"), ink).paint(&painter, QRect(8, 8, 16, 16));
    }

private:
    bool m_active = false;
};

// For text laid over a button or menu: mouse events pass through the label to the widget beneath,
// so clicking the words acts like clicking the control.
QLabel *passThroughLabel(const QString &text, QFont font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The language menu's face: flag, name, a flexible space and the up-down chevron on a faint rounded tile.
class LanguageFace final : public QWidget {
public:
    explicit LanguageFace(QWidget *parent)
        : QWidget(parent)
    {
        // The same height as buildScenesCard() fixes for the menu that carries this face. Change
        // the two together.
        setFixedHeight(44);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, withOpacity(primaryColor(scheme), 0.04));
        painter.setPen(QPen(withOpacity(primaryColor(scheme), 0.06), 1));
        painter.drawPath(shape);
    }
};

} // namespace

// --- CreationOptionTile

CreationOptionTile::CreationOptionTile(QColor tint, qreal radius, QWidget *parent)
    : QAbstractButton(parent)
    , m_tint(std::move(tint))
    , m_radius(radius)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_content = new QHBoxLayout(this);
    m_content->setContentsMargins(8, 0, 8, 0);
    m_content->setSpacing(8);
    m_content->setAlignment(Qt::AlignCenter);
}

void CreationOptionTile::setChosen(bool chosen)
{
    // sync() calls this for each tile on every change of an answer, so the early return spares a
    // repaint of the tiles whose state stays the same.
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    update();
}

// Affects only how the tile looks while chosen. The fill and outline are opacities of the tint,
// from 0 to 1; an unchosen tile is painted from the scheme's primary colour instead.
void CreationOptionTile::setChosenLook(qreal fill, qreal outline, bool glow)
{
    m_fill = fill;
    m_outline = outline;
    m_glow = glow;
    update();
}

QSize CreationOptionTile::sizeHint() const
{
    // QAbstractButton knows nothing of the widgets in its layout, so the hint is taken from the
    // layout. A minimum set by the owner still counts: a scene chip whose content asks for 30 is
    // given its minimum of 40.
    return m_content->sizeHint().expandedTo(minimumSize());
}

void CreationOptionTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    // A chosen tile without a glow gets the heavier 1.5 line to set it apart. With a glow the halo
    // does that and the line stays at 1.
    const qreal line = m_chosen && !m_glow ? 1.5 : 1;
    // The inset of 2 leaves room for the widest halo, which grows the box by 4 / 2 = 2 on each
    // side, and for the outer half of the focus pen. A larger glow needs a larger inset or it is
    // clipped.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPainterPath shape;
    shape.addRoundedRect(box, m_radius, m_radius);
    if (m_chosen && m_glow) {
        // A soft glow around the chosen chip.
        for (int ring = 4; ring >= 1; --ring) {
            QPainterPath halo;
            halo.addRoundedRect(box.adjusted(-ring / 2.0, -ring / 2.0, ring / 2.0, ring / 2.0), m_radius + ring / 2.0,
                m_radius + ring / 2.0);
            painter.fillPath(halo, withOpacity(m_tint, 0.35 / (ring * 2)));
        }
    }
    painter.fillPath(shape, m_chosen ? withOpacity(m_tint, m_fill) : withOpacity(primaryColor(scheme), 0.04));
    painter.setPen(QPen(m_chosen ? withOpacity(m_tint, m_outline) : withOpacity(primaryColor(scheme), 0.06), line));
    painter.drawPath(shape);
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(m_tint, 0.9), 2));
        painter.drawPath(shape);
    }
}

// --- The idea card

NewStoryboardIdeaCard::NewStoryboardIdeaCard(AppModel &model, NewStoryboardState &state, StoryboardCreationField idea,
    std::optional<StoryboardCreationField> longPrompts, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(&state)
    , m_idea(std::move(idea))
    , m_longPrompts(std::move(longPrompts))
{
    setObjectName(QStringLiteral("newStoryboardIdeaCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    column->addWidget(new StoryboardSectionHeader(QStringLiteral("lightbulb.fill"), StoryboardPalette::coral(),
        model.localized(m_idea.label),
        m_idea.help && !m_idea.help->isEmpty() ? std::optional<QString>(model.localized(*m_idea.help)) : std::nullopt,
        36, this));

    // Held to the program's limit of a text it sends, with the count and sentence of every such field: a longer idea
    // is never sent (canSubmitCreation).
    auto *editor = new SentTextField(kMaxPromptLength, this);
    m_editor = editor;
    m_editor->setObjectName(QStringLiteral("newStoryboardIdea"));
    m_editor->setAccessibleName(model.localized(m_idea.label));
    m_editor->setFont(uiFont(17));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setMinimumHeight(120);
    m_editor->setMaximumHeight(260);
    // Tab moves on to the next control instead of putting a tab character into the idea.
    m_editor->setTabChangesFocus(true);
    QPalette palette = m_editor->palette();
    // The transparent base and the viewport without background fill let the card painted by
    // paintEvent() show through the editor.
    palette.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(palette);
    m_editor->viewport()->setAutoFillBackground(false);
    column->addWidget(m_editor);
    column->addWidget(new SentTextCount(editor, kMaxPromptLength,
        [held = QPointer<AppModel>(&model)](const QString &english) { return held ? held->localized(english) : english; },
        QStringLiteral("The idea is too long: %1 of %2 characters."), this));
    // Runs for changes made in the editor. Text set by sync() does not get here because signals
    // are blocked there, so it neither writes the answer again nor counts as typing for the
    // spotlight.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_state)
            m_state->setAnswer(m_idea.id, JSONValue(m_editor->toPlainText()));
        // The spotlight does not exist until the card has been shown, and it stays absent when the
        // environment has no defaults, hence the test.
        if (m_spotlight)
            m_spotlight->noteTyping();
    });

    if (m_longPrompts) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        auto *toggle = new LongPromptsSwitch(model.localized(m_longPrompts->label), this);
        toggle->setObjectName(QStringLiteral("newStoryboardLongPrompts"));
        toggle->setToolTip(model.localized(QStringLiteral(
            "Writes a longer, more detailed description of every scene. Works best with Seedance 2.")));
        // Writes the opposite of the stored answer rather than of the switch's own m_on, so the
        // state stays the one source for what on means.
        connect(toggle, &QAbstractButton::clicked, this, [this] {
            if (m_state && m_longPrompts)
                m_state->setAnswer(m_longPrompts->id, JSONValue(!longPromptsOn()));
        });
        m_switch = toggle;
        row->addWidget(toggle);
        column->addLayout(row);
    }
    sync();
    connect(&state, &NewStoryboardState::answersChanged, this, &NewStoryboardIdeaCard::sync);
    // The placeholder depends on whether a video is uploaded, so a change of the upload has to run
    // sync() even when no answer changes.
    connect(&state, &NewStoryboardState::uploadChanged, this, &NewStoryboardIdeaCard::sync);
}

bool NewStoryboardIdeaCard::longPromptsOn() const
{
    // Only a stored value equal to true counts as on. A form without the field or a state that is
    // gone gives off.
    return m_state && m_longPrompts && m_state->answer(m_longPrompts->id) == JSONValue(true);
}

void NewStoryboardIdeaCard::sync()
{
    if (!m_state)
        return;
    const QString text = creationAnswerText(m_idea, m_state->answers());
    // While the user types, the stored text normally equals the editor's already. Skipping the
    // write matters, because setPlainText() would send the cursor back to the start and clear the
    // undo history on each key press.
    if (m_editor->toPlainText() != text) {
        // Without the blocker, setting the text would fire textChanged and write the answer back
        // to the state from inside the handling of its own change.
        const QSignalBlocker block(m_editor);
        m_editor->setPlainText(text);
    }
    QString placeholder;
    // An uploaded video comes first and overrides even the form's own placeholder, because the
    // text then describes a change to the video. After that comes the field's placeholder, and the
    // general sentence if that is missing or empty.
    if (m_state->hasUploadedVideo())
        placeholder = localized(m_model, QStringLiteral("Optionally describe what to change…"));
    else if (m_idea.placeholder && !m_idea.placeholder->isEmpty())
        placeholder = localized(m_model, *m_idea.placeholder);
    else
        placeholder = localized(m_model, QStringLiteral("Describe your video idea…"));
    m_editor->setPlaceholderText(placeholder);
    // The pointer is null when the form has no long-prompts field. The cast is valid because the
    // constructor stores only a LongPromptsSwitch there.
    if (auto *toggle = static_cast<LongPromptsSwitch *>(m_switch))
        toggle->setOn(longPromptsOn());
}

void NewStoryboardIdeaCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintStoryboardCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kIdeaCardRadius, colorSchemeOf(this));
}

void NewStoryboardIdeaCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Made once the card is on screen, so that its ring and bubble join the window the card ends up in.
    if (m_spotlight || !m_model)
        return;
    const std::shared_ptr<Defaults> defaults = m_model->environment().defaults;
    if (!defaults)
        return;
    const std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
    m_spotlight = new PromptSpotlight(this, QStringLiteral("storyboards"),
        m_model->localized(QStringLiteral("Describe your video idea here")), *defaults,
        sleeper ? *sleeper : systemSleeper());
    m_spotlight->setObjectName(QStringLiteral("newStoryboardIdea.spotlight"));
    m_spotlight->setCornerRadius(20);
    m_spotlight->setBubbleBelow(false);
}

// --- The advanced prompt card

NewStoryboardDirectivesCard::NewStoryboardDirectivesCard(AppModel &model, NewStoryboardState &state,
    StoryboardCreationField field, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(&state)
    , m_field(std::move(field))
{
    setObjectName(QStringLiteral("newStoryboardDirectivesCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    m_disclosure = disclosureRow(this);
    m_disclosure->setObjectName(QStringLiteral("newStoryboardDirectivesDisclosure"));
    m_disclosure->setAccessibleName(model.localized(QStringLiteral("Advanced prompt")));
    // The layout is set on the button itself, so the tile, texts and badges are its children and
    // lie on top of it.
    auto *row = new QHBoxLayout(m_disclosure);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_tile = new WandTile(m_disclosure);
    row->addWidget(m_tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(passThroughLabel(model.localized(QStringLiteral("Advanced prompt")), uiFont(14, QFont::Bold),
        m_disclosure));
    QLabel *subtitle = passThroughLabel(
        model.localized(QStringLiteral("Steer how the AI writes prompts for Seedance 2")), uiFont(11), m_disclosure);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto *custom = new CapsuleBadge(model.localized(QStringLiteral("Custom directives")),
        uiFont(10, QFont::DemiBold), m_disclosure);
    custom->setObjectName(QStringLiteral("newStoryboardCustomDirectives"));
    custom->setColors(StoryboardPalette::violet(), withOpacity(StoryboardPalette::violet(), 0.14));
    // Kept as a member because sync() shows and hides it. The experimental badge next to it stays
    // as built and needs no pointer.
    m_customBadge = custom;
    row->addWidget(custom);
    auto *experimental = new CapsuleBadge(model.localized(QStringLiteral("EXPERIMENTAL")), uiFont(10, QFont::Bold),
        m_disclosure);
    row->addWidget(experimental);
    m_chevron = passThroughLabel(QString(), QFont(), m_disclosure);
    m_chevron->setFixedSize(14, 14);
    row->addWidget(m_chevron);
    // Toggles through setOpen(), so a click and a call from code take the same path into sync().
    connect(m_disclosure, &QAbstractButton::clicked, this, [this] { setOpen(!m_open); });
    column->addWidget(m_disclosure);

    m_body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(8);
    // What is pasted is held to twice the directives' limit (they then keep the limit's worth).
    m_editor = new SentTextField(kDirectivesLimit, m_body);
    m_editor->setObjectName(QStringLiteral("newStoryboardDirectives"));
    m_editor->setAccessibleName(model.localized(m_field.label));
    m_editor->setFont(monospaceFont(12));
    m_editor->setMinimumHeight(90);
    m_editor->setMaximumHeight(200);
    m_editor->setTabChangesFocus(true);
    m_editor->setPlaceholderText(m_field.placeholder && !m_field.placeholder->isEmpty()
            ? model.localized(*m_field.placeholder)
            : model.localized(QStringLiteral("Anything the scenario writer must follow…")));
    bodyColumn->addWidget(m_editor);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_state)
            return;
        const QString typed = m_editor->toPlainText();
        // The cut counts graphemes, not QChars, so an emoji made of several code points counts as
        // one and is not split in the middle. The counter in sync() uses the same measure.
        const QString kept = firstGraphemes(typed, kDirectivesLimit);
        // The cut text is stored, so the answer stays within the limit even though the editor
        // still holds the longer text for a moment.
        m_state->setAnswer(m_field.id, JSONValue(kept));
        if (kept != typed) {
            // The cut text is what the editor shows; the cursor stays at its end.
            const QSignalBlocker block(m_editor);
            m_editor->setPlainText(kept);
            m_editor->moveCursor(QTextCursor::End);
            // Brings the counter, note and tile in line with the cut text that the editor now
            // shows.
            sync();
        }
    });
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    m_note = new QLabel(m_body);
    m_note->setFont(uiFont(11));
    m_note->setForegroundRole(QPalette::PlaceholderText);
    footer->addWidget(m_note, 1);
    m_counter = new QLabel(m_body);
    m_counter->setObjectName(QStringLiteral("newStoryboardDirectivesCounter"));
    m_counter->setFont(monospaceFont(10));
    m_counter->setForegroundRole(QPalette::PlaceholderText);
    footer->addWidget(m_counter);
    bodyColumn->addLayout(footer);
    column->addWidget(m_body);

    sync();
    connect(&state, &NewStoryboardState::answersChanged, this, &NewStoryboardDirectivesCard::sync);
}

// Reads from the state and not from the editor, so sync() and paintEvent() judge by the stored
// answer. Gives an empty string once the state is gone.
QString NewStoryboardDirectivesCard::directives() const
{
    return m_state ? creationAnswerText(m_field, m_state->answers()) : QString();
}

void NewStoryboardDirectivesCard::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    sync();
}

void NewStoryboardDirectivesCard::sync()
{
    const QString text = directives();
    const bool set = !text.isEmpty();
    // The editor is rewritten only when it differs from the answer, which keeps the cursor and the
    // undo history in place during normal typing.
    if (m_editor->toPlainText() != text) {
        const QSignalBlocker block(m_editor);
        m_editor->setPlainText(text);
    }
    m_body->setVisible(m_open);
    // The badge tells of directives that are out of sight, so it shows only while the card is
    // folded and the text is not empty.
    m_customBadge->setVisible(set && !m_open);
    static_cast<WandTile *>(m_tile)->setActive(set);
    const ColorScheme scheme = colorSchemeOf(this);
    m_chevron->setPixmap(symbolIcon(m_open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
        secondaryColor(scheme))
                             .pixmap(14, 14));
    m_note->setText(localized(m_model, set ? QStringLiteral("Appended to every scene-generation prompt.")
                                           : QStringLiteral("Optional — leave blank to use defaults.")));
    m_counter->setText(QStringLiteral("%1/%2").arg(graphemeCount(text)).arg(kDirectivesLimit));
    // The card's outline depends on whether directives are set and is painted by the card itself,
    // so changes to the child widgets alone would not redraw it.
    update();
}

void NewStoryboardDirectivesCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintStoryboardCard(painter, box, kDirectivesCardRadius, colorSchemeOf(this));
    // A violet line over the card's edge marks that directives are set, and it shows whether the
    // card is open or folded.
    if (!directives().isEmpty()) {
        QPainterPath outline;
        outline.addRoundedRect(box, kDirectivesCardRadius, kDirectivesCardRadius);
        painter.setPen(QPen(withOpacity(StoryboardPalette::violet(), 0.35), 1));
        painter.drawPath(outline);
    }
}

// --- The settings row

NewStoryboardSettingsRow::NewStoryboardSettingsRow(AppModel &model, NewStoryboardState &state, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(&state)
{
    setObjectName(QStringLiteral("newStoryboardSettingsRow"));
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(kSettingsGap);
    // The builders read m_state without a test. They run only from here, where the state reference
    // is valid, and have to run before the cards are added and before sync().
    buildLengthCard(model);
    buildScenesCard(model);
    m_row->addWidget(m_lengthCard, 1, Qt::AlignTop);
    m_row->addWidget(m_scenesCard, 1, Qt::AlignTop);
    // A card none of whose fields the form has would be an empty box: it is left out.
    const auto has = [&state](std::initializer_list<const char16_t *> ids) {
        return std::any_of(ids.begin(), ids.end(), [&state](const char16_t *id) { return state.field(id) != nullptr; });
    };
    if (!has({u"target_duration", u"aspect_ratio"}))
        m_lengthCard->hide();
    if (!has({u"scenes_count", u"language"}))
        m_scenesCard->hide();
    sync();
    connect(&state, &NewStoryboardState::answersChanged, this, &NewStoryboardSettingsRow::sync);
    // An upload can change which languages are offered, so the language shown has to be worked out
    // again even when no answer has changed.
    connect(&state, &NewStoryboardState::uploadChanged, this, &NewStoryboardSettingsRow::sync);
}

// Lists those of the four fields this row handles that the form really has, in the order in which
// they appear on the cards. Empty once the state is gone.
QStringList NewStoryboardSettingsRow::fieldIDs() const
{
    QStringList ids;
    if (!m_state)
        return ids;
    for (const char *id : {"target_duration", "aspect_ratio", "scenes_count", "language"}) {
        if (m_state->field(QString::fromLatin1(id)))
            ids << QString::fromLatin1(id);
    }
    return ids;
}

bool NewStoryboardSettingsRow::isStacked() const
{
    return m_row->direction() == QBoxLayout::TopToBottom;
}

void NewStoryboardSettingsRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateDirection();
}

bool NewStoryboardSettingsRow::event(QEvent *event)
{
    // The base class handles the event first, so the direction is chosen after that, and its
    // result is returned unchanged.
    const bool handled = QWidget::event(event);
    // The cards' wishes change once their fonts and texts are in place.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        updateDirection();
    return handled;
}

int NewStoryboardSettingsRow::sideBySideWidth() const
{
    // A lone card fits at its own width either way.
    if (m_lengthCard->isHidden() || m_scenesCard->isHidden())
        return std::max(m_lengthCard->isHidden() ? 0 : m_lengthCard->sizeHint().width(),
            m_scenesCard->isHidden() ? 0 : m_scenesCard->sizeHint().width());
    // The cards share the row equally, so each half has to hold the wider card. With hints of 260
    // and 300 the row needs 2 * 300 + 16 = 616; the plain sum of 576 would leave the wider card
    // only 280.
    return 2 * std::max(m_lengthCard->sizeHint().width(), m_scenesCard->sizeHint().width()) + kSettingsGap;
}

QSize NewStoryboardSettingsRow::sizeHint() const
{
    // The row asks for the width at which its cards stand side by side, so that a column that follows its content
    // gives them that room when it has it.
    return {sideBySideWidth(), m_row->sizeHint().height()};
}

void NewStoryboardSettingsRow::updateDirection()
{
    // Side by side when both cards fit at the width they ask for, sharing the row equally; stacked otherwise.
    const QBoxLayout::Direction direction
        = width() >= sideBySideWidth() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // This return also ends the loop that a switch starts: changing the direction causes a
    // LayoutRequest, which event() answers by calling this method again, and the second call finds
    // the direction already right.
    if (m_row->direction() == direction)
        return;
    m_row->setDirection(direction);
    // Side by side, AlignTop lets the shorter card keep its own height instead of being stretched
    // to its neighbour's. Stacked, no alignment is set and each card fills its cell.
    const Qt::Alignment alignment = direction == QBoxLayout::LeftToRight ? Qt::AlignTop : Qt::Alignment();
    m_row->setAlignment(m_lengthCard, alignment);
    m_row->setAlignment(m_scenesCard, alignment);
    // The column above asks again for the row's height.
    updateGeometry();
}

// Adds a block for each of the two fields the form has. A missing duration field leaves m_duration
// unset and a missing aspect field leaves the tiles empty, and sync() copes with both.
void NewStoryboardSettingsRow::buildLengthCard(AppModel &model)
{
    auto *card = new SettingsCard(QStringLiteral("newStoryboardLengthCard"), this);
    m_lengthCard = card;
    QVBoxLayout *column = card->column();
    if (const StoryboardCreationField *field = m_state->field(u"target_duration")) {
        column->addWidget(new StoryboardSectionHeader(QStringLiteral("timer"), StoryboardPalette::orange(),
            model.localized(field->label),
            field->help && !field->help->isEmpty() ? std::optional<QString>(model.localized(*field->help))
                                                   : std::nullopt,
            42, card));
        const int minimum = creationWholeBound(field->minimum, 10);
        const int maximum = creationWholeBound(field->maximum, 3600);
        // The stored value goes in through the constructor, before the signal is connected, so
        // building the card does not write an answer.
        m_duration = new StoryboardDurationInput(creationNumberValue(*field, m_state->answers()), minimum, maximum, card);
        // The handler keeps its own copy of the id and so does not depend on the field pointer
        // staying valid after this method.
        const QString id = field->id;
        connect(m_duration, &StoryboardDurationInput::totalSecondsChanged, this, [this, id](double seconds) {
            if (m_state)
                m_state->setAnswer(id, JSONValue(seconds));
        });
        column->addWidget(m_duration);
    }
    if (const StoryboardCreationField *field = m_state->field(u"aspect_ratio")) {
        auto *block = new QVBoxLayout;
        block->setSpacing(10);
        block->addWidget(smallTitle(model.localized(field->label), card));
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        // Tiles are pushed in the order of these options, so m_aspectTiles[i] belongs to
        // m_aspectOptions[i]. sync() relies on the equal order and length when it compares values.
        m_aspectOptions = field->options.value_or(std::vector<StoryboardCreationOption>{});
        const QString id = field->id;
        for (const StoryboardCreationOption &option : m_aspectOptions) {
            auto *tile = new CreationOptionTile(StoryboardPalette::orange(), 12, card);
            tile->setObjectName(QStringLiteral("newStoryboardAspect-") + option.id);
            tile->setFixedHeight(44);
            tile->setMinimumWidth(60);
            tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            auto *preview = new AspectRatioPreview(tile);
            preview->setRatio(creationValueText(option.value));
            preview->setMaximumShapeSize(QSizeF(20, 18));
            preview->setLineWidth(1.5);
            preview->setAttribute(Qt::WA_TransparentForMouseEvents);
            preview->setFixedSize(22, 20);
            tile->content()->addWidget(preview);
            // The field's detail is preferred and its value stands in when the detail is missing
            // or empty. A value of 16:9 without detail and a label of Wide give "16:9 Wide", which
            // also serves as the accessible name.
            const QString face = (option.detail && !option.detail->isEmpty() ? *option.detail
                                                                             : creationValueText(option.value))
                + u' ' + model.localized(option.label);
            QLabel *label = passThroughLabel(face, uiFont(13, QFont::DemiBold), tile);
            tile->content()->addWidget(label);
            tile->setAccessibleName(face);
            const JSONValue value = option.value;
            connect(tile, &QAbstractButton::clicked, this, [this, id, value] {
                if (m_state)
                    m_state->setAnswer(id, value);
            });
            row->addWidget(tile, 1);
            m_aspectTiles.push_back(tile);
        }
        block->addLayout(row);
        column->addLayout(block);
    }
}

void NewStoryboardSettingsRow::buildScenesCard(AppModel &model)
{
    auto *card = new SettingsCard(QStringLiteral("newStoryboardScenesCard"), this);
    m_scenesCard = card;
    QVBoxLayout *column = card->column();
    if (const StoryboardCreationField *field = m_state->field(u"scenes_count")) {
        column->addWidget(new StoryboardSectionHeader(QStringLiteral("square.grid.3x3.fill"),
            StoryboardPalette::coral(), model.localized(field->label), std::nullopt, 42, card));
        // Set before the custom box is made, since its tooltip shows the number and
        // customScenesTyped() passes it on with whatever is typed.
        m_sceneMaximum = creationWholeBound(field->maximum, 75);
        auto *chips = new QWidget(card);
        auto *flow = new FlowLayout(8, chips);
        flow->setContentsMargins(0, 0, 0, 0);
        // Kept in step with m_sceneChips, index by index, in the same way as the aspect options
        // and their tiles.
        m_sceneOptions = field->options.value_or(std::vector<StoryboardCreationOption>{});
        const QString id = field->id;
        for (const StoryboardCreationOption &option : m_sceneOptions) {
            auto *chip = new CreationOptionTile(StoryboardPalette::coral(), 10, chips);
            chip->setObjectName(QStringLiteral("newStoryboardScenes-") + option.id);
            chip->setChosenLook(0.18, 0.6, true);
            chip->setFixedHeight(36);
            chip->setMinimumWidth(40);
            chip->content()->setContentsMargins(12, 0, 12, 0);
            chip->content()->addWidget(passThroughLabel(model.localized(option.label), uiFont(14, QFont::Bold), chip));
            chip->setAccessibleName(model.localized(option.label));
            const JSONValue value = option.value;
            connect(chip, &QAbstractButton::clicked, this, [this, id, value] {
                if (!m_state)
                    return;
                // Has to be cleared before the answer is set. sync() marks no chip while custom
                // mode is on, so a sync() run by setAnswer() would otherwise still draw the custom
                // box as the chosen one.
                m_customScenesOn = false;
                if (m_customScenes) {
                    // Emptying the box with signals on would call customScenesTyped() with an
                    // empty text in the middle of this click.
                    const QSignalBlocker block(m_customScenes);
                    m_customScenes->clear();
                }
                m_state->setAnswer(id, value);
                // Needed even if the answer keeps its value: after typing 5 and then clicking the
                // chip for 5, only the custom flag has changed, yet the highlight has to move from
                // the box to the chip.
                sync();
            });
            flow->addWidget(chip);
            m_sceneChips.push_back(chip);
        }
        // Without this permission the box is not made. m_customScenes then stays unset, which the
        // chip handler and sync() test for.
        if (field->allowsCustom.value_or(false)) {
            m_customScenes = new QLineEdit(chips);
            m_customScenes->setObjectName(QStringLiteral("newStoryboardCustomScenes"));
            m_customScenes->setPlaceholderText(QStringLiteral("…"));
            m_customScenes->setAlignment(Qt::AlignCenter);
            m_customScenes->setFont(monospaceFont(14, QFont::Bold));
            m_customScenes->setFixedSize(52, 36);
            m_customScenes->setToolTip(model.localized(QStringLiteral("Up to %1 scenes")).arg(m_sceneMaximum));
            m_customScenes->setAccessibleName(model.localized(QStringLiteral("Number of scenes")));
            connect(m_customScenes, &QLineEdit::textChanged, this, &NewStoryboardSettingsRow::customScenesTyped);
            flow->addWidget(m_customScenes);
        }
        column->addWidget(chips);
    }
    if (const StoryboardCreationField *field = m_state->field(u"language")) {
        auto *block = new QVBoxLayout;
        block->setSpacing(10);
        block->addWidget(smallTitle(model.localized(field->label), card));
        auto *face = new LanguageFace(card);
        auto *faceRow = new QHBoxLayout(face);
        faceRow->setContentsMargins(14, 0, 14, 0);
        faceRow->setSpacing(10);
        m_languageFlag = passThroughLabel(QString(), uiFont(18), face);
        faceRow->addWidget(m_languageFlag);
        m_languageName = passThroughLabel(QString(), uiFont(14, QFont::DemiBold), face);
        m_languageName->setObjectName(QStringLiteral("newStoryboardLanguageName"));
        faceRow->addWidget(m_languageName, 1);
        auto *chevron = passThroughLabel(QString(), QFont(), face);
        chevron->setPixmap(symbolIcon(QStringLiteral("chevron.up.chevron.down"), SymbolTone::secondary).pixmap(10, 12));
        faceRow->addWidget(chevron);
        const QString id = field->id;
        // The items are built from the state at the moment the function is called, so they reflect
        // the upload and the current choice rather than those at construction.
        m_languageMenu = new PopoverMenu(
            [this, id]() {
                QList<PopoverMenuItem> items;
                const std::optional<StoryboardCreationOption> current = currentLanguage();
                for (const StoryboardCreationOption &option : languageOptions()) {
                    PopoverMenuItem item;
                    item.title = languageFlag(creationValueText(option.value)) + u' '
                        + localized(m_model, option.label);
                    // Marks the language that currentLanguage() settles on, fallbacks included, so
                    // the tick agrees with the name on the face even when no valid answer is
                    // stored.
                    item.checked = current && current->id == option.id;
                    const JSONValue value = option.value;
                    item.action = [this, id, value] {
                        if (m_state)
                            m_state->setAnswer(id, value);
                    };
                    items << item;
                }
                return items;
            },
            face, card);
        m_languageMenu->setObjectName(QStringLiteral("newStoryboardLanguageMenu"));
        m_languageMenu->setAccessibleName(model.localized(field->label));
        m_languageMenu->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_languageMenu->setFixedHeight(44);
        block->addWidget(m_languageMenu);
        column->addLayout(block);
    }
}

// The list depends on whether a video is uploaded, so it is asked for anew on each call instead of
// being stored like the aspect and scene options.
std::vector<StoryboardCreationOption> NewStoryboardSettingsRow::languageOptions() const
{
    const StoryboardCreationField *field = m_state ? m_state->field(u"language") : nullptr;
    return field ? creationFieldOptions(*field, m_state->hasUploadedVideo()) : std::vector<StoryboardCreationOption>{};
}

// Takes the option equal to the stored answer, then the one equal to the field's default, then the
// first. With options en, es and de, a stored fr and a default of es, the result is es. The
// fallback is only returned for display and not written to the state. Without a field or options
// there is no result.
std::optional<StoryboardCreationOption> NewStoryboardSettingsRow::currentLanguage() const
{
    const StoryboardCreationField *field = m_state ? m_state->field(u"language") : nullptr;
    if (!field)
        return std::nullopt;
    const std::vector<StoryboardCreationOption> options = languageOptions();
    if (options.empty())
        return std::nullopt;
    const JSONValue stored = m_state->answer(field->id);
    for (const StoryboardCreationOption &option : options) {
        if (option.value == stored)
            return option;
    }
    for (const StoryboardCreationOption &option : options) {
        if (option.value == field->defaultValue)
            return option;
    }
    return options.front();
}

// Handles each change in the custom box: shows the text that customScenesEntry() gives back and,
// if there is a count, makes it the answer. An entry without a count leaves the stored answer as
// it is.
void NewStoryboardSettingsRow::customScenesTyped(const QString &text)
{
    const StoryboardCreationField *field = m_state ? m_state->field(u"scenes_count") : nullptr;
    if (!field)
        return;
    const CustomScenesEntry entry = customScenesEntry(text, m_sceneMaximum);
    if (entry.text != text) {
        const QSignalBlocker block(m_customScenes);
        // Read before setText(), which moves the cursor to the end, and limited to the new length:
        // a cursor at 3 in a text cut to 2 characters goes to 2. The user can thus correct the
        // middle of a number without being thrown to its end.
        const int cursor = std::min<int>(m_customScenes->cursorPosition(), int(entry.text.size()));
        m_customScenes->setText(entry.text);
        m_customScenes->setCursorPosition(cursor);
    }
    if (entry.count) {
        // Set before the answer, so that a sync() run by setAnswer() already highlights the box
        // and not a chip with the same number.
        m_customScenesOn = true;
        m_state->setAnswer(field->id, JSONValue(double(*entry.count)));
    }
    sync();
}

// Brings the controls of both cards in line with the stored answers. It runs at construction,
// after changes of answers or upload, and directly from the scene handlers, so it has to give the
// same result however often it is called.
void NewStoryboardSettingsRow::sync()
{
    if (!m_state)
        return;
    if (const StoryboardCreationField *field = m_state->field(u"target_duration"); field && m_duration)
        m_duration->setTotalSeconds(creationNumberValue(*field, m_state->answers()));
    if (const StoryboardCreationField *field = m_state->field(u"aspect_ratio")) {
        const auto found = m_state->answers().find(field->id);
        const ColorScheme scheme = colorSchemeOf(this);
        for (size_t index = 0; index < m_aspectTiles.size(); ++index) {
            // Compares the whole JSON value with the option's. If nothing is stored for the field,
            // no tile is marked as chosen.
            const bool chosen = found != m_state->answers().end() && found->second == m_aspectOptions[index].value;
            CreationOptionTile *tile = m_aspectTiles[index];
            tile->setChosen(chosen);
            const QColor ink = chosen ? StoryboardPalette::orange() : secondaryColor(scheme);
            // setChosen() repaints only the tile itself. The preview and labels in it are separate
            // widgets and have to be given their colour here.
            for (AspectRatioPreview *preview : tile->findChildren<AspectRatioPreview *>())
                preview->setColor(ink);
            for (QLabel *label : tile->findChildren<QLabel *>())
                label->setStyleSheet(textColorRule(ink));
        }
    }
    if (const StoryboardCreationField *field = m_state->field(u"scenes_count")) {
        const JSONValue stored = m_state->answer(field->id);
        const ColorScheme scheme = colorSchemeOf(this);
        for (size_t index = 0; index < m_sceneChips.size(); ++index) {
            // Custom mode wins over an equal value: if 5 is typed and there is also a chip for 5,
            // the box is highlighted and the chip is not.
            const bool chosen = !m_customScenesOn && stored == m_sceneOptions[index].value;
            CreationOptionTile *chip = m_sceneChips[index];
            chip->setChosen(chosen);
            for (QLabel *label : chip->findChildren<QLabel *>())
                label->setStyleSheet(textColorRule(chosen ? StoryboardPalette::coralLight() : primaryColor(scheme)));
        }
        if (m_customScenes) {
            m_customScenes->setProperty("customScenes", m_customScenesOn);
            QPalette palette = m_customScenes->palette();
            // The box takes the same two fills as the chips, 0.18 of coral when chosen and 0.04 of
            // the primary colour otherwise, so it reads as one more chip in the row.
            palette.setColor(QPalette::Base, m_customScenesOn ? withOpacity(StoryboardPalette::coral(), 0.18)
                                                              : withOpacity(primaryColor(scheme), 0.04));
            m_customScenes->setPalette(palette);
        }
    }
    // The flag and name labels are built together when the form has a language field, so testing
    // one covers both.
    if (m_languageName) {
        const std::optional<StoryboardCreationOption> current = currentLanguage();
        m_languageFlag->setText(current ? languageFlag(creationValueText(current->value)) : QString());
        m_languageName->setText(current ? localized(m_model, current->label) : QString());
    }
}

} // namespace tessary
