/*
 * Lays out the buttons that save, show, copy or export a finished film, with a line for the
 * failure text. A click starts an action on the FinalFilmSharing object, whose changed signal
 * leads to redraw; that derives texts, icons, spinner and enabled states afresh from the sharing
 * state, so the widget holds no state of its own about a run. The copy button also carries an
 * event filter that turns a press and move into a drag of the file.
 */
#include "Tessary/films/FinalFilmShare.h"

#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Turns a press-and-move on the copy button into a drag of the film out of the window; a plain press stays a click.
class FilmDragOut final : public QObject {
public:
    // As a child of the button the filter lives as long as it does, which is why the button can be
    // a plain pointer. The sharing object may go earlier and is guarded.
    FilmDragOut(QAbstractButton *button, FinalFilmSharing *sharing) : QObject(button), m_button(button), m_sharing(sharing)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_button)
            return false;
        // The press position marks a possible drag: a left press sets it, and the start of a drag
        // or the release clears it. The press itself is passed on, so the button still goes down
        // as usual.
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *press = static_cast<QMouseEvent *>(event);
            if (press->button() == Qt::LeftButton)
                m_pressedAt = press->position().toPoint();
        } else if (event->type() == QEvent::MouseMove && m_pressedAt) {
            const auto *move = static_cast<QMouseEvent *>(event);
            // The distance is the sum of both axes: with a start distance of 10, a move by 6 and 5
            // makes 11 and begins a drag, while 4 and 5 stays a click.
            if ((move->buttons() & Qt::LeftButton)
                && (move->position().toPoint() - *m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
                // Cleared before the drag runs, since its nested event loop may deliver more mouse
                // events and a position still set could start a second drag. The empty value also
                // tells the release that a drag took place.
                m_pressedAt.reset();
                QMimeData *data = m_sharing ? AssetFileActions::dragMimeData(m_sharing->film(), m_sharing->localFile())
                                            : nullptr;
                // The drag replaces the click: the button lets go without copying.
                m_button->setDown(false);
                // No data, for instance because the sharing object is gone, means no drag; the
                // press is used up all the same and does not copy.
                if (data) {
                    // The QDrag takes ownership of the data. Copy is the only action offered, so a
                    // drop target is not invited to move the file away.
                    auto *drag = new QDrag(m_button);
                    drag->setMimeData(data);
                    // A drag has no form without a loop of its own: the desktop runs it until the drop.
                    drag->exec(Qt::CopyAction, Qt::CopyAction);
                }
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Must be worked out before the reset below, which would make every release look like
            // the end of a drag. After a plain press the position is still set, so the release
            // reaches the button and clicks it.
            const bool dragged = !m_pressedAt.has_value() && !m_button->isDown();
            m_pressedAt.reset();
            if (dragged)
                return true;
        }
        return false;
    }

private:
    QAbstractButton *m_button;
    QPointer<FinalFilmSharing> m_sharing;
    std::optional<QPoint> m_pressedAt;
};

TessaryButton *actionButton(const QString &symbol, QWidget *parent)
{
    auto *button = new TessaryButton(ButtonKind::secondary, parent);
    button->setLabelSize(13);
    button->setIcon(symbolIcon(symbol));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

FinalFilmShare::FinalFilmShare(AppModel *model, QUrl url, QString title, double aspect,
    FinalFilmSharing::Services services, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_sharing(new FinalFilmSharing(std::move(url), std::move(title), aspect, std::move(services), this))
    , m_saveCopy(actionButton(QStringLiteral("square.and.arrow.up"), this))
    , m_showInFolder(actionButton(QStringLiteral("folder"), this))
    , m_copy(actionButton(QStringLiteral("doc.on.doc"), this))
    , m_reels(actionButton(QStringLiteral("square.and.arrow.down"), this))
    , m_reelsSpinner(nullptr)
    , m_failure(new QLabel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_saveCopy);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(8);
    pair->addWidget(m_showInFolder);
    pair->addWidget(m_copy);
    column->addLayout(pair);
    // The spinner sits at the start of the button while the vertical copy is saved.
    m_reelsSpinner = new SpinnerView([] { return secondaryColor(Appearance::instance().colorScheme()); }, 0, m_reels);
    // Only the x position counts here; redraw centres the spinner vertically once the button has
    // its text.
    m_reelsSpinner->setFixedSize(14, 14);
    m_reelsSpinner->move(12, 0);
    column->addWidget(m_reels);
    m_failure->setFont(uiFont(11));
    m_failure->setWordWrap(true);
    // Plain text keeps a failure message that contains angle brackets from being read as markup,
    // and it can be selected for copying.
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_failure);

    new FilmDragOut(m_copy, m_sharing);
    // With the sharing object as the connection's context, the connection ends when that object
    // does, and the lambda is not called afterwards.
    connect(m_saveCopy, &QPushButton::clicked, m_sharing, [this] { m_sharing->start(FinalFilmSharing::Action::saveCopy); });
    connect(m_showInFolder, &QPushButton::clicked, m_sharing,
        [this] { m_sharing->start(FinalFilmSharing::Action::showInFolder); });
    connect(m_copy, &QPushButton::clicked, m_sharing, [this] { m_sharing->start(FinalFilmSharing::Action::copy); });
    connect(m_reels, &QPushButton::clicked, m_sharing,
        [this] { m_sharing->start(FinalFilmSharing::Action::saveForReels); });
    connect(m_sharing, &FinalFilmSharing::changed, this, &FinalFilmShare::redraw);
    followColorScheme(this, [this](ColorScheme) { redraw(); });
}

QString FinalFilmShare::text(const char *english) const
{
    const QString key = QString::fromUtf8(english);
    // Without a model the English key itself is shown.
    return m_model ? m_model->localized(key) : key;
}

void FinalFilmShare::redraw()
{
    const FinalFilmSharing &sharing = *m_sharing;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    m_saveCopy->setText(text("Save a copy…"));
    m_saveCopy->setToolTip(text("Saves the film's MP4 where you choose."));
    m_showInFolder->setText(text("Show in Folder"));
    m_showInFolder->setToolTip(text("Shows the film's MP4 in the file manager."));
    m_copy->setText(text("Copy"));
    m_copy->setToolTip(text("Copies the film's MP4 for other apps; drag it to drop the file somewhere."));
    m_reels->setText(text("Save for Reels (9:16 MP4)"));
    // The folder name goes in after the translation, so each language can put the placeholder
    // where its sentence needs it.
    m_reels->setToolTip(text("Saves the vertical MP4 to %@, ready to post as a Reel, Short or TikTok.")
                            .replace(QLatin1String("%@"), sharing.downloadsFolderName()));
    m_reels->setVisible(sharing.isVertical());
    const bool savingReels = sharing.running() == FinalFilmSharing::Action::saveForReels;
    // The icon makes way while the spinner runs in its place.
    m_reels->setIcon(savingReels ? QIcon() : symbolIcon(QStringLiteral("square.and.arrow.down")));
    // Uses the hinted height because the button may not have been laid out yet; its vertical size
    // policy is fixed, so the layout gives it that height. A hint of 32 puts the spinner at (32 -
    // 14) / 2 = 9. It comes after the text and icon are set, as both can alter the hint.
    m_reelsSpinner->move(12, (m_reels->sizeHint().height() - m_reelsSpinner->height()) / 2);
    m_reelsSpinner->setVisible(savingReels);
    // One running action disables all the buttons, not just its own, so a second cannot be started
    // from here meanwhile.
    for (TessaryButton *button : {m_saveCopy, m_showInFolder, m_copy, m_reels})
        button->setEnabled(!sharing.busy());
    // The ARGB form keeps the colour's opacity, which the shorter RGB name would drop.
    m_failure->setStyleSheet(QStringLiteral("color: %1;").arg(namedColor(NamedColor::appCoral, scheme).name(QColor::HexArgb)));
    // Without a failure the label is hidden rather than just empty, so the column leaves no gap
    // for it.
    m_failure->setVisible(sharing.failure().has_value());
    m_failure->setText(sharing.failure().value_or(QString()));
}

} // namespace tessary
