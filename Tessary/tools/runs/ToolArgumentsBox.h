#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/tools/runs/ToolArgumentCheck.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstddef>
#include <map>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace tessary {

// The one box of another service's tool sheet for arguments it does not lay out as fields (a tool of more
// parameters than a form lays out, or whole arguments its schema names no property for): the whole arguments typed
// as one JSON object, with what the box is for above it and, under it, why what is typed cannot be sent.
class ToolArgumentsBox final : public QWidget {
    Q_OBJECT

public:
    // `parameters`: how many the schema names (none: what it takes is no list of properties).
    explicit ToolArgumentsBox(std::size_t parameters, QWidget *parent = nullptr);

    [[nodiscard]] QPlainTextEdit *editor() const { return m_editor; }
    [[nodiscard]] QLabel *note() const { return m_note; }
    // The arguments as typed: none while the text reads as no object (or is empty).
    [[nodiscard]] const std::optional<JSONValue::Object> &typed() const { return m_typed; }

    // The note under the box: why the text cannot be read, else the first fault of an argument, else one of the
    // arguments object; hidden for none.
    void showFaults(const std::map<QString, ToolArgumentFault> &faults, const std::optional<ToolArgumentFault> &whole);
    // Why Run waits: what keeps the text from reading, its first fault, else the first of the `needed` arguments it
    // lacks (`neededFormat` says it: "%@ is needed"); empty when it does not.
    [[nodiscard]] QString waitingReason(const std::map<QString, ToolArgumentFault> &faults,
        const std::optional<ToolArgumentFault> &whole, const QStringList &needed, const QString &neededFormat) const;

signals:
    // What is typed changed (and was read).
    void typedChanged();

private:
    QPlainTextEdit *m_editor = nullptr;
    QLabel *m_note = nullptr;
    std::optional<JSONValue::Object> m_typed;
    QString m_problem;
};

} // namespace tessary
