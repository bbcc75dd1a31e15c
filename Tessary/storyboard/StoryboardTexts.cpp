/*
 * Wraps UTF-8 English text unchanged and returns the application's default QLocale.
 */
#include "Tessary/storyboard/StoryboardTexts.h"

namespace tessary {

QString storyboardLocalized(const char *english)
{
    return QString::fromUtf8(english);
}

QLocale interfaceLocale()
{
    return QLocale();
}

} // namespace tessary
