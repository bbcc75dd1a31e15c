#include "Tessary/tools/runs/ThirdPartyToolSheet.h"

#include "Tessary/tools/runs/ToolArgumentCheck.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/mcp/JSONInOrder.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/SchemaShapes.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/FreedMemory.h"
#include "Tessary/platform/IdentifierWords.h"
#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/LocaleFormat.h"
#include "Tessary/tools/runs/ProviderFieldControls.h"
#include "Tessary/tools/runs/ToolArgumentsBox.h"
#include "Tessary/tools/runs/ToolFieldTitle.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/LayoutEmptying.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QAbstractSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QScopeGuard>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace tessary {

namespace {

constexpr int kSheetWidth = 540;
constexpr int kSheetHeight = 560;

QString errorText(const std::exception &error)
{
    if (const auto *client = dynamic_cast<const MCPClientError *>(&error))
        return client->message();
    return QString::fromUtf8(error.what());
}

} // namespace

QString refusedServerRequestText(const QString &method)
{
    QString what;
    if (method == u"roots/list")
        what = QStringLiteral("the folders it may use");
    else if (method == u"sampling/createMessage")
        what = QStringLiteral("an answer from a language model");
    else if (method == u"elicitation/create")
        what = QStringLiteral("more information from you");
    else
        return QStringLiteral("The server asked for “%1”, which this app does not offer; it was told so.").arg(method);
    return QStringLiteral("The server asked for %1 (%2), which this app does not offer; it was told so.").arg(what, method);
}

QString toolProgressText(const MCPClient::Progress &progress)
{
    return progress.text();
}

QString toolResultMediaExtension(const QString &mimeType)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    if (type.isValid() && !type.preferredSuffix().isEmpty())
        return type.preferredSuffix();
    return mimeType.startsWith(QLatin1String("image/")) ? QStringLiteral("png") : QStringLiteral("bin");
}

QWidget *makeToolResultPlayer(const QUrl &url, bool video, QWidget *parent)
{
    TessaryVideoPlayer::Services services = TessaryVideoPlayer::Services::program();
    if (!video) {
        // A sound plays without a picture, and on a desktop without a sound device into a silent sink.
        services.makeEngine = [] { return std::make_unique<QtPlayerEngine>(nullptr, QtPlayerEngine::Content::soundOnly); };
    }
    auto *player = new TessaryVideoPlayer(url, TessaryVideoPlayerStyle::full, false, {}, std::nullopt, parent, std::move(services));
    player->setSound(!video);
    player->setFixedHeight(video ? 240 : 44);
    return player;
}

// --- Written media

ToolResultFiles::ToolResultFiles() = default;
ToolResultFiles::~ToolResultFiles() = default;

QString ToolResultFiles::folder()
{
    if (!m_folder) {
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tessary-result-XXXXXX"));
        // Only its owner reads what a service sent.
        if (m_folder->isValid())
            QFile::setPermissions(m_folder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return m_folder->isValid() ? m_folder->path() : QString();
}

std::optional<QString> ToolResultFiles::newPath(const QString &mimeType)
{
    const QString into = folder();
    if (into.isEmpty())
        return std::nullopt;
    return QDir(into).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.')
        + toolResultMediaExtension(mimeType));
}

bool ToolResultFiles::write(const QByteArray &bytes, const QString &path)
{
    return !keptfiles::replace(path, bytes).has_value();
}

// --- One medium of a result

QImage fittedResultPicture(const QByteArray &bytes)
{
    const std::optional<QImage> decoded = ImagePipeline::decodeScaled(bytes, kResultPictureBox.width());
    if (!decoded || decoded->isNull())
        return {};
    // Fitted into the result column, at most 300 px high, its shape kept (a small picture grows too).
    const QSize fitted = decoded->size().scaled(kResultPictureBox, Qt::KeepAspectRatio);
    const bool growing = fitted.width() > decoded->width();
    return decoded->scaled(fitted, Qt::KeepAspectRatio, growing ? Qt::FastTransformation : Qt::SmoothTransformation);
}

QSize resultPictureSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    QSize size = reader.size();
    if (size.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

QString pixelSizeText(const QSize &size)
{
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

ToolResultMedia::ToolResultMedia(MCPCallResult::Media media, ToolResultFiles &files, std::shared_ptr<FileChooser> chooser,
    QString downloadsFolder, std::function<QString(const char *)> text, QWidget *parent, std::optional<QString> fileName)
    : QWidget(parent)
    , m_media(std::move(media))
    , m_chooser(std::move(chooser))
    , m_downloadsFolder(std::move(downloadsFolder))
    , m_text(std::move(text))
    , m_fileName(std::move(fileName))
{
    setObjectName(QStringLiteral("ToolResultMedia"));
    auto *column = new QVBoxLayout(this);
    m_column = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const bool picture = m_media.mimeType.startsWith(QLatin1String("image/"));
    if (m_fileName) {
        // A file the service sent that is no picture, sound or clip: its name and type, to be saved.
        const QString shownName = m_fileName->isEmpty() ? m_text("File") : *m_fileName;
        QLabel *named = plainWrappedLabel(
            m_media.mimeType.isEmpty() ? shownName : shownName + QStringLiteral(" · ") + m_media.mimeType, 12, this,
            QFont::Medium);
        named->setObjectName(QStringLiteral("ToolResultMedia.file"));
        named->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(named);
    } else if (picture && m_media.data) {
        // Decoded on a worker within the program's picture limits (the bytes come from another service, at any
        // size); the place stays empty until the picture is in, and goes when the bytes are no picture it may show.
        auto *view = new QLabel(this);
        view->setObjectName(QStringLiteral("ToolResultMedia.picture"));
        view->setAccessibleName(m_text("Picture") + QStringLiteral(", ") + m_media.mimeType);
        view->setFixedSize(kResultPictureBox);
        column->addWidget(view, 0, Qt::AlignLeft);
        m_pictureRead = false;
        auto *watcher = new QFutureWatcher<std::pair<QImage, QSize>>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, view, watcher] {
            watcher->deleteLater();
            m_pictureRead = true;
            const auto [shown, own] = watcher->result();
            if (shown.isNull()) {
                view->hide();
            } else {
                view->setFixedSize(shown.size());
                view->setPixmap(QPixmap::fromImage(shown));
                // The picture as the service made it, whatever room it is shown in.
                view->setAccessibleDescription(own.isValid() ? pixelSizeText(own) : QString());
            }
            emit pictureRead();
        });
        watcher->setFuture(QtConcurrent::run([bytes = *m_media.data] {
            return std::pair<QImage, QSize>(fittedResultPicture(bytes), resultPictureSize(bytes));
        }));
    } else if (picture && m_media.url) {
        auto *view = new CachedImageView(900, this);
        view->setObjectName(QStringLiteral("ToolResultMedia.picture"));
        view->setAccessibleName(m_text("Picture") + QStringLiteral(", ") + m_media.mimeType);
        view->setContentMode(ImageContentMode::fit);
        view->setPlaceholderColor(namedColor(NamedColor::appField, Appearance::instance().colorScheme()));
        view->setURL(m_media.url);
        view->setFixedHeight(300);
        column->addWidget(view);
    } else if (!picture) {
        // Bytes are played from a file of their own, written and synced on a worker; the player comes once it is
        // there. A written file wins over the address, which plays when the bytes could not be written.
        const std::optional<QString> path = m_media.data ? files.newPath(m_media.mimeType) : std::nullopt;
        if (path) {
            m_writing = true;
            auto *watcher = new QFutureWatcher<bool>(this);
            connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path = *path] {
                watcher->deleteLater();
                m_writing = false;
                if (watcher->result())
                    m_filePath = path;
                if (m_filePath)
                    addPlayer(QUrl::fromLocalFile(*m_filePath));
                else if (m_media.url)
                    addPlayer(*m_media.url);
                emit fileWritten();
            });
            watcher->setFuture(QtConcurrent::run([bytes = *m_media.data, path = *path] { return ToolResultFiles::write(bytes, path); }));
        } else if (m_media.url) {
            addPlayer(*m_media.url);
        }
    }
    if (m_media.data) {
        m_save = new TessaryButton(ButtonKind::quiet, m_text("Save…"), this);
        m_save->setObjectName(QStringLiteral("ToolResultMedia.save"));
        m_save->setFont(uiFont(13, QFont::Medium));
        m_save->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
        column->addWidget(m_save, 0, Qt::AlignLeft);
        m_saveFailure = plainWrappedLabel(QString(), 11, this);
        m_saveFailure->setObjectName(QStringLiteral("ToolResultMedia.saveFailure"));
        setProviderInk(m_saveFailure, namedColor(NamedColor::appCoral, Appearance::instance().colorScheme()));
        m_saveFailure->hide();
        column->addWidget(m_saveFailure);
    }
}

void ToolResultMedia::addPlayer(const QUrl &source)
{
    QWidget *player = makeToolResultPlayer(source, m_media.mimeType.startsWith(QLatin1String("video/")), this);
    player->setObjectName(QStringLiteral("ToolResultMedia.player"));
    // Above Save… and its failure line.
    m_column->insertWidget(m_save ? m_column->indexOf(m_save) : m_column->count(), player);
}

QCoro::Task<> ToolResultMedia::save()
{
    QPointer<ToolResultMedia> self(this);
    if (!m_media.data || !m_chooser)
        co_return;
    FileChooserRequest request;
    const QString extension = toolResultMediaExtension(m_media.mimeType);
    // A file's own name, without any folder it names.
    const QString ownName = m_fileName ? QFileInfo(*m_fileName).fileName() : QString();
    request.suggestedName = !ownName.isEmpty() && ownName != QLatin1String("..") ? ownName : QStringLiteral("Result.") + extension;
    request.startFolder = m_downloadsFolder;
    const std::shared_ptr<FileChooser> chooser = m_chooser;
    const std::optional<QString> path = co_await chooser->saveFile(request);
    if (!self || !path)
        co_return;
    // Written and synced on a worker: the bytes may be hundreds of megabytes.
    m_saving = true;
    m_save->setEnabled(false);
    const std::optional<QString> failure = co_await QtConcurrent::run(
        [bytes = *m_media.data, path = *path] { return keptfiles::replace(path, bytes, keptfiles::Access::asBefore); });
    if (!self)
        co_return;
    m_saving = false;
    m_save->setEnabled(true);
    m_saveFailure->setText(failure ? m_text("The file could not be saved: ") + *failure : QString());
    m_saveFailure->setVisible(failure.has_value());
}

// --- The sheet

ThirdPartyToolSheet::ThirdPartyToolSheet(MCPProvider provider, MCPTool tool, Services services, QWidget *parent)
    : QWidget(parent)
    , m_provider(std::move(provider))
    , m_tool(std::move(tool))
    , m_services(std::move(services))
    , m_files(std::make_unique<ToolResultFiles>())
{
    setObjectName(QStringLiteral("ThirdPartyToolSheet"));
    setFixedSize(kSheetWidth, kSheetHeight);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    // The service names its tools by identifiers ("make_postcard"): the title reads them as words.
    QLabel *title = plainWrappedLabel(identifierWords(m_tool.name), 16, this, QFont::DemiBold);
    title->setObjectName(QStringLiteral("ThirdPartyToolSheet.title"));
    title->setToolTip(m_tool.name);
    titles->addWidget(title);
    titles->addWidget(plainWrappedLabel(m_provider.name, 11, this, QFont::Normal, true));
    header->addLayout(titles, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("ThirdPartyToolSheet.close"));
    close->setAutoRaise(true);
    close->setIcon(symbolIcon(QStringLiteral("xmark"), primaryColor(scheme)));
    close->setAccessibleName(text("Close"));
    close->setToolTip(text("Close"));
    // Closing stops a running call (the sheet that would show its answer goes).
    connect(close, &QToolButton::clicked, this, &ThirdPartyToolSheet::closeRequested);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    if (m_tool.description && !m_tool.description->isEmpty())
        column->addWidget(plainWrappedLabel(shownToolText(*m_tool.description), 11.5, this, QFont::Normal, true));

    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("ThirdPartyToolSheet.form"));
    scrollWithContent(*scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget(scroll);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 8, 0);
    form->setSpacing(12);
    // The fields, once the schema is read for them.
    m_fieldsBox = new QWidget(content);
    m_fieldsBox->setObjectName(QStringLiteral("ThirdPartyToolSheet.fields"));
    auto *fieldsColumn = new QVBoxLayout(m_fieldsBox);
    fieldsColumn->setContentsMargins(0, 0, 0, 0);
    fieldsColumn->setSpacing(12);
    form->addWidget(m_fieldsBox);
    m_uncheckedLine = plainWrappedLabel(text("These values are not checked here: the server will judge them when the tool runs."),
        11, content, QFont::Normal, true);
    m_uncheckedLine->setObjectName(QStringLiteral("ThirdPartyToolSheet.unchecked"));
    m_uncheckedLine->hide();
    form->addWidget(m_uncheckedLine);
    m_asked = plainWrappedLabel(QString(), 11, content, QFont::Normal, true);
    m_asked->setObjectName(QStringLiteral("ThirdPartyToolSheet.asked"));
    m_asked->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_asked->hide();
    form->addWidget(m_asked);
    m_results = new QWidget(content);
    m_results->setObjectName(QStringLiteral("ThirdPartyToolSheet.results"));
    m_resultsLayout = new QVBoxLayout(m_results);
    m_resultsLayout->setContentsMargins(0, 6, 0, 0);
    m_resultsLayout->setSpacing(8);
    form->addWidget(m_results);
    form->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    m_footer = new QWidget(this);
    auto *footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(10);
    m_missing = plainWrappedLabel(QString(), 11, m_footer, QFont::Normal, true);
    m_missing->setObjectName(QStringLiteral("ThirdPartyToolSheet.missing"));
    footer->addWidget(m_missing, 10);
    footer->addStretch(1);
    m_busy = plainWrappedLabel(waitingText(), 12, m_footer, QFont::Normal, true);
    m_busy->setObjectName(QStringLiteral("ThirdPartyToolSheet.progress"));
    m_busy->setWordWrap(false);
    footer->addWidget(m_busy);
    m_stop = new TessaryButton(ButtonKind::secondary, text("Stop"), m_footer);
    m_stop->setObjectName(QStringLiteral("ThirdPartyToolSheet.stop"));
    m_stop->setFont(uiFont(13, QFont::Medium));
    m_stop->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_stop, &QPushButton::clicked, this, &ThirdPartyToolSheet::stop);
    footer->addWidget(m_stop);
    m_runButton = new TessaryButton(ButtonKind::primary, text("Run"), m_footer);
    m_runButton->setObjectName(QStringLiteral("ThirdPartyToolSheet.run"));
    m_runButton->setFont(uiFont(13, QFont::Medium));
    m_runButton->setDefault(true);
    m_runButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_runButton, &QPushButton::clicked, this, &ThirdPartyToolSheet::askToRun);
    footer->addWidget(m_runButton);
    column->addWidget(m_footer);

    // The question: where the call runs, that no price is named, and the whole arguments it sends.
    m_question = new QWidget(this);
    m_question->setObjectName(QStringLiteral("ThirdPartyToolSheet.question"));
    auto *asking = new QVBoxLayout(m_question);
    asking->setContentsMargins(0, 0, 0, 0);
    asking->setSpacing(8);
    asking->addWidget(makeDivider(m_question));
    m_questionTitle = plainWrappedLabel(QString(), 13, m_question, QFont::DemiBold);
    m_questionTitle->setObjectName(QStringLiteral("ThirdPartyToolSheet.question.title"));
    asking->addWidget(m_questionTitle);
    m_questionPrice =
        plainWrappedLabel(text("This server does not name a price. Whatever it charges, it charges on its side."), 11,
            m_question, QFont::Normal, true);
    m_questionPrice->setObjectName(QStringLiteral("ThirdPartyToolSheet.question.price"));
    asking->addWidget(m_questionPrice);
    m_questionArguments = new QPlainTextEdit(m_question);
    m_questionArguments->setObjectName(QStringLiteral("ThirdPartyToolSheet.question.arguments"));
    m_questionArguments->setReadOnly(true);
    m_questionArguments->setAccessibleName(text("What will be sent"));
    m_questionArguments->setFont(monospaceFont(11));
    m_questionArguments->setFixedHeight(96);
    asking->addWidget(m_questionArguments);
    auto *answers = new QHBoxLayout;
    answers->addStretch(1);
    m_cancel = new TessaryButton(ButtonKind::secondary, text("Cancel"), m_question);
    m_cancel->setObjectName(QStringLiteral("ThirdPartyToolSheet.question.cancel"));
    m_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(m_cancel, &QPushButton::clicked, this, [this] { answer(false); });
    answers->addWidget(m_cancel);
    m_confirm = new TessaryButton(ButtonKind::primary, text("Run"), m_question);
    m_confirm->setObjectName(QStringLiteral("ThirdPartyToolSheet.question.run"));
    connect(m_confirm, &QPushButton::clicked, this, [this] { answer(true); });
    answers->addWidget(m_confirm);
    asking->addLayout(answers);
    m_question->hide();
    column->addWidget(m_question);

    // The members the paid road fills are known before the form is shaped: they are never laid out as fields.
    setUpPaidRoad();
    // A large schema is shaped for the form on a worker (merging its intersections, reading its fields), the sheet
    // waiting meanwhile; a small one (a few milliseconds' work) at once.
    constexpr std::size_t kMostValuesShapedAtOnce = 2000;
    if (mergedSchemaCount(m_tool.inputSchema, kMostValuesShapedAtOnce, true) <= kMostValuesShapedAtOnce
        && ToolArgumentsCheck::readsAtOnce(m_tool.inputSchema)) {
        layOutForm(sheetShapeOf(m_tool, m_paidMembers));
    } else {
        m_shapingSchema = true;
        auto *watcher = new QFutureWatcher<SheetShape>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            watcher->deleteLater();
            m_shapingSchema = false;
            layOutForm(watcher->result());
            refresh();
        });
        watcher->setFuture(QtConcurrent::run([tool = m_tool, filled = m_paidMembers] { return sheetShapeOf(tool, filled); }));
    }
    refresh();
}

ThirdPartyToolSheet::SheetShape ThirdPartyToolSheet::sheetShapeOf(const MCPTool &tool, const QStringList &filled)
{
    SheetShape shape{toolAsOneObject(tool), {}};
    // A schema of more parameters than a form lays out is not read into fields at all.
    if (toolParameterCount(shape.tool) <= kMostSheetFields && !toolTakesUnlistedArguments(shape.tool)) {
        shape.fields = parseToolFormFields(shape.tool.inputSchema, shape.tool.propertyOrder);
        // What the paid road fills is never offered to be typed.
        std::erase_if(shape.fields, [&](const ToolFormField &field) { return filled.contains(field.name); });
    }
    return shape;
}

void ThirdPartyToolSheet::layOutForm(SheetShape shape)
{
    m_tool = std::move(shape.tool);
    m_fields = std::move(shape.fields);
    m_values = providerInitialValues(m_fields);
    m_layingOut = true;
    const auto laidOut = qScopeGuard([this] { m_layingOut = false; });
    auto *rows = static_cast<QVBoxLayout *>(m_fieldsBox->layout());
    if (const std::size_t parameters = toolParameterCount(m_tool); parameters > kMostSheetFields || toolTakesUnlistedArguments(m_tool)) {
        // More fields than a form can lay out (or build in good time), or arguments it cannot lay out at all: the
        // whole arguments are one JSON object.
        rows->addWidget(argumentsRow(parameters, m_fieldsBox));
    } else if (m_fields.empty()) {
        rows->addWidget(plainWrappedLabel(text("This tool takes no parameters."), 11, m_fieldsBox, QFont::Normal, true));
    }
    for (const ToolFormField &field : m_fields)
        rows->addWidget(fieldRow(field, m_fieldsBox));
}

ThirdPartyToolSheet::~ThirdPartyToolSheet()
{
    *m_alive = false;
    // A call still running when the sheet goes is stopped, and the server told: nobody is left to see its answer.
    if (m_running)
        m_stopCall.cancel();
    // What the form of a large schema held is handed back to the system once the sheet and its controls are gone.
    if (QCoreApplication *application = QCoreApplication::instance())
        QTimer::singleShot(0, application, [] { releaseFreedMemory(); });
}

const ToolFormField *ThirdPartyToolSheet::fieldNamed(const QString &name) const
{
    const auto found = std::find_if(m_fields.begin(), m_fields.end(), [&](const ToolFormField &each) { return each.name == name; });
    return found == m_fields.end() ? nullptr : &*found;
}

QWidget *ThirdPartyToolSheet::argumentsRow(std::size_t parameters, QWidget *parent)
{
    m_argumentsBox = new ToolArgumentsBox(parameters, parent);
    connect(m_argumentsBox, &ToolArgumentsBox::typedChanged, this,
        [this] { edit([](ToolFormValues &) {}, m_argumentsBox->editor()); });
    m_syncs.push_back([this] { m_argumentsBox->showFaults(m_faults, m_argumentsFault); });
    return m_argumentsBox;
}

QPlainTextEdit *ThirdPartyToolSheet::argumentsBox() const
{
    return m_argumentsBox ? m_argumentsBox->editor() : nullptr;
}

QLabel *ThirdPartyToolSheet::argumentsNote() const
{
    return m_argumentsBox ? m_argumentsBox->note() : nullptr;
}

void ThirdPartyToolSheet::stop()
{
    if (m_running)
        m_stopCall.cancel();
}

QString ThirdPartyToolSheet::text(const char *key) const
{
    return QString::fromUtf8(key);
}

QString ThirdPartyToolSheet::configured(const char *key) const
{
    const QString source = QString::fromUtf8(key);
    return m_services.localize ? m_services.localize(source) : source;
}

QString ThirdPartyToolSheet::mediaFolder() const
{
    for (ToolResultMedia *each : resultMedia()) {
        if (each->filePath())
            return QFileInfo(*each->filePath()).absolutePath();
    }
    return {};
}

std::vector<ToolResultMedia *> ThirdPartyToolSheet::resultMedia() const
{
    const QList<ToolResultMedia *> found = m_results->findChildren<ToolResultMedia *>();
    return {found.begin(), found.end()};
}

QString ThirdPartyToolSheet::waitingText() const
{
    return configured("Waiting for %@ to answer; it has not said how far it is.").replace(QLatin1String("%@"), m_provider.name);
}

QWidget *ThirdPartyToolSheet::fieldControl(const QString &name) const
{
    const auto found = m_controls.find(name);
    return found == m_controls.end() ? nullptr : found->second;
}

void ThirdPartyToolSheet::edit(const std::function<void(ToolFormValues &)> &change, QWidget *from)
{
    change(m_values);
    // A field that reads its first value while the form is being laid out shows it once the form is.
    if (!m_runButton || m_layingOut)
        return;
    QWidget *const outer = m_editing;
    m_editing = from;
    refresh();
    m_editing = outer;
}

QLabel *ThirdPartyToolSheet::numberNote(const QString &name) const
{
    return fieldNote(name);
}

QLabel *ThirdPartyToolSheet::fieldNote(const QString &name) const
{
    const auto found = m_notes.find(name);
    return found == m_notes.end() ? nullptr : found->second;
}

QLabel *ThirdPartyToolSheet::countLabel(const QString &name) const
{
    const auto found = m_counts.find(name);
    return found == m_counts.end() ? nullptr : found->second;
}

void ThirdPartyToolSheet::setProblem(const ToolFormField &field, const QString &problem)
{
    if (problem.isEmpty())
        m_problems.erase(field.name);
    else
        m_problems[field.name] = problem;
}

void ThirdPartyToolSheet::takeReading(const ToolFormField &field, const ProviderFieldReading &reading)
{
    // What reads is kept; the one check of the whole arguments then says what of it the schema does not take.
    setProblem(field, reading.problem);
    edit([&](ToolFormValues &values) {
        if (reading.value)
            values[field.name] = *reading.value;
        else
            values.erase(field.name);
    });
}

void ThirdPartyToolSheet::checkArguments()
{
    // Checked again only when they changed: the footer and the question refresh the sheet too.
    JSONValue::Object checking = arguments();
    if (m_checkedArguments && *m_checkedArguments == checking)
        return;
    m_checkedArguments = checking;
    m_faults.clear();
    m_argumentsFault.reset();
    m_unchecked = false;
    // The one box of a large tool is checked once it holds something: an empty box only lacks what is needed. The
    // box of arguments the schema names no property for is checked empty too: nothing else says what they lack.
    if (m_shapingSchema || (m_argumentsBox && checking.empty() && !toolTakesUnlistedArguments(m_tool)))
        return;
    if (!m_check && !m_readingSchema) {
        if (ToolArgumentsCheck::readsAtOnce(m_tool.inputSchema)) {
            m_check = std::make_shared<const ToolArgumentsCheck>(m_tool.inputSchema);
        } else {
            m_readingSchema = true;
            using Read = std::shared_ptr<const ToolArgumentsCheck>;
            auto *watcher = new QFutureWatcher<Read>(this);
            connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
                watcher->deleteLater();
                m_check = watcher->result();
                m_readingSchema = false;
                // The arguments typed while the schema was read were not checked yet.
                m_checkedArguments.reset();
                refresh();
            });
            watcher->setFuture(QtConcurrent::run([schema = m_tool.inputSchema] { return Read(std::make_shared<const ToolArgumentsCheck>(schema)); }));
        }
    }
    if (!m_check)
        return;
    // The paid road sends the confirmation the schema may need: the check reads the arguments with it.
    if (m_paid)
        checking.insert_or_assign(m_services.confirmField, JSONValue(false));
    const ToolArgumentsCheck::Outcome outcome = m_check->check(checking);
    m_unchecked = outcome.unchecked;
    for (const ToolArgumentsFault &found : outcome.faults) {
        // A value the sheet says it cannot follow is the server's to judge: the check refuses nothing of it.
        if (const ToolFormField *field = fieldNamed(found.argument); field && field->schemaUnread)
            continue;
        if (found.argument.isEmpty()) {
            if (!m_argumentsFault)
                m_argumentsFault = found.fault;
        } else {
            m_faults.try_emplace(found.argument, found.fault);
        }
    }
}

QString ThirdPartyToolSheet::noteText(const QString &name) const
{
    QString note;
    if (const auto problem = m_problems.find(name); problem != m_problems.end())
        note = problem->second;
    else if (const auto fault = m_faults.find(name); fault != m_faults.end())
        note = fault->second.text();
    if (note.isEmpty())
        return {};
    if (const auto cut = m_cuts.find(name); cut != m_cuts.end()) {
        if (const std::optional<PasteCut> pasted = cut->second())
            note = pasteCutText(*pasted, configured(kPasteCutFormat), AppLanguage::current()) + u' ' + note;
    }
    return note;
}

QWidget *ThirdPartyToolSheet::fieldRow(const ToolFormField &field, QWidget *parent)
{
    using Kind = ToolFormField::Kind;
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("ThirdPartyToolSheet.field.") + field.name);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addLayout(toolFieldTitleRow(field, text("required"), row, Qt::PlainText));

    // The note under a field whose value cannot be sent, saying why.
    const auto addNote = [this, &field, row] {
        if (m_notes.count(field.name))
            return;
        auto *note = plainWrappedLabel(QString(), 10.5, row);
        note->setObjectName(QStringLiteral("ThirdPartyToolSheet.note.") + field.name);
        setProviderInk(note, namedColor(NamedColor::appCoral, Appearance::instance().colorScheme()));
        note->hide();
        m_notes[field.name] = note;
        m_syncs.push_back([this, name = field.name, note] {
            const QString shown = noteText(name);
            note->setText(shown);
            note->setVisible(!shown.isEmpty());
        });
    };

    QWidget *control = nullptr;
    QLabel *membersLabel = nullptr;
    const bool textKind = field.kind == Kind::text || field.kind == Kind::media || field.kind == Kind::mediaList;
    if (field.kind == Kind::text && field.shape == ToolFormField::Shape::list) {
        // One row per item, each read by the item type; the list sends nothing until every filled row reads.
        QStringList rows;
        if (const auto found = m_values.find(field.name); found != m_values.end()) {
            if (const auto *items = found->second.asArray()) {
                for (const JSONValue &item : *items)
                    rows << item.plainText().value_or(QString());
            }
        }
        auto *list = new ProviderListField(field, rows, toolTextLimit(m_tool.inputSchema, field.name), row);
        m_cuts[field.name] = [list] { return list->pasteCut(); };
        const auto take = [this, field](const QStringList &typed) { takeReading(field, readProviderList(field, typed)); };
        connect(list, &ProviderListField::rowsChanged, this, take);
        take(list->rows());
        control = list;
        addNote();
    } else if (field.kind == Kind::text && field.shape == ToolFormField::Shape::json) {
        // An object or a list of them, written as JSON: read before it is sent, never sent as a text.
        auto *editor = new QPlainTextEdit(row);
        editor->setFont(monospaceFont(11.5));
        editor->setFixedHeight(90);
        editor->setTabChangesFocus(true);
        editor->setPlaceholderText(field.jsonType == QLatin1String("array") ? QStringLiteral("[ ]") : QStringLiteral("{ }"));
        if (const auto found = m_values.find(field.name); found != m_values.end()) {
            // A default the schema gives, in the order the schema writes it; one that came with a referenced schema,
            // in the order that schema writes its members.
            if (const auto sent = providerSentValue(field, found->second)) {
                std::map<QString, QStringList> orders = ordersWithin(m_tool.schemaMemberOrders,
                    QStringLiteral("/properties/") + field.name + QStringLiteral("/default"));
                if (orders.empty())
                    orders = ordersWithin(schemaOrdersOfValue(JSONValue(JSONValue::Object{{field.name, *sent}}),
                                              m_tool.inputSchema, m_tool.schemaMemberOrders),
                        u'/' + field.name);
                editor->setPlainText(prettyJSONInOrder(*sent, orders));
            }
        }
        const auto take = [this, field, editor] { takeReading(field, readProviderJSON(field, editor->toPlainText())); };
        connect(editor, &QPlainTextEdit::textChanged, this, take);
        take();
        control = editor;
        // The members the schema names, the needed ones first, under the box; for a schema the sheet cannot follow,
        // that the server judges what is typed.
        // A union of objects or lists and plain values: the types it takes, and how what is typed is sent.
        QString members;
        if (field.schemaUnread)
            members = text("This sheet cannot follow the tool's schema for this value: what you type is sent as JSON, and "
                           "the server judges it.");
        else if (field.jsonType == QLatin1String("union"))
            members = (field.jsonTypes.contains(QLatin1String("string"))
                    ? text("Takes %1. What reads as JSON of one of them is sent as it is; anything else is sent as the text "
                           "typed.")
                    : text("Takes %1, typed in JSON."))
                          .arg(providerUnionWords(field));
        else
            members = toolSchemaMembersText(m_tool.inputSchema, field.name, m_tool.schemaMemberOrders);
        if (!members.isEmpty()) {
            editor->setAccessibleDescription(members);
            QLabel *named = plainWrappedLabel(members, 10.5, row, QFont::Normal, true);
            named->setObjectName(QStringLiteral("ThirdPartyToolSheet.members.") + field.name);
            membersLabel = named;
        }
        addNote();
    } else if (textKind) {
        // A text control: every change taken in, typed or set by an assistive technology; the stored text shown
        // again wherever it is not being typed. It holds what is pasted to twice the text's limit and counts its
        // characters near the limit; the one check of the arguments says when it is over.
        const qsizetype limit = toolTextLimit(m_tool.inputSchema, field.name);
        const auto bindText = [this, &field](QWidget *editor, std::function<QString()> read,
                                  std::function<void(const QString &)> write) {
            m_syncs.push_back([this, field, editor, read, write] {
                const QString shown = providerFieldText(m_values, field);
                if (editor != m_editing && read() != shown) {
                    const QSignalBlocker blocker(editor);
                    write(shown);
                }
            });
            return [this, field, editor, read] {
                const QString typed = read();
                edit([&](ToolFormValues &values) { setProviderFieldText(values, field, typed); }, editor);
            };
        };
        QLabel *count = plainWrappedLabel(QString(), 10, row, QFont::Normal, true);
        count->setObjectName(QStringLiteral("ThirdPartyToolSheet.count.") + field.name);
        count->setAlignment(Qt::AlignRight);
        count->hide();
        m_counts[field.name] = count;
        m_syncs.push_back([this, field, count, limit] {
            const SentTextLimit counted = SentTextLimit::of(providerFieldText(m_values, field), limit);
            const std::optional<QString> shown = counted.countText(AppLanguage::current());
            count->setText(shown.value_or(QString()));
            count->setAccessibleName(shown ? text("Characters") + u' ' + *shown : QString());
            setProviderInk(count, counted.holds() ? secondaryColor(Appearance::instance().colorScheme())
                                          : namedColor(NamedColor::appCoral, Appearance::instance().colorScheme()));
            count->setVisible(shown.has_value());
        });
        if (field.kind == Kind::text && field.multiline) {
            auto *editor = new SentTextField(limit, row);
            m_cuts[field.name] = [editor] { return editor->pasteCut(); };
            editor->setFont(uiFont(12));
            editor->setMinimumHeight(70);
            editor->setTabChangesFocus(true);
            connect(editor, &QPlainTextEdit::textChanged, this,
                bindText(editor, [editor] { return editor->toPlainText(); }, [editor](const QString &shown) { editor->setPlainText(shown); }));
            control = editor;
        } else {
            auto *line = new SentLineField(limit, row);
            m_cuts[field.name] = [line] { return line->pasteCut(); };
            line->setFont(uiFont(12));
            if (field.kind != Kind::text)
                line->setPlaceholderText(text("https://…"));
            connect(line, &QLineEdit::textChanged, this,
                bindText(line, [line] { return line->text(); }, [line](const QString &shown) { line->setText(shown); }));
            control = line;
        }
    } else if (field.kind == Kind::multiChoice && field.options.size() <= kMostListedChoices) {
        // Each option a box of its own: the chosen ones are sent as a list, in the schema's order.
        auto *box = new QWidget(row);
        auto *options = new QVBoxLayout(box);
        options->setContentsMargins(0, 0, 0, 0);
        options->setSpacing(4);
        for (const ToolFormField::Option &option : field.options) {
            auto *check = new QCheckBox(option.label, box);
            check->setObjectName(QStringLiteral("ThirdPartyToolSheet.option"));
            check->setFont(uiFont(12));
            check->setProperty("optionValue", option.value);
            connect(check, &QCheckBox::toggled, this, [this, field, value = option.value](bool on) {
                edit([&](ToolFormValues &values) {
                    if (multiChoiceSelection(values, field).contains(value) != on)
                        toggleMultiChoice(values, field, value);
                });
            });
            m_syncs.push_back([this, field, check, value = option.value] {
                const QSignalBlocker blocker(check);
                check->setChecked(multiChoiceSelection(m_values, field).contains(value));
            });
            options->addWidget(check);
        }
        control = box;
    } else if ((field.kind == Kind::choice || field.kind == Kind::multiChoice) && field.options.size() > kMostListedChoices) {
        // Too many values for a menu or a box each: typed, with the values that begin with what is typed offered under
        // the field (a multiple choice then takes one value, as a list of it). The lambdas hold the field's name, not
        // the field: its options may be hundreds of thousands.
        auto *line = new SentLineField(toolTextLimit(m_tool.inputSchema, field.name), row);
        line->setFont(uiFont(12));
        line->setPlaceholderText(text("Type to choose…"));
        QStringList labels;
        labels.reserve(qsizetype(field.options.size()));
        for (const ToolFormField::Option &option : field.options)
            labels << option.label;
        auto *completer = new QCompleter(labels, line);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchStartsWith);
        line->setCompleter(completer);
        connect(line, &QLineEdit::textChanged, this, [this, name = field.name, line](const QString &typed) {
            const ToolFormField *choice = fieldNamed(name);
            if (!choice)
                return;
            // An option's label stands for its value; any other text is sent as typed, for the check to judge.
            const auto named = std::find_if(choice->options.begin(), choice->options.end(),
                [&](const ToolFormField::Option &option) { return option.label == typed; });
            const QString value = named != choice->options.end() ? named->value : typed;
            edit([&](ToolFormValues &values) { setProviderFieldText(values, *choice, value); }, line);
        });
        m_syncs.push_back([this, name = field.name, line] {
            const ToolFormField *choice = fieldNamed(name);
            if (!choice || line == m_editing)
                return;
            const QString stored = providerFieldText(m_values, *choice);
            const auto option = std::find_if(choice->options.begin(), choice->options.end(),
                [&](const ToolFormField::Option &each) { return each.value == stored; });
            const QString shown = option != choice->options.end() ? option->label : stored;
            if (line->text() != shown) {
                const QSignalBlocker blocker(line);
                line->setText(shown);
            }
        });
        control = line;
    } else if (field.kind == Kind::choice) {
        auto *menu = new QComboBox(row);
        menu->setFont(uiFont(12));
        menu->setPlaceholderText(text("Choose…"));
        for (const ToolFormField::Option &option : field.options)
            menu->addItem(option.label, option.value);
        // Chosen with the mouse, the keyboard or an assistive technology alike; the sync writes it back unheard.
        connect(menu, &QComboBox::currentIndexChanged, this, [this, field, menu](int index) {
            if (index < 0)
                return;
            const QString value = menu->itemData(index).toString();
            edit([&](ToolFormValues &values) { setProviderFieldChoice(values, field, value); });
        });
        m_syncs.push_back([this, field, menu] {
            const QSignalBlocker blocker(menu);
            menu->setCurrentIndex(menu->findData(providerFieldText(m_values, field)));
        });
        control = menu;
    } else if (field.kind == Kind::number) {
        auto *stepper = new ProviderNumberField(field, row);
        stepper->setFont(monospaceFont(12));
        // What is typed is what is sent: a text that reads within the field's bounds is stored as its number, an
        // empty one removes the value, any other keeps Run waiting with a note that says why.
        const auto take = [this, field, stepper](const QString &typed) {
            const ProviderNumberProblem problem = providerNumberProblem(field, typed);
            setProblem(field, providerNumberNote(field, problem));
            edit(
                [&](ToolFormValues &values) {
                    const std::optional<double> number = readProviderNumber(typed);
                    if (problem == ProviderNumberProblem::none && number)
                        values[field.name] = JSONValue(*number);
                    else
                        values.erase(field.name);
                },
                stepper);
        };
        // Every change of the text counts, typed or set by an assistive technology; a step's own write is taken once.
        connect(stepper->editor(), &QLineEdit::textChanged, this, take);
        addNote();
        m_syncs.push_back([this, field, stepper] {
            if (stepper == m_editing || m_problems.count(field.name))
                return;
            const QSignalBlocker blocker(stepper->editor());
            // Written only when the value is not what the text already says (a default given as a text, say).
            const QString typed = stepper->text();
            const auto found = m_values.find(field.name);
            if (found == m_values.end()) {
                if (!typed.isEmpty())
                    stepper->editor()->clear();
                return;
            }
            const double value = providerFieldNumber(m_values, field);
            if (readProviderNumber(typed) != value)
                stepper->editor()->setText(providerNumberText(value));
        });
        control = stepper;
    } else if (providerToggleMayBeUnset(field)) {
        // An optional switch that also takes null: "Not set" sends nothing, the others true or false.
        auto *menu = new QComboBox(row);
        menu->setFont(uiFont(12));
        menu->addItem(text("Not set"));
        menu->addItem(text("Yes"), true);
        menu->addItem(text("No"), false);
        connect(menu, &QComboBox::currentIndexChanged, this, [this, field, menu](int index) {
            const QVariant chosen = menu->itemData(index);
            edit([&](ToolFormValues &values) {
                if (chosen.isValid())
                    values[field.name] = JSONValue(chosen.toBool());
                else
                    values.erase(field.name);
            });
        });
        m_syncs.push_back([this, field, menu] {
            const QSignalBlocker blocker(menu);
            const auto found = m_values.find(field.name);
            const std::optional<bool> on = found == m_values.end() ? std::nullopt : found->second.asBool();
            menu->setCurrentIndex(!on ? 0 : *on ? 1 : 2);
        });
        control = menu;
    } else {
        auto *box = new QCheckBox(row);
        box->setAccessibleName(field.title);
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            edit([&](ToolFormValues &values) { values[field.name] = JSONValue(on); });
        });
        m_syncs.push_back([this, field, box] {
            const QSignalBlocker blocker(box);
            const auto found = m_values.find(field.name);
            box->setChecked(found != m_values.end() && found->second.asBool().value_or(false));
        });
        control = box;
    }
    control->setObjectName(QStringLiteral("ThirdPartyToolSheet.control.") + field.name);
    control->setAccessibleName(field.title);
    if (auto *number = dynamic_cast<ProviderNumberField *>(control))
        number->editor()->setAccessibleName(field.title);
    m_controls[field.name] = control;
    column->addWidget(control, 0, field.kind == Kind::number || field.kind == Kind::toggle ? Qt::AlignLeft : Qt::Alignment());
    if (const auto count = m_counts.find(field.name); count != m_counts.end())
        column->addWidget(count->second);
    if (membersLabel)
        column->addWidget(membersLabel);
    // Every field may hold a value the schema does not take.
    addNote();
    column->addWidget(m_notes.at(field.name));
    if (field.help)
        column->addWidget(plainWrappedLabel(*field.help, 10.5, row, QFont::Normal, true));
    return row;
}

QString ThirdPartyToolSheet::waitingReason() const
{
    if (m_shapingSchema || m_readingSchema)
        return text("Reading what the tool takes…");
    if (m_argumentsBox) {
        // The one box: what keeps it from reading, its first fault, else the first needed argument it lacks.
        return m_argumentsBox->waitingReason(m_faults, m_argumentsFault, requiredProperties(m_tool.inputSchema),
            configured("%@ is needed"));
    }
    std::vector<ToolFormField> missing = missingRequiredFields(m_values, m_fields);
    std::erase_if(missing, [](const ToolFormField &field) { return !providerFieldIsNeeded(field); });
    // A typed value that cannot be sent is named before a missing one: it is what the person just did.
    for (const ToolFormField &field : m_fields) {
        if (const auto problem = m_problems.find(field.name); problem != m_problems.end())
            return field.title + QStringLiteral(": ") + problem->second;
    }
    for (const ToolFormField &field : m_fields) {
        if (const auto fault = m_faults.find(field.name); fault != m_faults.end())
            return fault->second.textAfter(field.title);
    }
    if (m_argumentsFault)
        return m_argumentsFault->text();
    if (!missing.empty())
        return configured("%@ is needed").replace(QLatin1String("%@"), missing.front().title);
    return {};
}

void ThirdPartyToolSheet::refresh()
{
    checkArguments();
    for (const auto &sync : m_syncs)
        sync();
    m_uncheckedLine->setVisible(m_unchecked);
    const QString waiting = waitingReason();
    if (m_paid) {
        refreshPaidRoad(waiting);
        return;
    }
    m_missing->setText(waiting);
    m_missing->setVisible(!waiting.isEmpty());
    m_busy->setVisible(m_running);
    m_stop->setVisible(m_running);
    m_runButton->setEnabled(!m_running && waiting.isEmpty());
    m_footer->setVisible(!m_question->isVisible());
}

void ThirdPartyToolSheet::askToRun()
{
    // A held call is asked for again as it was sent, whatever the form holds now: nothing new is charged, so
    // nothing is asked first.
    if (m_paid && m_paid->isLost() && !m_running) {
        if (m_paid->heldButton() == HeldCallButton::checkAgain)
            runPaid(true);
        return;
    }
    if (m_running || !waitingReason().isEmpty())
        return;
    if (m_paid) {
        const std::optional<PaidCallQuote> price = shownPrice();
        if (!price || !m_paid->canSend())
            return;
        m_questionPrice->setText(configured("It costs %1, charged by %2 once it runs.")
                                     .arg(paidPriceCreditsText(*price, m_services.language), m_provider.name));
        m_confirm->setText(text("Run") + QStringLiteral(" · ") + paidPriceCreditsText(*price, m_services.language));
    }
    m_questionTitle->setText(configured("This runs on %@. Continue?").replace(QLatin1String("%@"), m_provider.name));
    // In the form's order, a JSON box's members as typed.
    std::map<QString, QString> typed;
    for (const ToolFormField &field : m_fields) {
        if (const auto *box = qobject_cast<QPlainTextEdit *>(fieldControl(field.name));
            box && field.kind == ToolFormField::Kind::text && field.shape == ToolFormField::Shape::json)
            typed[field.name] = box->toPlainText();
    }
    const std::map<QString, QStringList> orders = m_argumentsBox
        ? memberOrdersAsWritten(m_argumentsBox->editor()->toPlainText().toUtf8())
        : providerArgumentOrders(m_fields, typed);
    m_questionArguments->setPlainText(m_tool.name + QStringLiteral("\n") + prettyJSONInOrder(JSONValue(arguments()), orders));
    m_question->show();
    m_confirm->setFocus();
    refresh();
}

JSONValue::Object ThirdPartyToolSheet::arguments() const
{
    JSONValue::Object arguments = m_argumentsBox ? m_argumentsBox->typed().value_or(JSONValue::Object())
                                                 : providerArguments(m_fields, m_values);
    // What the paid road fills is the program's: never what is typed.
    for (const QString &member : m_paidMembers)
        arguments.erase(member);
    return arguments;
}

void ThirdPartyToolSheet::answer(bool yes)
{
    if (!m_question->isVisible())
        return;
    m_question->hide();
    refresh();
    if (yes && m_paid)
        runPaid(false);
    else if (yes)
        run();
}

QCoro::Task<> ThirdPartyToolSheet::run()
{
    if (m_running || !m_services.callTool)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    beginRun();
    rebuildResults();
    refresh();
    const auto call = m_services.callTool;
    m_stopCall = CancellationSource();
    // Until the server says how far it is (a stream of keep-alives alone says nothing), what the sheet waits for.
    m_busy->setText(waitingText());
    m_refusedRequests.clear();
    m_asked->clear();
    m_asked->hide();
    MCPClient::ProgressHandler progress = progressHandler();
    std::optional<MCPCallResult> result;
    std::optional<QString> failure;
    bool stopped = false;
    try {
        auto calling = call(m_provider.id, m_tool.name, arguments(),
            std::move(progress), m_stopCall.token());
        result = co_await calling;
    } catch (const CancellationError &) {
        stopped = true;
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!*alive)
        co_return;
    m_running = false;
    if (stopped) {
        // Stopped by the person: no result and nothing to call a failure, only that it was stopped.
        m_stopped = true;
        rebuildResults();
        refresh();
        co_return;
    }
    if (result)
        takeResult(*result);
    else
        m_failure = failure;
    rebuildResults();
    refresh();
}

void ThirdPartyToolSheet::beginRun()
{
    m_running = true;
    m_stopped = false;
    m_failure.reset();
    m_output.reset();
    m_outputMedia.clear();
    m_outputParts.clear();
}

MCPClient::ProgressHandler ThirdPartyToolSheet::progressHandler()
{
    // The server's words on how far the call is, in the footer while it runs; what it asked for and was refused,
    // above the answer.
    return [this, alive = m_alive](const MCPClient::Progress &notice) {
        if (!*alive || !m_running)
            return;
        if (notice.refusedRequest) {
            if (m_refusedRequests.contains(*notice.refusedRequest))
                return;
            m_refusedRequests << *notice.refusedRequest;
            QStringList lines;
            for (const QString &method : std::as_const(m_refusedRequests))
                lines << refusedServerRequestText(method);
            m_asked->setText(lines.join(u'\n'));
            m_asked->show();
            return;
        }
        m_busy->setText(toolProgressText(notice));
    };
}

void ThirdPartyToolSheet::takeResult(const MCPCallResult &result)
{
    m_outputMedia = result.media();
    m_outputParts = result.parts();
    // An empty text shows nothing: a result of nothing else says it returned no text.
    std::erase_if(m_outputParts, [](const MCPCallResult::Part &part) {
        return part.kind == MCPCallResult::Part::Kind::text && part.text.isEmpty();
    });
    QStringList texts;
    for (const MCPCallResult::Part &part : m_outputParts) {
        if (part.kind == MCPCallResult::Part::Kind::text && !part.text.isEmpty())
            texts << part.text;
    }
    const QString output = m_outputParts.empty() ? result.text() : texts.join(u'\n');
    m_output = !output.isEmpty() || !m_outputParts.empty() || !m_outputMedia.empty()
        ? output
        : text("Done. The server returned no text.");
}

void ThirdPartyToolSheet::rebuildResults()
{
    emptyLayout(m_resultsLayout);
    m_outputBox = nullptr;
    m_failureLabel = nullptr;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    if (m_output || !m_outputMedia.empty())
        m_resultsLayout->addWidget(plainWrappedLabel(text("Result"), 12, m_results, QFont::DemiBold));
    const auto words = [this](const char *key) { return text(key); };
    const auto addText = [this](const QString &shown) {
        auto *box = new QPlainTextEdit(m_results);
        box->setObjectName(QStringLiteral("ThirdPartyToolSheet.output"));
        box->setReadOnly(true);
        box->setAccessibleName(text("Result"));
        box->setFont(monospaceFont(11.5));
        box->setPlainText(shown);
        // As tall as its text (lines of about 70 characters), at most 200 px: a line of text is not a page.
        int rows = 0;
        for (const QStringView line : QStringView(shown).split(u'\n'))
            rows += 1 + int(line.size() / 70);
        box->setFixedHeight(std::min(200, std::min(rows, 12) * box->fontMetrics().lineSpacing() + 14));
        m_resultsLayout->addWidget(box);
        if (!m_outputBox)
            m_outputBox = box;
    };
    using PartKind = MCPCallResult::Part::Kind;
    // The parts in the order the service gave them: texts, media, files to save and links.
    for (const MCPCallResult::Part &part : m_outputParts) {
        switch (part.kind) {
        case PartKind::text:
            if (!part.text.isEmpty())
                addText(part.text);
            break;
        case PartKind::media:
            m_resultsLayout->addWidget(new ToolResultMedia(
                *part.media, *m_files, m_services.fileChooser, m_services.downloadsFolder, words, m_results));
            break;
        case PartKind::file:
            m_resultsLayout->addWidget(new ToolResultMedia(
                MCPCallResult::Media{part.mimeType.isEmpty() ? QStringLiteral("application/octet-stream") : part.mimeType,
                    part.data, std::nullopt},
                *m_files, m_services.fileChooser, m_services.downloadsFolder, words, m_results, part.text));
            break;
        case PartKind::link: {
            QLabel *link = plainWrappedLabel(
                part.text == part.address ? part.address : part.text + u'\n' + part.address, 11.5, m_results);
            link->setObjectName(QStringLiteral("ThirdPartyToolSheet.link"));
            link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            m_resultsLayout->addWidget(link);
            break;
        }
        }
    }
    if (m_outputParts.empty() && m_output && !m_output->isEmpty())
        addText(*m_output);
    if (m_stopped) {
        QLabel *stoppedLabel = plainWrappedLabel(text("Stopped"), 11.5, m_results, QFont::Normal, true);
        stoppedLabel->setObjectName(QStringLiteral("ThirdPartyToolSheet.stopped"));
        m_resultsLayout->addWidget(stoppedLabel);
    }
    m_heldLabel = nullptr;
    if (m_paid && m_paid->isLost()) {
        m_heldLabel = plainWrappedLabel(m_paid->lostText(), 11.5, m_results);
        m_heldLabel->setObjectName(QStringLiteral("ThirdPartyToolSheet.held"));
        m_heldLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_resultsLayout->addWidget(m_heldLabel);
    }
    if (m_failure) {
        m_failureLabel = plainWrappedLabel(*m_failure, 11.5, m_results);
        m_failureLabel->setObjectName(QStringLiteral("ThirdPartyToolSheet.failure"));
        m_failureLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setProviderInk(m_failureLabel, namedColor(NamedColor::appCoral, scheme));
        m_resultsLayout->addWidget(m_failureLabel);
    }
    m_results->setVisible(m_resultsLayout->count() > 0);
    // The answer comes below the form: it is brought into sight once laid out.
    if (m_results->isVisible()) {
        QTimer::singleShot(0, this, [this] {
            // Its top at the top of the view (as far as the form scrolls): a long answer reads from its start.
            if (m_results->isVisible())
                m_scroll->verticalScrollBar()->setValue(m_results->y());
        });
    }
}

} // namespace tessary
