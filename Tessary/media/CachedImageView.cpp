/*
 * Loads remote pictures for two widgets, one that paints the picture itself and one that has its
 * caller build a view for each phase. Both record a URL at once but load it only while visible;
 * being shown restarts the load and being hidden cancels it. A restart first drops what is
 * displayed, then hands the URL to CachedImageLoad, whose answer comes back through setImage or
 * setPhase. Those two setters keep the stored state, the child widgets and the change signals in
 * step.
 */
#include "Tessary/media/CachedImageView.h"

#include "Tessary/media/ImagePipeline.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShowingWatch.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tessary {

namespace {

QCoro::Task<std::optional<QImage>> noPicture()
{
    co_return std::nullopt;
}

} // namespace

void drawPicture(QPainter &painter, const QRect &target, const QPixmap &picture, ImageContentMode mode)
{
    if (picture.isNull() || target.isEmpty())
        return;
    // A 400x200 picture in a 100x100 target becomes 200x100 with fill, its sides cut off by the
    // clip below, and 100x50 with fit.
    const QSize size = picture.size().scaled(target.size(), mode == ImageContentMode::fill
                                                                ? Qt::KeepAspectRatioByExpanding
                                                                : Qt::KeepAspectRatio);
    QRect placed(QPoint(), size);
    placed.moveCenter(target.center());
    painter.save();
    // Intersecting keeps a clip the caller has already set; without any clip, a filling picture
    // would paint outside the target.
    painter.setClipRect(target, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(placed, picture);
    painter.restore();
}

void CachedImageLoad::start(const QUrl &url, double maxPixel, Deliver deliver)
{
    ImagePipeline *pipeline = m_pipeline ? m_pipeline.data() : &ImagePipeline::shared();
    // The task holds a guarded pointer, so a pipeline destroyed before the task begins gives no
    // picture instead of a dangling call.
    const QPointer<ImagePipeline> guarded(pipeline);
    m_slot.start(
        [guarded, url, maxPixel](CancellationToken) {
            return guarded ? guarded->image(url, maxPixel) : noPicture();
        },
        std::move(deliver));
}

CachedImageView::CachedImageView(double maxPixel, QWidget *parent)
    : QWidget(parent), m_maxPixel(maxPixel), m_placeholderColor(namedColor(NamedColor::appField)),
      m_showing(this, [this] { restart(); }, [this] { m_load.cancel(); })
{
}

void CachedImageView::setURL(const std::optional<QUrl> &url)
{
    if (url == m_url)
        return;
    m_url = url;
    // A hidden view only keeps the URL, since m_showing restarts the load once it is shown.
    if (isVisible())
        restart();
}

void CachedImageView::setContentMode(ImageContentMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    update();
}

void CachedImageView::setPlaceholder(QWidget *placeholder)
{
    if (m_placeholder == placeholder)
        return;
    // The view owns its placeholder, so the replaced one is deleted here and callers must not use
    // it afterwards.
    delete m_placeholder;
    m_placeholder = placeholder;
    if (m_placeholder) {
        m_placeholder->setParent(this);
        m_placeholder->setGeometry(rect());
        m_placeholder->setVisible(m_image.isNull());
    }
    update();
}

void CachedImageView::setPlaceholderColor(const QColor &color)
{
    m_placeholderColor = color;
    update();
}

void CachedImageView::restart()
{
    setImage({});
    if (!m_url) {
        // A load still running for the former URL would otherwise deliver its picture into a view
        // that has no URL.
        m_load.cancel();
        return;
    }
    m_load.start(*m_url, m_maxPixel, [this](std::optional<QImage> picture) {
        if (picture)
            setImage(*picture);
    });
}

void CachedImageView::setImage(const QImage &image)
{
    // Clearing an already empty view emits no imageChanged.
    if (image.isNull() && m_image.isNull())
        return;
    m_image = image;
    m_pixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    if (m_placeholder)
        m_placeholder->setVisible(image.isNull());
    update();
    Q_EMIT imageChanged();
}

void CachedImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A placeholder widget paints itself as a child, so the plain fill is needed only without one.
    if (m_pixmap.isNull()) {
        if (!m_placeholder)
            painter.fillRect(rect(), m_placeholderColor);
        return;
    }
    drawPicture(painter, rect(), m_pixmap, m_mode);
}

void CachedImageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_placeholder)
        m_placeholder->setGeometry(rect());
}

CachedPhaseImage::CachedPhaseImage(double maxPixel, Content content, QWidget *parent)
    : QWidget(parent), m_maxPixel(maxPixel), m_content(std::move(content)),
      m_showing(this, [this] { restart(); }, [this] { m_load.cancel(); })
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The default phase is already empty, and setPhase ignores a repeated empty phase.
    m_phase.kind = CachedImagePhase::Kind::failure; // so that the first phase set below builds its view
    setPhase({});
}

void CachedPhaseImage::setURL(const std::optional<QUrl> &url)
{
    if (url == m_url)
        return;
    m_url = url;
    if (isVisible())
        restart();
}

void CachedPhaseImage::restart()
{
    setPhase({});
    if (!m_url) {
        m_load.cancel();
        setPhase(CachedImagePhase::failure());
        return;
    }
    m_load.start(*m_url, m_maxPixel, [this](std::optional<QImage> picture) {
        setPhase(picture ? CachedImagePhase::success(std::move(*picture)) : CachedImagePhase::failure());
    });
}

void CachedPhaseImage::setPhase(CachedImagePhase phase)
{
    // Empty and failure carry no data, so repeating them changes nothing; a success always
    // rebuilds, as its picture may differ.
    if (phase.kind == m_phase.kind && phase.kind != CachedImagePhase::Kind::success)
        return;
    m_phase = std::move(phase);
    delete m_contentView;
    if (m_content) {
        // The builder may return null, which leaves this phase without a view.
        m_contentView = m_content(m_phase, this);
        if (m_contentView)
            layout()->addWidget(m_contentView);
    }
    Q_EMIT phaseChanged();
}

} // namespace tessary
