#include "runtime/RunningActions.h"

void ProcessActions() {}

void RemoveFinishedActions() {}

void DeleteAllActions() {}
