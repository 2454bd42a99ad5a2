#pragma once
// Typed views of what makes a game behave: actions and their parts, conditions,
// values, and the running state of an action. Views add no data to the handle they
// are made of.

#include <string>
#include <vector>

#include "data/QuistralenObject.h"

class TQuistralen;
class TQuistralenObjectList;

class TTAction : public TQuistralenObject {
public:
    TTAction() = default;
    explicit TTAction(const TQuistralenObject& object) : TQuistralenObject(object) {}
};

class TTActionPart : public TQuistralenObject {
public:
    TTActionPart() = default;
    explicit TTActionPart(const TQuistralenObject& object) : TQuistralenObject(object) {}

    // The ActionParts name callback: the command name of the part's code, then the
    // names of its targets and its file, each quoted with apostrophes.
    std::string Describe() const;

    // The names of the command codes, indexed by code, that descriptions start from.
    // Empty until the action interpreter fills them in.
    static void SetCommandNames(std::vector<std::string> names);
    static const std::string& GetCommandName(int code);
};

class TTCondition : public TQuistralenObject {
public:
    TTCondition() = default;
    explicit TTCondition(const TQuistralenObject& object) : TQuistralenObject(object) {}

    // An invalid condition is true; a plain one gives its value; a combined one
    // combines its two conditions. A condition met again while it is being evaluated
    // (a cycle) is logged and counts as false.
    bool Evaluate() const;
    bool EvaluateChecked(TQuistralenObjectList& underEvaluation) const;
    // Sets the value of a plain condition; false when invalid, combined or unchanged.
    bool SetValue(bool value);
};

class TTValue : public TQuistralenObject {
public:
    TTValue() = default;
    explicit TTValue(const TQuistralenObject& object) : TQuistralenObject(object) {}

    // A random value from min to max, both included (the bounds in either order).
    void SetRandomValue(int min, int max);
};

// The running state of an action (table ActiveActions).
class TSAction : public TQuistralenObject {
public:
    TSAction() = default;
    explicit TSAction(const TQuistralenObject& object) : TQuistralenObject(object) {}
};

// Execution types that start an action at once when its event happens.
bool IsImmediateExecutionType(int executionType);
// Action-part codes that open a conditional block.
bool IsConditionalBlockCode(int code);

// Console listings, one line per entry.
void PrintAllValues(std::vector<std::string>& lines, const TQuistralen& project);
void PrintAllConditions(std::vector<std::string>& lines, const TQuistralen& project);
