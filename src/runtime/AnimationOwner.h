#pragma once
// What shows a running animation: managed objects, characters and the cursor control.
// An animation tells each of its owners when it ends or is hidden.

#include <string>

#include "data/ObjectKey.h"

class TGAnimation;

class TAnimationOwner {
public:
    virtual ~TAnimationOwner() = default;
    // The animation ended or was hidden: the owner forgets it.
    virtual void RemoveAnimation(TGAnimation* animation) = 0;
    virtual std::string GetOwnerName() const = 0;
    // The owner's data object; the empty key (-1, -1) for owners without one.
    virtual TObjectKey GetOwnerKey() const = 0;
};
