#pragma once

#include "Tessary/auth/BrowserOpener.h"

#include <QDesktopServices>

namespace tessary {

// The person's default browser, through the desktop's URL handler. Kept in a header so that the sign-in
// library itself needs no GUI module: the program, which links it anyway, makes the one instance.
class DesktopBrowserOpener final : public BrowserOpener {
public:
    [[nodiscard]] bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

} // namespace tessary
