/*
 * Shows one director message as markdown, with a button for each answer found in its choices tag.
 * New content is parsed once: the text goes to the markdown view and the answers to the button
 * row, which is rebuilt when they differ from the buttons on show. The choose callback is kept
 * apart from the content, so the two may be set in either order. Two palette helpers for the film
 * screen's widgets stand here as well.
 */
#include "Tessary/storychat/workspace/StoryChatDirectorMessageText.h"

#include "Tessary/chat/ui/MarkdownView.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"

#include <QVBoxLayout>

namespace tessary {

void setStoryChatTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void fillStoryChatBackground(QWidget *widget, const QColor &colour)
{
    // A colour with alpha 0 turns the fill off, so what lies behind shows through.
    widget->setAutoFillBackground(colour.alpha() > 0);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

StoryChatDirectorMessageText::StoryChatDirectorMessageText(PromptBlockServices services, qreal fontSize,
    QWidget *parent)
    : QWidget(parent)
    , m_markdown(new MarkdownView(std::move(services), this))
    , m_answerRow(new QWidget(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_markdown->setFontSize(fontSize);
    column->addWidget(m_markdown);
    new FlowLayout(8, m_answerRow);
    m_answerRow->layout()->setContentsMargins(0, 0, 0, 0);
    m_answerRow->setObjectName(QStringLiteral("directorMessage.answers"));
    m_answerRow->hide();
    column->addWidget(m_answerRow);
}

void StoryChatDirectorMessageText::setContent(const QString &content)
{
    // The stored content starts out empty, so an empty first message would count as unchanged; the
    // null test on the source lets it through.
    if (content == m_content && !m_markdown->source().isNull())
        return;
    m_content = content;
    const StoryChatChoices choices = parseChoices(content);
    m_markdown->setSource(choices.text);
    rebuildAnswers(choices.answers);
}

void StoryChatDirectorMessageText::setChoose(Choose choose)
{
    m_choose = std::move(choose);
    for (TessaryButton *button : m_answers)
        button->setEnabled(bool(m_choose));
}

void StoryChatDirectorMessageText::rebuildAnswers(const QStringList &answers)
{
    QStringList shown;
    // Comparing with the buttons' own texts keeps them, and the focus one may hold, when a changed
    // message offers the same answers in the same order.
    for (const TessaryButton *button : m_answers)
        shown << button->text();
    if (shown == answers)
        return;
    for (TessaryButton *button : m_answers)
        delete button;
    m_answers.clear();
    for (const QString &answer : answers) {
        // The answer as written: it is the director's text, not a text of the program to translate.
        auto *button = new TessaryButton(ButtonKind::secondary, answer, m_answerRow);
        button->setFont(uiFont(13, QFont::Medium));
        button->setEnabled(bool(m_choose));
        connect(button, &QPushButton::clicked, this, [this, answer] {
            // Read at the click, not when the button was made, so a callback set later takes
            // effect without a rebuild.
            if (m_choose)
                m_choose(answer);
        });
        m_answerRow->layout()->addWidget(button);
        m_answers.push_back(button);
    }
    m_answerRow->setVisible(!m_answers.empty());
}

} // namespace tessary
