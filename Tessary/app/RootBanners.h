#pragma once

#include <QWidget>

#include <cstddef>

class QLabel;
class QToolButton;

namespace tessary {

class AppModel;

// The banners that float over the top of the main window: a capsule of studioLevel2 with a faint outline, its items
// in a row 10 px apart. The helpers add a tinted symbol, a text and a borderless button to a banner's row.
void styleBannerCapsule(QWidget *banner, const QString &name);
[[nodiscard]] QWidget *bannerCapsule(const char *name, QWidget *parent);
QLabel *bannerGlyph(const QString &symbol, const QColor &tint, QWidget *banner);
QLabel *bannerText(const QString &text, QWidget *banner);
QToolButton *bannerButton(const QString &symbol, const QString &text, const QString &help, QWidget *banner);

// "Restart Vemaris to finish switching the language." with its close button, which lowers the connections' flag
// that shows the banner.
class LanguageRestartBanner final : public QWidget {
    Q_OBJECT

public:
    explicit LanguageRestartBanner(AppModel &model, QWidget *parent = nullptr);
};

// The first notice about what this computer keeps that the person has not dismissed yet (a store file set aside, a
// data folder that cannot be written), with its close button, which dismisses it. Made for one notice: the root
// makes it anew when the notice shown changes.
class KeepingNoticeBanner final : public QWidget {
    Q_OBJECT

public:
    KeepingNoticeBanner(AppModel &model, std::size_t notice, QWidget *parent = nullptr);
};

} // namespace tessary
