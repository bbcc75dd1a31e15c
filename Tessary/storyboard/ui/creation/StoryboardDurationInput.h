#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <utility>

class QLineEdit;

namespace tessary {

// The rules of the minutes-and-seconds control, apart from the widget.
namespace duration_input {

// The numerals of a typed text (any Unicode number), in order, at most two.
[[nodiscard]] QString sanitize(const QString &text);
// The two fields as a total in seconds: each read as a plain decimal number (empty or unreadable, a numeral other
// than 0-9 among them, counts as 0), the minutes capped at 60 and the seconds at 59.
[[nodiscard]] int total(const QString &minutesText, const QString &secondsText);
// The total raised to the minimum, then lowered to the maximum (the maximum wins when they contradict).
[[nodiscard]] int normalized(int total, int minimum, int maximum);
// The texts of a number of seconds: rounded to a whole number (halves away from zero), at least 0, as minutes and
// seconds without leading zeros (65 gives "1" and "5").
[[nodiscard]] std::pair<QString, QString> texts(double seconds);

} // namespace duration_input

// The film's target length as two large digit fields, minutes and seconds, with a colon between them. Each
// keystroke keeps at most two numerals in a field and moves the total at once, capped at the maximum; leaving the
// control raises it to the minimum too and rewrites both fields in plain form. A total set from outside while the
// control is not being edited rewrites the fields. Tab moves between the fields.
class StoryboardDurationInput final : public QWidget {
    Q_OBJECT

public:
    StoryboardDurationInput(double totalSeconds, int minimum, int maximum, QWidget *parent = nullptr);

    [[nodiscard]] double totalSeconds() const { return m_total; }
    // The owner's total changed: the fields follow it unless the person is editing them.
    void setTotalSeconds(double seconds);
    [[nodiscard]] int minimum() const { return m_minimum; }
    [[nodiscard]] int maximum() const { return m_maximum; }

    [[nodiscard]] QLineEdit *minutesField() const { return m_minutes; }
    [[nodiscard]] QLineEdit *secondsField() const { return m_seconds; }
    [[nodiscard]] bool isEditing() const;

signals:
    // The control moved the total (typing, leaving, or a rewrite of the fields read back).
    void totalSecondsChanged(double seconds);

private:
    void fieldChanged(QLineEdit *field);
    void commit();
    void normalize();
    void syncTexts(double seconds);
    void setTotal(double seconds);
    void focusMoved(QWidget *from, QWidget *to);

    double m_total;
    int m_minimum;
    int m_maximum;
    QLineEdit *m_minutes = nullptr;
    QLineEdit *m_seconds = nullptr;
    QWidget *m_minutesBox = nullptr;
    QWidget *m_secondsBox = nullptr;
};

} // namespace tessary
