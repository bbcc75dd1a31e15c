/*
 * Draws the inspirations of the music form: a chip for one already in the draft and a sheet for
 * choosing another from My work. The chip is built once from its own copy of the inspiration and
 * reports a click on its remove button with that copy. The sheet follows the library: each change
 * signal makes follow filter the assets through the inspiration rules, and rebuild replaces the
 * tiles only if the filtered list differs from the one shown. A click on a tile or on Cancel
 * leaves through the same picked signal, with or without a piece. Both widgets only report;
 * changing the draft or closing the sheet is up to the listener.
 */
#include "Tessary/music/creation/MusicInspoViews.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/data/AssetTitles.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/ClipPoster.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/music/creation/MusicInspoRules.h"
#include "Tessary/music/tracks/MusicLibraryLoad.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/LayoutEmptying.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/RoundedFill.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr int kChipHeight = 28;
// A 22 pixel thumbnail in a 28 pixel chip leaves 3 pixels above and below, the same as the chip
// row's left margin.
constexpr int kThumbSide = 22;
constexpr int kTitleWidth = 120;
// Four tiles of 138 and three gaps of 10 take 582 pixels. The sheet is 640 wide with margins of
// 20, so 18 of its 600 inner pixels remain for the scroll bar. Change the column count, the tile
// width and the spacing together.
constexpr int kPickerColumns = 4;
constexpr int kTileWidth = 138;
// The multiplication comes first because this is integer arithmetic: 414 / 4 gives 103, while 3 /
// 4 on its own would be 0.
constexpr int kTilePictureHeight = kTileWidth * 3 / 4;

// The style sheets here need the alpha channel, which the default form of QColor::name drops. In
// "#99000000" the leading 99 is 153 of 255, or 60 % opaque.
QString rgba(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

QString kindSymbol(MusicInspo::Kind kind)
{
    switch (kind) {
    case MusicInspo::Kind::image:
        return QStringLiteral("photo");
    case MusicInspo::Kind::video:
        return QStringLiteral("film");
    case MusicInspo::Kind::audio:
        return QStringLiteral("waveform");
    }
    // Reached only by a value that is none of the enumerators; the switch has no default on
    // purpose of covering each kind by name.
    return QStringLiteral("photo");
}

// The colour is baked into the pixmap here, so the label keeps the colour it was made with.
QLabel *symbolLabel(const QString &symbol, int side, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(symbolIcon(symbol, color).pixmap(side, side));
    return label;
}

// A rounded frame of one colour that clips what it holds to its corners.
class RoundedFrame final : public RoundedFill {
public:
    // The base class asks a function for its colour; this one hands back the same fixed colour at
    // each call.
    RoundedFrame(qreal radius, QColor fill, QWidget *parent)
        : RoundedFill([fill] { return fill; }, radius, parent)
        , m_radius(radius)
    {
    }

protected:
    // The mask is made from the current rectangle, so it has to be rebuilt at each resize. It also
    // cuts off child widgets at the corners, which painting a rounded background alone would not
    // do.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }

private:
    qreal m_radius;
};

// One piece of My work in the picker: its picture in a 4:3 frame (a clip's length in a corner) over its name.
class InspoTile final : public QAbstractButton {
public:
    // The tile is a button made of child widgets: a stack of layers for the picture and the
    // length, then the name. The caller decides whether it is enabled and what a click does.
    InspoTile(const GeneratedAsset &asset, const QString &tooltip, QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip(tooltip);
        // The tile reads as its piece, then what choosing it does.
        setAccessibleName(displayTitle(asset) + QStringLiteral(", ") + tooltip);
        setFixedWidth(kTileWidth);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(5);
        auto *frame = new RoundedFrame(10, Qt::black, this);
        frame->setFixedSize(kTileWidth, kTilePictureHeight);
        auto *layers = new QStackedLayout(frame);
        // All layers must be visible at once; the default mode would show the picture or the
        // length badge, but not both.
        layers->setStackingMode(QStackedLayout::StackAll);
        const std::optional<QUrl> address = inspoAddress(asset);
        // A video with no thumbnail has only its clip address, which an image view can't show, so
        // a poster view takes it. A video with a thumbnail goes the same way as a picture.
        if (asset.kind == MediaKind::video && !asset.thumbnailURL) {
            if (address) {
                auto *poster = new ClipPoster(frame);
                poster->setURL(*address);
                poster->setFit(false);
                layers->addWidget(poster);
            }
        } else {
            auto *picture = new CachedImageView(320, frame);
            picture->setContentMode(ImageContentMode::fill);
            picture->setPlaceholderColor(Qt::black);
            // The thumbnail is preferred; a picture without one is loaded from its own address.
            picture->setURL(asset.thumbnailURL ? std::optional<QUrl>(asset.thumbnailURL) : address);
            layers->addWidget(picture);
        }
        if (asset.kind == MediaKind::video && asset.duration) {
            // The badge sits in a holder as large as the frame, whose stretch and right alignment
            // push it into the bottom right corner.
            auto *corner = new QWidget(frame);
            auto *place = new QVBoxLayout(corner);
            place->setContentsMargins(5, 5, 5, 5);
            place->addStretch(1);
            auto *badge = new QLabel(inspoDurationText(*asset.duration), corner);
            badge->setObjectName(QStringLiteral("MusicInspoLibraryPicker.duration"));
            QFont digits = monospaceFont(10);
            badge->setFont(digits);
            // A caption over a picture: white on a dark veil in both appearances.
            badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 2px 5px;")
                                     .arg(rgba(primaryColor(ColorScheme::dark)),
                                         rgba(withOpacity(primaryColor(ColorScheme::light), 0.6))));
            place->addWidget(badge, 0, Qt::AlignRight);
            layers->addWidget(corner);
            // QStackedLayout puts a widget added after the current one beneath it, so without this
            // the picture would cover the badge.
            corner->raise();
        }
        column->addWidget(frame);
        auto *name = new QLabel(this);
        name->setFont(uiFont(11));
        // An untitled piece is named by its prompt. Since a prompt may hold line breaks,
        // whitespace is folded into single spaces before the text is cut to the tile's width.
        const QString shown = asset.title.isEmpty() ? asset.prompt : asset.title;
        name->setText(QFontMetrics(name->font()).elidedText(shown.simplified(), Qt::ElideRight, kTileWidth));
        column->addWidget(name);
    }

protected:
    // QAbstractButton leaves this method pure virtual, so it must exist; the child widgets do the
    // drawing.
    void paintEvent(QPaintEvent *) override {}
};

} // namespace

// The state is fixed at construction: a failure wins over a missing address, and a missing address
// without a failure means the upload is still running. The chip has no way to change its
// inspiration, so a new state needs a new chip.
MusicInspoChip::MusicInspoChip(const MusicInspo &inspo, QWidget *parent) : QWidget(parent), m_inspo(inspo)
{
    setObjectName(QStringLiteral("MusicInspoChip"));
    setFixedHeight(kChipHeight);
    setToolTip(inspo.failure ? *inspo.failure : inspo.title);
    const ColorScheme appearance = currentColorScheme();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 0, 8, 0);
    row->setSpacing(6);

    auto *thumb = new RoundedFrame(5, withOpacity(primaryColor(appearance), 0.08), this);
    thumb->setFixedSize(kThumbSide, kThumbSide);
    auto *thumbLayout = new QStackedLayout(thumb);
    const QString symbol = kindSymbol(inspo.kind);
    // A sound shows its symbol even if it carries a preview.
    if (inspo.kind == MusicInspo::Kind::audio || !inspo.preview) {
        thumbLayout->addWidget(symbolLabel(symbol, 10, secondaryColor(appearance), thumb));
    } else {
        auto *picture = new CachedImageView(96, thumb);
        picture->setContentMode(ImageContentMode::fill);
        // The symbol stands in for the picture while there is none to show, so the thumbnail still
        // tells the kind.
        picture->setPlaceholder(symbolLabel(symbol, 10, secondaryColor(appearance), nullptr));
        picture->setURL(inspo.preview);
        thumbLayout->addWidget(picture);
    }
    row->addWidget(thumb);

    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("MusicInspoChip.title"));
    title->setFont(uiFont(11));
    // Cutting in the middle keeps both ends of the title, such as the extension of a file name.
    // The full title stays in the tooltip unless a failure takes its place.
    title->setText(QFontMetrics(title->font()).elidedText(inspo.title, Qt::ElideMiddle, kTitleWidth));
    title->setMaximumWidth(kTitleWidth);
    row->addWidget(title);

    if (inspo.failure) {
        QLabel *mark = symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 10,
            namedColor(NamedColor::appCoral, appearance), this);
        mark->setObjectName(QStringLiteral("MusicInspoChip.state.failed"));
        row->addWidget(mark);
    } else if (!inspo.url) {
        auto *spinner = new SpinnerView([] { return secondaryColor(currentColorScheme()); }, 0, this);
        spinner->setObjectName(QStringLiteral("MusicInspoChip.state.uploading"));
        spinner->setFixedSize(MiniSpinner::kSide, MiniSpinner::kSide);
        row->addWidget(spinner);
    }

    auto *remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("MusicInspoChip.remove"));
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setIcon(symbolIcon(QStringLiteral("xmark"), secondaryColor(appearance)));
    remove->setIconSize(QSize(8, 8));
    remove->setFixedSize(14, 14);
    remove->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // The title is put in after the translation, because the lookup needs the fixed key with its
    // placeholder.
    remove->setAccessibleName(AppLanguage::localized(QStringLiteral("Remove %@")).replace(QStringLiteral("%@"), inspo.title));
    connect(remove, &QToolButton::clicked, this, [this] { emit removeRequested(m_inspo); });
    row->addWidget(remove);
}

// The capsule's radius is half the height, 14 for a chip of 28. The colour is looked up at each
// paint.
void MusicInspoChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const qreal radius = height() / 2.0;
    capsule.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(capsule, withOpacity(primaryColor(currentColorScheme()), 0.06));
}

// The stack, the empty notice and the grid start without a parent and get one as they are put into
// the body and the scroll area. The grid layout is built on m_grid, so m_grid must stay declared
// before m_tiles: members are initialised in the order of their declaration.
MusicInspoLibraryPicker::MusicInspoLibraryPicker(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_stack(new QStackedLayout())
    , m_empty(new QLabel())
    , m_grid(new QWidget())
    , m_tiles(new QGridLayout(m_grid))
{
    setObjectName(QStringLiteral("MusicInspoLibraryPicker"));
    setWindowTitle(text("Choose Inspo"));
    setFixedSize(kWidth, kHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto *header = new QHBoxLayout();
    auto *title = new QLabel(text("Choose Inspo"), this);
    title->setFont(uiFont(16, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    auto *cancel = new QPushButton(text("Cancel"), this);
    cancel->setObjectName(QStringLiteral("MusicInspoLibraryPicker.cancel"));
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    // Cancel, also reached with Escape through the shortcut, is told as a choice of nothing.
    connect(cancel, &QPushButton::clicked, this, [this] { emit picked(std::nullopt); });
    header->addWidget(cancel);
    column->addLayout(header);

    m_empty->setObjectName(QStringLiteral("MusicInspoLibraryPicker.empty"));
    m_empty->setText(text("Nothing in My work yet that can be used."));
    m_empty->setFont(uiFont(12));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(200);
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(secondaryColor(currentColorScheme()))));
    auto *scroll = makeVerticalScrollArea(nullptr);
    scroll->setObjectName(QStringLiteral("MusicInspoLibraryPicker.grid"));
    // An always visible bar keeps the width left for the tiles the same, however many rows there
    // are.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_tiles->setContentsMargins(0, 0, 0, 0);
    m_tiles->setHorizontalSpacing(10);
    m_tiles->setVerticalSpacing(10);
    m_tiles->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    scroll->setWidget(m_grid);
    // The order sets the page numbers that rebuild relies on: 0 is the notice, 1 the grid.
    m_stack->addWidget(m_empty);
    m_stack->addWidget(scroll);
    auto *body = new QWidget(this);
    body->setLayout(m_stack);
    column->addWidget(body, 1);

    connect(&model.library(), &LibraryState::changed, this, &MusicInspoLibraryPicker::follow);
    // The first fill must come after both pages are in the stack, because it selects one of them.
    follow();
}

// Once the model is gone the English key itself is shown.
QString MusicInspoLibraryPicker::text(const char *key) const
{
    return m_model ? m_model->localized(QString::fromUtf8(key)) : QString::fromUtf8(key);
}

// Without a model or its runs the list is empty and the notice shows. m_shown starts unset, which
// differs even from an empty list, so the first call always rebuilds. Later calls with an equal
// list leave the tiles as they are, so unrelated library changes don't recreate them.
void MusicInspoLibraryPicker::follow()
{
    const GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    m_candidates = runs ? inspoCandidates(runs->libraryAssets()) : std::vector<GeneratedAsset>{};
    if (m_shown != m_candidates)
        rebuild();
}

void MusicInspoLibraryPicker::rebuild()
{
    m_shown = m_candidates;
    // The old tiles have to go before new ones are placed, or both would share the same cells.
    emptyLayout(m_tiles);
    for (size_t index = 0; index < m_candidates.size(); ++index) {
        const GeneratedAsset &asset = m_candidates[index];
        const bool tooLong = isTooLongForInspo(asset);
        auto *tile = new InspoTile(asset, tooLong ? text("Longer than 241 seconds") : text("Use as Inspo"), m_grid);
        tile->setObjectName(QStringLiteral("MusicInspoLibraryPicker.tile.%1").arg(index));
        if (tooLong) {
            // A disabled button sends no clicks; the opacity effect makes that visible, over the
            // picture as well as the name.
            tile->setEnabled(false);
            auto *dim = new QGraphicsOpacityEffect(tile);
            dim->setOpacity(0.38);
            tile->setGraphicsEffect(dim);
        }
        // The piece is captured by value: m_candidates is replaced at each library change, and a
        // reference into it would dangle.
        connect(tile, &QAbstractButton::clicked, this, [this, asset] {
            if (isPickableInspo(asset))
                emit picked(asset);
        });
        // Tiles fill row by row: index 5 goes to row 1, column 1.
        m_tiles->addWidget(tile, int(index) / kPickerColumns, int(index) % kPickerColumns, Qt::AlignTop);
    }
    m_stack->setCurrentIndex(m_candidates.empty() ? 0 : 1);
}

void MusicInspoLibraryPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loadedOnce || !m_model)
        return;
    // Set before the checks below, so this sheet tries at most one load, even if it is hidden and
    // shown again or the load can't start the first time.
    m_loadedOnce = true;
    const GenerationRuns *runs = GenerationRuns::of(*m_model);
    ProviderConnections *connections = ProviderConnections::of(*m_model);
    // My work as it is when the sheet opens; only an empty one is loaded (the grid follows the library).
    if (!runs || !runs->libraryAssets().empty() || !connections || !connections->refreshRemoteLibrary)
        return;
    // Nothing is awaited here; pieces that arrive later come in through the library's changed
    // signal and follow.
    loadRemoteLibraryInBackground(*connections);
}

} // namespace tessary
