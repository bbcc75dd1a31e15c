/*
 * Turns a UTF-8 key into display text through the AppLanguage lookup.
 */
#include "Tessary/storychat/StoryChatText.h"

#include "Tessary/config/AppLanguage.h"

namespace tessary {

QString storyChatText(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

} // namespace tessary
