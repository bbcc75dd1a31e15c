/*
 * Builds the sentence that names a missing package, filling both places in one pass so that a "%2"
 * inside `feature` stays literal.
 */
#include "Tessary/platform/MissingLibrary.h"

namespace tessary {

std::optional<QString> missingLibraryMessage(const QString &feature, const char *package)
{
    if (package == nullptr)
        return std::nullopt;
    return QStringLiteral("%1 needs %2. Install it and try again.").arg(feature, QString::fromUtf8(package));
}

} // namespace tessary
