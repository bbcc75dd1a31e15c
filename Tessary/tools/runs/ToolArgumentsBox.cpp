/*
 * Takes a tool's arguments as one JSON object typed into a plain text editor, and words what is
 * wrong with them. Each edit is parsed into either an object or a syntax problem, kept as shared
 * state, and then announced by a signal. The schema is not checked here: the faults are passed in
 * to the two methods below, one filling the note under the editor, the other giving the reason to
 * wait. Both put a syntax problem ahead of those faults.
 */
#include "Tessary/tools/runs/ToolArgumentsBox.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/platform/LocaleFormat.h"
#include "Tessary/tools/runs/ProviderFieldControls.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tessary {

ToolArgumentsBox::ToolArgumentsBox(std::size_t parameters, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ThirdPartyToolSheet.arguments"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    const QString title = QStringLiteral("Arguments");
    column->addWidget(plainWrappedLabel(title, 12, this, QFont::Medium));
    // Zero stands for a schema that cannot be laid out as fields, not for a tool that takes
    // nothing.
    const QString about = parameters == 0
        ? QStringLiteral("This sheet cannot lay out what this tool takes as fields. Write its arguments here as one JSON "
                         "object, such as {\"name\": \"value\"}: it is checked against the tool's schema.")
        : QStringLiteral("This tool takes %1 parameters, more than this sheet lays out as fields. Write them here as one "
                         "JSON object, such as {\"name\": \"value\"}: it is checked against the tool's schema.")
              .arg(localeformat::wholeNumber(double(parameters), AppLanguage::current()));
    QLabel *aboutLabel = plainWrappedLabel(about, 10.5, this, QFont::Normal, true);
    aboutLabel->setObjectName(QStringLiteral("ThirdPartyToolSheet.arguments.about"));
    column->addWidget(aboutLabel);
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("ThirdPartyToolSheet.arguments.box"));
    m_editor->setAccessibleName(title);
    m_editor->setAccessibleDescription(about);
    m_editor->setFont(monospaceFont(11.5));
    m_editor->setMinimumHeight(180);
    // Tab would otherwise insert a character, and the keyboard focus could not leave the editor
    // with it.
    m_editor->setTabChangesFocus(true);
    m_editor->setPlaceholderText(QStringLiteral("{ }"));
    column->addWidget(m_editor);
    m_note = plainWrappedLabel(QString(), 10.5, this);
    m_note->setObjectName(QStringLiteral("ThirdPartyToolSheet.arguments.note"));
    setProviderInk(m_note, namedColor(NamedColor::appCoral, Appearance::instance().colorScheme()));
    m_note->hide();
    column->addWidget(m_note);
    // Read as it changes: an object is what is sent, anything else keeps Run waiting with a note.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = m_editor->toPlainText();
        // Both results are cleared first, so a blank text leaves neither an object nor a problem.
        // "{}" gives an empty object, while "[1]" parses but still counts as a problem.
        m_typed.reset();
        m_problem.clear();
        if (!typed.trimmed().isEmpty()) {
            const std::optional<JSONValue> read = JSONValue::tryParse(typed.toUtf8());
            if (read && read->isObject())
                m_typed = *read->asObject();
            else
                m_problem = applicationText(QStringLiteral("Enter an object in JSON, such as {\"name\": \"value\"}."));
        }
        // Emitted last, so that a listener reads the new state. The note keeps its old text until
        // showFaults is called.
        emit typedChanged();
    });
}

void ToolArgumentsBox::showFaults(const std::map<QString, ToolArgumentFault> &faults,
    const std::optional<ToolArgumentFault> &whole)
{
    QString shown = m_problem;
    if (shown.isEmpty()) {
        // The map is sorted by argument name, so the fault shown is the first by name, not by
        // place in the text.
        if (const auto first = faults.begin(); first != faults.end())
            shown = first->second.textAfter(first->first);
        else if (whole)
            shown = whole->text();
    }
    m_note->setText(shown);
    m_note->setVisible(!shown.isEmpty());
}

QString ToolArgumentsBox::waitingReason(const std::map<QString, ToolArgumentFault> &faults,
    const std::optional<ToolArgumentFault> &whole, const QStringList &needed, const QString &neededFormat) const
{
    if (!m_problem.isEmpty())
        return QStringLiteral("Arguments: ") + m_problem;
    if (const auto first = faults.begin(); first != faults.end())
        return first->second.textAfter(first->first);
    if (whole)
        return whole->text();
    // Missing arguments are looked for last, in the order of the list. Only the key counts:
    // {"age": null} satisfies "age", while a blank text lacks every name.
    for (const QString &name : needed) {
        if (!m_typed || !m_typed->count(name))
            return QString(neededFormat).replace(QLatin1String("%@"), name);
    }
    return {};
}

} // namespace tessary
