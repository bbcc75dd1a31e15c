#pragma once

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QSize>

namespace tessary {

class BrowserTab;

// A picture of a tab that is not on screen: its view is lent to a host that is never shown on the screen, `size`
// large, painted there for a moment and grabbed, then given back where it was (its panel's pages, the page shown
// there unchanged). A null picture when the tab has no view or goes meanwhile. Main thread only.
QCoro::Task<QImage> offscreenTabPicture(QPointer<BrowserTab> tab, QSize size);

} // namespace tessary
