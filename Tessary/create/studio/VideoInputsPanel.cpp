/*
 * Shows the files attached to a generation draft and takes in new ones. refresh() reads the draft
 * and the selected tool's capabilities and rebuilds the rows when their signature differs from the
 * last. A new file travels from a slot or add chip through openImporter() to importFiles(), where
 * its contents are judged, and on to importJudged(), which hands accepted files to GenerationRuns
 * and prints refusals under the rows. Edits go to the model, whose change signals queue a refresh
 * for a later event loop turn. Choosing and judging suspend as coroutines, so the panel's
 * existence is checked again after they resume. A separate chip toggles the draft's sound and
 * follows the model likewise.
 */
#include "Tessary/create/studio/VideoInputsPanel.h"

#include "Tessary/create/screen/CreateRules.h"
#include "Tessary/create/studio/ComposerControls.h"
#include "Tessary/generation/routing/VideoModelValues.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DraftEdit.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace tessary {

VideoInputsPanel::VideoInputsPanel(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_runs(GenerationRuns::of(model))
{
    setObjectName(QStringLiteral("VideoInputsPanel"));
    // Two layouts: refresh() empties and refills m_column, while the two message labels sit below
    // it in the outer layout and so survive a rebuild.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    m_column = new QVBoxLayout;
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(9);
    outer->addLayout(m_column);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("VideoInputsPanel.problem"));
    m_problem->setFont(uiFont(11));
    m_problem->setWordWrap(true);
    setComposerInk(m_problem, namedColor(NamedColor::appCoral));
    m_problem->hide();
    outer->addWidget(m_problem);
    m_untaken = new QLabel(this);
    m_untaken->setObjectName(QStringLiteral("VideoInputsPanel.untaken"));
    m_untaken->setFont(uiFont(11));
    m_untaken->setWordWrap(true);
    setComposerInk(m_untaken, namedColor(NamedColor::appCoral));
    m_untaken->hide();
    outer->addWidget(m_untaken);
    hide();
    // Refreshing is put off to the next event loop turn because the signal may come from inside a
    // click on a slot or chip that refresh() is about to remove. Several signals in a row queue
    // several refreshes, but those after the first normally stop at the unchanged signature. With
    // this as the timer's context, a queued call is dropped if the panel is destroyed first.
    const auto later = [this] { QTimer::singleShot(0, this, [this] { refresh(); }); };
    connect(&model, &AppModel::generationChanged, this, later);
    connect(&model, &AppModel::configurationChanged, this, later);
    connect(&model, &AppModel::providersChanged, this, later);
    refresh();
}

QString VideoInputsPanel::text(const QString &key) const
{
    // Without a model the key itself is returned, so a caller still gets readable words.
    return m_model ? m_model->localized(key) : key;
}

ComposerTexts VideoInputsPanel::texts() const
{
    return modelTexts(m_model);
}

void VideoInputsPanel::editDraft(const std::function<void(GenerationDraft &)> &change)
{
    if (m_model)
        editModelDraft(*m_model, change);
}

void VideoInputsPanel::setWording(Wording wording)
{
    m_wording = wording;
    // An empty signature cannot match the one refresh() builds, which holds at least four parts,
    // so the rows are made anew.
    m_signature.clear();
    refresh();
}

void VideoInputsPanel::setShowsReferenceChips(bool shows)
{
    m_showsChips = shows;
    // This flag is not part of the signature, so without clearing it refresh() would return early
    // and the chips would neither appear nor go.
    m_signature.clear();
    refresh();
}

// --- Inputs

QList<VideoInputSlot *> VideoInputsPanel::inputSlots() const
{
    // The rows themselves are searched instead of keeping a list. refresh() takes replaced widgets
    // out of the panel at once, so slots awaiting deletion are not found here.
    return findChildren<VideoInputSlot *>();
}

QList<ReferenceChip *> VideoInputsPanel::referenceChips() const
{
    QList<ReferenceChip *> chips;
    for (ReferenceChip *chip : findChildren<ReferenceChip *>()) {
        // An element card may hold chips of its own pictures. Those belong to the card, so a chip
        // whose direct parent is a card is left out.
        if (!qobject_cast<KlingElementCard *>(chip->parentWidget()))
            chips.append(chip);
    }
    return chips;
}

QList<KlingElementCard *> VideoInputsPanel::elementCards() const
{
    return findChildren<KlingElementCard *>();
}

QList<KlingVoiceCard *> VideoInputsPanel::voiceCards() const
{
    return findChildren<KlingVoiceCard *>();
}

QList<QLineEdit *> VideoInputsPanel::nameFields() const
{
    // Found by the object name that refresh() gives each name field; the two strings must stay
    // equal.
    return findChildren<QLineEdit *>(QStringLiteral("VideoInputsPanel.name"));
}

// Brings the panel in line with the model. The untaken message is updated on each call; the rows
// are torn down and rebuilt only on a new signature. There are two shapes: without the strip, a
// plain row of chips or nothing; with it, a row of files and slots, then the header and cards of
// elements and voices.
void VideoInputsPanel::refresh()
{
    const GenerationDraft &draft = m_model->draft();
    const std::optional<VideoToolCapabilities> caps = m_runs->selectedToolCapabilities();
    const bool strip = showsInputsStrip(draft, caps);
    // Told only in the composer's wording and for a video draft. It is set ahead of the signature
    // check, so the message can change while the rows stay as they are.
    const QString untaken = m_wording == Wording::composer && draft.kind == CreationKind::video
        ? m_model->localized(m_runs->untakenInputs().value_or(QString()))
        : QString();
    m_untaken->setText(untaken);
    m_untaken->setVisible(!untaken.isEmpty());
    // Rebuilt only when what it shows changes.
    const bool composerWords = m_wording == Wording::composer;
    const bool names = strip && m_runs->supportsReferenceLabels();
    // The signature lists what the rows depend on: kind, shape, wording, naming, the tool's
    // limits, and the ids of files and elements in order. Anything new that a row shows must be
    // added here, or a change to it will not redraw. A picture's name is left out on purpose of
    // that rule: typing it must not rebuild the row and destroy the field being typed in.
    QStringList parts{QString::number(int(draft.kind)), strip ? QStringLiteral("strip") : QStringLiteral("chips"),
        QString::number(int(composerWords)), QString::number(int(names))};
    if (caps) {
        // The maximum stands beside each role, so switching to a tool with the same roles but
        // other limits still rebuilds the slots.
        for (const ReferenceRole role : referenceRoles(*caps))
            parts << QString::number(int(role)) + QLatin1Char(':') + QString::number(maximumCount(*caps, role));
        parts << QString::number(caps->supportsElements) << QString::number(caps->supportsElementVideos)
              << QString::number(caps->supportsVoiceReferences) << QString::number(caps->maximumElements)
              << QString::number(caps->maximumElementImages) << QString::number(caps->maximumVoiceReferences);
    }
    // Id and role go in together, so a file that keeps its id but moves to another role also
    // causes a rebuild.
    for (const ReferenceAsset &reference : draft.allReferences())
        parts << reference.id.toString() + QString::number(int(reference.role));
    for (const KlingElementDraft &element : draft.klingElements)
        parts << QStringLiteral("e") + element.id.toString();
    const QString signature = parts.join(u'|');
    if (signature == m_signature)
        return;
    m_signature = signature;
    // takeAt() hands the layout item to the caller, and a layout item does not own its widget.
    // Hence the two separate deletions: the item here and now, the widget later.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Out of the panel at once (a slot may be the one whose click led here); deleted on the next turn.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // These pointed at widgets just given up for deletion. They stay null unless the code below
    // makes the chip or title again.
    m_addElement = nullptr;
    m_addVoice = nullptr;
    m_kitTitle = nullptr;

    // The callbacks below hold a guarded pointer, since a removed widget lives on without its
    // parent until its deferred deletion and could outlast the panel.
    const QPointer<VideoInputsPanel> self(this);
    // The preview callback keeps its own copy of the reference, because the draft's list may have
    // changed by the time of the click. Removal needs just the id and looks the file up in the
    // draft as it is then.
    const auto referenceChip = [self](const ReferenceAsset &reference, QWidget *parent) {
        return new ReferenceChip(reference,
            [self, reference] {
                if (self)
                    self->preview({QUuid::createUuid(), reference,
                        self->text(self->m_wording == Wording::composer ? rawValue(reference.role) : inputsPanelTitle(reference.role)),
                        {ReferencePreviewOrigin::Case::reference, reference.id, {}}});
            },
            [self, id = reference.id] {
                if (self)
                    self->editDraft([&id](GenerationDraft &draft) { (void)removeReferenceByID(draft, id); });
            },
            parent);
    };
    // Makes an empty row that scrolls sideways without visible bars and adds it to the column. The
    // caller fills the returned layout, parents its widgets to the scroll area's widget, and calls
    // fitHeight() last.
    const auto scrollingRow = [this](int spacing) {
        auto *scroll = new QScrollArea(this);
        scrollWithContent(*scroll);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        auto *holder = new QWidget;
        holder->setAutoFillBackground(false);
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(1, 0, 1, 0);
        row->setSpacing(spacing);
        // Keeps the holder at the size its contents ask for, so a long row runs past the viewport
        // and scrolls instead of being squeezed.
        row->setSizeConstraint(QLayout::SetFixedSize);
        scroll->setWidget(holder);
        m_column->addWidget(scroll);
        return std::pair{scroll, row};
    };
    // The height is read from the finished content, so this must run after the last widget is
    // added; a row measured empty would be fixed too low.
    const auto fitHeight = [](QScrollArea *scroll) {
        scroll->widget()->adjustSize();
        scroll->setFixedHeight(scroll->widget()->sizeHint().height());
    };

    if (!strip) {
        // Outside the strip the panel shows if there is at least one thing to show: chips that are
        // wanted and exist, a problem message, or the untaken message. The message labels can
        // therefore keep it visible with no chips at all.
        setVisible((m_showsChips && !draft.references.empty()) || !m_problem->text().isEmpty() || !untaken.isEmpty());
        if (!m_showsChips || draft.references.empty())
            return;
        auto [scroll, row] = scrollingRow(7);
        for (const ReferenceAsset &reference : draft.references)
            row->addWidget(referenceChip(reference, scroll->widget()));
        fitHeight(scroll);
        return;
    }
    show();
    const ComposerTexts words = texts();
    // From here on caps is dereferenced unchecked, which relies on showsInputsStrip() being true
    // only when capabilities are present.
    const std::vector<ReferenceRole> roles = referenceRoles(*caps);
    // Files of a kind this engine takes none of: kept from the engine before, shown after its own until removed.
    std::vector<ReferenceAsset> kept;
    std::copy_if(draft.references.begin(), draft.references.end(), std::back_inserter(kept),
        [&roles](const ReferenceAsset &reference) { return std::find(roles.begin(), roles.end(), reference.role) == roles.end(); });
    if (!roles.empty() || !kept.empty()) {
        auto [scroll, row] = scrollingRow(7);
        // Files are grouped by role in the tool's order, and keep the draft's order within a role.
        // With roles X, Y and files A (X), B (Y), C (X), the row reads A, C, slot X, B, slot Y,
        // each slot appearing only while its role has room.
        for (const ReferenceRole role : roles) {
            for (const ReferenceAsset &reference : draft.references) {
                if (reference.role != role)
                    continue;
                // Name fields are for reference images under a tool that supports labels; any
                // other file gets a bare chip.
                if (role != ReferenceRole::referenceImage || !names) {
                    row->addWidget(referenceChip(reference, scroll->widget()));
                    continue;
                }
                // A reference picture with the name the prompt calls it by, written into the draft as it is typed.
                auto *cell = new QWidget(scroll->widget());
                auto *stack = new QVBoxLayout(cell);
                stack->setContentsMargins(0, 0, 0, 0);
                stack->setSpacing(4);
                stack->addWidget(referenceChip(reference, cell));
                auto *name = new QLineEdit(reference.label, cell);
                name->setObjectName(QStringLiteral("VideoInputsPanel.name"));
                name->setPlaceholderText(text(QStringLiteral("Name")));
                name->setToolTip(text(QStringLiteral("Call it @Name in the prompt")));
                name->setAccessibleName(text(QStringLiteral("Name")));
                name->setFont(uiFont(11));
                name->setFixedWidth(130);
                // The name is written by the file's id, so it reaches the right picture even if
                // the draft's order has changed since the field was made.
                connect(name, &QLineEdit::textChanged, this, [self, id = reference.id](const QString &label) {
                    if (self && self->m_runs)
                        self->m_runs->setReferenceLabel(label, id);
                });
                stack->addWidget(name);
                row->addWidget(cell);
            }
            // A full role gets no slot. Removing one of its files changes the signature, and the
            // rebuild brings the slot back.
            if (roleHasRoom(*caps, draft, role)) {
                const QString title = text(composerWords ? rawValue(role) : inputsPanelTitle(role));
                const qint64 count = roleCount(draft, role);
                const QString detail
                    = composerWords ? text(slotDetail(*caps, role, count)) : text(inputsPanelDetail(*caps, role, count));
                auto *slot = new VideoInputSlot(role, title, detail, scroll->widget());
                slot->setToolTip(text(QStringLiteral("Add: %@")).replace(QLatin1String("%@"), title));
                connect(slot, &QAbstractButton::clicked, this, [this, role] { openImporter(ImportTarget::forRole(role)); });
                row->addWidget(slot);
            }
        }
        for (const ReferenceAsset &reference : kept)
            row->addWidget(referenceChip(reference, scroll->widget()));
        fitHeight(scroll);
    }
    // The kit also stays for a tool that takes neither elements nor voices as long as the draft
    // still holds some, so that they can be seen and removed.
    if (!caps->supportsElements && !caps->supportsVoiceReferences && draft.klingElements.empty() && draft.klingVoices.empty())
        return;
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    auto *kit = new QLabel(text(composerWords ? QStringLiteral("Identity kit") : QStringLiteral("Elements and voices")), header);
    kit->setObjectName(QStringLiteral("VideoInputsPanel.kitTitle"));
    kit->setFont(uiFont(11, QFont::DemiBold));
    setComposerInk(kit, secondaryColor(colorSchemeOf(this)));
    headerRow->addWidget(kit);
    m_kitTitle = kit;
    auto *line = new QLabel(text(composerWords ? QStringLiteral("Reusable subjects and voices for this clip")
                                               : QStringLiteral("The same character or object across clips")),
        header);
    line->setFont(uiFont(11));
    setComposerInk(line, tertiaryColor(colorSchemeOf(this)));
    headerRow->addWidget(line);
    headerRow->addStretch(1);
    const QColor accent = namedColor(NamedColor::appAccent, colorSchemeOf(this));
    if (canAddElement(*caps, draft)) {
        m_addElement = makeComposerSettingChip(header, QStringLiteral("person.crop.rectangle.stack"), text(QStringLiteral("Add element")));
        m_addElement->setObjectName(QStringLiteral("ComposerView.addElement"));
        m_addElement->setFixedHeight(28);
        m_addElement->setFont(uiFont(10, QFont::DemiBold));
        m_addElement->setColors(accent, withOpacity(accent, 0.08));
        // The menu's items are produced by a callback that can run after refresh() has returned,
        // so it keeps its own copy of the capabilities rather than a reference to the local.
        const VideoToolCapabilities held = *caps;
        m_addElement->setMenuItems([self, held] {
            if (!self)
                return QList<PopoverMenuItem>();
            return composerAttachRows(addElementItems(held), self->texts(), [self](const ImportTarget &target) {
                if (self)
                    self->openImporter(target);
            });
        });
        headerRow->addWidget(m_addElement);
    }
    if (canAddVoice(*caps, draft)) {
        m_addVoice = makeComposerSettingChip(header, QStringLiteral("waveform.badge.mic"), text(QStringLiteral("Add voice")));
        m_addVoice->setObjectName(QStringLiteral("ComposerView.addVoice"));
        m_addVoice->setFixedHeight(28);
        m_addVoice->setFont(uiFont(10, QFont::DemiBold));
        m_addVoice->setColors(accent, withOpacity(accent, 0.08));
        m_addVoice->setToolTip(text(QStringLiteral("A voice sample; Sound turns on with it")));
        connect(m_addVoice, &QAbstractButton::clicked, this, [this] { openImporter(ImportTarget::voices()); });
        headerRow->addWidget(m_addVoice);
    }
    m_column->addWidget(header);
    // With nothing added yet, the header and its add chips stand alone.
    if (draft.klingElements.empty() && draft.klingVoices.empty())
        return;
    auto [scroll, row] = scrollingRow(8);
    for (std::size_t index = 0; index < draft.klingElements.size(); ++index) {
        const KlingElementDraft &element = draft.klingElements[index];
        const QUuid elementID = element.id;
        KlingElementCard::Actions actions;
        actions.addAngles = [self, elementID] {
            if (self)
                self->openImporter(ImportTarget::forElement(elementID));
        };
        // The index serves only the title. It stays right because the signature lists element ids
        // in order, so a removal or reordering makes new cards with new indexes. The origin
        // carries both the element's id and the picture's, which removeByOrigin() needs.
        actions.preview = [self, elementID, index](const ReferenceAsset &reference) {
            if (self)
                self->preview({QUuid::createUuid(), reference, elementPreviewTitle(index),
                    {ReferencePreviewOrigin::Case::element, elementID, reference.id}});
        };
        // Takes one picture out of the element through GenerationRuns; the action below drops the
        // whole element from the draft.
        actions.removeReference = [self, elementID](const ReferenceAsset &reference) {
            if (self && self->m_runs)
                self->m_runs->removeKlingElementReference(reference.id, elementID);
        };
        actions.remove = [self, elementID] {
            if (self)
                self->editDraft([&elementID](GenerationDraft &draft) { (void)removeElementByID(draft, elementID); });
        };
        row->addWidget(new KlingElementCard(element, index, caps->maximumElementImages, actions, words, scroll->widget()));
    }
    for (const ReferenceAsset &voice : draft.klingVoices) {
        row->addWidget(new KlingVoiceCard(voice,
            [self, voice] {
                if (self)
                    self->preview({QUuid::createUuid(), voice,
                        self->m_wording == Wording::composer ? QStringLiteral("Kling voice") : self->text(QStringLiteral("Voice sample")),
                        {ReferencePreviewOrigin::Case::voice, voice.id, {}}});
            },
            [self, id = voice.id] {
                if (self)
                    self->editDraft([&id](GenerationDraft &draft) { (void)removeVoiceByID(draft, id); });
            },
            scroll->widget()));
    }
    fitHeight(scroll);
}

// --- Files

QCoro::Task<> VideoInputsPanel::openImporter(ImportTarget target)
{
    m_importTarget = target;
    // One chooser at a time: a second request while one is open ends here. m_choosing is cleared
    // after the answer, picked or cancelled, so the next request can open.
    if (!m_model || m_choosing)
        co_return;
    const std::shared_ptr<FileChooser> chooser = m_model->environment().fileChooser;
    if (!chooser)
        co_return;
    const ImportRule rule = importRule(target, m_model->draft().kind);
    FileChooserRequest request;
    request.fileTypes = rule.fileTypes;
    request.prompt = text(QStringLiteral("Attach"));
    const QPointer<VideoInputsPanel> self(this);
    m_choosing = true;
    QList<QUrl> urls;
    if (rule.severalFiles) {
        const std::optional<QStringList> paths = co_await chooser->openFiles(request);
        if (paths) {
            for (const QString &path : *paths)
                urls.append(QUrl::fromLocalFile(path));
        }
    } else {
        const std::optional<QString> path = co_await chooser->openFile(request);
        if (path)
            urls.append(QUrl::fromLocalFile(*path));
    }
    // The panel may have been destroyed while the chooser was open, so no member is touched before
    // this check.
    if (!self)
        co_return;
    m_choosing = false;
    // A cancelled pick changes nothing and says nothing.
    if (!urls.isEmpty())
        importFiles(urls, target);
}

void VideoInputsPanel::importFiles(const QList<QUrl> &urls, const ImportTarget &target)
{
    if (!m_model || !m_runs)
        return;
    // Counts the batches being judged rather than setting a flag, since a second import may start
    // before the first is done: two starts give 2, and it is back at 0 when both have finished.
    ++m_judging;
    // The lambda captures nothing and gets its data as by-value parameters. Parameters are copied
    // into the coroutine's frame, whereas captures would vanish with the temporary lambda at its
    // first suspension.
    [](QPointer<VideoInputsPanel> self, QList<QUrl> urls, ImportTarget target) -> QCoro::Task<> {
        if (!self || !self->m_model)
            co_return;
        const ImportRule rule = importRule(target, self->m_model->draft().kind);
        // Judged by their contents, and by the most a reference is sent as, before they count: nothing of a refused
        // file is uploaded or priced.
        const AttachJudgement judged = co_await judgeAttachments(urls, fileKindsOf(rule.fileTypes),
            self->m_model->configuration().routing.upload.maxBytes);
        // Judging may outlast the panel; in that case the result is dropped along with the
        // counter.
        if (!self)
            co_return;
        --self->m_judging;
        self->importJudged(judged, rule, target);
    }(QPointer<VideoInputsPanel>(this), urls, target);
}

void VideoInputsPanel::importJudged(AttachJudgement judged, const ImportRule &rule, const ImportTarget &target)
{
    if (!m_model || !m_runs)
        return;
    AttachSplit split{judged.accepted, judged.refusedNames};
    // Where the rule allows one file, the first accepted is kept and the rest join the refused.
    // With a, b and c accepted, a is attached and b and c are named in the message. The names are
    // gathered before the list is cut.
    if (!rule.severalFiles && split.accepted.size() > 1) {
        for (qsizetype index = 1; index < split.accepted.size(); ++index)
            split.refused.append(split.accepted[index].fileName());
        split.accepted = split.accepted.mid(0, 1);
    }
    QString problem = composerRefusedText(split.refused, rule.fileTypes, texts());
    if (!judged.refusals.isEmpty())
        problem = problem.isEmpty() ? judged.refusals : problem + QLatin1Char(' ') + judged.refusals;
    if (!split.accepted.isEmpty()) {
        // State from before the operation, held for the comparison after the switch.
        const GenerationDraft before = m_model->draft();
        const QString activity = m_model->activityText();
        switch (target.which) {
        case ImportTarget::Case::role:
            m_runs->attachReferences(split.accepted, target.role);
            break;
        case ImportTarget::Case::elementImages:
            m_runs->addKlingElementReferences(split.accepted, target.elementID);
            break;
        case ImportTarget::Case::newElementImages:
            m_runs->addKlingElement(split.accepted, false);
            break;
        case ImportTarget::Case::newElementVideo:
            m_runs->addKlingElement(split.accepted, true);
            break;
        case ImportTarget::Case::voices:
            m_runs->addVoiceSample(split.accepted);
            break;
        }
        // A refusal of the draft's operation is said under the inputs; the draft keeps what it had.
        if (m_model->draft().allReferences() == before.allReferences() && m_model->activityText() != activity
            && !m_model->activityText().isEmpty()) {
            problem = problem.isEmpty() ? m_model->activityText() : problem + QLatin1Char(' ') + m_model->activityText();
        }
    }
    // Set on each import, so a batch without problems clears the message of the one before.
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    // refresh() may stop at an unchanged signature, as when each file was refused, and would then
    // not reveal a hidden panel; the message needs it shown here.
    if (!problem.isEmpty())
        show();
    QTimer::singleShot(0, this, [this] { refresh(); });
    emit filesJudged();
}

// --- Preview

void VideoInputsPanel::preview(const ReferencePreviewSelection &selection)
{
    // One preview at a time: an open sheet is closed before the next is made.
    if (m_sheet) {
        m_sheet->close();
        m_sheet->deleteLater();
    }
    const QPointer<VideoInputsPanel> self(this);
    const ReferencePreviewOrigin origin = selection.origin;
    // The remove callback edits the draft first and closes the sheet afterwards. It copies the
    // origin because the selection is only borrowed for this call.
    auto *sheet = new ReferencePreviewSheet(selection,
        [self, origin] {
            if (!self)
                return;
            self->removeByOrigin(origin);
            if (self->m_sheet)
                self->m_sheet->accept();
        },
        texts(), window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Stored before opening, so that the remove callback finds the sheet to close.
    m_sheet = sheet;
    sheet->open();
}

void VideoInputsPanel::removeByOrigin(const ReferencePreviewOrigin &origin)
{
    switch (origin.which) {
    case ReferencePreviewOrigin::Case::reference:
        editDraft([&origin](GenerationDraft &draft) { (void)removeReferenceByID(draft, origin.id); });
        break;
    case ReferencePreviewOrigin::Case::element:
        // For an element, origin.id is the element and origin.reference the picture in it. The
        // call takes the picture first, the reverse of the order in which the origin is filled.
        if (m_runs)
            m_runs->removeKlingElementReference(origin.reference, origin.id);
        break;
    case ReferencePreviewOrigin::Case::voice:
        editDraft([&origin](GenerationDraft &draft) { (void)removeVoiceByID(draft, origin.id); });
        break;
    }
}

} // namespace tessary

namespace tessary {

// --- VideoSoundChip

VideoSoundChip::VideoSoundChip(AppModel &model, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(&model)
{
    setObjectName(QStringLiteral("VideoSoundChip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(uiFont(12));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_model) {
            editModelDraft(*m_model, [](GenerationDraft &draft) {
                // Flips the value found in the draft, not the chip's m_on, which may lag behind
                // until the queued refresh. videoSoundChosen records that the setting now comes
                // from a click.
                draft.videoGenerateAudio = !draft.videoGenerateAudio;
                draft.videoSoundChosen = true;
            });
        }
        // Updates the chip at once instead of waiting for the model's signal and the queued turn.
        refresh();
    });
    const auto later = [this] { QTimer::singleShot(0, this, [this] { refresh(); }); };
    connect(&model, &AppModel::generationChanged, this, later);
    connect(&model, &AppModel::providersChanged, this, later);
    connect(&model, &AppModel::configurationChanged, this, later);
    refresh();
}

void VideoSoundChip::refresh()
{
    if (!m_model)
        return;
    const GenerationDraft &draft = m_model->draft();
    GenerationRuns *runs = GenerationRuns::of(*m_model);
    const std::optional<VideoToolCapabilities> caps = runs ? runs->selectedToolCapabilities() : std::nullopt;
    // Shown for a video draft whose selected tool supports native audio. Missing runs or
    // capabilities count as no support and hide the chip.
    setVisible(draft.kind == CreationKind::video && caps && caps->supportsNativeAudio);
    m_on = draft.videoGenerateAudio;
    const QString words = m_on ? QStringLiteral("Sound") : QStringLiteral("Silent");
    setText(m_model->localized(words));
    setAccessibleName(text());
    setToolTip(m_model->localized(m_on ? QStringLiteral("The clip comes with its own sound. It changes the price.")
                                       : QStringLiteral("The clip comes without sound. It changes the price.")));
    // The two words differ in width and sizeHint() measures the text, so the layout must be told
    // to ask again.
    updateGeometry();
    update();
}

QSize VideoSoundChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Left margin 10, symbol space 14, gap 6, the words, right margin 10. Words 40 wide give a
    // chip of 80 by 30. paintEvent() repeats the first three numbers, so change them together.
    return {10 + 14 + 6 + metrics.horizontalAdvance(text()) + 10, 30};
}

void VideoSoundChip::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor accent = namedColor(NamedColor::appAccent, scheme);
    const QColor ink = m_on ? accent : secondaryColor(scheme);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 9, 9);
    // Keyboard focus gets the same stronger fill as the pointer, so the chip can be found without
    // a mouse.
    const bool pointed = underMouse() || hasFocus();
    painter.fillPath(shape, m_on ? withOpacity(accent, pointed ? 0.16 : 0.1) : withOpacity(primaryColor(scheme), pointed ? 0.09 : 0.05));
    const int symbol = 13;
    // Centred vertically in whole pixels: at height 30 the 13 pixel symbol starts at (30 - 13) / 2
    // = 8.
    symbolIcon(m_on ? QStringLiteral("waveform") : QStringLiteral("speaker.slash"), ink)
        .paint(&painter, QRect(10, (height() - symbol) / 2, symbol, symbol));
    painter.setPen(ink);
    painter.setFont(font());
    // The words start at 30, past margin, symbol space and gap. The rectangle runs to the chip's
    // right edge, so at the hinted width 10 remain free after the text.
    painter.drawText(QRect(10 + 14 + 6, 0, width() - 30, height()), int(Qt::AlignLeft | Qt::AlignVCenter), text());
}

} // namespace tessary
