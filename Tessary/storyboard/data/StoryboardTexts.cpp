/*
 * Looks up fixed English texts, decoded as UTF-8 because some hold non-ASCII signs, and gives the
 * interface language's locale.
 */
#include "Tessary/storyboard/data/StoryboardTexts.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"

namespace tessary {

QString storyboardLocalized(const char *english)
{
    return applicationText(QString::fromUtf8(english));
}

QLocale interfaceLocale()
{
    return QLocale(AppLanguage::current());
}

} // namespace tessary
