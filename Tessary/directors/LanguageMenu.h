#pragma once

#include "Tessary/ui/Popover.h"

#include <QPointer>
#include <QPushButton>

#include <functional>
#include <vector>

namespace tessary {



// One language a film can be made in.
struct FilmLanguageChoice {
    QString code;
    QString label;
    bool operator==(const FilmLanguageChoice &) const = default;
};

// A compact picker of a film's language: the button shows the chosen one and opens a popover with a search field
// over the list (a checkmark at the chosen one). Choosing sets the selection, closes the popover and clears the
// search; any other closing keeps the search for the next opening.
class LanguageMenu final : public QPushButton {
    Q_OBJECT

public:
    LanguageMenu(std::vector<FilmLanguageChoice> languages, QString selection, QWidget *parent = nullptr);

    // The label of the selected language; the code itself when no language has it.
    [[nodiscard]] static QString currentLabel(const std::vector<FilmLanguageChoice> &languages, const QString &selection);
    // The languages whose label or code holds the query (case aside, untrimmed), in their order; all for none.
    [[nodiscard]] static std::vector<FilmLanguageChoice> filteredLanguages(
        const std::vector<FilmLanguageChoice> &languages, const QString &query);

    [[nodiscard]] const QString &selection() const { return m_selection; }
    void setSelection(const QString &code);
    void setLanguages(std::vector<FilmLanguageChoice> languages);
    [[nodiscard]] const QString &query() const { return m_query; }
    [[nodiscard]] Popover *popover() const { return m_popover; }
    void setOpen(bool open);
    void choose(const FilmLanguageChoice &language);

signals:
    // The person chose a language (also the one already chosen).
    void chosen(const QString &code);

private:
    void refresh();

    std::vector<FilmLanguageChoice> m_languages;
    QString m_selection;
    QString m_query;
    QPointer<Popover> m_popover;
};

} // namespace tessary
