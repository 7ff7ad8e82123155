#pragma once
// A user interface for the tests and fuzzers: records every message box,
// channel question and request to show the signal window, and answers the
// channel question with `answer`, or closes it without an answer when there
// is none. Used on one thread at a time.
#include "platform/UserInterface.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TRecordingUserInterface : public IUserInterface {
public:
    void ShowMessage(const std::string& text, const std::string& title) override;
    void ChooseChannel(const std::string& fileName, int channels, int& channel) override;
    void ShowSignalWindow() override;
    // Forgets what was recorded (a fuzzer's next input).
    void Clear();

    std::vector<std::string> messages;
    std::vector<std::string> titles;
    std::vector<std::string> askedFiles;
    std::vector<int> proposals;     // the last choice handed to each question
    std::vector<int> channelCounts; // the channels of each file asked about
    std::optional<int> answer;
    int shown = 0; // requests to show the signal window
    // Called on each request to show the signal window, when set.
    std::function<void()> onShow;
};
