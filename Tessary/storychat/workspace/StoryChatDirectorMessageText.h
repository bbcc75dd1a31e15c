#pragma once

#include "Tessary/chat/ui/PromptBlock.h"
#include "Tessary/storychat/workspace/StoryChatMessageText.h"

#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace tessary {

class MarkdownView;
class TessaryButton;

// Sets a label's (or any widget's) text colour and a widget's own background, the way the film screen's views
// colour their parts from the named colours.
void setStoryChatTextColour(QWidget *widget, const QColor &colour);
void fillStoryChatBackground(QWidget *widget, const QColor &colour);

// A director's message: its text without the choices tag as markdown, and below it one button per answer that
// hands the answer to `choose`. Without `choose` the buttons show but are disabled.
class StoryChatDirectorMessageText final : public QWidget {
    Q_OBJECT

public:
    using Choose = std::function<void(const QString &answer)>;

    StoryChatDirectorMessageText(PromptBlockServices services, qreal fontSize, QWidget *parent = nullptr);

    // A new content is read again; the same one changes nothing.
    void setContent(const QString &content);
    [[nodiscard]] const QString &content() const { return m_content; }
    void setChoose(Choose choose);
    [[nodiscard]] bool canChoose() const { return bool(m_choose); }

    [[nodiscard]] MarkdownView *markdown() const { return m_markdown; }
    [[nodiscard]] const std::vector<TessaryButton *> &answerButtons() const { return m_answers; }

private:
    void rebuildAnswers(const QStringList &answers);

    QString m_content;
    Choose m_choose;
    MarkdownView *m_markdown;
    QWidget *m_answerRow;
    std::vector<TessaryButton *> m_answers;
};

} // namespace tessary
