#pragma once

#include "Tessary/generation/routing/ToolFormFields.h"
#include "Tessary/ui/SentTextField.h"

#include <QAbstractSpinBox>
#include <QColor>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tessary {

// The number field of another service's tool sheet: the text stays as typed (no fixed decimals, no range of its own,
// nothing rewritten under the cursor); Up and Down (keys, wheel, arrows) step by one within the field's own bounds
// and write the shortest form. Its value, as an assistive technology reads and sets it, is the number its text says,
// and its bounds are the field's; while the text says no number it offers no value (read over the accessibility bus
// a missing value would be heard as 0), only its text, through which a number is typed.
class ProviderNumberField final : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue)
    Q_PROPERTY(QVariant minimum READ minimum)
    Q_PROPERTY(QVariant maximum READ maximum)

public:
    ProviderNumberField(ToolFormField field, QWidget *parent);

    // A step or a value set from outside wrote a new text.
    std::function<void(const QString &text)> stepped;

    [[nodiscard]] QLineEdit *editor() const { return lineEdit(); }
    [[nodiscard]] QVariant value() const;
    void setValue(const QVariant &value);
    [[nodiscard]] QVariant minimum() const;
    [[nodiscard]] QVariant maximum() const;

    void stepBy(int steps) override;
    // The steps the arrows may take now.
    [[nodiscard]] StepEnabled enabledSteps() const { return stepEnabled(); }
    // Every text is kept as typed; what does not read is said under the field.
    QValidator::State validate(QString &, int &) const override { return QValidator::Acceptable; }
    void fixup(QString &) const override {}

protected:
    StepEnabled stepEnabled() const override;

private:
    void write(const QString &text);

    ToolFormField m_field;
};

// The list field of another service's tool sheet: one line per item, each with its Remove button, and "Add item"
// below them. It holds the texts as typed; what they send is read by the sheet. What is pasted into a line is cut at
// twice `itemLimit` characters (SentLineField).
class ProviderListField final : public QWidget {
    Q_OBJECT

public:
    ProviderListField(ToolFormField field, QStringList rows, qsizetype itemLimit, QWidget *parent);

    [[nodiscard]] QStringList rows() const;
    [[nodiscard]] std::vector<QLineEdit *> lines() const;
    [[nodiscard]] QPushButton *addButton() const { return m_add; }
    // The Remove button of a row (0 for the first).
    [[nodiscard]] QToolButton *removeButton(int row) const;
    // The cut of the first line whose paste was cut and that is still too long.
    [[nodiscard]] std::optional<PasteCut> pasteCut() const;
    // A new empty row, focused.
    void addRow();
    void removeRow(int row);

signals:
    void rowsChanged(const QStringList &rows);

private:
    void appendRow(const QString &text);
    void renumber();

    ToolFormField m_field;
    qsizetype m_itemLimit;
    QVBoxLayout *m_rows = nullptr;
    QPushButton *m_add = nullptr;
    struct Row {
        QWidget *holder = nullptr;
        SentLineField *line = nullptr;
        QToolButton *remove = nullptr;
    };
    std::vector<Row> m_lines;
};

// Sets the colour of a control's or a note's text.
void setProviderInk(QWidget *widget, const QColor &color);

} // namespace tessary
