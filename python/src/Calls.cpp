#include "Calls.h"

#include "Errors.h"
#include "UserMessages.h"
#include "platform/RunControl.h"

void RunWaveTransfer(TRunControl& control, int channel, const std::function<bool()>& transfer) {
    BeginUserMessages(channel);
    control.Clear();
    bool ok = false;
    bool stopped = false;
    RunWithoutGil(control, [&] {
        try {
            ok = transfer();
        } catch (const RunStopped&) {
            stopped = true;
        }
    });
    if (stopped)
        RaiseWaveError("Stopped");
    if (!ok)
        RaiseWaveError(TakeUserMessages());
}
