/*
 * Shortens pasted and dropped text on its way into an input field and words the notice about it.
 * Both fields send the text through cutToFit(), store a cut before inserting the shortened text,
 * and raise m_inserting meanwhile so that their own textChanged handler leaves the new cut alone.
 * SentTextCount hears the same signal and reads the cut after that handler has run. Room is
 * measured in QString units, while the numbers shown to the person come from promptLength().
 */
#include "Tessary/ui/SentTextField.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/platform/LocaleFormat.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>

#include <algorithm>

namespace tessary {

namespace {

// What of `text` goes in, and the cut when not all of it does.
std::pair<QString, std::optional<PasteCut>> cutToFit(const QString &text, qsizetype kept, qsizetype most)
{
    QString fitting = fittingInsertion(text, kept, most);
    if (fitting.size() == text.size())
        return {std::move(fitting), std::nullopt};
    // Both lengths are measured before `fitting` is moved into the result.
    const PasteCut cut{promptLength(fitting), promptLength(text)};
    return {std::move(fitting), cut};
}

} // namespace

QString pasteCutText(const PasteCut &cut, const QString &format, const QString &language)
{
    return format.arg(localeformat::wholeNumber(double(cut.kept), language), localeformat::wholeNumber(double(cut.given), language));
}

std::optional<QString> afterPasteCut(const std::optional<QString> &refusal, const std::optional<PasteCut> &cut,
    const QString &format, const QString &language)
{
    // A cut alone says nothing: without a refusal the result is none, and without a cut it is the
    // refusal unchanged.
    if (!refusal || !cut)
        return refusal;
    return pasteCutText(*cut, format, language) + u' ' + *refusal;
}

// A limit below 1 is raised to 1; a limit of 10,000 makes m_mostHeld 20,000.
SentTextField::SentTextField(qsizetype sentLimit, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_sentLimit(std::max<qsizetype>(1, sentLimit))
    , m_mostHeld(m_sentLimit * kHeldFactor)
{
    // Made first, so it is heard before anyone who reads the cut: once a later change makes the text fit, the cut
    // says nothing.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_cut && !m_inserting && promptLength(toPlainText()) <= m_sentLimit)
            m_cut.reset();
    });
}

bool SentTextField::canInsertFromMimeData(const QMimeData *source) const
{
    if (source && source->hasUrls()) {
        // Only a list made up wholly of local files is refused; one web address among them leaves
        // the decision to the base class.
        const QList<QUrl> urls = source->urls();
        if (std::all_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); }))
            return false;
    }
    return QPlainTextEdit::canInsertFromMimeData(source);
}

void SentTextField::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QTextCursor cursor = textCursor();
    // characterCount() includes the final paragraph separator, hence the minus one, and the
    // selection gives back its room because the insertion replaces it. With 19,990 characters, 100
    // of them selected, kept is 19,890, so 110 more fit under 20,000.
    const qsizetype kept = document()->characterCount() - 1 - (cursor.selectionEnd() - cursor.selectionStart());
    auto [fitting, cut] = cutToFit(source->text(), kept, m_mostHeld);
    if (!cut) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Stored before the insertion, because textChanged is emitted during it and listeners read the
    // cut then.
    m_cut = cut;
    QMimeData shortened;
    shortened.setText(fitting);
    m_inserting = true;
    QPlainTextEdit::insertFromMimeData(&shortened);
    m_inserting = false;
}

// QLineEdit has no single virtual method through which all insertions pass, so the paste keys, the
// middle button, the menu and drops are each caught on their own.
SentLineField::SentLineField(qsizetype sentLimit, QWidget *parent)
    : QLineEdit(parent)
    , m_sentLimit(std::max<qsizetype>(1, sentLimit))
    , m_mostHeld(m_sentLimit * SentTextField::kHeldFactor)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_cut && !m_inserting && promptLength(text) <= m_sentLimit)
            m_cut.reset();
    });
}

void SentLineField::insertPasted(const QString &text)
{
    // insert() is a programmatic change that read-only mode does not stop, so the check is made
    // here.
    if (isReadOnly())
        return;
    const qsizetype kept = this->text().size() - selectedText().size();
    auto [fitting, cut] = cutToFit(text, kept, m_mostHeld);
    if (cut)
        m_cut = cut;
    m_inserting = true;
    insert(fitting);
    m_inserting = false;
}

void SentLineField::keyPressEvent(QKeyEvent *event)
{
    // The event ends here; passed on to QLineEdit, it would paste the clipboard a second time,
    // uncut.
    if (event->matches(QKeySequence::Paste)) {
        insertPasted(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SentLineField::mouseReleaseEvent(QMouseEvent *event)
{
    // The selection's paste of X11 desktops.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        // insert() replaces a selection, so it is dropped first and the selected text stays in the
        // field.
        deselect();
        insertPasted(QGuiApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void SentLineField::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    // The menu's Paste is the action that pastes into this field: it pastes by the same rule instead.
    for (QAction *action : menu->actions()) {
        // A disconnect that succeeds both identifies the paste action and removes its uncut paste;
        // other actions fail both attempts and stay as they are. Both forms are tried because a
        // disconnect finds only connections made in its own style, by pointer or by name.
        if (!disconnect(action, &QAction::triggered, this, &QLineEdit::paste)
            && !disconnect(action, SIGNAL(triggered()), this, SLOT(paste())))
            continue;
        connect(action, &QAction::triggered, this,
            [this] { insertPasted(QGuiApplication::clipboard()->text(QClipboard::Clipboard)); });
    }
    // popup() returns at once, so the menu has to outlive this method and deletes itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void SentLineField::dropEvent(QDropEvent *event)
{
    const QMimeData *source = event->mimeData();
    if (!source || !source->hasText() || event->source() == this) {
        QLineEdit::dropEvent(event);
        return;
    }
    // The whole text counts as kept, selection included, since a drop goes in at the pointer and
    // does not replace the selection.
    auto [fitting, cut] = cutToFit(source->text(), text().size(), m_mostHeld);
    if (!cut) {
        QLineEdit::dropEvent(event);
        return;
    }
    m_cut = cut;
    QMimeData shortened;
    shortened.setText(fitting);
    // An event's data cannot be exchanged, so the base class gets a copy of the event that carries
    // the shortened text.
    QDropEvent dropped(event->position(), event->possibleActions(), &shortened, event->buttons(), event->modifiers(),
        event->type());
    m_inserting = true;
    QLineEdit::dropEvent(&dropped);
    m_inserting = false;
    // The drag learns its outcome from the original event, so the copy's answer is carried back to
    // it.
    event->setDropAction(dropped.dropAction());
    event->setAccepted(dropped.isAccepted());
}

// `field` must not be null here; later the QPointer lets the label outlive it.
SentTextCount::SentTextCount(SentTextField *field, qsizetype limit, std::function<QString(const QString &)> localize,
    QString format, QWidget *parent)
    : QLabel(parent ? parent : field->parentWidget())
    , m_field(field)
    , m_limit(limit)
    , m_localize(std::move(localize))
    , m_format(std::move(format))
{
    setObjectName(QStringLiteral("SentTextCount"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFont(uiFont(10));
    connect(field, &QPlainTextEdit::textChanged, this, &SentTextCount::refresh);
    refresh();
}

bool SentTextCount::holds() const
{
    return !m_field || SentTextLimit::of(m_field->toPlainText(), m_limit).holds();
}

void SentTextCount::refresh()
{
    if (!m_field)
        return;
    const SentTextLimit limit = SentTextLimit::of(m_field->toPlainText(), m_limit);
    const QString language = AppLanguage::current();
    const auto localized = [this](const QString &text) { return m_localize ? m_localize(text) : text; };
    const std::optional<QString> tooLong = afterPasteCut(limit.refusal(localized(m_format), language), m_field->pasteCut(),
        localized(QString::fromUtf8(kPasteCutFormat)), language);
    const std::optional<QString> count = limit.countText(language);
    // The count decides whether the label is visible, and the sentence takes its place in the text
    // when the limit is passed; the accessible name keeps the count either way.
    setText(tooLong ? *tooLong : count.value_or(QString()));
    setAccessibleName(count ? localized(QStringLiteral("Characters")) + u' ' + *count : QString());
    setStyleSheet(textColorRule(tooLong ? namedColor(NamedColor::appCoral) : secondaryColor(currentColorScheme())));
    setVisible(count.has_value());
}

std::optional<PasteCut> pasteCutOf(const QWidget *field)
{
    if (const auto *text = qobject_cast<const SentTextField *>(field))
        return text->pasteCut();
    if (const auto *line = qobject_cast<const SentLineField *>(field))
        return line->pasteCut();
    return std::nullopt;
}

QString fittingInsertion(const QString &inserted, qsizetype kept, qsizetype most)
{
    // Typing is never cut, so kept may already exceed most; the room then stops at zero.
    const qsizetype room = std::max<qsizetype>(0, most - kept);
    if (inserted.size() <= room)
        return inserted;
    // With room for 3 and the text "ab" followed by an emoji of two units, the unit at index 2 is
    // a high surrogate, so end drops to 2 and the emoji is left out whole.
    qsizetype end = room;
    if (end > 0 && inserted.at(end - 1).isHighSurrogate())
        --end;
    return inserted.left(end);
}

} // namespace tessary
