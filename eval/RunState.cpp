#include "eval/RunState.h"

void TRunState::ResetRunState() {
    DataManager.Clear();
    Variables.clear();
    RandomState = 1;
    Stacks.frames.clear();
    Stacks.values.clear();
    Control.Clear();
}
