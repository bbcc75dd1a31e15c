/*
 * Builds the widgets that show a draft's references (picture, clip or sound files) and the modal
 * sheet that previews one of them. The widgets leave the draft alone: a click runs a callback
 * handed in at construction, and the caller does the removing, adding or opening. What a reference
 * is gets worked out from its role and file extension by the helpers at the top, which the chips
 * and the sheet share. The sheet picks one of four contents from that answer and hands sounds to a
 * small player widget that creates its engine on the first play.
 */
#include "Tessary/create/studio/ComposerInputs.h"

#include "Tessary/create/screen/CreateRules.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Returns the lower-case text after the last dot of the URL's file name, so the type lists can be
// matched whatever the case: "Take.1.MOV" gives "mov". A name without a dot, or whose only dot
// comes first, such as ".mov", gives an empty string.
QString fileExtension(const QUrl &url)
{
    const QString name = url.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

// Text for tooltips and accessible names: the label if there is one, else the file name with its
// extension. A URL that ends in a slash has no file name, so the URL itself is shown and the text
// doesn't come out blank. Compare referenceDisplayName, which ignores the label and drops the
// extension.
QString referenceName(const ReferenceAsset &reference)
{
    if (!reference.label.isEmpty())
        return reference.label;
    const QString name = reference.url.fileName();
    return name.isEmpty() ? reference.url.toDisplayString() : name;
}

// Goes by the extension alone and never looks at the role, unlike referencePreviewContent, so the
// two can differ: a klingVoice whose URL has no known extension gets the photo symbol here but
// previews as sound.
QString referenceSymbol(const ReferenceAsset &reference)
{
    const QString extension = fileExtension(reference.url);
    if (clipFileTypes().contains(extension))
        return QStringLiteral("film");
    if (soundFileTypes().contains(extension))
        return QStringLiteral("waveform");
    return QStringLiteral("photo");
}

// `name` is the object name, used for lookup and styling, not text for the user; callers add the
// accessible name themselves. The parent owns the button.
QToolButton *smallIconButton(const QString &symbol, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol, SymbolTone::secondary));
    button->setIconSize(QSize(9, 9));
    button->setFixedSize(18, 18);
    return button;
}

// A card's rounded fill: the primary colour at 6 %.
void styleCard(QWidget *card, const char *name)
{
    card->setObjectName(QLatin1String(name));
    // A plain QWidget subclass doesn't paint a style sheet background without this attribute.
    card->setAttribute(Qt::WA_StyledBackground);
    // The #name selector keeps the fill on the card itself; a bare rule would also reach its child
    // buttons and labels. HexArgb is needed because the default colour name drops the alpha, which
    // would turn the 6 % tint opaque. The colour is worked out once, from the scheme at the time
    // of the call.
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 10px; }")
                            .arg(QString::fromLatin1(name), withOpacity(primaryColor(colorSchemeOf(card)), 0.06).name(QColor::HexArgb)));
}

} // namespace

// Judged by extension alone: a reference with a picture role but an unlisted extension is not a
// picture here, so its chip keeps the symbol and the sheet can't show it as an image.
bool isPictureReference(const ReferenceAsset &reference)
{
    return pictureFileTypes().contains(fileExtension(reference.url));
}

// Chooses the sheet's content; the order of the tests matters. Sound comes first, by role or
// extension, then clip, then picture. So a referenceAudio file ending in a clip extension is still
// a sound, and a sourceVideo with a sound extension is a sound too, because that extension is
// tested before the video roles. Pictures have no role test, so a klingElementImage with an
// unknown extension ends as unavailable.
ReferencePreviewContent referencePreviewContent(const ReferenceAsset &reference)
{
    const QString extension = fileExtension(reference.url);
    if (reference.role == ReferenceRole::referenceAudio || reference.role == ReferenceRole::klingVoice
        || soundFileTypes().contains(extension))
        return ReferencePreviewContent::sound;
    if (reference.role == ReferenceRole::sourceVideo || reference.role == ReferenceRole::referenceVideo
        || reference.role == ReferenceRole::klingElementVideo || clipFileTypes().contains(extension))
        return ReferencePreviewContent::clip;
    return isPictureReference(reference) ? ReferencePreviewContent::picture : ReferencePreviewContent::unavailable;
}

// Removes just the last extension: "shot.v2.png" gives "shot.v2". For a name such as ".png"
// nothing is left before the dot, so the full file name is returned instead.
QString referenceDisplayName(const ReferenceAsset &reference)
{
    const QString name = QFileInfo(reference.url.path()).completeBaseName();
    return name.isEmpty() ? reference.url.fileName() : name;
}

// --- ReferenceChip

ReferenceChip::ReferenceChip(const ReferenceAsset &reference, std::function<void()> preview,
    std::function<void()> remove, QWidget *parent)
    : QWidget(parent)
    , m_reference(reference)
{
    // Sizes add up: a 38 px preview button plus 4 px margins above and below gives the fixed
    // height of 46.
    styleCard(this, "ReferenceChip");
    setFixedHeight(46);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    auto *open = new QToolButton(this);
    open->setObjectName(QStringLiteral("ReferenceChip.preview"));
    open->setAutoRaise(true);
    open->setFixedSize(38, 38);
    open->setToolTip(referenceName(reference));
    open->setAccessibleName(referenceName(reference));
    auto *thumbnail = new CachedImageView(96, open);
    // The thumbnail covers the whole button, so it has to let the mouse through or the button
    // would get no clicks.
    thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    thumbnail->setGeometry(0, 0, 38, 38);
    auto *placeholder = new QLabel(thumbnail);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setPixmap(symbolIcon(referenceSymbol(reference), SymbolTone::secondary).pixmap(14, 14));
    thumbnail->setPlaceholder(placeholder);
    // Clips and sounds are never given to the image view; they keep the placeholder symbol set
    // above.
    if (isPictureReference(reference))
        thumbnail->setURL(reference.url);
    // The callback moves into the connection and may be empty, in which case a click does nothing.
    // The remove button below works the same way, and neither one deletes the chip itself.
    connect(open, &QToolButton::clicked, this, [preview = std::move(preview)] {
        if (preview)
            preview();
    });
    row->addWidget(open);
    QToolButton *drop = smallIconButton(QStringLiteral("xmark"), QStringLiteral("ReferenceChip.remove"), this);
    drop->setToolTip(QStringLiteral("Remove"));
    drop->setAccessibleName(QStringLiteral("Remove %1").arg(referenceName(reference)));
    connect(drop, &QToolButton::clicked, this, [remove = std::move(remove)] {
        if (remove)
            remove();
    });
    row->addWidget(drop, 0, Qt::AlignTop);
    m_preview = open;
    m_remove = drop;
}

// --- VideoInputSlot

VideoInputSlot::VideoInputSlot(ReferenceRole role, const QString &title, const QString &detail, QWidget *parent)
    : QAbstractButton(parent)
    , m_role(role)
    , m_detail(detail)
{
    // The size is fixed at the end from sizeHint(), which measures the title and the detail, so
    // both must be set before that. The slot doesn't resize itself if its text changes later.
    setObjectName(QStringLiteral("VideoInputSlot"));
    setText(title);
    setAccessibleName(title + QStringLiteral(", ") + detail);
    setToolTip(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

// Width is 34 px for the symbol column, plus the wider of the two lines, plus 10 px, kept between
// 118 and 240. A widest line of 90 px gives 134; one of 60 gives 104, raised to 118; one of 230
// gives 274, cut to 240. The fonts must match those in paintEvent or the text no longer fits.
QSize VideoInputSlot::sizeHint() const
{
    const int title = QFontMetrics(uiFont(11, QFont::DemiBold)).horizontalAdvance(text());
    const int detail = QFontMetrics(uiFont(10)).horizontalAdvance(m_detail);
    return {std::clamp(34 + std::max(title, detail) + 10, 118, 240), 44};
}

// Draws the fill first, then the dashed outline over it, then the symbol and two lines of text.
// Both lines start at x = 34 and stop 6 px before the right edge, so a slot at the 240 px limit
// has 200 px for text and longer text ends in an ellipsis.
void VideoInputSlot::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = colorSchemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the 1 px pen on whole pixels, which keeps the outline sharp and
    // inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // Keyboard focus gets the same stronger fill as the mouse, so the slot that will react to the
    // keyboard can be seen.
    painter.fillPath(shape, withOpacity(primaryColor(scheme), underMouse() || hasFocus() ? 0.08 : 0.04));
    QPen dashed(withOpacity(primaryColor(scheme), 0.22), 1, Qt::DashLine);
    painter.setPen(dashed);
    painter.drawPath(shape);
    symbolIcon(symbolName(m_role), secondaryColor(scheme)).paint(&painter, QRect(10, (height() - 16) / 2, 16, 16));
    const int left = 34;
    painter.setPen(primaryColor(scheme));
    painter.setFont(uiFont(11, QFont::DemiBold));
    const QFontMetrics title(painter.font());
    painter.drawText(QRect(left, 6, width() - left - 6, title.height()), int(Qt::AlignLeft | Qt::AlignTop),
        title.elidedText(text(), Qt::ElideRight, width() - left - 6));
    painter.setPen(secondaryColor(scheme));
    painter.setFont(uiFont(10));
    const QFontMetrics detail(painter.font());
    painter.drawText(QRect(left, 6 + title.height() + 1, width() - left - 6, detail.height()), int(Qt::AlignLeft | Qt::AlignTop),
        detail.elidedText(m_detail, Qt::ElideRight, width() - left - 6));
}

// --- KlingElementCard

KlingElementCard::KlingElementCard(const KlingElementDraft &element, std::size_t index, qint64 maximumImages,
    Actions actions, const std::function<QString(const QString &)> &texts, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    // `texts` is called without a check, so it must hold a function. The entries of `actions` may
    // be empty: each is tested at the moment of the click.
    styleCard(this, "KlingElementCard");
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 6, 8);
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    // `index` counts from 0 and the label from 1, so the first element reads "@Element1".
    auto *number = new QLabel(QStringLiteral("@Element") + QString::number(index + 1), this);
    number->setFont(uiFont(11, QFont::DemiBold));
    header->addWidget(number);
    header->addStretch(1);
    m_menu = new QToolButton(this);
    m_menu->setObjectName(QStringLiteral("KlingElementCard.menu"));
    m_menu->setAutoRaise(true);
    m_menu->setIcon(symbolIcon(QStringLiteral("ellipsis"), SymbolTone::secondary));
    m_menu->setPopupMode(QToolButton::InstantPopup);
    m_menu->setAccessibleName(texts(QStringLiteral("Element options")));
    // setMenu doesn't take ownership, so the button is made the menu's parent to have it deleted
    // along with the button.
    auto *menu = new QMenu(m_menu);
    QAction *removeAction = menu->addAction(texts(QStringLiteral("Remove element")));
    connect(removeAction, &QAction::triggered, this, [this] { removeElement(); });
    m_menu->setMenu(menu);
    header->addWidget(m_menu);
    column->addLayout(header);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    bool hasVideo = false;
    qint64 pictures = 0;
    // Each reference gets a chip, whatever its role; just the element video and element images
    // count towards whether more can be added.
    for (const ReferenceAsset &reference : element.references) {
        hasVideo = hasVideo || reference.role == ReferenceRole::klingElementVideo;
        pictures += reference.role == ReferenceRole::klingElementImage ? 1 : 0;
        auto *chip = new ReferenceChip(reference,
            [this, reference] {
                if (m_actions.preview)
                    m_actions.preview(reference);
            },
            [this, reference] {
                if (m_actions.removeReference)
                    m_actions.removeReference(reference);
            },
            this);
        row->addWidget(chip);
    }
    // A video rules out adding angles, and so does a full set of pictures. With a maximum of 4,
    // three pictures show the plus button and four don't; one video hides it even with no
    // pictures. m_addAngles is set in this branch alone, so code that uses it must allow for a
    // card without the button.
    if (!hasVideo && pictures < maximumImages) {
        auto *add = new QToolButton(this);
        add->setObjectName(QStringLiteral("KlingElementCard.addAngles"));
        add->setAutoRaise(true);
        add->setFixedSize(38, 38);
        add->setIcon(symbolIcon(QStringLiteral("plus"), SymbolTone::secondary));
        add->setToolTip(texts(QStringLiteral("Add angles")));
        add->setAccessibleName(texts(QStringLiteral("Add angles")));
        connect(add, &QToolButton::clicked, this, [this] {
            if (m_actions.addAngles)
                m_actions.addAngles();
        });
        row->addWidget(add);
        m_addAngles = add;
    }
    column->addLayout(row);
}

// Works because the constructor makes the card itself the parent of each chip; chips put inside a
// container widget would no longer be found.
QList<ReferenceChip *> KlingElementCard::chips() const
{
    return findChildren<ReferenceChip *>(Qt::FindDirectChildrenOnly);
}

void KlingElementCard::removeElement()
{
    if (m_actions.remove)
        m_actions.remove();
}

// --- KlingVoiceCard

KlingVoiceCard::KlingVoiceCard(const ReferenceAsset &voice, std::function<void()> preview, std::function<void()> remove,
    QWidget *parent)
    : QWidget(parent)
{
    // The card plays nothing itself: the play button runs `preview`, and either callback may be
    // empty.
    styleCard(this, "KlingVoiceCard");
    setFixedHeight(46);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 4, 4);
    row->setSpacing(6);
    auto *play = new QToolButton(this);
    play->setObjectName(QStringLiteral("KlingVoiceCard.play"));
    play->setAutoRaise(true);
    play->setFixedSize(30, 30);
    play->setIcon(symbolIcon(QStringLiteral("play.fill"), namedColor(NamedColor::appAccent, colorSchemeOf(this))));
    play->setToolTip(referenceName(voice));
    play->setAccessibleName(referenceName(voice));
    connect(play, &QToolButton::clicked, this, [preview = std::move(preview)] {
        if (preview)
            preview();
    });
    row->addWidget(play);
    auto *name = new QLabel(this);
    name->setFont(uiFont(11));
    // The font must be set before this line, since the text is cut to 120 px with that font's
    // metrics. The middle is dropped so that the start and the extension stay readable; the whole
    // name is in the play button's tooltip.
    name->setText(QFontMetrics(name->font()).elidedText(referenceName(voice), Qt::ElideMiddle, 120));
    row->addWidget(name);
    QToolButton *drop = smallIconButton(QStringLiteral("xmark"), QStringLiteral("KlingVoiceCard.remove"), this);
    drop->setAccessibleName(QStringLiteral("Remove %1").arg(referenceName(voice)));
    connect(drop, &QToolButton::clicked, this, [remove = std::move(remove)] {
        if (remove)
            remove();
    });
    row->addWidget(drop, 0, Qt::AlignTop);
    m_play = play;
    m_remove = drop;
}

// --- AudioReferencePreview

AudioReferencePreview::AudioReferencePreview(const QUrl &url, MakePreviewPlayer makePlayer,
    const std::function<QString(const QString &)> &texts, QWidget *parent)
    : QWidget(parent)
    , m_url(url)
    , m_makePlayer(std::move(makePlayer))
    , m_texts(texts)
{
    // No player is made here, so showing the widget costs no audio engine. showState() comes last
    // because it writes to m_button, which must exist by then.
    setObjectName(QStringLiteral("AudioReferencePreview"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(22);
    column->addStretch(1);
    const QColor accent = namedColor(NamedColor::appAccent, colorSchemeOf(this));
    auto *mark = new QLabel(this);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(symbolIcon(QStringLiteral("waveform"), accent).pixmap(64, 64));
    column->addWidget(mark);
    auto *button = new QToolButton(this);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_button = button;
    m_button->setObjectName(QStringLiteral("AudioReferencePreview.play"));
    m_button->setFont(uiFont(13, QFont::DemiBold));
    m_button->setFixedHeight(42);
    m_button->setCursor(Qt::PointingHandCursor);
    // The radius of 21 is half the fixed height of 42, which gives fully round ends; change the
    // two together.
    m_button->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border: none; border-radius: 21px; padding: 0 18px; }")
                                .arg(accent.name(QColor::HexArgb)));
    connect(m_button, &QAbstractButton::clicked, this, &AudioReferencePreview::togglePlayback);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    showState();
}

AudioReferencePreview::~AudioReferencePreview() = default;

// The first click creates the player, gives it the URL and plays; the second pauses; the third
// plays on the same player without setting the source again. m_playing records what was last asked
// for and is not read from the player.
void AudioReferencePreview::togglePlayback()
{
    if (m_playing) {
        if (m_player)
            m_player->pause();
    } else {
        if (!m_player) {
            // An injected factory takes precedence over the built-in sound-only engine. It may
            // return null, hence the checks before setSource and play.
            m_player = m_makePlayer ? m_makePlayer()
                                    : std::make_unique<QtPlayerEngine>(nullptr, QtPlayerEngine::Content::soundOnly);
            if (m_player)
                m_player->setSource(m_url);
        }
        if (m_player)
            m_player->play();
    }
    // A sound that cannot be played still turns the button over; nothing else is said.
    m_playing = !m_playing;
    showState();
}

// Stops the sound when the widget goes out of sight, for instance when its sheet closes. The
// player is kept, so a later click goes on using it, and the button is brought back to its play
// state.
void AudioReferencePreview::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_player && m_playing) {
        m_player->pause();
        m_playing = false;
        showState();
    }
}

// Must follow each change of m_playing, as it is what makes the button match. The words name what
// the next click does, so "Pause" shows during playback. Without a text function the English words
// are used as they are.
void AudioReferencePreview::showState()
{
    const QString words = m_playing ? QStringLiteral("Pause") : QStringLiteral("Play voice sample");
    m_button->setText(m_texts ? m_texts(words) : words);
    m_button->setIcon(symbolIcon(m_playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), QColor(Qt::white)));
    m_button->setAccessibleName(m_button->text());
}

// --- ReferencePreviewSheet

ReferencePreviewSheet::ReferencePreviewSheet(const ReferencePreviewSelection &selection, std::function<void()> remove,
    const std::function<QString(const QString &)> &texts, QWidget *parent, MakePreviewPlayer makePlayer)
    : QDialog(parent)
    , m_selection(selection)
{
    // `texts` must hold a function, as it is called unchecked for the buttons. `makePlayer` may be
    // empty; sounds and clips then use their normal engines.
    setObjectName(QStringLiteral("ReferencePreviewSheet"));
    setWindowTitle(selection.title);
    setModal(true);
    setMinimumSize(680, 500);
    resize(820, 620);
    const ColorScheme scheme = colorSchemeOf(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("ReferencePreviewSheet.header"));
    header->setAttribute(Qt::WA_StyledBackground);
    // The dot in the object name is escaped because a style sheet would otherwise read it as the
    // start of a class selector and the rule wouldn't match. The same goes for the area below.
    header->setStyleSheet(QStringLiteral("#ReferencePreviewSheet\\.header { background: %1; }")
                              .arg(withOpacity(primaryColor(scheme), 0.035).name(QColor::HexArgb)));
    header->setFixedHeight(64);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(18, 0, 18, 0);
    row->setSpacing(12);
    auto *names = new QVBoxLayout;
    names->setSpacing(3);
    auto *title = new QLabel(selection.title, header);
    title->setFont(uiFont(16, QFont::DemiBold));
    names->addWidget(title);
    auto *file = new QLabel(header);
    file->setFont(uiFont(11));
    file->setText(QFontMetrics(file->font()).elidedText(referenceDisplayName(selection.reference), Qt::ElideMiddle, 420));
    QPalette muted = file->palette();
    muted.setColor(QPalette::WindowText, secondaryColor(scheme));
    file->setPalette(muted);
    names->addWidget(file);
    row->addLayout(names, 1);
    auto *drop = new TessaryButton(ButtonKind::secondary, texts(QStringLiteral("Remove")), header);
    drop->setObjectName(QStringLiteral("ReferencePreviewSheet.remove"));
    QPalette red = drop->palette();
    red.setColor(QPalette::ButtonText, namedColor(NamedColor::appCoral, scheme));
    drop->setPalette(red);
    // Runs the callback and leaves the sheet open; closing it after a removal is up to the
    // callback.
    connect(drop, &QPushButton::clicked, this, [remove = std::move(remove)] {
        if (remove)
            remove();
    });
    row->addWidget(drop);
    auto *done = new TessaryButton(ButtonKind::primary, texts(QStringLiteral("Done")), header);
    done->setObjectName(QStringLiteral("ReferencePreviewSheet.done"));
    done->setDefault(true);
    // Done ends the dialog with the Rejected result, the same as Escape, so callers can't tell the
    // two apart by the result. As the default button it also answers to Return.
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(done);
    column->addWidget(header);

    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("ReferencePreviewSheet.area"));
    area->setAttribute(Qt::WA_StyledBackground);
    // The dark backdrop is the same in both colour schemes, which is why the symbol and texts
    // placed on it use fixed white tones.
    area->setStyleSheet(QStringLiteral("#ReferencePreviewSheet\\.area { background: rgba(0,0,0,224); }"));
    auto *shown = new QVBoxLayout(area);
    column->addWidget(area, 1);
    // One case runs per sheet, so at most one of m_sound, m_clip and m_unavailable is set here,
    // and `makePlayer` can be moved from in two cases without being used twice.
    switch (referencePreviewContent(selection.reference)) {
    case ReferencePreviewContent::sound:
        m_sound = new AudioReferencePreview(selection.reference.url, std::move(makePlayer), texts, area);
        shown->addWidget(m_sound);
        break;
    case ReferencePreviewContent::clip: {
        shown->setContentsMargins(18, 18, 18, 18);
        TessaryVideoPlayer::Services services = TessaryVideoPlayer::Services::program();
        // The check keeps the program's own engine factory in place when none was passed;
        // assigning an empty function would wipe it out.
        if (makePlayer)
            services.makeEngine = std::move(makePlayer);
        m_clip = new TessaryVideoPlayer(selection.reference.url, TessaryVideoPlayer::Style::full, false, {}, std::nullopt,
            area, std::move(services));
        shown->addWidget(m_clip);
        break;
    }
    case ReferencePreviewContent::picture: {
        shown->setContentsMargins(20, 20, 20, 20);
        auto *picture = new CachedImageView(1600, area);
        picture->setContentMode(ImageContentMode::fit);
        picture->setURL(selection.reference.url);
        shown->addWidget(picture);
        break;
    }
    case ReferencePreviewContent::unavailable: {
        // The stretches above and below keep the symbol, message and file name together in the
        // middle of the area.
        shown->addStretch(1);
        auto *mark = new QLabel(area);
        mark->setAlignment(Qt::AlignCenter);
        mark->setPixmap(symbolIcon(QStringLiteral("doc.text"), QColor(Qt::white)).pixmap(40, 40));
        shown->addWidget(mark);
        m_unavailable = new QLabel(texts(QStringLiteral("Preview unavailable")), area);
        m_unavailable->setObjectName(QStringLiteral("ReferencePreviewSheet.unavailable"));
        m_unavailable->setFont(uiFont(15, QFont::DemiBold));
        m_unavailable->setAlignment(Qt::AlignCenter);
        m_unavailable->setStyleSheet(QStringLiteral("color: white;"));
        shown->addWidget(m_unavailable);
        auto *name = new QLabel(referenceDisplayName(selection.reference), area);
        name->setFont(uiFont(12));
        name->setAlignment(Qt::AlignCenter);
        name->setStyleSheet(QStringLiteral("color: rgba(255,255,255,170);"));
        shown->addWidget(name);
        shown->addStretch(1);
        break;
    }
    }
    m_remove = drop;
    m_done = done;
}

} // namespace tessary
