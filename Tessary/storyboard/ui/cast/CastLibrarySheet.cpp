/*
 * Shows a fixed-size sheet listing characters that can be brought into a project, each as a card
 * with picture, name, film and an import button. The CastLibraryState owned by the sheet holds the
 * data: its changed signal leads to sync(), which rebuilds the cards if their number differs and
 * then refreshes the spinner, message, empty hint and buttons. Clicks go the other way, from a
 * card's button to importCharacter() on the state. Widgets are made once in build(), texts are set
 * in retranslate(), and loading waits for the first show event.
 */
#include "Tessary/storyboard/ui/cast/CastLibrarySheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/ui/cast/CastRules.h"
#include "Tessary/storyboard/ui/workspace/CastPanelPieces.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/RoundedFill.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The English text itself is the lookup key. It is read as UTF-8 because a key such as "Use ·
// free" holds a character outside ASCII.
QString localText(const char *key)
{
    return applicationText(QString::fromUtf8(key), AppLanguage::current());
}

} // namespace

CastLibrarySheet::CastLibrarySheet(AppModel &model, const QString &projectID, QWidget *parent)
    : CastLibrarySheet(projectID, CastLibraryServices::of(model), parent)
{
}

// The state is a child of the sheet, so Qt's parent ownership destroys the two together.
CastLibrarySheet::CastLibrarySheet(const QString &projectID, CastLibraryServices services, QWidget *parent)
    : QWidget(parent)
    , m_state(new CastLibraryState(projectID, std::move(services), this))
{
    setObjectName(QStringLiteral("castLibrarySheet"));
    setFixedSize(kSize);
    // build() has to come before the connections and retranslate(), since sync() dereferences the
    // labels, spinner and buttons made there.
    build();
    connect(m_state, &CastLibraryState::changed, this, &CastLibrarySheet::sync);
    connect(m_state, &CastLibraryState::dismissRequested, this, &CastLibrarySheet::dismissRequested);
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &CastLibrarySheet::retranslate);
    // Fills in the texts that build() left blank and, through sync(), applies the state's initial
    // values before the sheet is shown.
    retranslate();
}

void CastLibrarySheet::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto *header = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("castLibraryTitle"));
    m_title->setFont(uiFont(17, QFont::DemiBold));
    m_close = new TessaryButton(ButtonKind::secondary, this);
    m_close->setObjectName(QStringLiteral("castLibraryClose"));
    // The close button emits the sheet's own signal directly, without asking the state. sync()
    // guards this path by disabling the button while the state is not idle.
    connect(m_close, &QPushButton::clicked, this, &CastLibrarySheet::dismissRequested);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_close);
    layout->addLayout(header);

    auto *spinner = new SpinnerView([] { return secondaryColor(Appearance::instance().colorScheme()); }, 1, this);
    spinner->setObjectName(QStringLiteral("castLibrarySpinner"));
    spinner->setFixedSize(20, 20);
    m_spinner = spinner;
    layout->addWidget(m_spinner);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("castLibraryMessage"));
    m_message->setFont(uiFont(11));
    m_message->setWordWrap(true);
    // Plain text keeps a message containing markup characters from being rendered as rich text.
    m_message->setTextFormat(Qt::PlainText);
    setTextColor(m_message, namedColor(NamedColor::appCoral));
    layout->addWidget(m_message);

    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("castLibraryEmpty"));
    m_empty->setFont(uiFont(13));
    m_empty->setWordWrap(true);
    setTextColor(m_empty, secondaryColor(Appearance::instance().colorScheme()));
    layout->addWidget(m_empty);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("castLibraryList"));
    scrollWithContent(*m_scroll);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(m_scroll);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(12);
    // The trailing stretch keeps a short list packed at the top. It must remain the last item,
    // because rebuildRows() inserts cards in front of it.
    m_list->addStretch(1);
    m_scroll->setWidget(content);
    // The rows lie on the sheet's own ground (setWidget makes the content fill its background).
    content->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);
}

// Works before or after the rows exist: present pictures get the pipeline here, and later ones
// take it from m_pipeline in rebuildRows().
void CastLibrarySheet::setPipeline(ImagePipeline *pipeline)
{
    m_pipeline = pipeline;
    for (const Row &row : m_rows)
        row.picture->setPipeline(pipeline);
}

// Throws away the old cards and makes one per character, in the state's order. Deleting a card
// also deletes its child labels, picture and button, so pointers handed out earlier by
// importButton(), nameLabel(), filmLabel() or picture() dangle afterwards.
void CastLibrarySheet::rebuildRows()
{
    for (const Row &row : m_rows) {
        m_list->removeWidget(row.card);
        delete row.card;
    }
    m_rows.clear();
    const JSONValue::Array &characters = m_state->characters();
    for (qsizetype place = 0; place < qsizetype(characters.size()); ++place) {
        // Taken by value because the click handler below captures it and outlives this loop; a
        // reference could dangle once the state's array changes.
        const JSONValue character = characters.at(place);
        Row row;
        row.card = new RoundedFill([] { return namedColor(NamedColor::appCard); }, 12, m_scroll->widget());
        row.card->setObjectName(QStringLiteral("castLibraryRow.%1").arg(place));
        auto *line = new QHBoxLayout(row.card);
        line->setContentsMargins(12, 12, 12, 12);
        line->setSpacing(12);
        row.picture = new CastPortrait(56, row.card);
        row.picture->setFixedSize(56, 56);
        if (m_pipeline)
            row.picture->setPipeline(m_pipeline);
        row.picture->setURL(cast::libraryPicture(character));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        row.name = new QLabel(cast::libraryText(character, "name"), row.card);
        row.name->setFont(uiFont(13, QFont::DemiBold));
        row.name->setTextFormat(Qt::PlainText);
        row.film = new QLabel(cast::libraryText(character, "film"), row.card);
        row.film->setFont(uiFont(11));
        row.film->setTextFormat(Qt::PlainText);
        setTextColor(row.film, secondaryColor(Appearance::instance().colorScheme()));
        texts->addWidget(row.name);
        texts->addWidget(row.film);
        auto *import = new TessaryButton(ButtonKind::secondary, row.card);
        import->setLabelSize(13);
        import->setObjectName(QStringLiteral("castLibraryImport.%1").arg(place));
        row.import = import;
        // The guarded pointer becomes null when the state is destroyed, which turns a late click
        // into a no-op.
        const QPointer<CastLibraryState> state(m_state);
        connect(row.import, &QPushButton::clicked, this, [state, character] {
            if (state)
                state->importCharacter(character);
        });
        line->addWidget(row.picture);
        line->addLayout(texts, 1);
        line->addWidget(row.import);
        // Inserts just before the stretch. With only the stretch present count() is 1, so the
        // first card goes to index 0; the next sees 2 and goes to index 1.
        m_list->insertWidget(m_list->count() - 1, row.card);
        m_rows.push_back(row);
    }
    // Remembers the count these cards were built for, which sync() compares with the current one.
    m_shownCharacters = qsizetype(characters.size());
}

void CastLibrarySheet::sync()
{
    // After this check there are as many rows as characters, so the indexing in the loop below
    // stays in range.
    if (m_shownCharacters != qsizetype(m_state->characters().size()))
        rebuildRows();
    m_spinner->setVisible(m_state->loading());
    const std::optional<QString> message = m_state->message();
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
    // The hint waits for loading to end, so an unfinished load is not presented as an empty
    // library.
    m_empty->setVisible(!m_state->loading() && m_state->characters().empty());
    m_close->setEnabled(m_state->idle());
    const JSONValue::Array &characters = m_state->characters();
    for (qsizetype place = 0; place < qsizetype(m_rows.size()); ++place) {
        const JSONValue &character = characters.at(place);
        QPushButton *import = m_rows.at(size_t(place)).import;
        import->setText(localText(m_state->resumes(character) ? "Resume checking" : "Use · free"));
        import->setEnabled(m_state->canImport(character));
    }
}

// Sets only the texts that do not depend on state. Import labels do depend on it, so the closing
// sync() translates those.
void CastLibrarySheet::retranslate()
{
    m_title->setText(localText("Characters from your films"));
    m_close->setText(localText("Close"));
    m_empty->setText(localText("No characters from other films are available."));
    sync();
}

// Gives nullptr for a row out of range: if rowCount() is 2, rows 0 and 1 yield a button while -1
// and 2 do not. The other row accessors follow the same rule.
QPushButton *CastLibrarySheet::importButton(qsizetype row) const
{
    return row >= 0 && row < rowCount() ? m_rows.at(size_t(row)).import : nullptr;
}

QLabel *CastLibrarySheet::nameLabel(qsizetype row) const
{
    return row >= 0 && row < rowCount() ? m_rows.at(size_t(row)).name : nullptr;
}

QLabel *CastLibrarySheet::filmLabel(qsizetype row) const
{
    return row >= 0 && row < rowCount() ? m_rows.at(size_t(row)).film : nullptr;
}

CastPortrait *CastLibrarySheet::picture(qsizetype row) const
{
    return row >= 0 && row < rowCount() ? m_rows.at(size_t(row)).picture : nullptr;
}

// Paints the ground that shows between the cards, as the scroll content and viewport do not fill
// their own backgrounds.
void CastLibrarySheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), namedColor(NamedColor::appPanel));
}

void CastLibrarySheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The library is read once, when the sheet first comes on screen.
    if (event->spontaneous() || m_loadStarted)
        return;
    // Set before load() so that another show event arriving during the call cannot start a second
    // load. Spontaneous events, such as the window being restored by the system, never get this
    // far.
    m_loadStarted = true;
    m_state->load();
}

} // namespace tessary
