#include "Tessary/tools/runs/ProviderFieldControls.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

QString text(const char *key)
{
    return applicationText(QString::fromUtf8(key));
}

} // namespace

// --- Number

ProviderNumberField::ProviderNumberField(ToolFormField field, QWidget *parent)
    : QAbstractSpinBox(parent), m_field(std::move(field))
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setMinimumWidth(160);
}

QVariant ProviderNumberField::value() const
{
    const std::optional<double> typed = readProviderNumber(text());
    return typed ? QVariant(*typed) : QVariant();
}

void ProviderNumberField::setValue(const QVariant &value)
{
    bool read = false;
    const double number = value.toDouble(&read);
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())) {
        write(QString());
        return;
    }
    if (read && std::isfinite(number))
        write(providerNumberText(number));
}

QVariant ProviderNumberField::minimum() const
{
    return m_field.minimum ? QVariant(*m_field.minimum) : QVariant();
}

QVariant ProviderNumberField::maximum() const
{
    return m_field.maximum ? QVariant(*m_field.maximum) : QVariant();
}

void ProviderNumberField::stepBy(int steps)
{
    const std::optional<double> typed = readProviderNumber(text());
    double next = typed.value_or(m_field.minimum.value_or(0)) + steps;
    if (m_field.isInteger)
        next = std::round(next);
    if (m_field.minimum)
        next = std::max(next, *m_field.minimum);
    if (m_field.maximum && (!m_field.minimum || *m_field.maximum >= *m_field.minimum))
        next = std::min(next, *m_field.maximum);
    write(providerNumberText(next));
}

void ProviderNumberField::write(const QString &written)
{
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
    if (!typed || !m_field.maximum || *typed < *m_field.maximum)
        enabled |= StepUpEnabled;
    if (!typed || !m_field.minimum || *typed > *m_field.minimum)
        enabled |= StepDownEnabled;
    return enabled;
}

// --- List

ProviderListField::ProviderListField(ToolFormField field, QStringList rows, QWidget *parent)
    : QWidget(parent), m_field(std::move(field))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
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
    // A list starts with one row to type into.
    if (rows.isEmpty())
        rows << QString();
    for (const QString &row : rows)
        appendRow(row);
    renumber();
}

QStringList ProviderListField::rows() const
{
    QStringList texts;
    for (const Row &row : m_lines)
        texts << row.line->text();
    return texts;
}

std::vector<QLineEdit *> ProviderListField::lines() const
{
    std::vector<QLineEdit *> found;
    for (const Row &row : m_lines)
        found.push_back(row.line);
    return found;
}

QToolButton *ProviderListField::removeButton(int row) const
{
    return row >= 0 && row < int(m_lines.size()) ? m_lines[std::size_t(row)].remove : nullptr;
}

void ProviderListField::addRow()
{
    appendRow(QString());
    renumber();
    m_lines.back().line->setFocus();
    emit rowsChanged(rows());
}

void ProviderListField::removeRow(int row)
{
    if (row < 0 || row >= int(m_lines.size()))
        return;
    Row gone = m_lines[std::size_t(row)];
    m_lines.erase(m_lines.begin() + row);
    gone.holder->hide();
    gone.holder->deleteLater();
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
    auto *edit = new QLineEdit(typed, holder);
    edit->setObjectName(QStringLiteral("ProviderListField.item"));
    const bool number = m_field.itemType == QLatin1String("number") || m_field.itemType == QLatin1String("integer");
    edit->setFont(number ? monospaceFont(12) : uiFont(12));
    if (number)
        edit->setPlaceholderText(text("Number"));
    else if (m_field.itemType == QLatin1String("boolean"))
        edit->setPlaceholderText(text("true or false"));
    // Every change counts, typed or set by an assistive technology.
    connect(edit, &QLineEdit::textChanged, this, [this] { emit rowsChanged(rows()); });
    line->addWidget(edit, 1);
    auto *remove = new QToolButton(holder);
    remove->setObjectName(QStringLiteral("ProviderListField.remove"));
    remove->setAutoRaise(true);
    remove->setIcon(symbolIcon(QStringLiteral("minus.circle"), secondaryColor(Appearance::instance().colorScheme())));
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
    m_lines.push_back({holder, edit, remove});
}

void ProviderListField::renumber()
{
    for (std::size_t index = 0; index < m_lines.size(); ++index) {
        const QString place = QString::number(index + 1);
        m_lines[index].line->setAccessibleName(
            text("%1, item %2").arg(m_field.title, place));
        const QString removeName = text("Remove item %1").arg(place);
        m_lines[index].remove->setAccessibleName(removeName);
        m_lines[index].remove->setToolTip(removeName);
    }
    m_add->setAccessibleName(text("Add an item to %1").arg(m_field.title));
}

} // namespace tessary
