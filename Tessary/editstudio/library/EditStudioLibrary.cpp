/*
 * Shows a strip of tabs over one panel at a time, and holds the media panel in full. In that panel
 * the document's signals lead to refresh(), which filters the media list by the rail, remakes the
 * tiles if the list changed and then updates each tile and its picture. Clicks, menu commands,
 * drops and imports go the other way, into the document. m_shown and m_tiles run in parallel,
 * index by index, and must change together. Paths as the project stores them are the keys for
 * asking the document; resolved paths tell a file's kind and place.
 */
#include "Tessary/editstudio/library/EditStudioLibrary.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabMediaReaders.h"
#include "Tessary/editlab/document/EditStudioDrag.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/editstudio/library/AudioPanel.h"
#include "Tessary/editstudio/library/CaptionsPanel.h"
#include "Tessary/editstudio/library/EffectsPanels.h"
#include "Tessary/editstudio/library/PanelFrame.h"
#include "Tessary/editstudio/library/TextPanel.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioGrid.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioPanel.h"
#include "Tessary/editstudio/kit/StudioSpinner.h"
#include "Tessary/editstudio/kit/StudioTabs.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/library/LibraryRules.h"
#include "Tessary/editstudio/library/MediaImport.h"
#include "Tessary/editstudio/projects/ClipTitles.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/NamedColors.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace tessary::editstudio {

using editlab::EditLabDocument;

namespace {

// A tile's picture: the file's first thumbnail filling the well, a waveform for a sound, a spinner while the
// thumbnail is still being read, a warning and "Cannot be read" once the reading failed; "Added" in the corner while
// the film uses the file.
class MediaArt final : public QWidget {
public:
    MediaArt(QPointer<EditLabDocument> document, QString path, QWidget *parent)
        : QWidget(parent)
        , m_document(std::move(document))
        , m_path(std::move(path))
        , m_spinner(new StudioSpinner(this))
    {
        // Presses fall through to the tile beneath, which handles the click and whose events the
        // panel watches for a drag.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        refresh();
    }

    // Clears the old state first, since one picture is refreshed many times. A missing file wins
    // over a thumbnail read earlier, and a thumbnail wins over a recorded failure. m_unreadable
    // carries the reason in both bad cases; m_missing only picks the wording.
    void refresh()
    {
        m_picture = QImage();
        m_unreadable.reset();
        m_missing = false;
        if (m_document) {
            // A path without an entry gives an empty list, which here means that no thumbnail has
            // been read yet.
            const QList<editlab::EditLabThumbnail> frames = m_document->thumbnails().value(m_path);
            if (const auto missing = m_document->missingMedia().constFind(m_path);
                missing != m_document->missingMedia().cend()) {
                m_unreadable = *missing;
                m_missing = true;
            } else if (!frames.isEmpty())
                m_picture = frames.front().picture;
            else if (const auto failure = m_document->unreadableMedia().constFind(m_path);
                     failure != m_document->unreadableMedia().cend())
                m_unreadable = *failure;
            m_used = m_document->isMediaUsed(m_path);
        }
        m_sound = editlab::isSoundPath(m_document ? m_document->resolve(m_path) : m_path);
        // The spinner stands for "still reading", so a picture, a failure or a sound each rules it
        // out; a sound has no thumbnail to wait for.
        m_spinner->setVisible(m_picture.isNull() && !m_sound && !m_unreadable);
        update();
    }

    // Why no picture could be made of the file (or that it is not there); none while it is read or once it shows.
    [[nodiscard]] const std::optional<QString> &unreadable() const { return m_unreadable; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The spinner is in no layout and is centred by hand: in a well 100 wide, a spinner of 20
        // sits at 40.
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF frame(rect());
        if (!m_picture.isNull()) {
            // Scaled to fill the well, the overflow cut off.
            const QSizeF size = QSizeF(m_picture.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
            // A 1600 by 900 picture in a 100 by 100 well becomes about 178 by 100; centred, it
            // loses some 39 on either side to the widget's edge.
            QRectF target(QPointF(0, 0), size);
            target.moveCenter(frame.center());
            painter.drawImage(target, m_picture);
        } else if (m_sound && !m_unreadable) {
            // A sound with a recorded failure skips the waveform and gets the warning, so the
            // trouble is not hidden by its kind.
            drawStudioSymbol(painter, frame, QStringLiteral("waveform"), 22, studioColor(NamedColor::appMint, this));
        } else if (m_unreadable) {
            const QColor muted = studioColor(StudioColor::mutedGrey, this);
            // In a well 90 high the symbol gets the top 60 and the words start at 45; the two
            // areas overlap, but the symbol is small.
            drawStudioSymbol(painter, frame.adjusted(0, 0, 0, -frame.height() / 3),
                             QStringLiteral("exclamationmark.triangle"), 18, muted);
            painter.setFont(uiFont(10));
            painter.setPen(muted);
            painter.drawText(frame.adjusted(4, frame.height() / 2, -4, -4), Qt::AlignHCenter | Qt::AlignTop,
                             studioText(m_missing ? QStringLiteral("Missing") : QStringLiteral("Cannot be read")));
        }
        // Painted last, so the capsule lies over whatever state the tile is in. Its width follows
        // the text, with five to spare at either end.
        if (m_used) {
            const QFont font = uiFont(9, QFont::Bold);
            const QFontMetricsF metrics(font);
            const QString text = studioText(QStringLiteral("Added"));
            const QRectF capsule(5, 5, metrics.horizontalAdvance(text) + 10, metrics.height() + 4);
            painter.setPen(Qt::NoPen);
            painter.setBrush(studioColor(StudioColor::accentCoral, this, 0.85));
            painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
            painter.setFont(font);
            // The ink comes from the dark scheme whatever the window uses, because it stands on
            // the coral capsule and not on the pane.
            painter.setPen(namedColor(NamedColor::studioText1, ColorScheme::dark));
            painter.drawText(capsule, Qt::AlignCenter, text);
        }
    }

private:
    QPointer<EditLabDocument> m_document;
    QString m_path;
    StudioSpinner *m_spinner;
    QImage m_picture;
    std::optional<QString> m_unreadable;
    bool m_missing = false;
    bool m_sound = false;
    bool m_used = false;
};

// The import button: the import symbol and "Import" in a rounded well with a dashed border, coral while files are
// dragged over the panel.
class ImportButton final : public QAbstractButton {
public:
    explicit ImportButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("studio.library.media.import"));
        setFixedHeight(64);
        makeStudioClickable(*this);
        setToolTip(studioText(QStringLiteral("Video, pictures and sound from this computer — or drop files here")));
        setAccessibleName(studioText(QStringLiteral("Import")));
    }

    void setTargeted(bool targeted)
    {
        m_targeted = targeted;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen one wide straddles its line, so the half-point inset keeps the whole border inside
        // the widget.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(studioColor(StudioColor::wellFill, this));
        painter.drawRoundedRect(frame, 10, 10);
        // Dragged files outrank focus. Keyboard focus shows only as a stronger border, 0.4 in
        // place of 0.1.
        QPen dashed(m_targeted ? studioColor(StudioColor::accentCoral, this)
                               : studioColor(StudioColor::strongText, this, hasFocus() ? 0.4 : 0.1),
                    1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dashes are measured in pen widths; with a pen of 1 that is five on and four off.
        dashed.setDashPattern({5, 4});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, 10, 10);
        const QFont font = uiFont(13, QFont::DemiBold);
        const QString text = studioText(QStringLiteral("Import"));
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
        // Symbol (16), gap (8) and text are centred as one group. With a width of 300 and a text
        // of 46, the symbol starts at 115 and the text at 139, which is where the 24 below comes
        // from.
        const double left = (width() - (16 + 8 + textWidth)) / 2;
        const QColor ink = studioColor(StudioColor::strongText, this);
        drawStudioSymbol(painter, QRectF(left, 0, 16, height()), QStringLiteral("square.and.arrow.down"), 15, ink);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(left + 24, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

private:
    bool m_targeted = false;
};

} // namespace

// ---- The media panel ----

MediaPanel::MediaPanel(EditLabDocument &document, ShowInFolder showInFolder, QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
    , m_showInFolder(std::move(showInFolder))
{
    setObjectName(QStringLiteral("studio.library.media"));
    // The first of each pair is the id that comes back through selectedChanged and is later given
    // to mediaMatchesRail(); the second is the label.
    const PanelFrame frame = panelFrame(this,
                                        {{QStringLiteral("project"), QStringLiteral("Project")},
                                         {QStringLiteral("video"), QStringLiteral("Videos")},
                                         {QStringLiteral("image"), QStringLiteral("Pictures")},
                                         {QStringLiteral("audio"), QStringLiteral("Sounds")}},
                                        QStringLiteral("studio.library.media.body"));
    m_railView = frame.rail;
    // Selected before the signal is connected, so this first choice cannot reach refresh() while
    // the widgets below do not exist yet.
    m_railView->setSelected(m_rail);
    connect(m_railView, &StudioRail::selectedChanged, this, [this](const QVariant &value) { setRail(value.toString()); });
    QVBoxLayout *column = frame.column;
    QWidget *body = column->parentWidget();
    auto *import = new ImportButton(body);
    m_importButton = import;
    connect(import, &QAbstractButton::clicked, this, &MediaPanel::import);
    column->addWidget(import);
    m_refusals = new QLabel(body);
    m_refusals->setObjectName(QStringLiteral("studio.library.media.refusals"));
    m_refusals->setFont(uiFont(11.5));
    m_refusals->setWordWrap(true);
    // A label guesses at rich text by itself; plain text keeps characters such as "<" in a refusal
    // from being read as markup.
    m_refusals->setTextFormat(Qt::PlainText);
    m_refusals->setVisible(false);
    column->addWidget(m_refusals);
    m_empty = new StudioLabel(QStringLiteral("Nothing imported yet."), uiFont(12), StudioColor::mutedGrey, body);
    column->addWidget(m_empty);
    m_grid = new QWidget(body);
    m_grid->setObjectName(QStringLiteral("studio.library.media.grid"));
    new StudioGrid(100, m_grid);
    column->addWidget(m_grid);
    column->addStretch(1);
    // The body takes dropped files.
    setAcceptDrops(true);

    for (const auto signal : {&EditLabDocument::recipeChanged, &EditLabDocument::mediaFactsChanged,
                              &EditLabDocument::fileChanged})
        connect(&document, signal, this, &MediaPanel::refresh);
    // Must stay last: refresh() uses the grid, the empty note and the refusals label without
    // checking them.
    refresh();
}

// Filtering again is needed only when chooseOnRail() returns true; otherwise the tiles stay as
// they are.
void MediaPanel::setRail(const QString &rail)
{
    if (chooseOnRail(*m_railView, m_rail, rail))
        refresh();
}

// Looks the path up by its place in m_shown. The result is null for a path that the current rail
// filters out, and it holds only until the tiles are next remade.
StudioTile *MediaPanel::tile(const QString &path) const
{
    const qsizetype index = m_shown.indexOf(path);
    return index >= 0 && index < m_tiles.size() ? m_tiles[index] : nullptr;
}

// Works in two stages: the list decides which tiles exist, then each tile takes its facts anew. A
// new thumbnail or length therefore updates the tiles in place, and a press or an open menu is not
// disturbed.
void MediaPanel::refresh()
{
    if (!m_document)
        return;
    QStringList shown;
    for (const QString &path : m_document->mediaFiles()) {
        // The kind is judged on the resolved path, but the stored one is listed, as the document's
        // thumbnails, lengths and failures are looked up by it.
        if (mediaMatchesRail(m_document->resolve(path), m_rail))
            shown.append(path);
    }
    if (shown != m_shown) {
        m_shown = shown;
        rebuildTiles();
    }
    m_empty->setVisible(m_shown.isEmpty());
    const QStringList &refusals = m_document->importRefusals();
    // Two refusals "A" and "B" read "A. B."; the closing full stop is added only when there is
    // something to close.
    m_refusals->setText(refusals.isEmpty() ? QString() : refusals.join(QStringLiteral(". ")) + QLatin1Char('.'));
    m_refusals->setVisible(!refusals.isEmpty());
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        const QString &path = m_shown[i];
        StudioTile *tile = m_tiles[i];
        tile->setName(clipTitle(*m_document, path));
        // An unknown length stays distinct from a length of zero, as only a path without an entry
        // gives nullopt.
        const auto found = m_document->sourceDurations().constFind(path);
        const std::optional<double> duration =
            found == m_document->sourceDurations().constEnd() ? std::nullopt : std::optional<double>(*found);
        bool unreadable = false;
        // The tile was given its picture at construction and the panel keeps no pointer to it, so
        // it is searched for among the children. MediaArt has no Q_OBJECT, so dynamic_cast does
        // the work that qobject_cast could not.
        for (QWidget *child : tile->findChildren<QWidget *>()) {
            if (auto *art = dynamic_cast<MediaArt *>(child)) {
                art->refresh();
                unreadable = unreadable || art->unreadable().has_value();
                // The path, and why the file cannot be read when it cannot.
                tile->setToolTip(art->unreadable() ? path + u'\n' + *art->unreadable() : path);
                tile->setAccessibleDescription(art->unreadable() ? *art->unreadable() : QString());
            }
        }
        // A file that cannot be read has no length to show, nor has a picture (a still's hour is what the engine
        // would give it).
        tile->setBadge(unreadable ? QString() : mediaBadge(m_document->resolve(path), duration).value_or(QString()));
    }
}

// Takes m_shown as already updated and makes one tile per path in the same order. Names, badges
// and reasons are left to refresh(), which fills them in straight afterwards.
void MediaPanel::rebuildTiles()
{
    qDeleteAll(m_tiles);
    m_tiles.clear();
    for (const QString &path : std::as_const(m_shown)) {
        auto *tile = new StudioTile(QString(), new MediaArt(m_document, path, nullptr), m_grid);
        tile->setObjectName(QStringLiteral("studio.library.media.tile"));
        tile->setToolTip(path);
        tile->setContextMenuPolicy(Qt::CustomContextMenu);
        // A plain click does the same as "Add to main track at the playhead" in the menu, so a
        // change to one belongs in the other too.
        connect(tile, &StudioTile::activated, this, [this, path] {
            if (!m_document)
                return;
            // Document and path go in as parameters so that the coroutine owns copies; the click's
            // closure may be gone before the work ends.
            [](QPointer<EditLabDocument> document, QString path) -> QCoro::Task<> {
                auto dropping = document->dropFiles(path, std::nullopt, false, std::nullopt);
                co_await dropping;
            }(m_document, path);
        });
        connect(tile, &QWidget::customContextMenuRequested, this, [this, tile, path](const QPoint &at) {
            // The tiles are made again when the media list changes: the menu is the panel's, and a choice acts on
            // the path only while the panel still lists it.
            QMenu *menu = makeItemMenu(this, QStringLiteral("studio.library.media.menu"));
            const auto listed = [this, path]() -> std::optional<QString> {
                return m_shown.contains(path) ? std::optional(path) : std::nullopt;
            };
            // The commands are worked out at each opening, so a file that has gone missing since
            // the last time is offered to be found.
            for (const Command &command : commands(path)) {
                // An empty text is the sign by which commands() asks for a separator.
                if (command.text.isEmpty()) {
                    menu->addSeparator();
                    continue;
                }
                QAction *action = menu->addAction(command.text);
                // Only the run function is copied into the action: the list of commands ends with
                // this loop, long before a choice is made.
                connect(action, &QAction::triggered, this,
                    forListedItem(this, listed, [run = command.run](const QString &) { run(); }));
            }
            showItemMenu(menu, tile->mapToGlobal(at));
        });
        // Lets the panel see the tile's mouse events first, which is how eventFilter() turns a
        // press and a move into a drag.
        tile->installEventFilter(this);
        m_grid->layout()->addWidget(tile);
        m_tiles.append(tile);
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
    }
}

// Lists what can be done with the file, by its kind and whether it is there. A picture that is
// present gets five entries with the separator; a missing sound gets seven, counting two
// separators. The functions run later, so they hold the document weakly and the paths by value.
// Adding to the track, finding and removing take the stored path, the others the resolved one.
QList<MediaPanel::Command> MediaPanel::commands(const QString &path) const
{
    QList<Command> commands;
    if (!m_document)
        return commands;
    QPointer<EditLabDocument> document = m_document;
    const QString resolved = m_document->resolve(path);
    // A file that is not there is first offered to be found; what it is used for in the project stays meanwhile.
    if (m_document->missingMedia().contains(path)) {
        commands.append({studioText(QStringLiteral("Find the file…")), false,
                         [document, chooser = m_document->environment().chooser, path] {
                             (void)findMissingMedia(document, chooser, path);
                         }});
        commands.append({QString(), false, {}});
    }
    commands.append({studioText(QStringLiteral("Add to main track at the playhead")), false, [document, path] {
                         if (!document)
                             return;
                         [](QPointer<EditLabDocument> document, QString path) -> QCoro::Task<> {
                             auto dropping = document->dropFiles(path, std::nullopt, false, std::nullopt);
                             co_await dropping;
                         }(document, path);
                     }});
    if (editlab::isMoviePath(resolved) || editlab::isStillImagePath(resolved))
        commands.append({studioText(QStringLiteral("Add as overlay (picture in picture)")), false, [document, resolved] {
                             // The playhead is read when the command is chosen, not when the menu
                             // opens, so the layer goes where the playhead stands by then.
                             if (document)
                                 document->addLayers(resolved, std::nullopt, document->currentTime());
                         }});
    if (editlab::isSoundPath(resolved))
        commands.append({studioText(QStringLiteral("Use as music bed")), false, [document, resolved] {
                             if (document)
                                 document->setMusic(resolved);
                         }});
    commands.append({QString(), false, {}});
    commands.append({studioText(QStringLiteral("Show in folder")), false, [show = m_showInFolder, resolved] {
                         // The callback may be empty; the command is still listed then and does
                         // nothing.
                         if (show)
                             show(resolved);
                     }});
    commands.append({studioText(QStringLiteral("Remove from project")), true, [document, path] {
                         if (document)
                             document->removeFromMedia(path);
                     }});
    return commands;
}

// Without a document or a file chooser the button has no effect. The chosen files go to the
// document, and the panel learns of them through its signals like any other change.
void MediaPanel::import()
{
    if (!m_document || !m_document->environment().chooser)
        return;
    FileChooserRequest request;
    request.message = studioText(QStringLiteral("Import media into the project"));
    importChosenMedia(m_document, m_document->environment().chooser, std::move(request));
}

// The caller takes over the returned object; startDrag() passes it to the QDrag. It carries the
// file's resolved place as a URL, the form dropEvent() looks for too, and is empty once the
// document is gone.
QMimeData *MediaPanel::dragData(const QString &path) const
{
    auto *data = new QMimeData;
    if (m_document)
        data->setUrls({QUrl::fromLocalFile(m_document->resolve(path))});
    return data;
}

void MediaPanel::startDrag(const QString &path)
{
    if (!m_document)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(dragData(path));
    // A drag has no form without a loop of its own: the desktop runs it until the drop.
    drag->exec(Qt::CopyAction);
}

// Watches a tile in three steps: a left press notes the path, a move far enough starts the drag,
// and a release forgets the path. An empty m_pressed means that no drag can begin. Everything but
// the move that started a drag goes on to the tile, so ordinary clicks still work.
bool MediaPanel::eventFilter(QObject *watched, QEvent *event)
{
    auto *tile = qobject_cast<StudioTile *>(watched);
    if (!tile)
        return QWidget::eventFilter(watched, event);
    const qsizetype index = m_tiles.indexOf(tile);
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && index >= 0) {
            m_pressAt = mouse->position().toPoint();
            m_pressed = m_shown.value(index);
        }
    } else if (event->type() == QEvent::MouseMove && !m_pressed.isEmpty()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The distance adds both directions: with a limit of 10, a move by 6 across and 5 down
        // gives 11 and starts the drag, while 5 and 4 remains a click.
        if ((mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            // The path is taken out before the drag, which runs a loop of its own and may swallow
            // the release; otherwise a later move could start a second drag.
            const QString path = std::exchange(m_pressed, QString());
            // The tile has already seen the press, so it is let up here or it would go on looking
            // pressed.
            tile->setDown(false);
            startDrag(path);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_pressed.clear();
    }
    return QWidget::eventFilter(watched, event);
}

// The button is kept under a base type, as ImportButton is known only in this source; the cast
// relies on the constructor's choice.
void MediaPanel::setTargeted(bool targeted)
{
    m_targeted = targeted;
    static_cast<ImportButton *>(m_importButton)->setTargeted(targeted);
}

// Qt delivers the drop only if the enter was accepted. Anything without URLs is turned away and
// leaves the import button unlit.
void MediaPanel::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void MediaPanel::dragLeaveEvent(QDragLeaveEvent *)
{
    setTargeted(false);
}

void MediaPanel::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the highlight has to be taken off here as well.
    setTargeted(false);
    event->acceptProposedAction();
    // A drag can carry URLs and still yield no files, so the list is checked again although the
    // enter was accepted.
    const QStringList files = editlab::EditStudioDrag::droppedFiles(event->mimeData());
    if (!m_document || files.isEmpty())
        return;
    [](QPointer<EditLabDocument> document, QStringList files) -> QCoro::Task<> {
        auto importing = document->importMedia(files);
        co_await importing;
    }(m_document, files);
}

// ---- The pane ----

EditStudioLibrary::EditStudioLibrary(EditLabDocument &document, const QString &tab,
                                     std::function<void(const QString &)> chosen,
                                     MediaPanel::ShowInFolder showInFolder, QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
    , m_chosen(std::move(chosen))
    , m_showInFolder(std::move(showInFolder))
    , m_tab(libraryTabOrMedia(tab))
{
    setObjectName(QStringLiteral("studio.library"));
    m_column = studioPaneColumn(this);
    QWidget *inside = m_column->parentWidget();
    std::vector<StudioTabItem> items;
    for (const LibraryTab &entry : libraryTabs())
        items.push_back(StudioTabItem{entry.id, entry.name, entry.symbol});
    auto *holder = new QWidget(inside);
    auto *row = new QVBoxLayout(holder);
    row->setContentsMargins(4, 5, 4, 5);
    m_tabs = new StudioTabs(std::move(items), holder);
    m_tabs->setObjectName(QStringLiteral("studio.library.tabs"));
    // Set before the connection below, so opening the pane on a tab does not report it as a
    // choice.
    m_tabs->setSelected(m_tab);
    // setTab() goes first so that the callback is told m_tab, the id after libraryTabOrMedia(),
    // and not the raw value from the strip.
    connect(m_tabs, &StudioTabs::selectedChanged, this, [this](const QVariant &value) {
        setTab(value.toString());
        if (m_chosen)
            m_chosen(m_tab);
    });
    row->addWidget(m_tabs);
    m_column->addWidget(holder);
    m_column->addWidget(studioHairline(inside));
    m_panel = makePanel(m_tab);
    m_column->addWidget(m_panel, 1);
}

// Swaps the panel for a new one, so whatever the old panel kept in itself, such as a chosen rail,
// starts afresh on return. Choosing the current tab again changes nothing.
void EditStudioLibrary::setTab(const QString &tab)
{
    const QString chosen = libraryTabOrMedia(tab);
    if (chosen == m_tab)
        return;
    // Stored before the strip is told: should setSelected() signal back, the nested call finds the
    // tab unchanged and returns.
    m_tab = chosen;
    m_tabs->setSelected(m_tab);
    QWidget *panel = makePanel(m_tab);
    // replaceWidget() returns the layout item of the old panel, which the caller must delete; the
    // widget itself is not deleted with it.
    delete m_column->replaceWidget(m_panel, panel);
    m_panel->hide();
    // Deleted from the event loop, so that work of the old panel still on the stack can finish; it
    // is hidden until then.
    m_panel->deleteLater();
    m_panel = panel;
    m_panel->show();
}

// Makes the panel without a parent; the caller's layout adopts it. Each branch also asks for the
// document, so without one a known tab falls through to the placeholder.
QWidget *EditStudioLibrary::makePanel(const QString &tab)
{
    QWidget *panel = nullptr;
    if (tab == u"media" && m_document)
        panel = new MediaPanel(*m_document, m_showInFolder);
    else if (tab == u"audio" && m_document)
        panel = new AudioPanel(*m_document);
    else if (tab == u"text" && m_document)
        panel = new TextPanel(*m_document);
    else if (tab == u"stickers" && m_document)
        panel = new StickersPanel(*m_document);
    else if (tab == u"effects" && m_document)
        panel = new EffectsPanel(*m_document);
    else if (tab == u"transitions" && m_document)
        panel = new TransitionsPanel(*m_document);
    else if (tab == u"captions" && m_document)
        panel = new CaptionsPanel(*m_document);
    else if (tab == u"filters" && m_document)
        panel = new FiltersPanel(*m_document);
    else if (tab == u"adjustment" && m_document)
        panel = new AdjustmentPanel(*m_document);
    if (!panel) {
        const std::vector<LibraryTab> &tabs = libraryTabs();
        const auto entry = std::find_if(tabs.begin(), tabs.end(), [&](const LibraryTab &t) { return t.id == tab; });
        // The placeholder carries the tab's name, or the id itself when the list has no such tab,
        // so the result is never null.
        panel = studioPlaceholderPage(entry != tabs.end() ? entry->name : tab, QMargins(12, 24, 12, 12));
    }
    // A panel that names itself keeps that name, as the media panel does with
    // "studio.library.media"; one without a name gets the prefix and its tab, for example
    // "studio.library.panel.audio".
    panel->setObjectName(panel->objectName().isEmpty() ? QStringLiteral("studio.library.panel.") + tab
                                                       : panel->objectName());
    return panel;
}

} // namespace tessary::editstudio
