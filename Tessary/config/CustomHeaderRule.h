#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace tessary {

// Whether a custom header may be sent: none when it may, otherwise the reason it may not (the header's name
// for a refused name, "control characters are not allowed" for a refused value). Names are letters, digits
// and "-"; the names the client sets itself and the framing and hop-by-hop names are reserved.
[[nodiscard]] std::optional<QString> customHeaderRefusal(QStringView name, QStringView value);

// Whether the text is an HTTP token (RFC 9110): what a cookie name must be, so that it cannot end the pair or
// start another one.
[[nodiscard]] bool isHTTPToken(QStringView text);

} // namespace tessary
