/*
 * Draws the frame that editing sheets share and runs the one asynchronous operation behind each of
 * them. A press on the primary button reaches save(), which asks the subclass for an operation,
 * marks the sheet as saving and hands the operation to start(). The answer comes back as
 * finished(), which ends the saving state and, on success, asks the dialog to close through the
 * same signal as Cancel. The operation object lives apart from the sheet, so it can still be
 * running when a sheet opens or goes away.
 */
#include "Tessary/storyboard/ui/sheets/EditingSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessary {

// --- SheetOperation

SheetOperation::SheetOperation(QObject *owner)
    : QObject(owner)
{
}

bool SheetOperation::start(Operation operation)
{
    if (m_running || !operation)
        return false;
    // Set before the signal and the run, so a slot of runningChanged() that calls start() again is
    // refused.
    m_running = true;
    Q_EMIT runningChanged(true);
    run(std::move(operation));
    return true;
}

// Takes the operation by value so that the callable and what it captures live in this coroutine's
// frame until the awaited task ends.
QCoro::Task<> SheetOperation::run(Operation operation)
{
    // The owner may destroy this object while the task is suspended; after the await no member is
    // touched until this pointer has been checked.
    QPointer<SheetOperation> self(this);
    bool succeeded = false;
    try {
        succeeded = co_await operation();
    } catch (...) {
        // The operations report their own failures; one that throws anyway failed.
        succeeded = false;
    }
    if (!self)
        co_return;
    // Cleared before the signals, so a slot of finished() can start the next operation at once.
    m_running = false;
    Q_EMIT runningChanged(false);
    Q_EMIT finished(succeeded);
}

// --- EditingSheet

namespace {

class Divider final : public QWidget {
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The platform's separator (the primary colour at about 16 %) at 32 % opacity.
        painter.fillRect(rect(), withOpacity(primaryColor(Appearance::instance().colorScheme()), 0.16 * 0.32));
    }
};

// The palette keeps the colour it was given, so the constructor has this run again at each change
// of colour scheme.
void paintBackground(QWidget *widget)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, namedColor(NamedColor::appBackground));
    widget->setPalette(palette);
}

} // namespace

EditingSheet::EditingSheet(QSize size, const QString &title, const QString &subtitle, const QString &primaryTitle,
    SheetOperation *operation, QWidget *parent)
    : QWidget(parent)
    , m_operation(operation)
{
    setFixedSize(size);
    paintBackground(this);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] { paintBackground(this); });

    m_root = new QHBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_root->addLayout(column, 1);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(22, 22, 22, 22);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = new QLabel(this);
    m_title->setFont(uiFont(22, QFont::DemiBold));
    m_subtitle = new QLabel(this);
    m_subtitle->setFont(uiFont(10));
    m_subtitle->setWordWrap(true);
    QPalette secondary = m_subtitle->palette();
    secondary.setColor(QPalette::WindowText, secondaryColor(Appearance::instance().colorScheme()));
    m_subtitle->setPalette(secondary);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    auto *close = new TessaryButton(ButtonKind::quiet, this);
    close->setIcon(symbolIcon(QStringLiteral("xmark")));
    close->setAccessibleName(AppLanguage::localized(QStringLiteral("Close")));
    close->setToolTip(close->accessibleName());
    m_close = close;
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(new Divider(this));

    m_scroll = makeVerticalScrollArea(this);
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(22, 18, 22, 18);
    m_body->setSpacing(18);
    m_scroll->setWidget(body);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    column->addWidget(new Divider(this));

    auto *footer = new QHBoxLayout;
    m_footer = footer;
    footer->setContentsMargins(18, 18, 18, 18);
    m_cancel = new TessaryButton(ButtonKind::quiet, AppLanguage::localized(QStringLiteral("Cancel")), this);
    footer->addWidget(m_cancel);
    footer->addStretch(1);
    m_primary = new TessaryButton(ButtonKind::primary, AppLanguage::localized(primaryTitle), this);
    auto *inside = new QHBoxLayout(m_primary);
    inside->setContentsMargins(12, 0, 0, 0);
    m_spinner = new SheetSpinner(SheetSpinner::Size::small, m_primary);
    m_spinner->setTint(QColor(Qt::white));
    m_spinner->hide();
    inside->addWidget(m_spinner, 0, Qt::AlignVCenter);
    inside->addStretch(1);
    footer->addWidget(m_primary);
    column->addLayout(footer);

    setTitle(title);
    setSubtitle(subtitle);
    connect(close, &QAbstractButton::clicked, this, &EditingSheet::closeRequested);
    connect(m_cancel, &QAbstractButton::clicked, this, &EditingSheet::closeRequested);
    connect(m_primary, &QAbstractButton::clicked, this, &EditingSheet::save);
    if (m_operation) {
        // A sheet opened while its operation still runs (closed and opened again) shows it running.
        setSaving(m_operation->isRunning());
        // The sheet is the context object, so the connection ends with it and a later answer does
        // not call into a destroyed sheet. A sheet opened during a run also closes on that run's
        // success, though it did not start it.
        connect(m_operation, &SheetOperation::finished, this, [this](bool succeeded) {
            setSaving(false);
            if (succeeded)
                Q_EMIT closeRequested();
        });
    }
    refreshPrimary();
}

void EditingSheet::setLeadingPane(QWidget *pane, int width)
{
    pane->setParent(this);
    pane->setFixedWidth(width);
    auto *divider = new Divider(this);
    // The Divider constructor fixed the height at 1; both limits are released here so that the
    // line stretches with the sheet, and the width is fixed instead.
    divider->setMinimumHeight(0);
    divider->setMaximumHeight(QWIDGETSIZE_MAX);
    divider->setFixedWidth(1);
    // Both go in at index 0, the divider first, which gives pane, divider, column.
    m_root->insertWidget(0, divider);
    m_root->insertWidget(0, pane);
}

void EditingSheet::setFooterLeading(QWidget *widget)
{
    widget->setParent(this);
    // The leading widget, the room, then Cancel beside the primary button.
    m_footer->removeWidget(m_cancel);
    m_footer->insertWidget(0, widget);
    m_footer->insertWidget(m_footer->indexOf(m_primary), m_cancel);
}

QAbstractButton *EditingSheet::closeButton() const
{
    return static_cast<QAbstractButton *>(m_close);
}

void EditingSheet::setTitle(const QString &title)
{
    m_title->setText(title);
    setWindowTitle(title);
}

void EditingSheet::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void EditingSheet::setCanSave(bool canSave)
{
    m_canSave = canSave;
    refreshPrimary();
}

SheetDialog *EditingSheet::present(QWidget *window)
{
    auto *dialog = new SheetDialog(window, this);
    // A successful save ends in reject() too, so the dialog's result does not tell it from Cancel.
    connect(this, &EditingSheet::closeRequested, dialog, &QDialog::reject);
    dialog->open();
    return dialog;
}

void EditingSheet::save()
{
    if (m_saving || !m_canSave || !m_operation)
        return;
    SheetOperation::Operation operation = makeOperation();
    if (!operation)
        return;
    // Must come before start(): a task that never suspends emits finished() inside that call, and
    // setting the state afterwards would leave the sheet saving with nothing running.
    setSaving(true);
    // Refused when a run is already going on the same operation object; the sheet then shows that
    // run as its own until finished() arrives.
    if (!m_operation->start(std::move(operation)))
        setSaving(m_operation->isRunning());
}

void EditingSheet::setSaving(bool saving)
{
    m_saving = saving;
    m_spinner->setVisible(saving);
    refreshPrimary();
}

void EditingSheet::refreshPrimary()
{
    // The form's state and the saving state are kept apart, so setCanSave(true) during a run
    // leaves the button disabled until the run ends.
    m_primary->setEnabled(m_canSave && !m_saving && m_operation);
}

} // namespace tessary
