#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcGrid)

namespace tessary {

class Sleeper;

// Width-to-height ratios of generated assets, worked out once from a picture (or reported from a clip's first frame)
// and kept across launches in "shapes/shapes.json", so that grids size their tiles before the media arrives. Lives on
// the main thread. A change is saved 1.5 s after the last one of a burst; a save still pending is written when the
// program quits and when the cache is destroyed.
class ShapeCache final : public QObject {
    Q_OBJECT

public:
    using PictureLoader = std::function<QCoro::Task<std::optional<QImage>>(QUrl url, double maxPixel)>;

    struct Settings {
        QString file;                    // the shapes file
        Sleeper *sleeper = nullptr;      // waits out the quiet before a save; must outlive the cache
        PictureLoader loadPicture;       // the image pipeline's picture at a size
    };
    // The program's: "shapes.json" in the "shapes" cache folder, the system sleeper, the shared image pipeline.
    [[nodiscard]] static Settings programSettings();
    static constexpr double kLearnPixels = 640;
    static constexpr std::chrono::milliseconds kSaveDelay{1'500};

    // Loads the file; an unreadable one is moved aside first and the cache starts empty.
    explicit ShapeCache(Settings settings, QObject *parent = nullptr);
    ~ShapeCache() override;

    // The program's one cache, made (and loaded) on first use on the main thread.
    [[nodiscard]] static ShapeCache &shared();

    // The asset's remote id when it has one, else the text of its local id.
    [[nodiscard]] static QString shapeKey(const GeneratedAsset &asset);
    // The ratio of the asset's own pixel size (when both are above 0 and the ratio is finite), none without one.
    [[nodiscard]] static std::optional<double> ownShape(const GeneratedAsset &asset);
    // The asset's own pixel size, else the learned ratio, else its ratio text; none when nothing tells.
    [[nodiscard]] std::optional<double> shape(const GeneratedAsset &asset) const;
    // Makes sure the asset's shape is known or being learned: at most one picture load per key at a time.
    QCoro::Task<> learn(GeneratedAsset asset);
    // Stores a finite ratio above 0 and schedules the save; the same ratio again changes nothing.
    void remember(const QString &key, double ratio);

    [[nodiscard]] const QHash<QString, double> &shapes() const { return m_shapes; }
    [[nodiscard]] bool isLearning(const QString &key) const { return m_learning.contains(key); }
    [[nodiscard]] bool hasPendingSave() const { return m_savePending; }
    // Writes a pending save now.
    void flush();

signals:
    void shapeChanged(const QString &key, double ratio);
    // A save reached the disk.
    void saved();

private:
    QCoro::Task<> saveAfterQuiet(CancellationToken token);
    void writeNow();
    void load();

    Settings m_settings;
    QHash<QString, double> m_shapes;
    QSet<QString> m_learning;
    std::unique_ptr<CancellationSource> m_saveCancel;
    bool m_savePending = false;
};

} // namespace tessary
