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

// What the address field opens for `text`, said in the line under it while it is typed: "Opens news.example",
// "Opens 192.168.1.1 on this computer or its local network", "Searches duckduckgo.com for “rain at sea”", and for
// an address of another kind than a web page (file:, javascript:, data:, about:, ftp:, mailto: and the like), which
// the field never opens: "Only web pages open here. Searches duckduckgo.com for “file:///etc/passwd”". None for
// blank text. In the interface language; a long text is cut with "…".
[[nodiscard]] std::optional<QString> addressFieldLine(const QString &text, const QUrl &searchPage);

} // namespace tessary
