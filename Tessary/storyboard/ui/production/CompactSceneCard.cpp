/*
 * Builds a scene card with its painted parts and keeps them in line with one Data value. The
 * constructor makes the fixed widgets and empty slots; sync() then fills them and creates or
 * deletes the optional parts, and runs again on changed data, language or colour scheme. isFull()
 * chooses between the short form and the full one with action row and editor. sync() renews
 * m_cardActions first, since later steps hand it on. The poster stacks picture, marks, trim layer
 * and open button, and that order decides what is seen and clicked.
 */
#include "Tessary/storyboard/ui/production/CompactSceneCard.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/ClipPoster.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/production/ProductionPieces.h"
#include "Tessary/storyboard/data/StoryboardTexts.h"
#include "Tessary/storyboard/ui/production/ScriptStepRules.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardActionRow.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardControls.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardSidebar.h"
#include "Tessary/storyboard/ui/scenecard/SceneKeyframeToggle.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

constexpr int kBadgeSide = 38;
constexpr qreal kBadgeRadius = 8;
constexpr qreal kPosterRadius = 10;
constexpr int kOverlayInset = 8;
constexpr int kOverlayPadding = 10;
constexpr int kOverlaySymbol = 12;
constexpr int kTitleLines = 3;

QColor tintColor(SceneStatusTint tint)
{
    // There is no default label, so a compiler can warn when a tint is added without a colour;
    // secondary leaves the switch for the return below.
    switch (tint) {
    case SceneStatusTint::mint: return namedColor(NamedColor::appMint);
    case SceneStatusTint::salmon: return namedColor(NamedColor::appCoral);
    case SceneStatusTint::red: return namedColor(NamedColor::systemRed);
    case SceneStatusTint::secondary: break;
    }
    return secondaryColor(currentColorScheme());
}

QFont overlayFont()
{
    // Shared by the open button's sizeHint and paintEvent, so the measured text width is that of
    // the drawn text.
    return uiFont(11, QFont::Medium);
}

QColor cardStatusColor(SceneCardStatusColor color)
{
    // The full card's counterpart of tintColor, for the statuses syncFull writes. The result is a
    // plain colour for the current scheme, which is why a scheme change has to run sync() again.
    switch (color) {
    case SceneCardStatusColor::busy: return namedColor(NamedColor::appCoral);
    case SceneCardStatusColor::failed: return namedColor(NamedColor::systemRed);
    case SceneCardStatusColor::done: return namedColor(NamedColor::appMint);
    case SceneCardStatusColor::notDrawn: return namedColor(NamedColor::systemYellow);
    case SceneCardStatusColor::secondary: break;
    }
    return secondaryColor(currentColorScheme());
}

// The badge and the kept bar over the full card's poster; taps go through it.
class PosterMarksLayer final : public QWidget {
public:
    explicit PosterMarksLayer(QWidget *parent)
        : QWidget(parent)
    {
        // The layer covers the whole poster, so without this it would take the clicks meant for
        // the poster or the trim layer.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setMarks(const PosterMarks &marks)
    {
        m_marks = marks;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_marks.keptBar) {
            // sceneKeptBar takes a scene, so a bare one is filled with the two fields the marks
            // carry.
            StoryboardScene scene;
            scene.cuts = m_marks.cuts;
            scene.duration = m_marks.duration;
            // Ten pixels are left free on each side: a poster 300 wide gets a track of 280. That
            // width goes into sceneKeptBar, so the spans come back in track pixels.
            const QRectF track(10, 8, width() - 20.0, 4);
            const SceneKeptBar bar = sceneKeptBar(scene, m_marks.clipDuration, track.width());
            QPainterPath ground;
            ground.addRoundedRect(track, 2, 2);
            painter.fillPath(ground, withOpacity(QColor(Qt::white), 0.25));
            // Spans are measured from the track's left edge, not the widget's: x 70 with length 35
            // is painted from 80 to 115.
            for (const auto &[x, span] : bar.spans) {
                QPainterPath kept;
                kept.addRoundedRect(QRectF(track.left() + x, track.top(), span, track.height()), 2, 2);
                painter.fillPath(kept, namedColor(NamedColor::appAccent));
            }
        }
        if (m_marks.badge) {
            const QFont font = monospaceFont(10, QFont::Medium);
            const QFontMetricsF metrics(font);
            // The spinner needs 12 pixels before the word. They are added to the plate's width
            // here and to the text's left margin below, and the two have to stay equal or the word
            // is cut.
            const qreal spinner = m_marks.badge->spinner ? 12 : 0;
            const QString word = applicationText(m_marks.badge->text);
            const QSizeF size(metrics.horizontalAdvance(word) + 12 + spinner, metrics.height() + 6);
            // Anchored to the bottom left, where the open button also sits; syncFull hides that
            // button on the card form that sets a badge.
            const QRectF plate(QPointF(8, height() - 8 - size.height()), size);
            QPainterPath ground;
            ground.addRoundedRect(plate, 5, 5);
            painter.fillPath(ground, withOpacity(QColor(Qt::black), 0.6));
            painter.setPen(QPen(withOpacity(QColor(Qt::white), 0.9), 1.4));
            // Qt counts arc angles in sixteenths of a degree: the arc starts at the top and runs
            // 270 degrees, leaving a quarter open. It is a still drawing, nothing here turns it.
            if (m_marks.badge->spinner)
                painter.drawArc(QRectF(plate.left() + 6, plate.center().y() - 4, 8, 8), 90 * 16, 270 * 16);
            painter.setFont(font);
            painter.drawText(plate.adjusted(6 + spinner, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, word);
        }
    }

private:
    PosterMarks m_marks;
};

// The transparent layer over a trimmable clip: a tap opens the trimmer.
class PosterTrimLayer final : public QAbstractButton {
public:
    explicit PosterTrimLayer(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("sceneCardTrimLayer"));
        setCursor(Qt::PointingHandCursor);
        // Keeps Tab from stopping on a control that draws nothing and so could not show its focus.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so an empty body is needed for a button that
    // stays invisible.
    void paintEvent(QPaintEvent *) override {}
};

// An empty place in a layout of the card that one of its parts fills when the card shows it.
QVBoxLayout *addSlot(QBoxLayout *layout)
{
    // An empty nested layout takes no room, and a widget that is deleted leaves its layout by
    // itself, so the sync methods can delete a part without touching its slot.
    auto *slot = new QVBoxLayout;
    slot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(slot);
    return slot;
}

} // namespace

// MARK: SceneCapsule

SceneCapsule::SceneCapsule(QFont font, QMargins padding, qreal fillOpacity, QWidget *parent)
    : QWidget(parent)
    , m_font(std::move(font))
    , m_padding(padding)
    , m_fillOpacity(fillOpacity)
{
    // Fixed in both directions, so the layout gives the capsule exactly its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SceneCapsule::setText(const QString &text)
{
    // Each sync sets the text again; leaving early spares the header a new layout when nothing
    // changed.
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The width depends on the text, so the layout must ask for sizeHint again. A colour change
    // needs a repaint only.
    updateGeometry();
    update();
}

void SceneCapsule::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

QSize SceneCapsule::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    // Rounded up so that a fraction of a pixel does not cut the text: 41.2 wide with a padding of
    // 9 on each side gives 42 + 18 = 60.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + m_padding.left() + m_padding.right(),
        int(std::ceil(metrics.height())) + m_padding.top() + m_padding.bottom());
}

void SceneCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, withOpacity(m_color, m_fillOpacity));
    painter.setFont(m_font);
    // Light colours (mint) read too faintly on a light ground: their text is drawn deeper there.
    const bool light = currentColorScheme() == ColorScheme::light && m_color.lightness() > 150;
    // darker(165) divides the colour's brightness by 1.65. The ground above keeps the undeepened
    // colour, so only the text changes.
    painter.setPen(light ? m_color.darker(165) : m_color);
    painter.drawText(bounds.marginsRemoved(QMarginsF(m_padding)), Qt::AlignCenter, m_text);
}

// MARK: SceneNumberBadge

SceneNumberBadge::SceneNumberBadge(QWidget *parent)
    : QLabel(parent)
{
    setFixedSize(kBadgeSide, kBadgeSide);
    setAlignment(Qt::AlignCenter);
    setFont(monospaceFont(15, QFont::DemiBold));
}

// Paints the raised square first and lets QLabel draw the number over it. The inner scope ends the
// painter before the label opens its own, since Qt allows one active painter on a widget at a
// time.
void SceneNumberBadge::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), kBadgeRadius, kBadgeRadius);
        painter.fillPath(square, namedColor(NamedColor::appFieldRaised, currentColorScheme()));
    }
    QLabel::paintEvent(event);
}

// MARK: PosterOverlayButton

PosterOverlayButton::PosterOverlayButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize PosterOverlayButton::sizeHint() const
{
    const QFontMetrics metrics(overlayFont());
    const int textWidth = metrics.horizontalAdvance(text());
    // Padding, symbol, a gap of 5, text and padding: a text 60 wide gives 10 + 12 + 5 + 60 + 10 =
    // 97. The height is 6 less than the full vertical padding would make it, so a font 14 high
    // gives 28.
    return QSize(2 * kOverlayPadding + kOverlaySymbol + 5 + textWidth,
        2 * kOverlayPadding + std::max(metrics.height(), kOverlaySymbol) - 6);
}

void PosterOverlayButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    QColor ground(Qt::black);
    ground.setAlphaF(isDown() ? 0.9 : 0.75);
    painter.fillPath(capsule, ground);
    if (hasFocus()) {
        painter.setPen(QPen(namedColor(NamedColor::appAccent), 1.5));
        painter.drawPath(capsule);
    }
    const QColor white(Qt::white);
    const QRect symbol(kOverlayPadding, (height() - kOverlaySymbol) / 2, kOverlaySymbol, kOverlaySymbol);
    painter.drawPixmap(symbol, symbolIcon(QStringLiteral("arrow.up.left.and.arrow.down.right"), white)
                                   .pixmap(kOverlaySymbol, kOverlaySymbol));
    painter.setFont(overlayFont());
    painter.setPen(white);
    // QRect::right() is the last pixel inside, here 21, so the text starts at 27, the gap of 5
    // that sizeHint counted. For a button 97 wide the text gets 62 pixels, two more than the 60
    // measured.
    painter.drawText(QRect(symbol.right() + 6, 0, width() - symbol.right() - 6 - kOverlayPadding + 2, height()),
        Qt::AlignVCenter | Qt::AlignLeft, text());
}

// Tests the same capsule that paintEvent fills, so the corners of the rectangle outside the curve
// do not press the button.
bool PosterOverlayButton::hitButton(const QPoint &position) const
{
    QPainterPath capsule;
    const QRectF bounds(rect());
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    return capsule.contains(position);
}

// MARK: ScenePoster

ScenePoster::ScenePoster(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("compactScenePoster"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A layout asks heightForWidth only when the size policy carries this flag, so the flag and
    // the override belong together.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_open = new PosterOverlayButton(this);
    m_open->setObjectName(QStringLiteral("compactSceneOpen"));
}

void ScenePoster::setContent(const PosterContent &content, double aspectRatio)
{
    // A ratio that is zero, negative, infinite or not a number becomes 16:9, because
    // heightForWidth and place() divide by it.
    const double ratio = std::isfinite(aspectRatio) && aspectRatio > 0 ? aspectRatio : 16.0 / 9.0;
    // m_shown is part of the test because the first content may equal the default member; without
    // it the poster would return here and stay empty.
    if (content == m_content && ratio == m_aspectRatio && m_shown)
        return;
    // Compared before m_aspectRatio is overwritten; afterwards the difference could no longer be
    // seen.
    const bool reshaped = ratio != m_aspectRatio;
    m_content = content;
    m_aspectRatio = ratio;
    QWidget *shown = nullptr;
    switch (content.kind) {
    case PosterContent::Kind::clipPoster:
        // Made when a clip is first shown, then kept and hidden while another kind is on show.
        // Being transparent for the mouse, it lets the poster itself receive the release that
        // starts the preview.
        if (!m_clip) {
            m_clip = new ClipPoster(this);
            m_clip->setFit(false);
            m_clip->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        m_clip->setURL(content.url);
        shown = m_clip;
        break;
    case PosterContent::Kind::picture:
        if (!m_picture) {
            m_picture = new CachedImageView(640, this);
            m_picture->setContentMode(ImageContentMode::fill);
            m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        m_picture->setURL(content.url);
        shown = m_picture;
        break;
    case PosterContent::Kind::placeholder:
        // The symbol is given at construction, so another symbol needs a new widget. m_shown may
        // point to the deleted one until it is set again below, and it must not be read in
        // between.
        if (!m_placeholder || m_placeholder->symbol() != content.symbol) {
            delete m_placeholder;
            m_placeholder = new PosterPlaceholder(content.symbol, this);
            m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        shown = m_placeholder;
        break;
    }
    for (QWidget *each : {static_cast<QWidget *>(m_clip), static_cast<QWidget *>(m_picture),
             static_cast<QWidget *>(m_placeholder)}) {
        // Exactly one content widget stays visible. A child added to a parent already on screen
        // starts hidden, so the new one has to be shown explicitly too.
        if (each)
            each->setVisible(each == shown);
    }
    m_shown = shown;
    m_open->raise();
    // The height for a given width follows from the ratio, so the surrounding layout has to
    // measure again.
    if (reshaped)
        updateGeometry();
    // Called even if the poster keeps its size: a new child has no geometry or mask yet, and no
    // resize event would bring them.
    place();
}

// Replaces the marks and the trim action together; empty arguments clear both. The marks layer is
// made on first need and then only hidden, while the trim layer is deleted when it is not wanted.
void ScenePoster::setMarks(PosterMarks marks, std::function<void()> trim)
{
    // Stored apart from the connection below, so a trim layer that is kept calls the newest
    // action.
    m_trimAction = std::move(trim);
    const bool any = marks.badge || marks.keptBar;
    if (any && !m_marksLayer)
        m_marksLayer = new PosterMarksLayer(this);
    if (m_marksLayer) {
        // The member is held as a plain widget, and the layer is created just above, so the cast
        // matches its real type.
        static_cast<PosterMarksLayer *>(m_marksLayer)->setMarks(marks);
        m_marksLayer->setVisible(any);
    }
    if (marks.trimLayer && !m_trim) {
        m_trim = new PosterTrimLayer(this);
        m_trim->setToolTip(applicationText(QStringLiteral("Trim clip")));
        m_trim->setAccessibleName(applicationText(QStringLiteral("Trim clip")));
        connect(m_trim, &QAbstractButton::clicked, this, [this] {
            if (m_trimAction)
                m_trimAction();
        });
        // Children added after the poster is on screen are not shown by themselves.
        m_trim->show();
    } else if (!marks.trimLayer && m_trim) {
        delete m_trim;
        m_trim = nullptr;
    }
    // Moved last, because the tests above still read marks; place() then gives new layers their
    // geometry.
    m_marks = std::move(marks);
    place();
}

int ScenePoster::heightForWidth(int width) const
{
    // At 16:9 a width of 480 asks for 270, or for kMaximumHeight if that is smaller. Once the
    // limit applies, the poster is wider than the film's shape and place() centres the content.
    return std::min(kMaximumHeight, int(std::lround(width / m_aspectRatio)));
}

QSize ScenePoster::sizeHint() const
{
    return QSize(480, heightForWidth(480));
}

QSize ScenePoster::minimumSizeHint() const
{
    return QSize(160, heightForWidth(160));
}

void ScenePoster::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ground;
    ground.addRoundedRect(QRectF(rect()), kPosterRadius, kPosterRadius);
    // Black behind a picture or clip; the placeholder's faint gradient is drawn for the card's own ground.
    painter.fillPath(ground, m_content.kind == PosterContent::Kind::placeholder
            ? namedColor(NamedColor::appCard, currentColorScheme())
            : QColor(Qt::black));
    if (m_content.kind == PosterContent::Kind::placeholder) {
        painter.setPen(QPen(withOpacity(primaryColor(currentColorScheme()), 0.08), 1));
        painter.drawPath(ground);
    }
}

void ScenePoster::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ScenePoster::mouseReleaseEvent(QMouseEvent *event)
{
    // Counts only when the left button is released inside, so dragging off the poster cancels.
    // With a trim layer on top, that button takes the click and this is not reached.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_preview)
        m_preview();
    QWidget::mouseReleaseEvent(event);
}

void ScenePoster::place()
{
    // The content keeps the film's shape inside the poster, centred; the rounded corners clip it.
    const QSizeF room(size());
    // Tries the full width first and falls back to the full height: at a ratio of 2, a room of 600
    // × 200 would need 300 of height, so the content becomes 400 × 200 and starts at x 100.
    QSizeF fitted(room.width(), room.width() / m_aspectRatio);
    if (fitted.height() > room.height())
        fitted = QSizeF(room.height() * m_aspectRatio, room.height());
    const QRect content(QPointF((room.width() - fitted.width()) / 2, (room.height() - fitted.height()) / 2).toPoint(),
        fitted.toSize());
    if (m_shown) {
        m_shown->setGeometry(content);
        QPainterPath corners;
        // The poster's rounded outline is moved into the content's coordinates. For content
        // starting at x 100 the outline starts at -100, so the content is cut where it meets the
        // poster's corners and keeps its own corners square elsewhere.
        corners.addRoundedRect(QRectF(rect()).translated(-content.topLeft()), kPosterRadius, kPosterRadius);
        m_shown->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    }
    const QSize button = m_open->sizeHint();
    m_open->setGeometry(kOverlayInset, height() - kOverlayInset - button.height(), button.width(), button.height());
    // Each raise puts a widget on top of the ones before, so the order gives marks, trim layer,
    // open button. The trim layer fills the poster and would take the open button's clicks if it
    // were raised last.
    if (m_marksLayer) {
        m_marksLayer->setGeometry(rect());
        m_marksLayer->raise();
    }
    if (m_trim) {
        m_trim->setGeometry(rect());
        m_trim->raise();
    }
    m_open->raise();
}

// MARK: CompactSceneCard

CompactSceneCard::CompactSceneCard(AppModel *model, Data data, Actions actions, QWidget *parent)
    : StepCardGround(14, parent)
    , m_model(model)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("compactSceneCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    // The header: number, title, the status capsules.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_number = new SceneNumberBadge(this);
    m_number->setObjectName(QStringLiteral("compactSceneNumber"));
    header->addWidget(m_number, 0, Qt::AlignTop);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("compactSceneTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(uiFont(15, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // An explicit minimum replaces the label's own, so a long word in the title cannot force the
    // card wider.
    m_title->setMinimumWidth(1);
    // Three lines at most; the rest is cut there.
    m_title->setMaximumHeight(QFontMetrics(m_title->font()).lineSpacing() * kTitleLines);
    header->addWidget(m_title, 1, Qt::AlignTop);
    auto *pills = new QVBoxLayout;
    pills->setSpacing(6);
    m_status = new SceneCapsule(uiFont(10, QFont::DemiBold), QMargins(9, 5, 9, 5), 0.12, this);
    m_status->setObjectName(QStringLiteral("compactSceneStatus"));
    pills->addWidget(m_status, 0, Qt::AlignRight);
    m_kept = new SceneCapsule(uiFont(10), QMargins(6, 6, 6, 6), 0.10, this);
    m_kept->setObjectName(QStringLiteral("compactSceneKept"));
    pills->addWidget(m_kept, 0, Qt::AlignRight);
    m_keyframeSlot = addSlot(pills);
    pills->addStretch(1);
    header->addLayout(pills);
    column->addLayout(header);

    // The full card's failure under the header.
    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("sceneCardFailure"));
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failure->setFont(uiFont(11.5, QFont::Medium));
    // Hidden, like the refusal below it, until syncFull finds a text for it on a full card.
    m_failure->hide();
    column->addWidget(m_failure);
    m_uploadRefusal = new QLabel(this);
    m_uploadRefusal->setObjectName(QStringLiteral("sceneCardUploadRefusal"));
    m_uploadRefusal->setTextFormat(Qt::PlainText);
    m_uploadRefusal->setWordWrap(true);
    m_uploadRefusal->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_uploadRefusal->setFont(uiFont(11.5, QFont::Medium));
    m_uploadRefusal->hide();
    column->addWidget(m_uploadRefusal);

    // The settings pills.
    m_controlsSlot = addSlot(column);

    // The poster with the sidebar beside or under it.
    m_media = new QBoxLayout(QBoxLayout::LeftToRight);
    m_poster = new ScenePoster(this);
    m_poster->openButton()->setText(text("Open scene"));
    connect(m_poster->openButton(), &QAbstractButton::clicked, this, [this] {
        // The scene is read from m_data at the click, so the connection made once here acts on the
        // scene the card shows then.
        if (m_actions.open)
            m_actions.open(m_data.scene);
    });
    m_poster->setPreview([this] {
        if (m_actions.preview)
            m_actions.preview(m_data.scene);
    });
    // The picture column: the poster and, on the full card, the windows' span and "Open scene" and "Watch".
    auto *picture = new QVBoxLayout;
    picture->setContentsMargins(0, 0, 0, 0);
    picture->setSpacing(6);
    picture->addWidget(m_poster);
    m_pictureFoot = new QWidget(this);
    m_pictureFoot->setObjectName(QStringLiteral("sceneCardPictureFoot"));
    auto *foot = new QVBoxLayout(m_pictureFoot);
    foot->setContentsMargins(0, 0, 0, 0);
    foot->setSpacing(4);
    m_windows = new QLabel(m_pictureFoot);
    m_windows->setObjectName(QStringLiteral("sceneCardWindows"));
    m_windows->setFont(monospaceFont(10));
    foot->addWidget(m_windows);
    auto *footButtons = new QHBoxLayout;
    footButtons->setSpacing(6);
    m_openScene = new TessaryButton(ButtonKind::quiet, m_pictureFoot);
    m_openScene->setObjectName(QStringLiteral("sceneCardOpenScene"));
    m_openScene->setIcon(symbolIcon(QStringLiteral("sidebar.right")));
    m_openScene->setFont(uiFont(11.5, QFont::Medium));
    connect(m_openScene, &QPushButton::clicked, this, [this] {
        // m_cardActions is replaced by each sync and is empty without controls, so the function is
        // looked up and tested at the click.
        if (m_cardActions.inspect)
            m_cardActions.inspect();
    });
    footButtons->addWidget(m_openScene);
    m_watch = new TessaryButton(ButtonKind::quiet, m_pictureFoot);
    m_watch->setObjectName(QStringLiteral("sceneCardWatch"));
    m_watch->setIcon(symbolIcon(QStringLiteral("play"), SymbolTone::secondary));
    m_watch->setFont(uiFont(11.5, QFont::Medium));
    connect(m_watch, &QPushButton::clicked, this, [this] {
        if (m_cardActions.watch)
            m_cardActions.watch();
    });
    footButtons->addWidget(m_watch);
    footButtons->addStretch(1);
    foot->addLayout(footButtons);
    m_pictureFoot->hide();
    picture->addWidget(m_pictureFoot);
    m_media->addLayout(picture, 1);
    // The scene's sidebar: who is in the frame and the scene's length, until the full sidebar takes this place.
    m_sidebar = new QWidget(this);
    m_sidebar->setObjectName(QStringLiteral("compactSceneSidebar"));
    auto *side = new QVBoxLayout(m_sidebar);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(6);
    m_sidebarCast = new QLabel(m_sidebar);
    m_sidebarCast->setObjectName(QStringLiteral("compactSceneCast"));
    m_sidebarCast->setTextFormat(Qt::PlainText);
    m_sidebarCast->setWordWrap(true);
    m_sidebarCast->setFont(uiFont(11));
    side->addWidget(m_sidebarCast);
    m_sidebarLength = new QLabel(m_sidebar);
    m_sidebarLength->setObjectName(QStringLiteral("compactSceneLength"));
    m_sidebarLength->setFont(uiFont(11));
    side->addWidget(m_sidebarLength);
    side->addStretch(1);
    m_media->addWidget(m_sidebar, 0, Qt::AlignTop);
    column->addLayout(m_media);

    // The clip's cut strip.
    m_cutSlot = addSlot(column);

    // The full card's action row.
    m_rowSlot = addSlot(column);

    // The scene's tools: the grid, the situational actions, the operations and the step's row.
    m_tools = new SceneToolbox(model, SceneToolbox::Data{data.scene, data.stage, data.tools, data.pricing},
        m_actions.tools, this);
    column->addWidget(m_tools);

    // The offer to continue the next scene's clip from this one.
    m_continuation = new QWidget(this);
    m_continuation->setObjectName(QStringLiteral("compactSceneContinuation"));
    auto *offer = new QHBoxLayout(m_continuation);
    offer->setContentsMargins(0, 0, 0, 0);
    m_continuationText = new QLabel(m_continuation);
    m_continuationText->setFont(uiFont(11));
    offer->addWidget(m_continuationText);
    offer->addStretch(1);
    m_continue = new TessaryButton(ButtonKind::quiet, m_continuation);
    m_continue->setObjectName(QStringLiteral("compactSceneMakeContinuation"));
    m_continue->setFont(uiFont(13, QFont::Medium));
    connect(m_continue, &QPushButton::clicked, this, [this] {
        // The index is optional, and it is tested here before it is dereferenced, whatever the
        // button's state.
        if (m_data.continuationIndex && m_actions.makeContinuation)
            m_actions.makeContinuation(*m_data.continuationIndex);
    });
    offer->addWidget(m_continue);
    column->addWidget(m_continuation);

    // The open scene's editor under a line.
    m_editorLine = makeDivider(this);
    m_editorLine->hide();
    column->addWidget(m_editorLine);
    m_editorSlot = addSlot(column);
    m_laneSlot = addSlot(column);

    // Moved only now, because the toolbox above still reads fields from data. sync() comes last:
    // it reads m_data and expects the widgets made above to exist.
    m_data = std::move(data);
    sync();
    // Label and capsule colours are set as fixed values, so a new scheme reaches them only through
    // another sync. The card as context ends the connection when it is destroyed.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] { sync(); });
}

QString CompactSceneCard::text(const char *english) const
{
    const QString key = QString::fromUtf8(english);
    // Without a model the text follows the application's current language.
    return m_model ? m_model->localized(key) : applicationText(key, AppLanguage::current());
}

QAbstractButton *CompactSceneCard::openButton() const
{
    // Returns the button that is on show: syncFull hides the poster's own in the full form and
    // shows the foot under the picture instead.
    if (isFull())
        return m_openScene;
    return m_poster->openButton();
}

bool CompactSceneCard::isFull() const
{
    // All three are required, so code behind a true result may dereference the card and the
    // controls without testing them again.
    return m_data.card.has_value() && m_data.controls.has_value() && bool(m_actions.cardActions);
}

void CompactSceneCard::paintEvent(QPaintEvent *event)
{
    StepCardGround::paintEvent(event);
    if (!isFull())
        return;
    const SceneCardInput &input = *m_data.card;
    // The tint for an open scene and the outline for an inspected one are independent and can
    // appear together. The outline also needs a step that shows the inspector.
    const bool outlined = input.inspected && m_data.controls->showsInspector;
    if (!input.open && !outlined)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    // An open card stands a shade apart; the one the inspector shows carries the accent around it.
    if (input.open)
        painter.fillPath(shape, withOpacity(primaryColor(currentColorScheme()), 0.035));
    if (outlined)
        painter.strokePath(shape, QPen(withOpacity(namedColor(NamedColor::appAccent), 0.5), 1.5));
}

TessaryButton *CompactSceneCard::generateButton() const
{
    // The action row is made in syncFull, so both the form and the pointer are tested. On a full
    // card the frames stage gives the drawing button and any other stage the shooting one; on a
    // short card "videos" takes the clip button of the grid, other stages the frame button of the
    // row.
    if (isFull() && m_actionRow)
        return m_actionRow->button(m_data.stage == QLatin1String(kSceneCardFramesStage) ? SceneCardButton::Id::drawFrame
                                                                                       : SceneCardButton::Id::shoot);
    return m_data.stage == QLatin1String("videos") ? m_tools->gridButton(SceneToolButton::Id::clip)
                                                    : m_tools->rowButton(SceneToolButton::Id::frame);
}

bool CompactSceneCard::setData(Data data)
{
    // Equal data leaves each part untouched, so an owner may pass it on every refresh. The result
    // tells whether anything changed.
    if (data == m_data)
        return false;
    m_data = std::move(data);
    sync();
    return true;
}

void CompactSceneCard::changeEvent(QEvent *event)
{
    StepCardGround::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        sync();
}

void CompactSceneCard::syncControls()
{
    const StoryboardScene &scene = m_data.scene;
    // The callbacks below are kept by child widgets and run as tasks, so they test this guarded
    // pointer before they use the card.
    const QPointer<CompactSceneCard> self(this);
    // Three cases: without controls the widget goes, the first time it is made, and after that the
    // same widget only gets new values.
    if (!m_data.controls) {
        delete m_controls;
        m_controls = nullptr;
    } else if (!m_controls) {
        m_controls = new SceneCardControls(scene, *m_data.controls, {}, this);
        m_controlsSlot->addWidget(m_controls);
    } else {
        m_controls->setValues(scene, *m_data.controls);
    }
    if (m_controls) {
        // The patch always goes for the scene as the card shows it now.
        m_controls->setPatch([self, patch = m_actions.patch](JSONValue::Object fields) -> QCoro::Task<std::optional<QString>> {
            if (!self || !patch)
                co_return std::nullopt;
            co_return co_await patch(self->m_data.scene, std::move(fields));
        });
    }
    // The full sidebar in place of the short one: who is in frame, places and props, sound.
    const bool full = m_data.controls && m_actions.cardActions;
    // This test does not ask for m_data.card as isFull() does, so controls and card actions are
    // enough for the full sidebar.
    if (!full) {
        delete m_fullSidebar;
        m_fullSidebar = nullptr;
    } else {
        SceneCardSidebar::Values values{scene, *m_data.controls, m_data.references, m_data.referencesLoading};
        if (!m_fullSidebar) {
            m_fullSidebar = new SceneCardSidebar(std::move(values), m_cardActions, m_sidebar);
            // Placed at the top, over the two short labels that are hidden below. The cast holds
            // because the constructor gave m_sidebar a vertical box layout.
            static_cast<QVBoxLayout *>(m_sidebar->layout())->insertWidget(0, m_fullSidebar);
        } else {
            // sync() has just made the actions for the scene shown now; a sidebar that is kept
            // would otherwise go on calling those of the earlier scene.
            m_fullSidebar->setActions(m_cardActions);
            m_fullSidebar->setValues(std::move(values));
        }
    }
    m_sidebarCast->setVisible(!m_fullSidebar);
    m_sidebarLength->setVisible(!m_fullSidebar);
    // The keyframe switch on the Frames step, for a model whose environment keeps its receipts.
    const bool keyframe = m_data.stage == QLatin1String(kSceneCardFramesStage) && m_model
        && m_model->environment().defaults && m_model->environment().sleeper;
    if (!keyframe) {
        delete m_keyframe;
        m_keyframe = nullptr;
        // Leaves the whole method, so a step added further down would run only while the keyframe
        // switch is shown.
        return;
    }
    if (!m_keyframe) {
        const AppEnvironment &environment = m_model->environment();
        // defaults and sleeper were tested above and can be dereferenced here; standardDefaults is
        // optional and comes first when it is there.
        Defaults &defaults = environment.standardDefaults ? *environment.standardDefaults : *environment.defaults;
        m_keyframe = new SceneKeyframeToggle(scene, {}, defaults, *environment.sleeper, this);
        m_keyframeSlot->addWidget(m_keyframe, 0, Qt::AlignRight);
    }
    m_keyframe->setScene(scene);
    m_keyframe->setApply([self, apply = m_actions.setKeyframe](bool use, SceneFreeAction &operation) -> QCoro::Task<> {
        if (!self || !apply)
            co_return;
        co_await apply(self->m_data.scene, use, operation);
    });
}

void CompactSceneCard::sync()
{
    const StoryboardScene &scene = m_data.scene;
    const QColor secondary = secondaryColor(currentColorScheme());
    // The card's callbacks for the scene as shown now.
    m_cardActions = m_data.controls && m_actions.cardActions ? m_actions.cardActions(scene) : SceneCardActions{};
    m_number->setText(scriptSceneNumberText(scene.position));
    // The title is cut after three lines, so the tooltip carries the whole preview. An empty
    // preview shows "Untitled scene" and leaves the tooltip empty.
    m_title->setText(scene.promptPreview.isEmpty() ? text("Untitled scene") : scene.promptPreview);
    m_title->setToolTip(scene.promptPreview);
    // The short form's status. syncFull writes the full card's status over it, so it has to run
    // later in this method.
    const SceneStatusHeader status = sceneStatusHeader(scene, m_data.stage);
    m_status->setText(text(status.text.toUtf8().constData()));
    m_status->setColor(tintColor(status.tint));
    m_kept->setVisible(m_data.keptText.has_value());
    m_kept->setText(m_data.keptText.value_or(QString()));
    m_kept->setColor(namedColor(NamedColor::appCoral));

    m_poster->setContent(posterContent(m_data.stage, scene), m_data.aspectRatio);
    m_poster->openButton()->setText(text("Open scene"));
    m_poster->openButton()->setToolTip(text("Open scene"));
    m_poster->openButton()->updateGeometry();
    m_media->setDirection(m_data.wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_media->setSpacing(m_data.wide ? 20 : 16);
    if (m_data.wide) {
        m_sidebar->setFixedWidth(kCardSidebarWidth);
    } else {
        // setFixedWidth sets both the minimum and the maximum, so the narrow form has to undo
        // both; QWIDGETSIZE_MAX is Qt's value for no limit.
        m_sidebar->setMinimumWidth(0);
        m_sidebar->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    QStringList cast = scene.inFrame;
    // Works on a copy, so the scene keeps its list: Ann, Bo, Ann reads "In frame: Ann, Bo".
    cast.removeDuplicates();
    m_sidebarCast->setText(cast.isEmpty() ? text("Nobody in frame") : text("In frame: %1").arg(cast.join(QStringLiteral(", "))));
    m_sidebarLength->setText(text("%1 s").arg(scene.duration));
    for (QLabel *label : {m_sidebarCast, m_sidebarLength})
        setTextColor(label, secondary);

    syncCutStrip();
    syncClipTools();
    syncControls();

    // The last value tells the toolbox whether the card is in its full form, where the action row
    // stands beside it.
    m_tools->setData({scene, m_data.stage, m_data.tools, m_data.pricing, isFull()});
    syncFull();
    syncNarrationLane();

    m_continuation->setVisible(!isFull() && m_data.continuationIndex.has_value());
    m_continuationText->setText(text("Continue from here?"));
    setTextColor(m_continuationText, secondary);
    m_continue->setText(text("Make a continuation"));
    m_continue->setToolTip(text("Changes the next scene's mode. It does not regenerate its existing clip."));
    // The scene needs a clip of its own to continue from, whatever canMakeContinuation says.
    m_continue->setEnabled(m_data.canMakeContinuation && scene.hasVideo);
    // paintEvent draws the open tint and the inspector's outline from m_data, and a change of
    // those alone would not make any child repaint the card.
    update();
}

void CompactSceneCard::syncFull()
{
    const StoryboardScene &scene = m_data.scene;
    const bool full = isFull();
    // full is tested first because it guarantees m_data.card; in the short form the dereference
    // behind it is not reached.
    m_failure->setVisible(full && m_data.card->failureReason.has_value());
    m_uploadRefusal->setVisible(full && m_data.card->uploadRefusal.has_value());
    m_pictureFoot->setVisible(full);
    // Beside the action row the toolbox keeps only the Frames step's paid storyboard and the version strips.
    m_tools->setVisible(true);
    m_poster->openButton()->setVisible(!full);
    if (!full) {
        // Empty marks hide the badge and the bar and delete the trim layer. The row and the editor
        // are deleted as well, so a later return to the full form builds them from the data of
        // that time.
        m_poster->setMarks({}, {});
        m_poster->setToolTip(QString());
        delete m_actionRow;
        m_actionRow = nullptr;
        delete m_editor;
        m_editor = nullptr;
        m_editorLine->hide();
        return;
    }
    const SceneCardInput &input = *m_data.card;
    const SceneCardContext &context = *m_data.controls;
    // The status as this step sees the scene.
    const SceneCardStatus status = sceneCardStatus(m_data.stage, scene);
    // Replaces the text and colour that sync() took from sceneStatusHeader.
    m_status->setText(text(status.text.toUtf8().constData()));
    m_status->setColor(cardStatusColor(status.color));
    if (input.failureReason) {
        m_failure->setText(QStringLiteral("⚠ ") + *input.failureReason);
        setTextColor(m_failure, namedColor(NamedColor::appCoral));
    }
    if (input.uploadRefusal) {
        m_uploadRefusal->setText(*input.uploadRefusal);
        setTextColor(m_uploadRefusal, namedColor(NamedColor::appCoral));
    }

    // The poster: a tap opens the scene, on a trimmable clip the trimmer.
    PosterMarks marks;
    marks.badge = sceneCardBadge(m_data.stage, scene, input.frameBusy);
    marks.keptBar = sceneCardShowsKeptBar(m_data.stage, scene);
    marks.cuts = scene.cuts;
    marks.duration = scene.duration;
    marks.clipDuration = m_data.clipDuration;
    marks.trimLayer = sceneCardTrimsOnPicture(m_data.stage, scene, context);
    // The function goes through m_cardActions at the click, so it does not hold on to one scene's
    // trim action.
    m_poster->setMarks(std::move(marks), [this] {
        if (m_cardActions.trim)
            m_cardActions.trim();
    });
    // On the full card a click on the poster inspects the scene, in place of the preview set in
    // the constructor.
    m_poster->setPreview([this] {
        if (m_cardActions.inspect)
            m_cardActions.inspect();
    });
    m_poster->setToolTip(text("Open scene"));
    // Read back from the poster, because the local marks were moved away above.
    if (m_poster->marks().keptBar) {
        const QLocale locale = interfaceLocale();
        // Only the seconds are used here, so any track width will do; the spans for painting are
        // worked out in the marks layer.
        const SceneKeptBar bar = sceneKeptBar(scene, m_data.clipDuration, 1);
        m_poster->setToolTip(text("Kept %1 s of %2 s").arg(locale.toString(bar.keptSeconds, 'f', 1),
            locale.toString(bar.length, 'f', 1)));
        // The earliest start and the latest end, in whatever order the cuts are stored: cuts of 4
        // to 6 and 1 to 2.5 read from 1.0 to 6.0. A gap between cuts does not show in this line.
        double first = scene.cuts.front().start;
        double last = scene.cuts.front().end;
        for (const StoryboardCut &cut : scene.cuts) {
            first = std::min(first, cut.start);
            last = std::max(last, cut.end);
        }
        m_windows->setText(text("from %1 s").arg(locale.toString(first, 'f', 1)) + QStringLiteral("  ·  ")
            + text("to %1 s").arg(locale.toString(last, 'f', 1)));
    }
    m_windows->setVisible(m_poster->marks().keptBar);
    setTextColor(m_windows, secondaryColor(currentColorScheme()));
    m_openScene->setText(text("Open scene"));
    m_openScene->setToolTip(text("Open scene"));
    m_watch->setText(text("Watch"));
    // A picture is enough; the button does not need a clip.
    m_watch->setVisible(scene.hasVideo || scene.hasImage);

    // The action row in place of the clip tools.
    if (!m_actionRow) {
        m_actionRow = new SceneCardActionRow(input, context, m_cardActions, this);
        m_rowSlot->addWidget(m_actionRow);
    } else {
        // A kept row gets the fresh actions as well as the values, since the old ones were made
        // for the scene as it was before.
        m_actionRow->setActions(m_cardActions);
        m_actionRow->setValues(input, context);
    }

    // The open scene's editor.
    const bool open = input.open && m_cardActions.editor;
    // An editor that is already open is left alone, so a refresh of the card does not rebuild it
    // under the user's hands.
    if (!open && m_editor) {
        delete m_editor;
        m_editor = nullptr;
    } else if (open && !m_editor) {
        m_editor = m_cardActions.editor(this);
        // The function may return null; then the line stays hidden and the next sync asks again.
        if (m_editor) {
            m_editor->setObjectName(QStringLiteral("editor.") + scene.id);
            m_editorSlot->addWidget(m_editor);
        }
    }
    m_editorLine->setVisible(m_editor != nullptr);
}

void CompactSceneCard::syncNarrationLane()
{
    // The row follows its scene itself once made; it goes when the scene no longer has one.
    const bool shown = m_data.narrationLane && m_actions.narrationLane;
    // Needs both the flag in the data and the function that makes the row; deleting a null row
    // does nothing.
    if (!shown) {
        delete m_lane;
        m_lane = nullptr;
        return;
    }
    // Made once with the scene of that moment. If the function returns null, the next sync tries
    // again.
    if (!m_lane) {
        m_lane = m_actions.narrationLane(m_data.scene, this);
        if (m_lane)
            m_laneSlot->addWidget(m_lane);
    }
}

void CompactSceneCard::syncClipTools()
{
    const StoryboardScene &scene = m_data.scene;
    const bool offered = m_actions.clipTools && LazyClipTools::offeredFor(scene);
    // Another scene, or another clip, gets a fresh, closed section.
    if (m_clipTools && (!offered || m_clipTools->scene().uid != scene.uid || m_clipTools->scene().videoURL != scene.videoURL)) {
        // Compared by uid and clip address with the scene the section already holds, so other
        // changes to the scene keep it.
        delete m_clipTools;
        m_clipTools = nullptr;
    }
    if (!offered)
        return;
    if (!m_clipTools) {
        m_clipTools = new LazyClipTools(scene, m_actions.clipTools, m_sidebar);
        // The constructor ended this layout with a stretch, so the last index is the stretch: with
        // cast, length and stretch the section goes in at 2.
        auto *side = static_cast<QVBoxLayout *>(m_sidebar->layout());
        // Above the sidebar's closing stretch.
        side->insertWidget(side->count() - 1, m_clipTools);
        return;
    }
    // Same scene and same clip: the section stays as the user left it and receives the scene's
    // other new values.
    m_clipTools->setScene(scene);
}

void CompactSceneCard::syncCutStrip()
{
    const StoryboardScene &scene = m_data.scene;
    // The key the strip is remembered by, the clip's address with the stored cuts; a change in
    // either counts as another strip.
    const std::pair<std::optional<QUrl>, std::vector<StoryboardCut>> wanted{scene.videoURL, scene.cuts};
    const bool shown = m_data.showsCutStrip && scene.videoURL && m_actions.cutHooks;
    // Another clip or other stored cuts: the strip starts afresh from them.
    if (m_cuts && (!shown || m_cutsFor != wanted)) {
        // Taken out and hidden at once so it does not share the slot with its successor.
        // deleteLater keeps the object alive until control returns to the event loop, so a change
        // that arrives from one of the strip's own hooks does not destroy it in the middle of its
        // call.
        m_cutSlot->removeWidget(m_cuts);
        m_cuts->hide();
        m_cuts->deleteLater();
        m_cuts = nullptr;
        m_cutsFor.reset();
    }
    // A strip that survived the test above already matches the clip and cuts and is not loaded
    // again.
    if (!shown || m_cuts)
        return;
    SceneInlineCuts::Hooks hooks = m_actions.cutHooks(scene);
    // Set over whatever cutHooks supplied for it. The card may be gone when the duration arrives,
    // so held is tested before any member is read.
    hooks.onDuration = [this, held = QPointer<CompactSceneCard>(this)](double seconds) {
        if (held && m_actions.recordDuration)
            m_actions.recordDuration(m_data.scene, seconds);
    };
    m_cuts = new SceneInlineCuts(scene, std::move(hooks), this);
    m_cuts->setObjectName(QStringLiteral("compactSceneCuts"));
    m_cutSlot->addWidget(m_cuts);
    // Recorded before load(), so that if loading leads straight back into setData, the next sync
    // recognises the strip as current and does not replace it.
    m_cutsFor = wanted;
    m_cuts->load();
}

} // namespace tessary
