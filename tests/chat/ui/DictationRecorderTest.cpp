// Dictation into the chat's composer with a scripted speech input and transcriber: what was heard until stop goes to
// the transcriber once and comes back as one text; a missing language model is the transcriber's error; without an
// input or a transcriber nothing records.
#include "Tessary/chat/ui/DictationRecorder.h"

#include "Tessary/media/SpeechInput.h"
#include "Tessary/platform/Transcriber.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::GeneralChat;
using namespace std::chrono_literals;

namespace {

// start only keeps the receiver it is given, so no sound arrives by itself: the test plays the
// microphone by calling receive with its own samples.
struct ScriptedInput final : public SpeechInput {
    Receiver receive;
    bool stopped = false;
    bool start(Receiver receiver) override
    {
        receive = std::move(receiver);
        return true;
    }
    void stop() override { stopped = true; }
};

// Notes how many samples each call brought, not the samples themselves. The note is made before
// modelMissing is looked at, so a call that ends in the error is counted too.
struct ScriptedTranscriber final : public Transcriber {
    std::vector<std::size_t> heard;
    bool modelMissing = false;
    QCoro::Task<std::vector<TranscriptWord>> transcribeFile(QString, Progress, CancellationToken) override
    {
        co_return std::vector<TranscriptWord>{};
    }
    QCoro::Task<std::vector<TranscriptWord>> transcribeSamples(std::vector<qint16> samples, Progress,
        CancellationToken) override
    {
        heard.push_back(samples.size());
        if (modelMissing)
            throw TranscriberError::modelMissing(QStringLiteral("pocketsphinx-en-us"));
        co_return std::vector<TranscriptWord>{{QStringLiteral("foggy"), 0, 0.4, {}}, {QStringLiteral("harbour"), 0.4, 0.9, {}}};
    }
};

} // namespace

TEST(DictationRecorder, WhatWasHeardUntilStopIsTranscribedOnceAndAMissingModelSaysWhichPackage)
{
    auto transcriber = std::make_shared<ScriptedTranscriber>();
    DictationRecorder recorder(transcriber);
    // makeInput hands the input over to the recorder, so this plain pointer is the test's only way
    // to reach it. It is good only while the recorder keeps that input, and each call of makeInput
    // points it at the new one.
    ScriptedInput *input = nullptr;
    recorder.makeInput = [&input]() -> std::unique_ptr<SpeechInput> {
        auto made = std::make_unique<ScriptedInput>();
        input = made.get();
        return made;
    };
    // Recording has to be on as soon as dictate returns, before any event loop runs, because the
    // samples are pushed straight away.
    QCoro::Task<QString> dictation = recorder.dictate();
    ASSERT_TRUE(recorder.recording());
    const std::vector<qint16> samples(1600, 7);
    input->receive(samples.data(), samples.size());
    input->receive(samples.data(), samples.size());
    recorder.stop();
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(test::run(std::move(dictation)), QStringLiteral("foggy harbour"));
    // The braces make a list with one element, 3200, not 3200 zeros: two pushes of 1600 samples
    // have to arrive joined in a single call.
    EXPECT_EQ(transcriber->heard, std::vector<std::size_t>{3200});

    // The recorder shares this transcriber, so the flag takes effect for the next dictation
    // without a new recorder.
    transcriber->modelMissing = true;
    QCoro::Task<QString> second = recorder.dictate();
    input->receive(samples.data(), samples.size());
    recorder.stop();
    try {
        (void)test::run(std::move(second));
        ADD_FAILURE() << "the missing model is an error";
    } catch (const TranscriberError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("pocketsphinx-en-us")));
    }

    // No input: nothing records; no transcriber: it says so.
    recorder.makeInput = [] { return std::unique_ptr<SpeechInput>(); };
    EXPECT_THROW((void)test::run(recorder.dictate()), std::runtime_error);
    DictationRecorder without(nullptr);
    EXPECT_EQ(without.unavailable(), QStringLiteral("Dictation is not available on this computer"));
}
