/*
 * Appends what each call was given to the record and answers channel questions at once, so no
 * caller waits for a user.
 */
#include "tests/support/RecordingUserInterface.h"

void TRecordingUserInterface::ShowMessage(const std::string& text, const std::string& title) {
    messages.push_back(text);
    titles.push_back(title);
}

void TRecordingUserInterface::ChooseChannel(const std::string& fileName, int channels,
                                            int& channel) {
    askedFiles.push_back(fileName);
    channelCounts.push_back(channels);
    // Stored before the answer overwrites it.
    proposals.push_back(channel);
    if (answer)
        channel = *answer;
}

void TRecordingUserInterface::ShowSignalWindow() {
    ++shown;
    if (onShow)
        onShow();
}

// `answer` and `onShow` are setup, not record, and stay.
void TRecordingUserInterface::Clear() {
    messages.clear();
    titles.clear();
    askedFiles.clear();
    proposals.clear();
    channelCounts.clear();
    shown = 0;
}
