// The gallery of the program's screens (tessary-screens, as `make screens` runs it) on the seeded stand-in: one
// picture of every place of the view catalogue and of every scene in each appearance, none blank, all on the
// contact sheet, and every control on show at every place named for a screen reader. CTest runs it in parts side by
// side (TESSARY_SCREENS_PART, "K/N"), each on a stand-in of its own.
#include "tests/app/gallery/AccessibleNames.h"
#include "tests/app/gallery/ScreenGallery.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/UiScreenshot.h"
#include "Tessary/ui/ApplicationUi.h"

#include <gtest/gtest.h>

#include <QAccessibleWidget>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>

using namespace tessary;
using namespace tessary::gallery;
using namespace tessary::test;

namespace {

// The mean lightness of a picture, 0 to 255, over a grid of its pixels.
double meanLightness(const QImage &picture)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < picture.height(); y += 8) {
        for (int x = 0; x < picture.width(); x += 8) {
            sum += QColor(picture.pixel(x, y)).lightness();
            ++count;
        }
    }
    return count ? sum / count : 0;
}

} // namespace

TEST(ScreenGallery, BlankMeansOneColour)
{
    QImage flat(40, 30, QImage::Format_ARGB32);
    flat.fill(QColor(20, 20, 24));
    EXPECT_TRUE(isBlank(flat));
    EXPECT_TRUE(isBlank(QImage()));

    QImage dot = flat;
    dot.setPixelColor(39, 29, QColor(21, 20, 24));
    EXPECT_FALSE(isBlank(dot));
}

TEST(ScreenGallery, WidgetTestPicturesGoWhereTheVariableSays)
{
    QLabel label(QStringLiteral("A state only this test reaches"));
    qunsetenv("TESSARY_UI_SCREENSHOTS");
    EXPECT_TRUE(saveUiScreenshot(label, QStringLiteral("label")).isEmpty());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString screens = QDir(folder.path()).filePath(QStringLiteral("screens"));
    qputenv("TESSARY_UI_SCREENSHOTS", QFile::encodeName(screens));
    const QString written = saveUiScreenshot(label, QStringLiteral("Label/with spaces"));
    qunsetenv("TESSARY_UI_SCREENSHOTS");
    EXPECT_EQ(written, QDir(screens).filePath(QStringLiteral("Label_with_spaces.png")));
    const QImage picture(written);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), label.sizeHint());
    EXPECT_FALSE(isBlank(picture));
}

TEST(ScreenGallery, APartIsEveryNthPlaceAndThePartsCoverTheGalleryOnce)
{
    EXPECT_EQ(parsePart(QStringLiteral("2/3")), std::make_pair(2, 3));
    EXPECT_EQ(parsePart(QStringLiteral("1/1")), std::make_pair(1, 1));
    for (const char *bad : {"", "3", "0/3", "4/3", "-1/2", "1/", "/2", "a/b", "1/2/3"})
        EXPECT_FALSE(parsePart(QString::fromLatin1(bad))) << bad;

    const std::size_t places = viewCatalog().size() + galleryScenes().size();
    std::vector<int> taken(places, 0);
    GalleryOptions options;
    options.parts = 3;
    for (options.part = 1; options.part <= 3; ++options.part) {
        std::size_t share = 0;
        for (std::size_t index = 0; index < places; ++index) {
            if (picturesIndex(index, options)) {
                ++taken[index];
                ++share;
            }
        }
        EXPECT_LE(share, places / 3 + 1);
    }
    EXPECT_EQ(std::count(taken.begin(), taken.end(), 1), qsizetype(places));
}

// The walk a screen reader makes: each control and each Tab stop without a name is found with its class, place and
// path, a control hidden at the moment inside a part on show too (it is read the moment it shows), and so is each
// of a group of siblings sharing a name; rows of their own, another page of a stack, read-only text and list items
// sharing a title are none of its concern (read-only text that is no Tab stop is no control either). A window is a window (or a dialog, or a question) to a screen reader.
TEST(ScreenGallery, TheNameWalkFindsUnnamedControlsAndSiblingsSharingANameOnly)
{
    QDialog window;
    window.setObjectName(QStringLiteral("window"));
    window.setWindowTitle(QStringLiteral("Send a message"));
    auto *column = new QVBoxLayout(&window);
    auto *named = new QPushButton(QStringLiteral("Send"));
    auto *iconOnly = new QToolButton;
    iconOnly->setObjectName(QStringLiteral("iconOnly"));
    iconOnly->setToolTip(QStringLiteral("A tooltip is no name"));
    auto *hidden = new QToolButton;
    auto *hiddenNamed = new QToolButton;
    hiddenNamed->setAccessibleName(QStringLiteral("Retry"));
    // A scroll area is a Tab stop of its own unless told otherwise.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setFixedHeight(40);
    auto *quietScroll = new QScrollArea;
    quietScroll->setFocusPolicy(Qt::NoFocus);
    quietScroll->setFixedHeight(40);
    // The stack's other page, with a control of no name, is another place.
    auto *stack = new QStackedWidget;
    stack->addWidget(new QLabel(QStringLiteral("First page")));
    auto *otherPage = new QWidget;
    (new QVBoxLayout(otherPage))->addWidget(new QToolButton);
    stack->addWidget(otherPage);
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("field"));
    field->setPlaceholderText(QStringLiteral("A placeholder is no name"));
    auto *namedField = new QLineEdit;
    namedField->setAccessibleName(QStringLiteral("Message"));
    auto *shown = new QPlainTextEdit(QStringLiteral("Read-only text"));
    shown->setReadOnly(true);
    shown->setFocusPolicy(Qt::NoFocus);
    for (QWidget *each : std::initializer_list<QWidget *>{
             named, iconOnly, hidden, hiddenNamed, field, namedField, shown, scroll, quietScroll, stack})
        column->addWidget(each);
    // Two "Play" side by side; two rows with a "Play" each.
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("strip"));
    auto *stripLine = new QHBoxLayout(strip);
    for (int index = 0; index < 2; ++index) {
        auto *play = new QToolButton;
        play->setAccessibleName(QStringLiteral("Play"));
        stripLine->addWidget(play);
        auto *row = new QWidget;
        auto *rowLine = new QHBoxLayout(row);
        auto *rowPlay = new QToolButton;
        rowPlay->setAccessibleName(QStringLiteral("Play"));
        rowLine->addWidget(rowPlay);
        rowLine->addWidget(new QLabel(QStringLiteral("Track %1").arg(index)));
        column->addWidget(row);
    }
    column->addWidget(strip);
    auto *list = new QListWidget;
    list->setAccessibleName(QStringLiteral("Tracks"));
    list->addItems({QStringLiteral("Same title"), QStringLiteral("Same title"), QString()});
    column->addWidget(list);
    window.resize(400, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    hidden->hide();
    hiddenNamed->hide();

    std::vector<AccessibleNameFault> faults = accessibleNameFaults(window);
    QStringList found;
    for (const AccessibleNameFault &fault : faults)
        found << fault.className + u'#' + fault.objectName + u' ' + fault.problem;
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("QLineEdit#field has no name"),
                         QStringLiteral("QListWidget item (role 34)# has no name"),
                         QStringLiteral("QScrollArea#scroll has no name"),
                         QStringLiteral("QToolButton# has no name (hidden now)"),
                         QStringLiteral("QToolButton# shares the name \"Play\" with 1 siblings"),
                         QStringLiteral("QToolButton# shares the name \"Play\" with 1 siblings"),
                         QStringLiteral("QToolButton#iconOnly has no name")}))
        << found.join(u'\n').toStdString();
    // Each tells where it is: its geometry on the screen and the widgets it lies in.
    const auto icon = std::find_if(faults.begin(), faults.end(),
        [](const AccessibleNameFault &fault) { return fault.objectName == u"iconOnly"; });
    ASSERT_NE(icon, faults.end());
    EXPECT_EQ(icon->geometry, QRect(iconOnly->mapToGlobal(QPoint(0, 0)), iconOnly->size()));
    EXPECT_EQ(icon->path, QStringLiteral("QDialog#window"));
    EXPECT_TRUE(icon->describe().startsWith(QStringLiteral("QToolButton#iconOnly at "))) << icon->describe().toStdString();

    // A frame shown as a window is a part to a screen reader, not a window (a bare QWidget is the gallery's own
    // frame for a view shown alone, and passes).
    QFrame stray;
    stray.setObjectName(QStringLiteral("stray"));
    stray.resize(120, 80);
    stray.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stray));
    const std::vector<AccessibleNameFault> strayFaults = accessibleNameFaults(stray);
    ASSERT_EQ(strayFaults.size(), 1u);
    EXPECT_TRUE(strayFaults.front().problem.startsWith(QStringLiteral("is a window shown to a screen reader as role ")))
        << strayFaults.front().problem.toStdString();
}

// The walk reads roles as well as names: a part read as a window inside a window (a "frame"), a field read with
// another role than a text field's, a dialog without a name, a menu on show that no control lists or without a name,
// and a Tab stop on no window's tree are each found; a named dialog, a field, and a button's menu listed while it
// shows, named by its button, pass.
TEST(ScreenGallery, TheWalkReadsRolesAMenuOnShowAndTabStopsOffTheTree)
{
    installApplicationUi(false);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tessary"));
    auto *column = new QVBoxLayout(&window);
    auto *framed = new QWidget;
    framed->setObjectName(QStringLiteral("framed"));
    framed->setMinimumSize(40, 20);
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("field"));
    field->setAccessibleName(QStringLiteral("Your idea in one line"));
    auto *misread = new QLineEdit;
    misread->setObjectName(QStringLiteral("misread"));
    misread->setAccessibleName(QStringLiteral("Title"));
    // A part whose face leaves its children off the tree: its button is a Tab stop nobody reads.
    auto *closed = new QWidget;
    closed->setObjectName(QStringLiteral("closed"));
    (new QHBoxLayout(closed))->addWidget(new QPushButton(QStringLiteral("Hidden from the tree")));
    auto *voice = new QToolButton;
    voice->setText(QStringLiteral("Voice"));
    voice->setPopupMode(QToolButton::InstantPopup);
    voice->setMenu(new QMenu(voice));
    voice->menu()->addAction(QStringLiteral("Warm alto"));
    auto *share = new QPushButton(QStringLiteral("Share"));
    for (QWidget *each : std::initializer_list<QWidget *>{framed, field, misread, closed, voice, share})
        column->addWidget(each);
    window.resize(400, 400);
    // Faces of the wrong kind, as a part made without a parent once had, registered before anything asks for them.
    QAccessible::registerAccessibleInterface(new QAccessibleWidget(framed, QAccessible::Window));
    QAccessible::registerAccessibleInterface(new QAccessibleWidget(misread, QAccessible::Client));
    struct Childless final : QAccessibleWidget {
        using QAccessibleWidget::QAccessibleWidget;
        int childCount() const override { return 0; }
        QAccessibleInterface *child(int) const override { return nullptr; }
    };
    QAccessible::registerAccessibleInterface(new Childless(closed, QAccessible::Grouping));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QDialog unnamed(&window);
    unnamed.resize(200, 100);
    unnamed.show();
    QDialog named(&window);
    named.setWindowTitle(QStringLiteral("Narration"));
    named.resize(200, 100);
    named.show();
    // A menu shown over the window that no control lists (a plain push button's face does not).
    QMenu stray(share);
    stray.setObjectName(QStringLiteral("stray"));
    stray.addAction(QStringLiteral("Copy link"));
    stray.popup(share->mapToGlobal(QPoint(0, share->height())));
    voice->menu()->popup(voice->mapToGlobal(QPoint(0, voice->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stray));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(voice->menu()));

    QStringList found;
    for (const AccessibleNameFault &fault : accessibleNameFaultsOfVisibleWindows())
        found << fault.className + u'#' + fault.objectName + u' ' + fault.problem;
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("QDialog# is a dialog without a name"),
                         QStringLiteral("QLineEdit#misread is read with role %1, not its kind's").arg(int(QAccessible::Client)),
                         QStringLiteral("QMenu#stray is a menu on show on no window's tree"),
                         QStringLiteral("QMenu#stray is a menu without a name"),
                         QStringLiteral("QPushButton# is a Tab stop on no window's tree"),
                         QStringLiteral("QWidget#framed is a window (a frame) inside a window")}))
        << found.join(u'\n').toStdString();
    stray.hide();
    voice->menu()->hide();
}

TEST(ScreenGallery, PicturesAndNamesEveryPlaceInBothAppearancesOnTheSeededStandIn)
{
    GalleryOptions part;
    if (const QString asked = qEnvironmentVariable("TESSARY_SCREENS_PART"); !asked.isEmpty()) {
        const auto parsed = parsePart(asked);
        ASSERT_TRUE(parsed) << asked.toStdString();
        std::tie(part.part, part.parts) = *parsed;
    }
    QAService qa;
    qa.reset();
    qa.seed();

    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // A picture a view's own test left in the folder joins the contact sheet under its own heading.
    QImage testPicture(8, 8, QImage::Format_ARGB32);
    testPicture.fill(Qt::red);
    ASSERT_TRUE(testPicture.save(QDir(out.path()).filePath(QStringLiteral("RootTopBar-accountMenu.png"))));

    QProcess gallery;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VEMARIS_QA_ENDPOINT"), qa.httpEndpoint().toString());
    environment.insert(QStringLiteral("VEMARIS_QA_KEY_FILE"), qa.keyFile());
    environment.insert(QStringLiteral("VEMARIS_QA_NAME"), qa.name());
    environment.insert(QStringLiteral("QASERVICE_CA_FILE"), qa.caFile());
    // The gallery is a tool, not a test: what it leaves allocated at exit is not this test's concern.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=0"));
    gallery.setProcessEnvironment(environment);
    gallery.setProcessChannelMode(QProcess::MergedChannels);
    gallery.start(QStringLiteral(TESSARY_SCREENS_EXECUTABLE),
        {QStringLiteral("--out"), out.path(), QStringLiteral("--settle"), QStringLiteral("300"),
            QStringLiteral("--part"), QStringLiteral("%1/%2").arg(part.part).arg(part.parts)});
    // The gallery logs each place and scene it reaches: one that never ends is named by the log's last lines.
    const auto logTail = [&out] {
        QFile log(QDir(out.path()).filePath(QStringLiteral("gallery.log")));
        if (!log.open(QIODevice::ReadOnly))
            return std::string("(no gallery.log)");
        const QList<QByteArray> lines = log.readAll().split('\n');
        return lines.mid(std::max<qsizetype>(0, lines.size() - 40)).join('\n').toStdString();
    };
    // Only a guard against a hang, within the test's own limit: a part has taken over eight minutes on a machine
    // busy with other builds.
    ASSERT_TRUE(gallery.waitForFinished(1500000)) << gallery.readAll().toStdString() << logTail();
    const QString output = QString::fromUtf8(gallery.readAll());
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(gallery.exitCode(), 0) << output.toStdString();

    const QDir folder(out.path());
    QFile sheet(folder.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    const QString contactSheet = QString::fromUtf8(sheet.readAll());

    const std::vector<ViewSlot> &catalog = viewCatalog();
    std::size_t index = 0;
    std::size_t pictured = 0;
    for (const ViewSlot &slot : catalog) {
        if (!picturesIndex(index++, part))
            continue;
        ++pictured;
        // Each appearance draws in its own colours: the light one is lighter.
        if (slot.kind == ViewKind::screen) {
            const QImage dark(folder.filePath(pictureFileName(slot.kind, slot.id, ColorScheme::dark)));
            const QImage light(folder.filePath(pictureFileName(slot.kind, slot.id, ColorScheme::light)));
            EXPECT_GT(meanLightness(light), meanLightness(dark) + 40) << slot.id.toStdString();
        }
        for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
            const QString file = pictureFileName(slot.kind, slot.id, scheme);
            SCOPED_TRACE(file.toStdString());
            const QImage picture(folder.filePath(file));
            ASSERT_FALSE(picture.isNull());
            EXPECT_FALSE(isBlank(picture));
            EXPECT_TRUE(contactSheet.contains(QStringLiteral("src=\"") + file + u'"'));
            // The places of the main window are pictured in it, at its size.
            if (slot.kind == ViewKind::screen || slot.kind == ViewKind::sheet || slot.kind == ViewKind::palette
                || slot.kind == ViewKind::filmWorkspace || slot.kind == ViewKind::welcome) {
                EXPECT_EQ(picture.size(), QSize(1440, 900));
            }
        }
    }
    // The scenes after the places, each in both appearances.
    for (const GalleryScene &scene : galleryScenes()) {
        if (!picturesIndex(index++, part))
            continue;
        ++pictured;
        for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
            const QString file = scenePictureFileName(scene.id, scheme);
            SCOPED_TRACE(file.toStdString());
            const QImage picture(folder.filePath(file));
            ASSERT_FALSE(picture.isNull());
            EXPECT_FALSE(isBlank(picture));
            EXPECT_TRUE(contactSheet.contains(QStringLiteral("src=\"") + file + u'"'));
        }
    }
    // The studio scenes say what they found of their subject as they were pictured, in both appearances: the panel
    // or page drawn, the library's tiles, a filter's preview, every lane kind of the timeline.
    QFile logFile(folder.filePath(QStringLiteral("gallery.log")));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(logFile.readAll());
    index = viewCatalog().size();
    for (const GalleryScene &scene : galleryScenes()) {
        if (!picturesIndex(index++, part))
            continue;
        const QString id = scene.id;
        if (!id.startsWith(u"studioLanes") && !id.startsWith(u"studioLibrary.") && !id.startsWith(u"studioInspector."))
            continue;
        SCOPED_TRACE(id.toStdString());
        const QRegularExpression line(QStringLiteral("gallery: scene %1 shows ([^\n]*)")
                                          .arg(QRegularExpression::escape(id)));
        QStringList found;
        for (auto match = line.globalMatch(log); match.hasNext();)
            found << match.next().captured(1);
        ASSERT_EQ(found.size(), 2) << log.toStdString();
        for (const QString &shown : found) {
            if (id == u"studioLanes") {
                for (const char *kind : {"caption", "text.", "effect.", "filter.", "layer.", "main", "audio.", "music"})
                    EXPECT_TRUE(shown.contains(QString::fromLatin1(kind))) << kind << ": " << shown.toStdString();
            } else if (id.startsWith(u"studioLibrary.")) {
                const QString tab = id.mid(14).section(u'.', 0, 0);
                const QRegularExpression drawn(QStringLiteral("^studio\\.library\\.%1 drawn with (\\d+) tiles").arg(tab));
                const QRegularExpressionMatch match = drawn.match(shown);
                ASSERT_TRUE(match.hasMatch()) << shown.toStdString();
                if (tab != u"audio" && tab != u"captions")
                    EXPECT_GT(match.captured(1).toInt(), 0) << shown.toStdString();
                if (tab == u"filters")
                    EXPECT_TRUE(shown.contains(QStringLiteral("a preview unlike its ground"))) << shown.toStdString();
            } else {
                const QString which = id.mid(16);
                const bool video = which == u"cutout" || which == u"mask" || which == u"crop";
                EXPECT_TRUE(shown.startsWith(QStringLiteral("studio.inspector.page.%1 drawn")
                                                 .arg(video ? QStringLiteral("video") : which)))
                    << shown.toStdString();
            }
            EXPECT_FALSE(shown.contains(QStringLiteral("waits that ran out"))) << shown.toStdString();
        }
    }
    // One picture per place, scene and appearance of this part, and the one the test put there.
    ASSERT_GT(pictured, 0u);
    const size_t pictures = 2 * pictured;
    EXPECT_EQ(folder.entryList({QStringLiteral("*.png")}, QDir::Files).size(), qsizetype(pictures + 1));
    EXPECT_TRUE(contactSheet.contains(QStringLiteral("src=\"RootTopBar-accountMenu.png\"")));
    EXPECT_TRUE(output.contains(QStringLiteral("screens: %1 pictures").arg(pictures))) << output.toStdString();

    // What a screen reader finds at each place as it was pictured, in each appearance: every control named, and no
    // two siblings of one name (each line: the picture, the control's class, geometry, problem and the widgets it
    // lies in).
    QFile names(folder.filePath(QStringLiteral("accessibility.txt")));
    ASSERT_TRUE(names.open(QIODevice::ReadOnly));
    const QString faults = QString::fromUtf8(names.readAll());
    EXPECT_TRUE(faults.isEmpty()) << faults.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("screens: 0 controls named wrongly"))) << output.toStdString();
}
