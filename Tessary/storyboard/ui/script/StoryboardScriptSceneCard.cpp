/*
 * Builds one scene of a script into a fixed tree of labels and buttons, laid out as a screenplay
 * card. The constructor stores the scene, build() creates the parts with their colours and the
 * text that comes straight from the scene, and retranslate() then fills in every wording that
 * depends on the interface language, again after each language change. Parts the scene has no text
 * for are not created, so their pointers stay null and retranslate() tests them. The card has no
 * setter: another scene or another regeneration state needs a new card. Clicks leave it only as
 * its two signals.
 */
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneCard.h"

#include "Tessary/storyboard/ui/script/ScriptSceneCardLook.h"
#include "Tessary/storyboard/ui/script/ScriptSceneRules.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

using namespace script_scene_card;

constexpr int kLineWidth = 480;
constexpr int kSymbol = 12;

QFont screenplayFont(qreal px, QFont::Weight weight = QFont::Normal, bool italic = false)
{
    QFont font = monospaceFont(px, weight);
    font.setItalic(italic);
    return font;
}

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    // Keeps characters such as <b> in a prompt or a line visible as typed; QLabel would otherwise
    // guess at rich text and render them.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setTextColor(label, color);
    return label;
}

// The length pill: white bold text on a coral capsule.
class LengthPill final : public QLabel {
public:
    explicit LengthPill(QWidget *parent)
        : QLabel(parent)
    {
        setFont(uiFont(11, QFont::Bold));
        // The capsule is painted over the whole rect, so these margins are the coral rim around
        // the text.
        setContentsMargins(7, 2, 7, 2);
        // The dark scheme's colour in both schemes, since the coral behind it does not change with
        // the scheme.
        setTextColor(this, primaryColor(ColorScheme::dark));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter lives in a scope of its own because it must end before
            // QLabel::paintEvent() opens another on the same widget. The text is then drawn over
            // the capsule.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(StoryboardPalette::coral());
            // Half the height rounds the ends fully: a pill 18 px high gets a radius of 9.
            const qreal radius = height() / 2.0;
            painter.drawRoundedRect(QRectF(rect()), radius, radius);
        }
        QLabel::paintEvent(event);
    }
};

// The action paragraph: the text 10 px in, a 2 px bar of the primary colour at 15 % along its leading edge.
class ActionParagraph final : public QWidget {
public:
    ActionParagraph(QLabel *text, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 0, 0, 0);
        // The label arrives as a child of the card; from here the paragraph owns it and deletes it
        // with itself.
        text->setParent(this);
        layout->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // In a widget 300 px wide the bar covers x 0 and 1, or x 298 and 299 when the layout runs
        // right to left.
        const QRect bar = layoutDirection() == Qt::RightToLeft ? QRect(width() - 2, 0, 2, height())
                                                                : QRect(0, 0, 2, height());
        painter.fillRect(bar, withOpacity(primaryColor(colorSchemeOf(this)), 0.15));
    }
};

// The button has an icon and no text, so it says nothing to a screen reader until retranslate()
// gives it an accessible name. The icon is tinted once, with the scheme in force at this call.
QToolButton *glyphButton(const QString &symbol, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(symbolIcon(symbol, secondaryColor(scheme())));
    button->setIconSize(QSize(14, 14));
    return button;
}

} // namespace

StoryboardScriptSceneCard::StoryboardScriptSceneCard(StoryboardScene scene, bool firstLastFrame,
    Regeneration regeneration, QWidget *parent)
    : QWidget(parent)
    , m_scene(std::move(scene))
    , m_firstLastFrame(firstLastFrame)
    , m_regeneration(regeneration)
{
    setObjectName(QStringLiteral("scriptSceneCard"));
    build();
    // Must follow build(): the slug, the length and the edit button are used there without a null
    // test.
    retranslate();
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this,
        &StoryboardScriptSceneCard::retranslate);
}

void StoryboardScriptSceneCard::build()
{
    const ColorScheme colors = scheme();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);

    // The slug line.
    auto *slugRow = new QHBoxLayout;
    slugRow->setSpacing(8);
    m_slug = textLabel(QString(), screenplayFont(14, QFont::Black), primaryColor(colors), this);
    m_slug->setObjectName(QStringLiteral("scriptSceneSlug"));
    m_slug->setWordWrap(false);
    m_length = new LengthPill(this);
    m_length->setObjectName(QStringLiteral("scriptSceneLength"));
    slugRow->addWidget(m_slug);
    slugRow->addWidget(m_length);
    slugRow->addStretch(1);
    // Either the spinner or the regenerate button is created, never both, so one of
    // regenerateButton() and progress() is always null.
    if (m_regeneration.thisScene) {
        m_progress = new SpinnerView([] { return secondaryColor(scheme()); }, 1, this);
        m_progress->setObjectName(QStringLiteral("scriptSceneRegenerating"));
        m_progress->setFixedSize(16, 16);
        slugRow->addWidget(m_progress);
    } else {
        m_regenerate = glyphButton(QStringLiteral("arrow.clockwise"), QStringLiteral("scriptSceneRegenerate"), this);
        // While another scene is being written again the button stays in place but cannot be
        // pressed. With thisScene false and anyScene true, for example, the card shows a greyed
        // arrow and no spinner.
        m_regenerate->setEnabled(!m_regeneration.anyScene);
        connect(m_regenerate, &QToolButton::clicked, this, &StoryboardScriptSceneCard::regenerateRequested);
        slugRow->addWidget(m_regenerate);
    }
    m_edit = glyphButton(QStringLiteral("pencil"), QStringLiteral("scriptSceneEdit"), this);
    // A prompt that came in pieces would be saved cut down: it is edited once it has come whole.
    m_edit->setEnabled(!m_scene.imagePromptPartial && !m_scene.videoPromptPartial);
    connect(m_edit, &QToolButton::clicked, this, &StoryboardScriptSceneCard::editRequested);
    slugRow->addWidget(m_edit);
    layout->addLayout(slugRow);

    // A scene read in brief has only the preview of its prompt: the card shows what there is.
    const QString &frame = m_scene.imagePrompt.isEmpty() ? m_scene.promptPreview : m_scene.imagePrompt;
    // With neither a prompt nor a preview the whole paragraph is left out, its side bar included.
    if (!frame.isEmpty()) {
        m_action = textLabel(scriptActionText(frame), screenplayFont(13, QFont::Normal, true),
            secondaryColor(colors), this);
        m_action->setObjectName(QStringLiteral("scriptSceneAction"));
        layout->addWidget(new ActionParagraph(m_action, this));
    }
    // A last-frame prompt stored in a film of another kind is not shown. The label starts empty
    // because its text is wrapped in a translated phrase.
    if (m_firstLastFrame && !m_scene.lastFramePrompt.isEmpty()) {
        m_lastFrame = textLabel(QString(), screenplayFont(12, QFont::Normal, true), StoryboardPalette::pink(), this);
        m_lastFrame->setObjectName(QStringLiteral("scriptSceneLastFrame"));
        layout->addWidget(m_lastFrame);
    }
    if (!m_scene.dialogue.empty()) {
        auto *lines = new QVBoxLayout;
        lines->setSpacing(8);
        for (const StoryboardDialogueLine &line : m_scene.dialogue) {
            auto *block = new QWidget(this);
            block->setObjectName(QStringLiteral("scriptSceneLine"));
            block->setMaximumWidth(kLineWidth);
            auto *blockLayout = new QVBoxLayout(block);
            blockLayout->setContentsMargins(0, 0, 0, 0);
            blockLayout->setSpacing(2);
            const bool narrator = isNarratorSpeaker(line.speaker);
            const QColor tint = narrator ? StoryboardPalette::sky() : StoryboardPalette::honey();
            auto *speakerRow = new QHBoxLayout;
            speakerRow->setSpacing(4);
            auto *glyph = new QLabel(block);
            // Rendered for the screen's pixel ratio so that the glyph stays sharp: 12 px at a
            // ratio of 2 is a pixmap of 24 device pixels.
            glyph->setPixmap(symbolIcon(narrator ? QStringLiteral("mic.fill") : QStringLiteral("person.fill"), tint)
                                 .pixmap(QSize(kSymbol, kSymbol), devicePixelRatioF()));
            // The narrator's label is left empty here, since its wording is translated; other
            // speakers are names from the scene and are shown in capitals in every language.
            auto *speaker = textLabel(narrator ? QString() : line.speaker.toUpper(), screenplayFont(12, QFont::Bold),
                tint, block);
            speaker->setObjectName(QStringLiteral("scriptSceneSpeaker"));
            speaker->setWordWrap(false);
            // Marks the label for retranslate(), which has only the list of labels and not the
            // lines they came from.
            speaker->setProperty("narrator", narrator);
            speakerRow->addStretch(1);
            speakerRow->addWidget(glyph);
            speakerRow->addWidget(speaker);
            speakerRow->addStretch(1);
            auto *text = textLabel(line.text, screenplayFont(13), primaryColor(colors), block);
            text->setObjectName(QStringLiteral("scriptSceneLineText"));
            text->setAlignment(Qt::AlignHCenter);
            blockLayout->addLayout(speakerRow);
            blockLayout->addWidget(text);
            // Both lists grow together, so the same index in each belongs to the same line of
            // dialogue.
            m_speakers.append(speaker);
            m_lineTexts.append(text);
            // Centred at most 480 px wide; the row's stretches take the rest, so the lines wrap at the width
            // they get.
            auto *row = new QHBoxLayout;
            row->addStretch(1);
            // The stretch of 1000 against 1 and 1 gives the block nearly all of a narrow row. In a
            // row of 800 px it stops at its 480 px maximum and each side gets 160.
            row->addWidget(block, 1000);
            row->addStretch(1);
            lines->addLayout(row);
        }
        layout->addLayout(lines);
    }
    if (!m_scene.videoPrompt.isEmpty()) {
        m_motion = textLabel(QString(), screenplayFont(11), tertiaryColor(colors), this);
        m_motion->setObjectName(QStringLiteral("scriptSceneMotion"));
        layout->addWidget(m_motion);
    }
}

void StoryboardScriptSceneCard::retranslate()
{
    // The placeholder is replaced by hand, so a translation may put the number wherever its
    // language needs it: number 3 turns "SCENE %lld" into "SCENE 3".
    m_slug->setText(localText("SCENE %lld").replace(QLatin1String("%lld"), QString::number(sceneNumber(m_scene.position))));
    m_length->setText(localText("%llds").replace(QLatin1String("%lld"), QString::number(m_scene.duration)));
    if (m_regenerate)
        m_regenerate->setToolTip(localText("Regenerate this scene's text · free"));
    // Named after their scene: a screen reader lists the cards' buttons one after another.
    const QString scene = localText("Scene %lld").replace(QLatin1String("%lld"), QString::number(sceneNumber(m_scene.position)));
    if (m_regenerate)
        m_regenerate->setAccessibleName(localText("Regenerate %@").replace(QLatin1String("%@"), scene));
    m_edit->setToolTip(localText("Edit"));
    m_edit->setAccessibleName(localText("Edit %@").replace(QLatin1String("%@"), scene));
    if (m_lastFrame) {
        m_lastFrame->setText(localText("Last Frame: %@").replace(QLatin1String("%@"),
            scriptLastFrameText(m_scene.lastFramePrompt)));
    }
    for (QLabel *speaker : std::as_const(m_speakers)) {
        // Only the narrator's labels are rewritten; the names of other speakers do not depend on
        // the language.
        if (speaker->property("narrator").toBool())
            speaker->setText(localText("Narrator (V.O.)"));
    }
    // The brackets belong to the translated format, not to the prompt: "slow pan" is shown as
    // "(slow pan)".
    if (m_motion)
        m_motion->setText(localText("(%@)").replace(QLatin1String("%@"), scriptMotionText(m_scene.videoPrompt)));
}

void StoryboardScriptSceneCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the edge on pixel centres, where a 1 px line is drawn crisply. A
    // card of 200 × 100 is painted as 199 × 99 from (0.5, 0.5).
    paintStoryboardCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, colorSchemeOf(this));
}

} // namespace tessary
