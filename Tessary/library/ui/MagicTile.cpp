/*
 * Builds the tile of one pending generation as a rounded box holding backdrop, symbol, status and
 * time, with a caption below it. The texts come from the stored record: retranslate() writes
 * status, caption and accessible name, while refreshTimer() writes the time alone, so a tick
 * touches a single label. Showing the tile starts the ticker and hiding it stops it. Children of
 * the tile are positioned by hand in place(), which shares boxHeight() with heightForWidth(), so
 * the height asked of a layout and the height used agree.
 */
#include "Tessary/library/ui/MagicTile.h"

#include "Tessary/generation/runs/RunningWorkViews.h"
#include "Tessary/library/core/CreationGalleryRules.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/MagicBackdrop.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QEvent>
#include <QLabel>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

constexpr int kCaptionGap = 7;
constexpr qreal kRadius = 12;

// Plain text keeps markup characters in a status literal. With digits set the font is monospaced,
// so a running time does not shift sideways as its figures change. The parent owns the label.
QLabel *whiteLabel(qreal px, QFont::Weight weight, qreal opacity, QWidget *parent, bool digits = false)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(digits ? monospaceFont(px, weight) : uiFont(px, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, withOpacity(QColor(Qt::white), opacity));
    label->setPalette(palette);
    return label;
}

} // namespace

MagicTile::MagicTile(PendingGeneration pending, std::function<QDateTime()> now,
    std::function<QString(const QString &)> localized, QString language, QWidget *parent)
    : QWidget(parent)
    , m_pending(std::move(pending))
    , m_now(std::move(now))
    , m_localized(std::move(localized))
    , m_language(std::move(language))
    , m_ticker(this, [this] { refreshTimer(); })
{
    // The arguments have been moved into the members by now, so the body reads m_pending and never
    // the parameter.
    setObjectName(QStringLiteral("create.gallery.running.") + m_pending.id.toString(QUuid::WithoutBraces));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("MagicTile.box"));
    m_backdrop = new MagicBackdrop(m_box);
    m_backdrop->setWorking(true);
    m_backdrop->setDimmed(false);
    // Created after the backdrop in the same parent, so it stacks above it; the translucent
    // background lets the movement show through between the labels.
    m_content = new QWidget(m_box);
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);
    // This stretch and the one at the end share the spare height, which centres the three labels
    // vertically.
    stack->addStretch(1);
    m_symbol = new QLabel(m_content);
    m_symbol->setAlignment(Qt::AlignCenter);
    const QString symbol = m_pending.kind == CreationKind::video ? QStringLiteral("film") : QStringLiteral("photo");
    if (const std::optional<QImage> picture = symbolPicture(symbol, withOpacity(QColor(Qt::white), 0.92), 24))
        m_symbol->setPixmap(QPixmap::fromImage(*picture));
    stack->addWidget(m_symbol);
    m_status = whiteLabel(12.5, QFont::Medium, 0.95, m_content);
    m_status->setObjectName(QStringLiteral("MagicTile.status"));
    stack->addWidget(m_status);
    m_timer = whiteLabel(11, QFont::Normal, 0.78, m_content, true);
    m_timer->setObjectName(QStringLiteral("MagicTile.timer"));
    stack->addWidget(m_timer);
    stack->addStretch(1);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("MagicTile.caption"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFont(uiFont(11));
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(Appearance::instance().colorScheme()));
    m_caption->setPalette(palette);

    // One element for accessibility tools: what is made, its status and its time.
    setFocusPolicy(Qt::NoFocus);
    // Both calls write into the labels, so they come after all of them exist.
    retranslate();
    refreshTimer();
}

MagicTile::~MagicTile() = default;

void MagicTile::setPending(PendingGeneration pending)
{
    if (pending == m_pending)
        return;
    // Compared before the move below overwrites the old values. Ratio and kind are what can change
    // the tile's shape; other changes need new texts but no new layout.
    const bool reshaped = pending.aspectRatio != m_pending.aspectRatio || pending.kind != m_pending.kind;
    m_pending = std::move(pending);
    retranslate();
    refreshTimer();
    if (reshaped)
        updateGeometry();
}

double MagicTile::aspect() const
{
    return creationgallery::pendingAspect(m_pending);
}

QString MagicTile::statusText() const
{
    return m_status->text();
}

QString MagicTile::timerText() const
{
    return m_timer->text();
}

QString MagicTile::captionText() const
{
    return m_caption->text();
}

// Without a text function the English key itself is shown. The accessible name is joined from the
// two labels, so it has to be set after them.
void MagicTile::retranslate()
{
    const QString creating = m_localized ? m_localized(QStringLiteral("Creating…")) : QStringLiteral("Creating…");
    m_status->setText(creationgallery::statusLine(m_pending, creating));
    m_caption->setText(creationgallery::clippedPrompt(m_pending.prompt, creationgallery::kCaptionLimit));
    setAccessibleName(m_status->text() + QStringLiteral(", ") + m_caption->text());
}

void MagicTile::refreshTimer()
{
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTimeUtc();
    m_timer->setText(creationgallery::timerLine(m_pending, now, m_language));
}

// At width 280 and a ratio of 1.5 the box is 186.67, rounded to 187 px high. The lower bound of 1
// keeps a box at width 0.
int MagicTile::boxHeight(int width) const
{
    return std::max(1, int(std::lround(width / aspect())));
}

// For that 187 px box the tile asks for 187 + 7 px plus one caption line. The caption does not
// wrap, so its height does not depend on the width.
int MagicTile::heightForWidth(int width) const
{
    return boxHeight(width) + kCaptionGap + m_caption->sizeHint().height();
}

QSize MagicTile::sizeHint() const
{
    return {280, heightForWidth(280)};
}

void MagicTile::place()
{
    const int box = boxHeight(width());
    // The box is sized first because backdrop, content and mask are all taken from its rectangle.
    m_box->setGeometry(0, 0, width(), box);
    m_backdrop->setGeometry(m_box->rect());
    m_content->setGeometry(m_box->rect());
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(m_box->rect()), kRadius, kRadius);
    // The mask clips the child widgets too, which a rounded background painted by the box would
    // not do. A region consists of whole pixels, so the curve is flattened to an integer polygon.
    m_box->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    m_caption->setGeometry(0, box + kCaptionGap, width(), m_caption->sizeHint().height());
}

void MagicTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void MagicTile::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_ticker.setFollowing(true);
    // The time stood still while hidden, so it is brought up to date now instead of at the next
    // tick.
    refreshTimer();
}

void MagicTile::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_ticker.setFollowing(false);
}

void MagicTile::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace tessary
