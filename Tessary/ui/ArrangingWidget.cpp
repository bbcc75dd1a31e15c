#include "Tessary/ui/ArrangingWidget.h"

#include <QResizeEvent>

namespace tessary {

void ArrangingWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

} // namespace tessary
