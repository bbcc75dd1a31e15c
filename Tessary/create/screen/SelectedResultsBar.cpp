/*
 * Turns the results selected on a Create page into a row of actions, and carries out using them as
 * references, animating one or saving copies. The owner pushes the selection in through
 * setSelection(), and refresh() derives what the bar shows from it, the page and the running
 * download. The bar does not empty the selection itself: it emits clearRequested() and relies on
 * the owner to call setSelection() again. What a reference or download action has to report goes
 * into a note beneath the bar, which stays up when the bar hides. download() can outlive the
 * widget, so it works on copies and a guarded pointer.
 */
#include "Tessary/create/screen/SelectedResultsBar.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/library/core/CreationGalleryRules.h"
#include "Tessary/media/LocalMediaFiles.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QVBoxLayout>

namespace tessary {

// Depends on its arguments alone. Three pictures on the picture page give references and Download
// but no Animate; one clip on another page gives Download alone. An empty selection on the picture
// page still shows the references button, disabled.
SelectedResultsActions selectedResultsActions(CreationKind page, const std::vector<GeneratedAsset> &selected, bool downloading)
{
    SelectedResultsActions actions;
    actions.useAsReferences = page == CreationKind::image;
    actions.useAsReferencesEnabled = actions.useAsReferences && !selected.empty();
    // The size test comes first, as front() on an empty vector is undefined.
    actions.animate = selected.size() == 1 && selected.front().kind == MediaKind::image;
    actions.downloadEnabled = !downloading && !selected.empty();
    return actions;
}

// Zero saved wins over the failure count: 0 saved and 3 failed reads just "Nothing could be
// saved". Numbers go in after the lookup, so a translation has to keep the "%lld" placeholder.
QString savedSummary(int saved, int failed, const std::function<QString(const QString &key)> &localized)
{
    if (saved == 0)
        return localized(QStringLiteral("Nothing could be saved"));
    QString text = localized(QStringLiteral("%lld saved")).replace(QLatin1String("%lld"), QString::number(saved));
    if (failed > 0)
        text += QStringLiteral(", ") + localized(QStringLiteral("%lld could not be saved")).replace(QLatin1String("%lld"), QString::number(failed));
    return text;
}

// Neither function captures anything, so a copy of these services works without the bar, which
// download() needs.
SelectedResultsBar::Services SelectedResultsBar::Services::program()
{
    Services services;
    services.localFile = [](GeneratedAsset asset) { return localMediaFile(std::move(asset)); };
    services.reveal = [](const QStringList &paths) {
        showInFolder(paths, QDBusConnection::sessionBus(), [](const QUrl &folder) { return QDesktopServices::openUrl(folder); });
    };
    return services;
}

SelectedResultsBar::SelectedResultsBar(AppModel &model, CreationKind page, Services services, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_page(page)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("SelectedResultsBar"));
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("SelectedResultsBar.bar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setFixedHeight(50);
    // The dot in the object name is escaped, or the style sheet would read ".bar" as a class
    // selector. HexArgb keeps the border's 0.35 opacity, which a plain colour name would drop.
    m_bar->setStyleSheet(QStringLiteral("#SelectedResultsBar\\.bar { background: %1; border: 1px solid %2; border-radius: 14px; }")
                             .arg(namedColor(NamedColor::appCard, scheme).name(QColor::HexArgb),
                                 withOpacity(namedColor(NamedColor::appAccent, scheme), 0.35).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    m_count = new QLabel(m_bar);
    m_count->setFont(uiFont(12.5, QFont::DemiBold));
    row->addWidget(m_count);
    const auto button = [this, row](ButtonKind kind, const char *title, const char *symbol) {
        auto *made = new TessaryButton(kind, m_model->localized(QString::fromUtf8(title)), m_bar);
        if (symbol)
            made->setIcon(symbolIcon(QString::fromLatin1(symbol)));
        row->addWidget(made);
        return made;
    };
    m_use = button(ButtonKind::primary, "Use as references", "photo.badge.plus");
    m_animate = button(ButtonKind::secondary, "Animate", "play.rectangle");
    m_download = button(ButtonKind::secondary, "Download", "arrow.down.to.line");
    row->addStretch(1);
    m_clear = button(ButtonKind::quiet, "Clear", nullptr);
    // Escape works while the button is visible; once the bar hides with an empty selection, the
    // key is free for others.
    m_clear->setShortcut(QKeySequence(Qt::Key_Escape));
    column->addWidget(m_bar);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("SelectedResultsBar.note"));
    m_note->setFont(uiFont(11));
    m_note->setWordWrap(true);
    QPalette secondary = m_note->palette();
    secondary.setColor(QPalette::WindowText, secondaryColor(scheme));
    m_note->setPalette(secondary);
    m_note->hide();
    column->addWidget(m_note);

    connect(m_use, &QPushButton::clicked, this, &SelectedResultsBar::useAsReferences);
    connect(m_animate, &QPushButton::clicked, this, &SelectedResultsBar::animate);
    // The returned task is dropped here: the coroutine starts at once and carries on by itself
    // after its first wait.
    connect(m_download, &QPushButton::clicked, this, [this] { download(); });
    connect(m_clear, &QPushButton::clicked, this, &SelectedResultsBar::clearRequested);
    refresh();
}

// `count` may differ from the number of pieces. The label and the bar's visibility follow the
// count, the actions follow the pieces: a count of 3 with no pieces shows "3 selected" with
// Download disabled.
void SelectedResultsBar::setSelection(std::vector<GeneratedAsset> selected, int count)
{
    m_selected = std::move(selected);
    m_countSelected = count;
    refresh();
}

void SelectedResultsBar::refresh()
{
    const SelectedResultsActions actions = selectedResultsActions(m_page, m_selected, m_downloading);
    m_count->setText(m_model ? m_model->localized(QStringLiteral("%lld selected")).replace(QLatin1String("%lld"), QString::number(m_countSelected))
                             : QString::number(m_countSelected));
    m_use->setVisible(actions.useAsReferences);
    m_use->setEnabled(actions.useAsReferencesEnabled);
    m_animate->setVisible(actions.animate);
    m_download->setEnabled(actions.downloadEnabled);
    // Hides the inner bar, not the whole widget, so a note set just before the selection is
    // emptied remains readable.
    m_bar->setVisible(m_countSelected > 0);
}

void SelectedResultsBar::setNote(const QString &note)
{
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

// Attaches as many pieces as fit, then has the selection cleared even when some were left out. A
// full success also wipes an earlier note.
void SelectedResultsBar::useAsReferences()
{
    GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    if (!runs || m_selected.empty())
        return;
    const int attached = useAssetsAsReferences(*m_model, m_selected);
    if (attached < int(m_selected.size())) {
        const std::optional<qint64> limit = runs->referenceImageLimit();
        QString note = m_model->localized(QStringLiteral("Only %lld of them fit: this engine takes up to %lld pictures."));
        const qsizetype first = note.indexOf(QLatin1String("%lld"));
        // The first placeholder is replaced by position, because QString::replace() by text would
        // fill both with the same number. With 5 selected, 2 attached and a limit of 4, the note
        // says 2 fit and up to 4 are taken. Without a known limit, the attached number stands in
        // for it.
        if (first >= 0)
            note.replace(first, 4, QString::number(attached));
        note.replace(QLatin1String("%lld"), QString::number(limit.value_or(qint64(attached))));
        setNote(note);
    } else {
        setNote({});
    }
    emit clearRequested();
    emit promptFocusRequested();
}

void SelectedResultsBar::animate()
{
    GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    if (!runs || m_selected.size() != 1 || m_selected.front().kind != MediaKind::image)
        return;
    // Copied before the signal: a directly connected slot may call setSelection(), which would
    // destroy the piece a reference pointed to.
    const GeneratedAsset picture = m_selected.front();
    emit clearRequested();
    runs->animatePicture(picture);
}

// Handles the pieces one after another, and a failure does not stop the rest: if the second of
// three fails, the other two are saved and the note reads "2 saved, 1 could not be saved". A
// second call during a run returns at once.
QCoro::Task<> SelectedResultsBar::download()
{
    if (!m_model || m_downloading || m_selected.empty())
        co_return;
    QPointer<SelectedResultsBar> self(this);
    QPointer<AppModel> model = m_model;
    // The selection may change, or the bar be deleted, during a wait; from here on the loop reads
    // these local copies instead of members.
    const std::vector<GeneratedAsset> pieces = m_selected;
    const QString folder = m_model->environment().downloadsFolder;
    const Services services = m_services;
    m_downloading = true;
    refresh();
    QStringList copies;
    int failed = 0;
    for (const GeneratedAsset &piece : pieces) {
        QUrl local;
        try {
            auto fetching = services.localFile(piece);
            local = co_await std::move(fetching);
        } catch (const CancellationError &) {
            co_return;
        } catch (const std::exception &) {
            ++failed;
            continue;
        }
        if (!self)
            co_return;
        // An empty or remote address counts as a failure too, since the copy needs a path on disk.
        if (!local.isLocalFile()) {
            ++failed;
            continue;
        }
        // Copied off the main thread under a free numbered name in Downloads (a clip may be hundreds of MB).
        try {
            auto copying = AssetFileActions::copyIntoFolder(local.toLocalFile(), folder,
                suggestedFileName(piece.title, piece.fileExtension()));
            auto copy = co_await std::move(copying);
            copies.append(std::move(copy));
        } catch (const std::exception &) {
            ++failed;
        }
        // The bar may have been destroyed during the wait; the remaining pieces are then not
        // fetched.
        if (!self)
            co_return;
    }
    if (!self)
        co_return;
    // `reveal` may be unset, and calling an empty std::function throws.
    if (!copies.isEmpty() && services.reveal)
        services.reveal(copies);
    // Mended: the person learns what was saved and what was not, instead of a silent shortfall.
    setNote(savedSummary(int(copies.size()), failed, [&model](const QString &key) { return model ? model->localized(key) : key; }));
    // Reset before refresh(), which would otherwise leave Download disabled.
    m_downloading = false;
    refresh();
    emit clearRequested();
}

} // namespace tessary
