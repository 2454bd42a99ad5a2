#include "runtime/RunningAnimations.h"

#include "data/QuistralenObject.h"
#include "platform/Log.h"
#include "runtime/RunningActions.h"

void ProcessAnimations() {}

void DeleteAllAnimations() {}

void HideAnimation(const TQuistralenObject& animation)
{
    // No animation runs yet, so there is never one to remove.
    if (GetTraceFlags() & kTraceAnimations) {
        LogMessage("Cannot hide animation \"%s\" (Id: %d) because it is not running.", animation.GetName().c_str(),
            animation.GetKey().objectId);
    }
}
