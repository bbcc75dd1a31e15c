#include "Tessary/config/AppLanguage.h"

#include "Tessary/config/LocalizedText.h"

#include <QLocale>

#include <mutex>

namespace tessary {

namespace {

std::mutex g_lock;
std::optional<QString> g_chosen;

} // namespace

QString normalizedLanguageCode(QStringView code)
{
    return code.toString().replace(u'_', u'-').toLower();
}

QString baseLanguageCode(QStringView code)
{
    const QString normalized = normalizedLanguageCode(code);
    const auto pieces = normalized.split(u'-', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.first();
}

std::optional<QString> bestLanguageMatch(const QStringList &available, const QStringList &preferences)
{
    for (const auto &preference : preferences) {
        const QString wanted = normalizedLanguageCode(preference);
        for (const auto &code : available) {
            if (normalizedLanguageCode(code) == wanted)
                return code;
        }
        const QString base = baseLanguageCode(preference);
        for (const auto &code : available) {
            if (normalizedLanguageCode(code) == base)
                return code;
        }
    }
    return std::nullopt;
}

QString AppLanguage::current()
{
    {
        std::lock_guard lock(g_lock);
        if (g_chosen && !g_chosen->isEmpty())
            return *g_chosen;
    }
    if (auto match = bestLanguageMatch(applicationLanguages(), QLocale::system().uiLanguages()))
        return *match;
    return QStringLiteral("en");
}

void AppLanguage::setChosen(std::optional<QString> language)
{
    std::lock_guard lock(g_lock);
    g_chosen = std::move(language);
}

} // namespace tessary
