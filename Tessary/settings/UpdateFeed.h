#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>
#include <vector>

namespace tessary {

// What went wrong with a software update; `message()` is the text shown.
class UpdateError final : public std::exception {
public:
    enum class Case {
        feedUnreachable, // the feed could not be read (network, status, a redirect to another origin)
        feedTooLarge,    // more than 1 MB
        feedUnreadable,  // not an RSS document
        unsignedUpdate,  // the newer version offered carries no signature
        downloadFailed,  // the package could not be fetched
        wrongLength,     // the package's size differs from the one announced
        badSignature,    // the package's signature does not match the built-in key
        notSaved,        // the verified package could not be put in the downloads folder
    };

    UpdateError(Case errorCase, QString detail = {}) : m_case(errorCase), m_detail(std::move(detail)) {}

    [[nodiscard]] Case errorCase() const { return m_case; }
    // The fixed text for the person, with the detail (a status, a path) where there is one.
    [[nodiscard]] QString message() const;
    [[nodiscard]] const char *what() const noexcept override;

private:
    Case m_case;
    QString m_detail;
    mutable QByteArray m_what;
};

// The build's updater values, fixed when the program is built: the Ed25519 public key (Base64) that every package
// must be signed with, and the feed's address. Empty in a build made without them: then there is no updater.
struct UpdaterBuildValues {
    QString publicKey;
    QString feedURL;
};

// The values this build was made with. A test build may replace them (the stand-in's feed and key).
[[nodiscard]] UpdaterBuildValues updaterBuildValues();
#ifdef TESSARY_TEST_HOOKS
// Test builds only: the values `updaterBuildValues()` answers (none: the build's own again).
void setUpdaterBuildValuesForTesting(std::optional<UpdaterBuildValues> values);
#endif

// The 32 key bytes of a public key given as Base64: blanks and line breaks around it are trimmed, then it must be
// exactly 44 characters of standard Base64 that decode to exactly 32 bytes. None otherwise.
[[nodiscard]] std::optional<QByteArray> updaterPublicKey(const QString &text);
// The feed's address when it is an https address with a host; none otherwise.
[[nodiscard]] std::optional<QUrl> updaterFeedURL(const QString &text);
// Both values usable: only then does the program have an updater.
[[nodiscard]] bool updaterKeysValid(const UpdaterBuildValues &values);

// One version offered by the feed (an RSS item).
struct AppcastItem {
    QString title;
    // The build number ("version" of the item), compared with the program's build.
    QString build;
    // The version shown ("shortVersionString"); the build when the item has none.
    QString shortVersion;
    QUrl packageURL;
    // The announced size in bytes; 0 when none was announced.
    qint64 length = 0;
    QString type;
    // The Ed25519 signature of the whole package, decoded; empty when the item has none (or not in Base64).
    QByteArray signature;
    QString minimumSystemVersion;
    // The release notes as plain text (tags dropped, entities read), and the page with them, if any.
    QString releaseNotes;
    QUrl releaseNotesURL;

    bool operator==(const AppcastItem &) const = default;
};

inline constexpr qint64 kLargestFeed = 1024 * 1024;

// Reads an RSS 2.0 feed. No document type is read and no entity outside the document is resolved. Items without a
// package address or a build are left out. Throws UpdateError (feedUnreadable) when it is not an RSS document.
[[nodiscard]] std::vector<AppcastItem> parseAppcast(const QByteArray &xml);

// Compares two version texts the way people number versions: runs of digits as numbers, other runs as text, "."
// and "-" separate ("1.10" > "1.9", "2" == "2.0"). Negative, zero or positive.
[[nodiscard]] int compareVersions(const QString &left, const QString &right);

// The update to offer: the item with the greatest build greater than `currentBuild`; none when nothing is newer.
// Throws UpdateError (unsignedUpdate) when that item carries no signature.
[[nodiscard]] std::optional<AppcastItem> chooseUpdate(const std::vector<AppcastItem> &items, const QString &currentBuild);

// Release notes given as HTML, as plain text: tags dropped, block ends become line breaks, entities read, blank
// runs folded. Nothing in the notes is loaded or followed.
[[nodiscard]] QString plainReleaseNotes(const QString &html);

// The name the package is saved under: the last segment of its address without characters a file name should
// not carry; "Vemaris-<version>.update" when none is left.
[[nodiscard]] QString packageFileName(const AppcastItem &item);
// A path in `folder` for `name` that nothing occupies yet: "name.ext", then "name (2).ext", "name (3).ext", ...
[[nodiscard]] QString freeFilePath(const QString &folder, const QString &name);

} // namespace tessary
