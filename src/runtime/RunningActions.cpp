#include "runtime/RunningActions.h"

THAction* StartAction(const TQuistralenObject& action) { return nullptr; }

void ProcessActions() {}

void RemoveFinishedActions() {}

void DeleteAllActions() {}
