#include "platform/ProcessSignals.h"

#include "platform/FileWriter.h"

#include <csignal>

namespace {

void RemoveTemporariesAndEnd(int signal) {
    RemovePendingTemporary();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void IgnoreWriteSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void RemoveTemporariesOnTermination() {
    struct sigaction action = {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored by whoever started us (nohup) stays ignored.
        struct sigaction old = {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}
