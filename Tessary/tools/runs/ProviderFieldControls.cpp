/*
 * Gives a tool's form its number field and its list field, with the interface that presents the
 * number field to assistive technology. The number field keeps no number of its own: its text is
 * the state, read on demand by value, stepBy and stepEnabled, and changed through write. The list
 * field keeps its rows in m_lines, in the same order as on screen; adding or removing one is
 * followed by renumber, since names and types go by place, and then by rowsChanged.
 */
#include "Tessary/tools/runs/ProviderFieldControls.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// In ProviderNumberField and NumberFieldAccessible a member text() hides this function;
// ProviderListField is where the bare name reaches it.
QString text(const char *key)
{
    return applicationText(QString::fromUtf8(key));
}

// The number field to a screen reader: a spin box whose text is the field's as typed and whose value is the number
// that text says. While the text says no number it offers no value at all (a value read over the accessibility bus
// is a number, and an empty field would be heard as 0); a number typed through its text brings the value back.
class NumberFieldAccessible final : public QAccessibleWidget,
                                    public QAccessibleValueInterface,
                                    public QAccessibleTextInterface,
                                    public QAccessibleEditableTextInterface {
public:
    explicit NumberFieldAccessible(ProviderNumberField *field)
        : QAccessibleWidget(field, QAccessible::SpinBox)
    {
        // Names the signal through which Qt counts this field as the controller of the objects
        // connected to it.
        addControllingSignal(QStringLiteral("editingFinished()"));
    }

    // The cast holds because numberFieldFactory makes this interface for that one class name.
    [[nodiscard]] ProviderNumberField *field() const { return static_cast<ProviderNumberField *>(widget()); }
    [[nodiscard]] QLineEdit *line() const { return field()->editor(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        switch (type) {
        case QAccessible::ValueInterface:
            // Decided at each request, so the value interface comes and goes as the text starts or
            // stops being a number.
            return field()->value().isValid() ? static_cast<QAccessibleValueInterface *>(this) : nullptr;
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface *>(this);
        case QAccessible::EditableTextInterface:
            return static_cast<QAccessibleEditableTextInterface *>(this);
        default:
            return QAccessibleWidget::interface_cast(type);
        }
    }
    QString text(QAccessible::Text kind) const override
    {
        // The value is given as typed, so text that says no number can still be read out.
        return kind == QAccessible::Value ? line()->text() : QAccessibleWidget::text(kind);
    }
    void setText(QAccessible::Text kind, const QString &value) override
    {
        if (kind == QAccessible::Value)
            line()->setText(value);
        else
            QAccessibleWidget::setText(kind, value);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !field()->isReadOnly();
        state.readOnly = field()->isReadOnly();
        return state;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // A disabled field offers no step actions, whatever its number and limits would allow.
        const QAbstractSpinBox::StepEnabled steps =
            field()->isEnabled() ? field()->enabledSteps() : QAbstractSpinBox::StepEnabled(QAbstractSpinBox::StepNone);
        if (steps & QAbstractSpinBox::StepUpEnabled)
            names << increaseAction();
        if (steps & QAbstractSpinBox::StepDownEnabled)
            names << decreaseAction();
        return names;
    }
    void doAction(const QString &name) override
    {
        if (name == increaseAction())
            field()->stepBy(1);
        else if (name == decreaseAction())
            field()->stepBy(-1);
        else
            QAccessibleWidget::doAction(name);
    }

    // The value.
    QVariant currentValue() const override { return field()->value(); }
    // Takes the field's own path, so a value that is no finite number is refused there and stepped
    // hears of an accepted one.
    void setCurrentValue(const QVariant &value) override { field()->setValue(value); }
    // Without a limit in the schema this is an invalid QVariant, not a made-up bound; the minimum
    // works the same way.
    QVariant maximumValue() const override { return field()->maximum(); }
    QVariant minimumValue() const override { return field()->minimum(); }
    // The same unit that stepBy adds for one step.
    QVariant minimumStepSize() const override { return 1.0; }

    // The text, the field's line as it is.
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        // A QLineEdit has at most one selection, so index 0 is the only one that can exist; for
        // others both ends stay 0.
        if (index == 0 && line()->hasSelectedText()) {
            *start = line()->selectionStart();
            *end = *start + int(line()->selectedText().size());
        }
    }
    int selectionCount() const override { return line()->hasSelectedText() ? 1 : 0; }
    // Replaces the present selection, as the line cannot hold a second.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            line()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        // The interface speaks of start and end, QLineEdit of start and length: 2 to 5 becomes
        // setSelection(2, 3).
        if (index == 0)
            line()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return line()->cursorPosition(); }
    void setCursorPosition(int position) override { line()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        const QString all = line()->text();
        // The start is clamped first because it is the lower bound for the end, and std::clamp
        // needs its bounds in order. In "12.5", 1 to -1 gives "2.5", and 3 to 1 gives an empty
        // text.
        start = std::clamp(start, 0, int(all.size()));
        end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    QRect characterRect(int offset) const override
    {
        const QString all = line()->text();
        const QFontMetrics metrics = line()->fontMetrics();
        const int x = metrics.horizontalAdvance(all.left(offset));
        // The place after the last character has no width, but still a position and a height for
        // the caret.
        const int width = offset < all.size() ? metrics.horizontalAdvance(all.at(offset)) : 0;
        const QRect inside = line()->contentsRect().marginsRemoved(line()->textMargins());
        const int top = inside.top() + (inside.height() - metrics.height()) / 2;
        // Accessibility rectangles are in screen coordinates, so the point is mapped from the
        // line; offsetAtPoint maps the other way.
        return QRect(line()->mapToGlobal(QPoint(inside.left() + x, top)), QSize(width, metrics.height()));
    }
    int characterCount() const override { return int(line()->text().size()); }
    int offsetAtPoint(const QPoint &point) const override { return line()->cursorPositionAt(line()->mapFromGlobal(point)); }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

    // Editing the text.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString &inserted) override
    {
        QString all = line()->text();
        // Clamped because QString::insert past the end would pad the text with spaces.
        all.insert(std::clamp(offset, 0, int(all.size())), inserted);
        line()->setText(all);
    }
    void replaceText(int start, int end, const QString &replacement) override
    {
        QString all = line()->text();
        start = std::clamp(start, 0, int(all.size()));
        // A negative end means the start here, not the end of the text as in text(start, end): it
        // replaces nothing and just inserts.
        end = std::clamp(end, start, int(all.size()));
        // The whole text is set anew, which moves the cursor to the end and clears the line's undo
        // history.
        line()->setText(all.replace(start, end - start, replacement));
    }
};

// Qt asks the installed factories by class name; null passes the question on, so other widgets
// keep their usual interfaces.
QAccessibleInterface *numberFieldFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("tessary::ProviderNumberField"))
        return new NumberFieldAccessible(static_cast<ProviderNumberField *>(object));
    return nullptr;
}

} // namespace

// --- Number

ProviderNumberField::ProviderNumberField(ToolFormField field, QWidget *parent)
    : QAbstractSpinBox(parent), m_field(std::move(field))
{
    // A static local runs its initializer once, so the first field built installs the factory for
    // the whole program and later ones skip it.
    static const bool faced = [] {
        QAccessible::installFactory(numberFieldFactory);
        return true;
    }();
    (void)faced;
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setMinimumWidth(160);
}

QVariant ProviderNumberField::value() const
{
    // This is the spin box's own text(). Reading it each time means that the value cannot differ
    // from what the field shows.
    const std::optional<double> typed = readProviderNumber(text());
    return typed ? QVariant(*typed) : QVariant();
}

void ProviderNumberField::setValue(const QVariant &value)
{
    bool read = false;
    const double number = value.toDouble(&read);
    // An invalid value or a blank string clears the field, and this must come before the number
    // test, which both would fail. "abc" or infinity is neither blank nor a finite number and
    // leaves the text as it was.
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())) {
        write(QString());
        return;
    }
    if (read && std::isfinite(number))
        write(providerNumberText(number));
}

QVariant ProviderNumberField::minimum() const
{
    // An invalid QVariant stands for no limit, so that a limit of 0 stays distinct from none.
    return m_field.minimum ? QVariant(*m_field.minimum) : QVariant();
}

QVariant ProviderNumberField::maximum() const
{
    return m_field.maximum ? QVariant(*m_field.maximum) : QVariant();
}

void ProviderNumberField::stepBy(int steps)
{
    const std::optional<double> typed = readProviderNumber(text());
    // Text that is no number steps from the minimum, or from 0 without one: with minimum 5, an
    // empty field goes up to 6, and down to 4, which is raised to 5 again.
    double next = typed.value_or(m_field.minimum.value_or(0)) + steps;
    // Rounded before the limits apply: an integer field with maximum 10 that shows 9.6 goes to
    // 10.6, rounds to 11 and ends at 10.
    if (m_field.isInteger)
        next = std::round(next);
    if (m_field.minimum)
        next = std::max(next, *m_field.minimum);
    // A maximum below the minimum is ignored, so the minimum wins over limits that contradict each
    // other.
    if (m_field.maximum && (!m_field.minimum || *m_field.maximum >= *m_field.minimum))
        next = std::min(next, *m_field.maximum);
    write(providerNumberText(next));
}

void ProviderNumberField::write(const QString &written)
{
    // The text is set before stepped runs, so a callback that reads the field finds the new value.
    // QLineEdit::setText sends no textEdited, so a listener to that signal alone would miss this
    // write.
    lineEdit()->setText(written);
    if (stepped)
        stepped(written);
}

QAbstractSpinBox::StepEnabled ProviderNumberField::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    const std::optional<double> typed = readProviderNumber(text());
    StepEnabled enabled = StepNone;
    // Without a readable number both directions stay open, since stepBy has a starting point of
    // its own. At 120 with maximum 100, up is off and down brings the value back to 100.
    if (!typed || !m_field.maximum || *typed < *m_field.maximum)
        enabled |= StepUpEnabled;
    if (!typed || !m_field.minimum || *typed > *m_field.minimum)
        enabled |= StepDownEnabled;
    return enabled;
}

// --- List

ProviderListField::ProviderListField(ToolFormField field, QStringList rows, qsizetype itemLimit, QWidget *parent)
    : QWidget(parent), m_field(std::move(field)), m_itemLimit(itemLimit)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The rows have a layout of their own above the button, so a new row lands before Add item
    // without any index.
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    column->addLayout(m_rows);
    m_add = new TessaryButton(ButtonKind::quiet, text("Add item"), this);
    m_add->setObjectName(QStringLiteral("ProviderListField.add"));
    m_add->setFont(uiFont(12, QFont::Medium));
    m_add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_add, &QPushButton::clicked, this, &ProviderListField::addRow);
    column->addWidget(m_add, 0, Qt::AlignLeft);
    // A list starts with one row to type into; a tuple with a row for each of its places.
    while (rows.size() < std::max<qsizetype>(1, m_field.itemTypes.size()))
        rows << QString();
    // Inside the constructor, rows is the parameter and hides the method. A tuple of three places
    // with one stored text gets three rows, two of them empty.
    for (const QString &row : rows)
        appendRow(row);
    renumber();
}

QStringList ProviderListField::rows() const
{
    QStringList texts;
    // Empty rows are included, so an index here matches the row's place on screen.
    for (const Row &row : m_lines)
        texts << row.line->text();
    return texts;
}

std::vector<QLineEdit *> ProviderListField::lines() const
{
    // The pointers belong to the row widgets, so a caller must not keep one past the removal of
    // its row.
    std::vector<QLineEdit *> found;
    for (const Row &row : m_lines)
        found.push_back(row.line);
    return found;
}

std::optional<PasteCut> ProviderListField::pasteCut() const
{
    // The topmost row with a cut answers; cuts in rows below it are not reported until it has
    // none.
    for (const Row &row : m_lines) {
        if (row.line->pasteCut())
            return row.line->pasteCut();
    }
    return std::nullopt;
}

QToolButton *ProviderListField::removeButton(int row) const
{
    return row >= 0 && row < int(m_lines.size()) ? m_lines[std::size_t(row)].remove : nullptr;
}

void ProviderListField::addRow()
{
    appendRow(QString());
    // Comes before the focus moves, so the new line has its accessible name when a screen reader
    // announces it.
    renumber();
    m_lines.back().line->setFocus();
    emit rowsChanged(rows());
}

void ProviderListField::removeRow(int row)
{
    if (row < 0 || row >= int(m_lines.size()))
        return;
    // Copied before the erase, since the widgets are still needed after their entry has left
    // m_lines.
    Row gone = m_lines[std::size_t(row)];
    m_lines.erase(m_lines.begin() + row);
    gone.holder->hide();
    // The call usually comes from this row's own remove button, so deleting at once would destroy
    // the sender during its clicked signal. Hiding first takes the row off the screen without
    // waiting for the event loop.
    gone.holder->deleteLater();
    // Rows below the gap have moved up a place, so their names, and in a tuple their types, have
    // changed.
    renumber();
    // The focus stays in the list: on the row that took the place, else the one before, else Add item.
    if (!m_lines.empty())
        m_lines[std::size_t(std::min(row, int(m_lines.size()) - 1))].line->setFocus();
    else
        m_add->setFocus();
    emit rowsChanged(rows());
}

void ProviderListField::appendRow(const QString &typed)
{
    auto *holder = new QWidget(this);
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto *edit = new SentLineField(m_itemLimit, holder);
    // Set before textChanged is connected, so filling a new row sends no rowsChanged; addRow sends
    // its own once the row is complete.
    edit->setText(typed);
    edit->setObjectName(QStringLiteral("ProviderListField.item"));
    // Every change counts, typed or set by an assistive technology.
    connect(edit, &QLineEdit::textChanged, this, [this] { emit rowsChanged(rows()); });
    line->addWidget(edit, 1);
    auto *remove = new QToolButton(holder);
    remove->setObjectName(QStringLiteral("ProviderListField.remove"));
    remove->setAutoRaise(true);
    remove->setIcon(symbolIcon(QStringLiteral("minus.circle"), secondaryColor(Appearance::instance().colorScheme())));
    // Captures the holder and not an index, as removals shift the rows: once row 0 is gone, the
    // button made for row 2 must remove row 1.
    connect(remove, &QToolButton::clicked, this, [this, holder] {
        for (std::size_t index = 0; index < m_lines.size(); ++index) {
            if (m_lines[index].holder == holder) {
                removeRow(int(index));
                return;
            }
        }
    });
    line->addWidget(remove);
    m_rows->addWidget(holder);
    // Appended at the end here and in the layout alike, which keeps an index in m_lines equal to
    // the place on screen.
    m_lines.push_back({holder, edit, remove});
}

void ProviderListField::renumber()
{
    for (std::size_t index = 0; index < m_lines.size(); ++index) {
        // Places count from 1 for the person, while itemTypeAt takes the index from 0.
        const QString place = QString::number(index + 1);
        // Each row as the type of its place takes it (a tuple's places may differ).
        const QString itemType = m_field.itemTypeAt(qsizetype(index));
        const bool number = itemType == QLatin1String("number") || itemType == QLatin1String("integer");
        m_lines[index].line->setFont(number ? monospaceFont(12) : uiFont(12));
        m_lines[index].line->setPlaceholderText(number ? text("Number")
                : itemType == QLatin1String("boolean")     ? text("true or false")
                                                           : QString());
        m_lines[index].line->setAccessibleName(
            text("%1, item %2").arg(m_field.title, place));
        // The key is looked up with %1 still in it and the number filled in afterwards, so one
        // translation serves every row.
        const QString removeName = text("Remove item %1").arg(place);
        m_lines[index].remove->setAccessibleName(removeName);
        m_lines[index].remove->setToolTip(removeName);
    }
    m_add->setAccessibleName(text("Add an item to %1").arg(m_field.title));
}

void setProviderInk(QWidget *widget, const QColor &color)
{
    // Starts from the widget's own palette to keep its other colours. Labels draw with WindowText
    // and line edits with Text, so setting both lets one call serve either, and without a colour
    // group it covers the disabled state too.
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(role, color);
    widget->setPalette(palette);
}

} // namespace tessary
