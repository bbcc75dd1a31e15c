#include "Tessary/browser/OffscreenTabPicture.h"

#include "Tessary/browser/BrowserTab.h"

#include <QCoroTimer>
#include <QStackedWidget>
#include <QWidget>

#include <chrono>
#include <memory>

namespace tessary {

namespace {

// Long enough for the engine to lay out and paint the page in its new place, a few of its frames.
constexpr auto kPaintTime = std::chrono::milliseconds(400);

} // namespace

QCoro::Task<QImage> offscreenTabPicture(QPointer<BrowserTab> tab, QSize size)
{
    QPointer<QWidget> view = tab ? tab->view() : nullptr;
    if (!view || size.isEmpty())
        co_return QImage();
    // Where the view lives now, to give it back there.
    const QPointer<QWidget> formerParent = view->parentWidget();
    const QPointer<QStackedWidget> pages = qobject_cast<QStackedWidget *>(formerParent.data());
    const QPointer<QWidget> shownPage = pages ? pages->currentWidget() : nullptr;
    const bool wasHidden = view->isHidden();

    auto host = std::make_unique<QWidget>();
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->resize(size);
    view->setParent(host.get());
    view->setGeometry(QRect(QPoint(0, 0), size));
    view->show();
    host->show();
    co_await QCoro::sleepFor(kPaintTime);

    QImage picture;
    if (view && tab)
        picture = view->grab().toImage();
    // Given back before the host goes, so that the host never takes the view with it.
    if (view) {
        if (pages) {
            pages->addWidget(view);
            if (shownPage)
                pages->setCurrentWidget(shownPage);
        } else {
            view->setParent(formerParent);
        }
        if (wasHidden)
            view->hide();
    }
    co_return picture;
}

} // namespace tessary
