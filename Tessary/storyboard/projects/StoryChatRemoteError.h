#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace tessary {

// A refusal or failure that a workspace tool reports inside its own result (an error result whose payload is an
// object with "error", "detail" and "turn_id"). Callers branch on `code` ("DUPLICATE" with a turn id means the
// request was already accepted); everywhere else the message is shown.
class StoryChatRemoteError : public std::exception {
public:
    // Never fails: a missing key or a value of another kind gives the default ("UNKNOWN", empty, none). Numbers
    // become plain text so that a turn id goes back to the server exactly as it came.
    explicit StoryChatRemoteError(const JSONValue::Object &payload);
    StoryChatRemoteError(QString code, QString detail, std::optional<QString> turnID);

    [[nodiscard]] const QString &code() const { return m_code; }
    [[nodiscard]] const QString &detail() const { return m_detail; }
    [[nodiscard]] const std::optional<QString> &turnID() const { return m_turnID; }

    // The fixed text of a known code (case-sensitive), translated ("Not enough credits" for a credits refusal of
    // any spelling); otherwise the service's own explanation untranslated, so that the service can add codes
    // without a new build, or a fixed sentence when it gave none. The code itself is never part of it (it is
    // logged).
    [[nodiscard]] QString message() const;
    // A code that refuses for want of credits (INSUFFICIENT_CREDITS and its other spellings, any case).
    [[nodiscard]] static bool isCreditsCode(const QString &code);
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    bool operator==(const StoryChatRemoteError &other) const
    {
        return m_code == other.m_code && m_detail == other.m_detail && m_turnID == other.m_turnID;
    }

private:
    QString m_code;
    QString m_detail;
    std::optional<QString> m_turnID;
    QByteArray m_what;
};

} // namespace tessary
