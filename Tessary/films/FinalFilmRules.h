#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QString>
#include <QUrl>

// The rules of the finished film's share row: the film as a piece of work, whether it is vertical, and the name of
// its copy for short-video platforms.
namespace tessary {

// The film's width divided by its height from an aspect ratio text ("9:16"); a text that does not read as two
// positive numbers counts as 16:9.
[[nodiscard]] double finalFilmAspect(const QString &aspectRatio);
// A 9:16 film: the aspect lies less than 0.01 from 0.5625.
[[nodiscard]] bool isVerticalFilm(double aspect);

// The film's MP4 as a video piece of work, made afresh (a new id, now) each time it is asked for, as the film's viewer
// takes it (the storyboard's finalFilmAsset, without a poster).
[[nodiscard]] GeneratedAsset finalFilmAsset(const QUrl &url, const QString &title);

// The name of the vertical copy: the title with "/" and ":" made "-", trimmed, its leading dots dropped (no hidden
// file), "vemaris" when nothing is left; then "." and the film's file extension, every ".mp4" taken out, and
// " · Reels.mp4" added ("Night: Part 1/2" → "Night- Part 1-2 · Reels.mp4"; a .mov film keeps ".mov" before it).
[[nodiscard]] QString reelsFileName(const GeneratedAsset &film);

} // namespace tessary
