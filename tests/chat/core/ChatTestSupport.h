#pragma once

// Small helpers of the general chat's value tests: JSON from text, and the interface language or the default
// locale of one test, restored after it.
#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/JSONValue.h"

#include <QLocale>

#include <optional>

namespace tessary::test {

inline JSONValue json(const char *text)
{
    return JSONValue::parse(QByteArrayView(text));
}

inline JSONValue json(const QByteArray &text)
{
    return JSONValue::parse(text);
}

struct ChatLanguageScope {
    explicit ChatLanguageScope(const char *language)
        : previous(AppLanguage::chosen())
    {
        AppLanguage::setChosen(QString::fromLatin1(language));
    }
    ~ChatLanguageScope() { AppLanguage::setChosen(previous); }
    std::optional<QString> previous;
};

struct DefaultLocaleScope {
    explicit DefaultLocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocaleScope() { QLocale::setDefault(previous); }
    QLocale previous;
};

} // namespace tessary::test
