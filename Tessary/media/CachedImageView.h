#pragma once

#include "Tessary/media/ImagePipeline.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/ui/ShowingWatch.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace tessary {


// How a picture takes a view's rectangle: filling it (cropped, aspect kept) or fitted inside it.
enum class ImageContentMode { fill, fit };

// Draws `picture` into `target` in `mode`, centred; nothing for a null picture.
void drawPicture(QPainter &painter, const QRect &target, const QPixmap &picture, ImageContentMode mode);

// The views' shared loading: one load per start, started when the view is shown or gets another URL, dropped when
// the view is hidden or the URL is replaced, so a late answer never lands on the wrong URL.
class CachedImageLoad {
public:
    using Deliver = std::function<void(std::optional<QImage>)>;

    void setPipeline(ImagePipeline *pipeline) { m_pipeline = pipeline; }
    // Starts a load of `url` at `maxPixel`; `deliver` gets its answer only while it is still the current one.
    void start(const QUrl &url, double maxPixel, Deliver deliver);
    void cancel() { m_slot.cancel(); }

private:
    QPointer<ImagePipeline> m_pipeline; // none: the program's pipeline
    TaskSlot m_slot;
};

// A remote picture through the image pipeline, with a placeholder (a widget, or a plain fill) until it is there.
// Every start of its load (a new URL, the view shown again) first clears the picture; without a URL the
// placeholder stays for good. Failures show nothing but the placeholder.
class CachedImageView final : public QWidget {
    Q_OBJECT

public:
    explicit CachedImageView(double maxPixel, QWidget *parent = nullptr);

    void setURL(const std::optional<QUrl> &url);
    [[nodiscard]] const std::optional<QUrl> &url() const { return m_url; }
    // Used by the next load; does not start one.
    void setMaxPixel(double maxPixel) { m_maxPixel = maxPixel; }
    void setContentMode(ImageContentMode mode);
    // A widget shown while there is no picture (the view takes it over); none: the plain fill.
    void setPlaceholder(QWidget *placeholder);
    void setPlaceholderColor(const QColor &color);
    void setPipeline(ImagePipeline *pipeline) { m_load.setPipeline(pipeline); }

    [[nodiscard]] bool hasImage() const { return !m_image.isNull(); }
    [[nodiscard]] const QImage &image() const { return m_image; }

Q_SIGNALS:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restart();
    void setImage(const QImage &image);

    std::optional<QUrl> m_url;
    double m_maxPixel;
    ImageContentMode m_mode = ImageContentMode::fill;
    QPointer<QWidget> m_placeholder;
    QColor m_placeholderColor;
    QImage m_image;
    QPixmap m_pixmap;
    CachedImageLoad m_load;
    ShowingWatch m_showing;
};

// The loading state of a picture.
struct CachedImagePhase {
    enum class Kind { empty, success, failure };
    Kind kind = Kind::empty;
    QImage image; // only with success

    [[nodiscard]] static CachedImagePhase success(QImage picture) { return {Kind::success, std::move(picture)}; }
    [[nodiscard]] static CachedImagePhase failure() { return {Kind::failure, {}}; }
};

// A remote picture whose loading state is handed to the caller, who builds what each phase shows. Every start of
// its load goes back to the empty phase first; no URL or no picture gives the failure phase.
class CachedPhaseImage final : public QWidget {
    Q_OBJECT

public:
    // Builds the view of a phase as a child of `parent`.
    using Content = std::function<QWidget *(const CachedImagePhase &phase, QWidget *parent)>;

    CachedPhaseImage(double maxPixel, Content content, QWidget *parent = nullptr);

    void setURL(const std::optional<QUrl> &url);
    [[nodiscard]] const std::optional<QUrl> &url() const { return m_url; }
    void setMaxPixel(double maxPixel) { m_maxPixel = maxPixel; }
    void setPipeline(ImagePipeline *pipeline) { m_load.setPipeline(pipeline); }

    [[nodiscard]] const CachedImagePhase &phase() const { return m_phase; }

Q_SIGNALS:
    void phaseChanged();

private:
    void restart();
    void setPhase(CachedImagePhase phase);

    std::optional<QUrl> m_url;
    double m_maxPixel;
    Content m_content;
    CachedImagePhase m_phase;
    QPointer<QWidget> m_contentView;
    CachedImageLoad m_load;
    ShowingWatch m_showing;
};

} // namespace tessary
