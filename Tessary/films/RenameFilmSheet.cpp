/*
 * Builds the title field and buttons around one FilmRenaming, which does the actual work. Save and
 * Return both go through save(); the renaming's `changed` signal then brings refresh() to show the
 * error, the busy sign and whether Save is on. The sheet never closes itself: Cancel and a
 * finished rename only emit `closeRequested`, and whoever listens closes it. Texts and colours are
 * set in retranslate(), which ends in refresh(). The renaming is held by a QPointer and may go
 * away first, so it is tested before each use.
 */
#include "Tessary/films/RenameFilmSheet.h"

#include "Tessary/films/FilmRenaming.h"
#include "Tessary/films/FilmRows.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The key is the English text itself, so a sheet whose renaming or model is gone still shows
// readable words.
QString localizedText(const FilmRenaming *renaming, const char *key)
{
    const QString english = QString::fromUtf8(key);
    const AppModel *model = renaming ? renaming->model() : nullptr;
    return model ? model->localized(english) : english;
}

} // namespace

RenameFilmSheet::RenameFilmSheet(FilmRenaming *renaming, QWidget *parent)
    : QWidget(parent)
    , m_renaming(renaming)
{
    setObjectName(QStringLiteral("RenameFilmSheet"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("renameFilm.heading"));
    m_heading->setFont(uiFont(20, QFont::DemiBold));
    column->addWidget(m_heading);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("renameFilm.title"));
    m_field->setFont(uiFont(13));
    m_field->setMinimumHeight(30);
    m_field->setClearButtonEnabled(false);
    // Set before `textChanged` is connected: refresh() would otherwise run here, while the error
    // label, busy sign and Save button do not exist yet.
    if (m_renaming)
        m_field->setText(m_renaming->film().project.title);
    column->addWidget(m_field);
    // Focus given to the sheet as a whole lands in the title field.
    setFocusProxy(m_field);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("renameFilm.error"));
    m_error->setFont(uiFont(11));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_cancel = new TessaryButton(ButtonKind::secondary, this);
    m_cancel->setObjectName(QStringLiteral("renameFilm.cancel"));
    m_busy = new FilmBusyIndicator(this);
    m_busy->setObjectName(QStringLiteral("renameFilm.busy"));
    m_save = new TessaryButton(ButtonKind::primary, this);
    m_save->setObjectName(QStringLiteral("renameFilm.save"));
    // Return belongs to the field (and Escape to the sheet): the buttons take no key of their own beyond Space.
    m_cancel->setAutoDefault(false);
    m_save->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_busy);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // Linked straight to the signal, without a word to the renaming, so a rename under way is not
    // stopped from here.
    connect(m_cancel, &QPushButton::clicked, this, &RenameFilmSheet::closeRequested);
    connect(m_save, &QPushButton::clicked, this, &RenameFilmSheet::save);
    connect(m_field, &QLineEdit::returnPressed, this, &RenameFilmSheet::save);
    // Each edit asks canSave() again, which turns Save on or off as the person types.
    connect(m_field, &QLineEdit::textChanged, this, &RenameFilmSheet::refresh);
    if (m_renaming) {
        connect(m_renaming, &FilmRenaming::changed, this, &RenameFilmSheet::refresh);
        connect(m_renaming, &FilmRenaming::renamed, this, &RenameFilmSheet::closeRequested);
    }
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &RenameFilmSheet::retranslate);
    // The labels and buttons were made without text; this first call fills them in and, through
    // refresh(), sets the starting state of Save, the error and the busy sign.
    retranslate();
}

RenameFilmSheet::~RenameFilmSheet()
{
    // The QPointer is null when the renaming was destroyed before the sheet; there is then nothing
    // to let go.
    if (m_renaming)
        m_renaming->release();
}

FilmRenaming *RenameFilmSheet::renaming() const
{
    return m_renaming;
}

void RenameFilmSheet::save()
{
    // The renaming checks the title and its own state again: a start it cannot take changes nothing.
    if (m_renaming && m_renaming->canSave(m_field->text()))
        m_renaming->start(m_field->text());
}

void RenameFilmSheet::refresh()
{
    const bool busy = m_renaming && m_renaming->busy();
    const std::optional<QString> error = m_renaming ? m_renaming->error() : std::nullopt;
    m_error->setText(error.value_or(QString()));
    // An earlier failure is hidden while a new attempt runs, so the error and the busy sign are
    // not shown together.
    m_error->setVisible(error.has_value() && !busy);
    m_busy->setVisible(busy);
    m_save->setEnabled(m_renaming && m_renaming->canSave(m_field->text()));
}

// Runs at construction and on each change of language or colour scheme. It leaves the field's text
// alone, so a title half typed survives the change.
void RenameFilmSheet::retranslate()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QString title = localizedText(m_renaming, "Rename the film");
    setWindowTitle(title);
    m_heading->setText(title);
    // The colour is written into the style sheet as fixed text, so it does not follow the scheme
    // by itself and has to be set again here.
    m_heading->setStyleSheet(QStringLiteral("color: %1;").arg(primaryColor(scheme).name(QColor::HexArgb)));
    m_field->setPlaceholderText(localizedText(m_renaming, "Title"));
    m_field->setAccessibleName(localizedText(m_renaming, "Title"));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(namedColor(NamedColor::appCoral, scheme).name(QColor::HexArgb)));
    m_cancel->setText(localizedText(m_renaming, "Cancel"));
    m_save->setText(localizedText(m_renaming, "Save"));
    refresh();
}

void RenameFilmSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done on showing instead of in the constructor, so a sheet shown again also starts in the
    // field, with the whole title selected and typing replacing it.
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->selectAll();
}

void RenameFilmSheet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace tessary
