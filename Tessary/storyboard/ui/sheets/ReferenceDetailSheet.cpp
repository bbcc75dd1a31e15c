/*
 * Shows one board reference for editing and sends its update or removal to the storyboard's cast
 * editing. Each edit goes from its control into the form, and formChanged() derives the title, the
 * explanation and the save button from that form. Saving hands the base sheet an operation that
 * carries a copy of the form, while removal runs as a separate coroutine that may outlast the
 * sheet. Whether the service can be asked is worked out once, in the constructor, and the later
 * checks rely on that result.
 */
#include "Tessary/storyboard/ui/sheets/ReferenceDetailSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/sheets/SheetBlockRules.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The picture takes 440 of the 900 pixels of width, which leaves 460 for the form.
constexpr QSize kSheetSize(900, 590);
constexpr int kPictureWidth = 440;
// A role and a default tool name belong together as a pair. The update pair serves both the lookup
// of the pickers' options and the check that the tool is offered, so the two must name the same
// tool.
constexpr char kUpdateRole[] = "updateBoardReference";
constexpr char kUpdateTool[] = "update_board_reference";
constexpr char kRemoveRole[] = "removeBoardReference";
constexpr char kRemoveTool[] = "remove_board_reference";

// The picture pane: black at 50 % under the card's picture fitted whole, or the "photo" symbol without one.
class PicturePane final : public QWidget {
public:
    PicturePane(const std::optional<QUrl> &picture, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("referenceDetail.picture"));
        auto *stack = new QStackedLayout(this);
        if (picture) {
            auto *image = new CachedImageView(640, this);
            image->setContentMode(ImageContentMode::fit);
            image->setURL(picture);
            stack->addWidget(image);
        } else {
            auto *symbol = new QLabel(this);
            symbol->setObjectName(QStringLiteral("referenceDetail.noPicture"));
            symbol->setAlignment(Qt::AlignCenter);
            symbol->setPixmap(symbolIcon(QStringLiteral("photo"), SymbolTone::tertiary).pixmap(68, 68));
            stack->addWidget(symbol);
        }
    }

protected:
    // Qt paints a parent before its children, so this fill lies beneath the image or the symbol.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 128));
    }
};

// One row of a section: a caption over its control.
QWidget *captioned(const char *english, QWidget *control, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *caption = new QLabel(sheetText(english), box);
    caption->setFont(uiFont(10, QFont::DemiBold));
    caption->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(caption);
    column->addWidget(control);
    return box;
}

} // namespace

// The functions hold QPointers, not plain pointers, because they are copied into sheets and
// operations that may outlive these objects. Once one is gone its function gives a harmless
// answer: the fallback options, false, or the English text.
ReferenceDetailSheet::Services ReferenceDetailSheet::Services::of(AppModel &model)
{
    Services services;
    const QPointer<StoryboardEditing> editing(StoryboardEditing::of(model));
    const QPointer<StoryboardProjects> projects(StoryboardProjects::of(model));
    const QPointer<StoryboardCastEditing> cast(StoryboardCastEditing::of(model));
    const QPointer<AppModel> held(&model);
    services.updateOptions = [editing](const QStringList &path, const QStringList &fallback) {
        return editing ? editing->storyboardToolOptions(QString::fromLatin1(kUpdateRole),
                             QString::fromLatin1(kUpdateTool), path, fallback)
                       : fallback;
    };
    services.storyboardOpen = [projects] { return projects && projects->selectedStoryboardID().has_value(); };
    services.hasTool = [projects](const QString &role, const QString &defaultName) {
        return projects && projects->storyboardHasTool(role, defaultName);
    };
    services.update = [cast](ReferenceDetailForm form) -> QCoro::Task<bool> {
        if (!cast)
            co_return false;
        // The form is the coroutine's own by-value parameter, so its fields stay valid through the
        // wait.
        co_return co_await cast->updateBoardReference(form.card, form.label, form.description, form.assetType,
            form.purpose);
    };
    services.remove = [cast](StoryboardReferenceCard card) -> QCoro::Task<bool> {
        if (!cast)
            co_return false;
        co_return co_await cast->removeBoardReference(std::move(card));
    };
    services.localize = [held](const QString &english) { return held ? held->localized(english) : english; };
    return services;
}

// The base gets an empty title because formChanged(), called last, sets the real one. That call
// needs the controls and m_saveBlocked in place, so it has to stay at the end.
ReferenceDetailSheet::ReferenceDetailSheet(const StoryboardReferenceCard &card, Services services,
    SheetOperation *operation, QWidget *parent)
    : EditingSheet(kSheetSize, QString(), sheetText("Visual memory for this film"), QStringLiteral("Save reference"),
          operation, parent)
    , m_services(std::move(services))
    , m_form(ReferenceDetailForm::of(card))
{
    setObjectName(QStringLiteral("referenceDetailSheet"));
    setLeadingPane(new PicturePane(card.imageURL, this), kPictureWidth);

    // A missing updateOptions function is treated like a schema that names nothing: the form's
    // fixed lists are used.
    const auto options = [this](const QStringList &path, const QStringList &fallback) {
        return m_services.updateOptions ? m_services.updateOptions(path, fallback) : fallback;
    };
    m_assetTypes = options(ReferenceDetailForm::assetTypePath(), ReferenceDetailForm::assetTypeFallback());
    m_purposes = options(ReferenceDetailForm::purposePath(), ReferenceDetailForm::purposeFallback());

    // Reference: name and description.
    auto *reference = new QWidget(this);
    auto *referenceColumn = new QVBoxLayout(reference);
    referenceColumn->setContentsMargins(0, 0, 0, 0);
    referenceColumn->setSpacing(11);
    m_label = new LabeledTextField(QStringLiteral("Name"), reference);
    // The first text is set before the signals are connected, so filling the field does not run
    // the handlers.
    m_label->setText(m_form.label);
    m_description = new LabeledTextEditor(QStringLiteral("Description"), 100, reference);
    m_description->setText(m_form.description);
    referenceColumn->addWidget(m_label);
    referenceColumn->addWidget(m_description);
    bodyLayout()->addWidget(new SheetSection(QStringLiteral("Reference"), reference, this));

    // How it is used: asset type, purpose and the purpose's explanation. A value the options do not list shows no
    // entry and is kept.
    auto *usage = new QWidget(this);
    auto *usageColumn = new QVBoxLayout(usage);
    usageColumn->setContentsMargins(0, 0, 0, 0);
    usageColumn->setSpacing(11);
    m_assetType = new QComboBox(usage);
    m_assetType->setObjectName(QStringLiteral("referenceDetail.assetType"));
    // Items are added in the order of m_assetTypes, since the handler below turns the picked index
    // back into a value through that list. The user sees the label, never the raw value.
    for (const QString &value : m_assetTypes)
        m_assetType->addItem(referenceTypeLabel(value), value);
    m_assetType->setCurrentIndex(ReferenceDetailForm::optionIndex(m_assetTypes, m_form.assetType));
    m_purpose = new QComboBox(usage);
    m_purpose->setObjectName(QStringLiteral("referenceDetail.purpose"));
    for (const QString &value : m_purposes)
        m_purpose->addItem(referencePurposeTitle(value), value);
    // An index of -1 clears the picker, which would otherwise show its first entry as if it had
    // been chosen.
    m_purpose->setCurrentIndex(ReferenceDetailForm::optionIndex(m_purposes, m_form.purpose));
    m_explanation = new QLabel(usage);
    m_explanation->setObjectName(QStringLiteral("referenceDetail.explanation"));
    m_explanation->setFont(uiFont(10));
    m_explanation->setWordWrap(true);
    m_explanation->setForegroundRole(QPalette::PlaceholderText);
    usageColumn->addWidget(captioned("Asset type", m_assetType, usage));
    usageColumn->addWidget(captioned("Purpose", m_purpose, usage));
    usageColumn->addWidget(m_explanation);
    bodyLayout()->addWidget(new SheetSection(QStringLiteral("How Vemaris uses it"), usage, this));
    bodyLayout()->addStretch(1);

    m_remove = new TessaryButton(ButtonKind::quiet, sheetText("Remove from board"));
    m_remove->setObjectName(QStringLiteral("referenceDetail.remove"));
    setFooterLeading(m_remove);

    // The label goes through formChanged() because the title and the save button both depend on
    // it.
    connect(m_label, &LabeledTextField::textChanged, this, [this](const QString &text) {
        m_form.label = text;
        formChanged();
    });
    connect(m_description, &LabeledTextEditor::textChanged, this, [this](const QString &text) {
        m_form.description = text;
    });
    // activated fires only when the user picks an entry, not when code sets the index. A stored
    // type that is not listed therefore stays in the form until someone really chooses another.
    connect(m_assetType, &QComboBox::activated, this, [this](int index) {
        // value() falls back to the present type for an index outside the list, so an odd index
        // changes nothing.
        m_form.assetType = m_assetTypes.value(index, m_form.assetType);
    });
    connect(m_purpose, &QComboBox::activated, this, [this](int index) {
        m_form.purpose = m_purposes.value(index, m_form.purpose);
        // A new purpose needs a new explanation under the picker.
        formChanged();
    });
    connect(m_remove, &QAbstractButton::clicked, this, &ReferenceDetailSheet::askToRemove);

    // Whether the service can be asked at all is known now: the buttons say so instead of doing nothing.
    const bool open = m_services.storyboardOpen && m_services.storyboardOpen();
    const auto tool = [this](const char *role, const char *name) {
        return m_services.hasTool && m_services.hasTool(QString::fromLatin1(role), QString::fromLatin1(name));
    };
    // Saving and removing are judged apart because each has its own tool. If only the removal tool
    // is missing, the reference can still be saved; without a picture, neither works.
    m_saveBlocked = m_form.unavailableReason(open, tool(kUpdateRole, kUpdateTool));
    const std::optional<QString> removeBlocked = m_form.unavailableReason(open, tool(kRemoveRole, kRemoveTool));
    m_remove->setEnabled(!removeBlocked);
    // The temporary UTF-8 bytes live until the end of the whole statement, long enough for
    // sheetText() to read them.
    m_remove->setToolTip(removeBlocked ? sheetText(removeBlocked->toUtf8().constData()) : QString());
    primaryButton()->setToolTip(m_saveBlocked ? sheetText(m_saveBlocked->toUtf8().constData()) : QString());
    formChanged();
}

QString ReferenceDetailSheet::text(const char *english) const
{
    const QString key = QString::fromUtf8(english);
    // Without a localize function the program-wide lookup answers, so a Services with empty
    // members still yields texts.
    return m_services.localize ? m_services.localize(key) : AppLanguage::localized(key);
}

// Has to run after each change to the label or the purpose. It only reads the form and writes to
// the widgets, so calling it again is harmless.
void ReferenceDetailSheet::formChanged()
{
    // The header follows the name as typed; an empty one reads "Reference".
    setTitle(m_form.label.isEmpty() ? text("Reference") : m_form.label);
    m_explanation->setText(text(m_form.purposeExplanation()));
    // A text over the program's limit is never sent: the count under it says why.
    setCanSave(m_form.canSave() && !m_saveBlocked && m_description->holds());
}

void ReferenceDetailSheet::askToRemove()
{
    // Only one question at a time: a second click while it is up is ignored.
    if (m_question)
        return;
    m_question = new QMessageBox(QMessageBox::Warning, sheetText("Remove this reference?"),
        sheetText("Remove this reference?"), QMessageBox::NoButton, this);
    m_question->setObjectName(QStringLiteral("referenceDetail.removeQuestion"));
    m_question->setInformativeText(sheetText("It will be detached from this storyboard. The library copy is kept."));
    // As the only button with the reject role, Cancel is also what Escape presses.
    m_question->addButton(sheetText("Cancel"), QMessageBox::RejectRole);
    QPushButton *confirm = m_question->addButton(sheetText("Remove"), QMessageBox::DestructiveRole);
    m_question->setAttribute(Qt::WA_DeleteOnClose);
    // `finished` arrives for each way of closing the box, so the pressed button has to be
    // compared: only "Remove" goes on, while Cancel and Escape just clear the pointer.
    connect(m_question, &QMessageBox::finished, this, [this, confirm] {
        const bool removing = m_question && m_question->clickedButton() == confirm;
        // The box deletes itself on close, so the pointer is cleared here. That also lets the next
        // click ask again.
        m_question = nullptr;
        if (removing)
            remove();
    });
    // open() returns at once and blocks only the sheet's window; the answer comes through the
    // handler above.
    m_question->open();
}

void ReferenceDetailSheet::remove()
{
    // The button's enabled state stands for the removal check made in the constructor. It is
    // tested again because remove() is public and can be called without the question.
    if (!m_services.remove || !m_remove->isEnabled())
        return;
    // The removal is not the sheet's: closing the sheet lets it finish.
    const QPointer<ReferenceDetailSheet> self(this);
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine keeps
    // its parameters in its frame, whereas captures would vanish with the lambda when this method
    // returns.
    auto removal = [](QPointer<ReferenceDetailSheet> sheet, std::function<QCoro::Task<bool>(StoryboardReferenceCard)> run,
                       StoryboardReferenceCard card) -> QCoro::Task<> {
        bool removed = false;
        try {
            removed = co_await run(std::move(card));
        } catch (...) {
            // An exception counts as a refusal, so it does not leave the coroutine and the sheet
            // stays open.
            removed = false;
        }
        // The sheet may have been closed during the wait, so it is reached only through the
        // guarded pointer.
        if (removed && sheet)
            Q_EMIT sheet->closeRequested();
    };
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // Task object. The card is copied at this moment.
    removal(self, m_services.remove, m_form.card);
}

SheetOperation::Operation ReferenceDetailSheet::makeOperation()
{
    // An empty operation means there is nothing to send. The description's limit is tested at this
    // point too, against the text as it now stands.
    if (!m_services.update || m_saveBlocked || !m_description->holds())
        return {};
    // Function and form are captured by value, so the operation needs nothing from the sheet and
    // sends the fields as they were when it was made. Typing during the save does not alter the
    // request.
    return [update = m_services.update, form = m_form]() { return update(form); };
}

} // namespace tessary
