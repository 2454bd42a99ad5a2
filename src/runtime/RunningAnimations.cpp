#include "runtime/RunningAnimations.h"

void ProcessAnimations() {}

void DeleteAllAnimations() {}
