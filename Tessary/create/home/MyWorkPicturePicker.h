#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QCoroTask>
#include <QImage>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QListView;
class QStandardItemModel;

namespace tessary {

// The pictures of My work a trend photo can come from, in the given order: images only, each by its https address
// else its local file (neither: left out), the first of the same address kept.
[[nodiscard]] std::vector<GeneratedAsset> myWorkPictures(const std::vector<GeneratedAsset> &assets);

// The address a picker cell's picture is read from: the https address, else the local file.
[[nodiscard]] std::optional<QUrl> myWorkPictureURL(const GeneratedAsset &asset);

// "Choose from My work": the library's pictures as a grid of thumbnails (at most 160 px, read off the main thread;
// the picture symbol until one is in, and where none comes); a click hands the asset on (`picked`) and asks to
// close. Empty: "No pictures in My work yet.".
class MyWorkPicturePicker final : public QWidget {
    Q_OBJECT

public:
    // A picture by address at a longest side: the program's image pipeline unless a test gives its own.
    using Thumbnails = std::function<QCoro::Task<std::optional<QImage>>(QUrl url, double maxPixel)>;
    static constexpr double kThumbnailPixels = 160;

    MyWorkPicturePicker(std::vector<GeneratedAsset> assets, std::function<QString(const QString &)> localize,
        QWidget *parent = nullptr, Thumbnails thumbnails = {});
    // Whether the cell of a picture shows its thumbnail (rather than the symbol).
    [[nodiscard]] bool showsThumbnail(int row) const;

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
    std::vector<bool> m_loaded;
};

} // namespace tessary
