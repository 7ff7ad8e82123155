/*
 * Resets the members in place, so references to the state stay valid.
 */
#include "eval/RunState.h"

void TRunState::ResetRunState() {
    DataManager.Clear();
    Variables.clear();
    RandomState = 1;
    Control.Clear();
}
