/*
 * Builds the assembly page once and then keeps it in step with the film. The constructor lays out
 * the labels, tiles and columns with their fixed texts; refresh() fills in the numbers and then
 * calls three sync methods for the paid buttons, the cut card and the finished film's row. Each
 * sync method remembers what its widgets were made for and leaves them alone while that stays the
 * same, whereas the count labels are rewritten on every call. Placement is separate: resizeEvent()
 * leads to placeTiles(), which moves the same three tiles between one, two or three columns.
 */
#include "Tessary/storyboard/ui/production/AssemblyStep.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/directors/DirectorPlanState.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/production/AssemblyRules.h"
#include "Tessary/storyboard/ui/production/ProductionFilmCards.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Inner margin of the progress card and of the Timeline and Export tiles; the slot of the cut card
// uses 0 instead.
constexpr int kInset = 14;
constexpr qreal kRadius = 13;

// Makes a wrapping label owned by `parent`. With `secondary` it draws in the palette's placeholder
// colour, so it follows a palette change without a colour being stored here.
QLabel *plainLabel(const QFont &font, QWidget *parent, bool secondary = false)
{
    auto *label = new QLabel(parent);
    // A QLabel guesses the format by default and would render text that looks like markup; plain
    // text shows translated strings exactly as they are.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A tile's title: its symbol, then the text (13 px semibold).
QWidget *tileTitle(const QString &symbol, const QString &title, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *glyph = new QLabel(row);
    glyph->setPixmap(symbolIcon(symbol).pixmap(14, 14));
    layout->addWidget(glyph);
    QLabel *label = plainLabel(uiFont(13, QFont::DemiBold), row);
    // Undoes the wrapping that plainLabel() turns on, so that a title stays on one line.
    label->setWordWrap(false);
    label->setText(title);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

AssemblyTile::AssemblyTile(QWidget *parent)
    : QWidget(parent)
{
}

void AssemblyTile::paintEvent(QPaintEvent *)
{
    // Only the rounded shape is filled, so the corners outside it keep showing what lies behind
    // the tile. Children paint after their parent and land on top of this ground.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, namedColor(NamedColor::appCard));
}

// Keeps its own copy of the project, a guarded pointer to the model and the callback, which may be
// empty. The counts and buttons have no content until the first refresh(), which the constructor
// does not call.
AssemblyStep::AssemblyStep(AppModel &model, StoryboardProject project, std::function<void(const QUrl &film)> openFilm,
    QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_project(std::move(project))
    , m_openFilmAction(std::move(openFilm))
{
    setObjectName(QStringLiteral("assemblyStep"));
    auto *layout = new QVBoxLayout(this);
    // The 20 px on the left and right are the 40 that placeTiles() takes off the width. Changing
    // one without the other shifts the widths at which the column count changes.
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(14);

    // The progress card.
    auto *card = new AssemblyTile(this);
    card->setObjectName(QStringLiteral("assemblyProgress"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(kInset, kInset, kInset, kInset);
    cardLayout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_progressTitle = plainLabel(uiFont(15, QFont::DemiBold), card);
    m_progressTitle->setObjectName(QStringLiteral("assemblyProgressTitle"));
    texts->addWidget(m_progressTitle);
    QLabel *note = plainLabel(uiFont(11.5), card, true);
    note->setText(text(QStringLiteral("Assembly runs on the clips in the film, in script order.")));
    texts->addWidget(note);
    header->addLayout(texts, 1);
    m_percent = plainLabel(monospaceFont(13), card, true);
    m_percent->setObjectName(QStringLiteral("assemblyPercent"));
    m_percent->setWordWrap(false);
    header->addWidget(m_percent, 0, Qt::AlignTop);
    cardLayout->addLayout(header);
    m_bar = new QProgressBar(card);
    m_bar->setObjectName(QStringLiteral("assemblyBar"));
    // A range of 1000 steps lets the bar move in tenths of a per cent, finer than the label beside
    // it: 1 of 3 scenes shot is 333 here and 33% there.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    QPalette bar = m_bar->palette();
    bar.setColor(QPalette::Highlight, namedColor(NamedColor::appMint));
    m_bar->setPalette(bar);
    cardLayout->addWidget(m_bar);
    layout->addWidget(card);

    // The tiles.
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(kTileSpacing);
    m_grid->setVerticalSpacing(kTileSpacing);
    layout->addLayout(m_grid);
    // Takes up spare height below the grid, so the card and tiles stay at the top of a tall page.
    layout->addStretch(1);

    m_timeline = new AssemblyTile(this);
    m_timeline->setObjectName(QStringLiteral("assemblyTimeline"));
    auto *timeline = new QVBoxLayout(m_timeline);
    timeline->setContentsMargins(kInset, kInset, kInset, kInset);
    timeline->setSpacing(10);
    timeline->addWidget(tileTitle(QStringLiteral("film"), text(QStringLiteral("Timeline")), m_timeline));
    m_clips = plainLabel(uiFont(11.5), m_timeline, true);
    m_clips->setObjectName(QStringLiteral("assemblyClips"));
    timeline->addWidget(m_clips);
    m_nothingShot = plainLabel(uiFont(11.5), m_timeline, true);
    m_nothingShot->setText(text(QStringLiteral("Nothing is shot yet: shoot at least one scene on the Video step.")));
    timeline->addWidget(m_nothingShot);
    // Made without `secondary` on purpose: the coral set below goes into WindowText, which a label
    // drawing in the placeholder role would not use.
    m_warning = plainLabel(uiFont(11.5), m_timeline);
    m_warning->setObjectName(QStringLiteral("assemblyWarning"));
    QPalette warning = m_warning->palette();
    warning.setColor(QPalette::WindowText, namedColor(NamedColor::appCoral));
    m_warning->setPalette(warning);
    timeline->addWidget(m_warning);
    // The waiting scenes, behind a disclosure that starts closed.
    m_waitingToggle = new QToolButton(m_timeline);
    m_waitingToggle->setObjectName(QStringLiteral("assemblyWaitingToggle"));
    m_waitingToggle->setCheckable(true);
    m_waitingToggle->setAutoRaise(true);
    m_waitingToggle->setArrowType(Qt::RightArrow);
    m_waitingToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_waitingToggle->setFont(uiFont(11));
    timeline->addWidget(m_waitingToggle, 0, Qt::AlignLeft);
    m_waitingList = plainLabel(uiFont(11), m_timeline, true);
    m_waitingList->setObjectName(QStringLiteral("assemblyWaitingList"));
    // Lets a person select and copy the scene numbers, with the mouse or the keyboard.
    m_waitingList->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Matches the unchecked toggle; from here on the handler below and refresh() decide whether
    // the list shows.
    m_waitingList->hide();
    timeline->addWidget(m_waitingList);
    connect(m_waitingToggle, &QToolButton::toggled, this, [this](bool open) {
        m_waitingToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_waitingList->setVisible(open);
    });
    // Empty until syncAssembleButtons() fills it. It sits before the stretch, so the buttons
    // follow the texts directly.
    m_assembleColumn = new QVBoxLayout;
    m_assembleColumn->setSpacing(8);
    timeline->addLayout(m_assembleColumn);
    timeline->addStretch(1);

    // The Studio's card goes in its own slot, made again when the film's clips change.
    m_editTheCutSlot = new QWidget(this);
    m_editTheCutSlot->setObjectName(QStringLiteral("assemblyEditTheCut"));
    auto *slot = new QVBoxLayout(m_editTheCutSlot);
    slot->setContentsMargins(0, 0, 0, 0);

    m_export = new AssemblyTile(this);
    m_export->setObjectName(QStringLiteral("assemblyExport"));
    auto *exportLayout = new QVBoxLayout(m_export);
    exportLayout->setContentsMargins(kInset, kInset, kInset, kInset);
    exportLayout->setSpacing(10);
    exportLayout->addWidget(tileTitle(QStringLiteral("square.and.arrow.down"), text(QStringLiteral("Export")), m_export));
    m_exportStatus = plainLabel(uiFont(11.5), m_export, true);
    m_exportStatus->setObjectName(QStringLiteral("assemblyExportStatus"));
    exportLayout->addWidget(m_exportStatus);
    m_filmNote = plainLabel(uiFont(11.5), m_export, true);
    m_filmNote->setText(
        text(QStringLiteral("Assemble the film first; upscaling and a trailer work on the finished film.")));
    exportLayout->addWidget(m_filmNote);
    m_filmColumn = new QVBoxLayout;
    m_filmColumn->setSpacing(8);
    exportLayout->addLayout(m_filmColumn);
    exportLayout->addStretch(1);

    // Puts the tiles into the grid for the first time; up to here they are only children of the
    // step.
    placeTiles(true);
}

QString AssemblyStep::text(const QString &english) const
{
    // m_model becomes null when the model is destroyed; the English text then stands in for the
    // translation.
    return m_model ? m_model->localized(english) : english;
}

std::vector<QWidget *> AssemblyStep::tiles() const
{
    // This order is also the order in which placeTiles() fills the grid.
    return {m_timeline, m_editTheCutSlot, m_export};
}

void AssemblyStep::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTiles();
}

void AssemblyStep::placeTiles(bool force)
{
    // As many columns of at least 260 px as the width holds, the tiles filling them in order.
    const int available = std::max(0, width() - 40);
    // One more gap is added to the width because n tiles need only n - 1 gaps. At 800 px: 760 + 12
    // = 772, divided by 272 gives 2 columns. Two columns start at a width of 572 and three at 844;
    // the clamp keeps one column on a narrower page and stops at three, one for each tile.
    const int columns = std::clamp((available + kTileSpacing) / (kTileMinimumWidth + kTileSpacing), 1, 3);
    // Most steps of a resize leave the count as it is, and the grid is then not touched.
    if (!force && columns == m_columns)
        return;
    m_columns = columns;
    const std::vector<QWidget *> placed = tiles();
    // removeWidget() only takes a tile out of the layout; it stays a child of the step and keeps
    // its contents.
    for (QWidget *tile : placed)
        m_grid->removeWidget(tile);
    // All three columns are set, not just those in use: a grid remembers the stretch of an emptied
    // column, which would go on taking a share of the width.
    for (int column = 0; column < 3; ++column)
        m_grid->setColumnStretch(column, column < columns ? 1 : 0);
    // Row by row: with two columns the tiles land at (0,0), (0,1) and (1,0). Top alignment keeps a
    // short tile from being stretched to the height of its neighbour.
    for (std::size_t index = 0; index < placed.size(); ++index)
        m_grid->addWidget(placed[index], int(index) / columns, int(index) % columns, Qt::AlignTop);
}

// Can be called as often as the film changes. `scenes` is the whole storyboard, including scenes
// left out of the film; the counts and the cut card each leave those out themselves.
void AssemblyStep::refresh(const std::vector<StoryboardScene> &scenes, const std::optional<QUrl> &finalFilm)
{
    const AssemblyProgress progress = assemblyProgress(scenes);
    const qint64 missing = progress.missingCount();
    const AssemblyCountTexts counts = assemblyCountTexts(progress.shot, progress.total, missing);
    // The template is translated before its numbers go in, because the lookup goes by the English
    // text with its placeholders.
    m_progressTitle->setText(mcp::fillFormat(text(counts.progress),
        {QString::number(progress.shot), QString::number(progress.total)}));
    m_percent->setText(QString::number(assemblyPercent(progress.shot, progress.total)) + u'%');
    // fraction() is 0 for a film without scenes, so the bar is then empty. 2 of 3 gives 666.67 and
    // rounds to 667.
    m_bar->setValue(int(std::lround(progress.fraction() * 1000)));
    // The template has a second placeholder only when scenes wait, so the number of values must
    // follow the same condition: 2 shot and 1 waiting passes two values, 3 shot and none waiting
    // passes one.
    m_clips->setText(missing > 0
            ? mcp::fillFormat(text(counts.clips), {QString::number(progress.shot), QString::number(missing)})
            : mcp::fillFormat(text(counts.clips), {QString::number(progress.shot)}));
    // A film without scenes counts as the full pair, so neither the "nothing shot" text nor the
    // warning appears for it.
    const AssembleArea area = assembleArea(progress.shot, progress.total);
    m_nothingShot->setVisible(area == AssembleArea::nothingShot);
    const bool partial = area == AssembleArea::partialPair;
    m_warning->setVisible(partial);
    m_waitingToggle->setVisible(partial);
    // Takes the toggle's state into account, so a list the person has opened stays open over a
    // refresh and comes back open after the partial state was left for a while.
    m_waitingList->setVisible(partial && m_waitingToggle->isChecked());
    if (partial) {
        m_warning->setText(mcp::fillFormat(text(counts.notShot), {QString::number(missing)}));
        m_waitingToggle->setText(mcp::fillFormat(text(counts.waiting), {QString::number(missing)}));
        m_waitingList->setText(waitingNumbers(progress.missing));
    }
    syncAssembleButtons(progress.shot, progress.total);

    // Keeps the order of the storyboard. Scenes without a clip are included, since the card's key
    // also records that a clip is absent.
    std::vector<StoryboardScene> film;
    for (const StoryboardScene &scene : scenes) {
        if (sceneInFilm(scene))
            film.push_back(scene);
    }
    syncEditTheCut(film);

    m_exportStatus->setText(finalFilm ? text(QStringLiteral("The film is assembled"))
                                      : text(QStringLiteral("No finished film yet")));
    syncFinishedFilm(finalFilm);
}

void AssemblyStep::syncAssembleButtons(qint64 shot, qint64 total)
{
    // Made again only when what they offer changes, so that each keeps its price while the film stays as it is.
    const std::pair<qint64, qint64> key{shot, total};
    // The key is the pair of counts, on which the titles and the choice of buttons depend. Going
    // from 2 of 5 to 3 of 5 remakes them; a refresh that still says 2 of 5 does not. Without a
    // model nothing is recorded, because no button was made.
    if (m_assembleFor == key || !m_model)
        return;
    m_assembleFor = key;
    // Deleting a widget also takes it out of its layout, so the column needs no call of its own.
    // The list is cleared right after, as assembleButtons() hands it out.
    for (PaidProductionButton *button : m_assemble)
        delete button;
    m_assemble.clear();
    for (const AssembleButton &each : assemblyButtons(shot, total)) {
        PaidProductionButton::Setup setup;
        setup.title = each.title.contains(QLatin1String("%lld"))
            ? mcp::fillFormat(text(each.title), {QString::number(shot), QString::number(total)})
            : text(each.title);
        setup.symbol = each.symbol;
        setup.action = QString::fromLatin1(kAssembleAction);
        setup.parameters = JSONValue::Object{{QStringLiteral("without_narration"), JSONValue(each.withoutNarration)}};
        setup.target = each.target;
        setup.storyboardID = m_project.id;
        setup.explanation = text(each.explanation);
        setup.priceOnButton = true;
        // `setup` is moved from here, so the object name below is built from `each`, which is
        // still whole.
        auto *button = new PaidProductionButton(*m_model, std::move(setup), m_timeline);
        button->setObjectName(QStringLiteral("assemble.") + each.target);
        m_assembleColumn->addWidget(button);
        m_assemble.push_back(button);
    }
}

void AssemblyStep::syncEditTheCut(const std::vector<StoryboardScene> &filmScenes)
{
    // Leaves before a key is recorded while no card maker is installed, so a later refresh() can
    // still make the card.
    const ProductionFilmCards &cards = productionFilmCards();
    if (!cards.editTheCut || !m_model)
        return;
    // The card reads the clips it opens when made: made again when a clip comes or goes.
    QString key;
    // One line for each scene, its id and its clip address or nothing after the "=". Two scenes s1
    // and s2 with only the first shot give "s1=<address>" and "s2=". The order counts too, so
    // moving a scene remakes the card.
    for (const StoryboardScene &scene : filmScenes)
        key += scene.id + u'=' + (scene.videoURL ? scene.videoURL->toString() : QString()) + u'\n';
    if (m_editTheCutFor == key)
        return;
    m_editTheCutFor = key;
    // Deleting a null pointer does nothing, which covers the first call and a maker that returned
    // no card.
    delete m_editTheCut;
    m_editTheCut = cards.editTheCut(*m_model, m_project, filmScenes, m_editTheCutSlot);
    // When the maker returns nothing the key stays recorded, so it is not asked again until a
    // scene or clip changes.
    if (m_editTheCut)
        m_editTheCutSlot->layout()->addWidget(m_editTheCut);
}

void AssemblyStep::syncFinishedFilm(const std::optional<QUrl> &film)
{
    // While the same film address keeps coming in, its buttons stay, and with them the prices they
    // show.
    if (m_filmFor == film)
        return;
    m_filmFor = film;
    // The old widgets go before the new film is looked at, so none of them can act on the previous
    // film. The pointers are reset because the accessors return them and because not every path
    // below sets them again.
    delete m_openFilm;
    m_openFilm = nullptr;
    delete m_share;
    m_share = nullptr;
    for (PaidProductionButton *button : m_followUps)
        delete button;
    m_followUps.clear();
    // The note and the buttons exclude each other: it shows exactly while there is no film.
    m_filmNote->setVisible(!film);
    if (!film || !m_model)
        return;
    for (const FinishedFilmAction action : finishedFilmActions(true)) {
        switch (action) {
        case FinishedFilmAction::openFilm: {
            m_openFilm = new TessaryButton(ButtonKind::primary, text(QStringLiteral("Open film")), m_export);
            m_openFilm->setObjectName(QStringLiteral("assemblyOpenFilm"));
            m_openFilm->setIcon(symbolIcon(QStringLiteral("play.fill")));
            m_openFilm->setFont(uiFont(13, QFont::Medium));
            m_openFilm->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // Copied for the handler: `film` refers to the caller's value, which may be gone by
            // the time of the click.
            const QUrl url = *film;
            connect(m_openFilm, &QPushButton::clicked, this, [this, url] {
                if (m_openFilmAction)
                    m_openFilmAction(url);
            });
            m_filmColumn->addWidget(m_openFilm);
            break;
        }
        case FinishedFilmAction::share:
            // The share row is optional twice over: its maker may not be installed, and it may
            // return nothing. In both cases the column goes on with the next action.
            if (const ProductionFilmCards &cards = productionFilmCards(); cards.share) {
                m_share = cards.share(*m_model, m_project, *film, m_export);
                if (m_share)
                    m_filmColumn->addWidget(m_share);
            }
            break;
        // Both paid actions differ only in the texts, symbol and action name that filmFollowUp()
        // gives. The parameters are left at their default, unlike those of the assemble buttons.
        case FinishedFilmAction::upscale:
        case FinishedFilmAction::trailer: {
            const FilmFollowUp followUp = filmFollowUp(action);
            PaidProductionButton::Setup setup;
            setup.title = text(followUp.title);
            setup.symbol = followUp.symbol;
            setup.action = followUp.action;
            setup.target = QStringLiteral("film");
            setup.storyboardID = m_project.id;
            setup.explanation = text(followUp.explanation);
            setup.priceOnButton = true;
            auto *button = new PaidProductionButton(*m_model, std::move(setup), m_export);
            button->setObjectName(QStringLiteral("assemblyFollowUp.") + followUp.action);
            m_filmColumn->addWidget(button);
            m_followUps.push_back(button);
            break;
        }
        }
    }
}

} // namespace tessary
