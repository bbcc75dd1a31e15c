#include "Tessary/chat/ui/FileConsentSheet.h"

#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/ui/QuestionKeys.h"
#include "Tessary/ui/AllowEverythingButton.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary::GeneralChat {

namespace {

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

void setForeground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QLabel *plainLabel(const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // What the model asked for is shown as it is: never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

} // namespace

FileConsentSheet::FileConsentSheet(ChatFileAccess *files, QWidget *parent)
    : QWidget(parent)
    , m_files(files)
{
    setObjectName(QStringLiteral("FileConsentSheet"));
    setFixedWidth(kWidth);
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(12);

    m_title = plainLabel(uiFont(20, QFont::DemiBold), this);
    m_title->setObjectName(QStringLiteral("fileConsent.title"));
    column->addWidget(m_title);
    m_detail = plainLabel(uiFont(12), this);
    m_detail->setObjectName(QStringLiteral("fileConsent.detail"));
    column->addWidget(m_detail);

    const auto answer = [this](FileDecision decision) {
        return [files = m_files, decision] {
            if (files)
                files->answer(decision);
        };
    };
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_deny = new TessaryButton(ButtonKind::secondary, this);
    m_deny->setObjectName(QStringLiteral("fileConsent.deny"));
    m_once = new TessaryButton(ButtonKind::primary, this);
    m_once->setObjectName(QStringLiteral("fileConsent.once"));
    m_once->setFont(uiFont(13, QFont::Medium));
    m_always = new TessaryButton(ButtonKind::secondary, this);
    m_always->setObjectName(QStringLiteral("fileConsent.always"));
    m_everything = new AllowEverythingButton(true, answer(FileDecision::everything), this);
    // Return and Escape are the sheet's own (Allow once, Don't allow), whichever button holds the focus.
    for (TessaryButton *button : {m_deny, m_once, m_always})
        button->setAutoDefault(false);
    connect(m_deny, &QPushButton::clicked, this, answer(FileDecision::deny));
    connect(m_once, &QPushButton::clicked, this, answer(FileDecision::once));
    connect(m_always, &QPushButton::clicked, this, answer(FileDecision::always));
    buttons->addWidget(m_deny, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(m_once, 0, Qt::AlignVCenter);
    buttons->addWidget(m_always, 0, Qt::AlignVCenter);
    buttons->addWidget(m_everything, 0, Qt::AlignVCenter);
    column->addLayout(buttons);

    if (m_files)
        connect(m_files, &ChatFileAccess::consentChanged, this, &FileConsentSheet::retranslate);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &FileConsentSheet::applyColors);
    applyColors();
    retranslate();
}

void FileConsentSheet::retranslate()
{
    // The question on screen stays until the sheet closes: an answered one keeps its words meanwhile.
    if (m_files && m_files->consent()) {
        m_title->setText(fileConsentTitle(*m_files->consent()));
        m_detail->setText(fileConsentDetail(*m_files->consent()));
    }
    setWindowTitle(m_title->text());
    m_deny->setText(text("Don't allow"));
    m_once->setText(text("Allow once"));
    m_always->setText(text("Always allow for this folder"));
    updateGeometry();
}

void FileConsentSheet::applyColors()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    setForeground(m_title, primaryColor(scheme));
    setForeground(m_detail, secondaryColor(scheme));
}

void FileConsentSheet::keyPressEvent(QKeyEvent *event)
{
    if (!answerQuestionKey(event, m_once, m_deny))
        QWidget::keyPressEvent(event);
}

void FileConsentSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void FileConsentSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_once->setFocus(Qt::OtherFocusReason);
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
    sync();
}

FileConsentBinding::~FileConsentBinding()
{
    // The screen goes away: nobody is left to answer.
    if (m_files)
        m_files->denyWaitingQuestion();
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
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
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
