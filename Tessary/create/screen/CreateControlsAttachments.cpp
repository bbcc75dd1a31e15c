/*
 * Takes files from the file panel or a drop into the draft as references and shows them as chips
 * in the strip. Both ways end in attachFiles, which judges the files asynchronously, hands the
 * accepted ones to m_runs with a role and schedules a refresh. refreshAttachments then draws from
 * the draft, not from the files, and removing a chip edits the draft too. m_judgingAttachments
 * counts the judgements still under way, and m_choosing keeps a second panel from opening. The
 * coroutines hold a QPointer to the controls and test it after a wait, because the widget may be
 * gone by then.
 */
#include "Tessary/create/screen/CreateControls.h"

#include "Tessary/create/screen/CreateControlsParts.h"
#include "Tessary/generation/routing/VideoModelValues.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>

#include <qcorosignal.h>

namespace tessary {

using namespace createcontrols;

// Finds the chips by object name, because the row also holds the counter. The result is a separate
// list, so a caller can delete the chips while walking it without shifting the row's indexes under
// the loop.
QList<QWidget *> CreateControls::attachmentChips() const
{
    QList<QWidget *> chips;
    for (int index = 0; index < m_stripRow->count(); ++index) {
        QWidget *widget = m_stripRow->itemAt(index)->widget();
        if (widget && widget->objectName() == u"CreateControls.attachment")
            chips.append(widget);
    }
    return chips;
}

// Gives the role for newly added files. It depends on the selected engine's capabilities, so the
// same picture can land as a first frame under one engine and as a plain reference under another.
// Without runs or capabilities it falls back to the plain reference.
ReferenceRole CreateControls::attachRole() const
{
    // A clip engine that starts from a first frame takes the picture as that frame.
    if (m_model->draft().kind == CreationKind::video && m_runs) {
        if (const auto capabilities = m_runs->selectedToolCapabilities()) {
            const auto roles = referenceRoles(*capabilities);
            if (std::find(roles.begin(), roles.end(), ReferenceRole::firstFrame) != roles.end())
                return ReferenceRole::firstFrame;
        }
    }
    return ReferenceRole::reference;
}

// Returns at once; the judging goes on in a coroutine that reports through m_attachProblem and
// attachmentsJudged. Kind, role, rule and size limit are read before the wait, so all the files of
// one call are judged by the same terms.
void CreateControls::attachFiles(const QList<QUrl> &urls)
{
    if (!m_model || !m_runs)
        return;
    ++m_judgingAttachments;
    // The input the files land in judges them as its own chooser does: a clip's first frame takes one picture.
    const CreationKind kind = m_model->draft().kind;
    const ReferenceRole role = attachRole();
    const ImportRule rule = roleImportRule(role, kind);
    const qint64 largest = m_model->configuration().routing.upload.maxBytes;
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, while captures would live in the lambda object, which is gone once
    // this statement ends and the coroutine is still waiting.
    [](QPointer<CreateControls> self, QList<QUrl> urls, CreationKind kind, ReferenceRole role, ImportRule rule,
        qint64 largest) -> QCoro::Task<> {
        // Judged by their contents, and by the most a reference is sent as, before they count: nothing of a refused
        // file is uploaded or priced.
        const AttachJudgement judged
            = co_await judgeAttachments(urls, fileKindsOf(rule.fileTypes) & createAttachKinds(kind), largest);
        if (!self)
            co_return;
        // Comes before the returns below, so the count falls again whether or not the files end up
        // attached.
        --self->m_judgingAttachments;
        // Role and rule were worked out for the kind shown at the start. If the draft has changed
        // kind during the wait they no longer fit, and the files are dropped.
        if (!self->m_model || !self->m_runs || self->m_model->draft().kind != kind)
            co_return;
        const auto localized = [&self](const QString &key) { return self->m_model->localized(key); };
        QList<QUrl> accepted = judged.accepted;
        QStringList unplaced;
        if (!rule.severalFiles) {
            // An input of one file keeps the one it has: another is never put in its place without a word.
            const auto &references = self->m_model->draft().references;
            const auto held = std::find_if(references.begin(), references.end(),
                [role](const ReferenceAsset &reference) { return reference.role == role; });
            // Room is 1 or 0. With three accepted files and no first frame yet, the first is kept
            // and the other two are named in the message; with a frame already held, all three are
            // named and none is attached.
            const qsizetype room = held == references.end() ? 1 : 0;
            QStringList names;
            for (qsizetype index = room; index < accepted.size(); ++index)
                names.append(accepted[index].fileName());
            accepted = accepted.mid(0, room);
            if (!names.isEmpty()) {
                unplaced.append(localized(held == references.end()
                        ? QStringLiteral("Not attached: %@. The first frame takes one picture.")
                        : QStringLiteral("Not attached: %@. The first frame is already chosen: remove it to use another."))
                        .replace(QLatin1String("%@"), names.join(QStringLiteral(", "))));
            }
        }
        // Taken after the wait and just before attaching, so the difference below counts what this
        // call added and not references that came in meanwhile.
        const qsizetype before = qsizetype(self->m_model->draft().references.size());
        for (const QUrl &url : accepted)
            self->m_runs->attachReferences({url}, role);
        // Pictures the engine had no room for are said here, where they were given, not only on the activity line.
        const std::optional<qint64> limit = kind == CreationKind::image ? self->m_runs->referenceImageLimit() : std::nullopt;
        // With 3 references held and 2 files accepted, a draft that ends at 4 has grown by 1,
        // which is less than 2, so the limit is told. The limit is read for pictures only, so a
        // clip gets no such text.
        const bool cut = qsizetype(self->m_model->draft().references.size()) - before < accepted.size();
        const QString unroomed = cut && limit
            ? self->text("This engine takes up to %lld reference pictures.").replace(QLatin1String("%lld"), QString::number(*limit))
            : QString();
        QStringList problems;
        const QString named = refusedAttachmentsText(judged.refusedNames, kind, localized);
        // Each source of trouble gives its own sentence, and the empty ones are left out so that
        // the joined text has no stray spaces. An attempt without trouble ends with an empty text,
        // which also clears and hides the message of an earlier attempt.
        for (const QString &each : QStringList{named, judged.refusals, unplaced.join(QLatin1Char(' ')), unroomed}) {
            if (!each.isEmpty())
                problems.append(each);
        }
        const QString problem = problems.join(QLatin1Char(' '));
        self->m_attachProblem->setText(problem);
        self->m_attachProblem->setVisible(!problem.isEmpty());
        self->scheduleRefresh();
        emit self->attachmentsJudged();
    }(QPointer<CreateControls>(this), urls, kind, role, rule, largest);
}

// Opens the file panel and passes the chosen paths to attachFiles, which does the judging. The
// file types in the request just narrow what the panel offers.
QCoro::Task<> CreateControls::chooseAttachments()
{
    if (!m_model || m_choosing || !m_model->environment().fileChooser)
        co_return;
    QPointer<CreateControls> self(this);
    m_choosing = true;
    FileChooserRequest request;
    request.message = text(m_model->draft().kind == CreationKind::video ? "Pictures or clips to start from" : "Pictures to start from");
    request.fileTypes = createAttachFileTypes(m_model->draft().kind);
    // The shared pointer is held in the coroutine's frame, so the chooser outlives the wait even
    // if the environment lets go of it.
    const std::shared_ptr<FileChooser> chooser = m_model->environment().fileChooser;
    std::optional<QStringList> chosen;
    try {
        auto choosing = chooser->openFiles(request);
        chosen = co_await std::move(choosing);
    } catch (const std::exception &) {
        // A panel that fails changes nothing.
    }
    if (!self)
        co_return;
    // Reached after a failure too, since the catch falls through; otherwise one failed panel would
    // block every later one. An empty optional then means there is nothing to attach.
    m_choosing = false;
    if (!chosen)
        co_return;
    QList<QUrl> urls;
    for (const QString &path : *chosen)
        urls.append(QUrl::fromLocalFile(path));
    attachFiles(urls);
}

// Accepts on the presence of URLs alone. What the files are is judged after the drop, because
// reading them is asynchronous and a drag needs its answer at once.
void CreateControls::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data && data->hasUrls() && !m_fieldsElsewhere) {
        event->acceptProposedAction();
        return;
    }
    QWidget::dragEnterEvent(event);
}

void CreateControls::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasUrls()) {
        QWidget::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    attachFiles(data->urls());
}

// Runs in two parts: button, counter and visibility are set on each call, while the chips are
// rebuilt only when the list of references has changed. It reads m_model and m_runs without a
// check, so both must be set.
void CreateControls::refreshAttachments()
{
    const GenerationDraft &draft = m_model->draft();
    const std::optional<qint64> limit = draft.kind == CreationKind::image ? m_runs->referenceImageLimit() : std::nullopt;
    const AttachButtonState button = attachButtonState(draft.kind, limit, draft.references.size());
    // While a separate panel shows the clip's inputs, both the button and the strip here give way
    // to it, so that the same references are not offered twice.
    const bool panelShows = m_videoInputsElsewhere && showsInputsStrip(draft, m_runs->selectedToolCapabilities());
    m_attach->setVisible(!m_fieldsElsewhere && !panelShows);
    m_attach->setEnabled(!button.full);
    m_attach->setToolTip(text(button.help.toUtf8().constData()).replace(QLatin1String("%lld"), QString::number(limit.value_or(0))));
    if (limit) {
        m_attachCounter->setText(QStringLiteral("%1/%2").arg(draft.references.size()).arg(*limit));
        m_attachCounter->setToolTip(text("This engine takes up to %lld reference pictures.").replace(QLatin1String("%lld"), QString::number(*limit)));
    }
    m_attachCounter->setVisible(limit.has_value());
    std::vector<QUuid> ids;
    for (const ReferenceAsset &reference : draft.references)
        ids.push_back(reference.id);
    m_strip->setVisible(!draft.references.empty() && !m_fieldsElsewhere && !panelShows);
    // Ids are compared in order, so a reordering rebuilds the chips as well as an addition or
    // removal. Leaving early keeps the loaded thumbnails in place during ordinary refreshes.
    if (ids == m_shownReferences)
        return;
    m_shownReferences = ids;
    // Deleting a widget also takes it out of its layout, so the row is left with the counter in
    // front and the new chips can start at index 1.
    for (QWidget *chip : attachmentChips())
        delete chip;
    const ColorScheme scheme = colorSchemeOf(this);
    int at = 1; // after the counter
    for (const ReferenceAsset &reference : draft.references) {
        auto *chip = new QWidget(m_strip);
        chip->setObjectName(QStringLiteral("CreateControls.attachment"));
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setFixedHeight(38);
        // The dot in the object name is escaped, as a bare dot in a style sheet selector would
        // begin a class name. Selecting by name keeps the background off the labels and the button
        // inside, and HexArgb keeps the 0.06 opacity that a plain colour name would lose.
        chip->setStyleSheet(QStringLiteral("#CreateControls\\.attachment { background: %1; border-radius: 10px; }")
                                .arg(withOpacity(primaryColor(scheme), 0.06).name(QColor::HexArgb)));
        chip->setToolTip(reference.label.isEmpty() ? reference.url.fileName() : reference.label);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(4, 4, 9, 4);
        row->setSpacing(6);
        auto *thumbnail = new CachedImageView(96, chip);
        thumbnail->setFixedSize(30, 30);
        auto *placeholder = new QLabel(thumbnail);
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setPixmap(symbolIcon(reference.role == ReferenceRole::firstFrame ? QStringLiteral("photo.badge.arrow.down")
                                                                                      : QStringLiteral("photo"),
            SymbolTone::secondary)
                                   .pixmap(12, 12));
        thumbnail->setPlaceholder(placeholder);
        thumbnail->setURL(reference.url);
        row->addWidget(thumbnail);
        if (reference.role == ReferenceRole::firstFrame) {
            QLabel *tag = smallLabel(11, chip);
            tag->setText(text("First frame"));
            row->addWidget(tag);
        }
        auto *remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("CreateControls.attachment.remove"));
        remove->setAutoRaise(true);
        remove->setIcon(symbolIcon(QStringLiteral("xmark"), SymbolTone::secondary));
        remove->setIconSize(QSize(8, 8));
        remove->setToolTip(text("Remove the attachment"));
        remove->setAccessibleName(text("Remove the attachment"));
        // Captures the id rather than the position or the reference, since positions shift when
        // other references go and the loop's reference does not outlive this call.
        connect(remove, &QToolButton::clicked, this, [this, id = reference.id] {
            editDraft([&id](GenerationDraft &draft) {
                std::erase_if(draft.references, [&id](const ReferenceAsset &each) { return each.id == id; });
            });
        });
        row->addWidget(remove);
        m_stripRow->insertWidget(at++, chip);
    }
}

} // namespace tessary
