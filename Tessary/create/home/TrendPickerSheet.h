#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;
class QProgressBar;

namespace tessary {

class AppModel;
class ShelfCard;

// "Make the same": every trend of the service as a grid of 150 × 210 cards; a card hands its trend on (`picked`).
// While no trend is known it shows a progress bar and asks for the trends once each time it comes on screen.
// Escape or its close button asks to close.
class TrendPickerSheet final : public QWidget {
    Q_OBJECT

public:
    explicit TrendPickerSheet(AppModel &model, QWidget *parent = nullptr);

    [[nodiscard]] std::vector<ShelfCard *> cards() const;
    [[nodiscard]] bool isWaiting() const;

signals:
    void picked(const QString &slug);
    void closeRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    QPointer<AppModel> m_model;
    QWidget *m_grid = nullptr;
    QGridLayout *m_cards = nullptr;
    QProgressBar *m_waiting = nullptr;
};

} // namespace tessary
