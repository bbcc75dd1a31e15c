#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tessary {

class Defaults;

// The page that receives searches: the https address stored under kChatBrowserSearchAddressKey when it is one
// with a host, else the default search page.
[[nodiscard]] QUrl searchPage(const Defaults &defaults);

// What the person typed into the address field, as the address to load (none for blank text): a whole http or
// https address as it is; "localhost" or a dotted IPv4 address, with an optional port and path, over http; a text
// without spaces that holds a dot and names a host with a dot, over https; anything else (other schemes too) is
// searched for on `searchPage`, trimmed, as its query item "q".
[[nodiscard]] std::optional<QUrl> parseAddressInput(const QString &text, const QUrl &searchPage);

} // namespace tessary
