/*
 * Shows one reference card as a clickable picture with a title that is edited in place and a
 * remove button that appears on hover. setCard and setActions store what they are given and push
 * it to the child widgets, and retranslate derives the texts from the card again. Renaming runs
 * from beginRename to commitRename, removing through askToRemove and its dialog, and both start
 * the host's call in the one m_task slot between setWorking(true) and setWorking(false). The flags
 * m_hovered, m_editing and m_working decide what is visible, so whoever changes one must update
 * the widgets with it.
 */
#include "Tessary/storyboard/ui/workspace/StoryboardReferenceThumb.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/ui/workspace/CastPanelPieces.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

constexpr qreal kCornerRadius = 12;
constexpr int kRemoveSide = 18;
constexpr int kRemoveInset = 3;
constexpr int kTitleHeight = 16;
constexpr double kPictureMaxPixel = 640;

QFont titleFont()
{
    return uiFont(10);
}

QFont badgeFont()
{
    return uiFont(10, QFont::Black);
}

// Awaits the host's rename or removal and answers false when it failed: the thumbnail ends its wait either way.
template<typename Call>
QCoro::Task<bool> settled(Call call)
{
    // The call is held by value in this coroutine's frame, so what its lambda captured lives until
    // the await ends. A throw while making the call and one while awaiting it both end in the
    // catch.
    try {
        co_return co_await call();
    } catch (...) {
        co_return false;
    }
}

} // namespace

// The picture block: the picture (a faint fill while it loads, fails or has no address), the kind badge at the
// bottom leading corner, and the spinner while busy. A click opens the reference.
class ReferenceThumbPicture final : public QAbstractButton {
public:
    explicit ReferenceThumbPicture(QWidget *parent)
        : QAbstractButton(parent)
        , m_load(this, kPictureMaxPixel)
        , m_spinner(this)
    {
        setFixedSize(StoryboardReferenceThumb::kSide, StoryboardReferenceThumb::kSide);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

    // An empty kind leaves m_kind empty, and paintEvent then draws no badge.
    void setCard(const StoryboardReferenceCard &card, bool busy)
    {
        m_kind = card.kind.toUpper();
        m_load.setURL(card.imageURL);
        setBusy(busy);
        update();
    }

    // The state is kept here as well as in the spinner, because showEvent and hideEvent hand it to
    // the spinner again.
    void setBusy(bool busy)
    {
        m_busy = busy;
        m_spinner.setActive(busy);
        update();
    }

    void setPipeline(ImagePipeline *pipeline) { m_load.setPipeline(pipeline); }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool hasPicture() const { return !m_load.picture().isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        QPainterPath shape;
        shape.addRoundedRect(bounds, kCornerRadius, kCornerRadius);
        if (m_load.picture().isNull()) {
            painter.fillPath(shape, castInk(0.06));
        } else {
            // The rounded clip is for the picture alone; restore drops it before the badge and the
            // spinner are drawn.
            painter.save();
            painter.setClipPath(shape);
            drawPicture(painter, rect(), m_load.picture(), ImageContentMode::fill);
            painter.restore();
        }
        if (!m_kind.isEmpty()) {
            const QFontMetricsF metrics(badgeFont());
            // The text gets 4 px on each side, and the cap keeps the badge 4 px from both edges.
            // On the 72 px picture a 40 px word gives a 48 px badge; a 90 px word is capped at 64
            // px and elided to 56.
            const qreal width = std::min(metrics.horizontalAdvance(m_kind) + 8, bounds.width() - 8);
            const qreal height = metrics.height() + 4;
            // Laid out as for left to right; visualRect mirrors it within the picture. A 48 px
            // wide badge at x 4 moves to x 20 when the layout runs right to left.
            const QRect logical(4, int(bounds.height() - 4 - height), int(std::ceil(width)), int(std::ceil(height)));
            const QRectF badge = QStyle::visualRect(layoutDirection(), rect(), logical);
            QPainterPath capsule;
            capsule.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
            painter.fillPath(capsule, StoryboardPalette::violet());
            painter.setFont(badgeFont());
            painter.setPen(QColor(Qt::white));
            painter.drawText(badge.adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextSingleLine,
                metrics.elidedText(m_kind, Qt::ElideRight, badge.width() - 8));
        }
        // Painted last, so the spinner lies over the picture and the badge.
        if (m_busy) {
            const qreal side = MiniSpinner::kSide;
            m_spinner.paint(painter,
                QRectF(bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side), QColor(Qt::white));
        }
    }

    void showEvent(QShowEvent *event) override
    {
        QAbstractButton::showEvent(event);
        // Spontaneous events come from the window system, for instance when a minimised window is
        // restored. The loader hears only of shows and hides made by the application itself, while
        // the spinner is set in both cases.
        if (!event->spontaneous())
            m_load.shown();
        m_spinner.setActive(m_busy);
    }

    void hideEvent(QHideEvent *event) override
    {
        QAbstractButton::hideEvent(event);
        if (!event->spontaneous())
            m_load.hidden();
        m_spinner.setActive(m_busy);
    }

private:
    QString m_kind;
    bool m_busy = false;
    CastPictureLoad m_load;
    MiniSpinner m_spinner;
};

StoryboardReferenceThumb::StoryboardReferenceThumb(const StoryboardReferenceCard &card, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_card(card)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("reference:") + card.id);
    setFixedWidth(kSide);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_picture = new ReferenceThumbPicture(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    // The callback is copied before it runs, so it outlives a setActions that replaces it during
    // the call.
    connect(m_picture, &QAbstractButton::clicked, this, [this] {
        if (const auto open = m_actions.open)
            open();
    });
    column->addWidget(m_picture);

    // A child of the picture, not an item of the column, so it floats over the picture and takes
    // no room in the layout.
    m_remove = new RoundSymbolButton(QStringLiteral("xmark"), kRemoveSide, 8, withOpacity(QColor(Qt::black), 0.72),
        QColor(Qt::white), m_picture);
    m_remove->setObjectName(QStringLiteral("remove"));
    // Top trailing corner: x is 72 - 3 - 18 = 51 from left to right, and 3 when mirrored.
    m_remove->move(QStyle::visualRect(layoutDirection(), m_picture->rect(),
        QRect(kSide - kRemoveInset - kRemoveSide, kRemoveInset, kRemoveSide, kRemoveSide)).topLeft());
    connect(m_remove, &QAbstractButton::clicked, this, &StoryboardReferenceThumb::askToRemove);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(titleFont());
    m_title->setFixedSize(kSide, kTitleHeight);
    m_title->setAlignment(Qt::AlignCenter);
    // QLabel has no clicked signal, so eventFilter starts the rename from the mouse release.
    m_title->installEventFilter(this);
    column->addWidget(m_title);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("titleField"));
    m_field->setFont(titleFont());
    m_field->setFrame(false);
    // The same size as the title, so swapping the two leaves the column's height as it was.
    m_field->setFixedSize(kSide, kTitleHeight);
    m_field->setAlignment(Qt::AlignCenter);
    // The field and the title take the appearance's colours again at every change of it.
    followColorScheme(this, [this](ColorScheme) {
        QPalette palette = m_field->palette();
        palette.setColor(QPalette::Base, castInk(0.08));
        palette.setColor(QPalette::Text, castPrimaryText());
        m_field->setPalette(palette);
        colourTitle();
    });
    // Escape and the loss of focus reach this widget through the filter; Return comes by the
    // signal connected below.
    m_field->installEventFilter(this);
    m_field->hide();
    connect(m_field, &QLineEdit::returnPressed, this, &StoryboardReferenceThumb::commitRename);
    column->addWidget(m_field);

    // Has to follow the creation of all the children, since it writes to the picture, title, field
    // and remove button.
    setCard(card);
    // Nothing is hovered yet, so this hides the button, which would otherwise appear together with
    // its parent.
    syncRemoveButton();
}

StoryboardReferenceThumb::~StoryboardReferenceThumb()
{
    // The question is a child and is deleted by the base class's destructor, when the members of
    // this class are already gone. Cutting the connection first keeps the finished handler from
    // touching them.
    if (m_question)
        m_question->disconnect(this);
}

// Leaves m_editing, m_working and the field's text alone, so a draft survives a refresh;
// commitRename then compares it with the new card's title.
void StoryboardReferenceThumb::setCard(const StoryboardReferenceCard &card)
{
    m_card = card;
    setObjectName(QStringLiteral("reference:") + card.id);
    m_picture->setCard(card, showsSpinner());
    retranslate();
}

void StoryboardReferenceThumb::setActions(Actions actions)
{
    m_actions = std::move(actions);
    // Without a rename callback there is nobody to send the draft to, so the edit closes and the
    // draft is dropped.
    if (m_editing && !m_actions.rename)
        cancelRename();
    syncRemoveButton();
    // The title's tooltip and cursor depend on whether a rename is set.
    retranslate();
}

void StoryboardReferenceThumb::setPipeline(ImagePipeline *pipeline)
{
    m_picture->setPipeline(pipeline);
}

QAbstractButton *StoryboardReferenceThumb::pictureButton() const
{
    return m_picture;
}

bool StoryboardReferenceThumb::showsSpinner() const
{
    // Decided from the card together with m_working, which is why setCard and setWorking both ask
    // again.
    return referenceThumbBusy(m_card, m_working);
}

void StoryboardReferenceThumb::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    syncRemoveButton();
}

void StoryboardReferenceThumb::syncRemoveButton()
{
    // Visible only when all three conditions hold. Every method that changes one of them calls
    // this afterwards, and during a rename or removal the button stays away even under the
    // pointer.
    m_remove->setVisible(m_hovered && bool(m_actions.remove) && !m_working);
}

void StoryboardReferenceThumb::setWorking(bool working)
{
    // Set first, because showsSpinner and syncRemoveButton read it.
    m_working = working;
    m_picture->setBusy(showsSpinner());
    syncRemoveButton();
}

void StoryboardReferenceThumb::beginRename()
{
    if (!m_actions.rename || m_editing)
        return;
    m_editing = true;
    // Filled from the card and not from the label, whose text may have been elided.
    m_field->setText(m_card.title);
    m_title->hide();
    m_field->show();
    m_field->setFocus(Qt::MouseFocusReason);
}

// Reached by Return and by loss of focus; the m_editing test lets only the first of them through.
void StoryboardReferenceThumb::commitRename()
{
    if (!m_editing)
        return;
    const QString draft = m_field->text();
    // Closed before anything else: hiding the field takes its focus, which must not commit a second time.
    m_editing = false;
    m_field->hide();
    m_title->show();
    // Holds no value when there is nothing to send, in which case the old title simply stays.
    const auto title = renameCommit(m_card.title, draft);
    const CastPanelModel::RenameReference rename = m_actions.rename;
    if (!rename || !title)
        return;
    setWorking(true);
    // The task works on its own copies of callback, card and title, so a setCard or setActions
    // during the wait does not change what is sent. The answer is ignored because success and
    // failure end the wait in the same way.
    m_task.start(
        [rename, card = m_card, title = *title](CancellationToken) {
            return settled([rename, card, title] { return rename(card, title); });
        },
        [this](bool) { setWorking(false); });
}

void StoryboardReferenceThumb::cancelRename()
{
    if (!m_editing)
        return;
    // Cleared before the field is hidden, else the focus lost by hiding would commit the very
    // draft being dropped.
    m_editing = false;
    m_field->hide();
    m_title->show();
}

void StoryboardReferenceThumb::askToRemove()
{
    // One question at a time. m_question is a QPointer, so it also becomes null by itself if the
    // dialog is destroyed.
    if (m_question || !m_actions.remove)
        return;
    auto *question = new QMessageBox(this);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    question->setIcon(QMessageBox::Warning);
    // The title shows in the body as well: a window manager may hide a dialog's title.
    const QString title = removeConfirmationTitle(m_card);
    question->setWindowTitle(title);
    question->setText(title);
    QPushButton *remove = question->addButton(applicationText(QStringLiteral("Remove")), QMessageBox::DestructiveRole);
    QPushButton *cancel = question->addButton(applicationText(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    // Return pressed as soon as the question opens therefore cancels and does not remove.
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    // Remove runs; any other close (Cancel, Escape, the window manager) only closes the question.
    connect(question, &QDialog::finished, this, [this, question, remove] {
        if (m_question != question)
            return;
        // Cleared at once, since the dialog is deleted only later and would block a new question
        // until then.
        m_question.clear();
        // Read at the moment of the answer: if setActions took the removal away while the question
        // was open, Remove does nothing.
        const CastPanelModel::RemoveReference removeReference = m_actions.remove;
        if (question->clickedButton() != remove || !removeReference)
            return;
        setWorking(true);
        // Sends the card as it stands when Remove is pressed, including any refresh that came
        // while the question was open.
        m_task.start(
            [removeReference, card = m_card](CancellationToken) {
                return settled([removeReference, card] { return removeReference(card); });
            },
            [this](bool) { setWorking(false); });
    });
    m_question = question;
    // Returns at once, unlike exec; the answer arrives through the finished handler above.
    question->open();
}

void StoryboardReferenceThumb::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

// Qt sends no leave event when the pointer moves onto a child, so the remove button stays up while
// it is pointed at.
void StoryboardReferenceThumb::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

bool StoryboardReferenceThumb::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_title && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            beginRename();
        // The click is only observed; the label still receives its event.
        return false;
    }
    if (watched == m_field) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            cancelRename();
            // Consumed here, so that Escape does not travel on to a parent, such as a dialog that
            // would close on it.
            return true;
        }
        // Leaving the field keeps what was typed.
        if (event->type() == QEvent::FocusOut && m_editing)
            commitRename();
    }
    return QWidget::eventFilter(watched, event);
}

void StoryboardReferenceThumb::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void StoryboardReferenceThumb::colourTitle()
{
    // A title of spaces alone counts as untitled.
    const bool untitled = m_card.title.trimmed().isEmpty();
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, untitled ? castTertiaryText() : castSecondaryText());
    m_title->setPalette(palette);
}

void StoryboardReferenceThumb::retranslate()
{
    const QString title = referenceThumbTitle(m_card);
    // Cut to the 72 px width, measured in the font the label uses. The accessible name set on the
    // picture below keeps the uncut title.
    m_title->setText(QFontMetricsF(titleFont()).elidedText(title, Qt::ElideRight, kSide));
    colourTitle();
    m_title->setToolTip(m_actions.rename ? applicationText(QStringLiteral("Click to rename")) : QString());
    m_title->setCursor(m_actions.rename ? Qt::IBeamCursor : Qt::ArrowCursor);
    m_picture->setToolTip(referenceThumbTooltip(m_card));
    m_picture->setAccessibleName(title);
    m_field->setAccessibleName(applicationText(QStringLiteral("Name")));
    const QString removeTitle = applicationText(QStringLiteral("Remove from the board"));
    m_remove->setToolTip(removeTitle);
    m_remove->setAccessibleName(removeTitle);
}

} // namespace tessary
