#include "Tessary/editlab/recipe/EditLabTexts.h"

#include "Tessary/mcp/MCPTexts.h"

#include <QList>

#include <mutex>

namespace tessary::editlab {

namespace {

struct Installed {
    std::mutex lock;
    EditLabTexts::Lookup lookup;
    EditLabTexts::CurrentLanguage currentLanguage;
};

Installed &installed()
{
    static Installed services;
    return services;
}

// Copies taken under the lock and called outside it, so a lookup that is slow (or itself formats a text) never
// holds other threads up.
EditLabTexts::Lookup installedLookup()
{
    const std::lock_guard guard(installed().lock);
    return installed().lookup;
}

EditLabTexts::CurrentLanguage installedLanguage()
{
    const std::lock_guard guard(installed().lock);
    return installed().currentLanguage;
}

QString localizedIn(const QString &key, const QString &language)
{
    const EditLabTexts::Lookup lookup = installedLookup();
    if (!lookup)
        return key;
    const QString text = lookup(key, language);
    return text.isEmpty() ? key : text;
}

} // namespace

void EditLabTexts::install(Lookup lookup, CurrentLanguage currentLanguage)
{
    const std::lock_guard guard(installed().lock);
    installed().lookup = std::move(lookup);
    installed().currentLanguage = std::move(currentLanguage);
}

QString EditLabTexts::currentLanguage()
{
    const CurrentLanguage language = installedLanguage();
    QString identifier = language ? language() : QString();
    return identifier.isEmpty() ? QStringLiteral("en") : identifier;
}

QString EditLabTexts::localized(const QString &key)
{
    return localizedIn(key, currentLanguage());
}

namespace {

QLocale numberLocale(const QString &language)
{
    QLocale locale(language);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString fill(const QString &format, const QLocale &locale, std::initializer_list<TextArgument> arguments)
{
    QList<QString> texts;
    texts.reserve(qsizetype(arguments.size()));
    for (const TextArgument &argument : arguments) {
        if (const auto *number = std::get_if<qint64>(&argument.value()))
            texts.append(locale.toString(*number));
        else
            texts.append(std::get<QString>(argument.value()));
    }
    // The program's one placeholder filler takes a braced list: the texts go in as eight slots (no edit text has
    // more than three arguments; a slot past the given ones fills as nothing, as a missing argument does).
    Q_ASSERT(texts.size() <= 8);
    const auto at = [&](qsizetype i) { return i < texts.size() ? texts.at(i) : QString(); };
    return mcp::fillFormat(format, {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)});
}

} // namespace

QString EditLabTexts::format(const QString &key, std::initializer_list<TextArgument> arguments)
{
    const QString language = currentLanguage();
    return fill(localizedIn(key, language), numberLocale(language), arguments);
}

EditLabTexts::Formats::Formats() : m_language(currentLanguage()), m_locale(numberLocale(m_language)) {}

QString EditLabTexts::Formats::format(const QString &key, std::initializer_list<TextArgument> arguments)
{
    auto found = m_texts.constFind(key);
    if (found == m_texts.cend())
        found = m_texts.insert(key, localizedIn(key, m_language));
    return fill(*found, m_locale, arguments);
}

} // namespace tessary::editlab
