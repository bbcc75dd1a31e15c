#pragma once

#include <QHash>
#include <QLocale>
#include <QString>

#include <functional>
#include <initializer_list>
#include <variant>

namespace tessary::editlab {

// One argument of a text format: a whole number ("%lld") or a text ("%@").
class TextArgument {
public:
    TextArgument(qint64 number) : m_value(number) {}
    TextArgument(int number) : m_value(qint64(number)) {}
    TextArgument(QString text) : m_value(std::move(text)) {}
    TextArgument(const char *utf8) : m_value(QString::fromUtf8(utf8)) {}

    [[nodiscard]] const std::variant<qint64, QString> &value() const { return m_value; }

private:
    std::variant<qint64, QString> m_value;
};

// The user-facing texts of the edit document and its engines: a key (the English wording) looked up in the interface
// language, and numbers written in that language's locale. The application installs the lookup and the language
// at start (the edit libraries do not link the configuration); until then every key is its own text, in "en".
// Safe from any thread: media jobs format their progress texts on workers.
class EditLabTexts {
public:
    // The text of a key in a language; an empty result stands for "no translation".
    using Lookup = std::function<QString(const QString &key, const QString &language)>;
    // The identifier of the interface language in use ("en", "de", "pt-br").
    using CurrentLanguage = std::function<QString()>;

    // Installs both services; an empty function restores its default.
    static void install(Lookup lookup, CurrentLanguage currentLanguage);

    // The key's text in the current language, or the key itself. Never fails.
    [[nodiscard]] static QString localized(const QString &key);
    // The current language's identifier, "en" when none is known.
    [[nodiscard]] static QString currentLanguage();
    // The key's text filled in order: "%lld" with a number in the current language's locale (no digit grouping,
    // as printf writes it), "%@" with a text, "%%" as a percent sign; "%n$lld" and "%n$@" take the n-th argument.
    [[nodiscard]] static QString format(const QString &key, std::initializer_list<TextArgument> arguments);

    // The same for many texts in a row: the language and its locale are taken once, at construction, and each
    // key's text the first time it is asked for (a layout naming hundreds of items asks for a few formats).
    class Formats {
    public:
        Formats();
        [[nodiscard]] QString format(const QString &key, std::initializer_list<TextArgument> arguments);

    private:
        QString m_language;
        QLocale m_locale;
        QHash<QString, QString> m_texts;
    };
};

} // namespace tessary::editlab
