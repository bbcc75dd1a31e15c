/*
 * Presents one trend with its preview beside a form for photos, quality, consent and the paid
 * start, and swaps the form for a share panel once the video exists. The sheet model holds the
 * state: every input is passed to it, and its change signal runs one redraw that sets the widgets
 * from it again. Uploads, imports and file choosing run as detached coroutines that take guarded
 * model pointers, since the window may close while they wait. A start whose answer was lost gives
 * the start button another title, help text and action.
 */
#include "Tessary/create/home/TrendSheet.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/create/home/MyWorkPicturePicker.h"
#include "Tessary/create/home/TrendPhotoSlot.h"
#include "Tessary/create/home/TrendSheetModel.h"
#include "Tessary/films/FinalFilmRules.h"
#include "Tessary/films/FinalFilmShare.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ExclusiveChoice.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/KeptCallLinks.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/WrappedLabel.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

const ExclusiveChoice::Kind kQualityChoice{"trend.quality", "A trend's sheet (Home › Make the same): its quality"};

// The preview's frame: 285 wide for a portrait trend, else 440; as high as the aspect makes it, at most 520.
QSize previewSize(double aspect)
{
    // An aspect of 0.5625 gives 285 by 507 and one of 1 gives 440 by 440. At 0.5 the height would
    // be 570 and is cut to 520, while the width stays 285. A zero or negative aspect takes the
    // narrow width and the height of 9:16, so nothing is divided by zero.
    const double width = aspect < 1 ? 285 : 440;
    const double height = std::min(520.0, width / (aspect > 0 ? aspect : 9.0 / 16.0));
    return QSize(int(width), qRound(height));
}

// A quality: its name over its price, at least 80 wide; selected (checked), a coral tint and outline, else the card
// colour.
class QualityChip final : public QAbstractButton {
public:
    QualityChip(QString quality, QString price, QWidget *parent)
        : QAbstractButton(parent)
        , m_quality(std::move(quality))
        , m_price(std::move(price))
    {
        setCheckable(true);
        // Qt's own exclusivity among sibling buttons is off, because ExclusiveChoice manages which
        // chip is selected.
        setAutoExclusive(false);
        // paintEvent draws the two strings itself; the button text set here feeds the accessible
        // name.
        setText(m_price.isEmpty() ? m_quality : m_quality + QLatin1Char('\n') + m_price);
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
    }

    // Measured with the fonts that paintEvent uses, so a font change has to be made in both. Each
    // line gets 24 px of side room: a name of 40 px and a price of 70 px give max(80, 64, 94) =
    // 94. Without a price the chip is 32 high instead of 46.
    [[nodiscard]] QSize sizeHint() const override
    {
        const int width = std::max({80, QFontMetrics(uiFont(12.5, QFont::DemiBold)).horizontalAdvance(m_quality) + 24,
            QFontMetrics(uiFont(10.5)).horizontalAdvance(m_price) + 24});
        return QSize(width, m_price.isEmpty() ? 32 : 46);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme scheme = Appearance::instance().colorScheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor coral = namedColor(NamedColor::appCoral, scheme);
        // Half the 1.5 px pen on each side keeps the outline inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setBrush(isChecked() ? withOpacity(coral, 0.14) : namedColor(NamedColor::appCard, scheme));
        painter.setPen(isChecked() ? QPen(coral, 1.5) : QPen(Qt::NoPen));
        painter.drawRoundedRect(box, 9, 9);
        const QColor ink = isEnabled() ? primaryColor(scheme) : secondaryColor(scheme);
        // Leaves 32 of the 46 px for two lines. With a name line of 16 px the price gets the
        // remaining 32 - 16 - 2 = 14 px.
        QRect lines = rect().adjusted(0, 7, 0, -7);
        painter.setFont(uiFont(12.5, QFont::DemiBold));
        painter.setPen(ink);
        if (m_price.isEmpty()) {
            painter.drawText(lines, Qt::AlignCenter, m_quality);
            return;
        }
        const int top = QFontMetrics(painter.font()).height();
        painter.drawText(QRect(lines.left(), lines.top(), lines.width(), top), Qt::AlignCenter, m_quality);
        painter.setFont(uiFont(10.5));
        painter.setPen(secondaryColor(scheme));
        painter.drawText(QRect(lines.left(), lines.top() + top + 2, lines.width(), lines.height() - top - 2),
            Qt::AlignHCenter | Qt::AlignTop, m_price);
    }

private:
    QString m_quality;
    QString m_price;
};

} // namespace

// Builds every widget once and wires it to the model; what depends on state is left to redraw. The
// layout is a header over a row of preview and form, with the finished panel sharing the form's
// column.
TrendSheet::TrendSheet(AppModel &model, TrendSheetModel &sheet, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_sheet(&sheet)
    , m_previewBox(new QWidget(this))
    , m_previewLayout(new QVBoxLayout(m_previewBox))
    , m_form(new QWidget(this))
    , m_rights(new QCheckBox(m_form))
    , m_failure(plainWrappedLabel(uiFont(12, QFont::Medium), m_form, "TrendSheet.failure"))
    , m_buy(new TessaryButton(ButtonKind::secondary, m_form))
    , m_busy(new QWidget(m_form))
    , m_progress(plainWrappedLabel(uiFont(12), m_busy, "TrendSheet.progress"))
    , m_start(new TessaryButton(ButtonKind::primary, m_form))
    , m_makeAnother(new TessaryButton(ButtonKind::secondary, m_form))
    , m_done(new QWidget(this))
    , m_doneLayout(new QVBoxLayout(m_done))
{
    setObjectName(QStringLiteral("TrendSheet"));
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const AppTrend &trend = sheet.trend();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    QLabel *title = plainWrappedLabel(uiFont(20, QFont::DemiBold), this, "TrendSheet.title");
    title->setText(trend.title);
    names->addWidget(title);
    if (!trend.tagline.isEmpty()) {
        QLabel *tagline = plainWrappedLabel(uiFont(13), this, "TrendSheet.tagline");
        tagline->setText(trend.tagline);
        tagline->setStyleSheet(textColorRule(secondaryColor(scheme)));
        names->addWidget(tagline);
    }
    header->addLayout(names, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("TrendSheet.close"));
    close->setIcon(symbolIcon(QStringLiteral("xmark"), primaryColor(scheme)));
    close->setFixedSize(28, 28);
    close->setAutoRaise(true);
    close->setAccessibleName(text("Close"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QToolButton::clicked, this, &TrendSheet::closeRequested);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *body = new QHBoxLayout;
    body->setSpacing(20);
    m_previewBox->setObjectName(QStringLiteral("TrendSheet.preview"));
    // The frame's size comes from the trend and stays fixed, so replacing the preview by the
    // finished video does not shift the form.
    m_previewBox->setFixedSize(previewSize(trend.previewAspect));
    m_previewLayout->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_previewBox, 0, Qt::AlignTop);

    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    // The form and the finished panel have the same width and redraw shows one of them at a time,
    // so the swap leaves the column's width alone.
    m_form->setFixedWidth(300);
    m_done->setFixedWidth(300);
    right->addWidget(m_form);
    right->addWidget(m_done);
    right->addStretch(1);
    body->addLayout(right);
    column->addLayout(body);

    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);
    QLabel *photosHeading = plainWrappedLabel(uiFont(13, QFont::DemiBold), m_form);
    photosHeading->setText(text(trend.photoLabels.size() == 1 ? "Your photo" : "Your photos"));
    form->addWidget(photosHeading);
    // The loop index is the photo's number throughout: it picks the label, goes with every request
    // to the model and is the place in m_slots that redraw matches with the model's photos.
    for (int index = 0; index < trend.photoLabels.size(); ++index) {
        auto *slot = new TrendPhotoSlot(trend.photoLabels[index], m_form);
        slot->setTexts(text("Drop a photo here or paste it (Ctrl+V)"), text("Drop or paste another to replace it"),
            text("Choose a file…"), text("From My work…"), text("Remove the photo"));
        connect(slot, &TrendPhotoSlot::chooseRequested, this, [this, index] { chooseFile(index); });
        connect(slot, &TrendPhotoSlot::fromMyWorkRequested, this, [this, index] { pickFromMyWork(index); });
        connect(slot, &TrendPhotoSlot::removeRequested, this, [this, index] {
            if (m_sheet)
                m_sheet->setPhoto(index, std::nullopt);
        });
        // The signal passes a reference, but the coroutine takes its parameters by value, so the
        // path lives on in the coroutine frame after the signal has returned. The lambda captures
        // nothing for the same reason: captures belong to the lambda object, which is gone after
        // this statement, and not to the frame.
        connect(slot, &TrendPhotoSlot::fileGiven, this, [this, index](const QString &path) {
            [](QPointer<TrendSheetModel> sheet, QString path, int index) -> QCoro::Task<> {
                if (sheet)
                    co_await sheet->upload(std::move(path), index);
            }(m_sheet, path, index);
        });
        // Encoded picture bytes have no path to read from, so they take the model's import route;
        // the array is copied into the coroutine as above.
        connect(slot, &TrendPhotoSlot::imageGiven, this, [this, index](const QByteArray &data) {
            [](QPointer<TrendSheetModel> sheet, QByteArray data, int index) -> QCoro::Task<> {
                if (sheet)
                    co_await sheet->importImageData(std::move(data), index);
            }(m_sheet, data, index);
        });
        connect(slot, &TrendPhotoSlot::pictureGiven, this, [this, index](const QImage &image) {
            [](QPointer<TrendSheetModel> sheet, QImage image, int index) -> QCoro::Task<> {
                if (sheet)
                    co_await sheet->importImage(std::move(image), index);
            }(m_sheet, image, index);
        });
        connect(slot, &TrendPhotoSlot::pasteRefused, this, [this] {
            if (m_sheet)
                m_sheet->refusePaste();
        });
        m_slots.push_back(slot);
        form->addWidget(slot);
    }

    // With fewer than two resolutions there is nothing to choose: no heading and no chips are
    // made, m_chips stays empty, and redraw's loop over the chips does nothing.
    if (trend.resolutions.size() >= 2) {
        QLabel *quality = plainWrappedLabel(uiFont(13, QFont::DemiBold), m_form);
        quality->setText(text("Quality"));
        form->addWidget(quality);
        auto *chips = new QHBoxLayout;
        chips->setSpacing(8);
        m_qualityChoice = new ExclusiveChoice(kQualityChoice, m_form);
        for (const QString &resolution : trend.resolutions) {
            QString price;
            // A resolution without a known price leaves the string empty, and the chip then shows
            // its name alone at the lower height.
            if (const auto found = trend.prices.find(resolution); found != trend.prices.end())
                price = paidPriceCreditsText(PaidCallQuote{found->second}, language());
            auto *chip = new QualityChip(resolution, price, m_form);
            chip->setObjectName(QStringLiteral("TrendSheet.quality.") + resolution);
            // Taken before the chip is appended, so the first chip gets 0 and each number equals
            // the place in trend.resolutions. redraw relies on the same match.
            m_qualityChoice->addChoice(chip, int(m_chips.size()));
            m_chips.push_back(chip);
            chips->addWidget(chip);
        }
        // The list is copied into the handler, so a later choice does not depend on the trend
        // reference used during construction.
        connect(m_qualityChoice, &ExclusiveChoice::chose, this, [this, resolutions = trend.resolutions](int index) {
            if (m_sheet && index >= 0 && index < resolutions.size())
                m_sheet->setResolution(resolutions[index]);
        });
        chips->addStretch(1);
        form->addLayout(chips);
    }

    m_rights->setObjectName(QStringLiteral("TrendSheet.rights"));
    m_rights->setText(text("I have the right to use the faces in these photos"));
    m_rights->setFont(uiFont(12));
    // Fires on the person's click; redraw blocks this signal while it sets the box from the model.
    connect(m_rights, &QCheckBox::toggled, this, [this](bool on) {
        if (m_sheet)
            m_sheet->setRightsConfirmed(on);
    });
    form->addWidget(m_rights);

    // Lets the person select and copy the message.
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failure->setStyleSheet(textColorRule(namedColor(NamedColor::studioRed, scheme)));
    form->addWidget(m_failure);
    m_buy->setObjectName(QStringLiteral("TrendSheet.buy"));
    m_buy->setLabelSize(13);
    m_buy->setText(text("Not enough credits · Buy and shoot"));
    connect(m_buy, &QPushButton::clicked, this, &TrendSheet::buyAndRetry);
    form->addWidget(m_buy);

    auto *busy = new QVBoxLayout(m_busy);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(4);
    auto *busyRow = new QHBoxLayout;
    busyRow->setSpacing(8);
    auto *spinner = new QProgressBar(m_busy);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 6);
    busyRow->addWidget(spinner, 0, Qt::AlignVCenter);
    m_progress->setStyleSheet(textColorRule(secondaryColor(scheme)));
    busyRow->addWidget(m_progress, 1);
    busy->addLayout(busyRow);
    QLabel *note = plainWrappedLabel(uiFont(11), m_busy);
    note->setText(text("You can close this window: the video appears in My work when it is ready."));
    note->setStyleSheet(textColorRule(secondaryColor(scheme)));
    busy->addWidget(note);
    form->addWidget(m_busy);

    m_start->setObjectName(QStringLiteral("TrendSheet.start"));
    m_start->setLabelSize(13);
    m_start->setMinimumHeight(34);
    m_start->setToolTip(text("Credits are charged only when you press this, at the price shown."));
    connect(m_start, &QPushButton::clicked, this, [this] {
        // Over a lost start that is never sent again the button looks in My work: nothing is sent.
        if (m_sheet && m_model && m_sheet->heldButton() == HeldCallButton::lookInMyWork)
            lookInMyWork(*m_model, this);
        else if (m_sheet)
            m_sheet->start();
    });
    form->addWidget(m_start);
    // After a lost answer: a second, charged start only on purpose.
    m_makeAnother->setObjectName(QStringLiteral("TrendSheet.makeAnother"));
    m_makeAnother->setText(text("Make another · charged again"));
    m_makeAnother->setAccessibleName(m_makeAnother->text());
    m_makeAnother->hide();
    connect(m_makeAnother, &QPushButton::clicked, this, [this] {
        if (m_sheet)
            m_sheet->makeAnother();
    });
    form->addWidget(m_makeAnother);
    // The button gets its text through a callback that falls back to the key when the model is
    // gone.
    m_putAway = makePutAwayButton([this](const QString &key) { return m_model ? m_model->localized(key) : key; },
        QStringLiteral("TrendSheet.putAway"), m_form);
    m_putAway->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_putAway, &QPushButton::clicked, this, [this] {
        if (m_sheet)
            m_sheet->putAway();
    });
    form->addWidget(m_putAway);

    m_done->setObjectName(QStringLiteral("TrendSheet.done"));
    m_doneLayout->setContentsMargins(0, 0, 0, 0);
    m_doneLayout->setSpacing(14);

    // Connected before the first redraw, which brings the fresh widgets to the model's present
    // state; the sheet may open on a run already under way or finished.
    connect(&sheet, &TrendSheetModel::changed, this, &TrendSheet::redraw);
    redraw();
}

QString TrendSheet::text(const char *english) const
{
    const QString key = QString::fromUtf8(english);
    return m_model ? m_model->localized(key) : key;
}

// interfaceLanguage is a function that the environment may leave unset, so it is tested before the
// call; English is the fallback. The result goes into the price texts.
QString TrendSheet::language() const
{
    if (!m_model || !m_model->environment().interfaceLanguage)
        return QStringLiteral("en");
    return m_model->environment().interfaceLanguage();
}

// False without a model or a production service. redraw uses it to decide whether buying can be
// offered.
bool TrendSheet::hasPricingPage() const
{
    const StoryboardProduction *production = m_model ? StoryboardProduction::of(*m_model) : nullptr;
    return production && production->hasPricingPage();
}

// Sets the state-dependent widgets from the model in one pass, so it can run after any change, in
// any order and repeatedly. The two things that must not be redone each time, filling the finished
// panel and creating the preview, have guards of their own.
void TrendSheet::redraw()
{
    if (!m_sheet)
        return;
    const TrendSheetModel &sheet = *m_sheet;
    const bool running = sheet.running();
    for (size_t index = 0; index < m_slots.size(); ++index) {
        TrendPhotoSlot *slot = m_slots[index];
        // The model's photo list may be shorter than the row of slots; the places beyond its end
        // are shown empty.
        slot->setPhoto(index < sheet.photos().size() ? sheet.photos()[index] : std::nullopt);
        slot->setUploading(sheet.uploading().count(int(index)) > 0);
        // While a run is going the slots, chips and consent box are locked, so what is shown
        // matches what was sent.
        slot->setInputDisabled(running);
    }
    const QStringList &resolutions = sheet.trend().resolutions;
    for (size_t index = 0; index < m_chips.size(); ++index) {
        if (resolutions[int(index)] == sheet.resolution() && m_qualityChoice)
            m_qualityChoice->show(int(index));
        m_chips[index]->setEnabled(!running);
    }
    {
        // setChecked emits toggled when the value changes, which would hand the value back to the
        // model in the middle of its own change. The blocker ends with this small scope, so later
        // clicks are reported again.
        const QSignalBlocker quiet(m_rights);
        m_rights->setChecked(sheet.rightsConfirmed());
    }
    m_rights->setEnabled(!running);

    const auto &failure = sheet.failure();
    const bool lost = sheet.lost();
    // A lost start takes precedence over an ordinary failure when both are there, since its text
    // has to fit the changed start button.
    m_failure->setVisible(lost || failure.has_value());
    m_failure->setText(lost ? sheet.lostText() : failure ? failure->message : QString());
    const Credits *credits = m_model ? Credits::of(*m_model) : nullptr;
    // Offered for a lack of credits and no other failure, and only where there is both a credits
    // service for buyAndRetry to use and a pricing page.
    m_buy->setVisible(failure && failure->kind == GenerationFailure::Kind::credits && credits && hasPricingPage());

    m_busy->setVisible(running);
    // The translated text carries printf-style marks that are replaced by hand: at 42 the number
    // goes in first, giving 42%%, and the doubled sign then becomes one, giving 42%.
    if (sheet.progress())
        m_progress->setText(text("Making the video · %lld%%").replace(QLatin1String("%lld"), QString::number(*sheet.progress())).replace(QLatin1String("%%"), QLatin1String("%")));
    else
        m_progress->setText(text("Making the video…"));

    // The title is chosen in this order: the held button's own title after a lost start, then the
    // title with the price, then the plain one while no price is known.
    QString face = text("Make it");
    if (lost)
        face = m_model ? m_model->localized(heldCallButtonTitle(sheet.heldButton())) : heldCallButtonTitle(sheet.heldButton());
    else if (sheet.price())
        face = mcp::fillFormat(text("Make it · %@ cr"), {paidPriceText(PaidCallQuote{*sheet.price()}, language())});
    m_start->setText(face);
    // The accessible name follows the title, so a screen reader announces the price or the changed
    // action too.
    m_start->setAccessibleName(face);
    // What a press does: over a held start it spends nothing (it asks for the start sent before, or looks in My work).
    m_start->setToolTip(lost ? text(heldCallButtonHelpText(sheet.heldButton()).toUtf8().constData())
                             : text("Credits are charged only when you press this, at the price shown."));
    // Whether a start is possible is decided by the model alone; the conditions are not repeated
    // here.
    m_start->setEnabled(sheet.canStart());
    // A separate button, so that a second, charged start cannot be mistaken for asking after the
    // first.
    m_makeAnother->setVisible(lost);
    m_makeAnother->setEnabled(lost && !running);
    if (m_putAway) {
        // Shown when the held start can only be looked up in My work, the same case in which the
        // start button opens My work instead of calling the model.
        m_putAway->setVisible(sheet.heldButton() == HeldCallButton::lookInMyWork);
        m_putAway->setEnabled(!running);
    }

    const auto &result = sheet.result();
    // A result without a source address does not count as finished; the form then stays.
    const bool done = result && result->sourceURL;
    m_form->setVisible(!done);
    m_done->setVisible(done);
    // redraw runs again after the video is ready, so the flag keeps it from adding a second
    // heading and share panel. It is set only when the model exists, because building the share
    // panel dereferences it.
    if (done && !m_doneFilled && m_model) {
        m_doneFilled = true;
        QLabel *ready = plainWrappedLabel(uiFont(13, QFont::DemiBold), m_done, "TrendSheet.ready");
        ready->setText(text("Your video is ready. It is in My work."));
        ready->setStyleSheet(textColorRule(namedColor(NamedColor::appMint)));
        m_doneLayout->addWidget(ready);
        m_doneLayout->addWidget(new FinalFilmShare(m_model, *result->sourceURL, sheet.trend().title,
            finalFilmAspect(sheet.trend().aspectRatio), FinalFilmSharing::Services::program(*m_model), m_done));
    }
    // Comes after the early return at the top has ruled out a missing sheet model, which
    // showPreview relies on.
    showPreview();
}

// Shows the finished video if there is one, else the trend's sample video, else its poster, else
// nothing. Expects m_sheet to be set; redraw checks that before calling.
void TrendSheet::showPreview()
{
    const TrendSheetModel &sheet = *m_sheet;
    const auto &result = sheet.result();
    const bool finished = result && result->sourceURL;
    const std::optional<QUrl> video = finished ? std::optional<QUrl>(result->sourceURL) : sheet.trend().previewVideo;
    const std::optional<QUrl> poster = finished ? std::optional<QUrl>(result->thumbnailURL) : sheet.trend().previewPoster;
    // The same video keeps its widget, so progress updates during a run do not restart playback.
    // Where there is only a poster both addresses are empty and equal, which keeps the picture as
    // well. A change of poster alone does not rebuild the preview.
    if (m_preview && video == m_previewVideo)
        return;
    m_previewVideo = video;
    // Deleted at once and not later, so the old view has left the layout before the new one is
    // added. Deleting a null pointer on the first call is harmless.
    delete m_preview;
    m_preview = nullptr;
    if (video) {
        m_preview = new TessaryVideoPlayer(*video, TessaryVideoPlayerStyle::full, false, {}, poster, m_previewBox);
    } else if (poster) {
        auto *picture = new CachedImageView(1000, m_previewBox);
        picture->setContentMode(ImageContentMode::fill);
        picture->setPlaceholderColor(namedColor(NamedColor::appCard));
        picture->setURL(poster);
        m_preview = picture;
    }
    if (m_preview) {
        m_preview->setObjectName(QStringLiteral("TrendSheet.previewView"));
        m_previewLayout->addWidget(m_preview);
    }
}

// Does nothing where the environment offers no file chooser. The coroutine holds a shared pointer
// to the chooser, which keeps it alive while its dialog is open, even if this sheet is closed.
void TrendSheet::chooseFile(int slot)
{
    if (!m_model || !m_model->environment().fileChooser)
        return;
    FileChooserRequest request;
    request.fileTypes = chosenFileTypes(ChosenFileKind::picture);
    [](std::shared_ptr<FileChooser> chooser, FileChooserRequest request, QPointer<TrendSheetModel> sheet,
        int slot) -> QCoro::Task<> {
        const std::optional<QString> path = co_await chooser->openFile(std::move(request));
        // Both are tested after the wait: no path means that nothing was chosen, and the sheet
        // model may be gone by then.
        if (path && sheet)
            co_await sheet->upload(*path, slot);
    }(m_model->environment().fileChooser, std::move(request), m_sheet, slot);
}

// Opens the picker over this window and passes the chosen asset to the model for the given slot.
// Without a runs service the list is empty and the picker shows its message instead of a grid.
void TrendSheet::pickFromMyWork(int slot)
{
    if (!m_model)
        return;
    const GenerationRuns *runs = GenerationRuns::of(*m_model);
    auto *picker = new MyWorkPicturePicker(runs ? runs->libraryAssets() : std::vector<GeneratedAsset>{},
        [model = m_model](const QString &english) { return model ? model->localized(english) : english; });
    auto *dialog = new SheetDialog(window(), picker);
    // The picker emits picked before closeRequested, so the choice has been handled before the
    // dialog is rejected; the dialog's result code carries no meaning here.
    connect(picker, &MyWorkPicturePicker::closeRequested, dialog, &QDialog::reject);
    // The asset arrives as a reference into the picker's own list, so it is copied into the
    // coroutine, which may still be running when the picker is gone.
    connect(picker, &MyWorkPicturePicker::picked, this, [this, slot](const GeneratedAsset &asset) {
        [](QPointer<TrendSheetModel> sheet, GeneratedAsset asset, int slot) -> QCoro::Task<> {
            if (sheet)
                co_await sheet->pickFromMyWork(std::move(asset), slot);
        }(m_sheet, asset, slot);
    });
    // open() returns at once, so the rest happens in the signal handlers above.
    dialog->open();
}

// Tells the credits service how much is needed, leaves a follow-up for after the purchase and then
// opens the buying page. The amount and the follow-up are set first, so they are in place when the
// page appears. No start is sent from here.
void TrendSheet::buyAndRetry()
{
    if (!m_model || !m_sheet)
        return;
    Credits *credits = Credits::of(*m_model);
    if (!credits)
        return;
    const auto &failure = m_sheet->failure();
    const auto &prices = m_sheet->trend().prices;
    // Takes the best amount known, in order. A credits failure that names 30 gives 30; without
    // one, a listed price of 12 for the chosen quality gives 12; without that, a balance of 4
    // gives 5, one more than is there; with none of these it stays 1.
    double need = 1;
    if (failure && failure->kind == GenerationFailure::Kind::credits && failure->required)
        need = *failure->required;
    else if (const auto price = prices.find(m_sheet->resolution()); price != prices.end())
        need = price->second;
    else if (credits->storyChatBalance())
        need = *credits->storyChatBalance() + 1;
    credits->setPurchaseNeed(need);
    // Brings a fresh price back once the balance is there; the person presses the start button again.
    credits->setAfterPurchase([sheet = m_sheet] {
        // The credits service may run this after the sheet has closed, so the callback holds a
        // copy of the model pointer instead of `this` and tests it when it runs. The coroutine
        // gets its own copy as a parameter, because the callback's captures do not live in its
        // frame.
        if (sheet)
            [](QPointer<TrendSheetModel> sheet) -> QCoro::Task<> {
                if (sheet)
                    co_await sheet->refreshQuote();
            }(sheet);
    });
    credits->showBuyCredits();
}

} // namespace tessary
