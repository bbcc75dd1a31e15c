#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/TranscriptWord.h"

#include <QString>

#include <optional>
#include <vector>

// The timed words of a transcription tool's answer and the SubRip subtitles made of them.
namespace tessary {

// One element of an answer's "words": an object with a text ("text", else "word": a string, a number or a bool)
// and "start" and "end" seconds (numbers, or texts that read strictly as a whole); "speaker" is kept when it is a
// number or such a text (cut toward zero), left out otherwise. None when the element is no word.
[[nodiscard]] std::optional<TranscriptWord> transcriptWordFromJSON(const JSONValue &value);

// The SRT document of the words in the order given: a cue closes at 8 words, or once its last word ends 4 s or
// more after its first began; cues numbered from 1, blocks separated by an empty line, ending with a line break.
// No words, the empty text. The caller writes it to a file (atomically).
[[nodiscard]] QString transcriptSRT(const std::vector<TranscriptWord> &words);

// "HH:MM:SS,mmm" with hours unwrapped past 99 ("100:00:00,000"); a negative or not-a-number time is 0, and one
// beyond what 64-bit milliseconds hold is written as the largest such time.
[[nodiscard]] QString srtTimestamp(double seconds);

} // namespace tessary
