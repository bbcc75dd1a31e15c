/*
 * Lets a person put one picture on the storyboard's reference board by library pick, upload or
 * generation. Widget signals write into m_form, and refresh() reads the form back to set the
 * highlights, preview, texts and save button, so the widgets follow the form. Filter and mode
 * changes go through filtersChanged(), which reloads the library in a task and then rebuilds the
 * entry buttons. makeOperation() turns the form into an operation holding its own copies of the
 * input. The sheet reaches the model through the Services functions, and the first library load
 * waits until the sheet is shown.
 */
#include "Tessary/storyboard/ui/sheets/AddReferenceSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/CreationKind.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/sheets/ReferenceLibraryLoad.h"
#include "Tessary/storyboard/ui/sheets/SheetBlockRules.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>

namespace tessary {

namespace {

constexpr QSize kSheetSize(850, 620);
constexpr int kPreviewWidth = 350;
// The width is fixed, so FlowLayout decides only how many entries fit in a row, not how wide they
// are.
constexpr int kEntryWidth = 124;
constexpr std::chrono::milliseconds kSearchPause{250};
// The role and the tool under which Services::of looks up the tool's schema; the asset types are
// read there at properties, asset_type, enum.
constexpr char kAddRole[] = "addBoardReference";
constexpr char kAddTool[] = "add_board_reference";

// A titled section: the heading (12 px semibold) over its rows, 11 px apart.
QWidget *section(const char *heading, QVBoxLayout *&rows, QWidget *parent)
{
    auto *content = new QWidget(parent);
    rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(11);
    return new SheetSection(QString::fromUtf8(heading), content, parent);
}

// A library entry: its picture (82 px high) and title; the ground brighter and a coral outline when chosen.
class LibraryEntry final : public QAbstractButton {
public:
    LibraryEntry(const StoryboardReferenceCard &card, QWidget *parent)
        : QAbstractButton(parent)
    {
        // refresh() finds the chosen entry by comparing this name with the prefix plus the
        // selected id, so the prefix must stay the same in both places.
        setObjectName(QStringLiteral("addReference.entry.") + card.id);
        setAccessibleName(card.title);
        setFixedWidth(kEntryWidth);
        auto *column = new QVBoxLayout(this);
        // Margins of 7 px on both sides leave 124 - 14 = 110 px for the picture and the title.
        column->setContentsMargins(7, 7, 7, 7);
        column->setSpacing(7);
        auto *picture = referencePicture(card.imageURL, 82, this);
        auto *title = sheetLabel(uiFont(10, QFont::DemiBold), this);
        title->setText(card.title);
        // Presses on the title pass through to the button beneath, so the whole entry is one click
        // target.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(picture);
        column->addWidget(title);
    }

    void setChosen(bool chosen)
    {
        m_chosen = chosen;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The inset is half of the 1.5 px pen, because a stroke is centred on its path. At 124 px
        // wide the path runs from 0.75 to 123.25 and the outline from 0 to 124; without the inset
        // its outer half would be clipped.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 11, 11);
        painter.fillPath(shape, withOpacity(primaryColor(Appearance::instance().colorScheme()), m_chosen ? 0.11 : 0.04));
        if (m_chosen) {
            painter.setPen(QPen(namedColor(NamedColor::appCoral), 1.5));
            painter.drawPath(shape);
        }
    }

private:
    bool m_chosen = false;
};

} // namespace

// Binds the functions to the model's parts through QPointers, which turn null when their object is
// destroyed. A function called after that gives a fallback, does nothing or throws, as its result
// type allows, instead of using a dangling pointer.
AddReferenceSheet::Services AddReferenceSheet::Services::of(AppModel &model)
{
    Services services;
    const QPointer<StoryboardEditing> editing(StoryboardEditing::of(model));
    const QPointer<StoryboardCastEditing> cast(StoryboardCastEditing::of(model));
    const QPointer<StoryboardProjects> projects(StoryboardProjects::of(model));
    const QPointer<StoryboardRendering> rendering(StoryboardRendering::of(model));
    const QPointer<AppModel> held(&model);
    services.assetTypes = [editing] {
        // The fallback serves twice: as the default handed to the schema lookup, and as the whole
        // answer once the editing object is gone.
        const QStringList fallback = AddReferenceForm::assetTypeFallback();
        return editing ? editing->storyboardToolOptions(QString::fromLatin1(kAddRole), QString::fromLatin1(kAddTool),
                             {QStringLiteral("properties"), QStringLiteral("asset_type"), QStringLiteral("enum")},
                             fallback)
                       : fallback;
    };
    services.loadLibrary = [cast](QString query, std::optional<QString> type) -> QCoro::Task<> {
        if (cast)
            co_await cast->loadReferenceLibrary(std::move(query), std::move(type));
    };
    services.library = [projects] {
        return projects ? projects->storyboardLibraryReferences() : std::vector<StoryboardReferenceCard>{};
    };
    // The chooser is taken from the environment now and held by the function itself, so a later
    // call does not go through the model. Having no chooser gives the same answer as a cancelled
    // choice.
    services.chooseImage = [chooser = model.environment().fileChooser]() -> QCoro::Task<std::optional<QString>> {
        if (!chooser)
            co_return std::nullopt;
        FileChooserRequest request;
        request.fileTypes = chosenFileTypes(ChosenFileKind::picture);
        co_return co_await chooser->openFile(std::move(request));
    };
    services.upload = [editing](QString path) -> QCoro::Task<QUrl> {
        // There is no URL to return without the editing object, so this ends as an exception,
        // which keeps a caller from mistaking an empty URL for an uploaded picture.
        if (!editing)
            throw MCPClientError::invalidResponse();
        co_return co_await editing->uploadToStoryboardWorkspace(std::move(path), StoryboardMediaType::image);
    };
    services.add = [cast](QUrl picture, QString label, QString description, QString assetType) -> QCoro::Task<bool> {
        // False counts as a failed add, the same answer that a refused one gives.
        if (!cast)
            co_return false;
        co_return co_await cast->addBoardReference(std::move(picture), std::move(label), std::move(description),
            std::move(assetType));
    };
    // Returns nothing and is not awaited: the caller learns only that the request was handed over,
    // not whether a picture came of it.
    services.generate = [rendering](QString label, QString description, QString assetType, QString prompt,
                            GenerationSourceOption source) {
        if (rendering)
            rendering->generateReference(label, description, assetType, prompt, source, std::nullopt);
    };
    services.report = [held](QString message) {
        if (held)
            held->setActivityText(message);
    };
    // Without a sleeper the task completes at once, so the library search then starts with no
    // delay.
    services.pause = [sleeper = model.environment().sleeper](CancellationToken token) -> QCoro::Task<> {
        if (sleeper)
            co_await sleeper->sleepFor(kSearchPause, std::move(token));
    };
    services.localize = [held](const QString &english) { return held ? held->localized(english) : english; };
    return services;
}

AddReferenceSheet::AddReferenceSheet(std::vector<GenerationSourceOption> sources, QString selectedSourceID,
    Services services, SheetOperation *operation, QWidget *parent)
    : EditingSheet(kSheetSize, sheetText("Add reference"),
          sheetText("Choose from your library, upload an image, or create one with any connected service."),
          QStringLiteral("Add to board"), operation, parent)
    , m_sources(std::move(sources))
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("addReferenceSheet"));
    m_form.selectedSourceID = std::move(selectedSourceID);
    // Read once and kept for the sheet's life. Both type pickers are filled from this list, and
    // the asset type picker's indexes are used directly as positions in it, so the list must not
    // change after they are filled.
    m_assetTypes = m_services.assetTypes ? m_services.assetTypes() : AddReferenceForm::assetTypeFallback();

    // The preview pane: the chosen entry's or file's picture, else the mode's placeholder.
    // Its ground: black at 52 %.
    auto *ground = previewGround(133, this);
    auto *groundLayout = new QVBoxLayout(ground);
    groundLayout->setContentsMargins(0, 0, 0, 0);
    // The page order matters: refresh() selects by number, 0 for the placeholder and 1 for the
    // picture.
    m_preview = new QStackedWidget(ground);
    groundLayout->addWidget(m_preview);
    auto *placeholder = new QWidget(m_preview);
    auto *placeholderColumn = new QVBoxLayout(placeholder);
    placeholderColumn->setSpacing(12);
    placeholderColumn->addStretch(1);
    m_previewSymbol = new QLabel(placeholder);
    m_previewSymbol->setAlignment(Qt::AlignCenter);
    m_previewText = sheetLabel(uiFont(10), placeholder, true);
    m_previewText->setAlignment(Qt::AlignCenter);
    m_previewText->setWordWrap(true);
    m_previewText->setMaximumWidth(220);
    placeholderColumn->addWidget(m_previewSymbol);
    placeholderColumn->addWidget(m_previewText, 0, Qt::AlignHCenter);
    placeholderColumn->addStretch(1);
    m_preview->addWidget(placeholder);
    m_previewImage = new CachedImageView(640, m_preview);
    m_previewImage->setContentMode(ImageContentMode::fit);
    m_preview->addWidget(m_previewImage);
    setLeadingPane(ground, kPreviewWidth);

    QVBoxLayout *body = bodyLayout();
    body->setSpacing(20);
    m_mode = new SheetSegmentedPicker(QString(), this);
    m_mode->setObjectName(QStringLiteral("addReference.mode"));
    m_mode->setSegments({{QStringLiteral("library"), sheetText("Library")}, {QStringLiteral("upload"), sheetText("Upload")},
        {QStringLiteral("generate"), sheetText("Generate")}});
    body->addWidget(m_mode);

    // Reference library: the filters, then the entries or the empty state.
    QVBoxLayout *rows = nullptr;
    m_librarySection = section("Reference library", rows, this);
    auto *filters = new QHBoxLayout;
    filters->setSpacing(9);
    m_search = new QLineEdit(m_librarySection);
    m_search->setObjectName(QStringLiteral("addReference.search"));
    m_search->setPlaceholderText(sheetText("Search references"));
    m_search->addAction(symbolIcon(QStringLiteral("magnifyingglass"), SymbolTone::secondary), QLineEdit::LeadingPosition);
    m_search->setFixedHeight(38);
    m_libraryType = new QComboBox(m_librarySection);
    m_libraryType->setObjectName(QStringLiteral("addReference.libraryType"));
    m_libraryType->setFixedWidth(150);
    // This extra first item shifts the types by one against m_assetTypes: index 1 here is the
    // first type, while in the asset type picker it is the second. The handler therefore reads the
    // item's data, not its position.
    m_libraryType->addItem(sheetText("All types"), QStringLiteral("all"));
    for (const QString &value : m_assetTypes)
        m_libraryType->addItem(referenceTypeLabel(value), value);
    filters->addWidget(m_search, 1);
    filters->addWidget(m_libraryType);
    rows->addLayout(filters);
    // Page 0 is the grid and page 1 the empty state; refresh() relies on that order.
    m_libraryContent = new QStackedWidget(m_librarySection);
    m_grid = new QWidget(m_libraryContent);
    m_gridLayout = new FlowLayout(9, m_grid);
    m_libraryContent->addWidget(m_grid);
    auto *empty = new QWidget(m_libraryContent);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(0, 28, 0, 28);
    emptyColumn->setSpacing(8);
    auto *emptySymbol = new QLabel(empty);
    emptySymbol->setAlignment(Qt::AlignCenter);
    emptySymbol->setPixmap(symbolIcon(QStringLiteral("photo.stack"), SymbolTone::secondary).pixmap(24, 24));
    auto *emptyText = sheetLabel(uiFont(10, QFont::Medium), empty, true);
    emptyText->setText(sheetText("No matching references"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptySymbol);
    emptyColumn->addWidget(emptyText);
    m_libraryContent->addWidget(empty);
    rows->addWidget(m_libraryContent);
    body->addWidget(m_librarySection);

    // Card details: name, description, asset type (a type the options do not list shows no entry and is kept).
    m_detailsSection = section("Card details", rows, this);
    m_label = new LabeledTextField(QStringLiteral("Name"), m_detailsSection);
    m_description = new LabeledTextEditor(QStringLiteral("Description"), 78, m_detailsSection);
    m_assetType = new QComboBox(m_detailsSection);
    m_assetType->setObjectName(QStringLiteral("addReference.assetType"));
    m_assetType->setAccessibleName(sheetText("Asset type"));
    for (const QString &value : m_assetTypes)
        m_assetType->addItem(referenceTypeLabel(value), value);
    rows->addWidget(m_label);
    rows->addWidget(m_description);
    rows->addWidget(m_assetType);
    body->addWidget(m_detailsSection);

    // Image (upload).
    m_imageSection = section("Image", rows, this);
    m_choose = new TessaryButton(ButtonKind::secondary, m_imageSection);
    m_choose->setObjectName(QStringLiteral("addReference.choose"));
    m_choose->setIcon(symbolIcon(QStringLiteral("photo.badge.plus")));
    rows->addWidget(m_choose);
    body->addWidget(m_imageSection);

    // Generate: the prompt and the image model.
    m_generateSection = section("Generate", rows, this);
    m_prompt = new LabeledTextEditor(QStringLiteral("Image prompt"), 120, m_generateSection);
    m_source = new StoryboardSourcePicker(QStringLiteral("Image model"), QStringLiteral("sparkles"), m_generateSection);
    m_source->setSources(m_sources);
    rows->addWidget(m_prompt);
    rows->addWidget(m_source);
    body->addWidget(m_generateSection);
    // Takes up the height left by hidden sections, so the visible ones stay together at the top in
    // every mode.
    body->addStretch(1);

    // The signals are connected after the pickers have been filled, so nothing emitted during the
    // filling reaches the form. A value that is neither library nor generate is taken as upload.
    connect(m_mode, &SheetSegmentedPicker::picked, this, [this](const QString &value) {
        setMode(value == u"library" ? ReferenceCreationMode::library
                : value == u"generate" ? ReferenceCreationMode::generate
                                       : ReferenceCreationMode::upload);
    });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_form.libraryQuery = text;
        filtersChanged();
    });
    // activated is sent for a person's choice and not for setCurrentIndex. That lets refresh() set
    // the asset type picker, which is connected in the same way, without the change coming back as
    // input.
    connect(m_libraryType, &QComboBox::activated, this, [this](int index) {
        m_form.libraryAssetType = m_libraryType->itemData(index).toString();
        filtersChanged();
    });
    connect(m_label, &LabeledTextField::textChanged, this, [this](const QString &text) {
        m_form.label = text;
        refresh();
    });
    connect(m_description, &LabeledTextEditor::textChanged, this, [this](const QString &text) {
        // Text the form already holds needs no refresh. This is the case when a library pick has
        // changed the form first and then writes the same description into the editor.
        if (m_form.description == text)
            return;
        m_form.description = text;
        refresh();
    });
    connect(m_assetType, &QComboBox::activated, this, [this](int index) {
        // An index outside the list falls back to the present type, so the form never loses its
        // value here.
        m_form.assetType = m_assetTypes.value(index, m_form.assetType);
    });
    connect(m_prompt, &LabeledTextEditor::textChanged, this, [this](const QString &text) {
        m_form.prompt = text;
        refresh();
    });
    connect(m_source, &StoryboardSourcePicker::selectionChanged, this, [this](const QString &id) {
        m_form.selectedSourceID = id;
        refresh();
    });
    connect(m_choose, &QAbstractButton::clicked, this, [this] { chooseImage(); });
    // Has to come last: setMode() ends in refresh(), which uses widgets from all the sections.
    // m_started is still false, so the call shows the right sections without starting a library
    // load.
    setMode(m_form.mode);
}

// Looks a text up through the service when there is one, else through AppLanguage; the English
// text is itself the key.
QString AddReferenceSheet::text(const char *english) const
{
    const QString key = QString::fromUtf8(english);
    return m_services.localize ? m_services.localize(key) : AppLanguage::localized(key);
}

// Asks the service afresh on each call and keeps no copy, so callers take the list once and use it
// for all their checks. Without a service the library is simply empty.
std::vector<StoryboardReferenceCard> AddReferenceSheet::library() const
{
    return m_services.library ? m_services.library() : std::vector<StoryboardReferenceCard>{};
}

void AddReferenceSheet::showEvent(QShowEvent *event)
{
    EditingSheet::showEvent(event);
    // A widget gets a show event each time it is shown again, and the set-up below must not repeat
    // then.
    if (m_started)
        return;
    // From here on setMode() may start loads too.
    m_started = true;
    // The source check, once: a source the list no longer has gives way to the first.
    m_form.checkSource(m_sources);
    filtersChanged();
    refresh();
}

void AddReferenceSheet::setMode(ReferenceCreationMode mode)
{
    m_form.mode = mode;
    m_mode->setValue(referenceCreationModeText(mode));
    m_librarySection->setVisible(mode == ReferenceCreationMode::library);
    m_detailsSection->setVisible(mode != ReferenceCreationMode::library);
    m_imageSection->setVisible(mode == ReferenceCreationMode::upload);
    m_generateSection->setVisible(mode == ReferenceCreationMode::generate);
    // Only the generate mode renames the button; library and upload share the text given to the
    // base class.
    primaryButton()->setText(text(mode == ReferenceCreationMode::generate ? "Generate reference" : "Add to board"));
    // The mode decides whether the library is wanted at all, so a switch asks again. Before the
    // first show this is skipped, and showEvent() makes the first request instead.
    if (m_started)
        filtersChanged();
    refresh();
}

// Starts a load under a key made from the form, and rebuilds the entries only if the load reports
// success. The task holds a QPointer to the sheet because it may first run, or run on, after the
// sheet has been destroyed.
void AddReferenceSheet::filtersChanged()
{
    const QPointer<AddReferenceSheet> self(this);
    m_libraryLoad.start(m_form.libraryRequestKey(), [self](CancellationToken token) -> QCoro::Task<> {
        if (!self || !self->m_form.loadsLibrary())
            co_return;
        auto loading = loadReferenceLibraryAfterPause(self.data(), token, self->m_services.pause,
            self->m_services.loadLibrary, [self] {
                // Called by the loader when it wants the query, not when the filters changed, so
                // the form is read at that moment. The counter thus counts queries actually taken,
                // not changes: a task that ends before this point adds nothing.
                ++self->m_libraryLoads;
                return ReferenceLibraryQuery{self->m_form.libraryQuery, self->m_form.libraryTypeFilter()};
            });
        if (!co_await loading)
            co_return;
        // The entries come first, since refresh() marks the chosen one among the buttons that
        // exist when it runs.
        self->rebuildLibrary();
        self->refresh();
    });
}

// Replaces all the entry buttons with one per card, in the service's order. It marks none as
// chosen, so a refresh() has to follow.
void AddReferenceSheet::rebuildLibrary()
{
    for (QAbstractButton *entry : m_entries) {
        m_gridLayout->removeWidget(entry);
        // deleteLater() frees the button only once control is back in the event loop; hiding it
        // keeps it from being seen among the new entries until then.
        entry->hide();
        entry->deleteLater();
    }
    // Must happen in the same pass, or refresh() would later walk over pointers to deleted
    // buttons.
    m_entries.clear();
    for (const StoryboardReferenceCard &card : library()) {
        auto *entry = new LibraryEntry(card, m_grid);
        m_gridLayout->addWidget(entry);
        // A child created after its parent is on screen stays hidden until it is shown explicitly.
        entry->show();
        m_entries.push_back(entry);
        // The card is captured by value, so a click still has its data after the service's list
        // has changed.
        connect(entry, &QAbstractButton::clicked, this, [this, card] {
            m_form.pickLibraryEntry(card);
            // The form changes first and the fields are then filled from it. The details are
            // hidden in Library mode, so these texts come into sight only on a switch to Upload or
            // Generate.
            m_label->setText(m_form.label);
            m_description->setText(m_form.description);
            refresh();
        });
    }
}

QCoro::Task<> AddReferenceSheet::chooseImage()
{
    QPointer<AddReferenceSheet> self(this);
    if (!m_services.chooseImage)
        co_return;
    const std::optional<QString> chosen = co_await m_services.chooseImage();
    // The sheet can be closed while the chooser is open or the file is being read, so the pointer
    // is checked after both waits before any member is touched.
    if (!self)
        co_return;
    // Judged by its contents before it may go up: a file that is no picture is named with why and not taken.
    if (chosen) {
        const ChosenFileJudgement judged = co_await checkChosenFile(*chosen, ChosenFileKind::picture);
        if (!self)
            co_return;
        // A judged file clears an earlier refusal; otherwise the reason is kept. The return below
        // comes before chooseFile(), so a refused file leaves the form's selected file as it was.
        m_refusal = judged.file ? std::nullopt : std::optional<QString>(judged.refusal);
        if (m_refusal) {
            refresh();
            co_return;
        }
    } else {
        // A cancelled choice drops the old refusal and goes on to chooseFile() with no value.
        m_refusal.reset();
    }
    m_form.chooseFile(chosen);
    m_label->setText(m_form.label);
    refresh();
}

// Brings the widgets in line with the form and may be called any number of times. Handlers change
// the form first and then call this.
void AddReferenceSheet::refresh()
{
    const std::vector<StoryboardReferenceCard> entries = library();
    const std::optional<StoryboardReferenceCard> chosen = m_form.selectedLibraryCard(entries);
    for (QAbstractButton *entry : m_entries) {
        const bool isChosen = m_form.selectedLibraryID
            && entry->objectName() == QStringLiteral("addReference.entry.") + *m_form.selectedLibraryID;
        // The cast holds because rebuildLibrary() alone fills m_entries, and only with
        // LibraryEntry objects. The header keeps them as plain buttons since the class is local to
        // this file.
        static_cast<LibraryEntry *>(entry)->setChosen(isChosen);
    }
    m_libraryContent->setCurrentIndex(entries.empty() ? 1 : 0);
    // indexOf() gives -1 for a type that is not listed, and setCurrentIndex(-1) leaves the picker
    // blank while the form keeps the value.
    m_assetType->setCurrentIndex(int(m_assetTypes.indexOf(m_form.assetType)));
    m_source->setSelection(m_form.selectedSourceID);
    m_choose->setText(m_form.selectedFile ? QFileInfo(*m_form.selectedFile).fileName() : text("Choose image"));

    // The preview: the chosen entry's picture in Library mode, else the placeholder without a file, else the file.
    if (m_form.mode == ReferenceCreationMode::library && chosen && chosen->imageURL) {
        m_previewImage->setURL(chosen->imageURL);
        m_preview->setCurrentIndex(1);
    } else if (!m_form.selectedFile) {
        const char *symbol = "photo.badge.plus";
        const char *hint = "Choose the image that anchors the scene";
        if (m_form.mode == ReferenceCreationMode::library) {
            symbol = "photo.stack";
            hint = "Choose a reusable image from your Vemaris library";
        } else if (m_form.mode == ReferenceCreationMode::generate) {
            symbol = "wand.and.stars";
            hint = "The generated reference will appear here";
        }
        m_previewSymbol->setPixmap(symbolIcon(QString::fromLatin1(symbol), withOpacity(QColor(Qt::white), 0.5))
                .pixmap(56, 56));
        // The refusal takes the hint's place only in Upload mode. It is not cleared by a mode
        // switch, so it shows again on returning to Upload with no file selected.
        m_previewText->setText(m_refusal && m_form.mode == ReferenceCreationMode::upload ? *m_refusal : text(hint));
        m_preview->setCurrentIndex(0);
    } else {
        m_previewImage->setURL(QUrl::fromLocalFile(*m_form.selectedFile));
        m_preview->setCurrentIndex(1);
    }
    // A text over the program's limit is never sent: the count under it says why.
    setCanSave(m_form.canSubmit(entries, m_sources) && m_description->holds());
}

// Gives the work for the current mode, or an empty function when an input or a needed service is
// absent. The lambdas capture copies and never `this`, so edits made after the start do not alter
// what is sent.
SheetOperation::Operation AddReferenceSheet::makeOperation()
{
    // The same limit test as in refresh(), repeated so that an over-long description yields no
    // operation even if this is called while the button is disabled.
    if (!m_description->holds())
        return {};
    const std::vector<StoryboardReferenceCard> entries = library();
    switch (m_form.mode) {
    case ReferenceCreationMode::library: {
        const auto card = m_form.selectedLibraryCard(entries);
        if (!card || !card->imageURL || !m_services.add)
            return {};
        // The entry's own title, description and kind are sent, not the card details.
        return [add = m_services.add, card = *card]() {
            return add(*card.imageURL, card.title, card.description, card.kind);
        };
    }
    case ReferenceCreationMode::generate: {
        const auto source = m_form.selectedSource(m_sources);
        const auto prompt = m_form.generationPrompt();
        if (!source || !prompt || !m_services.generate)
            return {};
        // The generation runs in the background and lands on the board: the sheet closes at once.
        return [generate = m_services.generate, form = m_form, source = *source, prompt = *prompt]() -> QCoro::Task<bool> {
            generate(form.label, form.description, form.assetType, prompt, source);
            // True means only that the generation was started; its outcome is not waited for.
            co_return true;
        };
    }
    case ReferenceCreationMode::upload: {
        // The file is tested here because the operation dereferences its own copy of the form
        // without asking again.
        if (!m_form.selectedFile || !m_services.upload || !m_services.add)
            return {};
        return [upload = m_services.upload, add = m_services.add, report = m_services.report, form = m_form]()
                   -> QCoro::Task<bool> {
            QUrl picture;
            // The try covers the upload alone. On failure the reason goes to the status line,
            // false is returned and add is never reached, so no board entry is made without a
            // picture.
            try {
                picture = co_await upload(*form.selectedFile);
            } catch (const std::exception &error) {
                QString reason = QString::fromUtf8(error.what());
                // An MCPClientError carries its own message, which replaces the text from what().
                if (const auto *client = dynamic_cast<const MCPClientError *>(&error))
                    reason = client->message();
                if (report)
                    report(QStringLiteral("Could not upload the reference: ") + reason);
                co_return false;
            }
            co_return co_await add(picture, form.label, form.description, form.assetType);
        };
    }
    }
    return {};
}

} // namespace tessary
