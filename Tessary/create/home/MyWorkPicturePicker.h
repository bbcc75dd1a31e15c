#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QWidget>

#include <vector>

class QLabel;
class QListView;
class QStandardItemModel;

namespace tessary {

// The pictures of My work a trend photo can come from, in the given order: images only, each by its https address
// else its local file (neither: left out), the first of the same address kept.
[[nodiscard]] std::vector<GeneratedAsset> myWorkPictures(const std::vector<GeneratedAsset> &assets);

// "Choose from My work": the library's pictures as a grid of icons; a click hands the asset on (`picked`) and asks
// to close. Empty: "No pictures in My work yet.".
class MyWorkPicturePicker final : public QWidget {
    Q_OBJECT

public:
    MyWorkPicturePicker(std::vector<GeneratedAsset> assets, std::function<QString(const QString &)> localize,
        QWidget *parent = nullptr);

    [[nodiscard]] const std::vector<GeneratedAsset> &pictures() const { return m_pictures; }
    [[nodiscard]] QListView *grid() const { return m_grid; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }

signals:
    void picked(const tessary::GeneratedAsset &asset);
    void closeRequested();

private:
    std::vector<GeneratedAsset> m_pictures;
    QListView *m_grid;
    QStandardItemModel *m_items;
    QLabel *m_empty;
};

} // namespace tessary
