/*
 * Builds the control sheet in code and runs it as a window that can also save itself as a picture.
 * column() stacks the sample controls inside a panel on a painted ground, and StudioKitGallery
 * lays out one such column or a dark and a light one. studioKitGalleryMain sets up fonts and style
 * first, then builds the gallery inside a scroll area and enters the event loop. The samples are
 * static: their states are set once while a column is built, and the clock is passed through only
 * to the open cards.
 */
#include "tests/app/gallery/StudioKitGallery.h"

#include "Tessary/editstudio/kit/LabControls.h"
#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioGrid.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioOpenCard.h"
#include "Tessary/editstudio/kit/StudioPanel.h"
#include "Tessary/editstudio/kit/StudioTabs.h"
#include "Tessary/editstudio/kit/StudioTimecode.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/kit/StudioTool.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace tessary::editstudio {

namespace {

// Two of these side by side, without margins or spacing, make the gallery 1120 wide. Inside a
// column the ground's and the body's margins take 48, which leaves at most 512 for a control, so
// the 420 px tab row still fits.
constexpr int kColumnWidth = 560;

// A project card as the start screen draws one: a poster well and a name, lighter while hovered.
class SampleCard final : public QWidget {
public:
    SampleCard(QString name, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_name(std::move(name))
    {
    }

    // Connected to the open card's hoverLookChanged signal. The colour is chosen in paintEvent, so
    // the update() is what makes a changed flag visible.
    void setHovered(bool hovered)
    {
        m_hovered = hovered;
        update();
    }

    // The open card's fixed size and the place of the open mark both build on this size, so a
    // change here moves them too.
    [[nodiscard]] QSize sizeHint() const override { return {150, 110}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(card, studioColor(m_hovered ? StudioColor::selectionFill : StudioColor::wellFill, this));
        // At the hinted 150 by 110 the poster covers y 8 to 78 and the name below runs from 80 to
        // 102. The 40 taken off the height here and the 30 used for the text must change together,
        // or the name runs into the poster.
        const QRectF poster(8, 8, width() - 16, height() - 40);
        QPainterPath well;
        well.addRoundedRect(poster, 6, 6);
        painter.fillPath(well, studioColor(StudioColor::deepFill, this));
        drawStudioSymbol(painter, poster, QStringLiteral("film"), 22, studioColor(StudioColor::mutedGrey, this));
        painter.setFont(uiFont(12, QFont::DemiBold));
        painter.setPen(studioColor(StudioColor::strongText, this));
        painter.drawText(QRectF(10, height() - 30, width() - 20, 22), Qt::AlignLeft | Qt::AlignVCenter,
            studioText(m_name));
    }

private:
    QString m_name;
    bool m_hovered = false;
};

// The Studio's ground behind a column.
class Ground final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), studioColor(StudioColor::baseFill, this));
    }
};

StudioLabel *caption(const QString &text, QWidget *parent)
{
    return new StudioLabel(text, uiFont(11, QFont::DemiBold), StudioColor::mutedGrey, parent);
}

std::vector<StudioTabItem> inspectorTabs()
{
    // Each entry is an id, a visible name and a symbol. Captions has an empty symbol while the
    // other four have one, so the row is seen with both kinds of entry.
    return {{QStringLiteral("video"), QStringLiteral("Video"), QStringLiteral("film")},
        {QStringLiteral("audio"), QStringLiteral("Audio"), QStringLiteral("waveform")},
        {QStringLiteral("speed"), QStringLiteral("Speed"), QStringLiteral("clock.arrow.circlepath")},
        {QStringLiteral("captions"), QStringLiteral("Captions"), QString()},
        {QStringLiteral("effects"), QStringLiteral("Effects"), QStringLiteral("sparkles")}};
}

// Returns the ground, which belongs to `parent`. Controls go into the body's layout from top to
// bottom in the order they are created here, so moving a block of code moves it on the sheet.
QWidget *column(const std::shared_ptr<Clock> &clock, const QString &title, QWidget *parent)
{
    auto *ground = new Ground(parent);
    ground->setFixedWidth(kColumnWidth);
    auto *outer = new QVBoxLayout(ground);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(8);
    outer->addWidget(new StudioLabel(title, uiFont(13, QFont::DemiBold), StudioColor::strongText, ground));

    // Created without a parent because it is handed to the StudioPanel just below. The controls
    // are added after that, which works since the layout is already attached to the body.
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    outer->addWidget(new StudioPanel(body, ground), 1);

    // Tools: off, on, and both disabled.
    layout->addWidget(caption(QStringLiteral("Tools: off, on, disabled off, disabled on"), body));
    auto *tools = new QHBoxLayout;
    tools->setSpacing(4);
    auto *off = new StudioTool(QStringLiteral("scissors"), QStringLiteral("Split"), body);
    auto *on = new StudioTool(QStringLiteral("square.grid.2x2"), QStringLiteral("Snap"), body);
    on->setOn(true);
    auto *disabledOff = new StudioTool(QStringLiteral("trash"), QStringLiteral("Delete"), body);
    disabledOff->setEnabled(false);
    auto *disabledOn = new StudioTool(QStringLiteral("mic.fill"), QStringLiteral("Record"), body);
    disabledOn->setOn(true);
    disabledOn->setEnabled(false);
    for (StudioTool *tool : {off, on, disabledOff, disabledOn})
        tools->addWidget(tool);
    tools->addSpacing(16);
    // 3725.5 seconds is 1 hour, 2 minutes and 5.5 seconds, so the sample has hours and a part of a
    // second to show; the 65.3 further on passes just one minute.
    tools->addWidget(new StudioLabel(studioTimecode(3725.5, 30), studioDigitsFont(13, QFont::Medium),
        StudioColor::strongText, body));
    tools->addSpacing(10);
    tools->addWidget(new StudioLabel(minutesSecondsText(65.3), studioDigitsFont(12), StudioColor::dimText, body));
    tools->addStretch(1);
    layout->addLayout(tools);

    // The tab row at three widths: names, symbols only, scrolling.
    layout->addWidget(caption(QStringLiteral("Tabs at 420, 250 and 170 px"), body));
    for (const int width : {420, 250, 170}) {
        auto *tabs = new StudioTabs(inspectorTabs(), body);
        // Selection goes by id, so this must match an id in inspectorTabs(), not the visible name
        // "Video".
        tabs->setSelected(QStringLiteral("video"));
        tabs->setFixedWidth(width);
        layout->addWidget(tabs);
    }
    // Number ids instead of strings, starting at 1: selecting 2 below picks Audio, although Audio
    // stands at position 1 when counted from zero.
    auto *plainTabs = new StudioTabs({{1, QStringLiteral("Media"), QString()}, {2, QStringLiteral("Audio"), QString()},
                                         {3, QStringLiteral("Titles"), QString()}},
        body);
    plainTabs->setSelected(2);
    layout->addWidget(plainTabs);

    // Segments, and a rail beside a grid of tiles.
    auto *segments = new StudioSegments({{QStringLiteral("fit"), QStringLiteral("Fit")},
                                            {QStringLiteral("fill"), QStringLiteral("Fill")},
                                            {QStringLiteral("stretch"), QStringLiteral("Stretch")}},
        body);
    segments->setSelected(QStringLiteral("fill"));
    layout->addWidget(segments);
    auto *library = new QHBoxLayout;
    library->setSpacing(10);
    auto *rail = new StudioRail({{0, QStringLiteral("All")}, {1, QStringLiteral("Fades")}, {2, QStringLiteral("Wipes")},
                                    {3, QStringLiteral("Zooms")}, {4, QStringLiteral("Glitch")}},
        body);
    rail->setSelected(1);
    rail->setFixedHeight(150);
    library->addWidget(rail);
    auto *tiles = new QWidget(body);
    auto *grid = new StudioGrid(96, tiles);
    const struct {
        const char *name;
        const char *symbol;
        const char *badge;
        bool selected;
    } samples[] = {{"Cross fade", "square.on.square", "", true}, {"Dip to black", "photo", "NEW", false},
        {"Slide", "arrow.right", "", false}, {"Zoom in", "magnifyingglass", "2x", false}};
    for (const auto &sample : samples) {
        auto *tile = new StudioTile(QString::fromLatin1(sample.name), studioSymbolArt(QString::fromLatin1(sample.symbol), StudioColor::mutedGrey, 22),
            tiles);
        tile->setBadge(QString::fromLatin1(sample.badge));
        tile->setSelected(sample.selected);
        grid->addWidget(tile);
    }
    // The stretch gives the tiles all the width the rail leaves over.
    library->addWidget(tiles, 1);
    layout->addLayout(library);

    // Open cards: plain, hovered (as a picture shows it) with the open mark, disabled.
    layout->addWidget(caption(QStringLiteral("Open cards: plain, hovered, disabled"), body));
    auto *cards = new QHBoxLayout;
    cards->setSpacing(4);
    // The index picks the look: 0 is plain, 1 is hovered with the mark, 2 is disabled.
    for (int index = 0; index < 3; ++index) {
        const QString title = index == 2 ? QStringLiteral("Missing film")
            : index == 1                 ? QStringLiteral("Harbour Lights")
                                         : QStringLiteral("Rainy Street");
        auto *content = new SampleCard(index == 2 ? title : QStringLiteral("Harbour Lights"));
        // Named as the films they open, each its own (the pictures show one film's card in its three looks).
        auto *card = new StudioOpenCard(clock, title, content, body);
        // Connected before setHoverForSnapshot below, so a change of look signalled by that call
        // already reaches the content. SampleCard has no Q_OBJECT, which is enough for a
        // connection by member function pointer but not for one by slot name.
        QObject::connect(card, &StudioOpenCard::hoverLookChanged, content, &SampleCard::setHovered);
        if (index == 1) {
            card->setHoverForSnapshot(true);
            auto *mark = new StudioOpenMark(content);
            // Puts the mark in the top right corner. The content has not been laid out yet, so its
            // width is taken from the size hint; this holds because the card is fixed to its own
            // hint.
            mark->move(content->sizeHint().width() - StudioOpenMark::kSide, 0);
        }
        if (index == 2)
            card->setDisabled(true);
        card->setFixedSize(card->sizeHint());
        cards->addWidget(card);
    }
    cards->addStretch(1);
    layout->addLayout(cards);

    // Value controls in blocks, and the lab controls.
    auto *numbers = new QWidget;
    auto *numbersRow = new QHBoxLayout(numbers);
    numbersRow->setContentsMargins(0, 0, 0, 0);
    numbersRow->setSpacing(8);
    numbersRow->addWidget(new StudioNumber(QStringLiteral("X"), 0.3333, 0.5, numbers));
    numbersRow->addWidget(new StudioNumber(QStringLiteral("Y"), -12.5, 0.5, numbers));
    // The slider runs from 0 to 1 and the text shows a percentage, so 0.75 reads "75 %". Rounding
    // matters: 0.29 * 100 comes out just under 29 in floating point, and a plain int cast would
    // show 28.
    auto *opacity = new StudioSlider(QStringLiteral("Opacity"), 0, 1, 0.25,
        [](double value) -> QString { return QString::number(int(std::lround(value * 100))) + QStringLiteral(" %"); });
    opacity->setValue(0.75);
    // The number row and the slider get their owner here: adding them to this widget's layout
    // makes them its children. Margins are zero so that they add no inset inside the block.
    auto *blockContent = new QWidget;
    auto *blockLayout = new QVBoxLayout(blockContent);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(8);
    blockLayout->addWidget(numbers);
    blockLayout->addWidget(opacity);
    auto *transform = new StudioBlock(QStringLiteral("Transform"), blockContent, body);
    transform->setEnabledSwitch(true);
    transform->setKeyframe(true);
    transform->setResettable(true);
    layout->addWidget(transform);
    auto *chipsContent = new QWidget;
    auto *chipsLayout = new QVBoxLayout(chipsContent);
    chipsLayout->setContentsMargins(0, 0, 0, 0);
    chipsLayout->setSpacing(8);
    // The pairs are name first, then value, the reverse of the tabs and segments above. Selecting
    // 2 picks Screen.
    auto *chips = new LabChips({{QStringLiteral("Normal"), 0}, {QStringLiteral("Multiply"), 1},
                                   {QStringLiteral("Screen"), 2}, {QStringLiteral("Overlay"), 3},
                                   {QStringLiteral("Soft light"), 4}, {QStringLiteral("Difference"), 5}},
        chipsContent);
    chips->setSelected(2);
    chipsLayout->addWidget(chips);
    chipsLayout->addWidget(new LabToggle(QStringLiteral("Invert"), QStringLiteral("Keep what lies outside the mask"),
        true, chipsContent));
    auto *blend = new StudioBlock(QStringLiteral("Blend"), chipsContent, body);
    blend->setKeyframe(false);
    layout->addWidget(blend);
    auto *folded = new StudioBlock(QStringLiteral("Crop"), new QWidget, body);
    // This call takes no target state, so the look depends on the state a new block starts in.
    folded->toggleOpen();
    layout->addWidget(folded);
    // Takes up spare height, so the controls stay together at the top when the column is taller
    // than they need.
    layout->addStretch(1);
    return ground;
}

} // namespace

StudioKitGallery::StudioKitGallery(std::shared_ptr<Clock> clock, bool bothAppearances, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!bothAppearances) {
        layout->addWidget(column(clock, QStringLiteral("Studio kit"), this));
        return;
    }
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        auto *holder = new QWidget(this);
        // Set before column() builds anything under the holder, so the scheme is already in place
        // when the controls are constructed. Each holder carries its own, which lets two schemes
        // stand in one window.
        holder->setProperty(kFixedColorSchemeProperty,
            scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light"));
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->addWidget(column(clock,
            scheme == ColorScheme::dark ? QStringLiteral("Studio kit, dark") : QStringLiteral("Studio kit, light"),
            holder));
        layout->addWidget(holder);
    }
}

// Needs a QApplication to exist already, and blocks until the event loop ends.
int studioKitGalleryMain(const QStringList &arguments)
{
    installApplicationUi(false);
    QString out;
    // The folder is the argument after `--out`. If `--out` comes last there is none, `out` stays
    // empty, and the window stays open as if the option had not been given.
    const qsizetype outIndex = arguments.indexOf(QStringLiteral("--out"));
    if (outIndex >= 0 && outIndex + 1 < arguments.size())
        out = arguments.at(outIndex + 1);

    // The deleter does nothing because the system clock is not owned here. Declared before the
    // window, this pointer also outlives the gallery, as locals are destroyed in reverse order.
    auto clock = std::shared_ptr<Clock>(&systemClock(), [](Clock *) {});
    QScrollArea window;
    window.setWindowTitle(QStringLiteral("Studio kit"));
    auto *gallery = new StudioKitGallery(clock, true);
    // The scroll area takes ownership, so the gallery is destroyed with the window and must not be
    // deleted here.
    window.setWidget(gallery);
    window.setWidgetResizable(true);
    // The gallery's 1120 width is below the 1200 limit, so in practice only the height is capped,
    // at 1000; the rest is reached by scrolling. The extra 24 leaves room for the frame and a
    // scroll bar.
    window.resize(gallery->sizeHint().boundedTo(QSize(1200, 1000)) + QSize(24, 24));
    window.show();

    int status = 0;
    if (!out.isEmpty()) {
        // After the open marks have grown in.
        QTimer::singleShot(std::chrono::milliseconds(400), &window, [&] {
            // Brings the gallery to its natural size rather than the one the viewport gave it.
            // grab() then draws the whole widget, including what is scrolled out of view.
            gallery->adjustSize();
            const QString file = QDir(out).filePath(QStringLiteral("studio-kit.png"));
            // mkpath also succeeds when the folder exists. If it fails, the picture is not drawn
            // at all and the same message is printed.
            if (!QDir().mkpath(out) || !gallery->grab().save(file)) {
                std::fprintf(stderr, "could not write %s\n", qUtf8Printable(file));
                status = 1;
            }
            // Runs after a failed write too. Closing the last window ends the event loop by Qt's
            // default, so a run with `--out` finishes without a person.
            window.close();
        });
    }
    const int loop = QApplication::exec();
    // A failed write gives 1 even though the loop itself ended normally.
    return status != 0 ? status : loop;
}

} // namespace tessary::editstudio
