/*
 * Builds its widgets once over the document and then lets the document's signals drive them. A
 * click or a typed word calls the document, and refresh() later reads the result back, so the
 * handlers leave the widgets alone. Long jobs run as coroutines that nobody waits for, and
 * handlers hold the document through a QPointer because it may go first. The caption rows are kept
 * from one refresh to the next as long as the overlay indices in m_shown stay the same.
 */
#include "Tessary/editstudio/library/CaptionsPanel.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/recipe/EditLabCaptions.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioPanel.h"
#include "Tessary/editstudio/kit/StudioTimecode.h"
#include "Tessary/editstudio/library/PanelFrame.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"

#include <QComboBox>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tessary::editstudio {

using editlab::EditLabDocument;

namespace {

// Taking the job as a member pointer lets import and export share one starter. The outer task is
// dropped on purpose: a QCoro task starts at once and runs on without its handle.
void startJob(EditLabDocument &document, QCoro::Task<> (EditLabDocument::*job)())
{
    // The lambda captures nothing and gets its values as parameters, because parameters are copied
    // into the coroutine's frame. Captures would die with the closure at the end of this
    // statement, while the job may still be suspended.
    [](QPointer<EditLabDocument> running, QCoro::Task<> (EditLabDocument::*start)()) -> QCoro::Task<> {
        // Runs before the first suspension, so the caller's check of the pointer still holds here.
        // The document is not touched again after the await.
        auto task = ((*running).*start)();
        co_await task;
    }(&document, job);
}

TessaryButton *button(ButtonKind kind, const char *text, const char *name, QWidget *parent)
{
    auto *made = new TessaryButton(kind, studioText(QString::fromUtf8(text)), parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setFont(uiFont(13, QFont::Medium));
    return made;
}

StudioLabel *heading(const QString &text, QWidget *parent)
{
    return new StudioLabel(text, uiFont(13, QFont::DemiBold), StudioColor::strongText, parent);
}

} // namespace

const QList<std::pair<QString, QString>> &captionLanguages()
{
    // Built on the first call and kept, so the returned reference stays good for callers.
    static const QList<std::pair<QString, QString>> languages = {{QStringLiteral("en-US"), QStringLiteral("English")}};
    return languages;
}

// Makes every widget first and calls refresh() last, since refresh() uses m_generate, m_status,
// m_export, m_listHead, m_count and m_rows without checking them.
CaptionsPanel::CaptionsPanel(EditLabDocument &document, QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
{
    setObjectName(QStringLiteral("studio.library.captions"));
    QPointer<EditLabDocument> weak(&document);
    QVBoxLayout *column = panelBody(this, QStringLiteral("studio.library.captions.body"));
    QWidget *body = column->parentWidget();

    column->addWidget(heading(QStringLiteral("Auto captions"), body));
    auto *about = new QLabel(studioText(QStringLiteral("Listens to the film on this computer and writes timed captions on the "
                                                       "Captions track. Nothing leaves the computer.")),
                             body);
    about->setWordWrap(true);
    about->setFont(uiFont(12));
    setStudioTextColor(about, studioColor(StudioColor::dimText, body));
    column->addWidget(about);

    auto *languageRow = new QHBoxLayout;
    languageRow->addWidget(new StudioLabel(QStringLiteral("Spoken language"), uiFont(12), StudioColor::strongText, body));
    languageRow->addStretch(1);
    auto *language = new QComboBox(body);
    language->setObjectName(QStringLiteral("studio.library.captions.language"));
    language->setFixedWidth(150);
    // The name is shown and the code rides along as item data, which is what "Generate" reads. The
    // first item added becomes the current one, so there is a code without any choice being made.
    for (const auto &[code, name] : captionLanguages())
        language->addItem(studioText(name), code);
    languageRow->addWidget(language);
    column->addLayout(languageRow);

    auto *generateRow = new QHBoxLayout;
    generateRow->setSpacing(10);
    TessaryButton *generate = button(ButtonKind::primary, "Generate", "studio.library.captions.generate", body);
    // The language is read at the click and copied into the coroutine, so changing the box during
    // the job does not affect it.
    connect(generate, &QAbstractButton::clicked, this, [weak, language] {
        if (!weak)
            return;
        [](QPointer<EditLabDocument> running, QString code) -> QCoro::Task<> {
            auto task = running->autoCaptions(code);
            co_await task;
        }(weak, language->currentData().toString());
    });
    generateRow->addWidget(generate);
    m_generate = generate;
    m_status = new StudioLabel(QString(), uiFont(11.5), StudioColor::mutedGrey, body);
    m_status->setObjectName(QStringLiteral("studio.library.captions.status"));
    // Ignoring the label's own width keeps a long status from widening the pane; it gets whatever
    // the button leaves.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    generateRow->addWidget(m_status, 1);
    column->addLayout(generateRow);
    column->addWidget(studioHairline(body));

    column->addWidget(heading(QStringLiteral("Subtitle files"), body));
    auto *files = new QHBoxLayout;
    TessaryButton *import = button(ButtonKind::secondary, "Import .srt…", "studio.library.captions.import", body);
    connect(import, &QAbstractButton::clicked, this, [weak] {
        if (weak)
            startJob(*weak, &EditLabDocument::importSRT);
    });
    TessaryButton *exported = button(ButtonKind::secondary, "Export .srt…", "studio.library.captions.export", body);
    connect(exported, &QAbstractButton::clicked, this, [weak] {
        if (weak)
            startJob(*weak, &EditLabDocument::exportSRT);
    });
    m_export = exported;
    files->addWidget(import);
    files->addWidget(exported);
    files->addStretch(1);
    column->addLayout(files);

    // The hairline, the count and "Delete all" share this holder so that one setVisible() in
    // refresh() shows or hides them together.
    m_listHead = new QWidget(body);
    auto *head = new QVBoxLayout(m_listHead);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(14);
    head->addWidget(studioHairline(m_listHead));
    auto *countRow = new QHBoxLayout;
    m_count = heading(QString(), m_listHead);
    m_count->setObjectName(QStringLiteral("studio.library.captions.count"));
    countRow->addWidget(m_count);
    countRow->addStretch(1);
    TessaryButton *clear = button(ButtonKind::quiet, "Delete all", "studio.library.captions.clear", m_listHead);
    connect(clear, &QAbstractButton::clicked, this, [weak] {
        if (weak)
            weak->replaceCaptions(std::nullopt, {}, std::nullopt);
    });
    countRow->addWidget(clear);
    head->addLayout(countRow);
    column->addWidget(m_listHead);
    auto *rows = new QWidget(body);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    column->addWidget(rows);
    column->addStretch(1);

    // The signals sit in one braced list, so they must have the same signature. A selection change
    // also lands in refresh(), which therefore runs often, even while someone is typing in a row.
    for (const auto signal : {&EditLabDocument::recipeChanged, &EditLabDocument::soundColourJobsChanged,
                              &EditLabDocument::selectionChanged})
        connect(&document, signal, this, &CaptionsPanel::refresh);
    refresh();
}

// The button's text goes by the job first and the captions second: a job running over existing
// captions reads "Working…", and "Generate again" returns when it ends.
void CaptionsPanel::refresh()
{
    if (!m_document)
        return;
    const auto captions = m_document->captionOverlays();
    const bool busy = m_document->captioning();
    // The header keeps the button as a plain QWidget; the cast relies on the constructor having
    // stored a button here.
    auto *generate = static_cast<QPushButton *>(m_generate);
    generate->setText(studioText(busy                 ? QStringLiteral("Working…")
                                 : !captions.isEmpty() ? QStringLiteral("Generate again")
                                                       : QStringLiteral("Generate")));
    generate->setEnabled(!busy && !m_document->recipe().segments.isEmpty());
    m_status->setKey(m_document->captionStatus());
    m_export->setEnabled(!captions.isEmpty());
    m_listHead->setVisible(!captions.isEmpty());
    m_count->setKey(editlab::EditLabCaptions::count(captions.size()));
    rebuildRows();
}

// Relies on refresh() having checked the document. With overlays 2, 3 and 5 as captions, an edit
// of words leaves the indices alone and keeps the rows; removing overlay 3 gives 2 and 4, so all
// rows are remade, because their handlers carry the index.
void CaptionsPanel::rebuildRows()
{
    const auto captions = m_document->captionOverlays();
    QList<qsizetype> indices;
    for (const auto &[index, overlay] : captions)
        indices.append(index);
    // Rows are made afresh only when the captions themselves change; typed words stay in their field.
    const bool same = indices == m_shown;
    m_shown = indices;
    QPointer<EditLabDocument> weak(m_document);
    if (!same) {
        // takeAt() hands over the layout item but not its widget, so the two are disposed of
        // separately.
        while (QLayoutItem *item = m_rows->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                // Deletion waits for the event loop, as this may run inside a signal of the row
                // itself; hiding keeps the old row from showing until then.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
    }
    for (qsizetype row = 0; row < captions.size(); ++row) {
        const auto &[index, overlay] = captions[row];
        // Rows are appended in caption order, so position in the layout equals position in the
        // list. After a clearing there is nothing to reuse and the row is built below.
        QWidget *shown = same ? m_rows->itemAt(int(row))->widget() : nullptr;
        if (!shown) {
            shown = new QWidget;
            shown->setObjectName(QStringLiteral("studio.library.captions.row"));
            auto *line = new QHBoxLayout(shown);
            line->setContentsMargins(6, 6, 6, 6);
            line->setSpacing(8);
            auto *start = new QPushButton(shown);
            start->setObjectName(QStringLiteral("studio.library.captions.start"));
            start->setFlat(true);
            start->setFont(studioDigitsFont(10.5));
            start->setFixedWidth(44);
            // The index is copied because the binding refers into a local list. It is checked
            // again at the click, when the document may have fewer overlays.
            connect(start, &QAbstractButton::clicked, this, [weak, index = index] {
                if (!weak || !weak->recipe().overlays || index >= weak->recipe().overlays->size())
                    return;
                weak->setSelection(EditLabSelection::overlay(index));
                // Goes slightly past the start, 4.00 becoming 4.01, so the playhead stands inside
                // the caption and not on its edge.
                weak->seek(weak->recipe().overlays->at(index).start + 0.01);
            });
            line->addWidget(start);
            auto *words = new QLineEdit(shown);
            words->setObjectName(QStringLiteral("studio.library.captions.words"));
            words->setFont(uiFont(12));
            words->setFrame(false);
            words->setAccessibleName(studioText(QStringLiteral("Caption")));
            // The words sit on the pane's ground in the Studio's strong text.
            QPalette palette = words->palette();
            palette.setColor(QPalette::Base, Qt::transparent);
            palette.setColor(QPalette::Text, studioColor(StudioColor::strongText, shown));
            words->setPalette(palette);
            connect(words, &QLineEdit::textChanged, this, [weak, index = index](const QString &typed) {
                if (weak)
                    weak->editOverlay(QStringLiteral("text-caption-words-%1").arg(index), index,
                                      [typed](EditRecipe::Overlay &caption) { caption.text = typed; }, false);
            });
            line->addWidget(words, 1);
            m_rows->addWidget(shown);
        }
        auto *start = shown->findChild<QPushButton *>(QStringLiteral("studio.library.captions.start"));
        start->setText(minutesSecondsText(overlay.start));
        auto *words = shown->findChild<QLineEdit *>(QStringLiteral("studio.library.captions.words"));
        const QString text = overlay.text.value_or(QString());
        // Words just typed come back equal and are left alone; setText() would throw the cursor to
        // the end. When they do differ, the signals are blocked, or textChanged would send the
        // document's own text back to it as an edit.
        if (words->text() != text) {
            const QSignalBlocker quiet(words);
            words->setText(text);
        }
    }
}

} // namespace tessary::editstudio
