/*
 * Defines the window pointers and the session and run behind AppSession() and AppRunner(). Nothing
 * here is owned, and both accessors dereference unchecked, so SetAppSession() must have stored
 * non-null pointers before either is called.
 */
#include "ui/common/Forms.h"

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
TSourceForm* SourceForm = nullptr;
TDataPropForm* DataPropForm = nullptr;
TOptionsForm* OptionsForm = nullptr;
TValEditForm* ValEditForm = nullptr;
TChannelForm* ChannelForm = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

namespace {
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
TSession* g_pSession = nullptr;
TBackgroundRun* g_pRunner = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
} // namespace

TSession& AppSession() {
    return *g_pSession;
}

TBackgroundRun& AppRunner() {
    return *g_pRunner;
}

void SetAppSession(TSession* session, TBackgroundRun* run) {
    g_pSession = session;
    g_pRunner = run;
}
