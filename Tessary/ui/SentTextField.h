#pragma once

#include <QPlainTextEdit>

namespace tessary {

// A plain text field whose text the program sends (a message, a prompt): what is pasted or dropped into it is cut so
// that it never holds more than twice `sentLimit` characters. A text a little over the limit stays whole, to be
// counted and shortened; a pasted megabyte, or a line without a break, would take the window for minutes to lay
// out. Typing is never cut.
class SentTextField : public QPlainTextEdit {
    Q_OBJECT

public:
    // How many times the sent limit the field holds at most.
    static constexpr qsizetype kHeldFactor = 2;

    explicit SentTextField(qsizetype sentLimit, QWidget *parent = nullptr);

    [[nodiscard]] qsizetype mostHeld() const { return m_mostHeld; }

protected:
    void insertFromMimeData(const QMimeData *source) override;

private:
    qsizetype m_mostHeld;
};

// The part of `inserted` that fits in a field holding `kept` characters besides what the insertion replaces, when it
// may hold `most`: its beginning, never a surrogate pair cut in two.
[[nodiscard]] QString fittingInsertion(const QString &inserted, qsizetype kept, qsizetype most);

} // namespace tessary
