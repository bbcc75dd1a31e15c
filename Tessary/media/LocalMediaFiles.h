#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/media/MediaCache.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace tessary {

// Why an asset's media could not be had as a local file.
class MediaFileError : public std::runtime_error {
public:
    enum class Case {
        fileNoSuchFile,    // no usable address, or the asset's local file is gone
        badServerResponse, // no address answered with the whole file
        writeFailed,       // the copy could not be written (the system's text in message())
    };

    explicit MediaFileError(Case errorCase, QString systemText = {});

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString message() const;

private:
    Case m_case;
    QString m_systemText;
};

// What a failed fetch or copy says to a person: a MediaFileError's message, another error's own text, else "The
// file couldn't be saved."
[[nodiscard]] QString mediaFileFailureText(const std::exception_ptr &error);

// The title part of an asset's copy name: "/" and ":" and control characters become "-", white space is trimmed,
// the rest is cut to 100 bytes of UTF-8 at a character boundary; "vemaris" when nothing is left.
[[nodiscard]] QString cleanedMediaFileTitle(const QString &title);
// The file name of an asset's copy: "<UPPER-CASE ID>-<cleaned title>.<extension>".
[[nodiscard]] QString localMediaFileName(const GeneratedAsset &asset);

// The program's media-files cache folder and rules.
[[nodiscard]] MediaCacheSettings localMediaFileSettings();

// A local file of the asset's media that exists now (its own local file, else its copy), or none; an empty file
// counts as absent. Never touches the network.
[[nodiscard]] std::optional<QUrl> existingLocalMediaFile(const GeneratedAsset &asset);
[[nodiscard]] std::optional<QUrl> existingLocalMediaFile(const GeneratedAsset &asset, const MediaCacheSettings &settings);

// An existing local file of the asset's media, downloading a copy into the media-files folder the first time.
// The body streams into the folder and appears whole or not at all. Throws MediaFileError. Runs on the calling
// thread's event loop (the network work never blocks it). Calls are not merged: two calls may both download, and
// the last copy to arrive wins.
QCoro::Task<QUrl> localMediaFile(GeneratedAsset asset);
QCoro::Task<QUrl> localMediaFile(GeneratedAsset asset, MediaCacheSettings settings, QNetworkAccessManager *network);

} // namespace tessary
