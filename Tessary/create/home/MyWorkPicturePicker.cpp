/*
 * Shows the library's pictures as a clickable grid and hands the chosen asset to whoever opened
 * the picker. The constructor first filters the assets, then makes one model row per kept picture
 * and starts a separate asynchronous thumbnail load for each row that has an address. The picture
 * list, the item model and the loaded flags share one index, so row 3 means the same picture in
 * all three; sorting or removing rows in just one of them would break clicks and thumbnails. A
 * click reports the picture first and asks for closing second.
 */
#include "Tessary/create/home/MyWorkPicturePicker.h"

#include "Tessary/mcp/MediaLinkRule.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <set>

namespace tessary {

namespace {

// Tries the source address before the download address and returns the first one that
// isFetchableMediaLink accepts. An asset whose two addresses are both absent or refused gives
// nullopt, which sends the callers on to the local file.
std::optional<QUrl> httpsURL(const GeneratedAsset &asset)
{
    for (const auto &url : {asset.sourceURL, asset.downloadURL}) {
        if (url && isFetchableMediaLink(*url))
            return url;
    }
    return std::nullopt;
}

} // namespace

std::optional<QUrl> myWorkPictureURL(const GeneratedAsset &asset)
{
    if (const auto url = httpsURL(asset))
        return url;
    // A local address counts here when it is a file URL; with anything else the cell gets no load
    // and keeps its symbol.
    if (asset.localURL && asset.localURL->isLocalFile())
        return asset.localURL;
    return std::nullopt;
}

// Walks the assets once and keeps their order. Two assets count as the same picture when their
// chosen addresses have the same encoded text: with addresses A, B, A the result holds the first
// and second asset, and the third is dropped even if its title differs.
std::vector<GeneratedAsset> myWorkPictures(const std::vector<GeneratedAsset> &assets)
{
    std::vector<GeneratedAsset> kept;
    std::set<QString> seen;
    for (const GeneratedAsset &asset : assets) {
        if (asset.kind != MediaKind::image)
            continue;
        const std::optional<QUrl> url = httpsURL(asset) ? httpsURL(asset) : std::optional<QUrl>(asset.localURL);
        if (!url)
            continue;
        // insert() reports false in `second` when the address is already in the set, so the test
        // and the recording are one step.
        if (!seen.insert(url->toString(QUrl::FullyEncoded)).second)
            continue;
        kept.push_back(asset);
    }
    return kept;
}

MyWorkPicturePicker::MyWorkPicturePicker(std::vector<GeneratedAsset> assets,
    std::function<QString(const QString &)> localize, QWidget *parent, Thumbnails thumbnails)
    : QWidget(parent)
    , m_pictures(myWorkPictures(assets))
    , m_grid(new QListView(this))
    , m_items(new QStandardItemModel(this))
    , m_empty(new QLabel(this))
{
    setObjectName(QStringLiteral("MyWorkPicturePicker"));
    setFixedSize(560, 480);
    // Without a localize function the English key itself becomes the text.
    const auto text = [&](const char *english) {
        const QString key = QString::fromUtf8(english);
        return localize ? localize(key) : key;
    };
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(text("Choose from My work"), this);
    title->setFont(uiFont(15, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("MyWorkPicturePicker.close"));
    close->setIcon(symbolIcon(QStringLiteral("xmark"), primaryColor(scheme)));
    close->setAutoRaise(true);
    close->setAccessibleName(text("Close"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QToolButton::clicked, this, &MyWorkPicturePicker::closeRequested);
    header->addWidget(close);
    column->addLayout(header);

    m_empty->setObjectName(QStringLiteral("MyWorkPicturePicker.empty"));
    m_empty->setText(text("No pictures in My work yet."));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(220);
    m_empty->setFont(uiFont(12));
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryColor(scheme).name(QColor::HexArgb)));
    column->addWidget(m_empty, 1);

    m_grid->setObjectName(QStringLiteral("MyWorkPicturePicker.grid"));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    m_grid->setUniformItemSizes(true);
    m_grid->setIconSize(QSize(110, 110));
    m_grid->setGridSize(QSize(120, 120));
    m_grid->setSpacing(10);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // An empty function means that the caller gave no loader, so the shared image pipeline is
    // used.
    if (!thumbnails) {
        thumbnails = [](QUrl url, double maxPixel) { return ImagePipeline::shared().image(std::move(url), maxPixel); };
    }
    const QIcon symbol = symbolIcon(QStringLiteral("photo"), secondaryColor(scheme));
    // Sized before the loop because a load that finishes without suspending writes its flag during
    // the loop.
    m_loaded.assign(m_pictures.size(), false);
    for (std::size_t row = 0; row < m_pictures.size(); ++row) {
        const GeneratedAsset &asset = m_pictures[row];
        auto *item = new QStandardItem(symbol, QString());
        item->setToolTip(asset.title);
        item->setAccessibleText(asset.title);
        m_items->appendRow(item);
        const std::optional<QUrl> url = myWorkPictureURL(asset);
        if (!url)
            continue;
        // Read off the main thread; the cell keeps the symbol when nothing comes (or the picker is gone).
        [](QPointer<MyWorkPicturePicker> self, Thumbnails load, QUrl url, int row) -> QCoro::Task<> {
            // The lambda captures nothing: the guarded pointer, loader, address and row are
            // parameters, so the coroutine frame keeps its own copies after this loop iteration
            // has ended.
            auto loading = load(std::move(url), kThumbnailPixels);
            const std::optional<QImage> image = co_await std::move(loading);
            // Checked after the wait, since the picker may have been deleted meanwhile; `self` has
            // to be tested before its model is touched.
            if (!self || !image || image->isNull() || row >= self->m_items->rowCount())
                co_return;
            self->m_items->item(row)->setIcon(QIcon(QPixmap::fromImage(*image)));
            self->m_loaded[std::size_t(row)] = true;
        }(QPointer<MyWorkPicturePicker>(this), thumbnails, *url, int(row));
    }
    m_grid->setModel(m_items);
    // The emit order matters to an owner that closes on closeRequested: the asset, a reference
    // into m_pictures, is delivered while the picker is still open.
    connect(m_grid, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.row() < 0 || size_t(index.row()) >= m_pictures.size())
            return;
        emit picked(m_pictures[size_t(index.row())]);
        emit closeRequested();
    });
    column->addWidget(m_grid, 1);
    // The message and the grid share the same place in the column, and exactly one of them is
    // shown. The list is fixed after construction, so this is decided once.
    m_empty->setVisible(m_pictures.empty());
    m_grid->setVisible(!m_pictures.empty());
}

// False for a row outside the list, for a picture still loading and for one whose load gave no
// image.
bool MyWorkPicturePicker::showsThumbnail(int row) const
{
    return row >= 0 && std::size_t(row) < m_loaded.size() && m_loaded[std::size_t(row)];
}

} // namespace tessary
