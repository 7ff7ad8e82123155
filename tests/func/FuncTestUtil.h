#pragma once
// The function library's tests run their calls through a session's script
// runner.
#include "tests/support/ScriptFixture.h"

class FuncTest : public ScriptFixture {};
