#pragma once

#include <QButtonGroup>
#include <QList>
#include <QPointer>

#include <vector>

class QAbstractButton;

namespace tessary {

// One choice among checkable buttons, exactly one of them chosen at all times, on screen and to a screen reader
// (each reads as a radio button, checked when chosen). Pressing the chosen one, by a click, the keyboard or an
// accessible action, keeps it chosen and changes nothing: `chose` says only that another one was chosen. The view
// draws each button as its checked state says.
class ExclusiveChoice final : public QButtonGroup {
    Q_OBJECT

public:
    // A kind of exclusive choice the program makes, declared once (at namespace scope) beside the code that makes
    // it: the program's list of its exclusive choices, so that a check can reach every one of them.
    class Kind {
    public:
        // `name` is a short key ("music.takes"), `where` says in words where a person meets it.
        Kind(const char *name, const char *where);
        Kind(const Kind &) = delete;
        Kind &operator=(const Kind &) = delete;
        [[nodiscard]] const char *name() const { return m_name; }
        [[nodiscard]] const char *where() const { return m_where; }

    private:
        const char *m_name;
        const char *m_where;
    };

    // Every kind the program declares, in the order they were declared.
    [[nodiscard]] static const std::vector<const Kind *> &kinds();
    // The choices that exist now (main thread only).
    [[nodiscard]] static QList<ExclusiveChoice *> existing();

    ExclusiveChoice(const Kind &kind, QObject *parent);
    ~ExclusiveChoice() override;

    [[nodiscard]] const Kind &kind() const { return *m_kind; }
    // Adds a button under `id` (made checkable). The first one added is chosen until `show` says otherwise.
    void addChoice(QAbstractButton *button, int id);
    // Shows `id` chosen as the view's state has it, without saying that it was chosen.
    void show(int id);
    [[nodiscard]] int chosen() const { return checkedId(); }
    // How many times a person chose another one.
    [[nodiscard]] int choicesMade() const { return m_choicesMade; }

signals:
    // Another one was chosen by a person.
    void chose(int id);

private:
    const Kind *m_kind;
    bool m_showing = false;
    int m_choicesMade = 0;
};

} // namespace tessary
