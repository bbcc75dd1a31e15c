#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"

#include "Tessary/storyboard/ui/scenecard/SceneClipTools.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneEditor.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

QColor atOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

void drawSymbol(QPainter &painter, const QWidget *widget, const QString &name, const QColor &color, const QRectF &box)
{
    const QPixmap glyph = symbolIcon(name, color).pixmap(box.size().toSize(), widget->devicePixelRatioF());
    painter.drawPixmap(box, glyph, QRectF(glyph.rect()));
}

// A dot of the header: a filled circle of its colour whose tooltip names the medium and its status.
class StatusDotView final : public QWidget {
public:
    StatusDotView(QColor color, QWidget *parent)
        : QWidget(parent)
        , m_color(std::move(color))
    {
        setFixedSize(8, 8);
    }
    [[nodiscard]] const QColor &color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

// The scene's number on the coral gradient, rounded 10, at least 28 × 28.
class NumberBadge final : public QLabel {
public:
    explicit NumberBadge(QWidget *parent)
        : QLabel(parent)
    {
        setFont(uiFont(13, QFont::Black));
        setAlignment(Qt::AlignCenter);
        setMinimumSize(28, 28);
        setContentsMargins(2, 0, 2, 0);
        setTextColor(this, Qt::white);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 10, 10);
            painter.fillPath(shape, StoryboardPalette::coralGradient(QRectF(rect()), layoutDirection()));
        }
        QLabel::paintEvent(event);
    }
};

// The length chip: "6s" in light coral on coral at 14 %, 24 high.
class DurationChip final : public QLabel {
public:
    explicit DurationChip(QWidget *parent)
        : QLabel(parent)
    {
        setFont(monospaceFont(12, QFont::Bold));
        setAlignment(Qt::AlignCenter);
        setFixedHeight(24);
        setContentsMargins(8, 0, 8, 0);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
            painter.fillPath(shape, atOpacity(StoryboardPalette::coral(), 0.14));
        }
        QLabel::paintEvent(event);
    }
};

// Takes a widget of a row that is made again out of sight at once (nothing finds it among the card's children) and
// deletes it once the events under way, a menu's among them, are over.
void discard(QWidget *widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// A dark layer under or over media, rounded or square.
class Scrim final : public QWidget {
public:
    Scrim(QColor color, qreal radius, QWidget *parent)
        : QWidget(parent)
        , m_color(std::move(color))
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(shape, m_color);
    }

private:
    QColor m_color;
    qreal m_radius;
};

// One character of the cast row: its picture (a green ring) or its first letter (a faint ring) in a 28 px circle.
class CastAvatar final : public QAbstractButton {
public:
    CastAvatar(const StoryboardCharacter &character, QWidget *parent)
        : QAbstractButton(parent)
        , m_letter(firstGraphemes(character.name, 1))
        , m_url(character.portraitURL ? character.portraitURL : character.imageURL)
    {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        if (m_url) {
            m_picture = new CachedImageView(640, this);
            m_picture->setContentMode(ImageContentMode::fill);
            m_picture->setGeometry(rect());
            m_picture->setMask(QRegion(rect(), QRegion::Ellipse));
            m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_picture->setURL(m_url);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 20));
        painter.drawEllipse(circle);
        if (!m_url) {
            painter.setPen(primaryColor(colorSchemeOf(this)));
            painter.setFont(uiFont(11, QFont::Bold));
            painter.drawText(rect(), Qt::AlignCenter, m_letter);
        }
        if (!isEnabled())
            painter.setOpacity(0.45);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_url ? QColor(76, 175, 80) : QColor(255, 255, 255, 51), 1.5));
        painter.drawEllipse(circle);
    }

private:
    QString m_letter;
    std::optional<QUrl> m_url;
    CachedImageView *m_picture = nullptr;
};

// The references button: up to five violet initials overlapping by 6 px.
class ReferenceBadges final : public QAbstractButton {
public:
    ReferenceBadges(QStringList badges, QWidget *parent)
        : QAbstractButton(parent)
        , m_badges(std::move(badges))
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(m_badges.isEmpty() ? 26 : 26 + 20 * int(m_badges.size() - 1), 26);
    }
    [[nodiscard]] const QStringList &badges() const { return m_badges; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor violet = StoryboardPalette::violet();
        for (int index = 0; index < m_badges.size(); ++index) {
            const QRectF circle(20.0 * index + 0.75, 0.75, 24.5, 24.5);
            painter.setPen(QPen(violet, 1.5));
            painter.setBrush(atOpacity(violet, 0.35));
            painter.drawEllipse(circle);
            painter.setPen(Qt::white);
            painter.setFont(uiFont(10, QFont::Bold));
            painter.drawText(circle, Qt::AlignCenter, m_badges[index]);
        }
    }

private:
    QStringList m_badges;
};

// The length's text field: Return saves, Escape leaves it.
class DurationField final : public QLineEdit {
public:
    DurationField(std::function<void()> cancel, QWidget *parent)
        : QLineEdit(parent)
        , m_cancel(std::move(cancel))
    {
        setFont(monospaceFont(12, QFont::Bold));
        setAlignment(Qt::AlignCenter);
        setFixedSize(42, 24);
        setFrame(false);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            m_cancel();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    std::function<void()> m_cancel;
};

// A plain symbol button of the header.
QToolButton *symbolButton(const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol, SymbolTone::secondary));
    button->setIconSize(QSize(12, 12));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// --- WebCardCapsule

WebCardCapsule::WebCardCapsule(qreal fontPx, QMargins padding, QWidget *parent)
    : QAbstractButton(parent)
    , m_padding(padding)
{
    setFont(uiFont(fontPx, QFont::Bold));
    setCursor(Qt::PointingHandCursor);
}

void WebCardCapsule::setFill(QColor color, QColor second)
{
    m_fill = std::move(color);
    m_second = std::move(second);
    update();
}

QSize WebCardCapsule::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int symbol = m_symbol.isEmpty() ? 0 : metrics.height() + 5;
    return {m_padding.left() + symbol + metrics.horizontalAdvance(text()) + m_padding.right(),
        m_padding.top() + metrics.height() + m_padding.bottom()};
}

void WebCardCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(m_dimmed >= 0 ? m_dimmed : 0.45);
    const QRectF area(rect());
    QPainterPath shape;
    const qreal radius = m_radius >= 0 ? m_radius : area.height() / 2;
    shape.addRoundedRect(area, radius, radius);
    if (m_second.isValid()) {
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        gradient.setColorAt(0, m_fill);
        gradient.setColorAt(1, m_second);
        painter.fillPath(shape, gradient);
    } else {
        painter.fillPath(shape, m_fill);
    }
    const QFontMetricsF metrics(font());
    const qreal side = metrics.height();
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal content = (m_symbol.isEmpty() ? 0 : side + 5) + textWidth;
    qreal x = (width() - content) / 2;
    if (!m_symbol.isEmpty()) {
        drawSymbol(painter, this, m_symbol, m_textColor, QRectF(x, (height() - side) / 2, side, side));
        x += side + 5;
    }
    painter.setPen(m_textColor);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- WebCardDragHandle

WebCardDragHandle::WebCardDragHandle(StoryboardWebSceneCard &card)
    : QWidget(&card)
    , m_card(card)
{
    setObjectName(QStringLiteral("webSceneCard.handle"));
    setFixedSize(18, 28);
    setCursor(Qt::OpenHandCursor);
}

void WebCardDragHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawSymbol(painter, this, QStringLiteral("line.3.horizontal"), secondaryColor(colorSchemeOf(this)),
        QRectF((width() - 12) / 2.0, (height() - 12) / 2.0, 12, 12));
}

void WebCardDragHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_press = event->position().toPoint();
}

void WebCardDragHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_press).manhattanLength() < QApplication::startDragDistance())
        return;
    auto *mime = new QMimeData;
    mime->setText(sceneDragText(m_card.scene().uid));
    mime->setData(QString::fromLatin1(kSceneDragMimeType), m_card.scene().uid.toUtf8());
    // The preview: "Scene N" in white on coral.
    const QString title = m_card.text("Scene %lld").replace(QStringLiteral("%lld"), QString::number(sceneNumber(m_card.scene().position)));
    const QFont font = uiFont(12, QFont::Bold);
    const QSize size = QFontMetrics(font).size(0, title) + QSize(16, 16);
    QPixmap preview(size * devicePixelRatioF());
    preview.setDevicePixelRatio(devicePixelRatioF());
    preview.fill(Qt::transparent);
    {
        QPainter painter(&preview);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 8, 8);
        painter.fillPath(shape, atOpacity(StoryboardPalette::coral(), 0.9));
        painter.setPen(Qt::white);
        painter.setFont(font);
        painter.drawText(QRectF(QPointF(0, 0), QSizeF(size)), Qt::AlignCenter, title);
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(preview);
    drag->exec(Qt::MoveAction);
}

// --- WebCardMediaArea

WebCardMediaArea::WebCardMediaArea(StoryboardWebSceneCard &card)
    : QWidget(&card)
    , m_card(card)
{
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
    connect(m_draw, &QAbstractButton::clicked, this, [this] { m_card.state().generate(false); });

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
    connect(m_retry, &QAbstractButton::clicked, this, [this] { m_card.state().generate(false); });
    auto *info = new QLabel(m_failurePanel);
    info->setObjectName(QStringLiteral("info"));
    info->setPixmap(symbolIcon(QStringLiteral("info.circle"), SymbolTone::secondary).pixmap(14, 14));
    failure->addWidget(info, 0, Qt::AlignHCenter);

    // The busy cover.
    m_cover = new Scrim(QColor(0, 0, 0, 128), 0, this);
    m_cover->setObjectName(QStringLiteral("webSceneCard.busy"));
    auto *cover = new QVBoxLayout(m_cover);
    cover->setSpacing(8);
    cover->setAlignment(Qt::AlignCenter);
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
    m_voiced->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_voiced->setFocusPolicy(Qt::NoFocus);

    m_animate = new WebCardCapsule(13, QMargins(16, 8, 16, 8), this);
    m_animate->setObjectName(QStringLiteral("webSceneCard.animate"));
    connect(m_animate, &QAbstractButton::clicked, this, [this] { m_card.state().generate(true); });
}

void WebCardMediaArea::refresh()
{
    const WebSceneCardState &state = m_card.state();
    const StoryboardScene &scene = state.scene();
    const WebCardBusy busy = state.busyMedia();
    setFixedSize(webCardMediaSize(state.inputs().project.aspectRatio));
    m_shown = webCardMedia(scene, state.showVideo(), busy.image);

    // One player per clip address, around the playhead's player, so the preview and the trimmer move together.
    const std::optional<QUrl> clip = m_shown == WebCardMedia::player ? scene.videoURL : std::nullopt;
    if (clip != m_playerURL) {
        if (m_player) {
            m_player->hide();
            m_player->deleteLater();
            m_player = nullptr;
        }
        m_playerURL = clip;
        if (clip) {
            m_player = new TessaryVideoPlayer(m_card.playhead().player(*clip), TessaryVideoPlayer::Style::full, this,
                m_card.media().player);
            m_player->setObjectName(QStringLiteral("webSceneCard.player"));
            m_player->stackUnder(m_cover);
        }
    }
    if (m_player)
        m_player->setVisible(m_shown == WebCardMedia::player);
    m_picture->setVisible(m_shown == WebCardMedia::picture);
    m_picture->setURL(m_shown == WebCardMedia::picture ? scene.imageURL : std::nullopt);

    m_drawBox->setVisible(m_shown == WebCardMedia::draw);
    const WebCardStartButton frame = state.startButton(false);
    m_draw->setText(m_card.startLabel("Generate", false));
    m_draw->setEnabled(frame.enabled);
    m_draw->setToolTip(scene.imagePrompt.isEmpty() ? m_card.text("Please write an image prompt before generating")
                                                   : m_card.text("Draw this scene's frame"));

    m_failurePanel->setVisible(m_shown == WebCardMedia::failure);
    m_failurePanel->findChild<QLabel *>(QStringLiteral("failed"))->setText(m_card.text("Failed"));
    m_retry->setText(m_card.startLabel("Retry", false));
    m_retry->setEnabled(frame.enabled);
    m_failurePanel->findChild<QLabel *>(QStringLiteral("info"))
        ->setToolTip(m_card.text("Generation was rejected by the AI model. Try editing the prompt, changing the source "
                                 "image, or switching to a different AI model."));

    m_cover->setVisible(busy.image || busy.video);
    m_coverText->setText(busy.video ? m_card.text("Animating…") : m_card.text("Processing…"));
    m_coverSpinner->update();

    m_voiced->setText(m_card.text("Voiced"));
    m_voiced->setVisible(scene.sceneType == QLatin1String("image_voiceover") && scene.hasAudio);

    const bool animate = webCardShowsAnimate(scene, state.inputs().project.outputMode, busy);
    m_animate->setVisible(animate);
    if (animate) {
        const bool retry = scene.videoStatus == QLatin1String("failed");
        m_animate->setText(m_card.startLabel(retry ? "Retry" : "Animate", true));
        m_animate->setSymbol(retry ? QStringLiteral("arrow.clockwise") : QStringLiteral("video"));
        if (retry)
            m_animate->setFill(StoryboardPalette::red());
        else
            m_animate->setFill(StoryboardPalette::orange(), StoryboardPalette::coral());
        m_animate->setEnabled(state.startKept(true) ? state.startButton(true).enabled
                                                    : state.inputs().videoSource.has_value() && !state.generationBusy());
    }
    place();
    update();
}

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
    m_animate->setGeometry(QRect(QPoint((width() - animate.width()) / 2, height() - 12 - animate.height()), animate));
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
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void WebCardMediaArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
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
    m_box = new Scrim(QColor(0, 0, 0, 102), 12, this);
    auto *inside = new QVBoxLayout(m_box);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->setAlignment(Qt::AlignCenter);
    m_picture = new CachedImageView(640, m_box);
    m_picture->setContentMode(ImageContentMode::fill);
    m_picture->setPlaceholder(new SpinnerView([] { return QColor(Qt::white); }, 0, nullptr));
    m_opacity = new QGraphicsOpacityEffect(m_picture);
    m_picture->setGraphicsEffect(m_opacity);
    inside->addWidget(m_picture);
    m_spinner = new SpinnerView([this] { return m_kind == Kind::last ? StoryboardPalette::pink() : StoryboardPalette::blue(); }, 0, m_box);
    m_spinner->setFixedSize(16, 16);
    inside->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_button = new QPushButton(m_box);
    m_button->setFlat(true);
    m_button->setFont(uiFont(12, QFont::Bold));
    m_button->setCursor(Qt::PointingHandCursor);
    inside->addWidget(m_button, 0, Qt::AlignCenter);
    column->addWidget(m_box);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_kind == Kind::first)
            m_card.state().generate(false);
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
    m_box->setFixedSize(width, int(std::lround(width / ratio)));
    std::optional<QUrl> picture;
    bool inFlight = false;
    bool failed = false;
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
        const QString status = linked ? cardFieldText(linked->cardFields, QStringLiteral("last_frame_status")).value_or(QString()) : QString();
        inFlight = status == QLatin1String("processing");
        failed = status == QLatin1String("failed");
        break;
    }
    case Kind::last: {
        m_label->setText(m_card.text("LAST FRAME"));
        picture = webCardLastFrameURL(scene);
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
    m_spinner->setVisible(!picture && inFlight);
    m_button->setVisible(!picture && !inFlight);
    const QColor colour = failed ? StoryboardPalette::red() : m_kind == Kind::last ? StoryboardPalette::pink() : StoryboardPalette::blue();
    const bool kept = m_kind == Kind::first && state.startKept(false);
    m_button->setText(kept ? m_card.text("Check again") : failed ? m_card.text("Failed") : m_card.text("Generate"));
    m_button->setIcon(symbolIcon(failed ? QStringLiteral("arrow.clockwise") : QStringLiteral("sparkles"), colour));
    setTextColor(m_button, colour);
    const bool needsPrompt = m_kind == Kind::last && !failed && scene.lastFramePrompt.trimmed().isEmpty();
    m_button->setEnabled(kept ? state.startButton(false).enabled : !needsPrompt);
    m_button->setToolTip(needsPrompt ? m_card.text("Write the last frame prompt first") : QString());
}

// --- StoryboardWebSceneCard

StoryboardWebSceneCard::StoryboardWebSceneCard(WebSceneCardState::Inputs inputs, WebSceneCardState::Services services,
    Openers openers, Media media, QWidget *parent)
    : QWidget(parent)
    , m_state(new WebSceneCardState(std::move(inputs), std::move(services), this))
    , m_openers(std::move(openers))
    , m_media(std::move(media))
    , m_playhead(new TrimPlayhead(m_media.playhead, this))
{
    setObjectName(QStringLiteral("webSceneCard"));
    setFixedWidth(kWidth);
    setAcceptDrops(true);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(14);
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);

    // The header row.
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_handle = new WebCardDragHandle(*this);
    header->addWidget(m_handle);
    auto *arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    auto *earlier = symbolButton(QStringLiteral("chevron.backward"), this);
    earlier->setObjectName(QStringLiteral("webSceneCard.moveEarlier"));
    earlier->setIconSize(QSize(8, 8));
    earlier->setFixedSize(14, 13);
    auto *later = symbolButton(QStringLiteral("chevron.forward"), this);
    later->setObjectName(QStringLiteral("webSceneCard.moveLater"));
    later->setIconSize(QSize(8, 8));
    later->setFixedSize(14, 13);
    m_earlier = earlier;
    m_later = later;
    arrows->addWidget(m_earlier);
    arrows->addWidget(m_later);
    header->addLayout(arrows);
    connect(m_earlier, &QAbstractButton::clicked, this, [this] { (void)m_state->move(true); });
    connect(m_later, &QAbstractButton::clicked, this, [this] { (void)m_state->move(false); });
    m_number = new NumberBadge(this);
    m_number->setObjectName(QStringLiteral("webSceneCard.number"));
    header->addWidget(m_number);
    m_duration = new DurationChip(this);
    m_duration->setObjectName(QStringLiteral("webSceneCard.duration"));
    m_duration->setCursor(Qt::PointingHandCursor);
    m_duration->installEventFilter(this);
    header->addWidget(m_duration);
    m_durationField = new DurationField([this] { cancelDurationEdit(); }, this);
    m_durationField->setObjectName(QStringLiteral("webSceneCard.durationField"));
    m_durationField->hide();
    header->addWidget(m_durationField);
    connect(m_durationField, &QLineEdit::returnPressed, this, [this] {
        const QString typed = m_durationField->text();
        cancelDurationEdit();
        (void)m_state->commitDuration(typed);
    });
    m_offer = new WebCardCapsule(11, QMargins(8, 3, 8, 3), this);
    m_offer->setObjectName(QStringLiteral("webSceneCard.offer"));
    m_offer->setFill(atOpacity(StoryboardPalette::coral(), 0.12));
    m_offer->setTextColor(StoryboardPalette::coral());
    connect(m_offer, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<qint64> offered = m_state->offerAll())
            (void)m_state->applyDurationToAll(*offered);
    });
    header->addWidget(m_offer);
    m_output = new QLabel(this);
    m_output->setObjectName(QStringLiteral("webSceneCard.output"));
    m_output->setFont(uiFont(10, QFont::Bold));
    m_output->setContentsMargins(7, 3, 7, 3);
    header->addWidget(m_output);
    header->addStretch(1);
    m_dotsRow = new QHBoxLayout;
    m_dotsRow->setSpacing(4);
    header->addLayout(m_dotsRow);
    auto *open = symbolButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), this);
    open->setObjectName(QStringLiteral("webSceneCard.open"));
    connect(open, &QAbstractButton::clicked, this, &StoryboardWebSceneCard::open);
    m_open = open;
    header->addWidget(m_open);
    auto *remove = new QToolButton(this);
    remove->setAutoRaise(true);
    remove->setObjectName(QStringLiteral("webSceneCard.delete"));
    remove->setIcon(symbolIcon(QStringLiteral("xmark"), atOpacity(StoryboardPalette::red(), 0.6)));
    remove->setIconSize(QSize(11, 11));
    remove->setCursor(Qt::PointingHandCursor);
    connect(remove, &QAbstractButton::clicked, this, [this] {
        if (m_openers.remove)
            m_openers.remove(m_state->scene());
    });
    m_delete = remove;
    header->addWidget(m_delete);
    column->addLayout(header);
    m_castRow = new QHBoxLayout;
    m_castRow->setSpacing(5);
    column->addLayout(m_castRow);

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
    connect(m_imageSwitch, &QAbstractButton::clicked, this, [this] { m_state->setShowVideo(false); });
    connect(m_videoSwitch, &QAbstractButton::clicked, this, [this] { m_state->setShowVideo(true); });
    column->addWidget(m_switch);

    m_framePair = new QWidget(this);
    auto *pair = new QHBoxLayout(m_framePair);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(8);
    pair->setAlignment(Qt::AlignCenter);
    m_firstFrame = new WebCardFrameTile(*this, WebCardFrameTile::Kind::first);
    m_lastFrame = new WebCardFrameTile(*this, WebCardFrameTile::Kind::last);
    pair->addWidget(m_firstFrame);
    pair->addWidget(m_lastFrame);
    column->addWidget(m_framePair);

    m_mediaArea = new WebCardMediaArea(*this);
    column->addWidget(m_mediaArea, 0, Qt::AlignHCenter);

    m_trimmerBox = new QVBoxLayout;
    m_trimmerBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_trimmerBox);

    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("webSceneCard.reason"));
    m_reason->setFont(uiFont(11));
    m_reason->setWordWrap(true);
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

    m_chipsRow = new QWidget(this);
    m_chipsRow->setObjectName(QStringLiteral("webSceneCard.chips"));
    auto *chips = new QHBoxLayout(m_chipsRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    column->addWidget(m_chipsRow);

    // The clip tools: a group opened and closed by its label; what it holds is made only while it is open.
    m_clipGroup = new QWidget(this);
    m_clipGroup->setObjectName(QStringLiteral("webSceneCard.clipTools"));
    auto *clipGroup = new QVBoxLayout(m_clipGroup);
    clipGroup->setContentsMargins(0, 0, 0, 0);
    clipGroup->setSpacing(6);
    m_clipToggle = new QToolButton(m_clipGroup);
    m_clipToggle->setObjectName(QStringLiteral("webSceneCard.clipToolsToggle"));
    m_clipToggle->setAutoRaise(true);
    m_clipToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_clipToggle->setIconSize(QSize(10, 10));
    m_clipToggle->setFont(uiFont(11, QFont::DemiBold));
    m_clipToggle->setCursor(Qt::PointingHandCursor);
    connect(m_clipToggle, &QToolButton::clicked, this, [this] { setClipToolsOpen(!clipToolsOpen()); });
    clipGroup->addWidget(m_clipToggle, 0, Qt::AlignLeft);
    m_clipBox = new QVBoxLayout;
    m_clipBox->setContentsMargins(0, 0, 0, 0);
    clipGroup->addLayout(m_clipBox);
    column->addWidget(m_clipGroup);

    // The dialogue: "DIALOGUE", the voice-hints and ASMR switches and the pencil over the lines.
    m_dialogue = new QWidget(this);
    m_dialogue->setObjectName(QStringLiteral("webSceneCard.dialogue"));
    auto *dialogue = new QVBoxLayout(m_dialogue);
    dialogue->setContentsMargins(0, 0, 0, 0);
    dialogue->setSpacing(6);
    auto *dialogueHeader = new QHBoxLayout;
    dialogueHeader->setSpacing(6);
    auto *heading = new QLabel(m_dialogue);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setFont(uiFont(10, QFont::Black));
    dialogueHeader->addWidget(heading);
    dialogueHeader->addStretch(1);
    m_voiceHints = new WebCardCapsule(10.5, QMargins(8, 3, 8, 3), m_dialogue);
    m_voiceHints->setObjectName(QStringLiteral("webSceneCard.voiceHints"));
    m_asmr = new WebCardCapsule(10.5, QMargins(8, 3, 8, 3), m_dialogue);
    m_asmr->setObjectName(QStringLiteral("webSceneCard.asmr"));
    m_asmr->setText(QStringLiteral("\U0001F3A7 ASMR"));
    dialogueHeader->addWidget(m_voiceHints);
    dialogueHeader->addWidget(m_asmr);
    connect(m_voiceHints, &QAbstractButton::clicked, this, [this] {
        (void)m_state->toggleSceneFlag(QStringLiteral("voice_hints"), m_state->scene().voiceHints);
    });
    connect(m_asmr, &QAbstractButton::clicked, this, [this] {
        (void)m_state->toggleSceneFlag(QStringLiteral("asmr"), m_state->scene().asmr);
    });
    auto *pencil = symbolButton(QStringLiteral("pencil"), m_dialogue);
    pencil->setObjectName(QStringLiteral("webSceneCard.edit"));
    pencil->setIconSize(QSize(11, 11));
    connect(pencil, &QAbstractButton::clicked, this, [this] { m_state->setEditing(true); });
    m_pencil = pencil;
    dialogueHeader->addWidget(m_pencil);
    dialogue->addLayout(dialogueHeader);
    m_linesScroll = new QScrollArea(m_dialogue);
    m_linesScroll->setFrameShape(QFrame::NoFrame);
    m_linesScroll->setWidgetResizable(true);
    m_linesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The lines sit on the card itself: no ground of the scroll area's own.
    m_linesScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *lines = new QWidget(m_linesScroll);
    m_lines = new QVBoxLayout(lines);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(4);
    m_linesScroll->setWidget(lines);
    dialogue->addWidget(m_linesScroll);
    m_noLines = new QLabel(m_dialogue);
    m_noLines->setFont(uiFont(12));
    dialogue->addWidget(m_noLines);
    column->addWidget(m_dialogue);
    m_editorBox = new QVBoxLayout;
    m_editorBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_editorBox);

    // The action row: three tiles sharing the width, the hint under them.
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    const auto tile = [this, actions](const char *name) {
        auto *made = new WebCardCapsule(12, QMargins(10, 11, 10, 11), this);
        made->setObjectName(QString::fromLatin1(name));
        made->setRadius(10);
        made->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        actions->addWidget(made, 1);
        return made;
    };
    m_textAction = tile("webSceneCard.text");
    m_frameAction = tile("webSceneCard.frame");
    m_clipAction = tile("webSceneCard.clip");
    connect(m_textAction, &QAbstractButton::clicked, this, [this] { (void)m_state->rewriteText(); });
    connect(m_frameAction, &QAbstractButton::clicked, this, [this] {
        if (m_state->busyMedia().image)
            (void)m_state->stopFrame();
        else
            m_state->generate(false);
    });
    connect(m_clipAction, &QAbstractButton::clicked, this, [this] {
        if (!m_state->busyMedia().video)
            m_state->generate(true);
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
    another->addStretch(1);
    column->addLayout(another);
    connect(m_makeAnotherFrame, &QAbstractButton::clicked, this, [this] { m_state->makeAnother(false); });
    connect(m_makeAnotherClip, &QAbstractButton::clicked, this, [this] { m_state->makeAnother(true); });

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

    // The prompts: a header that folds them, then the fields.
    auto *promptsHeader = new QToolButton(this);
    promptsHeader->setObjectName(QStringLiteral("webSceneCard.prompts"));
    promptsHeader->setAutoRaise(true);
    promptsHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    promptsHeader->setLayoutDirection(Qt::RightToLeft);
    promptsHeader->setIconSize(QSize(9, 9));
    promptsHeader->setFont(uiFont(11, QFont::Bold));
    promptsHeader->setCursor(Qt::PointingHandCursor);
    m_promptsHeader = promptsHeader;
    connect(m_promptsHeader, &QAbstractButton::clicked, this, [this] {
        m_promptsOpen = !m_promptsOpen;
        refreshPrompts();
    });
    // At the card's left edge: the button's own right-to-left direction (its chevron after the text) must not turn
    // its place in the column around.
    column->addWidget(m_promptsHeader, 0, Qt::AlignAbsolute | Qt::AlignLeft);
    m_promptFields = new QVBoxLayout;
    m_promptFields->setContentsMargins(0, 0, 0, 0);
    m_promptFields->setSpacing(10);
    column->addLayout(m_promptFields);

    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("webSceneCard.failure"));
    m_failure->setFont(uiFont(11));
    m_failure->setWordWrap(true);
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(m_failure, StoryboardPalette::red());
    column->addWidget(m_failure);

    connect(m_state, &WebSceneCardState::changed, this, &StoryboardWebSceneCard::refresh);
    followColorScheme(this, [this](ColorScheme) { refresh(); });
    retranslate();
}

StoryboardWebSceneCard::~StoryboardWebSceneCard() = default;

QString StoryboardWebSceneCard::text(const QString &english) const
{
    return m_media.language.isEmpty() ? applicationText(english) : applicationText(english, m_media.language);
}

QString StoryboardWebSceneCard::text(const char *english) const
{
    return text(QString::fromUtf8(english));
}

QString StoryboardWebSceneCard::priceLabel(const char *title, bool video) const
{
    return webCardPriceLabel(text(title), m_state->shownPrice(video),
        m_media.language.isEmpty() ? AppLanguage::current() : m_media.language);
}

QString StoryboardWebSceneCard::startLabel(const char *title, bool video) const
{
    return m_state->startKept(video) ? text("Check again") : priceLabel(title, video);
}

void StoryboardWebSceneCard::setInputs(WebSceneCardState::Inputs inputs)
{
    m_state->setInputs(std::move(inputs));
    // What the storyboard holds besides the scene (busy work, prices) may have moved without it.
    refresh();
}

void StoryboardWebSceneCard::open()
{
    if (m_openers.open)
        m_openers.open(m_state->scene());
}

QList<QWidget *> StoryboardWebSceneCard::statusDots() const
{
    return m_dots;
}

void StoryboardWebSceneCard::retranslate()
{
    m_handle->setToolTip(text("Drag onto another scene to move it there"));
    m_open->setToolTip(text("Open scene"));
    setControlName(*m_earlier, text("Move earlier"));
    setControlName(*m_later, text("Move later"));
    m_delete->setToolTip(text("Delete scene"));
    m_delete->setAccessibleName(text("Delete scene"));
    m_open->setAccessibleName(text("Open scene"));
    m_imageSwitch->setText(text("Image"));
    m_videoSwitch->setText(text("Video"));
    m_uploadImage->setText(text("Upload image"));
    m_uploadVideo->setText(text("Upload video"));
    m_dialogue->findChild<QLabel *>(QStringLiteral("heading"))->setText(text("DIALOGUE"));
    m_voiceHints->setText(QStringLiteral("\U0001F3A4 ") + text("Voice"));
    m_pencil->setToolTip(text("Edit dialogue and prompts"));
    m_pencil->setAccessibleName(text("Edit dialogue and prompts"));
    m_noLines->setText(text("No lines in this scene."));
    m_clipToggle->setText(text("Clip tools"));
    m_promptsHeader->setText(text("Image Prompt / Video Prompt"));
    m_promptsMade.clear();
    if (m_editClip)
        m_editClip->setText(text("Edit clip…"));
    m_linesMade.clear();
    refresh();
}

void StoryboardWebSceneCard::refresh()
{
    const StoryboardScene &scene = m_state->scene();
    const QString outputMode = m_state->inputs().project.outputMode;
    m_number->setText(QString::number(sceneNumber(scene.position)));
    m_duration->setText(QString::number(scene.duration) + QLatin1Char('s'));
    // Light coral reads on the dark card; on the light one the deeper coral does.
    setTextColor(m_duration, colorSchemeOf(this) == ColorScheme::dark ? StoryboardPalette::coralLight()
                                                                       : StoryboardPalette::coralDeep());
    refreshHeader();
    refreshCast();
    // The dots are made again: there are at most four.
    for (QWidget *dot : std::as_const(m_dots))
        delete dot;
    m_dots.clear();
    for (const WebCardStatusDot &dot : m_state->statusDots()) {
        auto *view = new StatusDotView(storyboardColor(dot.color), this);
        view->setToolTip(text("%@: %@").replace(QStringLiteral("%@: %@"), text(dot.label) + QStringLiteral(": ") + dot.status));
        m_dotsRow->addWidget(view);
        m_dots << view;
    }

    const bool both = scene.hasImage && scene.hasVideo;
    m_switch->setVisible(both);
    const bool video = m_state->showVideo();
    m_imageSwitch->setFill(video ? QColor(255, 255, 255, 15) : StoryboardPalette::coral());
    m_imageSwitch->setTextColor(video ? secondaryColor(colorSchemeOf(this)) : QColor(Qt::white));
    m_videoSwitch->setFill(video ? StoryboardPalette::orange() : QColor(255, 255, 255, 15));
    m_videoSwitch->setTextColor(video ? QColor(Qt::white) : secondaryColor(colorSchemeOf(this)));

    const bool firstLast = outputMode == QLatin1String("first_last_frame");
    m_framePair->setVisible(firstLast);
    if (firstLast) {
        m_firstFrame->setKind(m_state->inputs().placement.linkedFrom ? WebCardFrameTile::Kind::linked
                                                                     : WebCardFrameTile::Kind::first);
        m_firstFrame->refresh();
        m_lastFrame->refresh();
    }
    m_mediaArea->setVisible(!firstLast || scene.hasVideo);
    m_mediaArea->refresh();
    refreshTrimmer();

    const std::optional<QString> reason = m_state->failureReason();
    m_reason->setVisible(reason.has_value());
    m_reason->setText(reason.value_or(QString()));
    refreshVersions();
    refreshChips();
    refreshClipTools();
    refreshDialogue();
    refreshActions();
    refreshPrompts();

    const bool uploading = m_state->busy() == QStringLiteral("upload");
    m_uploadImage->setEnabled(!uploading);
    m_uploadVideo->setEnabled(!uploading);
    m_uploadVideo->setVisible(scene.sceneType != QLatin1String("image_voiceover"));

    m_failure->setVisible(m_state->failure().has_value());
    m_failure->setText(m_state->failure().value_or(QString()));
    update();
}

void StoryboardWebSceneCard::setClipToolsOpen(bool open)
{
    const StoryboardScene &scene = m_state->scene();
    open = open && scene.videoURL.has_value();
    if (open == clipToolsOpen())
        return;
    if (!open) {
        // Closed: the tools go, with their loads; opening again makes and loads them afresh.
        delete m_clipContent;
        m_clipContent = nullptr;
        m_editClip = nullptr;
        m_clipTools = nullptr;
        refreshClipTools();
        return;
    }
    m_clipContent = new QWidget(m_clipGroup);
    auto *content = new QVBoxLayout(m_clipContent);
    content->setContentsMargins(0, 6, 0, 0);
    content->setSpacing(6);
    auto *edit = new TessaryButton(ButtonKind::secondary, m_clipContent);
    edit->setObjectName(QStringLiteral("webSceneCard.editClip"));
    edit->setIcon(symbolIcon(QStringLiteral("wand.and.stars")));
    edit->setText(text("Edit clip…"));
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(edit, &QAbstractButton::clicked, this, [this] {
        if (m_openers.editClip)
            m_openers.editClip(m_state->scene());
    });
    m_editClip = edit;
    content->addWidget(m_editClip);
    if (m_openers.clipTools) {
        m_clipTools = m_openers.clipTools(scene, *scene.videoURL, m_clipContent);
        if (m_clipTools)
            content->addWidget(m_clipTools);
    }
    m_clipBox->addWidget(m_clipContent);
    refreshClipTools();
}

void StoryboardWebSceneCard::refreshClipTools()
{
    const StoryboardScene &scene = m_state->scene();
    const bool shown = scene.videoURL.has_value();
    m_clipGroup->setVisible(shown);
    if (!shown && clipToolsOpen())
        setClipToolsOpen(false);
    m_clipToggle->setIcon(symbolIcon(clipToolsOpen() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.forward"),
        secondaryColor(colorSchemeOf(this))));
    setTextColor(m_clipToggle, secondaryColor(colorSchemeOf(this)));
    if (m_editClip)
        m_editClip->setVisible(m_openers.editClip && (!m_openers.editsClips || m_openers.editsClips()));
    if (m_clipTools && scene.videoURL)
        m_clipTools->setScene(scene, *scene.videoURL);
}

void StoryboardWebSceneCard::refreshTrimmer()
{
    const StoryboardScene &scene = m_state->scene();
    const std::optional<QUrl> url = webCardClipOnView(scene, m_state->showVideo()) ? scene.videoURL : std::nullopt;
    if (url != m_trimmerURL) {
        delete m_trimmer;
        m_trimmer = nullptr;
        m_trimmerURL = url;
        if (url) {
            SceneEdgeTrimmer::Hooks hooks;
            hooks.loadStrip = m_media.loadStrip ? m_media.loadStrip
                                                : [](QUrl clip, int count) { return FilmstripCache::shared().strip(std::move(clip), count); };
            hooks.save = [held = QPointer<WebSceneCardState>(m_state)](std::optional<StoryboardCut> cut) -> QCoro::Task<bool> {
                if (!held)
                    co_return false;
                co_return co_await held->saveTrim(cut);
            };
            hooks.editCuts = [this] {
                if (m_openers.trim)
                    m_openers.trim(m_state->scene());
            };
            hooks.sleeper = m_state->services().sleeper.get();
            m_trimmer = new SceneEdgeTrimmer(*url, scene.cuts, m_playhead, std::move(hooks), this);
            m_trimmer->setObjectName(QStringLiteral("webSceneCard.trimmer"));
            m_trimmerBox->addWidget(m_trimmer);
            (void)m_trimmer->loadStrip();
        }
    } else if (m_trimmer) {
        m_trimmer->setCuts(scene.cuts);
    }
}

void StoryboardWebSceneCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    paintStoryboardCard(painter, area, 24, colorSchemeOf(this));
    if (m_state->hovering() || hasFocus()) {
        painter.setPen(QPen(atOpacity(StoryboardPalette::coral(), 0.25), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, 24, 24);
    }
    if (m_state->dropTarget()) {
        painter.setPen(QPen(StoryboardPalette::coral(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, 24, 24);
    }
}

void StoryboardWebSceneCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_state->hoverChanged(true);
}

void StoryboardWebSceneCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_state->hoverChanged(false);
}

void StoryboardWebSceneCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_state->appear();
}

void StoryboardWebSceneCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_state->disappear();
}

void StoryboardWebSceneCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void StoryboardWebSceneCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool StoryboardWebSceneCard::takesDrag(const QMimeData *mime, const QObject *source) const
{
    // Only a scene dragged inside this program: another program's text, even with the prefix, moves nothing.
    return mime && source && mime->hasFormat(QString::fromLatin1(kSceneDragMimeType)) && mime->hasText();
}

void StoryboardWebSceneCard::dragEnterEvent(QDragEnterEvent *event)
{
    if (!takesDrag(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_state->setDropTarget(true);
}

void StoryboardWebSceneCard::dragMoveEvent(QDragMoveEvent *event)
{
    if (takesDrag(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void StoryboardWebSceneCard::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    m_state->setDropTarget(false);
}

void StoryboardWebSceneCard::dropEvent(QDropEvent *event)
{
    m_state->setDropTarget(false);
    const QMimeData *mime = event->mimeData();
    if (!takesDrag(mime, event->source())) {
        event->ignore();
        return;
    }
    // The private type's uid must be the text's: a drag is one scene, said the same way twice.
    const QString typed = QString::fromUtf8(mime->data(QString::fromLatin1(kSceneDragMimeType))).trimmed();
    if (sceneDragText(typed) != mime->text().trimmed() || !m_state->handleDrop({mime->text()})) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

bool StoryboardWebSceneCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_duration && event->type() == QEvent::MouseButtonRelease) {
        beginDurationEdit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void StoryboardWebSceneCard::beginDurationEdit()
{
    if (m_state->busy())
        return;
    m_durationField->setText(QString::number(m_state->scene().duration));
    m_duration->hide();
    m_durationField->show();
    m_durationField->setFocus();
    m_durationField->selectAll();
}

void StoryboardWebSceneCard::cancelDurationEdit()
{
    m_durationField->hide();
    m_duration->show();
}

void StoryboardWebSceneCard::refreshHeader()
{
    const WebSceneCardState &state = *m_state;
    const StoryboardScene &scene = state.scene();
    const bool idle = !state.busy().has_value();
    const bool canMove = state.canMove();
    const QString noMove = text("This storyboard server cannot move scenes.");
    m_earlier->setEnabled(idle && canMove && !state.inputs().placement.isFirst);
    m_later->setEnabled(idle && canMove && !state.inputs().placement.isLast);
    m_earlier->setToolTip(canMove ? text("Move earlier") : noMove);
    m_later->setToolTip(canMove ? text("Move later") : noMove);
    m_duration->setEnabled(idle);
    m_duration->setToolTip(text("Length %lld–%lld s. Click to change.")
            .replace(QStringLiteral("%lld–%lld"),
                QString::number(state.minimumSeconds()) + QStringLiteral("–") + QString::number(state.maximumSeconds())));
    const std::optional<qint64> offer = state.offerAll();
    m_offer->setVisible(offer.has_value());
    if (offer)
        m_offer->setText(text("All → %llds").replace(QStringLiteral("%lld"), QString::number(*offer)));
    m_offer->setEnabled(idle);
    const QString outputMode = state.inputs().project.outputMode;
    const bool voiced = outputMode == QLatin1String("video_voiceover") || outputMode == QLatin1String("voice_first");
    m_output->setVisible(voiced);
    if (voiced) {
        const bool picture = scene.sceneType == QLatin1String("image_voiceover");
        m_output->setText(picture ? text("Image + Voice") : text("Video"));
        const QColor colour = picture ? QColor(34, 197, 94) : StoryboardPalette::indigo();
        setTextColor(m_output, colour);
        m_output->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 31); border-radius: 8px;")
                .arg(colour.red()).arg(colour.green()).arg(colour.blue()));
    }
    const std::size_t count = state.services().scenes ? state.services().scenes().size() : 0;
    m_delete->setVisible(count >= 2 && bool(m_openers.remove));
}

void StoryboardWebSceneCard::refreshCast()
{
    const WebCardCast cast = m_state->cast();
    const StoryboardScene &scene = m_state->scene();
    const bool idle = !m_state->busy().has_value();
    // Made again only when what it shows changed (an open menu stays).
    QStringList made;
    for (const StoryboardCharacter &each : cast.cast)
        made << each.name << (each.portraitURL ? each.portraitURL->toString() : each.imageURL.value_or(QUrl()).toString());
    made << QStringLiteral("|");
    for (const StoryboardCharacter &each : cast.others)
        made << each.name;
    made << QString::number(cast.hasNarrator) << scene.referenceNames << QString::number(scene.referencesCount);
    const QString signature = made.join(QChar(0x1F));
    if (signature != m_castMade) {
        m_castMade = signature;
        while (QLayoutItem *item = m_castRow->takeAt(0)) {
            if (QWidget *widget = item->widget())
                discard(widget);
            delete item;
        }
        m_avatars.clear();
        m_narrator = nullptr;
        m_addCharacter = nullptr;
        m_referencesButton = nullptr;
        for (const StoryboardCharacter &character : cast.cast) {
            auto *avatar = new CastAvatar(character, this);
            avatar->setToolTip(text("%@ · click to remove from this scene").replace(QStringLiteral("%@"), character.name));
            avatar->setAccessibleName(text("Remove %@ from this scene").replace(QStringLiteral("%@"), character.name));
            const QString name = character.name;
            connect(avatar, &QAbstractButton::clicked, this, [this, name] { (void)m_state->setCastMember(name, false); });
            m_castRow->addWidget(avatar);
            m_avatars << avatar;
        }
        if (cast.hasNarrator) {
            auto *mark = new QLabel(this);
            mark->setObjectName(QStringLiteral("webSceneCard.narrator"));
            mark->setFixedSize(28, 28);
            mark->setAlignment(Qt::AlignCenter);
            mark->setPixmap(symbolIcon(QStringLiteral("mic.fill"), QColor(106, 159, 181)).pixmap(11, 11));
            mark->setStyleSheet(QStringLiteral("background: rgba(106, 159, 181, 38); border-radius: 14px;"));
            mark->setToolTip(text("Narrator"));
            m_castRow->addWidget(mark);
            m_narrator = mark;
        }
        if (!cast.others.empty()) {
            auto *add = new QToolButton(this);
            add->setObjectName(QStringLiteral("webSceneCard.addCharacter"));
            add->setAutoRaise(true);
            add->setFixedSize(28, 28);
            add->setIcon(symbolIcon(QStringLiteral("plus"), SymbolTone::secondary));
            add->setIconSize(QSize(11, 11));
            add->setPopupMode(QToolButton::InstantPopup);
            add->setStyleSheet(QStringLiteral("QToolButton { border: 1.2px dashed rgba(255, 255, 255, 77); border-radius: 14px; }"
                                              "QToolButton::menu-indicator { image: none; width: 0; }"));
            setControlName(*add, text("Add a character to this scene"));
            auto *menu = new QMenu(add);
            for (const StoryboardCharacter &other : cast.others) {
                const QString name = other.name;
                menu->addAction(name, this, [this, name] { (void)m_state->setCastMember(name, true); });
            }
            add->setMenu(menu);
            m_castRow->addWidget(add);
            m_addCharacter = add;
        }
        if (!scene.referenceNames.isEmpty() || scene.referencesCount > 0) {
            auto *line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            line->setFixedHeight(18);
            line->setContentsMargins(3, 0, 3, 0);
            m_castRow->addWidget(line);
            auto *badges = new ReferenceBadges(referenceBadges(scene.referenceNames), this);
            badges->setObjectName(QStringLiteral("webSceneCard.references"));
            badges->setToolTip(text("References in this scene: %@")
                    .replace(QStringLiteral("%@"), scene.referenceNames.join(QStringLiteral(", "))));
            badges->setAccessibleName(badges->toolTip());
            connect(badges, &QAbstractButton::clicked, this, [this] {
                if (m_openers.references)
                    m_openers.references(m_state->scene());
            });
            m_castRow->addWidget(badges);
            m_referencesButton = badges;
        }
        m_castRow->addStretch(1);
    }
    for (QAbstractButton *avatar : std::as_const(m_avatars))
        avatar->setEnabled(idle);
    if (m_addCharacter)
        m_addCharacter->setEnabled(idle);
}

QStringList StoryboardWebSceneCard::referenceBadgeTexts() const
{
    const auto *badges = dynamic_cast<const ReferenceBadges *>(m_referencesButton);
    return badges ? badges->badges() : QStringList();
}

QToolButton *StoryboardWebSceneCard::chip(const QString &key) const
{
    return m_chipsRow->findChild<QToolButton *>(QStringLiteral("webSceneCard.chip.") + key);
}

void StoryboardWebSceneCard::refreshChips()
{
    const std::map<QString, QStringList> options = m_state->cinematography();
    m_chipsRow->setVisible(!options.empty());
    if (options.empty())
        return;
    const std::optional<JSONValue::Object> &detail = m_state->detail();
    QStringList made;
    for (const char *key : kWebCardChipKeys) {
        const QString name = QString::fromLatin1(key);
        const auto found = options.find(name);
        made << name << chipCurrentValue(detail, name).value_or(QString())
             << (found == options.end() ? QStringList() : found->second);
    }
    const QString signature = made.join(QChar(0x1F));
    auto *row = static_cast<QHBoxLayout *>(m_chipsRow->layout());
    if (signature != m_chipsMade) {
        m_chipsMade = signature;
        while (QLayoutItem *item = row->takeAt(0)) {
            if (QWidget *widget = item->widget())
                discard(widget);
            delete item;
        }
        const QColor violet = StoryboardPalette::violet();
        for (const char *key : kWebCardChipKeys) {
            const QString name = QString::fromLatin1(key);
            const std::optional<QString> value = chipCurrentValue(detail, name);
            auto *chip = new QToolButton(m_chipsRow);
            chip->setObjectName(QStringLiteral("webSceneCard.chip.") + name);
            chip->setText(value ? chipDisplayForm(*value) : text(chipTitle(name)));
            chip->setToolTip(text(chipTitle(name)));
            chip->setFont(uiFont(10.5, QFont::DemiBold));
            chip->setPopupMode(QToolButton::InstantPopup);
            chip->setCursor(Qt::PointingHandCursor);
            const QColor fill = value ? atOpacity(violet, 0.14) : QColor(255, 255, 255, 13);
            const QColor ink = value ? violet : secondaryColor(colorSchemeOf(this));
            chip->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 9px;"
                                               " padding: 3px 8px; } QToolButton::menu-indicator { image: none; width: 0; }")
                    .arg(ink.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
            auto *menu = new QMenu(chip);
            const auto found = options.find(name);
            if (found != options.end()) {
                for (const QString &option : found->second)
                    menu->addAction(chipDisplayForm(option), this, [this, name, option] { (void)m_state->setChip(name, option); });
            }
            menu->addSeparator();
            menu->addAction(text("Custom…"), this, [this, name] { openCustomChip(name); });
            if (value)
                menu->addAction(text("Clear"), this, [this, name] { (void)m_state->setChip(name, QString()); });
            chip->setMenu(menu);
            row->addWidget(chip);
        }
        row->addStretch(1);
    }
    // A chip save while another runs is refused, so every chip waits for it.
    const bool idle = !m_state->busy().has_value();
    for (const char *key : kWebCardChipKeys) {
        if (QToolButton *each = chip(QString::fromLatin1(key)))
            each->setEnabled(idle);
    }
}

void StoryboardWebSceneCard::openCustomChip(const QString &key)
{
    if (!m_customDialog) {
        m_customDialog = new QDialog(this);
        m_customDialog->setObjectName(QStringLiteral("webSceneCard.customChip"));
        m_customDialog->setWindowTitle(text("Your own words"));
        auto *column = new QVBoxLayout(m_customDialog);
        auto *title = new QLabel(text("Your own words"), m_customDialog);
        title->setFont(uiFont(13, QFont::DemiBold));
        column->addWidget(title);
        m_customField = new QLineEdit(m_customDialog);
        m_customField->setPlaceholderText(text("Up to 80 characters"));
        column->addWidget(m_customField);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = new TessaryButton(ButtonKind::quiet, text("Cancel"), m_customDialog);
        auto *save = new TessaryButton(ButtonKind::primary, text("Save"), m_customDialog);
        save->setObjectName(QStringLiteral("save"));
        save->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(save);
        column->addLayout(buttons);
        connect(cancel, &QAbstractButton::clicked, m_customDialog, &QDialog::reject);
        connect(save, &QAbstractButton::clicked, this, &StoryboardWebSceneCard::saveCustomChip);
        connect(m_customField, &QLineEdit::returnPressed, this, &StoryboardWebSceneCard::saveCustomChip);
    }
    m_customKey = key;
    m_customField->setText(chipCurrentValue(m_state->detail(), key).value_or(QString()));
    m_customDialog->open();
    m_customField->setFocus();
}

void StoryboardWebSceneCard::saveCustomChip()
{
    if (!m_customDialog)
        return;
    const QString key = std::exchange(m_customKey, QString());
    const QString words = firstGraphemes(m_customField->text(), kChipWordsLimit);
    m_customDialog->accept();
    if (!key.isEmpty())
        (void)m_state->setChip(key, words);
}

void StoryboardWebSceneCard::refreshVersions()
{
    const bool clip = m_state->versionsOfClip();
    const std::vector<SceneVersion> versions = m_state->versions(clip);
    m_versionsRow->setVisible(versions.size() >= 2);
    if (versions.size() < 2)
        return;
    m_versionsLabel->setText(clip ? text("CLIP") : text("FRAME"));
    setTextColor(m_versionsLabel, secondaryColor(colorSchemeOf(this)));
    const std::optional<QString> &choosing = m_state->choosingVersion();
    QStringList made{QString::number(clip), choosing.value_or(QString())};
    for (const SceneVersion &version : versions)
        made << version.url << QString::number(version.number) << QString::number(version.current);
    const QString signature = made.join(QChar(0x1F));
    if (signature == m_versionsMade)
        return;
    m_versionsMade = signature;
    while (QLayoutItem *item = m_versionChipsRow->takeAt(0)) {
        if (QWidget *widget = item->widget())
            discard(widget);
        delete item;
    }
    m_versionChips.clear();
    const QColor currentFill = clip ? StoryboardPalette::orange() : StoryboardPalette::coral();
    for (const SceneVersion &version : versions) {
        auto *chip = new QPushButton(m_versionsRow);
        chip->setFixedSize(40, 28);
        chip->setFont(uiFont(11, QFont::Bold));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setText(choosing == version.url ? QStringLiteral("…") : QStringLiteral("v") + QString::number(version.number));
        const QColor fill = version.current ? currentFill : QColor(255, 255, 255, 15);
        const QColor ink = version.current ? QColor(Qt::white) : secondaryColor(colorSchemeOf(this));
        chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px; }")
                .arg(ink.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
        chip->setToolTip(version.current ? text("In the film") : text("Use this version · free"));
        chip->setEnabled(!choosing);
        const QString url = version.url;
        connect(chip, &QAbstractButton::clicked, this, [this, url, clip] { (void)m_state->chooseVersion(url, clip); });
        m_versionChipsRow->addWidget(chip);
        m_versionChips << chip;
    }
}

void StoryboardWebSceneCard::refreshDialogue()
{
    const WebSceneCardState &state = *m_state;
    const StoryboardScene &scene = state.scene();
    const bool editing = state.editing();
    m_dialogue->setVisible(!editing);
    // The editor lives while the card edits; a reload does not replace it (what was typed stays).
    if (editing && !m_editor) {
        const QPointer<WebSceneCardState> held(m_state);
        m_editor = new StoryboardScriptSceneEditor(scene,
            webCardSpeakers(state.services().characters ? state.services().characters() : std::vector<StoryboardCharacter>{}),
            state.inputs().project.outputMode == QLatin1String("first_last_frame"), state.durations(),
            [held](JSONValue::Object patch) -> QCoro::Task<> {
                if (held)
                    co_await held->saveSceneEdits(std::move(patch));
            },
            [held] {
                if (held)
                    held->setEditing(false);
            },
            this);
        m_editor->setObjectName(QStringLiteral("webSceneCard.editor"));
        m_editorBox->addWidget(m_editor);
    } else if (!editing && m_editor) {
        discard(m_editor);
        m_editor = nullptr;
    }
    if (editing)
        return;

    const bool idle = !state.busy().has_value();
    const ColorScheme colours = colorSchemeOf(this);
    const auto flag = [&](WebCardCapsule *chip, bool on, const QColor &colour) {
        chip->setFill(on ? atOpacity(colour, 0.14) : QColor(255, 255, 255, 13));
        chip->setTextColor(on ? colour : secondaryColor(colours));
        chip->setEnabled(idle);
    };
    m_voiceHints->setVisible(state.showsVoiceHints());
    flag(m_voiceHints, scene.voiceHints, StoryboardPalette::blue());
    flag(m_asmr, scene.asmr, StoryboardPalette::violet());
    // A scene sent only in part cannot be edited from the card.
    m_pencil->setEnabled(!scene.imagePromptPartial && !scene.videoPromptPartial);
    setTextColor(m_dialogue->findChild<QLabel *>(QStringLiteral("heading")), secondaryColor(colours));
    setTextColor(m_noLines, tertiaryColor(colours));

    QStringList made;
    for (const StoryboardDialogueLine &line : scene.dialogue)
        made << line.speaker << line.text;
    const QString signature = made.join(QChar(0x1F)) + QString::number(int(colours));
    m_linesScroll->setVisible(!scene.dialogue.empty());
    m_noLines->setVisible(scene.dialogue.empty());
    if (signature == m_linesMade)
        return;
    m_linesMade = signature;
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        if (QWidget *widget = item->widget())
            discard(widget);
        delete item;
    }
    m_lineRows.clear();
    for (const StoryboardDialogueLine &line : scene.dialogue) {
        const bool narrator = isNarratorLine(line);
        auto *row = new QWidget(m_lines->parentWidget());
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto *mark = new QLabel(row);
        mark->setPixmap(symbolIcon(narrator ? QStringLiteral("mic.fill") : QStringLiteral("person.fill"),
            narrator ? QColor(106, 159, 181) : QColor(230, 162, 60)).pixmap(10, 10));
        layout->addWidget(mark, 0, Qt::AlignTop);
        auto *words = new QLabel(row);
        words->setFont(uiFont(12));
        words->setWordWrap(true);
        words->setTextFormat(Qt::RichText);
        words->setText(QStringLiteral("<b>") + (narrator ? text("Narrator") : line.speaker).toHtmlEscaped()
            + QStringLiteral("</b>") + text(": ").toHtmlEscaped() + line.text.toHtmlEscaped());
        words->setTextInteractionFlags(Qt::NoTextInteraction);
        words->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(words, 1);
        m_lines->addWidget(row);
        // Shown now, not later, so that the height below counts it.
        row->show();
        m_lineRows << words;
    }
    // As tall as the lines, up to 120 px; more lines scroll inside.
    m_lines->parentWidget()->setFixedWidth(kWidth - 2 * kInset - 14);
    m_linesScroll->setFixedHeight(std::min(120, m_lines->parentWidget()->sizeHint().height()));
}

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
        m_frameAction->setEnabled(state.busy() != QStringLiteral("stop-frame") && !generating);
    } else {
        const std::optional<QString> block = state.frameBlockReason();
        const WebCardStartButton start = state.startButton(false);
        look(m_frameAction, scene.hasImage ? grey : StoryboardPalette::coral(), QStringLiteral("arrow.clockwise"));
        m_frameAction->setText(startLabel(scene.hasImage ? "Redraw" : "Image", false));
        m_frameAction->setToolTip(start.checkAgain ? QString() : block ? text(*block) : text("Draw the frame again"));
        m_frameAction->setDimmedOpacity(block && !start.checkAgain ? 0.35 : 0.45);
        m_frameAction->setEnabled(start.enabled);
    }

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
    m_hint->setText(lost ? *lost : hint ? text(*hint) : QString());
    for (const bool video : {false, true}) {
        TessaryButton *another = video ? m_makeAnotherClip : m_makeAnotherFrame;
        another->setText(video ? text("Make another clip · charged again") : text("Make another frame · charged again"));
        another->setVisible(state.startKept(video));
        another->setEnabled(!generating);
    }
    setTextColor(m_hint, secondaryColor(colorSchemeOf(this)));
}

} // namespace tessary

namespace tessary {

QStringList StoryboardWebSceneCard::promptKeys() const
{
    QStringList keys;
    for (const auto &[key, label] : m_promptTexts)
        keys.append(key);
    if (m_editingPrompt && !keys.contains(*m_editingPrompt))
        keys.append(*m_editingPrompt);
    return keys;
}

PopoverMenu *StoryboardWebSceneCard::engineChip(const QString &key) const
{
    const auto found = m_engineChips.find(key);
    return found == m_engineChips.end() ? nullptr : found->second;
}

QAbstractButton *StoryboardWebSceneCard::promptPencil(const QString &key) const
{
    const auto found = m_promptPencils.find(key);
    return found == m_promptPencils.end() ? nullptr : found->second;
}

QLabel *StoryboardWebSceneCard::promptText(const QString &key) const
{
    const auto found = m_promptTexts.find(key);
    return found == m_promptTexts.end() ? nullptr : found->second;
}

void StoryboardWebSceneCard::beginPromptEdit(const QString &key)
{
    for (const WebPromptField &field : webPromptFields(m_state->scene(), m_state->inputs().project.outputMode)) {
        if (field.key != key || field.partial)
            continue;
        // Another field's unsaved text goes.
        m_editingPrompt = key;
        m_promptDraft = field.text;
        m_promptsMade.clear();
        refreshPrompts();
        if (m_promptEditor)
            m_promptEditor->setFocus();
        return;
    }
}

void StoryboardWebSceneCard::savePrompt()
{
    if (!m_editingPrompt || m_state->busy())
        return;
    const QString key = *m_editingPrompt;
    const QPointer<StoryboardWebSceneCard> self(this);
    [](QPointer<StoryboardWebSceneCard> self, QString key, QString text) -> QCoro::Task<> {
        const bool saved = co_await self->m_state->savePrompt(key, std::move(text));
        // A success closes whichever editor is open by then; a failure keeps the draft for another try.
        if (self && saved) {
            self->m_editingPrompt.reset();
            self->m_promptsMade.clear();
            self->refreshPrompts();
        }
    }(self, key, m_promptDraft);
}

void StoryboardWebSceneCard::refreshPrompts()
{
    const StoryboardScene &scene = m_state->scene();
    const ColorScheme scheme = colorSchemeOf(this);
    m_promptsHeader->setIcon(symbolIcon(m_promptsOpen ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
        secondaryColor(scheme)));
    setTextColor(m_promptsHeader, secondaryColor(scheme));
    // A tool button draws its text in the button colour.
    QPalette headerPalette = m_promptsHeader->palette();
    headerPalette.setColor(QPalette::ButtonText, secondaryColor(scheme));
    m_promptsHeader->setPalette(headerPalette);
    const bool shown = webPromptsShowFields(scene, m_promptsOpen);
    const std::vector<WebPromptField> fields
        = shown ? webPromptFields(scene, m_state->inputs().project.outputMode) : std::vector<WebPromptField>{};
    // An open editor whose field is gone closes.
    if (m_editingPrompt
        && std::none_of(fields.begin(), fields.end(), [&](const WebPromptField &field) { return field.key == *m_editingPrompt; }))
        m_editingPrompt.reset();
    QString made = m_editingPrompt.value_or(QStringLiteral("-")) + QLatin1Char('|') + QString::number(int(scheme));
    for (const WebPromptField &field : fields)
        made += QLatin1Char('|') + field.key + QLatin1Char('=') + field.text + (field.partial ? QStringLiteral("*") : QString())
            + (field.locked ? QStringLiteral("#") : QString());
    const WebEngineChip frameChip = m_state->engineChip(false);
    const WebEngineChip videoChip = m_state->engineChip(true);
    if (shown) {
        for (const WebEngineChip *chip : {&frameChip, &videoChip}) {
            made += QLatin1Char('|') + chip->label + (chip->overridden ? QStringLiteral("!") : QString());
            for (const auto &[value, label] : chip->options)
                made += QLatin1Char(',') + value + QLatin1Char('=') + label;
        }
    }
    if (made != m_promptsMade) {
        m_promptsMade = made;
        // Made again: taken out at once, deleted later (a click may still be on its way out of one of them).
        while (QLayoutItem *item = m_promptFields->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        m_promptPencils.clear();
        m_promptTexts.clear();
        m_engineChips.clear();
        const auto addChip = [this, scheme](const WebEngineChip &chip, bool video) {
            auto *label = new QLabel(chip.label);
            label->setObjectName(QStringLiteral("webSceneCard.engineLabel"));
            label->setFont(uiFont(10.5, QFont::DemiBold));
            label->setContentsMargins(8, 3, 8, 3);
            const QColor blue = StoryboardPalette::blue();
            label->setStyleSheet(QStringLiteral("#webSceneCard\\.engineLabel { background: %1; border-radius: 9px; %2 }")
                                     .arg((chip.overridden ? withOpacity(blue, 0.12) : withOpacity(primaryColor(scheme), 0.05))
                                              .name(QColor::HexArgb))
                                     .arg(textColorRule(chip.overridden ? blue : secondaryColor(scheme))));
            auto *menu = new PopoverMenu([this, chip] {
                QList<PopoverMenuItem> items;
                PopoverMenuItem global;
                global.title = text("Use global setting");
                global.action = [this, key = chip.key] { (void)m_state->setEngineOverride(key, QString()); };
                items.append(std::move(global));
                bool first = true;
                for (const auto &[value, name] : chip.options) {
                    PopoverMenuItem item;
                    item.title = name;
                    item.divider = first;
                    first = false;
                    item.action = [this, key = chip.key, value = value] { (void)m_state->setEngineOverride(key, value); };
                    items.append(std::move(item));
                }
                return items;
            }, label, this);
            menu->setObjectName(QStringLiteral("webSceneCard.engine.") + chip.key);
            menu->setToolTip(video ? text("The video engine of this scene. Shoot again to apply.")
                                   : text("The frame engine of this scene. Draw again to apply."));
            menu->setAccessibleName((video ? text("Video engine: %@") : text("Frame engine: %@"))
                                        .replace(QStringLiteral("%@"), chip.label));
            m_promptFields->addWidget(menu, 0, Qt::AlignLeft);
            m_engineChips.emplace(chip.key, menu);
        };
        if (shown && std::none_of(fields.begin(), fields.end(), [](const WebPromptField &field) {
                return field.key == QLatin1String("image_prompt");
            }))
            addChip(frameChip, false);
        m_promptEditor = nullptr;
        m_promptSave = nullptr;
        for (const WebPromptField &field : fields) {
            auto *box = new QWidget(this);
            box->setObjectName(QStringLiteral("webSceneCard.prompt.") + field.key);
            auto *stack = new QVBoxLayout(box);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(4);
            auto *head = new QHBoxLayout;
            head->setSpacing(6);
            auto *title = new QLabel(text(field.title.toUtf8().constData()), box);
            title->setFont(uiFont(10, QFont::Black));
            setTextColor(title, secondaryColor(scheme));
            head->addWidget(title);
            if (field.locked) {
                auto *lock = new QLabel(box);
                lock->setObjectName(QStringLiteral("webSceneCard.promptLock"));
                lock->setPixmap(symbolIcon(QStringLiteral("lock.fill"), secondaryColor(scheme)).pixmap(9, 9));
                lock->setToolTip(text("Locked: the agent will not rewrite it"));
                head->addWidget(lock);
            }
            head->addStretch(1);
            const bool editing = m_editingPrompt == field.key;
            if (!editing) {
                auto *pencil = symbolButton(QStringLiteral("pencil"), box);
                pencil->setIconSize(QSize(11, 11));
                pencil->setEnabled(!field.partial);
                pencil->setToolTip(field.partial ? text("The prompt was only partially loaded. Open the scene to edit it.")
                                                 : text("Edit"));
                pencil->setAccessibleName(text("Edit %@").replace(QStringLiteral("%@"), title->text()));
                connect(pencil, &QAbstractButton::clicked, this, [this, key = field.key] { beginPromptEdit(key); });
                head->addWidget(pencil);
                m_promptPencils.emplace(field.key, pencil);
            }
            stack->addLayout(head);
            if (!editing) {
                auto *body = new QLabel(box);
                body->setTextFormat(Qt::PlainText);
                body->setWordWrap(true);
                QFont italic = uiFont(12);
                italic.setItalic(true);
                body->setFont(italic);
                body->setText(field.text.isEmpty() ? text(field.placeholder.toUtf8().constData()) : field.text);
                body->setMaximumHeight(QFontMetrics(italic).lineSpacing() * 2 + 2);
                body->setTextInteractionFlags(Qt::TextSelectableByMouse);
                setTextColor(body, field.text.isEmpty() ? tertiaryColor(scheme) : secondaryColor(scheme));
                stack->addWidget(body);
                m_promptTexts.emplace(field.key, body);
            } else {
                auto *editor = new QPlainTextEdit(box);
                editor->setObjectName(QStringLiteral("webSceneCard.promptEditor"));
                editor->setFont(uiFont(12));
                editor->setMinimumHeight(70);
                editor->setMaximumHeight(140);
                editor->setPlainText(m_promptDraft);
                connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] { m_promptDraft = editor->toPlainText(); });
                stack->addWidget(editor);
                auto *buttons = new QHBoxLayout;
                buttons->addStretch(1);
                auto *cancel = new TessaryButton(ButtonKind::secondary, text("Cancel"), box);
                connect(cancel, &QAbstractButton::clicked, this, [this] {
                    m_editingPrompt.reset();
                    m_promptsMade.clear();
                    refreshPrompts();
                });
                auto *save = new TessaryButton(ButtonKind::primary, text("Save"), box);
                save->setObjectName(QStringLiteral("webSceneCard.promptSave"));
                connect(save, &QAbstractButton::clicked, this, &StoryboardWebSceneCard::savePrompt);
                buttons->addWidget(cancel);
                buttons->addWidget(save);
                stack->addLayout(buttons);
                m_promptEditor = editor;
                m_promptSave = save;
            }
            m_promptFields->addWidget(box);
            if (field.key == QLatin1String("image_prompt"))
                addChip(frameChip, false);
            else if (field.key == QLatin1String("video_prompt"))
                addChip(videoChip, true);
        }
    }
    // Nothing saves while any work of the card runs.
    if (m_promptSave)
        m_promptSave->setEnabled(!m_state->busy());
    for (const auto &[key, chip] : m_engineChips) {
        const WebEngineChip &values = key == QLatin1String("video_provider") ? videoChip : frameChip;
        chip->setEnabled(!values.options.empty() && !m_state->busy());
    }
}

} // namespace tessary
