/*
 * Shows one photo place of a trend and turns clicks, drops and pastes into signals, without
 * storing or uploading anything itself. The owner answers by setting the photo, the uploading flag
 * and the disabled flag, and each of these setters ends in one shared redraw that derives what is
 * visible and enabled. Pasted and dropped data take the same route through the classifier, so both
 * accept the same things. The square's frame is painted from an event filter and depends on the
 * photo, the keyboard focus and a drag hovering over the row.
 */
#include "Tessary/create/home/TrendPhotoSlot.h"

#include "Tessary/create/home/TrendSheetModel.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

TrendPhotoSlot::TrendPhotoSlot(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_thumb(new QWidget(this))
    , m_picture(new CachedImageView(240, m_thumb))
    , m_empty(new QLabel(m_thumb))
    , m_busy(new QProgressBar(m_thumb))
    , m_remove(new QToolButton(m_thumb))
    , m_hint(new QLabel(this))
    , m_choose(new TessaryButton(ButtonKind::quiet, this))
    , m_fromMyWork(new TessaryButton(ButtonKind::quiet, this))
{
    setObjectName(QStringLiteral("TrendPhotoSlot"));
    // Key events go to the focused widget, so Ctrl+V reaches keyPressEvent only once the row has
    // focus.
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(true);
    const ColorScheme scheme = Appearance::instance().colorScheme();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_thumb->setFixedSize(kThumb, kThumb);
    // The square is a plain QWidget; its background and outline are drawn in eventFilter.
    m_thumb->installEventFilter(this);
    // Two pixels in from each side (72 - 4 = 68 square), which leaves the outline painted on the
    // square visible around the photo.
    m_picture->setGeometry(2, 2, kThumb - 4, kThumb - 4);
    m_picture->setContentMode(ImageContentMode::fill);
    m_picture->setPlaceholderColor(namedColor(NamedColor::appCard));
    m_empty->setPixmap(symbolIcon(QStringLiteral("person.crop.square.badge.plus"), secondaryColor(scheme)).pixmap(24, 24));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setGeometry(0, 0, kThumb, kThumb);
    // Mouse events pass through the icon to the square beneath it.
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    // An equal minimum and maximum of 0 makes the bar a moving busy indicator instead of a
    // percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    // With kThumb at 72 this is x 16, y 33, 40 wide and 6 high: centred in the square.
    m_busy->setGeometry(16, kThumb / 2 - 3, kThumb - 32, 6);
    m_remove->setObjectName(QStringLiteral("TrendPhotoSlot.remove"));
    m_remove->setIcon(symbolIcon(QStringLiteral("xmark"), QColor(Qt::white)));
    m_remove->setIconSize(QSize(8, 8));
    // With kThumb at 72 the button starts at x 50 and ends at 68, so it keeps 4 px from the top
    // and right edges. Its 9 px corner radius is half its 18 px side, which makes it a circle.
    m_remove->setGeometry(kThumb - 22, 4, 18, 18);
    m_remove->setAutoRaise(true);
    m_remove->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0, 0, 0, 184); border: none; border-radius: 9px; }"));
    connect(m_remove, &QToolButton::clicked, this, &TrendPhotoSlot::removeRequested);
    row->addWidget(m_thumb, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *title = new QLabel(label, this);
    title->setObjectName(QStringLiteral("TrendPhotoSlot.label"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(uiFont(12, QFont::Medium));
    column->addWidget(title);
    m_hint->setObjectName(QStringLiteral("TrendPhotoSlot.hint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setFont(uiFont(10.5));
    m_hint->setStyleSheet(textColorRule(secondaryColor(scheme)));
    column->addWidget(m_hint);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    for (TessaryButton *button : {m_choose, m_fromMyWork}) {
        button->setLabelSize(11);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    m_choose->setObjectName(QStringLiteral("TrendPhotoSlot.choose"));
    m_fromMyWork->setObjectName(QStringLiteral("TrendPhotoSlot.fromMyWork"));
    connect(m_choose, &QPushButton::clicked, this, &TrendPhotoSlot::chooseRequested);
    connect(m_fromMyWork, &QPushButton::clicked, this, &TrendPhotoSlot::fromMyWorkRequested);
    column->addLayout(buttons);
    row->addLayout(column, 1);

    // English defaults until the owner calls setTexts. The call also runs the first redraw, so it
    // has to come after the child widgets are set up.
    setTexts(QStringLiteral("Drop a photo here or paste it (Ctrl+V)"), QStringLiteral("Drop or paste another to replace it"),
        QStringLiteral("Choose a file…"), QStringLiteral("From My work…"), QStringLiteral("Remove the photo"));
}

// The two hints are stored rather than shown directly, because redraw picks one of them each time
// a photo arrives or goes.
void TrendPhotoSlot::setTexts(const QString &hintEmpty, const QString &hintFilled, const QString &choose,
    const QString &fromMyWork, const QString &remove)
{
    m_hintEmpty = hintEmpty;
    m_hintFilled = hintFilled;
    m_choose->setText(choose);
    m_fromMyWork->setText(fromMyWork);
    m_remove->setToolTip(remove);
    m_remove->setAccessibleName(remove);
    redraw();
}

// An unchanged address returns early, so an owner may call this on every state change without
// setting the picture's address again.
void TrendPhotoSlot::setPhoto(const std::optional<QUrl> &url)
{
    if (m_url == url)
        return;
    m_url = url;
    m_picture->setURL(url);
    redraw();
}

void TrendPhotoSlot::setUploading(bool uploading)
{
    m_uploading = uploading;
    redraw();
}

void TrendPhotoSlot::setInputDisabled(bool disabled)
{
    m_disabled = disabled;
    // A row disabled in the middle of a drag drops its highlight at once, as the drop would be
    // refused anyway.
    if (disabled)
        m_targeted = false;
    redraw();
}

// Derives the whole look from m_url, m_uploading and m_disabled. Without a photo the square holds
// either the icon or the busy bar; with a photo it holds neither, so during a replacing upload the
// old photo stays in view and the disabled buttons are the sign of work.
void TrendPhotoSlot::redraw()
{
    m_picture->setVisible(m_url.has_value());
    m_empty->setVisible(!m_url && !m_uploading);
    m_busy->setVisible(!m_url && m_uploading);
    m_remove->setVisible(m_url && !m_disabled);
    // Keeps the button above the photo that covers most of the square.
    m_remove->raise();
    m_hint->setText(m_url ? m_hintFilled : m_hintEmpty);
    m_choose->setEnabled(!m_disabled && !m_uploading);
    m_fromMyWork->setEnabled(!m_disabled && !m_uploading);
    m_thumb->update();
}

// Emits at most one signal for the data, chosen by the kind that slotPaste finds. False means that
// nothing was emitted; a paste turns that into pasteRefused, a drop ignores it.
bool TrendPhotoSlot::take(const QMimeData &mime)
{
    const SlotPaste paste = slotPaste(mime);
    switch (paste.kind) {
    case SlotPaste::Kind::imageData:
        emit imageGiven(paste.data);
        return true;
    case SlotPaste::Kind::image:
        emit pictureGiven(paste.image);
        return true;
    case SlotPaste::Kind::file:
        // Whatever its name: the sheet judges it by its contents and says why when it is no picture.
        emit fileGiven(paste.path);
        return true;
    case SlotPaste::Kind::none:
        break;
    }
    return false;
}

// A paste is consumed even when the row is disabled or the clipboard holds nothing usable, so it
// does not travel on to the parent widget. Other keys go to the base class.
void TrendPhotoSlot::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        if (!m_disabled) {
            const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
            if (!mime || !take(*mime))
                emit pasteRefused();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A press that a child, such as the square, leaves unhandled travels up to here and gives the row
// focus.
void TrendPhotoSlot::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

// Looks at the offered formats and not at the contents, so a text file's URL is welcomed too and
// gets judged at the drop. Ignoring the event makes Qt send no drop for this drag.
void TrendPhotoSlot::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    const auto offersPicture = [mime] {
        const QStringList formats = mime->formats();
        return mime->hasUrls() || mime->hasImage()
            || std::any_of(formats.begin(), formats.end(), [](const QString &format) { return format.startsWith(QLatin1String("image/")); });
    };
    if (m_disabled || !mime || !offersPicture()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_targeted = true;
    m_thumb->update();
}

void TrendPhotoSlot::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_targeted = false;
    m_thumb->update();
    QWidget::dragLeaveEvent(event);
}

void TrendPhotoSlot::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the highlight has to be cleared here as well.
    m_targeted = false;
    m_thumb->update();
    if (m_disabled || !event->mimeData()) {
        event->ignore();
        return;
    }
    // Accepted whatever the item turns out to be.
    event->acceptProposedAction();
    take(*event->mimeData());
}

// The outline colour depends on this row's focus but is painted on the square, so a focus change
// has to repaint the square.
void TrendPhotoSlot::focusInEvent(QFocusEvent *event)
{
    m_thumb->update();
    QWidget::focusInEvent(event);
}

void TrendPhotoSlot::focusOutEvent(QFocusEvent *event)
{
    m_thumb->update();
    QWidget::focusOutEvent(event);
}

// Paints the square's card and outline in place of its own paint event; returning true keeps the
// event from the widget. The icon, photo, bar and button are child widgets and paint themselves on
// top.
bool TrendPhotoSlot::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_thumb && event->type() == QEvent::Paint) {
        const ColorScheme scheme = Appearance::instance().colorScheme();
        QPainter painter(m_thumb);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half of the 1.5 px pen, so the stroke's outer edge meets the widget's edge
        // instead of being clipped.
        const QRectF box = QRectF(m_thumb->rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setBrush(withOpacity(namedColor(NamedColor::appCard, scheme), m_targeted ? 1.0 : 0.6));
        QColor line;
        // A drag or the focus gives the accent colour whether or not there is a photo; otherwise
        // the line is fainter around a photo (0.1) than around an empty place (0.3).
        if (m_targeted || hasFocus())
            line = namedColor(NamedColor::appCoral, scheme);
        else
            line = withOpacity(primaryColor(scheme), m_url ? 0.1 : 0.3);
        QPen pen(line, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        // Qt measures dashes in pen widths: 5 / 1.5 times the 1.5 px pen gives dashes of 5 px, and
        // the gaps come out at 4 px.
        if (!m_url)
            pen.setDashPattern({5.0 / 1.5, 4.0 / 1.5});
        painter.setPen(pen);
        painter.drawRoundedRect(box, 10, 10);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessary
