/*
 * Shows a list of video shots as editable rows, with an add button and the total length beneath
 * them. A change by the person goes from a row's signal to edit, which works on a copy of the
 * draft's shots and hands the whole draft back to the model. The other way, showShots puts a given
 * list on screen and rebuilds the rows only when the shots themselves differ. It fills fields with
 * their signals blocked, so showing a draft does not write to it.
 */
#include "Tessary/create/screen/CreateControls.h"

#include "Tessary/create/screen/CreateControlsParts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DraftEdit.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

using namespace createcontrols;

// --- VideoShotsEditor

VideoShotsEditor::VideoShotsEditor(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 0);
    column->setSpacing(8);
    // The rows have a layout of their own, so rebuildRows can empty it to the last item without
    // touching the footer.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    column->addLayout(m_rows);
    auto *footer = new QHBoxLayout;
    footer->setSpacing(10);
    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("VideoShotsEditor.add"));
    m_add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_add->setAutoRaise(true);
    m_add->setFont(uiFont(12, QFont::DemiBold));
    m_add->setIcon(symbolIcon(QStringLiteral("plus"), namedColor(NamedColor::appAccent)));
    m_add->setText(model.localized(QStringLiteral("Add shot")));
    setInk(m_add, namedColor(NamedColor::appAccent));
    connect(m_add, &QToolButton::clicked, this, [this] {
        // Read at the press, not when the button is built: showShots may have brought another
        // maximum since.
        const qint64 maximum = m_maximum;
        edit([maximum](std::vector<VideoShot> shots) { return addShot(std::move(shots), maximum); });
    });
    footer->addWidget(m_add);
    footer->addStretch(1);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("VideoShotsEditor.total"));
    m_total->setFont(monospaceFont(11));
    footer->addWidget(m_total);
    column->addLayout(footer);
}

// The one way from the controls to the draft. The change gets a copy of the shots and returns the
// new list, so each handler only says what differs.
void VideoShotsEditor::edit(const std::function<std::vector<VideoShot>(std::vector<VideoShot>)> &change)
{
    if (!m_model)
        return;
    GenerationDraft draft = m_model->draft();
    std::vector<VideoShot> shots = change(draft.videoShots);
    // A change that leaves the list equal stops here, so the model is not given a draft that says
    // the same.
    if (shots == draft.videoShots)
        return;
    draft.videoShots = std::move(shots);
    m_model->setDraft(std::move(draft));
}

// Brings the rows in line with the shots. The order matters: rows are rebuilt first when needed,
// so that the fields collected afterwards match the shots index by index.
void VideoShotsEditor::showShots(const std::vector<VideoShot> &shots, qint64 maximum)
{
    m_maximum = maximum;
    std::vector<QUuid> ids;
    for (const VideoShot &shot : shots)
        ids.push_back(shot.id);
    // Compared by id and order, not by content: typing in a prompt keeps the ids, so the row and
    // its focus survive. Adding, removing or reordering shots rebuilds every row.
    if (ids != m_shown)
        rebuildRows(shots);
    // Fields being typed in keep their text; the seconds follow the draft.
    const QList<QLineEdit *> prompts = promptFields();
    const QList<QSpinBox *> seconds = secondsFields();
    for (std::size_t index = 0; index < shots.size() && int(index) < prompts.size(); ++index) {
        // setText moves the cursor to the end, so a field that already has the right words is left
        // alone.
        if (prompts[int(index)]->text() != shots[index].prompt) {
            const QSignalBlocker quiet(prompts[int(index)]);
            prompts[int(index)]->setText(shots[index].prompt);
        }
        // A length outside the spin box's range is shown clamped. With signals on, that clamped
        // number would go through edit into the draft.
        const QSignalBlocker blocker(seconds[int(index)]);
        seconds[int(index)]->setValue(int(shots[index].seconds));
    }
    // With two shots left the remove buttons are disabled, so they cannot take the list below two.
    for (QToolButton *remove : removeButtons())
        remove->setEnabled(shots.size() >= 3);
    m_add->setVisible(showsAddShot(shots, maximum));
    m_add->setEnabled(canAddShot(shots, maximum));
    const qint64 total = shotsTotal(shots);
    QString format = m_model ? m_model->localized(QStringLiteral("%lld of %lld s")) : QStringLiteral("%lld of %lld s");
    // Each pass fills the first placeholder still there: a total of 12 gives "12 of %lld s", then
    // the limit takes the second. A translation must therefore keep the total before the limit; a
    // missing placeholder is skipped.
    for (const qint64 number : {total, kShotsTotalLimit}) {
        if (const qsizetype at = format.indexOf(QLatin1String("%lld")); at >= 0)
            format.replace(at, 4, QString::number(number));
    }
    m_total->setText(format);
    // A total exactly at the limit keeps the quiet color; only more than the limit turns it coral.
    setInk(m_total, total > kShotsTotalLimit ? namedColor(NamedColor::appCoral) : secondaryColor(colorSchemeOf(this)));
}

void VideoShotsEditor::rebuildRows(const std::vector<VideoShot> &shots)
{
    // takeAt hands over the layout item but not its widget, so the two are disposed of separately.
    // deleteLater keeps a row alive until control is back in the event loop, since the rebuild may
    // have begun in a signal from one of that row's own controls.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_shown.clear();
    const QString placeholder = m_model ? m_model->localized(QStringLiteral("Shot %lld: what happens"))
                                        : QStringLiteral("Shot %lld: what happens");
    for (std::size_t index = 0; index < shots.size(); ++index) {
        // The handlers below hold the id rather than the index, so they name the same shot
        // whatever its place in the draft.
        const QUuid id = shots[index].id;
        m_shown.push_back(id);
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("VideoShotsEditor.row.%1").arg(index));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        QLabel *number = smallLabel(11, row, QFont::DemiBold);
        number->setFont(monospaceFont(11, QFont::DemiBold));
        number->setFixedWidth(16);
        number->setText(QString::number(index + 1));
        setInk(number, secondaryColor(colorSchemeOf(this)));
        line->addWidget(number);
        auto *prompt = new QLineEdit(row);
        prompt->setFont(uiFont(14));
        // withSeconds puts any number in place of %lld; here it is the row's number, so index 0
        // reads "Shot 1: what happens".
        prompt->setPlaceholderText(withSeconds(placeholder, qint64(index) + 1));
        // Each row's controls are named after its shot.
        const QString shot = m_model ? m_model->localized(QStringLiteral("Shot %1")).arg(index + 1) : QString::number(index + 1);
        prompt->setAccessibleName(shot);
        // Set before textChanged is connected, as the seconds are below, so building a row makes
        // no edit.
        prompt->setText(shots[index].prompt);
        connect(prompt, &QLineEdit::textChanged, this, [this, id](const QString &text) {
            edit([&](std::vector<VideoShot> all) { return setShotPrompt(std::move(all), id, text); });
        });
        line->addWidget(prompt, 1);
        auto *seconds = new QSpinBox(row);
        // The range comes before the value, which would otherwise be held to the spin box's
        // default of 0 to 99.
        seconds->setRange(int(kShotMinimumSeconds), int(kShotMaximumSeconds));
        seconds->setSuffix(QStringLiteral(" s"));
        seconds->setFont(monospaceFont(12));
        seconds->setValue(int(shots[index].seconds));
        seconds->setAccessibleName(m_model ? m_model->localized(QStringLiteral("Length of %1")).arg(shot) : shot);
        connect(seconds, &QSpinBox::valueChanged, this, [this, id](int value) {
            edit([&](std::vector<VideoShot> all) { return setShotSeconds(std::move(all), id, value); });
        });
        line->addWidget(seconds);
        auto *remove = new QToolButton(row);
        remove->setAutoRaise(true);
        remove->setIcon(symbolIcon(QStringLiteral("xmark"), secondaryColor(colorSchemeOf(this))));
        remove->setToolTip(m_model ? m_model->localized(QStringLiteral("Remove the shot")) : QString());
        remove->setAccessibleName(m_model ? m_model->localized(QStringLiteral("Remove %1")).arg(shot) : shot);
        connect(remove, &QToolButton::clicked, this, [this, id] {
            edit([&](std::vector<VideoShot> all) { return removeShot(std::move(all), id); });
        });
        line->addWidget(remove);
        m_rows->addWidget(row);
    }
}

// Walks the layout rather than this widget's children, because rows waiting for deleteLater are
// still children but no longer in the layout. The result is in shot order.
QList<QLineEdit *> VideoShotsEditor::promptFields() const
{
    QList<QLineEdit *> fields;
    for (int index = 0; index < m_rows->count(); ++index) {
        // The spin box has a line edit inside it too. findChild prefers the most direct match, so
        // the prompt must stay a direct child of the row to be the one found.
        if (QWidget *row = m_rows->itemAt(index)->widget())
            fields.append(row->findChild<QLineEdit *>());
    }
    return fields;
}

QList<QSpinBox *> VideoShotsEditor::secondsFields() const
{
    QList<QSpinBox *> fields;
    for (int index = 0; index < m_rows->count(); ++index) {
        if (QWidget *row = m_rows->itemAt(index)->widget())
            fields.append(row->findChild<QSpinBox *>());
    }
    return fields;
}

// Relies on the remove button being the row's own tool button; a second one beside it would make
// the search ambiguous.
QList<QToolButton *> VideoShotsEditor::removeButtons() const
{
    QList<QToolButton *> buttons;
    for (int index = 0; index < m_rows->count(); ++index) {
        if (QWidget *row = m_rows->itemAt(index)->widget())
            buttons.append(row->findChild<QToolButton *>());
    }
    return buttons;
}

} // namespace tessary
