#pragma once

#include <QMainWindow>

namespace tessary {

// The program's main window ("main"): 1440 × 900 by default, at least 680 × 600.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);

    static constexpr QSize kDefaultSize{1440, 900};
    static constexpr QSize kMinimumSize{680, 600};

    // Shows a one-line status at the foot of the window (connection state until the shell has its own place).
    void setStatusText(const QString &text);
};

} // namespace tessary
