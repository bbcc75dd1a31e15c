/*
 * Supplies the billing views with shared widgets, colors, language lookup and window fitting. The
 * widget factories hand their result to the given parent, which owns it. The fitting works on the
 * window around a view and takes its room from sheetRoom(); it keeps no state here but uses a flag
 * that the caller owns.
 */
#include "Tessary/billing/BillingViewStyle.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace tessary::billingview {

QString interfaceLanguage(const AppModel &model)
{
    // The environment's language source may be unset, so it is tested before the call, and English
    // stands in for it.
    const auto &environment = model.environment();
    return environment.interfaceLanguage ? environment.interfaceLanguage() : QStringLiteral("en");
}

QString interfaceLanguage(const AppModel *model)
{
    return model ? interfaceLanguage(*model) : QStringLiteral("en");
}

QLabel *label(const QString &text, qreal px, QWidget *parent, int weight, bool wrap)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    // Pixel sizes are whole numbers, so 12.5 becomes 13. A negative weight keeps the weight the
    // font already has.
    font.setPixelSize(qRound(px));
    if (weight >= 0)
        font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setWordWrap(wrap);
    return label;
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    // Both roles are set because labels draw with WindowText while entry fields draw with Text.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QColor secondaryTextColor()
{
    return secondaryColor(Appearance::instance().colorScheme());
}

QPushButton *closeButton(const QString &name, QWidget *parent)
{
    auto *close = new QPushButton(parent);
    close->setFlat(true);
    close->setIcon(symbolIcon(QStringLiteral("xmark")));
    close->setIconSize(QSize(12, 12));
    close->setAccessibleName(name);
    close->setToolTip(name);
    close->setCursor(Qt::PointingHandCursor);
    return close;
}

QWidget *smallSpinner(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // A range from 0 to 0 puts the progress bar in its busy state, with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(16, 16);
    return bar;
}

bool offersGetCredits(const Credits *credits, const std::optional<QString> &failure)
{
    // The order matters: the pointer and the optional are tested before they are dereferenced, and
    // the message is classified only when credits can be bought.
    return credits && failure && credits->supportsBuyCredits()
        && classifyFailureMessage(*failure).kind == GenerationFailure::Kind::credits;
}

QPushButton *getCreditsButton(Credits *credits, const QString &language, QWidget *parent)
{
    auto *button = new TessaryButton(ButtonKind::secondary, applicationText(QStringLiteral("Get credits"), language), parent);
    button->setObjectName(QStringLiteral("getCredits"));
    // Starts hidden, so the view that places it has to show it; offersGetCredits() tells when
    // buying credits answers a failure.
    button->hide();
    // The button may outlive the credits object; the guarded pointer is null then, and a click
    // does nothing.
    QPointer<Credits> buying(credits);
    QObject::connect(button, &QPushButton::clicked, button, [buying] {
        if (buying)
            buying->showBuyCredits();
    });
    return button;
}

QRect sheetRoom(const QWidget *view)
{
    const QWidget *top = view->window();
    return sheetRoomOver(top, top->parentWidget());
}

void fitWindowSoon(QWidget *view, bool &pending)
{
    // Several requests before the event loop runs again collapse into one fit. A hidden view
    // returns without setting the flag, so a request after it is shown still works.
    if (pending || !view->isVisible())
        return;
    pending = true;
    // `pending` is captured by reference, so the flag must live as long as the view, for instance
    // as its member. With the view as context, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, view, [view, &pending] {
        // Cleared before the early returns, so that a window found hidden or minimized does not
        // block later requests.
        pending = false;
        QWidget *top = view->window();
        if (!top || !top->isVisible() || top->isMinimized())
            return;
        // A sheet fits its view itself, within its room.
        if (auto *sheet = qobject_cast<SheetDialog *>(top)) {
            sheet->fitToView();
            return;
        }
        top->adjustSize();
        // Grown downwards past its room's edge: moved up, so that its lower buttons stay within reach.
        if (const QRect room = sheetRoom(view); !room.isEmpty()) {
            // With a room from 0 to 1000 and a frame from 300 to 1100, the overshoot is 100 and
            // the window moves up to 200. If the frame starts at 50 instead, the result would be
            // -50, and max() holds it at 0, so the top edge stays in the room.
            const QRect frame = top->frameGeometry();
            if (frame.bottom() > room.bottom())
                top->move(top->x(), std::max(room.top(), top->y() - (frame.bottom() - room.bottom())));
            else if (frame.top() < room.top())
                top->move(top->x(), top->y() + (room.top() - frame.top()));
        }
    });
}

} // namespace tessary::billingview
