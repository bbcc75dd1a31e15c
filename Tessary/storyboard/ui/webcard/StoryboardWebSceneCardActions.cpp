/*
 * Builds and refreshes the part of a scene card that starts and stops work. buildActions makes the
 * tiles, the hint, the kept-start buttons and the uploads once, and wires their clicks to m_state,
 * except that stopping a clip goes through m_openers.stop. refreshActions then sets words, colours
 * and enabling from m_state, so buildActions must have run first. Where a call takes a bool for
 * the medium, false is the frame and true is the clip.
 */
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"

#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCardParts.h"

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessary {

using webscenecard::atOpacity;

// The widgets take the card as parent, so Qt deletes them with it; the rows, made without a
// parent, get their owner when column takes them. The tiles and kept-start buttons have no words
// until refreshActions runs.
void StoryboardWebSceneCard::buildActions(QVBoxLayout *column)
{
    // The action row: three tiles sharing the width, the hint under them.
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    const auto tile = [this, actions](const char *name) {
        auto *made = new WebCardCapsule(12, QMargins(10, 11, 10, 11), this);
        made->setObjectName(QString::fromLatin1(name));
        made->setRadius(10);
        made->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A hidden tile takes no room, so with equal stretch the other two widen to fill the row
        // when the clip tile is hidden.
        actions->addWidget(made, 1);
        return made;
    };
    m_textAction = tile("webSceneCard.text");
    m_frameAction = tile("webSceneCard.frame");
    m_clipAction = tile("webSceneCard.clip");
    connect(m_textAction, &QAbstractButton::clicked, this, [this] { (void)m_state->rewriteText(); });
    // The tile both starts and stops, and the choice is made from the state at the moment of the
    // click, not from what the last refresh painted.
    connect(m_frameAction, &QAbstractButton::clicked, this, [this] {
        if (m_state->busyMedia().image)
            (void)m_state->stopFrame();
        else
            m_state->generate(false, this);
    });
    connect(m_clipAction, &QAbstractButton::clicked, this, [this] {
        // The same choice as for the frame, but a running clip is stopped by the opener, which
        // gets the scene. With no stop opener set, the click does nothing.
        if (!m_state->busyMedia().video)
            m_state->generate(true, this);
        else if (m_openers.stop)
            m_openers.stop(m_state->scene());
    });
    column->addLayout(actions);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("webSceneCard.hint"));
    m_hint->setFont(uiFont(10.5));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    // Beside a kept start's Check again: a new start, priced and charged anew.
    auto *another = new QHBoxLayout;
    another->setSpacing(8);
    m_makeAnotherFrame = new TessaryButton(ButtonKind::quiet, this);
    m_makeAnotherFrame->setObjectName(QStringLiteral("webSceneCard.makeAnotherFrame"));
    m_makeAnotherClip = new TessaryButton(ButtonKind::quiet, this);
    m_makeAnotherClip->setObjectName(QStringLiteral("webSceneCard.makeAnotherClip"));
    another->addWidget(m_makeAnotherFrame);
    another->addWidget(m_makeAnotherClip);
    // Beside a kept start that is never sent again: forgotten once looked for in My work.
    m_putAwayFrame = new TessaryButton(ButtonKind::quiet, this);
    m_putAwayFrame->setObjectName(QStringLiteral("webSceneCard.putAwayFrame"));
    m_putAwayClip = new TessaryButton(ButtonKind::quiet, this);
    m_putAwayClip->setObjectName(QStringLiteral("webSceneCard.putAwayClip"));
    another->addWidget(m_putAwayFrame);
    another->addWidget(m_putAwayClip);
    another->addStretch(1);
    column->addLayout(another);
    connect(m_makeAnotherFrame, &QAbstractButton::clicked, this, [this] { m_state->makeAnother(false); });
    connect(m_makeAnotherClip, &QAbstractButton::clicked, this, [this] { m_state->makeAnother(true); });
    connect(m_putAwayFrame, &QAbstractButton::clicked, this, [this] { m_state->putAway(false); });
    connect(m_putAwayClip, &QAbstractButton::clicked, this, [this] { m_state->putAway(true); });

    auto *uploads = new QHBoxLayout;
    uploads->setSpacing(8);
    uploads->addStretch(1);
    auto *uploadImage = new TessaryButton(ButtonKind::secondary, this);
    uploadImage->setObjectName(QStringLiteral("webSceneCard.uploadImage"));
    uploadImage->setIcon(symbolIcon(QStringLiteral("photo")));
    m_uploadImage = uploadImage;
    auto *uploadVideo = new TessaryButton(ButtonKind::secondary, this);
    uploadVideo->setObjectName(QStringLiteral("webSceneCard.uploadVideo"));
    uploadVideo->setIcon(symbolIcon(QStringLiteral("video")));
    m_uploadVideo = uploadVideo;
    uploads->addWidget(m_uploadImage);
    uploads->addWidget(m_uploadVideo);
    uploads->addStretch(1);
    column->addLayout(uploads);
    connect(m_uploadImage, &QAbstractButton::clicked, this, [this] { (void)m_state->upload(StoryboardMediaType::image); });
    connect(m_uploadVideo, &QAbstractButton::clicked, this, [this] { (void)m_state->upload(StoryboardMediaType::video); });
}

// The tiles are reused, so both branches for a tile must set label, look, tooltip, dimming and
// enabling. Anything left out of one would linger from the other, such as the red Stop after the
// work ends.
void StoryboardWebSceneCard::refreshActions()
{
    const WebSceneCardState &state = *m_state;
    const StoryboardScene &scene = state.scene();
    const WebCardBusy busy = state.busyMedia();
    const bool generating = state.generationBusy();
    const QColor grey = StoryboardPalette::grey();
    const auto look = [](WebCardCapsule *tile, const QColor &colour, const QString &symbol) {
        tile->setFill(atOpacity(colour, 0.12));
        tile->setTextColor(colour);
        tile->setSymbol(symbol);
    };

    look(m_textAction, grey, state.rewriting() ? QStringLiteral("ellipsis") : QStringLiteral("arrow.clockwise"));
    m_textAction->setText(text("Text"));
    m_textAction->setToolTip(text("Rewrite this scene's text · free"));
    m_textAction->setEnabled(!state.rewriting() && !generating);

    if (busy.image) {
        look(m_frameAction, StoryboardPalette::red(), QStringLiteral("stop.fill"));
        m_frameAction->setText(text("Stop"));
        m_frameAction->setToolTip(text("Stop drawing this frame"));
        m_frameAction->setDimmedOpacity(0.45);
        // busy() is optional, and an empty one compares unequal to the string, so Stop can be
        // clicked when no task is named. While stop-frame is the running task the tile is
        // disabled, which keeps a second stop from being asked for.
        m_frameAction->setEnabled(state.busy() != QStringLiteral("stop-frame") && !generating);
    } else {
        const std::optional<QString> block = state.frameBlockReason();
        const WebCardStartButton start = state.startButton(false);
        look(m_frameAction, scene.hasImage ? grey : StoryboardPalette::coral(), QStringLiteral("arrow.clockwise"));
        m_frameAction->setText(startLabel(scene.hasImage ? "Redraw" : "Image", false));
        // Check again wins over the block reason and leaves no tooltip; then comes the reason,
        // then the usual words.
        m_frameAction->setToolTip(start.checkAgain ? QString() : block ? text(*block) : text("Draw the frame again"));
        // A block without Check again gives 0.35; no block, or a block with Check again, gives
        // 0.45. Enabling follows start.enabled, not this test.
        m_frameAction->setDimmedOpacity(block && !start.checkAgain ? 0.35 : 0.45);
        m_frameAction->setEnabled(start.enabled);
    }

    // The tile is hidden, not removed, and is still filled in below, so m_clipAction needs no null
    // check.
    m_clipAction->setVisible(scene.sceneType != QLatin1String("image_voiceover"));
    if (busy.video) {
        look(m_clipAction, StoryboardPalette::red(), QStringLiteral("stop.fill"));
        m_clipAction->setText(text("Stop"));
        m_clipAction->setToolTip(text("Generation is already in progress and credits will be charged regardless."));
        m_clipAction->setDimmedOpacity(0.45);
        m_clipAction->setEnabled(!generating);
    } else {
        const std::optional<QString> block = state.clipBlockReason();
        const WebCardStartButton start = state.startButton(true);
        look(m_clipAction, scene.hasVideo ? grey : StoryboardPalette::orange(), QStringLiteral("arrow.clockwise"));
        m_clipAction->setText(startLabel(scene.hasVideo ? "Reshoot" : "Video", true));
        // The first match wins: a blocked scene that already has a clip shows the block reason,
        // not the words for shooting again.
        m_clipAction->setToolTip(start.checkAgain ? QString()
                : block                         ? text(*block)
                : scene.hasVideo                ? text("Shoot this scene again")
                                                : text("Shoot the clip"));
        m_clipAction->setDimmedOpacity(block && !start.checkAgain ? 0.35 : 0.45);
        m_clipAction->setEnabled(start.enabled);
    }

    // A kept start says what became of it before any other hint.
    const std::optional<QString> lost = state.lostText();
    const std::optional<QString> hint = state.generationHint();
    m_hint->setVisible(lost || hint);
    // The lost text is shown as it comes, while the hint goes through text() first. With neither,
    // the label is emptied as well as hidden.
    m_hint->setText(lost ? *lost : hint ? text(*hint) : QString());
    // Frame first, then clip, each judged by itself, so a kept frame start doesn't bring up the
    // clip's buttons. Make another follows startKept; Put away needs startHeld to be exactly
    // lookInMyWork, so other held states don't offer it.
    for (const bool video : {false, true}) {
        TessaryButton *another = video ? m_makeAnotherClip : m_makeAnotherFrame;
        another->setText(video ? text("Make another clip · charged again") : text("Make another frame · charged again"));
        another->setVisible(state.startKept(video));
        another->setEnabled(!generating);
        TessaryButton *putAway = video ? m_putAwayClip : m_putAwayFrame;
        putAway->setText(video ? text("Put away the clip's request") : text("Put away the frame's request"));
        putAway->setToolTip(text(putAwayHelpText()));
        putAway->setVisible(state.startHeld(video) == HeldCallButton::lookInMyWork);
        putAway->setEnabled(!generating);
    }
    setTextColor(m_hint, secondaryColor(colorSchemeOf(this)));
}

} // namespace tessary
