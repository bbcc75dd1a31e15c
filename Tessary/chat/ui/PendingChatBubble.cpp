/*
 * Shows a message that is still pending as a tinted bubble at the right edge, with its pictures
 * above its text. The constructor builds all widgets once from the message and the actions; the
 * failure text, the recovery buttons, the note and the retry row exist only if the message has
 * failed. Texts and colours are filled in separately by retranslate and applyColors, which run at
 * the end of construction and again when the language or colour scheme changes. Both must
 * therefore cope with the optional widgets being null.
 */
#include "Tessary/chat/ui/PendingChatBubble.h"

#include "Tessary/chat/ui/ChatPlainLabel.h"

#include "Tessary/media/CachedImageView.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

constexpr int kBubblePadding = 13;
constexpr qreal kBubbleRadius = 16;
constexpr qreal kTintOpacity = 0.16;
constexpr qreal kFailedOpacity = 0.7;
constexpr qreal kThumbnailRadius = 8;
constexpr double kThumbnailMaxPixel = 240;
constexpr qreal kSmallTextSize = 11;

// The rounded fill of the bubble: the tint at a low opacity.
class BubbleSurface final : public QWidget {
public:
    explicit BubbleSurface(QWidget *parent)
        : QWidget(parent)
    {
    }

    void setTint(NamedColor tint)
    {
        // Stored as a name; the colour itself is looked up on each paint.
        m_tint = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(namedColor(m_tint), kTintOpacity));
        painter.drawRoundedRect(QRectF(rect()), kBubbleRadius, kBubbleRadius);
    }

private:
    NamedColor m_tint = NamedColor::appAccent;
};

// One picture sent with the message, filling a rounded square, with the card colour until it has loaded.
class RoundedThumbnail final : public QWidget {
public:
    RoundedThumbnail(QUrl url, QWidget *parent)
        : QWidget(parent), m_url(std::move(url))
    {
        // PendingChatBubble::setImagePipeline finds the thumbnails by this name and casts what it
        // finds to this class, so no other widget inside the bubble may use it.
        setObjectName(QStringLiteral("thumbnail"));
        setFixedSize(PendingChatBubble::kThumbnailSide, PendingChatBubble::kThumbnailSide);
    }

    // Loading starts only when the widget is shown, so a pipeline set after construction but
    // before showing is in place for the first load.
    void setPipeline(ImagePipeline *pipeline) { m_load.setPipeline(pipeline); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kThumbnailRadius, kThumbnailRadius);
        // Set before either branch draws, so the placeholder and the picture get the same rounded
        // corners.
        painter.setClipPath(shape);
        if (m_picture.isNull())
            painter.fillRect(rect(), namedColor(NamedColor::appCard));
        else
            drawPicture(painter, rect(), m_picture, ImageContentMode::fill);
    }

    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // Spontaneous events come from the window system, for instance when a minimised window is
        // restored; they don't start a second load. A picture that is already there isn't fetched
        // again.
        if (event->spontaneous() || !m_picture.isNull())
            return;
        // Without a result the card colour stays, and as m_picture is still null, the next show
        // tries again.
        m_load.start(m_url, kThumbnailMaxPixel, [this](std::optional<QImage> picture) {
            if (!picture)
                return;
            m_picture = QPixmap::fromImage(*picture);
            update();
        });
    }

    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        // Hiding by the program stops a load nobody would see, and a later show starts it afresh.
        // Minimising the window lets it carry on.
        if (!event->spontaneous())
            m_load.cancel();
    }

private:
    QUrl m_url;
    QPixmap m_picture;
    CachedImageLoad m_load;
};

// A button that is only its text, in its palette's button-text colour, dimmed while pressed.
class PlainTextButton final : public QPushButton {
public:
    explicit PlainTextButton(QWidget *parent)
        : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        // The size follows the text alone, with 2 px to spare on each side: a text 40 wide and 14
        // high gives 44 by 18.
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 4};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(isDown() ? 0.6 : 1);
        // The colour comes from the ButtonText role, which applyColors sets through setForeground;
        // another role would have no effect on this button.
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

QString text(const char *key)
{
    return mcp::clientText(key);
}

void setForeground(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    // Changes one role in a copy of the widget's palette, so its other colours are kept.
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

} // namespace

OfferedRecoveryActions PendingChatBubbleActions::offered() const
{
    // An action counts as offered when its callback is set. Switching to the free model needs both
    // the entry and its run callback, because the button uses the entry's label as well. The flags
    // go to pendingRecoveryActions and showsSubscriptionNote, which decide what the bubble shows.
    OfferedRecoveryActions offered;
    offered.buyCredits = bool(buyCredits);
    offered.openSpendingLimit = bool(openSpendingLimit);
    offered.subscribe = bool(subscribe);
    offered.sendWithoutBrowser = bool(sendWithoutBrowser);
    offered.switchToFree = switchToFree && switchToFree->run;
    return offered;
}

PendingChatBubble::PendingChatBubble(PendingChatMessage message, PendingChatBubbleActions actions, QWidget *parent)
    : QWidget(parent), m_message(std::move(message)), m_actions(std::move(actions))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The spacer takes the spare width and so pushes the column to the right; it also keeps at
    // least kLeadingSpace free on the left.
    row->addSpacerItem(new QSpacerItem(kLeadingSpace, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("column"));
    column->setMaximumWidth(kMaximumWidth);
    row->addWidget(column, 0, Qt::AlignTop);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);

    auto *bubble = new BubbleSurface(column);
    // m_bubble must stay a BubbleSurface, since setTint casts it back to that type without a
    // check.
    m_bubble = bubble;
    m_bubble->setObjectName(QStringLiteral("bubble"));
    auto *content = new QVBoxLayout(m_bubble);
    content->setContentsMargins(kBubblePadding, kBubblePadding, kBubblePadding, kBubblePadding);
    content->setSpacing(8);
    if (!m_message.images.empty()) {
        auto *pictures = new QHBoxLayout;
        pictures->setSpacing(6);
        for (const QUrl &image : m_message.images)
            pictures->addWidget(new RoundedThumbnail(image, m_bubble), 0, Qt::AlignVCenter);
        // Takes up the rest of the row, so a few pictures stand together at the left of the bubble
        // and aren't spread out.
        pictures->addStretch(1);
        content->addLayout(pictures);
    }
    // The padding on both sides, 26 px in all, comes off the maximum, so the bubble including its
    // padding stays within the column's width.
    m_text = new WrappingLabel(kMaximumWidth - 2 * kBubblePadding, m_bubble);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setText(m_message.content);
    m_text->setFont(uiFont(13));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    content->addWidget(m_text);
    stack->addWidget(m_bubble, 0, Qt::AlignRight);

    if (m_message.failure) {
        // The effect covers the bubble with its text and pictures. The failure text and the
        // buttons are children of the column and keep full strength. The bubble takes ownership of
        // the effect.
        auto *dimmed = new QGraphicsOpacityEffect(m_bubble);
        dimmed->setOpacity(kFailedOpacity);
        m_bubble->setGraphicsEffect(dimmed);

        m_failure = new WrappingLabel(kMaximumWidth, column);
        m_failure->setObjectName(QStringLiteral("failure"));
        m_failure->setText(*m_message.failure);
        m_failure->setFont(uiFont(kSmallTextSize));
        m_failure->setAlignment(Qt::AlignRight | Qt::AlignTop);
        stack->addWidget(m_failure, 0, Qt::AlignRight);

        const std::vector<PendingRecoveryAction> offered
            = pendingRecoveryActions(m_message.failureKind, m_actions.offered());
        // With nothing to offer, the row is left out altogether, so no empty gap appears above the
        // retry row.
        if (!offered.empty()) {
            auto *first = new QWidget(column);
            first->setObjectName(QStringLiteral("recoveryActions"));
            auto *buttons = new QHBoxLayout(first);
            buttons->setContentsMargins(0, 0, 0, 0);
            buttons->setSpacing(10);
            for (const PendingRecoveryAction action : offered) {
                // Opening the spending limit and subscribing get the secondary look; the other
                // three are primary.
                const bool primary = action == PendingRecoveryAction::buyCredits
                    || action == PendingRecoveryAction::sendWithoutBrowser
                    || action == PendingRecoveryAction::switchToFree;
                auto *button = new TessaryButton(primary ? ButtonKind::primary : ButtonKind::secondary, first);
                // Each button gets a copy of its callback, held by the click handler. The handler
                // calls it without a check, and the free-model case reads its entry directly, so
                // both rely on pendingRecoveryActions returning only actions that offered()
                // reported as present.
                std::function<void()> run;
                switch (action) {
                case PendingRecoveryAction::buyCredits:
                    button->setObjectName(QStringLiteral("buyCredits"));
                    run = m_actions.buyCredits;
                    break;
                case PendingRecoveryAction::openSpendingLimit:
                    button->setObjectName(QStringLiteral("openSpendingLimit"));
                    run = m_actions.openSpendingLimit;
                    break;
                case PendingRecoveryAction::sendWithoutBrowser:
                    button->setObjectName(QStringLiteral("sendWithoutBrowser"));
                    run = m_actions.sendWithoutBrowser;
                    break;
                case PendingRecoveryAction::switchToFree:
                    button->setObjectName(QStringLiteral("switchToFree"));
                    run = m_actions.switchToFree->run;
                    break;
                case PendingRecoveryAction::subscribe:
                    button->setObjectName(QStringLiteral("subscribe"));
                    run = m_actions.subscribe;
                    break;
                }
                connect(button, &QPushButton::clicked, this, [run] { run(); });
                buttons->addWidget(button);
                // Kept by action so that retranslate can label the button; it has no text until
                // then.
                m_recoveryButtons[action] = button;
            }
            stack->addWidget(first, 0, Qt::AlignRight);
        }
        // Decided separately from the buttons, so the note can appear with or without a recovery
        // row.
        if (showsSubscriptionNote(m_message.failureKind, m_actions.offered())) {
            m_note = new WrappingLabel(kMaximumWidth, column);
            m_note->setObjectName(QStringLiteral("subscriptionNote"));
            m_note->setFont(uiFont(kSmallTextSize));
            m_note->setAlignment(Qt::AlignRight | Qt::AlignTop);
            stack->addWidget(m_note, 0, Qt::AlignRight);
        }

        auto *second = new QWidget(column);
        second->setObjectName(QStringLiteral("retryActions"));
        auto *buttons = new QHBoxLayout(second);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(10);
        // A failed message has a retry button even when no callback was given; a click then does
        // nothing.
        m_retry = new PlainTextButton(second);
        m_retry->setObjectName(QStringLiteral("retry"));
        m_retry->setFont(uiFont(kSmallTextSize, QFont::DemiBold));
        connect(m_retry, &QPushButton::clicked, this, [this] {
            if (m_actions.retry)
                m_actions.retry();
        });
        buttons->addWidget(m_retry);
        // Discard appears only with a callback, which is why its click handler needs no check of
        // its own.
        if (m_actions.discard) {
            m_discard = new PlainTextButton(second);
            m_discard->setObjectName(QStringLiteral("discard"));
            m_discard->setFont(uiFont(kSmallTextSize));
            connect(m_discard, &QPushButton::clicked, this, [this] { m_actions.discard(); });
            buttons->addWidget(m_discard);
        }
        stack->addWidget(second, 0, Qt::AlignRight);
    }

    // These calls come last because they skip widgets that are still null; run earlier, they would
    // leave buttons without text or colour.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &PendingChatBubble::applyColors);
    applyColors();
    retranslate();
}

void PendingChatBubble::setTint(NamedColor tint)
{
    m_tint = tint;
    static_cast<BubbleSurface *>(m_bubble)->setTint(tint);
}

void PendingChatBubble::setFontSize(qreal px)
{
    // Applies to the message text only; the failure text, note and buttons stay at their small
    // size.
    m_text->setFont(uiFont(px));
    updateGeometry();
}

void PendingChatBubble::setImagePipeline(ImagePipeline *pipeline)
{
    // Searches at any depth below the bubble; a message without pictures yields an empty list and
    // nothing happens.
    for (QWidget *thumbnail : m_bubble->findChildren<QWidget *>(QStringLiteral("thumbnail")))
        static_cast<RoundedThumbnail *>(thumbnail)->setPipeline(pipeline);
}

void PendingChatBubble::changeEvent(QEvent *event)
{
    // Labels are looked up again on a language change, so the bubble needn't be rebuilt.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PendingChatBubble::retranslate()
{
    for (const auto &[action, button] : m_recoveryButtons) {
        switch (action) {
        case PendingRecoveryAction::buyCredits: button->setText(text("Buy credits")); break;
        case PendingRecoveryAction::openSpendingLimit: button->setText(text("Open Spending limit")); break;
        case PendingRecoveryAction::sendWithoutBrowser: button->setText(text("Send without the browser")); break;
        // With the label "Mini" the English text reads "Switch to Mini (free)"; the key keeps its
        // placeholder, so one translation serves whichever model is offered.
        case PendingRecoveryAction::switchToFree:
            // Translated first, the model's name put in afterwards.
            button->setText(mcp::fillFormat(text("Switch to %@ (free)"), {m_actions.switchToFree->label}));
            break;
        case PendingRecoveryAction::subscribe: button->setText(text("Subscribe")); break;
        }
    }
    if (m_note)
        m_note->setText(text("Other models come with a Vemaris subscription."));
    // The same button and callback serve both cases; the message's checkAgain flag changes only
    // the wording.
    if (m_retry)
        m_retry->setText(m_message.checkAgain ? text("Check again") : text("Retry"));
    if (m_discard)
        m_discard->setText(text("Discard"));
    // Labels in another language have other widths and may wrap differently, so the layout is
    // asked to measure again.
    updateGeometry();
}

void PendingChatBubble::applyColors()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // Labels take their colour from WindowText and the plain buttons from ButtonText, so the role
    // has to match the kind of widget.
    setForeground(m_text, QPalette::WindowText, primaryColor(scheme));
    if (m_failure)
        setForeground(m_failure, QPalette::WindowText, namedColor(NamedColor::appCoral, scheme));
    if (m_note)
        setForeground(m_note, QPalette::WindowText, secondaryColor(scheme));
    if (m_retry)
        setForeground(m_retry, QPalette::ButtonText, namedColor(NamedColor::appAccent, scheme));
    if (m_discard)
        setForeground(m_discard, QPalette::ButtonText, secondaryColor(scheme));
    // The bubble's fill and the placeholder of the thumbnails aren't set here: they look up their
    // colours while painting, so a repaint is what they need.
    update();
}

} // namespace tessary
