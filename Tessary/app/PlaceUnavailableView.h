#pragma once

#include <QString>
#include <QWidget>

namespace tessary {

// A place of the window that cannot open: the program's settings could not be read, or what the place works on is
// gone. It names the place and says why, centred, in place of the view.
class PlaceUnavailableView final : public QWidget {
    Q_OBJECT

public:
    enum class Reason { settingsUnreadable, nothingToShow };

    PlaceUnavailableView(const QString &symbol, const QString &title, Reason reason, QWidget *parent = nullptr);

    [[nodiscard]] const QString &symbol() const { return m_symbol; }
    [[nodiscard]] Reason reason() const { return m_reason; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString detail() const;

private:
    QString m_symbol;
    Reason m_reason;
};

} // namespace tessary
