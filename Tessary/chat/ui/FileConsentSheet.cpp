/*
 * Brings the question waiting in ChatFileAccess on screen and carries the pressed button's
 * decision back to it. A binding tied to the screen listens to consentChanged and to the screen's
 * show and hide events, and sync() opens or takes down the sheet to match. The sheet's buttons
 * answer ChatFileAccess directly, and a refusal is the fallback when the sheet or screen goes
 * without an answer. A separate coroutine asks the second question about wide folders.
 */
#include "Tessary/chat/ui/FileConsentSheet.h"

#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/ui/AllowEverythingButton.h"

#include "Tessary/ui/TessaryButton.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tessary::GeneralChat {

namespace {

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

} // namespace

FileConsentSheet::FileConsentSheet(ChatFileAccess *files, QWidget *parent)
    : ConsentQuestionSheet(QStringLiteral("FileConsentSheet"), QStringLiteral("fileConsent"), kWidth, parent)
    , m_files(files)
{
    // Makes the handler for one decision. It holds its own QPointer copy, so a click after the
    // ChatFileAccess is gone does nothing.
    const auto answer = [this](FileDecision decision) {
        return [files = m_files, decision] {
            if (files)
                files->answer(decision);
        };
    };
    m_always = new TessaryButton(ButtonKind::secondary, this);
    m_always->setObjectName(QStringLiteral("fileConsent.always"));
    addAnswer(m_always);
    setEverythingButton(new AllowEverythingButton(true, answer(FileDecision::everything), this));
    connect(denyButton(), &QPushButton::clicked, this, answer(FileDecision::deny));
    connect(onceButton(), &QPushButton::clicked, this, answer(FileDecision::once));
    connect(m_always, &QPushButton::clicked, this, answer(FileDecision::always));

    if (m_files)
        connect(m_files, &ChatFileAccess::consentChanged, this, &FileConsentSheet::retranslate);
    start();
}

void FileConsentSheet::retranslate()
{
    // The question on screen stays until the sheet closes: an answered one keeps its words meanwhile.
    if (m_files && m_files->consent()) {
        titleLabel()->setText(fileConsentTitle(*m_files->consent()));
        detailLabel()->setText(fileConsentDetail(*m_files->consent()));
    }
    m_always->setText(text("Always allow for this folder"));
    finishRetranslate();
}

FileConsentBinding *FileConsentBinding::bind(QWidget *screen, ChatFileAccess *files)
{
    return new FileConsentBinding(screen, files);
}

FileConsentBinding::FileConsentBinding(QWidget *screen, ChatFileAccess *files)
    : QObject(screen)
    , m_screen(screen)
    , m_files(files)
{
    screen->installEventFilter(this);
    if (m_files)
        connect(m_files, &ChatFileAccess::consentChanged, this, &FileConsentBinding::sync);
    // A question may already be waiting when the binding is made, and no signal would announce it
    // again.
    sync();
}

FileConsentBinding::~FileConsentBinding()
{
    // The screen goes away: nobody is left to answer.
    if (m_files)
        m_files->denyWaitingQuestion();
    // The sheet is made over the screen's window and is not a child of this binding, so it is
    // deleted here; the QPointer is null if it went earlier.
    if (m_sheet)
        delete m_sheet.data();
}

bool FileConsentBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_screen) {
        if (event->type() == QEvent::Hide && m_files)
            m_files->denyWaitingQuestion();
        else if (event->type() == QEvent::Show)
            sync();
    }
    return QObject::eventFilter(watched, event);
}

void FileConsentBinding::sync()
{
    // A question that arrives while the screen is hidden opens nothing here; the Show event runs
    // this check again.
    const bool asking = m_files && m_files->consent() && m_screen->isVisible();
    if (asking && !m_sheet) {
        m_sheet = new SheetDialog(m_screen->window(), new FileConsentSheet(m_files));
        connect(m_sheet, &QDialog::finished, this, [this] {
            m_sheet.clear();
            // Closed some other way than through its buttons (the window manager): refused.
            if (m_files)
                m_files->denyWaitingQuestion();
        });
        m_sheet->open();
    } else if (!asking && m_sheet) {
        // The order matters: the finished handler refuses the waiting question, so it is
        // disconnected before reject() emits finished. Taking down a sheet that is no longer
        // needed thus does not count as a refusal.
        SheetDialog *sheet = m_sheet;
        m_sheet.clear();
        sheet->disconnect(this);
        sheet->reject();
    }
}

QCoro::Task<bool> askToGiveWideFolder(QString message)
{
    QWidget *window = QApplication::activeWindow();
    if (window && !window->isVisible())
        window = nullptr;
    QPointer<QMessageBox> question = new QMessageBox(window);
    question->setObjectName(QStringLiteral("wideFolderQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    question->setIcon(QMessageBox::Warning);
    question->setWindowTitle(text("Give access"));
    question->setText(message);
    QPushButton *give = question->addButton(text("Give access"), QMessageBox::AcceptRole);
    QPushButton *cancel = question->addButton(text("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so Return and Escape each decline unless
    // the focus was moved to the other button.
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    // Both handlers below complete a copy of this one. On a normal close finished comes first with
    // the real answer, and destroyed follows with false once WA_DeleteOnClose deletes the box.
    Completion<bool> answered;
    QObject::connect(question, &QDialog::finished, question, [answered, question, give]() mutable {
        answered.complete(question && question->clickedButton() == give);
    });
    // Gone without an answer (its window closed): no.
    QObject::connect(question, &QObject::destroyed, [answered]() mutable { answered.complete(false); });
    question->open();
    co_return co_await answered.take();
}

} // namespace tessary::GeneralChat
