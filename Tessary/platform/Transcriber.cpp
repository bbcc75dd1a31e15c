/*
 * Words the errors of speech recognition: the static makers pick a case and build the message, and
 * the private constructor stores it.
 */
#include "Tessary/platform/Transcriber.h"

namespace tessary {

// Members initialise in declaration order, so m_utf8 is converted from the filled m_message, not
// the moved-from parameter.
TranscriberError::TranscriberError(Case errorCase, QString message)
    : m_case(errorCase), m_message(std::move(message)), m_utf8(m_message.toStdString())
{
}

TranscriberError TranscriberError::libraryMissing(const QString &message)
{
    return {Case::modelMissing, message};
}

TranscriberError TranscriberError::modelMissing(const QString &package)
{
    return {Case::modelMissing,
            QStringLiteral("Speech recognition needs its language model, which is not installed. Install the "
                           "package %1 and try again.")
                .arg(package)};
}

TranscriberError TranscriberError::unreadable(const QString &file, const QString &reason)
{
    // Both values go in with one arg() call, so a "%2" inside a file name stays as it is.
    return {Case::unreadable, QStringLiteral("The sound of %1 could not be read: %2").arg(file, reason)};
}

TranscriberError TranscriberError::failed(const QString &reason)
{
    return {Case::failed, QStringLiteral("Speech recognition failed: %1").arg(reason)};
}

} // namespace tessary
