/*
 * Builds the card's top row and keeps it in step with the scene: handle, move arrows, number,
 * length, output badge and the open and delete buttons. buildHeader creates the widgets and wires
 * their clicks to the card state or to the openers; refreshHeader then sets what is enabled, shown
 * and worded. The length has two faces, a chip and a text field, and one is hidden when the other
 * is shown. A click on the chip reaches beginDurationEdit through the event filter, and Return or
 * Escape goes back through cancelDurationEdit.
 */
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"

#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCardParts.h"

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

using webscenecard::atOpacity;
using webscenecard::symbolButton;

namespace {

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
            // The inner scope matters: this painter must end before QLabel::paintEvent opens its
            // own on the same widget. The ground goes first so that the number lies on top.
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
            // A radius of half the height gives fully round ends: 12 at the fixed height of 24.
            shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
            painter.fillPath(shape, atOpacity(StoryboardPalette::coral(), 0.14));
        }
        QLabel::paintEvent(event);
    }
};

// The length's text field: Return saves, Escape leaves it.
class DurationField final : public QLineEdit {
public:
    // The cancel function is called without a test, so it must hold a callable.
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
        // Escape stops here and does not travel on to a parent widget. Other keys go to QLineEdit,
        // which also raises returnPressed.
        if (event->key() == Qt::Key_Escape) {
            m_cancel();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    std::function<void()> m_cancel;
};

} // namespace

void StoryboardWebSceneCard::buildHeader(QVBoxLayout *column)
{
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
    // True moves the scene earlier, false later. The result is dropped; the click itself changes
    // nothing on the card.
    connect(m_earlier, &QAbstractButton::clicked, this, [this] { (void)m_state->move(true); });
    connect(m_later, &QAbstractButton::clicked, this, [this] { (void)m_state->move(false); });
    m_number = new NumberBadge(this);
    m_number->setObjectName(QStringLiteral("webSceneCard.number"));
    header->addWidget(m_number);
    m_duration = new DurationChip(this);
    m_duration->setObjectName(QStringLiteral("webSceneCard.duration"));
    m_duration->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the card watches the chip's events and acts on the mouse
    // release in eventFilter.
    m_duration->installEventFilter(this);
    header->addWidget(m_duration);
    m_durationField = new DurationField([this] { cancelDurationEdit(); }, this);
    m_durationField->setObjectName(QStringLiteral("webSceneCard.durationField"));
    m_durationField->setAccessibleName(text("Scene length in seconds"));
    m_durationField->hide();
    header->addWidget(m_durationField);
    // A length counts as it changes (typed, set through the text interface, pasted) once it lies within the
    // scene's bounds; Return takes what is typed, clamped to them, and closes the field.
    connect(m_durationField, &QLineEdit::textChanged, this, [this](const QString &text) {
        // beginDurationEdit fills the field while it is still hidden, and this test keeps that
        // filling from counting as an edit.
        if (!m_durationField->isVisible())
            return;
        const std::optional<qint64> typed = typedDuration(text);
        // Values outside the bounds are passed over while typing: with bounds of 3 to 15, typing
        // "12" skips the "1" and takes the 12.
        if (typed && *typed >= m_state->minimumSeconds() && *typed <= m_state->maximumSeconds())
            m_state->editDuration(text);
    });
    connect(m_durationField, &QLineEdit::returnPressed, this, [this] {
        // The text is read first, then the field is hidden. A text change after that finds the
        // field hidden and is passed over by the handler above.
        const QString typed = m_durationField->text();
        cancelDurationEdit();
        m_state->editDuration(typed);
    });
    m_offer = new WebCardCapsule(11, QMargins(8, 3, 8, 3), this);
    m_offer->setObjectName(QStringLiteral("webSceneCard.offer"));
    m_offer->setFill(atOpacity(StoryboardPalette::coral(), 0.12));
    m_offer->setTextColor(StoryboardPalette::coral());
    connect(m_offer, &QAbstractButton::clicked, this, [this] {
        // The offer is asked for again at the click, so the value applied is the present one, not
        // one remembered from the last refresh. No offer means nothing happens.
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
    // The opener is looked up at the click and may be unset; refreshHeader hides the button in
    // that case.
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
}

bool StoryboardWebSceneCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_duration && event->type() == QEvent::MouseButtonRelease) {
        beginDurationEdit();
        // True ends the handling of the release, so the label does not see it. Other events go on
        // to the base class.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void StoryboardWebSceneCard::beginDurationEdit()
{
    // The length cannot be opened for editing while the state is busy with something.
    if (m_state->busy())
        return;
    m_durationField->setText(QString::number(m_state->scene().duration));
    m_duration->hide();
    m_durationField->show();
    // Focus comes after show, since a hidden widget does not take keyboard focus. With the text
    // selected, the first digit typed replaces the old length.
    m_durationField->setFocus();
    m_durationField->selectAll();
}

void StoryboardWebSceneCard::cancelDurationEdit()
{
    // Only swaps the field for the chip. Lengths already passed on while typing are not taken
    // back, and the next beginDurationEdit fills the field afresh.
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
    // The first scene has nowhere earlier to go, and the last nowhere later. When the server
    // cannot move scenes, both arrows are off and their tooltips say why.
    m_earlier->setEnabled(idle && canMove && !state.inputs().placement.isFirst);
    m_later->setEnabled(idle && canMove && !state.inputs().placement.isLast);
    m_earlier->setToolTip(canMove ? text("Move earlier") : noMove);
    m_later->setToolTip(canMove ? text("Move later") : noMove);
    m_duration->setEnabled(idle);
    // The two placeholders are replaced as one piece, because replacing "%lld" alone would put the
    // same number in both places. Bounds of 3 and 15 give "Length 3–15 s."
    m_duration->setToolTip(text("Length %lld–%lld s. Click to change.")
            .replace(QStringLiteral("%lld–%lld"),
                QString::number(state.minimumSeconds()) + QStringLiteral("–") + QString::number(state.maximumSeconds())));
    const std::optional<qint64> offer = state.offerAll();
    m_offer->setVisible(offer.has_value());
    if (offer)
        m_offer->setText(text("All → %llds").replace(QStringLiteral("%lld"), QString::number(*offer)));
    // Set even when there is no offer, so the hidden button still has a name.
    m_offer->setAccessibleName(offer ? text("Set every scene to %lld seconds").replace(QStringLiteral("%lld"),
                                           QString::number(*offer))
                                     : text("Set every scene to this length"));
    m_offer->setEnabled(idle);
    const QString outputMode = state.inputs().project.outputMode;
    // The badge appears in these two output modes alone, and tells a spoken picture from a video
    // scene.
    const bool voiced = outputMode == QLatin1String("video_voiceover") || outputMode == QLatin1String("voice_first");
    m_output->setVisible(voiced);
    if (voiced) {
        const bool picture = scene.sceneType == QLatin1String("image_voiceover");
        m_output->setText(picture ? text("Image + Voice") : text("Video"));
        const QColor colour = picture ? QColor(34, 197, 94) : StoryboardPalette::indigo();
        setTextColor(m_output, colour);
        // The ground is the text's own colour at 31 of 255, about 12 %: the green of a picture
        // scene gives rgba(34, 197, 94, 31).
        m_output->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 31); border-radius: 8px;")
                .arg(colour.red()).arg(colour.green()).arg(colour.blue()));
    }
    // An unset scene list counts as none. The delete button needs at least two scenes, so the last
    // one cannot be removed from here.
    const std::size_t count = state.services().scenes ? state.services().scenes().size() : 0;
    m_delete->setVisible(count >= 2 && bool(m_openers.remove));
}

} // namespace tessary
