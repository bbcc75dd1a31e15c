/*
 * Draws the media half of the card: the main box, the tiles for first and last frames, the edge
 * trimmer and the row of versions. buildMedia creates the lasting parts, and the refresh methods
 * read the card state and decide what shows. The main box stacks its layers over the same
 * rectangle and shows the one chosen for the scene, with the busy cover above it. Player and
 * trimmer are both made around the card's playhead and are replaced only when their clip address
 * changes. Clicks go back to the card state, which does the generating and saving.
 */
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"

#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCardParts.h"

#include "Tessary/media/CachedImageView.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/RoundedFill.h"
#include "Tessary/ui/Symbols.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

using webscenecard::atOpacity;
using webscenecard::discardRow;

// --- WebCardMediaArea

WebCardMediaArea::WebCardMediaArea(StoryboardWebSceneCard &card)
    : QWidget(&card)
    , m_card(card)
{
    // The layers are siblings, and Qt puts a later child above an earlier one. The order of
    // creation is therefore the stacking order: picture, draw button, failure panel, cover, badge,
    // animate button.
    setObjectName(QStringLiteral("webSceneCard.media"));
    m_picture = new CachedImageView(640, this);
    m_picture->setContentMode(ImageContentMode::fill);
    m_picture->setPlaceholder(new SpinnerView([] { return QColor(Qt::white); }, 0, nullptr));

    // The draw button: sparkles over the priced "Generate" capsule.
    m_drawBox = new QWidget(this);
    auto *drawColumn = new QVBoxLayout(m_drawBox);
    drawColumn->setSpacing(10);
    drawColumn->setAlignment(Qt::AlignCenter);
    auto *sparkles = new QLabel(m_drawBox);
    sparkles->setPixmap(symbolIcon(QStringLiteral("sparkles"), StoryboardPalette::coral()).pixmap(26, 26));
    sparkles->setAlignment(Qt::AlignCenter);
    drawColumn->addWidget(sparkles, 0, Qt::AlignHCenter);
    m_draw = new WebCardCapsule(13, QMargins(16, 8, 16, 8), m_drawBox);
    m_draw->setObjectName(QStringLiteral("webSceneCard.draw"));
    m_draw->setSymbol(QStringLiteral("photo"));
    m_draw->setFill(StoryboardPalette::coral(), StoryboardPalette::coralDeep());
    drawColumn->addWidget(m_draw, 0, Qt::AlignHCenter);
    // False asks for the frame, true for the clip; the retry and animate buttons below use the
    // same call.
    connect(m_draw, &QAbstractButton::clicked, this, [this] { m_card.state().generate(false, this); });

    // The failure panel: "Failed", the priced Retry and the explanation mark.
    m_failurePanel = new QWidget(this);
    auto *failure = new QVBoxLayout(m_failurePanel);
    failure->setSpacing(8);
    failure->setAlignment(Qt::AlignCenter);
    auto *failed = new QLabel(m_failurePanel);
    failed->setObjectName(QStringLiteral("failed"));
    failed->setFont(uiFont(13, QFont::Bold));
    setTextColor(failed, StoryboardPalette::red());
    failed->setAlignment(Qt::AlignCenter);
    failure->addWidget(failed, 0, Qt::AlignHCenter);
    m_retry = new TessaryButton(ButtonKind::secondary, m_failurePanel);
    m_retry->setObjectName(QStringLiteral("webSceneCard.retry"));
    m_retry->setIcon(symbolIcon(QStringLiteral("arrow.clockwise")));
    failure->addWidget(m_retry, 0, Qt::AlignHCenter);
    connect(m_retry, &QAbstractButton::clicked, this, [this] { m_card.state().generate(false, this); });
    auto *info = new QLabel(m_failurePanel);
    info->setObjectName(QStringLiteral("info"));
    info->setPixmap(symbolIcon(QStringLiteral("info.circle"), SymbolTone::secondary).pixmap(14, 14));
    failure->addWidget(info, 0, Qt::AlignHCenter);

    // The busy cover.
    m_cover = new RoundedFill([] { return QColor(0, 0, 0, 128); }, 0, this);
    m_cover->setObjectName(QStringLiteral("webSceneCard.busy"));
    auto *cover = new QVBoxLayout(m_cover);
    cover->setSpacing(8);
    cover->setAlignment(Qt::AlignCenter);
    // The colour comes from a function, not a fixed value, so it can follow the kind of work;
    // refresh asks for a repaint when that may have changed.
    m_coverSpinner = new SpinnerView([this] {
        return m_card.state().busyMedia().video ? StoryboardPalette::orange() : QColor(Qt::white);
    }, 0, m_cover);
    m_coverSpinner->setFixedSize(20, 20);
    cover->addWidget(m_coverSpinner, 0, Qt::AlignHCenter);
    m_coverText = new QLabel(m_cover);
    m_coverText->setFont(uiFont(12, QFont::DemiBold));
    setTextColor(m_coverText, Qt::white);
    cover->addWidget(m_coverText, 0, Qt::AlignHCenter);

    m_voiced = new WebCardCapsule(10, QMargins(8, 3, 8, 3), this);
    m_voiced->setObjectName(QStringLiteral("webSceneCard.voiced"));
    m_voiced->setSymbol(QStringLiteral("waveform"));
    m_voiced->setFill(atOpacity(StoryboardPalette::violet(), 0.85));
    // A mark, not a button: clicks pass through to the layer beneath, and the keyboard does not
    // stop on it.
    m_voiced->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_voiced->setFocusPolicy(Qt::NoFocus);

    m_animate = new WebCardCapsule(13, QMargins(16, 8, 16, 8), this);
    m_animate->setObjectName(QStringLiteral("webSceneCard.animate"));
    connect(m_animate, &QAbstractButton::clicked, this, [this] { m_card.state().generate(true, this); });
}

void WebCardMediaArea::refresh()
{
    const WebSceneCardState &state = m_card.state();
    const StoryboardScene &scene = state.scene();
    const WebCardBusy busy = state.busyMedia();
    // A new size brings a resizeEvent, which places the layers and renews the mask. Since an
    // unchanged size brings none, refresh also calls place itself at the end.
    setFixedSize(webCardMediaSize(state.inputs().project.aspectRatio));
    m_shown = webCardMedia(scene, state.showVideo(), busy.image);

    // One player per clip address, around the playhead's player, so the preview and the trimmer move together.
    const std::optional<QUrl> clip = m_shown == WebCardMedia::player ? scene.videoURL : std::nullopt;
    // Both sides are optional, so one comparison covers each case: an unchanged address keeps the
    // player and its position, a new one replaces the player, and none removes it.
    if (clip != m_playerURL) {
        if (m_player) {
            // Hidden at once because deleteLater waits for the event loop; until then the old
            // player would still show. The pointer is cleared so that place and the test below do
            // not reach it.
            m_player->hide();
            m_player->deleteLater();
            m_player = nullptr;
        }
        m_playerURL = clip;
        if (clip) {
            m_player = new TessaryVideoPlayer(m_card.playhead().player(*clip), TessaryVideoPlayer::Style::full, this,
                m_card.media().player);
            m_player->setObjectName(QStringLiteral("webSceneCard.player"));
            // A player made now would land on top of its older siblings, so it is moved below the
            // busy cover.
            m_player->stackUnder(m_cover);
        }
    }
    if (m_player)
        m_player->setVisible(m_shown == WebCardMedia::player);
    m_picture->setVisible(m_shown == WebCardMedia::picture);
    // The address is withdrawn whenever another layer shows, so the picture view does not keep a
    // frame that is not on view.
    m_picture->setURL(m_shown == WebCardMedia::picture ? scene.imageURL : std::nullopt);

    m_drawBox->setVisible(m_shown == WebCardMedia::draw);
    // One answer serves both the draw button and Retry, as both start the same frame.
    const WebCardStartButton frame = state.startButton(false);
    m_draw->setText(m_card.startLabel("Generate", false));
    m_draw->setEnabled(frame.enabled);
    m_draw->setToolTip(scene.imagePrompt.isEmpty() ? m_card.text("Please write an image prompt before generating")
                                                   : m_card.text("Draw this scene's frame"));

    m_failurePanel->setVisible(m_shown == WebCardMedia::failure);
    // Found by the object names set in the constructor. A renamed label would make findChild
    // return null here.
    m_failurePanel->findChild<QLabel *>(QStringLiteral("failed"))->setText(m_card.text("Failed"));
    m_retry->setText(m_card.startLabel("Retry", false));
    m_retry->setEnabled(frame.enabled);
    m_failurePanel->findChild<QLabel *>(QStringLiteral("info"))
        ->setToolTip(m_card.text("Generation was rejected by the AI model. Try editing the prompt, changing the source "
                                 "image, or switching to a different AI model."));

    m_cover->setVisible(busy.image || busy.video);
    // When frame and clip are both in work, the clip's wording wins, as its colour does in the
    // spinner.
    m_coverText->setText(busy.video ? m_card.text("Animating…") : m_card.text("Processing…"));
    m_coverSpinner->update();

    m_voiced->setText(m_card.text("Voiced"));
    m_voiced->setVisible(scene.sceneType == QLatin1String("image_voiceover") && scene.hasAudio);

    const bool animate = webCardShowsAnimate(scene, state.inputs().project.outputMode, busy);
    m_animate->setVisible(animate);
    // Named while hidden too: a screen reader finds it under the same words the moment it shows.
    const bool retry = scene.videoStatus == QLatin1String("failed");
    m_animate->setText(m_card.startLabel(retry ? "Retry" : "Animate", true));
    if (animate) {
        m_animate->setSymbol(retry ? QStringLiteral("arrow.clockwise") : QStringLiteral("video"));
        if (retry)
            m_animate->setFill(StoryboardPalette::red());
        else
            m_animate->setFill(StoryboardPalette::orange(), StoryboardPalette::coral());
        // When a start is being kept, the state alone says whether the button can be pressed.
        // Otherwise it needs a video source and no generation under way.
        m_animate->setEnabled(state.startKept(true) ? state.startButton(true).enabled
                                                    : state.inputs().videoSource.has_value() && !state.generationBusy());
    }
    place();
    update();
}

// Lays each layer over the whole box and floats the badge and the animate button on top. It runs
// from refresh and from resizeEvent, so it must bear being called repeatedly and without a player.
void WebCardMediaArea::place()
{
    const QRect all = rect();
    if (m_player)
        m_player->setGeometry(all);
    m_picture->setGeometry(all);
    m_drawBox->setGeometry(all);
    m_failurePanel->setGeometry(all);
    m_cover->setGeometry(all);
    m_voiced->adjustSize();
    m_voiced->setGeometry(QRect(QPoint(10, 10), m_voiced->sizeHint()));
    const QSize animate = m_animate->sizeHint();
    // Centred, 12 px above the lower edge: in a box of 300 × 500, a button of 120 × 32 lands at x
    // 90, y 456.
    m_animate->setGeometry(QRect(QPoint((width() - animate.width()) / 2, height() - 12 - animate.height()), animate));
    // Raised last, so both stay above the busy cover as well as the player.
    m_voiced->raise();
    m_animate->raise();
}

void WebCardMediaArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
    // Only the rounded box shows: the player and the picture are cut to it.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    // The mask is made of whole pixels and also keeps mouse events out of the cut corners. It
    // depends on the size, so it is made anew with each resize, with the same radius of 16 as in
    // paintEvent.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void WebCardMediaArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    // The ground behind the layers, black at 102 of 255, which is 40 %. It shows where no picture
    // or player covers it, as behind the draw button.
    painter.fillPath(shape, QColor(0, 0, 0, 102));
}

// --- WebCardFrameTile

WebCardFrameTile::WebCardFrameTile(StoryboardWebSceneCard &card, Kind kind)
    : QWidget(&card)
    , m_card(card)
    , m_kind(kind)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = new QLabel(this);
    m_label->setFont(uiFont(10, QFont::Black));
    column->addWidget(m_label);
    m_box = new RoundedFill([] { return QColor(0, 0, 0, 102); }, 12, this);
    auto *inside = new QVBoxLayout(m_box);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->setAlignment(Qt::AlignCenter);
    m_picture = new CachedImageView(640, m_box);
    m_picture->setContentMode(ImageContentMode::fill);
    m_picture->setPlaceholder(new SpinnerView([] { return QColor(Qt::white); }, 0, nullptr));
    m_opacity = new QGraphicsOpacityEffect(m_picture);
    // The picture owns the effect from here on. The pointer is kept so that refresh can dim a
    // linked frame without making a new effect.
    m_picture->setGraphicsEffect(m_opacity);
    inside->addWidget(m_picture);
    m_spinner = new SpinnerView([this] { return m_kind == Kind::last ? StoryboardPalette::pink() : StoryboardPalette::blue(); }, 0, m_box);
    m_spinner->setFixedSize(16, 16);
    inside->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_button = new QPushButton(m_box);
    // Its words until the tile is first filled in (a screen reader may meet it hidden).
    m_button->setText(m_card.text("Generate"));
    m_button->setFlat(true);
    m_button->setFont(uiFont(12, QFont::Bold));
    m_button->setCursor(Qt::PointingHandCursor);
    inside->addWidget(m_button, 0, Qt::AlignCenter);
    column->addWidget(m_box);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        // A first frame is the scene's own image. The other two kinds both ask for a last frame,
        // and the flag tells the state that a linked tile means the frame of the scene before.
        if (m_kind == Kind::first)
            m_card.state().generate(false, this);
        else
            m_card.state().generateLastFrame(m_kind == Kind::linked);
    });
}

void WebCardFrameTile::refresh()
{
    const WebSceneCardState &state = m_card.state();
    const StoryboardScene &scene = state.scene();
    const QString aspect = state.inputs().project.aspectRatio;
    const double ratio = webCardTileRatio(aspect);
    const int width = aspect == QLatin1String("9:16") ? 140 : 234;
    // The width is chosen and the height follows from the ratio, rounded to whole pixels: 140 wide
    // at a ratio of 0.5625 gives 248.9, so 249 high.
    m_box->setFixedSize(width, int(std::lround(width / ratio)));
    std::optional<QUrl> picture;
    bool inFlight = false;
    bool failed = false;
    // Empty when no scene is linked. A linked tile then has no picture and an empty status, and
    // falls through to the plain button.
    const std::optional<StoryboardScene> &linked = state.inputs().placement.linkedFrom;
    setTextColor(m_label, m_kind == Kind::last ? StoryboardPalette::pink() : StoryboardPalette::blue());
    switch (m_kind) {
    case Kind::first:
        m_label->setText(m_card.text("FIRST FRAME"));
        picture = scene.imageURL;
        inFlight = state.busyMedia().image;
        failed = scene.imageStatus == QLatin1String("failed");
        break;
    case Kind::linked: {
        m_label->setText(QStringLiteral("\U0001F517 ") + m_card.text("Linked"));
        picture = linked ? webCardLastFrameURL(*linked) : std::nullopt;
        // The status is read from the linked scene, not from the card's own: the frame shown
        // belongs to that one.
        const QString status = linked ? cardFieldText(linked->cardFields, QStringLiteral("last_frame_status")).value_or(QString()) : QString();
        inFlight = status == QLatin1String("processing");
        failed = status == QLatin1String("failed");
        break;
    }
    case Kind::last: {
        m_label->setText(m_card.text("LAST FRAME"));
        picture = webCardLastFrameURL(scene);
        // A missing field becomes an empty string, which is neither in work nor failed.
        const QString status = cardFieldText(scene.cardFields, QStringLiteral("last_frame_status")).value_or(QString());
        inFlight = status == QLatin1String("processing");
        failed = status == QLatin1String("failed");
        break;
    }
    }
    m_picture->setVisible(picture.has_value());
    m_picture->setURL(picture);
    // A linked first frame is the scene before's last frame, dimmed.
    m_opacity->setOpacity(m_kind == Kind::linked ? 0.7 : 1.0);
    // Picture, spinner and button exclude one another. A picture wins even while a new one is in
    // work; without one, the spinner shows during work and the button otherwise.
    m_spinner->setVisible(!picture && inFlight);
    m_button->setVisible(!picture && !inFlight);
    const QColor colour = failed ? StoryboardPalette::red() : m_kind == Kind::last ? StoryboardPalette::pink() : StoryboardPalette::blue();
    // Only a first frame can have a kept start, because the other kinds do not go through
    // generate.
    const bool kept = m_kind == Kind::first && state.startKept(false);
    // The wording is chosen in this order: the title of a held start, then "Failed", then
    // "Generate".
    m_button->setText(kept ? m_card.text(heldCallButtonTitle(state.startHeld(false))) : failed ? m_card.text("Failed") : m_card.text("Generate"));
    m_button->setIcon(symbolIcon(failed ? QStringLiteral("arrow.clockwise") : QStringLiteral("sparkles"), colour));
    setTextColor(m_button, colour);
    // A last frame needs a prompt of its own, and one of blanks alone counts as empty. A failed
    // frame is exempt, so its button stays open for another try.
    const bool needsPrompt = m_kind == Kind::last && !failed && scene.lastFramePrompt.trimmed().isEmpty();
    m_button->setEnabled(kept ? state.startButton(false).enabled : !needsPrompt);
    m_button->setToolTip(needsPrompt ? m_card.text("Write the last frame prompt first") : QString());
}

void StoryboardWebSceneCard::buildMedia(QVBoxLayout *column)
{
    // The media: switch, frame pair, main box.
    m_switch = new QWidget(this);
    auto *switchRow = new QHBoxLayout(m_switch);
    switchRow->setContentsMargins(0, 0, 0, 0);
    switchRow->setSpacing(4);
    switchRow->setAlignment(Qt::AlignCenter);
    m_imageSwitch = new WebCardCapsule(11, QMargins(12, 4, 12, 4), m_switch);
    m_imageSwitch->setObjectName(QStringLiteral("webSceneCard.switch.image"));
    m_videoSwitch = new WebCardCapsule(11, QMargins(12, 4, 12, 4), m_switch);
    m_videoSwitch->setObjectName(QStringLiteral("webSceneCard.switch.video"));
    switchRow->addWidget(m_imageSwitch);
    switchRow->addWidget(m_videoSwitch);
    // The switch only tells the state which side to show; the media area and the trimmer both read
    // that choice when they refresh.
    connect(m_imageSwitch, &QAbstractButton::clicked, this, [this] { m_state->setShowVideo(false); });
    connect(m_videoSwitch, &QAbstractButton::clicked, this, [this] { m_state->setShowVideo(true); });
    column->addWidget(m_switch);

    m_framePair = new QWidget(this);
    auto *pair = new QHBoxLayout(m_framePair);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(8);
    pair->setAlignment(Qt::AlignCenter);
    // Both tiles are made once and kept. The kind is fixed at construction and decides label,
    // colour and action.
    m_firstFrame = new WebCardFrameTile(*this, WebCardFrameTile::Kind::first);
    m_lastFrame = new WebCardFrameTile(*this, WebCardFrameTile::Kind::last);
    pair->addWidget(m_firstFrame);
    pair->addWidget(m_lastFrame);
    column->addWidget(m_framePair);

    m_mediaArea = new WebCardMediaArea(*this);
    column->addWidget(m_mediaArea, 0, Qt::AlignHCenter);

    // Empty until refreshTrimmer finds a clip on view. Keeping a box here holds the trimmer's
    // place in the column, between media and reason.
    m_trimmerBox = new QVBoxLayout;
    m_trimmerBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_trimmerBox);

    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("webSceneCard.reason"));
    m_reason->setFont(uiFont(11));
    m_reason->setWordWrap(true);
    // Plain text, so any markup in the message shows as written. It can be selected, and so
    // copied.
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(m_reason, StoryboardPalette::red());
    column->addWidget(m_reason);

    m_versionsRow = new QWidget(this);
    m_versionsRow->setObjectName(QStringLiteral("webSceneCard.versions"));
    auto *versions = new QHBoxLayout(m_versionsRow);
    versions->setContentsMargins(0, 0, 0, 0);
    versions->setSpacing(6);
    versions->setAlignment(Qt::AlignCenter);
    m_versionsLabel = new QLabel(m_versionsRow);
    m_versionsLabel->setFont(uiFont(9.5, QFont::Black));
    versions->addWidget(m_versionsLabel);
    m_versionChipsRow = new QHBoxLayout;
    m_versionChipsRow->setSpacing(6);
    versions->addLayout(m_versionChipsRow);
    column->addWidget(m_versionsRow);
}

void StoryboardWebSceneCard::refreshTrimmer()
{
    const StoryboardScene &scene = m_state->scene();
    const std::optional<QUrl> url = webCardClipOnView(scene, m_state->showVideo()) ? scene.videoURL : std::nullopt;
    // The trimmer belongs to one clip address. Switching to the picture side gives no address and
    // removes it; switching back builds it again and reloads its strip.
    if (url != m_trimmerURL) {
        // Deleted at once and not later, so the old trimmer has left the box before a new one is
        // added. Deleting null does nothing.
        delete m_trimmer;
        m_trimmer = nullptr;
        m_trimmerURL = url;
        if (url) {
            SceneEdgeTrimmer::Hooks hooks;
            // A loader supplied with the card's media comes first; otherwise the shared filmstrip
            // cache is used.
            hooks.loadStrip = m_media.loadStrip ? m_media.loadStrip
                                                : [](QUrl clip, int count) { return FilmstripCache::shared().strip(std::move(clip), count); };
            // A save may arrive after the state is gone. The QPointer then reads null, and the
            // save answers false without touching anything.
            hooks.save = [held = QPointer<WebSceneCardState>(m_state)](std::optional<StoryboardCut> cut) -> QCoro::Task<bool> {
                if (!held)
                    co_return false;
                co_return co_await held->saveTrim(cut);
            };
            // Capturing the card itself is enough here: the trimmer is its child and is destroyed
            // with it.
            hooks.editCuts = [this] {
                if (m_openers.trim)
                    m_openers.trim(m_state->scene());
            };
            // A borrowed pointer: the services keep ownership, so the sleeper must live at least
            // as long as the trimmer.
            hooks.sleeper = m_state->services().sleeper.get();
            m_trimmer = new SceneEdgeTrimmer(*url, scene.cuts, m_playhead, std::move(hooks), this);
            m_trimmer->setObjectName(QStringLiteral("webSceneCard.trimmer"));
            m_trimmerBox->addWidget(m_trimmer);
            (void)m_trimmer->loadStrip();
        }
    } else if (m_trimmer) {
        // With the same clip, only the cuts are handed over, so the strip already loaded stays.
        m_trimmer->setCuts(scene.cuts);
    }
}

void StoryboardWebSceneCard::refreshVersions()
{
    const bool clip = m_state->versionsOfClip();
    const std::vector<SceneVersion> versions = m_state->versions(clip);
    // One version leaves nothing to choose, so the row starts at two. Below that the method stops
    // early, and the old chips stay in the hidden row.
    m_versionsRow->setVisible(versions.size() >= 2);
    if (versions.size() < 2)
        return;
    m_versionsLabel->setText(clip ? text("CLIP") : text("FRAME"));
    setTextColor(m_versionsLabel, secondaryColor(colorSchemeOf(this)));
    const std::optional<QString> &choosing = m_state->choosingVersion();
    // Collects what decides the look of the chips: clip or frame, the version being chosen, and
    // each version's address, number and current mark. If any of them changes, the chips are
    // rebuilt.
    QStringList made{QString::number(clip), choosing.value_or(QString())};
    for (const SceneVersion &version : versions)
        made << version.url << QString::number(version.number) << QString::number(version.current);
    const QString signature = made.join(QChar(0x1F));
    if (signature == m_versionsMade)
        return;
    m_versionsMade = signature;
    discardRow(m_versionChipsRow);
    // The chips belong to the row just discarded, so the list must not keep pointers to them.
    m_versionChips.clear();
    const QColor currentFill = clip ? StoryboardPalette::orange() : StoryboardPalette::coral();
    for (const SceneVersion &version : versions) {
        auto *chip = new QPushButton(m_versionsRow);
        chip->setFixedSize(40, 28);
        chip->setFont(uiFont(11, QFont::Bold));
        chip->setCursor(Qt::PointingHandCursor);
        // Comparing an empty optional with an address gives false, so with no choice under way
        // each chip shows its number, such as "v2". The one being chosen shows an ellipsis.
        chip->setText(choosing == version.url ? QStringLiteral("…") : QStringLiteral("v") + QString::number(version.number));
        const QColor fill = version.current ? currentFill : QColor(255, 255, 255, 15);
        const QColor ink = version.current ? QColor(Qt::white) : secondaryColor(colorSchemeOf(this));
        // The colours are written with alpha first, a form style sheets read: white at 15 of 255
        // becomes "#0fffffff".
        chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px; }")
                .arg(ink.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
        chip->setToolTip(version.current ? text("In the film") : text("Use this version · free"));
        // While one choice is under way all chips are disabled, so a second cannot be started from
        // this row.
        chip->setEnabled(!choosing);
        // Copied for the click handler, because the versions vector ends with this method while
        // the chip lives on.
        const QString url = version.url;
        connect(chip, &QAbstractButton::clicked, this, [this, url, clip] { (void)m_state->chooseVersion(url, clip); });
        m_versionChipsRow->addWidget(chip);
        m_versionChips << chip;
    }
}

} // namespace tessary
