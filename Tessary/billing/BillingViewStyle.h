#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QWidget;

// The small drawing vocabulary the credit views share.
namespace tessary {
class AppModel;
class Credits;
}

namespace tessary::billingview {

// The interface language the environment names ("en" without one).
[[nodiscard]] QString interfaceLanguage(const AppModel &model);
// The same for a model that may be gone ("en" without one).
[[nodiscard]] QString interfaceLanguage(const AppModel *model);

// The caution colour of prices above the usual ceiling.
[[nodiscard]] inline QColor warningColor()
{
    return QColor::fromRgbF(0.961f, 0.620f, 0.043f);
}

// A label of `px` pixels, optionally of a weight and a colour, wrapping when asked.
QLabel *label(const QString &text, qreal px, QWidget *parent, int weight = -1, bool wrap = false);
void setTextColor(QWidget *widget, const QColor &color);
// The secondary label colour of the appearance in use.
[[nodiscard]] QColor secondaryTextColor();

// The close button of a credit sheet: a flat cross that `name` names to a screen reader and in its tooltip.
QPushButton *closeButton(const QString &name, QWidget *parent);

// Whether a failure shown beside a paid control refuses it for want of credits while the account can buy credits
// here: "Get credits" is then offered beside the failure.
[[nodiscard]] bool offersGetCredits(const Credits *credits, const std::optional<QString> &failure);
// "Get credits" beside such a failure, hidden until shown: its press opens the account's way to buy credits.
QPushButton *getCreditsButton(Credits *credits, const QString &language, QWidget *parent);

// The small busy indicator of the credit views: an endless 16 px progress bar without text.
QWidget *smallSpinner(QWidget *parent);

// Where the window showing `view` (a sheet) may lie: its screen's free area, and within it the window the sheet is
// over while that one is shown; empty when there is no screen.
[[nodiscard]] QRect sheetRoom(const QWidget *view);

// Makes the window that shows `view` as tall as what it shows, once its layouts have settled (on the next turn of the
// event loop; `pending`, owned by `view`, keeps it to one request at a time). Nothing while `view` is hidden, nor for
// a window that is hidden or minimised by then. A window that grew past the bottom of its room (sheetRoom) is moved
// up into it, one above its top down.
void fitWindowSoon(QWidget *view, bool &pending);

} // namespace tessary::billingview
