#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/tools/runs/ThirdPartyToolSchema.h"
#include "Tessary/tools/runs/ToolArgumentCheck.h"
#include "Tessary/tools/runs/ToolFormValues.h"
#include "Tessary/ui/SentTextField.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QPushButton;
class QTemporaryDir;
class QTimer;
class QVBoxLayout;

namespace tessary {

class FileChooser;
class SavedWork;
class ToolArgumentsBox;

// The file extension of a result's MIME type: the desktop's preferred one for that type, else "png" for any other
// picture type and "bin" for anything else.
[[nodiscard]] QString toolResultMediaExtension(const QString &mimeType);

// The footer's line for a progress notice of a running call: "Working… 3 of 10", or the server's own words with the
// amount after them ("Rendering frames (3 of 10)").
[[nodiscard]] QString toolProgressText(const MCPClient::Progress &progress);
// What a server asked the program back for during a call and was refused (a method it does not offer), as the sheet
// says it: "The server asked for the folders it may use (roots/list), which this app does not offer; it was told so."
[[nodiscard]] QString refusedServerRequestText(const QString &method);

// The player of a result: a clip with its picture, anything else as sound alone (the player's bar).
[[nodiscard]] QWidget *makeToolResultPlayer(const QUrl &url, bool video, QWidget *parent);

// Where a result's inline media are written to be played: a private folder (owner only) that goes with the sheet.
class ToolResultFiles {
public:
    ToolResultFiles();
    ~ToolResultFiles();
    ToolResultFiles(const ToolResultFiles &) = delete;
    ToolResultFiles &operator=(const ToolResultFiles &) = delete;

    // The folder, made on first use (empty when it cannot be made).
    [[nodiscard]] QString folder();
    // A new name in the folder with the type's extension, for bytes to be written; none without the folder.
    [[nodiscard]] std::optional<QString> newPath(const QString &mimeType);
    // Writes the bytes at such a path (whole or not at all); whether it was written. Any thread: a sound or a clip
    // of hundreds of megabytes is written and synced on a worker.
    [[nodiscard]] static bool write(const QByteArray &bytes, const QString &path);

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

// One picture, sound or clip of a service's tool result: a picture from its bytes or its address (at most 300 px
// high), else a player for the written file or the address (240 px for a clip, 44 px for anything else), and
// "Save…" for media that came as bytes, proposed as "Result.<extension>" in Downloads; a failed save says why.
// A file that is no media (`fileName` given) shows its name and type instead of a player, and is proposed under
// its own name.
// The box a result's picture is fitted into.
inline constexpr QSize kResultPictureBox{440, 300};
// Picture bytes another service sent, decoded within the program's picture limits and fitted into the box (a small
// picture grows to it); null for bytes that are no picture or beyond the limits. Any thread.
[[nodiscard]] QImage fittedResultPicture(const QByteArray &bytes);
// The picture's own size in pixels, upright as its orientation tag turns it (read from its header); invalid for bytes
// that are no picture. Any thread.
[[nodiscard]] QSize resultPictureSize(const QByteArray &bytes);
// A size in pixels as a person reads it: "64 × 48".
[[nodiscard]] QString pixelSizeText(const QSize &size);

class ToolResultMedia final : public QWidget {
    Q_OBJECT

public:
    ToolResultMedia(MCPCallResult::Media media, ToolResultFiles &files, std::shared_ptr<FileChooser> chooser,
        QString downloadsFolder, std::function<QString(const char *)> text, QWidget *parent = nullptr,
        std::optional<QString> fileName = std::nullopt);

    [[nodiscard]] const MCPCallResult::Media &media() const { return m_media; }
    // The written file a player plays (none for pictures and media given by address, and until it is written).
    [[nodiscard]] const std::optional<QString> &filePath() const { return m_filePath; }
    // Whether a sound's or clip's bytes are still being written (its player comes once they are).
    [[nodiscard]] bool isWriting() const { return m_writing; }
    [[nodiscard]] bool isSaving() const { return m_saving; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QLabel *saveFailureLabel() const { return m_saveFailure; }
    // Whether picture bytes were read (shown, or found to be no picture); always true for other media.
    [[nodiscard]] bool isPictureRead() const { return m_pictureRead; }
    QCoro::Task<> save();

signals:
    void pictureRead();
    // The bytes of a sound or clip are written (or could not be): its player is there when they were.
    void fileWritten();

private:
    void addPlayer(const QUrl &source);

    MCPCallResult::Media m_media;
    std::shared_ptr<FileChooser> m_chooser;
    QString m_downloadsFolder;
    std::function<QString(const char *)> m_text;
    std::optional<QString> m_fileName;
    std::optional<QString> m_filePath;
    QPushButton *m_save = nullptr;
    QLabel *m_saveFailure = nullptr;
    bool m_pictureRead = true;
    bool m_writing = false;
    bool m_saving = false;
    QVBoxLayout *m_column = nullptr;
};

// A form lays out at most this many fields: a tool whose schema names more parameters is given one JSON box for its
// whole arguments, checked against its schema.
inline constexpr std::size_t kMostSheetFields = 150;
// A choice lists at most this many values in its menu: one of more is a text field that offers the values that
// begin with what is typed.
inline constexpr std::size_t kMostListedChoices = 200;

// Runs one tool of another connected service from a form made from the tool's own input schema (540 × 560): every
// field shown, with its default (or, past kMostSheetFields or for whole arguments it names no property for, one JSON
// box for the whole arguments); an intersection of objects is laid out as the one object. "Run" asks first,
// every time, naming the service and the tool with the whole arguments, since such a server names no price; then the
// call, and its text and media, or the failure's text.
// A tool that declares a confirmation (its schema names the confirmation member) is a paid call instead: the members
// the program fills (the confirmation, the expected cost, the operation id) are no fields; its price is asked with
// the confirmation false once the form can run and shown on Run and in the question; the work goes only as the
// confirmed call the paid road builds (its receipt first, the price asked, the quote's operation id), and a lost
// answer is held ("may have been charged", Check again under the same operation id, listed in Activity), also when
// the sheet opens again.
// Closing the sheet stops a call under way (the server is told); its written media go with it. A paid call's answer
// is read whatever becomes of the sheet.
class ThirdPartyToolSheet final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        // One call of the provider's tool, with the server's progress notices handed on as they come; throws with
        // the error's text (an error result: its text), or CancellationError once the token is cancelled.
        std::function<QCoro::Task<MCPCallResult>(QUuid providerID, QString tool, JSONValue::Object arguments,
            MCPClient::ProgressHandler progress, CancellationToken cancellation)>
            callTool;
        std::shared_ptr<FileChooser> fileChooser;
        QString downloadsFolder;
        // The configured wording of a text (the application's own when none).
        std::function<QString(const QString &)> localize;
        // The paid road of a tool that declares a confirmation: the store that keeps its receipts across a quit
        // (none: every tool runs as one that names no price), the names the service gives the members the program
        // fills, how a first call's answer names its price (none when it names none), and the language of prices.
        QPointer<SavedWork> savedWork;
        QString confirmField = QStringLiteral("confirm");
        QString costField = QStringLiteral("expected_cost");
        QString operationIDField = QStringLiteral("op_id");
        std::function<std::optional<PaidCallQuote>(const MCPCallResult &)> readPrice;
        QString language = QStringLiteral("en");
    };

    ThirdPartyToolSheet(MCPProvider provider, MCPTool tool, Services services, QWidget *parent = nullptr);
    ~ThirdPartyToolSheet() override;

    [[nodiscard]] const ToolFormValues &values() const { return m_values; }
    [[nodiscard]] const std::vector<ToolFormField> &fields() const { return m_fields; }
    // Whether the form is laid out: a large schema is shaped for it on a worker first (Run waits meanwhile).
    [[nodiscard]] bool formLaidOut() const { return !m_shapingSchema; }
    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] const std::optional<QString> &output() const { return m_output; }
    [[nodiscard]] const std::vector<MCPCallResult::Media> &outputMedia() const { return m_outputMedia; }
    // The result's parts, in the order shown.
    [[nodiscard]] const std::vector<MCPCallResult::Part> &outputParts() const { return m_outputParts; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    // The folder of the written media (empty until one is written).
    [[nodiscard]] QString mediaFolder() const;

    [[nodiscard]] QPushButton *runButton() const { return m_runButton; }
    // While a call runs: what the server says of its progress, and Stop.
    [[nodiscard]] QLabel *progressLabel() const { return m_busy; }
    [[nodiscard]] QPushButton *stopButton() const { return m_stop; }
    [[nodiscard]] QLabel *missingLabel() const { return m_missing; }
    // What the server asked the program back for during the last call and was refused (hidden when nothing).
    [[nodiscard]] QLabel *askedLabel() const { return m_asked; }
    // The question asked before a call, with its own Run and Cancel.
    [[nodiscard]] QWidget *question() const { return m_question; }
    [[nodiscard]] QLabel *questionTitle() const { return m_questionTitle; }
    [[nodiscard]] QPlainTextEdit *questionArguments() const { return m_questionArguments; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QWidget *resultSection() const { return m_results; }
    [[nodiscard]] std::vector<ToolResultMedia *> resultMedia() const;
    [[nodiscard]] QPlainTextEdit *outputBox() const { return m_outputBox; }
    // The note under a number field whose text cannot be sent (hidden otherwise), by the field's name.
    [[nodiscard]] QLabel *numberNote(const QString &name) const;
    // The same note of any field: why its typed value cannot be read, else the first fault the argument check finds
    // in it ("Must match the pattern ^[a-z]+$.", "person.age must be a number."), after the cut of a paste that was
    // cut on its way in.
    [[nodiscard]] QLabel *fieldNote(const QString &name) const;
    // The count of a text field's characters near and over its limit ("8 / 10"; hidden before four fifths of it).
    [[nodiscard]] QLabel *countLabel(const QString &name) const;
    // What Run sends now.
    [[nodiscard]] JSONValue::Object arguments() const;
    // Why Run waits: a typed value that cannot be read ("Copies: Enter a whole number from 1 to 5."), else the first
    // fault of the arguments ("Owner: needs its member “name”."), else the first missing field ("Greeting is
    // needed"); empty when it does not.
    [[nodiscard]] QString waitingReason() const;
    [[nodiscard]] QLabel *failureLabel() const { return m_failureLabel; }
    // A tool that declares a confirmation runs on the paid road; its call (null for another tool).
    [[nodiscard]] PaidCall *paidCall() const { return m_paid.get(); }
    // What the question says of the price: that such a server names none, or the paid call's price in words.
    [[nodiscard]] QLabel *questionPrice() const { return m_questionPrice; }
    // What is said of a held paid call (hidden while none is held).
    [[nodiscard]] QLabel *heldLabel() const { return m_heldLabel; }
    // The control of a field, by its name.
    [[nodiscard]] QWidget *fieldControl(const QString &name) const;
    // The one JSON box that stands for the whole arguments of a tool that takes more than kMostSheetFields (or whose
    // whole arguments its schema names no property for), and the note under it (null for a tool whose fields are laid
    // out).
    [[nodiscard]] QPlainTextEdit *argumentsBox() const;
    [[nodiscard]] QLabel *argumentsNote() const;

    // Run: asks the question (nothing is called yet).
    void askToRun();
    // Stop: ends the call under way; the sheet shows no result for it, only "Stopped".
    void stop();
    // The question's answer.
    void answer(bool run);
    QCoro::Task<> run();

signals:
    void closeRequested();

private:
    // The tool as the form lays it out (its intersections merged) and its fields.
    struct SheetShape {
        MCPTool tool;
        std::vector<ToolFormField> fields;
    };
    [[nodiscard]] static SheetShape sheetShapeOf(const MCPTool &tool, const QStringList &filled);
    // Takes the shaped tool and lays out its fields (or its one box, or that it takes nothing).
    void layOutForm(SheetShape shape);
    [[nodiscard]] QWidget *fieldRow(const ToolFormField &field, QWidget *parent);
    // The box for the whole arguments, with its title, what it is for and its note.
    [[nodiscard]] QWidget *argumentsRow(std::size_t parameters, QWidget *parent);
    // The field of a name (none for a name of no field).
    [[nodiscard]] const ToolFormField *fieldNamed(const QString &name) const;
    // Applies a change of the values; `from` is the control being edited, whose text the syncs then leave alone.
    void edit(const std::function<void(ToolFormValues &)> &change, QWidget *from = nullptr);
    // Notes (or clears, for an empty text) why a field's typed value cannot be sent.
    void setProblem(const ToolFormField &field, const QString &problem);
    // The footer's words while a call runs before the server says how far it is.
    [[nodiscard]] QString waitingText() const;
    // Stores what a list or JSON field's control reads as (nothing while it cannot be sent) with its problem, after
    // checking it against the property's schema.
    void takeReading(const ToolFormField &field, const ProviderFieldReading &reading);
    // The one check of the whole arguments, each fault kept at the argument it lies in.
    void checkArguments();
    // A field's note: why its value cannot be read, else its first fault, after a cut paste; empty for none.
    [[nodiscard]] QString noteText(const QString &name) const;
    void refresh();
    void rebuildResults();
    [[nodiscard]] QString text(const char *key) const;
    [[nodiscard]] QString configured(const char *key) const;
    // A run begins: nothing of the last one's result, failure or stop is shown.
    void beginRun();
    // The server's words on how far the call is, for the footer while it runs.
    [[nodiscard]] MCPClient::ProgressHandler progressHandler();
    // Takes a result in: its parts, media and text, as the sheet shows them.
    void takeResult(const MCPCallResult &result);

    // --- The paid road
    // The members of the three the paid road fills that the tool declares (none: no paid road).
    [[nodiscard]] static QStringList paidMembers(const MCPTool &tool, const Services &services);
    // Makes the paid call of a tool that declares a confirmation, and picks up its held call.
    void setUpPaidRoad();
    // The footer of a paid tool: Run with its price, Check again over a held call, or why it waits.
    void refreshPaidRoad(const QString &waiting);
    // Asks the price of the arguments on screen once they can run and changed, after a short pause.
    void priceWhenReady();
    QCoro::Task<> askPrice(JSONValue::Object arguments);
    // The confirmed call at the price shown, or (`again`) the held call as it was sent.
    QCoro::Task<> runPaid(bool again);
    // The price shown now, for the arguments on screen; none while it is asked or unknown.
    [[nodiscard]] std::optional<PaidCallQuote> shownPrice() const;

    MCPProvider m_provider;
    MCPTool m_tool;
    Services m_services;
    std::vector<ToolFormField> m_fields;
    ToolFormValues m_values;
    // The one box for the whole arguments of a tool whose fields are not laid out (null otherwise).
    ToolArgumentsBox *m_argumentsBox = nullptr;
    bool m_running = false;
    std::optional<QString> m_output;
    std::vector<MCPCallResult::Media> m_outputMedia;
    std::vector<MCPCallResult::Part> m_outputParts;
    std::optional<QString> m_failure;
    // The last call was stopped by the person.
    bool m_stopped = false;
    std::unique_ptr<ToolResultFiles> m_files;
    // Lives while the sheet does, so a call that ends after the sheet closed writes nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    std::map<QString, QWidget *> m_controls;
    std::vector<std::function<void()>> m_syncs;
    // The control whose edit is being taken in: the syncs leave what is typed there alone.
    QWidget *m_editing = nullptr;
    // Fields whose typed value cannot be read, with why, and the notes under them that say it.
    std::map<QString, QString> m_problems;
    std::map<QString, QLabel *> m_notes;
    // The first fault of each argument as the one check of the whole arguments finds it, and one of the arguments
    // object itself; refreshed with every change.
    std::map<QString, ToolArgumentFault> m_faults;
    std::optional<ToolArgumentFault> m_argumentsFault;
    // The arguments those faults were found in.
    std::optional<JSONValue::Object> m_checkedArguments;
    // The check of the arguments, its schema read once for the sheet (made with the first check; a large schema is
    // read on a worker, Run waiting meanwhile), and the line that says when it checked nothing (the server judges
    // the values then).
    std::shared_ptr<const ToolArgumentsCheck> m_check;
    bool m_readingSchema = false;
    // The schema is being shaped for the form on a worker: no field is laid out yet, Run waits.
    bool m_shapingSchema = false;
    QWidget *m_fieldsBox = nullptr;
    bool m_layingOut = false;
    bool m_unchecked = false;
    QLabel *m_uncheckedLine = nullptr;
    // The cut of what was pasted into a text field, as its control tells it, by the field's name.
    std::map<QString, std::function<std::optional<PasteCut>()>> m_cuts;
    std::map<QString, QLabel *> m_counts;
    QLabel *m_missing = nullptr;
    QLabel *m_asked = nullptr;
    // The methods the server asked for during the last call, in order, once each.
    QStringList m_refusedRequests;
    QLabel *m_busy = nullptr;
    QPushButton *m_stop = nullptr;
    // Ends the call under way (and tells the server).
    CancellationSource m_stopCall;
    QPushButton *m_runButton = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_question = nullptr;
    QLabel *m_questionTitle = nullptr;
    QPlainTextEdit *m_questionArguments = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_results = nullptr;
    QVBoxLayout *m_resultsLayout = nullptr;
    QPlainTextEdit *m_outputBox = nullptr;
    QLabel *m_failureLabel = nullptr;
    QLabel *m_questionPrice = nullptr;

    // The paid road (none for a tool that declares no confirmation).
    QStringList m_paidMembers;
    std::unique_ptr<PaidCall> m_paid;
    // The arguments the price shown (or asked for now) is of.
    std::optional<JSONValue::Object> m_pricedArguments;
    bool m_pricing = false;
    // Why no price is shown for the arguments priced (the service named none, or refused to).
    std::optional<QString> m_priceProblem;
    QTimer *m_priceDelay = nullptr;
    QLabel *m_heldLabel = nullptr;
};

} // namespace tessary
