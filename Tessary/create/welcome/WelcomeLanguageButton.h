#pragma once

#include "Tessary/config/AppLanguage.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class WelcomeGlass;

// The welcome screen's language picker: a glass capsule with the globe, the current language's own name and an
// up-down chevron; a click opens a glass panel above it (270 × 340) with "Search languages" and the languages the
// program ships ("native · English", the current one ticked). Choosing one closes the panel, empties the search and
// switches the interface language (kept for the next start); Escape or a second click closes it. The capsule takes
// the reading direction of the interface language; each row that of its own language.
class WelcomeLanguageButton final : public QWidget {
    Q_OBJECT

public:
    // Switches the interface language (AppLanguage::apply, kept) unless a test gives its own.
    using Apply = std::function<void(const QString &id)>;

    explicit WelcomeLanguageButton(QWidget *parent = nullptr, Apply apply = {});

    [[nodiscard]] bool isOpen() const { return m_open; }
    void setOpen(bool open);
    [[nodiscard]] QString query() const;
    void setQuery(const QString &query);
    // The rows' languages as listed now.
    [[nodiscard]] std::vector<AppLanguageChoice> listedChoices() const { return m_listed; }
    // What a row does.
    void select(const AppLanguageChoice &choice);

    [[nodiscard]] QAbstractButton *capsule() const { return m_capsule; }
    [[nodiscard]] QWidget *panel() const;
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }

signals:
    void openChanged(bool open);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildList();
    void retranslate();

    Apply m_apply;
    bool m_open = false;
    std::vector<AppLanguageChoice> m_listed;
    WelcomeGlass *m_panel;
    QLineEdit *m_search;
    QScrollArea *m_scroll;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    QAbstractButton *m_capsule;
};

} // namespace tessary
