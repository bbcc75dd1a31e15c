#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>
#include <optional>

namespace tessary {

// A paste or a drop that was cut on its way into a field: `kept` of its `given` characters went in (characters as
// promptLength counts them).
struct PasteCut {
    qsizetype kept = 0;
    qsizetype given = 0;
    bool operator==(const PasteCut &) const = default;
};

// The sentence that says a paste was cut, in the interface language's tables under this key: "%1" the characters
// kept, "%2" those pasted.
inline constexpr char kPasteCutFormat[] = "Only the first %1 of %2 characters were pasted.";
// `format` (kPasteCutFormat in the interface language) filled with the cut's numbers as `language` writes them: "Only
// the first 20,000 of 1,048,576 characters were pasted."
[[nodiscard]] QString pasteCutText(const PasteCut &cut, const QString &format, const QString &language);
// The sentence of a field's text over its limit (`refusal`, none within it), after the cut of what was pasted when
// there was one: "Only the first 20,000 of 1,048,576 characters were pasted. The message is too long: 20,000 of
// 10,000 characters."
[[nodiscard]] std::optional<QString> afterPasteCut(const std::optional<QString> &refusal,
    const std::optional<PasteCut> &cut, const QString &format, const QString &language);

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
    // The last paste or drop that was cut, until a later change leaves the text within the sent limit (known before
    // the text's change is announced).
    [[nodiscard]] const std::optional<PasteCut> &pasteCut() const { return m_cut; }

protected:
    // Files on this computer, dropped or pasted, are no words: the field leaves them to the view around it (a page's
    // attachments), never writing their addresses into the text.
    [[nodiscard]] bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    qsizetype m_sentLimit;
    qsizetype m_mostHeld;
    std::optional<PasteCut> m_cut;
    // The cut insertion itself is under way (its own change never clears the cut).
    bool m_inserting = false;
};

// The one-line field of the same rule: what is pasted (keys, its menu, the middle button) or dropped is cut so that
// the field holds at most twice `sentLimit` characters. Typing is never cut.
class SentLineField : public QLineEdit {
    Q_OBJECT

public:
    explicit SentLineField(qsizetype sentLimit, QWidget *parent = nullptr);

    [[nodiscard]] qsizetype mostHeld() const { return m_mostHeld; }
    [[nodiscard]] const std::optional<PasteCut> &pasteCut() const { return m_cut; }
    // Inserts `text` where the cursor is (over the selection), as much of it as fits.
    void insertPasted(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    qsizetype m_sentLimit;
    qsizetype m_mostHeld;
    std::optional<PasteCut> m_cut;
    // The cut insertion itself is under way (its own change never clears the cut).
    bool m_inserting = false;
};

// What a sent field says of its text under it, by the rule of every field whose text the program sends
// (SentTextLimit): its count from four fifths of `limit` on ("8,000 / 10,000"), and over the limit, in coral, the
// sentence that holds it back ("The prompt is too long: 12,000 of 10,000 characters."), after the cut of what was
// pasted when there was one. Hidden below four fifths. `localize` gives a text of the interface language.
class SentTextCount final : public QLabel {
    Q_OBJECT

public:
    // `format` is the English sentence ("%1 of %2 characters"), looked up through `localize`.
    SentTextCount(SentTextField *field, qsizetype limit, std::function<QString(const QString &)> localize,
        QString format = QStringLiteral("The text is too long: %1 of %2 characters."), QWidget *parent = nullptr);

    // The field's text within the limit.
    [[nodiscard]] bool holds() const;
    void refresh();

private:
    QPointer<SentTextField> m_field;
    qsizetype m_limit;
    std::function<QString(const QString &)> m_localize;
    QString m_format;
};

// The cut a SentTextField or a SentLineField holds (none for any other widget, or none given).
[[nodiscard]] std::optional<PasteCut> pasteCutOf(const QWidget *field);

// The part of `inserted` that fits in a field holding `kept` characters besides what the insertion replaces, when it
// may hold `most`: its beginning, never a surrogate pair cut in two.
[[nodiscard]] QString fittingInsertion(const QString &inserted, qsizetype kept, qsizetype most);

} // namespace tessary
