#pragma once

#include <QUrl>

namespace tessary {

// Opens an address in the person's default browser. The OAuth sign-in sends the authorization page through
// it; the program passes one over the desktop's URL handler, tests one that follows the page's redirect.
class BrowserOpener {
public:
    virtual ~BrowserOpener() = default;
    // False when the page could not be handed to a browser.
    [[nodiscard]] virtual bool open(const QUrl &url) = 0;
};

} // namespace tessary
