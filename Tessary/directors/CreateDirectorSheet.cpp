/*
 * Builds the sheet for creating a director and ties its widgets to a CreateDirectorFlow, which
 * holds the state. Edits go to the flow through its setters, the flow answers with changed, and
 * refresh() then sets visibility and enabling from it. The create button runs the flow's create()
 * in a task slot, and a confirmed result closes the sheet as accepted. While a request runs,
 * reject() and closeEvent() refuse to close, but a change of account closes the sheet regardless.
 */
#include "Tessary/directors/CreateDirectorSheet.h"

#include "Tessary/ui/SentTextField.h"

#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/directors/CreateDirectorFlow.h"
#include "Tessary/directors/DirectorTools.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"

#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tessary {

namespace {

QString text(const char *english)
{
    return mcp::clientText(english);
}

// A point size of 0 keeps the widget's default size, since a font size has to be positive.
QLabel *label(const QString &content, QWidget *parent, qreal pointSize = 0, bool bold = false)
{
    auto *made = new QLabel(content, parent);
    made->setWordWrap(true);
    QFont font = made->font();
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    font.setBold(bold);
    made->setFont(font);
    return made;
}

} // namespace

CreateDirectorSheet::CreateDirectorSheet(AppModel &model, Defaults &defaults, QWidget *parent)
    : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    setFixedWidth(540);
    m_flow = new CreateDirectorFlow(defaults, accountScopeReader(model), workspaceToolCall(model), this);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(18);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->addWidget(label(text("Create a director"), this, 17, true));
    layout->addWidget(label(text("Give your director a name and describe how they should make films."), this));
    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(text("Name"));
    layout->addWidget(m_name);
    layout->addWidget(label(text("Directing approach"), this, 13, true));
    // What is pasted is held to twice the approach's limit.
    m_manner = new SentTextField(CreateDirectorFlow::kMannerLimit, this);
    m_manner->setFixedHeight(140);
    m_manner->setAccessibleName(text("Directing approach"));
    layout->addWidget(m_manner);
    layout->addWidget(label(text("Creating a director is free. Film generation is charged separately."), this, 10));
    m_error = label(QString(), this, 12);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, namedColor(NamedColor::appCoral));
    m_error->setPalette(errorPalette);
    layout->addWidget(m_error);
    m_warning = label(text("A previous creation request may have succeeded. Close this window and refresh your "
                           "directors before trying again."),
        this, 12);
    layout->addWidget(m_warning);
    m_checked = new QPushButton(text("I checked: the director was not created"), this);
    layout->addWidget(m_checked, 0, Qt::AlignLeft);

    auto *row = new QHBoxLayout();
    m_cancel = new QPushButton(text("Cancel"), this);
    row->addWidget(m_cancel);
    row->addStretch(1);
    m_progress = new QProgressBar(this);
    // Equal minimum and maximum make the bar a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setFixedWidth(60);
    row->addWidget(m_progress);
    m_create = new TessaryButton(ButtonKind::primary, text("Create director"), this);
    row->addWidget(m_create);
    layout->addLayout(row);

    // The flow is the context object here, so the connection ends with it and the lambda cannot
    // run on a deleted flow.
    connect(m_name, &QLineEdit::textChanged, m_flow, [this](const QString &name) { m_flow->setName(name); });
    connect(m_manner, &QPlainTextEdit::textChanged, m_flow, [this] { m_flow->setManner(m_manner->toPlainText()); });
    connect(m_checked, &QPushButton::clicked, m_flow, &CreateDirectorFlow::confirmNotCreated);
    connect(m_cancel, &QPushButton::clicked, this, &CreateDirectorSheet::reject);
    connect(m_create, &QPushButton::clicked, this, &CreateDirectorSheet::startCreation);
    connect(m_flow, &CreateDirectorFlow::changed, this, &CreateDirectorSheet::refresh);

    auto *watch = new AccountScopeWatch(model, this);
    // Calls done() directly because reject() does nothing while a request runs, and the sheet must
    // not stay open for an account that is no longer current. The pending mark belongs to the old
    // scope and is not touched here.
    connect(watch, &AccountScopeWatch::scopeChanged, this, [this, watch] {
        if (watch->scope() != m_flow->scope())
            done(QDialog::Rejected);
    });
    // No signal has come yet, so this first call hides the error, the warning and the progress
    // bar.
    refresh();
}

// Reads the flow and never writes to the two input fields, so an edit that leads here through
// changed cannot set off another edit.
void CreateDirectorSheet::refresh()
{
    m_error->setText(m_flow->error().value_or(QString()));
    m_error->setVisible(m_flow->error().has_value());
    m_warning->setVisible(m_flow->uncertain());
    m_checked->setVisible(m_flow->uncertain());
    m_progress->setVisible(m_flow->busy());
    m_cancel->setEnabled(!m_flow->busy());
    m_create->setEnabled(m_flow->canCreate());
}

void CreateDirectorSheet::startCreation()
{
    // The task captures the flow rather than the sheet, as it needs nothing else from it.
    CreateDirectorFlow *flow = m_flow;
    m_creation.start([flow](CancellationToken) { return flow->create(); },
        [this](bool confirmed) {
            // An unconfirmed creation leaves the sheet open, where refresh() has already shown the
            // error and the warning.
            if (confirmed)
                done(QDialog::Accepted);
        });
}

void CreateDirectorSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Until this call the flow has no scope, so canCreate() is false however the fields are
    // filled. Showing the sheet again reads the scope and the mark anew.
    m_flow->appear();
}

// Cancel and the Escape key both arrive here, so the busy check covers them together.
void CreateDirectorSheet::reject()
{
    if (m_flow->busy())
        return;
    QDialog::reject();
}

void CreateDirectorSheet::closeEvent(QCloseEvent *event)
{
    if (m_flow->busy()) {
        // Ignoring the event keeps the window open when the person uses its close button during a
        // request.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace tessary
