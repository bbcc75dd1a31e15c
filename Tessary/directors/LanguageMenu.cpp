/*
 * Builds the popover anew at each opening from the members that outlive it: the languages, the
 * selection and the search text. m_popover is both the handle and the open flag; as a guarded
 * pointer it turns null by itself once the popover has deleted itself on closing. A click in the
 * list ends in choose(), the one place that emits chosen.
 */
#include "Tessary/directors/LanguageMenu.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/Symbols.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace tessary {

LanguageMenu::LanguageMenu(std::vector<FilmLanguageChoice> languages, QString selection, QWidget *parent)
    : QPushButton(parent)
    , m_languages(std::move(languages))
    , m_selection(std::move(selection))
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(28);
    setIcon(symbolIcon(QStringLiteral("chevron.down"), secondaryColor(scheme)));
    setIconSize(QSize(8, 8));
    // Mirrored, so the chevron stands after the label instead of before it.
    setLayoutDirection(Qt::RightToLeft);
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; "
                                 "padding: 0 10px; }")
                      .arg(namedColor(NamedColor::appCard, scheme).name(QColor::HexArgb),
                          primaryColor(scheme).name(QColor::HexArgb)));
    connect(this, &QPushButton::clicked, this, [this] { setOpen(!m_popover); });
    refresh();
}

QString LanguageMenu::currentLabel(const std::vector<FilmLanguageChoice> &languages, const QString &selection)
{
    for (const FilmLanguageChoice &language : languages) {
        if (language.code == selection)
            return language.label;
    }
    return selection;
}

std::vector<FilmLanguageChoice> LanguageMenu::filteredLanguages(const std::vector<FilmLanguageChoice> &languages,
    const QString &query)
{
    if (query.isEmpty())
        return languages;
    std::vector<FilmLanguageChoice> found;
    for (const FilmLanguageChoice &language : languages) {
        if (language.label.contains(query, Qt::CaseInsensitive) || language.code.contains(query, Qt::CaseInsensitive))
            found.push_back(language);
    }
    return found;
}

void LanguageMenu::setSelection(const QString &code)
{
    // Does not emit chosen, so the owner can set the selection from its own state without hearing
    // it back.
    m_selection = code;
    refresh();
}

void LanguageMenu::setLanguages(std::vector<FilmLanguageChoice> languages)
{
    m_languages = std::move(languages);
    refresh();
}

void LanguageMenu::refresh()
{
    setText(currentLabel(m_languages, m_selection));
}

void LanguageMenu::choose(const FilmLanguageChoice &language)
{
    m_selection = language.code;
    refresh();
    setOpen(false);
    m_query.clear();
    // Last, so that a handler already finds the new selection, the popover dismissed and the
    // search cleared.
    emit chosen(language.code);
}

void LanguageMenu::setOpen(bool open)
{
    if (!open) {
        if (m_popover)
            m_popover->dismiss();
        return;
    }
    if (m_popover)
        return;
    auto *popover = new Popover(this);
    popover->setObjectName(QStringLiteral("languageMenu.popover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto *content = new QWidget;
    content->setFixedWidth(280);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    // The kept search goes in before textChanged is connected, so it triggers no fill; the list
    // gets its first one from the direct call below.
    auto *search = new QLineEdit(m_query, content);
    search->setObjectName(QStringLiteral("languageMenu.search"));
    search->setPlaceholderText(AppLanguage::localized(QStringLiteral("Find a language")));
    column->addWidget(search);
    auto *list = new QListWidget(content);
    list->setObjectName(QStringLiteral("languageMenu.list"));
    list->setFixedHeight(300);
    list->setSpacing(1);
    column->addWidget(list);
    // Copied into the connection below, yet it reads m_languages, m_query and m_selection anew at
    // each run.
    const auto fill = [this, list] {
        list->clear();
        for (const FilmLanguageChoice &language : filteredLanguages(m_languages, m_query)) {
            auto *item = new QListWidgetItem(language.label, list);
            item->setData(Qt::UserRole, language.code);
            item->setSizeHint(QSize(0, 26));
            if (language.code == m_selection)
                item->setIcon(symbolIcon(QStringLiteral("checkmark")));
        }
    };
    fill();
    // The list is the context: the connection ends with it, so fill cannot run on a deleted list.
    connect(search, &QLineEdit::textChanged, list, [this, fill](const QString &typed) {
        m_query = typed;
        fill();
    });
    connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QString code = item->data(Qt::UserRole).toString();
        // Rows follow the filtered list, so a row number says nothing about the place in
        // m_languages; the code finds the choice. With duplicate codes the first one is taken, and
        // a code no longer there chooses nothing.
        for (const FilmLanguageChoice &language : m_languages) {
            if (language.code == code) {
                choose(language);
                return;
            }
        }
    });
    popover->setContent(content);
    m_popover = popover;
    popover->open();
}

} // namespace tessary
