// The sheet of another service's tool offscreen over a fake call: the form's read and write rules, the question in
// front of every call (nothing called before the yes), text, picture and sound results with their private files and
// "Save…", error results, and the extension a result's type gets.
#include "Tessary/mcp/JSONInOrder.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/tools/runs/ProviderFieldControls.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"
#include "tests/support/HostileSchemas.h"
#include "tests/tools/runs/SheetTyping.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemModel>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

const char kPostcardSchema[] = R"({"type":"object","required":["greeting","copies"],"properties":{
    "greeting":{"type":"string","title":"Greeting"},
    "style":{"type":"string","enum":["sunny","rainy"],"title":"Style"},
    "copies":{"type":"integer","minimum":1,"maximum":5,"title":"Copies"},
    "size":{"type":"number","default":"12","title":"Size"},
    "pictures":{"type":"array","items":{"type":"string","format":"uri"},"x-media":"image","title":"Pictures"},
    "tags":{"type":"array","items":{"type":"string","enum":["home","work"]},"title":"Tags"}}})";

MCPProvider postcards()
{
    return MCPProvider{QUuid::createUuid(), QStringLiteral("Postcards"), QUrl(QStringLiteral("https://postcards.example.com/mcp")),
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
}

QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

JSONValue payload(const QByteArray &json)
{
    return JSONValue::parse(json);
}

struct SheetFixture {
    explicit SheetFixture(const char *schema, std::optional<QString> description = std::nullopt)
        : chooser(std::make_shared<ScriptedFileChooser>())
    {
        ThirdPartyToolSheet::Services services;
        services.callTool = [this](QUuid providerID, QString tool, JSONValue::Object arguments,
                                MCPClient::ProgressHandler progress, CancellationToken cancellation) -> QCoro::Task<MCPCallResult> {
            calls.push_back({providerID, tool, JSONValue(arguments)});
            lastCancellation = cancellation;
            if (askedBack) {
                MCPClient::Progress notice;
                notice.refusedRequest = *askedBack;
                progress(notice);
                progress(notice);
            }
            if (hold) {
                // A long call: it tells how far it is, then waits for the test (or its stop).
                if (!silent)
                    progress(MCPClient::Progress{3, 10, QStringLiteral("Rendering frames")});
                const Completion<> gate = *hold;
                co_await gate.wait(cancellation);
            }
            if (failure)
                throw *failure;
            co_return MCPCallResult::fromPayload(answer);
        };
        services.fileChooser = chooser;
        services.downloadsFolder = files.path();
        // The tool as the client reads it from a listing: with the order its schema was written in.
        MCPTool tool{QStringLiteral("make_postcard"), description, JSONValue::parse(QByteArray(schema))};
        tool.schemaMemberOrders = memberOrdersAsWritten(QByteArray(schema));
        if (const auto properties = tool.schemaMemberOrders.find(QStringLiteral("/properties"));
            properties != tool.schemaMemberOrders.end())
            tool.propertyOrder = properties->second;
        sheet = std::make_unique<ThirdPartyToolSheet>(provider, tool, services);
        sheet->show();
        // A large schema is shaped for the form on a worker.
        EXPECT_TRUE(waitUntil([&] { return sheet->formLaidOut(); }, std::chrono::seconds(60)));
        settle();
    }
    void settle()
    {
        for (int turn = 0; turn < 8; ++turn)
            QCoreApplication::processEvents();
    }
    // Run, then the question's own Run.
    void runConfirmed()
    {
        sheet->runButton()->click();
        sheet->confirmButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !sheet->running(); }, std::chrono::seconds(5)));
        settle();
    }
    template <typename Widget>
    Widget *control(const char *name) const
    {
        return qobject_cast<Widget *>(sheet->fieldControl(QString::fromLatin1(name)));
    }

    struct Call {
        QUuid providerID;
        QString tool;
        JSONValue arguments;
    };
    MCPProvider provider = postcards();
    std::shared_ptr<ScriptedFileChooser> chooser;
    QTemporaryDir files;
    std::vector<Call> calls;
    JSONValue answer = payload(R"({"content":[{"type":"text","text":"Postcard: hello"}]})");
    std::optional<MCPClientError> failure;
    // When set, the server asks the program back for this during a call (refused at once by the client).
    std::optional<QString> askedBack;
    // When set, a call reports progress (unless silent: its stream says nothing but that it is alive) and waits
    // for it.
    std::optional<Completion<>> hold;
    bool silent = false;
    // The cancellation the last call was given.
    std::optional<CancellationToken> lastCancellation;
    std::unique_ptr<ThirdPartyToolSheet> sheet;
};

} // namespace

TEST(ThirdPartyToolSheet, TheFormReadsAndWritesEachKindAsItsControlShowsIt)
{
    const std::vector<ToolFormField> fields = parseToolFormFields(JSONValue::parse(QByteArray(kPostcardSchema)));
    const auto field = [&](const char *name) {
        return *std::find_if(fields.begin(), fields.end(), [&](const ToolFormField &each) { return each.name == QLatin1String(name); });
    };
    ToolFormValues values = initialToolFormValues(fields);
    // A number whose default is a text reads as that number; a step stores a JSON number.
    EXPECT_EQ(providerFieldNumber(values, field("size")), 12);
    EXPECT_EQ(providerFieldNumber(values, field("copies")), 1) << "no value: the minimum";
    // One address of a file list, one option of a multiple choice: each sent as a list of that one text.
    setProviderFieldText(values, field("pictures"), QStringLiteral("https://cdn.example.com/a.png"));
    EXPECT_EQ(values.at(QStringLiteral("pictures")), JSONValue(JSONValue::Array{JSONValue("https://cdn.example.com/a.png")}));
    EXPECT_EQ(providerFieldText(values, field("pictures")), QStringLiteral("https://cdn.example.com/a.png"));
    setProviderFieldChoice(values, field("tags"), QStringLiteral("work"));
    EXPECT_EQ(values.at(QStringLiteral("tags")), JSONValue(JSONValue::Array{JSONValue("work")}));
    setProviderFieldChoice(values, field("style"), QString());
    EXPECT_EQ(values.at(QStringLiteral("style")), JSONValue(QString())) << "a choice is never taken back to none";
    // Text is kept as typed; an empty text removes the name.
    setProviderFieldText(values, field("greeting"), QStringLiteral("  "));
    EXPECT_EQ(values.at(QStringLiteral("greeting")), JSONValue("  "));
    setProviderFieldText(values, field("greeting"), QString());
    EXPECT_FALSE(values.count(QStringLiteral("greeting")));
    setProviderFieldText(values, field("pictures"), QString());
    EXPECT_FALSE(values.count(QStringLiteral("pictures")));

}

// A number field sends the number its text says, with no bounds but the field's own and no decimals of its own.
TEST(ThirdPartyToolSheet, NumberTextsReadAsTheyAreWrittenWithinTheFieldsOwnBounds)
{
    ToolFormField open;
    open.kind = ToolFormField::Kind::number;
    ToolFormField copies = open;
    copies.isInteger = true;
    copies.minimum = 1;
    copies.maximum = 5;
    ToolFormField atLeast = open;
    atLeast.minimum = 0.5;
    struct Case {
        const ToolFormField &field;
        const char *text;
        std::optional<double> read;
        ProviderNumberProblem problem;
    } cases[] = {
        {open, "2.5", 2.5, ProviderNumberProblem::none},
        {open, "0.75", 0.75, ProviderNumberProblem::none},
        {open, "1.125", 1.125, ProviderNumberProblem::none},
        {open, "-3", -3, ProviderNumberProblem::none},
        {open, "1234567", 1234567, ProviderNumberProblem::none},
        {open, "5000000", 5000000, ProviderNumberProblem::none},
        {open, " 7 ", 7, ProviderNumberProblem::none},
        {open, "", std::nullopt, ProviderNumberProblem::none},
        {open, "3,5", std::nullopt, ProviderNumberProblem::notANumber},
        {open, "1,000", std::nullopt, ProviderNumberProblem::notANumber},
        {open, "-", std::nullopt, ProviderNumberProblem::notANumber},
        {open, "2.", 2, ProviderNumberProblem::none},
        {open, "inf", std::nullopt, ProviderNumberProblem::notANumber},
        {copies, "2.5", 2.5, ProviderNumberProblem::notWhole},
        {copies, "7", 7, ProviderNumberProblem::outOfRange},
        {copies, "0", 0, ProviderNumberProblem::outOfRange},
        {copies, "5", 5, ProviderNumberProblem::none},
        {atLeast, "0.25", 0.25, ProviderNumberProblem::outOfRange},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(readProviderNumber(QString::fromLatin1(each.text)), each.read);
        EXPECT_EQ(providerNumberProblem(each.field, QString::fromLatin1(each.text)), each.problem);
    }
    EXPECT_EQ(providerNumberNote(copies, ProviderNumberProblem::outOfRange), QStringLiteral("Enter a whole number from 1 to 5."));
    EXPECT_EQ(providerNumberNote(atLeast, ProviderNumberProblem::outOfRange), QStringLiteral("Enter a number of at least 0.5."));
    EXPECT_EQ(providerNumberNote(open, ProviderNumberProblem::notANumber), QStringLiteral("Enter a number."));
    // A bound at the safe-integer limit, as schemas write "any whole number", is not read out.
    ToolFormField anyCount = copies;
    anyCount.maximum = 9007199254740991.0;
    EXPECT_EQ(providerNumberNote(anyCount, ProviderNumberProblem::outOfRange), QStringLiteral("Enter a whole number of at least 1."));
    anyCount.minimum = -9007199254740991.0;
    EXPECT_EQ(providerNumberNote(anyCount, ProviderNumberProblem::outOfRange), QStringLiteral("Enter a whole number."));
    for (const double value : {2.5, 0.75, -3.0, 1234567.0, 0.1, 1e21})
        EXPECT_EQ(readProviderNumber(providerNumberText(value)), value) << providerNumberText(value).toStdString();
    EXPECT_EQ(providerNumberText(1234567), QStringLiteral("1234567"));
    EXPECT_EQ(providerNumberText(0.1), QStringLiteral("0.1"));
}

// Keystrokes into the sheet's number field, one at a time as a person types: the control is never written back while
// typed into, and the question and the call carry exactly the number typed.
TEST(ThirdPartyToolSheet, TypedNumbersAreSentAsTyped)
{
    const char schema[] = R"({"type":"object","required":["first"],"properties":{
        "first":{"type":"number","title":"First"},"copies":{"type":"integer","minimum":1,"maximum":5}}})";
    for (const char *typed : {"2.5", "0.75", "-3", "1234567", "1.125"}) {
        SCOPED_TRACE(typed);
        SheetFixture fixture(schema);
        auto *first = fixture.control<QAbstractSpinBox>("first");
        ASSERT_NE(first, nullptr);
        first->setFocus();
        QTest::keyClicks(first, QString::fromLatin1(typed));
        fixture.settle();
        EXPECT_EQ(first->text(), QString::fromLatin1(typed));
        fixture.runConfirmed();
        ASSERT_EQ(fixture.calls.size(), 1u);
        EXPECT_EQ(fixture.calls[0].arguments, JSONValue::parse(QByteArray(QByteArray(R"({"first":)") + typed + "}")));
    }

    // A text that is not a number, or a whole number outside its bounds, keeps Run waiting and says why.
    SheetFixture fixture(schema);
    auto *first = fixture.control<QAbstractSpinBox>("first");
    auto *copies = fixture.control<QAbstractSpinBox>("copies");
    ASSERT_NE(copies, nullptr);
    first->setFocus();
    QTest::keyClicks(first, QStringLiteral("3,5"));
    fixture.settle();
    EXPECT_EQ(first->text(), QStringLiteral("3,5")) << "nothing typed is dropped";
    EXPECT_FALSE(fixture.sheet->runButton()->isEnabled());
    EXPECT_TRUE(fixture.sheet->numberNote(QStringLiteral("first"))->isVisible());
    EXPECT_EQ(fixture.sheet->numberNote(QStringLiteral("first"))->text(), QStringLiteral("Enter a number."));
    QTest::keyClick(first, Qt::Key_Backspace);
    QTest::keyClick(first, Qt::Key_Backspace);
    fixture.settle();
    EXPECT_FALSE(fixture.sheet->numberNote(QStringLiteral("first"))->isVisible());
    copies->setFocus();
    QTest::keyClicks(copies, QStringLiteral("7"));
    fixture.settle();
    EXPECT_EQ(fixture.sheet->numberNote(QStringLiteral("copies"))->text(), QStringLiteral("Enter a whole number from 1 to 5."));
    EXPECT_FALSE(fixture.sheet->runButton()->isEnabled());
    // Down steps into the bounds and writes the number it sends.
    QTest::keyClick(copies, Qt::Key_Down);
    fixture.settle();
    EXPECT_EQ(copies->text(), QStringLiteral("5"));
    ASSERT_TRUE(fixture.sheet->runButton()->isEnabled());
    fixture.runConfirmed();
    ASSERT_EQ(fixture.calls.size(), 1u);
    EXPECT_EQ(fixture.calls[0].arguments, JSONValue::parse(R"({"first":3,"copies":5})"));
}

// From the schema's property to what Run sends, through the sheet's own controls: a list of one row per item of
// its type, options as the schema wrote them, an object written as JSON; what cannot be built is said under the
// field and in the footer, and Run waits instead of sending a value of the wrong type.
TEST(ThirdPartyToolSheet, ListsObjectsAndOptionsAreSentAsTheSchemaAsks)
{
    using Act = std::function<void(SheetFixture &)>;
    const auto rows = [](std::vector<QString> typed) -> Act {
        return [typed](SheetFixture &fixture) {
            auto *list = fixture.control<ProviderListField>("value");
            ASSERT_NE(list, nullptr);
            for (std::size_t index = 0; index < typed.size(); ++index) {
                if (index >= list->lines().size())
                    list->addButton()->click();
                list->lines()[index]->setText(typed[index]);
            }
        };
    };
    const auto json = [](QString typed) -> Act {
        return [typed](SheetFixture &fixture) {
            auto *editor = fixture.control<QPlainTextEdit>("value");
            ASSERT_NE(editor, nullptr);
            editor->setPlainText(typed);
        };
    };
    const auto check = [](std::vector<int> boxes) -> Act {
        return [boxes](SheetFixture &fixture) {
            const QList<QCheckBox *> options = fixture.sheet->fieldControl(QStringLiteral("value"))->findChildren<QCheckBox *>();
            for (const int box : boxes)
                options.at(box)->setChecked(true);
        };
    };
    const auto choose = [](int index) -> Act {
        return [index](SheetFixture &fixture) { fixture.control<QComboBox>("value")->setCurrentIndex(index); };
    };
    const struct Case {
        const char *name;
        const char *property;
        Act act;
        // The arguments sent; none: Run waits with `refusal` in the footer.
        const char *sent;
        QString refusal;
    } cases[] = {
        {"texts", R"({"type":"array","items":{"type":"string"}})", rows({"rope", "lantern", "map"}),
            R"({"value":["rope","lantern","map"]})", {}},
        {"texts without an item type", R"({"type":"array"})", rows({"rope", "", " map "}),
            R"({"value":["rope"," map "]})", {}},
        {"whole numbers", R"({"type":"array","items":{"type":"integer"}})", rows({"3", "", "5"}), R"({"value":[3,5]})", {}},
        {"numbers", R"({"type":"array","items":{"type":"number"}})", rows({"2.5", "-1"}), R"({"value":[2.5,-1]})", {}},
        {"truth values", R"({"type":"array","items":{"type":"boolean"}})", rows({"true", "False"}),
            R"({"value":[true,false]})", {}},
        {"a number that is none", R"({"type":"array","items":{"type":"number"}})", rows({"3", "three"}), nullptr,
            QStringLiteral("Value: Item 2 is not a number.")},
        {"a whole number that is none", R"({"type":"array","items":{"type":"integer"}})", rows({"2.5"}), nullptr,
            QStringLiteral("Value: Item 1 is not a whole number.")},
        {"an empty list", R"({"type":"array","items":{"type":"string"}})", rows({""}), R"({})", {}},
        {"the default list", R"({"type":"array","items":{"type":"integer"},"default":[4,"5"]})", rows({}),
            R"({"value":[4,5]})", {}},
        {"an enum list", R"({"type":"array","items":{"type":"integer","enum":[1,2,3]}})", check({2, 0}),
            R"({"value":[1,3]})", {}},
        {"a numbered choice", R"({"type":"integer","enum":[10,20]})", choose(1), R"({"value":20})", {}},
        {"a number given as a text", R"({"type":"number","default":"12"})", Act([](SheetFixture &) {}),
            R"({"value":12})", {}},
        {"an object", R"({"type":"object","properties":{"x":{"type":"number"}}})", json(QStringLiteral("{\"x\": 1, \"y\": [true]}")),
            R"({"value":{"x":1,"y":[true]}})", {}},
        {"an object's default", R"({"type":"object","default":{"mood":"calm"}})", Act([](SheetFixture &) {}),
            R"({"value":{"mood":"calm"}})", {}},
        {"an object that is not JSON", R"({"type":"object"})", json(QStringLiteral("x: 1")), nullptr,
            QStringLiteral("Value: Enter an object in JSON, such as {\"name\": \"value\"}.")},
        {"a list where an object goes", R"({"type":"object"})", json(QStringLiteral("[1]")), nullptr,
            QStringLiteral("Value: Enter an object in JSON, such as {\"name\": \"value\"}.")},
        {"a list of objects", R"({"type":"array","items":{"type":"object"}})", json(QStringLiteral("[{\"a\": 1}]")),
            R"({"value":[{"a":1}]})", {}},
        {"a list of objects as one", R"({"type":"array","items":{"type":"object"}})", json(QStringLiteral("{\"a\": 1}")),
            nullptr, QStringLiteral("Value: Enter a list in JSON, such as [1, 2].")},
        // Members and items are checked against the schema at every depth, each fault named at its place.
        {"an object's member of the wrong type",
            R"({"type":"object","required":["name","age"],"properties":{"name":{"type":"string"},"age":{"type":"number"}}})",
            json(QStringLiteral("{\"name\": \"Ana\", \"age\": \"34\"}")), nullptr, QStringLiteral("Value: age must be a number.")},
        {"an object without a needed member",
            R"({"type":"object","required":["name","age"],"properties":{"name":{"type":"string"},"age":{"type":"number"}}})",
            json(QStringLiteral("{\"name\": \"Ana\"}")), nullptr, QStringLiteral("Value: needs its member “age”.")},
        {"a list of lists with a text among numbers",
            R"({"type":"array","items":{"type":"array","items":{"type":"number"}}})", json(QStringLiteral("[[1, \"x\"]]")),
            nullptr, QStringLiteral("Value: [1][2] must be a number.")},
        {"a list of lists that fits", R"({"type":"array","items":{"type":"array","items":{"type":"number"}}})",
            json(QStringLiteral("[[1, 2], [3]]")), R"({"value":[[1,2],[3]]})", {}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        const QByteArray schema = QByteArray(R"({"type":"object","properties":{"value":)") + QByteArray(each.property) + QByteArray("}}");
        SheetFixture fixture(schema.constData());
        if (each.act)
            each.act(fixture);
        fixture.settle();
        if (!each.sent) {
            EXPECT_FALSE(fixture.sheet->runButton()->isEnabled());
            EXPECT_EQ(fixture.sheet->missingLabel()->text(), each.refusal);
            ASSERT_NE(fixture.sheet->fieldNote(QStringLiteral("value")), nullptr);
            EXPECT_TRUE(fixture.sheet->fieldNote(QStringLiteral("value"))->isVisible());
            fixture.sheet->askToRun();
            EXPECT_FALSE(fixture.sheet->question()->isVisible());
            EXPECT_TRUE(fixture.calls.empty());
            continue;
        }
        fixture.runConfirmed();
        ASSERT_EQ(fixture.calls.size(), 1u);
        EXPECT_EQ(fixture.calls[0].arguments, JSONValue::parse(QByteArray(each.sent)))
            << fixture.calls[0].arguments.prettyJSONText().toStdString();
    }
}

// A bound of a plain field and the same bound one level down, in a JSON box, typed and clicked as a person does: the
// one check of the whole arguments says it in the same words under the field and in the footer, Run stays grey and a
// click on it sends nothing; once the value fits, what was typed is sent.
TEST(ThirdPartyToolSheet, EveryBoundIsCheckedAtEveryLevelInTheSameWords)
{
    const struct Case {
        const char *name;
        const char *property;
        // Typed into the plain field (rows of a list one by one), and the same value as JSON.
        std::vector<const char *> typed;
        const char *json;
        const char *problem;
        // A value that fits, typed into the plain field, and what it sends.
        const char *fits;
        const char *sent;
    } cases[] = {
        {"pattern", R"({"type":"string","pattern":"^[a-z]+$"})", {"ABC"}, R"("ABC")", "must match the pattern ^[a-z]+$",
            "abc", R"("abc")"},
        {"minLength", R"({"type":"string","minLength":3})", {"ab"}, R"("ab")", "must be at least 3 characters long", "abc",
            R"("abc")"},
        {"maxLength", R"({"type":"string","maxLength":3})", {"abcdef"}, R"("abcdef")", "must be at most 3 characters long",
            "abc", R"("abc")"},
        {"exclusiveMinimum", R"({"type":"number","exclusiveMinimum":0})", {"0"}, "0", "must be more than 0", "0.5", "0.5"},
        {"exclusiveMaximum", R"({"type":"number","exclusiveMaximum":1})", {"1"}, "1", "must be less than 1", "0.5", "0.5"},
        {"maxItems", R"({"type":"array","items":{"type":"string"},"maxItems":2})", {"a", "b", "c"}, R"(["a","b","c"])",
            "must hold at most 2 items", "a", R"(["a"])"},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        const QString problem = QString::fromUtf8(each.problem);
        QString sentence = problem;
        sentence[0] = sentence[0].toUpper();
        const auto refused = [&](SheetFixture &fixture, const char *name, const QString &note, const QString &footer) {
            fixture.settle();
            ASSERT_NE(fixture.sheet->fieldNote(QString::fromLatin1(name)), nullptr);
            EXPECT_TRUE(fixture.sheet->fieldNote(QString::fromLatin1(name))->isVisible());
            EXPECT_EQ(fixture.sheet->fieldNote(QString::fromLatin1(name))->text(), note);
            EXPECT_EQ(fixture.sheet->missingLabel()->text(), footer);
            EXPECT_FALSE(fixture.sheet->runButton()->isEnabled());
            QTest::mouseClick(fixture.sheet->runButton(), Qt::LeftButton);
            fixture.settle();
            EXPECT_FALSE(fixture.sheet->question()->isVisible());
            EXPECT_TRUE(fixture.calls.empty());
        };

        // The plain field.
        const QByteArray flatSchema = QByteArray(R"({"type":"object","properties":{"code":)")
            + QByteArray(each.property).chopped(1) + R"(,"title":"Code"}}})";
        SheetFixture flat(flatSchema.constData());
        QWidget *control = flat.sheet->fieldControl(QStringLiteral("code"));
        ASSERT_NE(control, nullptr);
        const auto typeInto = [&](const std::vector<const char *> &texts) {
            if (auto *list = qobject_cast<ProviderListField *>(control)) {
                for (std::size_t row = 0; row < texts.size(); ++row) {
                    if (row >= list->lines().size())
                        QTest::mouseClick(list->addButton(), Qt::LeftButton);
                    list->lines()[row]->selectAll();
                    QTest::keyClicks(list->lines()[row], QString::fromUtf8(texts[row]));
                }
                while (list->lines().size() > texts.size())
                    QTest::mouseClick(list->removeButton(int(list->lines().size()) - 1), Qt::LeftButton);
            } else {
                QWidget *editor = control;
                if (auto *number = qobject_cast<QAbstractSpinBox *>(control))
                    editor = number->findChild<QLineEdit *>();
                editor->setFocus();
                if (auto *line = qobject_cast<QLineEdit *>(editor))
                    line->selectAll();
                QTest::keyClicks(editor, QString::fromUtf8(texts.front()));
            }
        };
        typeInto(each.typed);
        refused(flat, "code", sentence + u'.', QStringLiteral("Code: ") + problem + u'.');
        typeInto({each.fits});
        flat.settle();
        ASSERT_TRUE(flat.sheet->runButton()->isEnabled()) << flat.sheet->waitingReason().toStdString();
        EXPECT_FALSE(flat.sheet->fieldNote(QStringLiteral("code"))->isVisible());
        flat.runConfirmed();
        ASSERT_EQ(flat.calls.size(), 1u);
        EXPECT_EQ(flat.calls[0].arguments, JSONValue::parse(QByteArray(QByteArray(R"({"code":)") + each.sent + "}")));

        // The same bound on a member of an object, written in its JSON box.
        const QByteArray nestedSchema = QByteArray(R"({"type":"object","properties":{"owner":{"type":"object","title":"Owner",
            "properties":{"code":)") + each.property + "}}}}";
        SheetFixture nested(nestedSchema.constData());
        auto *box = nested.control<QPlainTextEdit>("owner");
        ASSERT_NE(box, nullptr);
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("{\"code\": ") + QString::fromUtf8(each.json) + u'}');
        refused(nested, "owner", QStringLiteral("code ") + problem + u'.', QStringLiteral("Owner: code ") + problem + u'.');
        if (QLatin1String(each.name) == QLatin1String("pattern"))
            saveUiScreenshot(*nested.sheet, QStringLiteral("ThirdPartyToolSheet-nestedBound"));
    }
}

// Every text field a call carries holds what is pasted to twice its limit (the schema's maxLength, else the
// program's own) and says so: the note names the cut before the limit, the count is of what was kept, Run sends
// nothing until the text fits; then the note and the cut go.
TEST(ThirdPartyToolSheet, APasteIsHeldToTheTextsLimitAndTheCutIsSaid)
{
    SheetFixture fixture(R"({"type":"object","properties":{
        "prompt":{"type":"string","title":"Prompt"},
        "story":{"type":"string","maxLength":400,"title":"Story"},
        "names":{"type":"array","items":{"type":"string","maxLength":5},"title":"Names"}}})");
    const auto paste = [&](QWidget *field, const QString &text) {
        QApplication::clipboard()->setText(text);
        field->setFocus();
        QTest::keySequence(field, QKeySequence::Paste);
        fixture.settle();
    };
    const auto note = [&](const char *name) { return fixture.sheet->fieldNote(QString::fromLatin1(name)); };

    auto *prompt = fixture.control<QLineEdit>("prompt");
    ASSERT_NE(prompt, nullptr);
    paste(prompt, QString(1'048'576, u'x'));
    EXPECT_EQ(prompt->text().size(), 20'000);
    EXPECT_EQ(note("prompt")->text(),
        QStringLiteral("Only the first 20,000 of 1,048,576 characters were pasted. Must be at most 10,000 characters long, the longest text Tessary sends."));
    EXPECT_EQ(fixture.sheet->countLabel(QStringLiteral("prompt"))->text(), QStringLiteral("20,000 / 10,000"));
    EXPECT_FALSE(fixture.sheet->runButton()->isEnabled());
    saveUiScreenshot(*fixture.sheet, QStringLiteral("ThirdPartyToolSheet-pasteCut"));
    EXPECT_EQ(fixture.sheet->missingLabel()->text(), QStringLiteral("Prompt: must be at most 10,000 characters long, the longest text Tessary sends."));
    fixture.sheet->askToRun();
    EXPECT_TRUE(fixture.calls.empty());
    // Shortened to the limit: nothing to say, and the count near the limit stays.
    prompt->setSelection(10'000, 10'000);
    QTest::keyClick(prompt, Qt::Key_Delete);
    fixture.settle();
    EXPECT_FALSE(note("prompt")->isVisible());
    EXPECT_EQ(fixture.sheet->countLabel(QStringLiteral("prompt"))->text(), QStringLiteral("10,000 / 10,000"));

    // A long text's own limit; a list's rows hold theirs.
    auto *story = fixture.control<QPlainTextEdit>("story");
    ASSERT_NE(story, nullptr);
    paste(story, QString(1'000, u'y'));
    EXPECT_EQ(story->toPlainText().size(), 800);
    EXPECT_EQ(note("story")->text(), QStringLiteral("Only the first 800 of 1,000 characters were pasted. Must be at most 400 characters long."));
    auto *names = fixture.control<ProviderListField>("names");
    ASSERT_NE(names, nullptr);
    paste(names->lines()[0], QStringLiteral("Margarethe Anna"));
    EXPECT_EQ(names->lines()[0]->text(), QStringLiteral("Margarethe"));
    EXPECT_EQ(note("names")->text(), QStringLiteral("Only the first 10 of 15 characters were pasted. [1] must be at most 5 characters long."));
    EXPECT_FALSE(fixture.sheet->runButton()->isEnabled());
    EXPECT_TRUE(fixture.calls.empty());
}

// A JSON box names the members its schema takes in the order the schema writes them, the needed ones marked.
TEST(ThirdPartyToolSheet, AJSONBoxNamesTheMembersItTakes)
{
    SheetFixture fixture(R"({"type":"object","properties":{"value":{"type":"object","required":["name","age"],
        "properties":{"name":{"type":"string"},"nickname":{"type":"string"},"age":{"type":"number"}}}}})");
    const auto *members = fixture.sheet->findChild<QLabel *>(QStringLiteral("ThirdPartyToolSheet.members.value"));
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->text(), QStringLiteral("Members: name (needed), nickname, age (needed)"));
    EXPECT_EQ(fixture.control<QPlainTextEdit>("value")->accessibleDescription(), members->text());

    // A default that comes with a referenced object is shown in the order that object writes its members.
    SheetFixture referenced(R"({"type":"object","properties":{"value":{"$ref":"#/$defs/Owner"}},"$defs":{"Owner":{
        "type":"object","default":{"name":"Ana","age":3},"properties":{"name":{"type":"string"},"age":{"type":"number"}}}}})");
    EXPECT_EQ(referenced.control<QPlainTextEdit>("value")->toPlainText(),
        QStringLiteral("{\n  \"name\" : \"Ana\",\n  \"age\" : 3\n}"));
}

// A switch always has a value, its default or false, and never keeps Run waiting; a required field that takes null
// sends null while empty, an optional one nothing, and a number once typed.
TEST(ThirdPartyToolSheet, SwitchesAndNullsAreSentAsTheSchemaAllows)
{
    const char schema[] = R"({"type":"object","required":["ratio","urgent","label"],"properties":{
        "ratio":{"type":["number","null"]},"note":{"anyOf":[{"type":"string"},{"type":"null"}]},
        "label":{"anyOf":[{"type":"string"},{"type":"null"}]},
        "urgent":{"type":"boolean"},"loud":{"type":"boolean","default":true}}})";
    SheetFixture fixture(schema);
    EXPECT_TRUE(fixture.sheet->runButton()->isEnabled()) << fixture.sheet->waitingReason().toStdString();
    EXPECT_NE(fixture.control<QAbstractSpinBox>("ratio"), nullptr);
    fixture.runConfirmed();
    ASSERT_EQ(fixture.calls.size(), 1u);
    EXPECT_EQ(fixture.calls[0].arguments, JSONValue::parse(R"({"ratio":null,"label":null,"urgent":false,"loud":true})"));

    auto *ratio = fixture.control<QAbstractSpinBox>("ratio");
    ASSERT_NE(ratio, nullptr);
    ratio->setFocus();
    QTest::keyClicks(ratio, QStringLiteral("2.5"));
    fixture.control<QCheckBox>("urgent")->setChecked(true);
    fixture.settle();
    fixture.runConfirmed();
    ASSERT_EQ(fixture.calls.size(), 2u);
    EXPECT_EQ(fixture.calls[1].arguments, JSONValue::parse(R"({"ratio":2.5,"label":null,"urgent":true,"loud":true})"));
}

// An optional switch that also takes null is not set until the person says yes or no, and sends nothing then.
TEST(ThirdPartyToolSheet, AnOptionalSwitchThatTakesNullOffersNotSet)
{
    SheetFixture fixture(R"({"type":"object","properties":{"loud":{"type":["boolean","null"]},
        "quiet":{"anyOf":[{"type":"boolean"},{"type":"null"}],"default":true}}})");
    auto *loud = fixture.control<QComboBox>("loud");
    ASSERT_NE(loud, nullptr);
    EXPECT_EQ(loud->currentText(), QStringLiteral("Not set"));
    EXPECT_EQ(fixture.control<QComboBox>("quiet")->currentText(), QStringLiteral("Yes")) << "its default";
    fixture.runConfirmed();
    ASSERT_EQ(fixture.calls.size(), 1u);
    EXPECT_EQ(fixture.calls[0].arguments, JSONValue::parse(R"({"quiet":true})"));
    const std::pair<int, const char *> choices[] = {{2, R"({"loud":false,"quiet":true})"}, {1, R"({"loud":true,"quiet":true})"},
        {0, R"({"quiet":true})"}};
    for (const auto &[index, sent] : choices) {
        loud->setCurrentIndex(index);
        fixture.settle();
        fixture.runConfirmed();
        EXPECT_EQ(fixture.calls.back().arguments, JSONValue::parse(QByteArray(sent))) << sent;
    }
}

// A list's rows are added and removed with their buttons; what is left is what is sent.
TEST(ThirdPartyToolSheet, AListsRowsAreAddedAndRemoved)
{
    SheetFixture fixture(R"({"type":"object","required":["items"],"properties":{"items":{"type":"array","title":"Items"}}})");
    auto *list = fixture.control<ProviderListField>("items");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->lines().size(), 1u);
    EXPECT_EQ(fixture.sheet->missingLabel()->text(), QStringLiteral("Items is needed"));
    QTest::keyClicks(list->lines()[0], QStringLiteral("rope"));
    list->addButton()->click();
    ASSERT_EQ(list->lines().size(), 2u);
    EXPECT_TRUE(list->lines()[1]->hasFocus() || !fixture.sheet->isActiveWindow());
    QTest::keyClicks(list->lines()[1], QStringLiteral("lantern"));
    list->addButton()->click();
    list->lines()[2]->setText(QStringLiteral("map"));
    EXPECT_EQ(list->lines()[1]->accessibleName(), QStringLiteral("Items, item 2"));
    list->removeButton(1)->click();
    ASSERT_EQ(list->lines().size(), 2u);
    EXPECT_EQ(list->removeButton(1)->accessibleName(), QStringLiteral("Remove item 2"));
    fixture.runConfirmed();
    ASSERT_EQ(fixture.calls.size(), 1u);
    EXPECT_EQ(fixture.calls[0].arguments, JSONValue::parse(R"({"items":["rope","map"]})"));
}

// What a screen reader writes into a field is what Run sends, and a number field tells it the number it holds.
TEST(ThirdPartyToolSheet, ValuesSetThroughTheAccessibleInterfaceAreSent)
{
    SheetFixture fixture(R"({"type":"object","properties":{"greeting":{"type":"string"},"note":{"type":"string","maxLength":500},
        "copies":{"type":"integer","minimum":1,"maximum":5},"size":{"type":"number"}}})");
    QAccessibleInterface *greeting = QAccessible::queryAccessibleInterface(fixture.control<QLineEdit>("greeting"));
    ASSERT_NE(greeting, nullptr);
    greeting->setText(QAccessible::Value, QStringLiteral("Hello from the harbour"));
    QAccessibleInterface *note = QAccessible::queryAccessibleInterface(fixture.control<QPlainTextEdit>("note"));
    ASSERT_NE(note, nullptr);
    ASSERT_NE(note->editableTextInterface(), nullptr);
    note->editableTextInterface()->insertText(0, QStringLiteral("Long note"));

    auto *copies = fixture.control<QAbstractSpinBox>("copies");
    QAccessibleInterface *copiesAccess = QAccessible::queryAccessibleInterface(copies);
    ASSERT_NE(copiesAccess, nullptr);
    EXPECT_EQ(copiesAccess->role(), QAccessible::SpinBox);
    // An empty field holds no number, not 0: it offers no value to be read as one, only its (empty) text.
    EXPECT_EQ(copiesAccess->valueInterface(), nullptr);
    ASSERT_NE(copiesAccess->textInterface(), nullptr);
    EXPECT_EQ(copiesAccess->textInterface()->characterCount(), 0);
    EXPECT_EQ(copiesAccess->text(QAccessible::Value), QString());
    ASSERT_NE(copiesAccess->editableTextInterface(), nullptr);
    copiesAccess->editableTextInterface()->insertText(0, QStringLiteral("2"));
    ASSERT_NE(copiesAccess->valueInterface(), nullptr);
    EXPECT_EQ(copiesAccess->valueInterface()->currentValue(), QVariant(2.0));
    EXPECT_EQ(copiesAccess->valueInterface()->minimumValue(), QVariant(1.0));
    EXPECT_EQ(copiesAccess->valueInterface()->maximumValue(), QVariant(5.0));
    copiesAccess->valueInterface()->setCurrentValue(4);
    EXPECT_EQ(copies->text(), QStringLiteral("4"));
    EXPECT_EQ(copiesAccess->valueInterface()->currentValue(), QVariant(4.0));
    // A number typed into the field reads back as that number.
    auto *size = fixture.control<QAbstractSpinBox>("size");
    QAccessibleInterface *sizeAccess = QAccessible::queryAccessibleInterface(size);
    ASSERT_NE(sizeAccess->editableTextInterface(), nullptr);
    sizeAccess->editableTextInterface()->insertText(0, QStringLiteral("2.5"));
    EXPECT_EQ(size->text(), QStringLiteral("2.5"));
    EXPECT_EQ(sizeAccess->valueInterface()->currentValue(), QVariant(2.5));

    fixture.runConfirmed();
    ASSERT_EQ(fixture.calls.size(), 1u);
    EXPECT_EQ(fixture.calls[0].arguments,
        JSONValue::parse(R"({"greeting":"Hello from the harbour","note":"Long note","copies":4,"size":2.5})"));
}

TEST(ThirdPartyToolSheet, ResultTypesGetTheDesktopsExtension)
{
    const std::pair<const char *, const char *> cases[] = {
        {"image/webp", "webp"},
        {"image/png", "png"},
        {"image/x-unknown", "png"},
        {"audio/mpeg", "mp3"},
        {"application/x-foo", "bin"},
    };
    for (const auto &[type, extension] : cases)
        EXPECT_EQ(toolResultMediaExtension(QString::fromLatin1(type)), QString::fromLatin1(extension)) << type;
}

TEST(ThirdPartyToolSheet, EveryCallAsksFirstNamingTheServiceTheToolAndTheArguments)
{
    SheetFixture fixture(kPostcardSchema, QStringLiteral("Makes a postcard."));
    ThirdPartyToolSheet &sheet = *fixture.sheet;
    // The service's identifier reads as words in the title; the question below names the tool exactly.
    const auto *title = sheet.findChild<QLabel *>(QStringLiteral("ThirdPartyToolSheet.title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Make Postcard"));
    EXPECT_EQ(title->toolTip(), QStringLiteral("make_postcard"));
    // Two required fields missing: the first in form order (as the schema writes them) is named and Run waits.
    EXPECT_FALSE(sheet.runButton()->isEnabled());
    EXPECT_EQ(sheet.missingLabel()->text(), QStringLiteral("Greeting is needed"));
    auto *greeting = fixture.control<QLineEdit>("greeting");
    ASSERT_NE(greeting, nullptr);
    greeting->setText(QStringLiteral("   "));
    greeting->textEdited(greeting->text());
    EXPECT_EQ(sheet.missingLabel()->text(), QStringLiteral("Greeting is needed")) << "spaces alone fill nothing";
    EXPECT_FALSE(sheet.runButton()->isEnabled());
    greeting->setText(QStringLiteral("Greetings from the harbour"));
    greeting->textEdited(greeting->text());
    EXPECT_EQ(sheet.missingLabel()->text(), QStringLiteral("Copies is needed")) << "the shown minimum is not a value";
    EXPECT_FALSE(sheet.runButton()->isEnabled());
    auto *copies = fixture.control<QAbstractSpinBox>("copies");
    ASSERT_NE(copies, nullptr);
    copies->stepUp();
    EXPECT_EQ(sheet.values().at(QStringLiteral("copies")), JSONValue(2.0));
    ASSERT_TRUE(sheet.runButton()->isEnabled());

    sheet.runButton()->click();
    EXPECT_TRUE(fixture.calls.empty()) << "nothing runs before the yes";
    ASSERT_TRUE(sheet.question()->isVisible());
    EXPECT_EQ(sheet.questionTitle()->text(), QStringLiteral("This runs on Postcards. Continue?"));
    const QString arguments = sheet.questionArguments()->toPlainText();
    EXPECT_TRUE(arguments.startsWith(QStringLiteral("make_postcard\n"))) << arguments.toStdString();
    EXPECT_TRUE(arguments.contains(QStringLiteral("Greetings from the harbour"))) << arguments.toStdString();
    EXPECT_TRUE(arguments.contains(QStringLiteral("\"size\" : 12"))) << "the default is sent as a number: " << arguments.toStdString();
    sheet.cancelButton()->click();
    EXPECT_FALSE(sheet.question()->isVisible());
    EXPECT_TRUE(fixture.calls.empty());

    fixture.runConfirmed();
    ASSERT_EQ(fixture.calls.size(), 1u);
    EXPECT_EQ(fixture.calls[0].providerID, fixture.provider.id);
    EXPECT_EQ(fixture.calls[0].tool, QStringLiteral("make_postcard"));
    EXPECT_EQ(fixture.calls[0].arguments,
        JSONValue::parse(QByteArray(R"({"greeting":"Greetings from the harbour","copies":2,"size":12})")));
    ASSERT_NE(sheet.outputBox(), nullptr);
    EXPECT_EQ(sheet.outputBox()->toPlainText(), QStringLiteral("Postcard: hello"));

    // The next call asks again.
    sheet.runButton()->click();
    EXPECT_TRUE(sheet.question()->isVisible());
    EXPECT_EQ(fixture.calls.size(), 1u);
}

TEST(ThirdPartyToolSheet, PicturesAndSoundsShowWithSaveAndTheirFilesGoWithTheSheet)
{
    SheetFixture fixture(R"({"type":"object","properties":{}})");
    ThirdPartyToolSheet &sheet = *fixture.sheet;
    const QList<QLabel *> labels = sheet.findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
        [](QLabel *each) { return each->text() == QStringLiteral("This tool takes no parameters."); }));
    EXPECT_TRUE(sheet.runButton()->isEnabled()) << "no parameters, nothing missing";
    const QByteArray picture = pngBytes();
    const QByteArray sound("RIFF----WAVEfmt sound bytes");
    fixture.answer = JSONValue(JSONValue::Object{{QStringLiteral("content"),
        JSONValue(JSONValue::Array{
            JSONValue(JSONValue::Object{{QStringLiteral("type"), JSONValue("image")}, {QStringLiteral("mimeType"), JSONValue("image/png")},
                {QStringLiteral("data"), JSONValue(QString::fromLatin1(picture.toBase64()))}}),
            JSONValue(JSONValue::Object{{QStringLiteral("type"), JSONValue("audio")}, {QStringLiteral("mimeType"), JSONValue("audio/mpeg")},
                {QStringLiteral("data"), JSONValue(QString::fromLatin1(sound.toBase64()))}}),
        })}});
    fixture.runConfirmed();
    ASSERT_EQ(fixture.calls.size(), 1u);
    EXPECT_EQ(fixture.calls[0].arguments, JSONValue(JSONValue::Object{}));
    EXPECT_EQ(sheet.outputBox(), nullptr) << "media without text: no text box";
    const std::vector<ToolResultMedia *> media = sheet.resultMedia();
    ASSERT_EQ(media.size(), 2u);
    saveUiScreenshot(sheet, QStringLiteral("ThirdPartyToolSheet-media"));

    // The picture is drawn from its bytes, never written out; it can be saved.
    EXPECT_NE(media[0]->findChild<QLabel *>(QStringLiteral("ToolResultMedia.picture")), nullptr);
    EXPECT_FALSE(media[0]->filePath());
    ASSERT_NE(media[0]->saveButton(), nullptr);
    // The sound plays from a file of its own in a private folder, once a worker wrote it.
    ASSERT_TRUE(test::waitUntil([&] { return !media[1]->isWriting(); }));
    ASSERT_TRUE(media[1]->filePath());
    EXPECT_TRUE(media[1]->filePath()->endsWith(QStringLiteral(".mp3")));
    QFile written(*media[1]->filePath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), sound);
    const QString folder = sheet.mediaFolder();
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
        QFileDevice::Permissions());
    EXPECT_NE(media[1]->findChild<QWidget *>(QStringLiteral("ToolResultMedia.player")), nullptr);

    // Save… proposes "Result.mp3" in Downloads and writes the bytes as they came.
    const QString saved = fixture.files.filePath(QStringLiteral("tune.mp3"));
    fixture.chooser->answers = {saved};
    run(media[1]->save());
    EXPECT_EQ(fixture.chooser->requests.back().suggestedName, QStringLiteral("Result.mp3"));
    EXPECT_EQ(fixture.chooser->requests.back().startFolder, fixture.files.path());
    QFile copy(saved);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), sound);
    // Below a file nothing can be written: the reason shows.
    fixture.chooser->answers = {saved + QStringLiteral("/tune.mp3")};
    run(media[1]->save());
    EXPECT_FALSE(media[1]->saveFailureLabel()->isHidden());
    EXPECT_TRUE(media[1]->saveFailureLabel()->text().startsWith(QStringLiteral("The file could not be saved")));

    fixture.sheet.reset();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the written media go with the sheet";
}

// A result of every kind of part shows each in the order the service gave them: the text above the picture it
// introduces, an embedded text resource's text, a file to save under its own name and type, a link's name with its
// address, and structured content as a readable list in place of its raw JSON.
TEST(ThirdPartyToolSheet, EveryPartOfAResultShowsInItsOrder)
{
    SheetFixture fixture(R"({"type":"object","properties":{}})");
    ThirdPartyToolSheet &sheet = *fixture.sheet;
    const QByteArray gzip("\x1f\x8b\x08\x00 compressed", 15);
    fixture.answer = payload(QByteArray(QByteArray(R"({"content":[
        {"type":"text","text":"Here's the image you requested:"},
        {"type":"image","mimeType":"image/png","data":")") + pngBytes().toBase64() + R"("},
        {"type":"resource","resource":{"uri":"demo://resource/static/document/notes.md","mimeType":"text/markdown","text":"# Notes\nThe tide is high."}},
        {"type":"resource","resource":{"uri":"demo://resource/blob/archive.gz","mimeType":"application/gzip","blob":")"
        + gzip.toBase64() + R"("}},
        {"type":"resource_link","uri":"demo://resource/dynamic/text/1","name":"Resource 1","mimeType":"text/plain"},
        {"type":"text","text":"{\"sum\":5}"}]})"));
    fixture.runConfirmed();

    const QList<QWidget *> shown = sheet.resultSection()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QStringList order;
    for (QWidget *each : shown) {
        if (each->isHidden())
            continue;
        if (auto *box = qobject_cast<QPlainTextEdit *>(each))
            order << u"text:" + box->toPlainText();
        else if (auto *media = qobject_cast<ToolResultMedia *>(each))
            order << (media->findChild<QLabel *>(QStringLiteral("ToolResultMedia.file"))
                    ? u"file:" + media->findChild<QLabel *>(QStringLiteral("ToolResultMedia.file"))->text()
                    : QStringLiteral("picture"));
        else if (each->objectName() == QLatin1String("ThirdPartyToolSheet.link"))
            order << u"link:" + qobject_cast<QLabel *>(each)->text();
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("text:Here's the image you requested:"), QStringLiteral("picture"),
                         QStringLiteral("text:# Notes\nThe tide is high."),
                         QStringLiteral("file:archive.gz · application/gzip"),
                         QStringLiteral("link:Resource 1\ndemo://resource/dynamic/text/1"),
                         QStringLiteral("text:{\"sum\":5}")}))
        << "the last text is not the structured content's JSON (there is none): it stays as it came";
    saveUiScreenshot(sheet, QStringLiteral("ThirdPartyToolSheet-parts"));

    // The file is offered under its own name and saved as it came; it is never written out to be played.
    std::vector<ToolResultMedia *> media = sheet.resultMedia();
    ASSERT_EQ(media.size(), 2u);
    EXPECT_FALSE(media[1]->filePath());
    ASSERT_NE(media[1]->saveButton(), nullptr);
    const QString saved = fixture.files.filePath(QStringLiteral("archive.gz"));
    fixture.chooser->answers = {saved};
    run(media[1]->save());
    EXPECT_EQ(fixture.chooser->requests.back().suggestedName, QStringLiteral("archive.gz"));
    QFile copy(saved);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), gzip);

    // A text that is only the structured content's JSON reads as a list.
    fixture.answer = payload(R"({"content":[{"type":"text","text":"{\"temperature\": 22.5, \"conditions\": \"Sunny\", \"tags\": [\"warm\"]}"}],
        "structuredContent":{"temperature":22.5,"conditions":"Sunny","tags":["warm"]}})");
    fixture.runConfirmed();
    ASSERT_NE(sheet.outputBox(), nullptr);
    EXPECT_EQ(sheet.outputBox()->toPlainText(), QStringLiteral("conditions: Sunny\ntags:\n  - warm\ntemperature: 22.5"));

    // A text that says less than the structured content (a warning only in the data): both are shown, the text first.
    fixture.answer = payload(R"({"content":[{"type":"text","text":"Sunny, 22 °C"}],
        "structuredContent":{"conditions":"Sunny","warning":"Storm after six"}})");
    fixture.runConfirmed();
    // The earlier result's boxes go first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList boxes;
    for (const QPlainTextEdit *box : sheet.findChildren<QPlainTextEdit *>(QStringLiteral("ThirdPartyToolSheet.output")))
        boxes << box->toPlainText();
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("Sunny, 22 °C"), QStringLiteral("conditions: Sunny\nwarning: Storm after six")}));
}

// A long call shows what the server says of its progress and can be stopped; a stopped call shows no result and
// no failure, and the sheet can run again.
TEST(ThirdPartyToolSheet, ALongCallShowsItsProgressAndStops)
{
    SheetFixture fixture(R"({"type":"object","properties":{}})");
    ThirdPartyToolSheet &sheet = *fixture.sheet;
    EXPECT_EQ(toolProgressText(MCPClient::Progress{2, std::nullopt, std::nullopt}), QStringLiteral("Working… 2"));
    EXPECT_EQ(toolProgressText(MCPClient::Progress{0.5, 1, QString()}), QStringLiteral("Working… 0.5 of 1"));
    fixture.hold = Completion<>();
    sheet.runButton()->click();
    sheet.confirmButton()->click();
    fixture.settle();
    ASSERT_TRUE(sheet.running());
    EXPECT_TRUE(sheet.progressLabel()->isVisible());
    EXPECT_EQ(sheet.progressLabel()->text(), QStringLiteral("Rendering frames (3 of 10)"));
    ASSERT_TRUE(sheet.stopButton()->isVisible());
    saveUiScreenshot(sheet, QStringLiteral("ThirdPartyToolSheet-progress"));
    sheet.stopButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet.running(); }, std::chrono::seconds(5)));
    fixture.settle();
    EXPECT_FALSE(sheet.failure());
    EXPECT_FALSE(sheet.output());
    EXPECT_FALSE(sheet.stopButton()->isVisible());
    EXPECT_TRUE(sheet.runButton()->isEnabled());
    const auto *stopped = sheet.findChild<QLabel *>(QStringLiteral("ThirdPartyToolSheet.stopped"));
    ASSERT_NE(stopped, nullptr);
    EXPECT_EQ(stopped->text(), QStringLiteral("Stopped"));

    fixture.hold.reset();
    fixture.runConfirmed();
    EXPECT_EQ(fixture.calls.size(), 2u);
    EXPECT_EQ(sheet.output(), QStringLiteral("Postcard: hello"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("ThirdPartyToolSheet.stopped")), nullptr);

    // A call whose server says nothing of how far it is says what the sheet waits for.
    fixture.hold = Completion<>();
    fixture.silent = true;
    sheet.runButton()->click();
    sheet.confirmButton()->click();
    fixture.settle();
    ASSERT_TRUE(sheet.running());
    EXPECT_EQ(sheet.progressLabel()->text(), QStringLiteral("Waiting for Postcards to answer; it has not said how far it is."));
    sheet.stopButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet.running(); }, std::chrono::seconds(5)));
    fixture.silent = false;

    // Closing the sheet while a call runs stops the call: its cancellation reaches the service.
    fixture.hold = Completion<>();
    sheet.runButton()->click();
    sheet.confirmButton()->click();
    fixture.settle();
    ASSERT_TRUE(sheet.running());
    ASSERT_TRUE(fixture.lastCancellation);
    EXPECT_FALSE(fixture.lastCancellation->isCancelled());
    const CancellationToken token = *fixture.lastCancellation;
    fixture.sheet.reset();
    fixture.settle();
    EXPECT_TRUE(token.isCancelled());
}

// What the server asked for during a call and was refused is said above the answer, once; the next call starts clean.
TEST(ThirdPartyToolSheet, WhatTheServerAskedForIsSaid)
{
    SheetFixture fixture(R"({"type":"object","properties":{}})");
    fixture.askedBack = QStringLiteral("roots/list");
    fixture.runConfirmed();
    ASSERT_TRUE(fixture.sheet->askedLabel()->isVisible());
    EXPECT_EQ(fixture.sheet->askedLabel()->text(),
        QStringLiteral("The server asked for the folders it may use (roots/list), which this app does not offer; it was "
                       "told so."));
    EXPECT_EQ(fixture.sheet->output(), QStringLiteral("Postcard: hello"));
    EXPECT_EQ(refusedServerRequestText(QStringLiteral("tasks/get")),
        QStringLiteral("The server asked for “tasks/get”, which this app does not offer; it was told so."));

    fixture.askedBack.reset();
    fixture.runConfirmed();
    EXPECT_FALSE(fixture.sheet->askedLabel()->isVisible());
}

TEST(ThirdPartyToolSheet, AnErrorShowsItsTextAndAnEmptyAnswerSaysSo)
{
    SheetFixture fixture(R"({"type":"object","properties":{}})");
    ThirdPartyToolSheet &sheet = *fixture.sheet;
    fixture.answer = payload(R"({"content":[{"type":"text","text":""}]})");
    fixture.runConfirmed();
    ASSERT_NE(sheet.outputBox(), nullptr);
    EXPECT_EQ(sheet.outputBox()->toPlainText(), QStringLiteral("Done. The server returned no text."));

    fixture.failure = MCPClientError::transport(0, QStringLiteral("The postcard press is out of ink."));
    fixture.runConfirmed();
    ASSERT_NE(sheet.failureLabel(), nullptr);
    EXPECT_EQ(sheet.failureLabel()->text(), QStringLiteral("The postcard press is out of ink."));
    EXPECT_EQ(sheet.outputBox(), nullptr) << "the earlier output is cleared";
    EXPECT_FALSE(sheet.output());
    EXPECT_EQ(fixture.calls.size(), 2u);
}

// Picture bytes another service sent are decoded on a worker within the program's limits and fitted into the
// 440 × 300 box: the result's place is empty while they are read; bytes beyond the limits or cut short show no
// picture, and Save still writes them as they came.
TEST(ThirdPartyToolSheet, AResultPictureIsDecodedOffTheMainThreadWithinTheLimits)
{
    const auto flatPng = [](QSize size) {
        QImage picture(size, QImage::Format_Grayscale8);
        picture.fill(90);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return bytes;
    };
    const QByteArray large = flatPng(QSize(6000, 6000));
    const QByteArray beyond = flatPng(QSize(12000, 12000));
    const struct {
        const char *name;
        QByteArray bytes;
        QSize shown; // empty: no picture
    } cases[] = {
        {"6,000 px square", large, QSize(300, 300)},
        {"12,000 px square, beyond the limit", beyond, QSize()},
        {"cut short", large.left(large.size() / 2), QSize()},
    };
    QTemporaryDir downloads;
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        ToolResultFiles files;
        auto chooser = std::make_shared<test::ScriptedFileChooser>();
        MCPCallResult::Media media;
        media.mimeType = QStringLiteral("image/png");
        media.data = each.bytes;
        ToolResultMedia view(media, files, chooser, downloads.path(), [](const char *text) { return QString::fromUtf8(text); });
        view.show();
        // Made without decoding anything: the picture is read after the view exists.
        EXPECT_FALSE(view.isPictureRead());
        ASSERT_TRUE(test::waitUntil([&] { return view.isPictureRead(); }, std::chrono::seconds(60)));
        auto *picture = view.findChild<QLabel *>(QStringLiteral("ToolResultMedia.picture"));
        ASSERT_NE(picture, nullptr);
        if (each.shown.isEmpty()) {
            EXPECT_TRUE(picture->isHidden());
            EXPECT_TRUE(picture->pixmap().isNull());
        } else {
            EXPECT_FALSE(picture->isHidden());
            EXPECT_EQ(picture->pixmap().size(), each.shown);
        }
        ASSERT_NE(view.saveButton(), nullptr);
        const QString saved = downloads.filePath(QString::fromUtf8(each.name) + QStringLiteral(".png"));
        chooser->answers = {saved};
        test::run(view.save());
        QFile written(saved);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), each.bytes);
    }
}

// A service's sound or clip as bytes, up to 200 MB: the view is made before a byte is written (the write and its
// sync run on a worker), its player comes once the file holds the bytes; Save writes them again on a worker too.
TEST(ThirdPartyToolSheet, AResultSoundOrClipIsWrittenAndSavedOffTheMainThread)
{
    const struct {
        const char *mimeType;
        qsizetype size;
        const char *savedName;
    } cases[] = {
        {"audio/mpeg", 3 * 1024 * 1024, "tune.mp3"},
        {"video/mp4", 200 * 1024 * 1024, "clip.mp4"},
    };
    QTemporaryDir downloads;
    for (const auto &each : cases) {
        SCOPED_TRACE(each.mimeType);
        QByteArray bytes(each.size, Qt::Uninitialized);
        for (qsizetype index = 0; index < bytes.size(); index += 4096)
            bytes[index] = char(index / 4096);
        ToolResultFiles files;
        auto chooser = std::make_shared<ScriptedFileChooser>();
        MCPCallResult::Media media;
        media.mimeType = QString::fromLatin1(each.mimeType);
        media.data = bytes;
        ToolResultMedia view(media, files, chooser, downloads.path(), [](const char *text) { return QString::fromUtf8(text); });
        view.show();
        // Made without waiting for the write: no file and no player yet.
        EXPECT_TRUE(view.isWriting());
        EXPECT_FALSE(view.filePath());
        EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("ToolResultMedia.player")), nullptr);
        ASSERT_TRUE(waitUntil([&] { return !view.isWriting(); }, std::chrono::seconds(120)));
        ASSERT_TRUE(view.filePath());
        EXPECT_NE(view.findChild<QWidget *>(QStringLiteral("ToolResultMedia.player")), nullptr);
        {
            QFile written(*view.filePath());
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_EQ(written.size(), each.size);
            EXPECT_TRUE(written.readAll() == bytes);
        }

        const QString saved = downloads.filePath(QString::fromLatin1(each.savedName));
        chooser->answers = {saved};
        std::optional<bool> done;
        // Every worker of the pool held until the save is under way: its write cannot start, let alone end, on a
        // worker before they are let go, so a save that finishes meanwhile wrote on the main thread.
        QThreadPool &pool = *QThreadPool::globalInstance();
        const int workers = pool.maxThreadCount();
        QSemaphore holding;
        QSemaphore letGo;
        for (int index = 0; index < workers; ++index)
            pool.start([&holding, &letGo] {
                holding.release();
                letGo.acquire();
            });
        holding.acquire(workers);
        [](ToolResultMedia &view, std::optional<bool> &done) -> QCoro::Task<> {
            co_await view.save();
            done = true;
        }(view, done);
        // Back from the chooser's answer before the bytes are written.
        EXPECT_FALSE(done.has_value());
        letGo.release(workers);
        ASSERT_TRUE(waitUntil([&] { return done.has_value(); }, std::chrono::seconds(120)));
        EXPECT_TRUE(view.saveFailureLabel()->isHidden());
        QFile copy(saved);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copy.readAll() == bytes);
    }
}

namespace {

// What a person and the server see of the argument "owner" of a sheet: the field's kind, its choices and members
// line, and for each probe typed into it the note under it, why Run waits, what Run sends (on the call), "What will
// be sent" on the sheet's question and the chat's consent line for the same arguments.
struct OwnerReading {
    ToolFormField::Kind kind = ToolFormField::Kind::text;
    ToolFormField::Shape shape = ToolFormField::Shape::plain;
    QString jsonType;
    QString itemType;
    QStringList itemTypes;
    bool nullable = false;
    QStringList options;
    QString members;
    struct Probe {
        QString note;
        QString waiting;
        bool runs = false;
        QString sent;
        QString asked;
        QString chatConsent;
        bool operator==(const Probe &) const = default;
    };
    std::vector<Probe> probes;
    bool operator==(const OwnerReading &) const = default;
};

void PrintTo(const OwnerReading &reading, std::ostream *out)
{
    *out << "kind " << int(reading.kind) << " shape " << int(reading.shape) << " json " << reading.jsonType.toStdString()
         << " items " << reading.itemType.toStdString() << " places " << reading.itemTypes.join(u',').toStdString()
         << " nullable " << reading.nullable << " options "
         << reading.options.join(u',').toStdString() << " members «" << reading.members.toStdString() << "»";
    for (const OwnerReading::Probe &probe : reading.probes)
        *out << "\n  note «" << probe.note.toStdString() << "» waiting «" << probe.waiting.toStdString() << "» runs "
             << probe.runs << " sent " << probe.sent.toStdString() << " asked «" << probe.asked.toStdString()
             << "» chat " << probe.chatConsent.toStdString();
}

// Types a probe into the field as a person would: a JSON box's text, a number's text, a list's rows (one a line of
// the probe, rows added as needed), a choice by its value.
// The process's resident memory (kB), as Linux reports it.
qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

void typeInto(SheetFixture &fixture, const QString &typed)
{
    typeIntoField(*fixture.sheet, QStringLiteral("owner"), typed);
    fixture.settle();
}

OwnerReading readOwner(const QByteArray &schema, const std::vector<QString> &probes)
{
    SheetFixture fixture(schema.constData());
    OwnerReading reading;
    const auto &fields = fixture.sheet->fields();
    const auto field = std::find_if(fields.begin(), fields.end(), [](const ToolFormField &each) { return each.name == u"owner"; });
    if (field == fields.end())
        return reading;
    reading.kind = field->kind;
    reading.shape = field->shape;
    reading.jsonType = field->jsonType;
    reading.itemType = field->itemType;
    reading.itemTypes = field->itemTypes;
    reading.nullable = field->nullable;
    for (const ToolFormField::Option &option : field->options)
        reading.options << option.label + u'=' + QString::fromUtf8(option.json.serialized());
    if (const auto *members = fixture.sheet->findChild<QLabel *>(QStringLiteral("ThirdPartyToolSheet.members.owner")))
        reading.members = members->text();
    const JSONValue inputSchema = JSONValue::parse(schema);
    for (const QString &probe : probes) {
        typeInto(fixture, probe);
        OwnerReading::Probe seen;
        const QLabel *note = fixture.sheet->fieldNote(QStringLiteral("owner"));
        seen.note = note && note->isVisibleTo(fixture.sheet.get()) ? note->text() : QString();
        seen.waiting = fixture.sheet->waitingReason();
        seen.runs = fixture.sheet->runButton()->isEnabled();
        if (seen.runs) {
            fixture.sheet->runButton()->click();
            seen.asked = fixture.sheet->questionArguments()->toPlainText();
            fixture.sheet->confirmButton()->click();
            EXPECT_TRUE(waitUntil([&] { return !fixture.sheet->running(); }, std::chrono::seconds(5)));
            fixture.settle();
            const JSONValue sent = fixture.calls.back().arguments;
            seen.sent = QString::fromUtf8(sent.serialized());
            seen.chatConsent = QString::fromUtf8(
                compactJSONInOrder(sent, schemaOrdersOfValue(sent, inputSchema, memberOrdersAsWritten(schema))));
        }
        reading.probes.push_back(seen);
    }
    return reading;
}

// An input schema whose argument "owner" is `owner`, beside a needed "title" (already filled by its default) and
// the named schemas `defs` under `under` ("$defs" or "definitions").
QByteArray ownerSchema(const QByteArray &owner, const QByteArray &defs = "{}", const QByteArray &under = "$defs",
    const QByteArray &more = "")
{
    return QByteArray(R"({"type":"object","required":["title"],"properties":{"title":{"type":"string","default":"Deed"},)")
        + more + R"("owner":)" + owner + R"(},")" + under + R"(":)" + defs + "}";
}

} // namespace

// An argument written by reference reads as the same argument written in place, for every reader of its schema: the
// field it is drawn as, the members line, the notes and why Run waits, what is sent and both consent lines. Each
// shape schema generators write is set beside its twin written in place.
TEST(ThirdPartyToolSheet, AnArgumentGivenByReferenceReadsAsTheSameArgumentWrittenInPlace)
{
    // An owner: its members written name first (not by name), age a whole number.
    const char owner[] = R"({"type":"object","description":"Who owns it","required":["name"],
        "properties":{"name":{"type":"string"},"age":{"type":"integer"}}})";
    const QByteArray ownerDefs = QByteArray(R"({"Owner":)") + owner + "}";
    const std::vector<QString> objectProbes{QStringLiteral(R"({"age":3,"name":"Ana"})"), QStringLiteral(R"({"name":3})"),
        QStringLiteral("{}"), QStringLiteral(R"({"name":"Ana","age":2.5})"), QStringLiteral("[1]"), QString()};
    const QByteArray inlineOwner = ownerSchema(owner);

    using Kind = ToolFormField::Kind;
    using Shape = ToolFormField::Shape;
    struct Case {
        const char *shape;
        QByteArray inPlace;
        QByteArray written;
        std::vector<QString> probes;
        // The field both are drawn as, and its members line.
        Kind kind = Kind::text;
        Shape drawn = Shape::json;
        const char *members = "Members: name (needed), age";
        // What the first probe sends, where the row is there for it.
        const char *firstSent = nullptr;
    };
    const QByteArray address = R"({"type":"object","required":["city"],"properties":{"city":{"type":"string"}}})";
    const QByteArray person = R"({"type":"object","required":["name"],"properties":{"name":{"type":"string"}}})";
    const QByteArray company = R"({"type":"object","required":["company"],"properties":{"company":{"type":"string"},"vat":{"type":"string"}}})";
    const QByteArray trust = R"({"type":"object","required":["trust"],"properties":{"trust":{"type":"string"}}})";
    const Case cases[] = {
        {"$defs", inlineOwner, ownerSchema(R"({"$ref":"#/$defs/Owner"})", ownerDefs), objectProbes},
        {"definitions", inlineOwner, ownerSchema(R"({"$ref":"#/definitions/Owner"})", ownerDefs, "definitions"), objectProbes},
        {"used twice", ownerSchema(owner, "{}", "$defs", R"("buyer":{"$ref":"#/properties/owner"},)"),
            ownerSchema(R"({"$ref":"#/definitions/Owner"})", ownerDefs, "definitions", R"("buyer":{"$ref":"#/definitions/Owner"},)"),
            objectProbes},
        {"the place of the first use", ownerSchema(owner, "{}", "$defs", R"("buyer":)" + QByteArray(owner) + ","),
            ownerSchema(R"({"$ref":"#/properties/buyer"})", "{}", "$defs", R"("buyer":)" + QByteArray(owner) + ","),
            objectProbes},
        {"allOf with a description", inlineOwner,
            ownerSchema(R"({"allOf":[{"$ref":"#/$defs/Owner"}],"description":"Who owns it"})",
                R"({"Owner":{"type":"object","required":["name"],"properties":{"name":{"type":"string"},"age":{"type":"integer"}}}})"),
            objectProbes},
        {"anyOf with null",
            ownerSchema(R"({"type":["object","null"],"description":"Who owns it","required":["name"],
                "properties":{"name":{"type":"string"},"age":{"type":"integer"}}})"),
            ownerSchema(R"({"anyOf":[{"$ref":"#/$defs/Owner"},{"type":"null"}]})", ownerDefs), objectProbes},
        {"list items", ownerSchema(QByteArray(R"({"type":"array","items":)" + QByteArray(owner) + "}").constData()),
            ownerSchema(R"({"type":"array","items":{"$ref":"#/$defs/Owner"}})", ownerDefs),
            {QStringLiteral(R"([{"age":3,"name":"Ana"}])"), QStringLiteral(R"([{"name":3}])"), QStringLiteral("[{}]"),
                QStringLiteral(R"({"name":"Ana"})")}},
        {"nested inside the referenced object",
            ownerSchema(QByteArray(R"({"type":"object","required":["name"],"properties":{"name":{"type":"string"},"address":)"
                + address + "}}").constData()),
            ownerSchema(R"({"$ref":"#/$defs/Owner"})",
                QByteArray(R"({"Owner":{"type":"object","required":["name"],"properties":{"name":{"type":"string"},
                    "address":{"$ref":"#/$defs/Address"}}},"Address":)" + address + "}").constData()),
            {QStringLiteral(R"({"name":"Ana","address":{"city":"Oslo"}})"),
                QStringLiteral(R"({"name":"Ana","address":{"city":3}})"), QStringLiteral(R"({"name":"Ana","address":{}})")},
            Kind::text, Shape::json, "Members: name (needed), address"},
        {"a union of two objects", ownerSchema(QByteArray(R"({"anyOf":[)" + person + "," + company + "]}").constData()),
            ownerSchema(R"({"anyOf":[{"$ref":"#/$defs/Person"},{"$ref":"#/$defs/Company"}]})",
                QByteArray(R"({"Person":)" + person + R"(,"Company":)" + company + "}").constData()),
            {QStringLiteral(R"({"name":"Ana"})"), QStringLiteral(R"({"vat":"1","company":"Acme"})"),
                QStringLiteral(R"({"vat":"1"})"), QStringLiteral("3"), QString()},
            Kind::text, Shape::json, "Members: name (needed); or: company (needed), vat"},
        {"a reference that loops (a manager is an owner)",
            ownerSchema(R"({"type":"object","required":["name"],"properties":{"name":{"type":"string"},
                "manager":{"type":"object","required":["name"],"properties":{"name":{"type":"string"}}}}})"),
            ownerSchema(R"({"$ref":"#/$defs/Owner"})",
                R"({"Owner":{"type":"object","required":["name"],"properties":{"name":{"type":"string"},
                    "manager":{"$ref":"#/$defs/Owner"}}}})"),
            {QStringLiteral(R"({"name":"Ana","manager":{"name":"Bo"}})"), QStringLiteral(R"({"name":"Ana","manager":{"name":3}})"),
                QStringLiteral(R"({"name":"Ana","manager":{}})")},
            Kind::text, Shape::json, "Members: name (needed), manager"},
        {"allOf of two objects", inlineOwner,
            ownerSchema(R"({"allOf":[{"$ref":"#/$defs/Named"},{"$ref":"#/$defs/Aged"}],"description":"Who owns it"})",
                R"({"Named":{"type":"object","required":["name"],"properties":{"name":{"type":"string"}}},
                    "Aged":{"type":"object","properties":{"age":{"type":"integer"}}}})"),
            objectProbes},
        {"allOf of two closed objects, as zod writes A & B",
            ownerSchema(R"({"type":"object","additionalProperties":false,"description":"Who owns it","required":["name"],
                "properties":{"name":{"type":"string"},"age":{"type":"integer"}}})"),
            ownerSchema(R"({"allOf":[{"type":"object","additionalProperties":false,"required":["name"],"properties":{"name":{"type":"string"}}},
                {"type":"object","additionalProperties":false,"properties":{"age":{"type":"integer"}}}],"description":"Who owns it"})"),
            {QStringLiteral(R"({"age":3,"name":"Ana"})"), QStringLiteral(R"({"name":"Ana","pet":1})"), QStringLiteral("{}")}},
        {"allOf whose members both bound one member",
            ownerSchema(R"({"type":"object","required":["name"],"properties":{"name":{"type":"string","minLength":2,
                "maxLength":4},"age":{"type":"integer","minimum":0}}})"),
            ownerSchema(R"({"allOf":[{"type":"object","required":["name"],"properties":{"name":{"type":"string","minLength":2}}},
                {"$ref":"#/$defs/Short"}]})",
                R"({"Short":{"properties":{"name":{"maxLength":4},"age":{"type":"integer","minimum":0}}}})"),
            {QStringLiteral(R"({"name":"Ana","age":1})"), QStringLiteral(R"({"name":"Anabella"})"),
                QStringLiteral(R"({"name":"A"})"), QStringLiteral(R"({"name":"Ana","age":-1})"), QStringLiteral("{}")}},
        {"a union holding a union",
            ownerSchema(QByteArray(R"({"anyOf":[)" + person + "," + company + "," + trust + "]}").constData()),
            ownerSchema(R"({"anyOf":[{"$ref":"#/$defs/Party"},{"$ref":"#/$defs/Trust"}]})",
                QByteArray(R"({"Party":{"anyOf":[{"$ref":"#/$defs/Person"},{"$ref":"#/$defs/Company"}]},"Person":)" + person
                    + R"(,"Company":)" + company + R"(,"Trust":)" + trust + "}")
                    .constData()),
            {QStringLiteral(R"({"name":"Ana"})"), QStringLiteral(R"({"trust":"Fund"})"), QStringLiteral(R"({"vat":"1"})"),
                QStringLiteral("3"), QString()},
            Kind::text, Shape::json, "Members: name (needed); or: company (needed), vat; or: trust (needed)"},
        {"a tuple as zod and pydantic write it",
            ownerSchema(R"({"type":"array","minItems":2,"maxItems":2,"items":[{"type":"string"},{"type":"number"}]})"),
            ownerSchema(R"({"type":"array","minItems":2,"maxItems":2,"prefixItems":[{"$ref":"#/$defs/Name"},{"type":"number"}]})",
                R"({"Name":{"type":"string"}})"),
            {QStringLiteral("Ana\n7"), QStringLiteral("Ana\nseven"), QStringLiteral("Ana")}, Kind::text, Shape::list, "",
            R"({"owner":["Ana",7],"title":"Deed"})"},
        {"an integer", ownerSchema(R"({"type":"integer","minimum":1,"description":"How many"})"),
            ownerSchema(R"({"$ref":"#/$defs/Count","description":"How many"})", R"({"Count":{"type":"integer","minimum":1}})"),
            {QStringLiteral("3"), QStringLiteral("2.5"), QStringLiteral("0"), QString()}, Kind::number, Shape::plain, ""},
        {"a list of integers", ownerSchema(R"({"type":"array","items":{"type":"integer"}})"),
            ownerSchema(R"({"type":"array","items":{"$ref":"#/$defs/Count"}})", R"({"Count":{"type":"integer"}})"),
            {QStringLiteral("3"), QStringLiteral("x")}, Kind::text, Shape::list, ""},
        {"an enum", ownerSchema(R"({"type":"string","enum":["a","b"]})"),
            ownerSchema(R"({"$ref":"#/$defs/Tone"})", R"({"Tone":{"type":"string","enum":["a","b"]}})"), {QStringLiteral("b")}, Kind::choice,
            Shape::plain, ""},
        {"single values by their titles",
            ownerSchema(R"({"type":"string","enum":["a","b"],"x-enum-labels":{"a":"Alpha","b":"Beta"}})"),
            ownerSchema(R"({"$ref":"#/$defs/Tone"})",
                R"({"Tone":{"oneOf":[{"const":"a","title":"Alpha"},{"const":"b","title":"Beta"}]}})"),
            {QStringLiteral("b")}, Kind::choice, Shape::plain, ""},
    };

    // The object written in place, as every shape of it must read.
    const OwnerReading expected = readOwner(inlineOwner, objectProbes);
    EXPECT_EQ(expected.shape, ToolFormField::Shape::json);
    EXPECT_EQ(expected.jsonType, QStringLiteral("object"));
    EXPECT_EQ(expected.members, QStringLiteral("Members: name (needed), age"));
    ASSERT_EQ(expected.probes.size(), 6u);
    EXPECT_TRUE(expected.probes[0].runs);
    EXPECT_EQ(expected.probes[0].sent, QStringLiteral(R"({"owner":{"age":3,"name":"Ana"},"title":"Deed"})"));
    EXPECT_EQ(expected.probes[0].chatConsent, QStringLiteral(R"({"title":"Deed","owner":{"name":"Ana","age":3}})"));
    EXPECT_TRUE(expected.probes[0].asked.contains(QStringLiteral(R"("age" : 3,)"))) << expected.probes[0].asked.toStdString();
    EXPECT_EQ(expected.probes[1].note, QStringLiteral("name must be a text."));
    EXPECT_FALSE(expected.probes[1].runs);
    EXPECT_EQ(expected.probes[2].note, QStringLiteral("Needs its member “name”."));
    EXPECT_EQ(expected.probes[3].note, QStringLiteral("age must be a whole number."));
    EXPECT_EQ(expected.probes[4].note, QStringLiteral("Enter an object in JSON, such as {\"name\": \"value\"}."));
    EXPECT_TRUE(expected.probes[5].runs) << "an optional object may be left empty";
    EXPECT_EQ(expected.probes[5].sent, QStringLiteral(R"({"title":"Deed"})"));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.shape);
        const OwnerReading inPlace = readOwner(c.inPlace, c.probes);
        const OwnerReading written = readOwner(c.written, c.probes);
        EXPECT_EQ(written, inPlace);
        EXPECT_EQ(written.kind, c.kind);
        EXPECT_EQ(written.shape, c.drawn);
        EXPECT_EQ(written.members, QString::fromUtf8(c.members));
        // A value that fits is sent, as JSON of its type.
        EXPECT_TRUE(written.probes.front().runs) << written.probes.front().waiting.toStdString();
        if (c.firstSent)
            EXPECT_EQ(written.probes.front().sent, QString::fromUtf8(c.firstSent));
        // Whatever is wrong is said in the program's words.
        for (const OwnerReading::Probe &probe : written.probes) {
            EXPECT_FALSE(probe.note.contains(QStringLiteral("constraint"))) << probe.note.toStdString();
            EXPECT_FALSE(probe.waiting.contains(QStringLiteral("constraint"))) << probe.waiting.toStdString();
        }
    }
}

// Where the resolution gives up on a schema (references that lead round in a loop or past its reach, unions of
// unions chained deeper than they can be listed), the argument is a JSON box that sends what is typed as the JSON it
// reads as, with a line that the server judges it: never a field that takes no value, nor an object sent as a text.
// Neither the form nor its check follows such references for ever.
TEST(ThirdPartyToolSheet, ASchemaTheSheetCannotFollowIsSentAsTypedJSONForTheServerToJudge)
{
    const QByteArray loops = R"({"A":{"$ref":"#/$defs/B"},"B":{"$ref":"#/$defs/A"},
        "C":{"anyOf":[{"$ref":"#/$defs/C"},{"type":"null"}]}})";
    // An owner reached through a chain of references (33 are followed; 130 are past what the resolution follows), and
    // a union chained 40 levels deep (each level two references to the next) that ends in a whole number.
    const auto chainOf = [](int links) -> QByteArray {
        QByteArray chain = R"({"Owner":{"type":"object","properties":{"name":{"type":"string"}}})";
        for (int link = 0; link < links; ++link)
            chain += QStringLiteral(R"(,"r%1":{"$ref":"#/$defs/%2"})")
                         .arg(link)
                         .arg(link == links - 1 ? QStringLiteral("Owner") : QStringLiteral("r%1").arg(link + 1))
                         .toUtf8();
        return chain + "}";
    };
    QByteArray unions = R"({"d40":{"type":"integer"})";
    for (int link = 0; link < 40; ++link) {
        unions += QStringLiteral(R"(,"d%1":{"anyOf":[{"$ref":"#/$defs/d%2"},{"$ref":"#/$defs/d%2"}]})")
                      .arg(link)
                      .arg(link + 1)
                      .toUtf8();
    }
    // The chain of 33 reads as the owner written in place.
    {
        const OwnerReading chained = readOwner(ownerSchema(R"({"$ref":"#/$defs/r0"})", chainOf(33)), {QStringLiteral(R"({"name":"Ana"})")});
        const OwnerReading inPlace = readOwner(ownerSchema(R"({"type":"object","properties":{"name":{"type":"string"}}})", "{}"),
            {QStringLiteral(R"({"name":"Ana"})")});
        EXPECT_EQ(chained.shape, inPlace.shape);
        EXPECT_EQ(chained.jsonType, inPlace.jsonType);
        EXPECT_EQ(chained.members, inPlace.members);
        ASSERT_EQ(chained.probes.size(), 1u);
        EXPECT_TRUE(chained.probes[0].runs) << chained.probes[0].waiting.toStdString();
        EXPECT_EQ(chained.probes[0].sent, QStringLiteral(R"({"owner":{"name":"Ana"},"title":"Deed"})"));
    }
    const struct {
        const char *owner;
        QByteArray defs;
        // A value the schema takes, and what it sends.
        const char *taken;
        const char *sent;
        bool loops;
    } cases[] = {
        {R"({"$ref":"#/$defs/A"})", loops, R"({"name":"Ana"})", R"({"owner":{"name":"Ana"},"title":"Deed"})", true},
        {R"({"$ref":"#/properties/owner"})", loops, R"("Ana")", R"({"owner":"Ana","title":"Deed"})", true},
        {R"({"$ref":"#/$defs/C"})", loops, "[1, 2]", R"({"owner":[1,2],"title":"Deed"})", true},
        {R"({"$ref":"#/$defs/r0"})", chainOf(130), R"({"name":"Ana"})", R"({"owner":{"name":"Ana"},"title":"Deed"})", false},
        {R"({"$ref":"#/$defs/d0"})", unions + "}", "7", R"({"owner":7,"title":"Deed"})", false},
        // An intersection whose every member is the intersection itself, ten times over.
        {R"({"$ref":"#/$defs/E"})", QByteArray(R"({"E":{"allOf":[)") + QByteArray(R"({"$ref":"#/$defs/E"},)").repeated(9)
                + R"({"$ref":"#/$defs/E"}]}})",
            "true", R"({"owner":true,"title":"Deed"})", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.owner);
        const QByteArray schema = ownerSchema(c.owner, c.defs);
        const OwnerReading reading = readOwner(schema, {QString::fromUtf8(c.taken), QStringLiteral("Ana")});
        EXPECT_EQ(reading.kind, ToolFormField::Kind::text);
        EXPECT_EQ(reading.shape, ToolFormField::Shape::json);
        EXPECT_EQ(reading.jsonType, QStringLiteral("any"));
        EXPECT_EQ(reading.members, QStringLiteral("This sheet cannot follow the tool's schema for this value: what you "
                                                  "type is sent as JSON, and the server judges it."));
        ASSERT_EQ(reading.probes.size(), 2u);
        EXPECT_EQ(reading.probes[0].note, QString());
        EXPECT_TRUE(reading.probes[0].runs) << reading.probes[0].waiting.toStdString();
        EXPECT_EQ(reading.probes[0].sent, QString::fromUtf8(c.sent));
        // A text that reads as no JSON is not sent as a text in its place.
        EXPECT_EQ(reading.probes[1].note,
            QStringLiteral(R"(Enter a value in JSON, such as {"name": "value"}, [1, 2], 3 or "text".)"));
        EXPECT_FALSE(reading.probes[1].runs);
        if (c.loops)
            EXPECT_TRUE(checkToolArguments(JSONValue::parse(schema), *JSONValue::parse(R"({"owner":3})").asObject()).empty());
    }
}

// A sheet is built within its bound whatever the schema: a tool of more parameters than a form lays out is one JSON
// box for its whole arguments, checked against its schema, and a choice of more values than a menu lists is a text
// field that offers the values that begin with what is typed. Counted by the controls the sheet makes.
TEST(ThirdPartyToolSheet, ALargeSchemaIsOneBoxAndALongChoiceATextThatCompletes)
{
    // 20,000 properties of about 270 bytes each (5.4 MB), the first needed.
    QByteArray wide = R"({"type":"object","required":["p00000"],"properties":{)";
    const QByteArray about = QByteArray(200, 'x');
    for (int index = 0; index < 20000; ++index) {
        wide += QStringLiteral(R"(%1"p%2":{"type":"string","title":"Parameter %2","description":")")
                    .arg(index ? QStringLiteral(",") : QString())
                    .arg(index, 5, 10, QLatin1Char('0'))
                    .toUtf8()
            + about + R"("})";
    }
    wide += "}}";
    {
        SheetFixture fixture(wide.constData());
        ThirdPartyToolSheet &sheet = *fixture.sheet;
        ASSERT_NE(sheet.argumentsBox(), nullptr);
        EXPECT_TRUE(sheet.fields().empty());
        EXPECT_LT(sheet.findChildren<QWidget *>().size(), 60);
        const auto *aboutLabel = sheet.findChild<QLabel *>(QStringLiteral("ThirdPartyToolSheet.arguments.about"));
        ASSERT_NE(aboutLabel, nullptr);
        EXPECT_TRUE(aboutLabel->text().startsWith(QStringLiteral("This tool takes 20,000 parameters"))) << aboutLabel->text().toStdString();
        EXPECT_EQ(sheet.waitingReason(), QStringLiteral("p00000 is needed"));
        EXPECT_FALSE(sheet.runButton()->isEnabled());

        const struct {
            const char *typed;
            const char *note;
        } probes[] = {
            {"[1]", R"(Enter an object in JSON, such as {"name": "value"}.)"},
            {R"({"p00000":"a","p19999":3})", "p19999: must be a text."},
            {R"({"p00001":"b"})", ""},
        };
        for (const auto &probe : probes) {
            SCOPED_TRACE(probe.typed);
            sheet.argumentsBox()->setPlainText(QString::fromUtf8(probe.typed));
            fixture.settle();
            // A schema this large is read for the check on a worker, once something is typed.
            ASSERT_TRUE(waitUntil([&] { return sheet.waitingReason() != QStringLiteral("Reading what the tool takes…"); },
                std::chrono::seconds(60)));
            EXPECT_EQ(sheet.argumentsNote()->isVisibleTo(&sheet) ? sheet.argumentsNote()->text() : QString(),
                QString::fromUtf8(probe.note));
            EXPECT_FALSE(sheet.runButton()->isEnabled());
        }
        EXPECT_EQ(sheet.waitingReason(), QStringLiteral("p00000 is needed"));
        saveUiScreenshot(sheet, QStringLiteral("ThirdPartyToolSheet-argumentsBox"));
        sheet.argumentsBox()->setPlainText(QStringLiteral(R"({"p00001":"b","p00000":"a"})"));
        fixture.settle();
        fixture.runConfirmed();
        ASSERT_EQ(fixture.calls.size(), 1u);
        EXPECT_EQ(fixture.calls.back().arguments, JSONValue::parse(R"({"p00000":"a","p00001":"b"})"));
        // "What will be sent" as it was typed.
        EXPECT_TRUE(sheet.questionArguments()->toPlainText().indexOf(QStringLiteral("p00001"))
            < sheet.questionArguments()->toPlainText().indexOf(QStringLiteral("p00000")));
    }

    // A choice of 250,000 values, and one just within what a menu lists.
    QByteArray values;
    for (int index = 0; index < 250000; ++index)
        values += (index ? "," : "") + QStringLiteral(R"("v%1")").arg(index).toUtf8();
    QByteArray listed;
    for (int index = 0; index < int(kMostListedChoices); ++index)
        listed += (index ? "," : "") + QStringLiteral(R"("w%1")").arg(index).toUtf8();
    const QByteArray choices = R"({"type":"object","properties":{"tone":{"type":"string","enum":[)" + values
        + R"(]},"mood":{"type":"string","enum":[)" + listed + R"(]},"moods":{"type":"array","items":{"enum":[)" + listed
        + R"(,"w-last"]}}}})";
    SheetFixture fixture(choices.constData());
    ThirdPartyToolSheet &sheet = *fixture.sheet;
    EXPECT_EQ(sheet.findChildren<QComboBox *>().size(), 1);
    EXPECT_EQ(fixture.control<QComboBox>("mood")->count(), int(kMostListedChoices));
    // One more value than a menu lists, for a multiple choice: no box for each, a text that completes.
    EXPECT_EQ(sheet.findChildren<QCheckBox *>().size(), 0);
    auto *moods = fixture.control<QLineEdit>("moods");
    ASSERT_NE(moods, nullptr);
    ASSERT_NE(moods->completer(), nullptr);
    EXPECT_EQ(moods->completer()->model()->rowCount(), int(kMostListedChoices) + 1);
    moods->setText(QStringLiteral("w-last"));
    fixture.settle();
    EXPECT_EQ(sheet.arguments(), *JSONValue::parse(R"({"moods":["w-last"]})").asObject());
    moods->clear();
    auto *tone = fixture.control<QLineEdit>("tone");
    ASSERT_NE(tone, nullptr);
    ASSERT_NE(tone->completer(), nullptr);
    EXPECT_EQ(tone->completer()->model()->rowCount(), 250000);
    tone->completer()->setCompletionPrefix(QStringLiteral("v12345"));
    EXPECT_EQ(tone->completer()->completionCount(), 11);
    EXPECT_EQ(tone->accessibleName(), QStringLiteral("Tone"));
    // The schema is read for the check on a worker, once something is typed.
    const auto settleRead = [&] {
        fixture.settle();
        return waitUntil([&] { return sheet.waitingReason() != QStringLiteral("Reading what the tool takes…"); },
            std::chrono::seconds(60));
    };
    tone->setText(QStringLiteral("nope"));
    ASSERT_TRUE(settleRead());
    EXPECT_EQ(sheet.fieldNote(QStringLiteral("tone"))->text(), QStringLiteral("Must be one of the values the tool names."));
    EXPECT_FALSE(sheet.runButton()->isEnabled());
    tone->setText(QStringLiteral("v123456"));
    ASSERT_TRUE(settleRead());
    saveUiScreenshot(sheet, QStringLiteral("ThirdPartyToolSheet-longChoice"));
    EXPECT_TRUE(sheet.runButton()->isEnabled()) << sheet.waitingReason().toStdString();
    fixture.runConfirmed();
    ASSERT_EQ(fixture.calls.size(), 1u);
    EXPECT_EQ(fixture.calls.back().arguments, JSONValue::parse(R"({"tone":"v123456"})"));
}

// A schema no check could finish with opens its sheet all the same, and each check of what is typed ends by its own
// bound: references that lead round in a loop at the bottom of an object 33 or 70 levels deep, and unions chained 40
// deep by reference with a value no branch takes. The sheet then says that the server will judge the values and runs
// the tool with them as typed; the same union 8 deep, checked to its end, is past what the form lists all the same:
// what the sheet says the server judges, it refuses nothing of.
TEST(ThirdPartyToolSheet, ASchemaNoCheckCouldFinishOpensAndSaysTheServerJudges)
{
    struct Case {
        const char *shape;
        QByteArray schema;
        QString typed;
        bool unchecked;
        // What the note under the field says, and what is sent when the tool runs (nothing when it cannot).
        QString note;
        QString sent;
        // The schema is shaped and read for the check on a worker, not while the window waits.
        bool onAWorker = false;
        // The most the process's resident memory grows from before the sheet opens to the first value checked (kB,
        // in this build of the tests, whose sanitizer's own memory comes on top; none where it is not measured).
        qint64 mostGrowth = 0;
    };
    const QString firstPattern
        = JSONValue::parse(test::ownPatterns(1, 2200, false))[u"properties"][u"owner"][u"pattern"].asString().value_or(QString());
    const Case cases[] = {
        {"a loop at the bottom of 33 levels", test::deepReferenceLoop(33), QStringLiteral(R"({"n":{"n":{}}})"), true, {},
            QStringLiteral(R"({"owner":{"n":{"n":{}}},"title":"Deed"})")},
        {"a loop at the bottom of 70 levels", test::deepReferenceLoop(70), QStringLiteral(R"({"n":{}})"), true, {},
            QStringLiteral(R"({"owner":{"n":{}},"title":"Deed"})")},
        // Unions chained this deep are past what the form lists: the field is a JSON box, the text typed as JSON.
        {"unions chained 40 deep", test::chainedUnion(40), QStringLiteral(R"("x")"), true, {},
            QStringLiteral(R"({"owner":"x","title":"Deed"})")},
        {"unions chained 8 deep", test::chainedUnion(8), QStringLiteral(R"("x")"), false, {},
            QStringLiteral(R"({"owner":"x","title":"Deed"})")},
        // Patterns that a backtracking matcher would follow for days, or past its stack, are matched at once; those
        // no linear matcher reads as the server does are left to it.
        {"^(a+)+$, 40 letters and a mark", test::patternedText("^(a+)+$"), QString(40, u'a') + u'!', false,
            QStringLiteral("Must match the pattern ^(a+)+$."), {}},
        {"100,000 letters under ^[a-z ]*$", test::patternedText("^[a-z ]*$"), QString(100000, u'a'), false, {},
            QStringLiteral(R"({"owner":")") + QString(100000, u'a') + QStringLiteral(R"(","title":"Deed"})")},
        {"40,000 groups one within another", test::patternedText(test::nestedGroups(40000)), QStringLiteral("b"), true, {},
            QStringLiteral(R"({"owner":"b","title":"Deed"})"), true},
        {"a lookahead", test::patternedText("^(?=.*[0-9]).+$"), QStringLiteral("abc"), true, {},
            QStringLiteral(R"({"owner":"abc","title":"Deed"})")},
        {"a required list of 100,000 names", test::longRequiredList(100000), QStringLiteral("5"), false, {},
            QStringLiteral(R"({"owner":5,"title":"Deed"})"), true},
        // One definition of 100 members named 5,000 and 10,000 times over: the form of the one definition.
        {"an intersection naming one definition 5,000 times", test::repeatedIntersection(100, 5000), QStringLiteral("5"), false,
            {}, QStringLiteral(R"({"owner":5,"title":"Deed"})")},
        {"an intersection naming one definition 10,000 times", test::repeatedIntersection(100, 10000), QStringLiteral("7"),
            false, {}, QStringLiteral(R"({"owner":7,"title":"Deed"})"), true},
        // 500 texts (one box for the whole arguments) each held to a pattern of its own of 2,200 characters: those
        // within the budget the patterns share are checked, the rest left to the server.
        {"500 patterns of 2,200 characters, the first", test::ownPatterns(500, 2200, false), QStringLiteral(R"({"title":"Deed","owner":"x"})"),
            false, QStringLiteral("owner: must match the pattern ") + firstPattern.left(79) + QStringLiteral("…."), {}, true,
            150 * 1024},
        {"500 patterns of 2,200 characters, the last", test::ownPatterns(500, 2200, true), QStringLiteral(R"({"title":"Deed","owner":"x"})"),
            true, {}, QStringLiteral(R"({"owner":"x","title":"Deed"})"), true, 150 * 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(ToolArgumentsCheck::readsAtOnce(JSONValue::parse(c.schema)), !c.onAWorker);
        const qint64 before = residentKilobytes();
        SheetFixture fixture(c.schema.constData());
        // The whole arguments in one box, or "owner" alone.
        QPlainTextEdit *const box = fixture.sheet->argumentsBox();
        if (box) {
            box->setPlainText(c.typed);
            fixture.settle();
        } else {
            ASSERT_NE(fixture.sheet->fieldControl(QStringLiteral("owner")), nullptr);
            typeInto(fixture, c.typed);
        }
        // A schema of many values (the long "required" list) is read for the check on a worker.
        ASSERT_TRUE(waitUntil([&] { return fixture.sheet->waitingReason() != QStringLiteral("Reading what the tool takes…"); },
            std::chrono::seconds(60)));
        fixture.settle();
        // Each pattern compiled at RE2's own budget, the first of these grew by 224 MB.
        if (c.mostGrowth)
            EXPECT_LT(residentKilobytes() - before, c.mostGrowth);
        const auto *line = fixture.sheet->findChild<QLabel *>(QStringLiteral("ThirdPartyToolSheet.unchecked"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->isVisibleTo(fixture.sheet.get()), c.unchecked);
        EXPECT_EQ(line->text(), QStringLiteral("These values are not checked here: the server will judge them when the tool runs."));
        const QLabel *note = box ? fixture.sheet->argumentsNote() : fixture.sheet->fieldNote(QStringLiteral("owner"));
        EXPECT_EQ((note && note->isVisibleTo(fixture.sheet.get()) ? note->text() : QString()).toStdString(), c.note.toStdString());
        EXPECT_EQ(fixture.sheet->runButton()->isEnabled(), !c.sent.isEmpty()) << fixture.sheet->waitingReason().toStdString();
        if (c.sent.isEmpty())
            continue;
        fixture.runConfirmed();
        ASSERT_EQ(fixture.calls.size(), 1u);
        EXPECT_EQ(QString::fromUtf8(fixture.calls.front().arguments.serialized()), c.sent);
    }
}

// A description of 10 MB is shown cut to what a label lays out at once; a schema whose intersections, merged, would
// copy one definition of 1,400 members into 1,400 places is read on a worker, past the bound of what the check reads:
// the sheet says the server judges the values, and sends them as typed.
TEST(ThirdPartyToolSheet, ADescriptionOrASchemaPastItsBoundIsShownCutOrLeftToTheServer)
{
    {
        // The tool's description and its field's, each 10 MB.
        const QString description(10 * 1024 * 1024, u'd');
        SheetFixture fixture(test::longDescription(10 * 1024 * 1024).constData(), description);
        int shown = 0;
        for (const QLabel *label : fixture.sheet->findChildren<QLabel *>()) {
            if (!label->text().startsWith(u"ddd"))
                continue;
            ++shown;
            EXPECT_EQ(label->text(), shownToolText(description));
            EXPECT_EQ(label->text().size(), kLongestShownToolText);
            EXPECT_TRUE(label->text().endsWith(u'…'));
        }
        EXPECT_EQ(shown, 2);
    }
    const QByteArray schema = test::sharedIntersections(1400, 1400);
    EXPECT_FALSE(ToolArgumentsCheck::readsAtOnce(JSONValue::parse(schema)));
    SheetFixture fixture(schema.constData());
    ThirdPartyToolSheet &sheet = *fixture.sheet;
    ASSERT_NE(sheet.argumentsBox(), nullptr);
    sheet.argumentsBox()->setPlainText(QStringLiteral(R"({"title":"Deed","owner":{"own0":"x"}})"));
    fixture.settle();
    ASSERT_TRUE(waitUntil([&] { return sheet.waitingReason() != QStringLiteral("Reading what the tool takes…"); },
        std::chrono::seconds(60)));
    fixture.settle();
    const auto *line = sheet.findChild<QLabel *>(QStringLiteral("ThirdPartyToolSheet.unchecked"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisibleTo(&sheet));
    ASSERT_TRUE(sheet.runButton()->isEnabled()) << sheet.waitingReason().toStdString();
    fixture.runConfirmed();
    ASSERT_EQ(fixture.calls.size(), 1u);
    EXPECT_EQ(QString::fromUtf8(fixture.calls.front().arguments.serialized()), QStringLiteral(R"({"owner":{"own0":"x"},"title":"Deed"})"));
}

// A schema of many thousands of values is read for the check on a worker: Run waits meanwhile and says why, and once
// it is read every value typed is checked as a small schema's is.
TEST(ThirdPartyToolSheet, ALargeSchemaIsReadForTheCheckOnAWorker)
{
    QByteArray defs = "{";
    for (int index = 0; index < 25000; ++index)
        defs += (index ? ",\"t" : "\"t") + QByteArray::number(index) + R"(":{"type":"string"})";
    defs += "}";
    const QByteArray schema
        = test::hostileInputSchema(R"({"type":"object","required":["name"],"properties":{"name":{"type":"string"}}})", defs);
    ASSERT_FALSE(ToolArgumentsCheck::readsAtOnce(JSONValue::parse(schema)));
    ASSERT_TRUE(ToolArgumentsCheck::readsAtOnce(JSONValue::parse(test::chainedUnion(40))));
    SheetFixture fixture(schema.constData());
    EXPECT_EQ(fixture.sheet->waitingReason(), QStringLiteral("Reading what the tool takes…"));
    EXPECT_FALSE(fixture.sheet->runButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return fixture.sheet->runButton()->isEnabled(); }, std::chrono::seconds(60)))
        << fixture.sheet->waitingReason().toStdString();
    typeInto(fixture, QStringLiteral("{}"));
    EXPECT_EQ(fixture.sheet->waitingReason(), QStringLiteral("Owner: needs its member “name”."));
    typeInto(fixture, QStringLiteral(R"({"name":"Ana"})"));
    EXPECT_TRUE(fixture.sheet->runButton()->isEnabled()) << fixture.sheet->waitingReason().toStdString();
}

// A large schema is shaped for the form on a worker too: the sheet opens at once with Run waiting and no field, and
// lays out the form once it is shaped (an intersection naming one definition 10,000 times: the definition's fields).
TEST(ThirdPartyToolSheet, ALargeSchemaIsShapedForTheFormOnAWorker)
{
    const QByteArray schema = test::repeatedIntersection(100, 10000);
    MCPTool tool{QStringLiteral("make_deed"), std::nullopt, JSONValue::parse(schema)};
    std::vector<JSONValue> sent;
    ThirdPartyToolSheet::Services services;
    services.callTool = [&](QUuid, QString, JSONValue::Object arguments, MCPClient::ProgressHandler,
                            CancellationToken) -> QCoro::Task<MCPCallResult> {
        sent.push_back(JSONValue(arguments));
        co_return MCPCallResult::fromPayload(payload(R"({"content":[{"type":"text","text":"done"}]})"));
    };
    ThirdPartyToolSheet sheet(postcards(), tool, services);
    // Nothing was shaped while the sheet was made: the worker's answer comes through the event loop.
    EXPECT_FALSE(sheet.formLaidOut());
    EXPECT_TRUE(sheet.fields().empty());
    EXPECT_EQ(sheet.waitingReason(), QStringLiteral("Reading what the tool takes…"));
    EXPECT_FALSE(sheet.runButton()->isEnabled());
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.formLaidOut(); }, std::chrono::seconds(60)));
    EXPECT_EQ(sheet.fields().size(), 100u);
    typeIntoField(sheet, QStringLiteral("owner"), QStringLiteral("7"));
    ASSERT_TRUE(waitUntil([&] { return sheet.runButton()->isEnabled(); }, std::chrono::seconds(60)))
        << sheet.waitingReason().toStdString();
    sheet.runButton()->click();
    sheet.confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet.running() && sent.size() == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(sent.front(), JSONValue::parse(R"({"owner":7,"title":"Deed"})"));
}

namespace {

// What a person and the server see of a whole sheet: its fields (name, kind, shape, needed), the lines under them,
// whether it takes no parameters or one box, and for each probe (a value typed into each named field, or into the
// one box) why Run waits, each field's note and what Run sends.
struct SheetReading {
    QStringList fields;
    QStringList lines;
    bool noParameters = false;
    bool oneBox = false;
    struct Probe {
        QString waiting;
        QStringList notes;
        bool runs = false;
        QString sent;
        bool operator==(const Probe &) const = default;
    };
    std::vector<Probe> probes;
    bool operator==(const SheetReading &) const = default;
};

void PrintTo(const SheetReading &reading, std::ostream *out)
{
    *out << "fields " << reading.fields.join(u',').toStdString() << " lines «" << reading.lines.join(u'|').toStdString()
         << "» none " << reading.noParameters << " box " << reading.oneBox;
    for (const SheetReading::Probe &probe : reading.probes)
        *out << "\n  waiting «" << probe.waiting.toStdString() << "» notes «" << probe.notes.join(u'|').toStdString()
             << "» runs " << probe.runs << " sent " << probe.sent.toStdString();
}

using SheetProbe = std::vector<std::pair<QString, QString>>;

SheetReading readSheet(const QByteArray &schema, const std::vector<SheetProbe> &probes)
{
    SheetFixture fixture(schema.constData());
    ThirdPartyToolSheet &sheet = *fixture.sheet;
    SheetReading reading;
    for (const ToolFormField &field : sheet.fields())
        reading.fields << QStringLiteral("%1 %2/%3/%4%5").arg(field.name).arg(int(field.kind)).arg(int(field.shape))
                              .arg(field.jsonType, field.required ? QStringLiteral(" needed") : QString());
    for (const QLabel *label : sheet.findChildren<QLabel *>()) {
        if (label->objectName().startsWith(QLatin1String("ThirdPartyToolSheet.members.")))
            reading.lines << label->text();
        if (label->text() == QLatin1String("This tool takes no parameters."))
            reading.noParameters = true;
    }
    reading.oneBox = sheet.argumentsBox() != nullptr;
    for (const SheetProbe &probe : probes) {
        for (const auto &[name, typed] : probe) {
            if (name.isEmpty() && sheet.argumentsBox())
                sheet.argumentsBox()->setPlainText(typed);
            else
                typeIntoField(sheet, name, typed);
        }
        fixture.settle();
        EXPECT_TRUE(waitUntil([&] { return sheet.waitingReason() != QStringLiteral("Reading what the tool takes…"); },
            std::chrono::seconds(60)));
        SheetReading::Probe seen;
        seen.waiting = sheet.waitingReason();
        for (const ToolFormField &field : sheet.fields()) {
            if (const QLabel *note = sheet.fieldNote(field.name); note && note->isVisibleTo(&sheet))
                seen.notes << field.name + QStringLiteral(": ") + note->text();
        }
        if (sheet.argumentsNote() && sheet.argumentsNote()->isVisibleTo(&sheet))
            seen.notes << sheet.argumentsNote()->text();
        seen.runs = sheet.runButton()->isEnabled();
        if (seen.runs) {
            fixture.runConfirmed();
            seen.sent = QString::fromUtf8(fixture.calls.back().arguments.serialized());
        }
        reading.probes.push_back(seen);
    }
    return reading;
}

QString typedText(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// The shapes generators write for a model made of several (a top-level intersection of objects, inline, by
// reference, of hundreds) read as their twin written as one object: the same fields drawn, the same notes, and the
// same arguments sent for the same values typed.
TEST(ThirdPartyToolSheet, AnInputSchemaThatIsAnIntersectionOfObjectsReadsAsTheOneObject)
{
    const QByteArray oneObject = R"({"type":"object","required":["name","age"],"properties":{
        "name":{"type":"string"},"age":{"type":"integer","minimum":0},
        "home":{"type":"object","properties":{"street":{"type":"string"},"city":{"type":"string"}}}}})";
    const std::vector<SheetProbe> probes{
        {},
        {{QStringLiteral("name"), QStringLiteral("Ana")}, {QStringLiteral("age"), QStringLiteral("-1")}},
        {{QStringLiteral("age"), QStringLiteral("3")}, {QStringLiteral("home"), typedText(R"({"city":"Oslo","street":2})")}},
        {{QStringLiteral("home"), typedText(R"({"street":"Main","city":"Oslo"})")}},
    };
    const SheetReading expected = readSheet(oneObject, probes);
    ASSERT_EQ(expected.fields.size(), 3u);
    EXPECT_EQ(expected.lines, QStringList{QStringLiteral("Members: street, city")});
    ASSERT_EQ(expected.probes.size(), 4u);
    EXPECT_EQ(expected.probes[0].waiting, QStringLiteral("Name is needed"));
    EXPECT_FALSE(expected.probes[1].runs);
    EXPECT_EQ(expected.probes[2].notes, QStringList{QStringLiteral("home: street must be a text.")});
    ASSERT_TRUE(expected.probes[3].runs) << expected.probes[3].waiting.toStdString();
    EXPECT_EQ(expected.probes[3].sent, QStringLiteral(R"({"age":3,"home":{"city":"Oslo","street":"Main"},"name":"Ana"})"));

    const struct {
        const char *shape;
        QByteArray schema;
    } cases[] = {
        {"two objects written in place", R"({"allOf":[
            {"type":"object","required":["name"],"properties":{"name":{"type":"string"}}},
            {"type":"object","required":["age"],"properties":{"age":{"type":"integer","minimum":0},
                "home":{"type":"object","properties":{"street":{"type":"string"},"city":{"type":"string"}}}}}]})"},
        {"two closed objects, as zod writes A & B", R"({"type":"object","allOf":[
            {"type":"object","additionalProperties":false,"required":["name"],"properties":{"name":{"type":"string"}}},
            {"type":"object","additionalProperties":false,"required":["age"],"properties":{"age":{"type":"integer","minimum":0},
                "home":{"type":"object","properties":{"street":{"type":"string"},"city":{"type":"string"}}}}}]})"},
        {"two objects by reference", R"({"allOf":[{"$ref":"#/$defs/Named"},{"$ref":"#/$defs/Aged"}],"$defs":{
            "Named":{"type":"object","required":["name"],"properties":{"name":{"type":"string"}}},
            "Aged":{"type":"object","required":["age"],"properties":{"age":{"type":"integer","minimum":0},
                "home":{"$ref":"#/$defs/Home"}}},
            "Home":{"type":"object","properties":{"street":{"type":"string"},"city":{"type":"string"}}}}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(readSheet(c.schema, probes), expected);
    }

    // Of 500 objects of one needed member each: one box for the whole arguments, as for its twin.
    QByteArray members;
    QByteArray properties;
    QByteArray required;
    for (int index = 0; index < 500; ++index) {
        const QByteArray name = QStringLiteral("p%1").arg(index).toUtf8();
        members += QByteArray(index ? "," : "") + R"({"type":"object","required":[")" + name + R"("],"properties":{")" + name
            + R"(":{"type":"integer","minimum":0}}})";
        properties += QByteArray(index ? "," : "") + "\"" + name + R"(":{"type":"integer","minimum":0})";
        required += QByteArray(index ? "," : "") + "\"" + name + "\"";
    }
    QByteArray all;
    for (int index = 0; index < 500; ++index)
        all += QStringLiteral("%1\"p%2\":%2").arg(index ? QStringLiteral(",") : QString()).arg(index).toUtf8();
    const std::vector<SheetProbe> boxProbes{
        {}, {{QString(), typedText(R"({"p0":-1})")}}, {{QString(), QString::fromUtf8("{" + all + "}")}}};
    const SheetReading many = readSheet("{\"allOf\":[" + members + "]}", boxProbes);
    EXPECT_EQ(many, readSheet(R"({"type":"object","required":[)" + required + R"(],"properties":{)" + properties + "}}", boxProbes));
    EXPECT_TRUE(many.oneBox);
    EXPECT_FALSE(many.noParameters);
    ASSERT_EQ(many.probes.size(), 3u);
    EXPECT_EQ(many.probes[0].waiting, QStringLiteral("p0 is needed"));
    EXPECT_EQ(many.probes[1].waiting, QStringLiteral("p0: must be at least 0."));
    ASSERT_TRUE(many.probes[2].runs) << many.probes[2].waiting.toStdString();
    EXPECT_EQ(JSONValue::parse(many.probes[2].sent.toUtf8()), JSONValue::parse(QByteArray(QByteArray("{") + all + "}")));

    // Whole arguments the form cannot lay out (a union of objects, an intersection holding one) are one box checked
    // against the schema, never a tool that takes no parameters.
    const QByteArray person = R"({"type":"object","required":["name"],"properties":{"name":{"type":"string"}}})";
    const QByteArray company = R"({"type":"object","required":["company"],"properties":{"company":{"type":"string"}}})";
    for (const QByteArray &schema : std::vector<QByteArray>{"{\"anyOf\":[" + person + "," + company + "]}",
             "{\"allOf\":[" + person + ",{\"anyOf\":[" + company + ",{\"type\":\"object\"}]}]}"}) {
        SCOPED_TRACE(schema.toStdString());
        const SheetReading whole = readSheet(schema,
            {{}, {{QString(), typedText(R"({"name":3})")}}, {{QString(), typedText(R"({"name":"Ana","company":"Acme"})")}}});
        EXPECT_TRUE(whole.oneBox);
        EXPECT_FALSE(whole.noParameters);
        ASSERT_EQ(whole.probes.size(), 3u);
        EXPECT_FALSE(whole.probes[0].runs) << "the schema takes no empty arguments";
        EXPECT_FALSE(whole.probes[1].runs);
        ASSERT_TRUE(whole.probes[2].runs) << whole.probes[2].waiting.toStdString();
        EXPECT_EQ(whole.probes[2].sent, QStringLiteral(R"({"company":"Acme","name":"Ana"})"));
    }
}

// A union of objects (or lists) and plain values, as zod writes z.union([z.object(…), z.literal(…)]), is a JSON box
// that sends an object typed as the object, as its twin written as the object alone sends it, and a text as the text;
// never an object as a text. A value the sheet says it cannot follow is the server's to judge: the sheet refuses
// nothing of it.
TEST(ThirdPartyToolSheet, AUnionOfObjectsAndPlainValuesSendsEachAsItsOwnType)
{
    const QByteArray circle = R"({"type":"object","required":["circle"],"properties":{"circle":{"type":"number"}}})";
    const QByteArray named = R"({"type":"object","properties":{"a":{"type":"string"}}})";
    const struct {
        const char *shape;
        QByteArray written;
        QByteArray twin;
        // An object the union takes, sent as its twin sends it.
        const char *object;
        const char *line;
        // Texts typed, and what each sends (none: Run waits, with that note).
        std::vector<std::pair<const char *, const char *>> others;
    } cases[] = {
        {"an object or a single text", "{\"anyOf\":[" + circle + R"(,{"const":"dot"}]})", circle, R"({"circle":2})",
            "Takes an object or a text. What reads as JSON of one of them is sent as it is; anything else is sent as the "
            "text typed.",
            {{"dot", R"({"owner":"dot","title":"Deed"})"}, {R"("dot")", R"({"owner":"dot","title":"Deed"})"},
                {R"({"circle":"big"})", nullptr}}},
        {"an object or any text", "{\"anyOf\":[" + named + R"(,{"type":"string"}]})", named, R"({"a":"x"})",
            "Takes an object or a text. What reads as JSON of one of them is sent as it is; anything else is sent as the "
            "text typed.",
            {{"x", R"({"owner":"x","title":"Deed"})"}, {"3", R"({"owner":"3","title":"Deed"})"}}},
        {"a type list", R"({"type":["object","string","null"],"properties":{"a":{"type":"string"}}})", named,
            R"({"a":"x"})",
            "Takes an object or a text. What reads as JSON of one of them is sent as it is; anything else is sent as the "
            "text typed.",
            {{"x", R"({"owner":"x","title":"Deed"})"}}},
        {"an object or a number", "{\"oneOf\":[" + circle + R"(,{"type":"integer"}]})", circle, R"({"circle":2})",
            "Takes an object or a whole number, typed in JSON.",
            {{"4", R"({"owner":4,"title":"Deed"})"}, {"four", nullptr}}},
        {"a list of objects and texts", "{\"type\":\"array\",\"items\":{\"anyOf\":[" + named + R"(,{"type":"string"}]}})",
            "{\"type\":\"array\",\"items\":" + named + "}", R"([{"a":"x"}])", "",
            {{R"([{"a":"x"},"y"])", R"({"owner":[{"a":"x"},"y"],"title":"Deed"})"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        const OwnerReading twin = readOwner(ownerSchema(c.twin), {QString::fromUtf8(c.object)});
        std::vector<QString> typed{QString::fromUtf8(c.object)};
        for (const auto &other : c.others)
            typed.push_back(QString::fromUtf8(other.first));
        const OwnerReading written = readOwner(ownerSchema(c.written), typed);
        EXPECT_EQ(written.kind, ToolFormField::Kind::text);
        EXPECT_EQ(written.shape, ToolFormField::Shape::json);
        EXPECT_EQ(written.members, QString::fromUtf8(c.line));
        ASSERT_EQ(written.probes.size(), typed.size());
        ASSERT_EQ(twin.probes.size(), 1u);
        EXPECT_TRUE(written.probes[0].runs) << written.probes[0].waiting.toStdString();
        EXPECT_EQ(written.probes[0].sent, twin.probes[0].sent);
        for (std::size_t index = 0; index < c.others.size(); ++index) {
            const OwnerReading::Probe &probe = written.probes[index + 1];
            SCOPED_TRACE(c.others[index].first);
            if (c.others[index].second) {
                EXPECT_TRUE(probe.runs) << probe.waiting.toStdString();
                EXPECT_EQ(probe.sent, QString::fromUtf8(c.others[index].second));
            } else {
                EXPECT_FALSE(probe.runs);
                EXPECT_FALSE(probe.note.isEmpty());
            }
        }
    }

    // An integer reached through more references than the form follows: the sheet cannot follow it, and so takes
    // what is typed as the server's to judge.
    QByteArray chain = R"({"Count":{"type":"integer","minimum":0})";
    for (int link = 0; link < 130; ++link)
        chain += QStringLiteral(R"(,"r%1":{"$ref":"#/$defs/%2"})")
                     .arg(link)
                     .arg(link == 129 ? QStringLiteral("Count") : QStringLiteral("r%1").arg(link + 1))
                     .toUtf8();
    const OwnerReading unread = readOwner(ownerSchema(R"({"$ref":"#/$defs/r0"})", chain + "}"), {QStringLiteral("-1")});
    EXPECT_EQ(unread.jsonType, QStringLiteral("any"));
    ASSERT_EQ(unread.probes.size(), 1u);
    EXPECT_EQ(unread.probes[0].note, QString());
    EXPECT_TRUE(unread.probes[0].runs) << unread.probes[0].waiting.toStdString();
    EXPECT_EQ(unread.probes[0].sent, QStringLiteral(R"({"owner":-1,"title":"Deed"})"));
}

// Whole arguments of members of any name (a map, an object open to any member, members named by a pattern) are the
// one box, sent as typed and checked as the schema says; an object that names no member and takes none takes no
// parameters.
TEST(ThirdPartyToolSheet, AMapOrAnObjectOpenToAnyMemberIsTheOneBox)
{
    const struct {
        const char *shape;
        QByteArray schema;
        bool oneBox;
        // A value typed into the box, why Run waits then, and what it sends.
        QString typed;
        QString waiting;
        QString sent;
    } cases[] = {
        {"an object open to any member", R"({"type":"object","additionalProperties":true})", true,
            QStringLiteral(R"({"any":[1,2]})"), {}, QStringLiteral(R"({"any":[1,2]})")},
        {"a map of numbers", R"({"type":"object","additionalProperties":{"type":"number"}})", true,
            QStringLiteral(R"({"width":3})"), {}, QStringLiteral(R"({"width":3})")},
        {"a map of numbers, a text", R"({"type":"object","additionalProperties":{"type":"number"}})", true,
            QStringLiteral(R"({"width":"wide"})"), QStringLiteral("width: must be a number."), {}},
        {"members named by a pattern", R"({"type":"object","patternProperties":{"^x-":{"type":"number"}}})", true,
            QStringLiteral(R"({"x-width":3})"), {}, QStringLiteral(R"({"x-width":3})")},
        {"a map whose names follow a rule", R"({"type":"object","propertyNames":{"maxLength":4}})", true,
            QStringLiteral(R"({"tall":1})"), {}, QStringLiteral(R"({"tall":1})")},
        {"no member", R"({"type":"object","properties":{}})", false, {}, {}, QStringLiteral("{}")},
        {"no member, closed", R"({"type":"object","properties":{},"additionalProperties":false})", false, {}, {},
            QStringLiteral("{}")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        const SheetReading reading = readSheet(c.schema, {{{QString(), c.typed}}});
        EXPECT_EQ(reading.oneBox, c.oneBox);
        EXPECT_EQ(reading.noParameters, !c.oneBox);
        ASSERT_EQ(reading.probes.size(), 1u);
        EXPECT_EQ(reading.probes[0].waiting.toStdString(), c.waiting.toStdString());
        EXPECT_EQ(reading.probes[0].sent.toStdString(), c.sent.toStdString());
    }
}
