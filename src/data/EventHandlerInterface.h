#pragma once
// What is told when an observed field of a data object changes. Observers run
// synchronously inside the setter.

class TQuistralenObject;

enum : int {
    kFieldChangedEvent = 1,
};

class TEventHandlerInterface {
public:
    virtual ~TEventHandlerInterface() = default;
    // For link fields `object` is a handle of the object the old link named (empty when
    // none); for every other change it is null.
    virtual void OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object) = 0;
};
