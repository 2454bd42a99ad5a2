/*
 * Gives the typed handles their behaviour: an action part describes itself as text, a condition
 * works out its truth by walking the conditions it links to, and a value takes a random number.
 * The data stays in the object's fields, which are read and written through the base class. The
 * command names live in one vector shared by the whole process, so descriptions made before it is
 * filled have no command name. The listings fetch one table of the project, sort it by name and
 * append lines to the caller's vector.
 */
#include "data/ActionViews.h"

#include <algorithm>
#include <cstdint>

#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/StringUtil.h"

namespace {

std::vector<std::string>& CommandNames()
{
    static std::vector<std::string> names;
    return names;
}

} // namespace

std::string TTActionPart::Describe() const
{
    if (IsInvalid())
        return std::string();
    // Later pieces bring their own leading space, so command "Show" with one target "Door" and no
    // file gives "Show 'Door'".
    std::string text = GetCommandName(GetInt(kFieldActionPartCode));
    for (int id : {kFieldActionPartTarget, kFieldActionPartTarget2}) {
        TQuistralenObject target = GetLink(id);
        if (target.IsValid())
            text += " '" + target.GetName() + "'";
    }
    const TFileName& file = GetPath(kFieldActionPartFile);
    if (file.IsOk())
        text += " '" + file.GetFullPath() + "'";
    return text;
}

void TTActionPart::SetCommandNames(std::vector<std::string> names)
{
    // The old strings are destroyed here, so references that GetCommandName returned earlier must
    // not be used any more.
    CommandNames() = std::move(names);
}

const std::string& TTActionPart::GetCommandName(int code)
{
    // Static because a reference is returned: a local empty string would be gone by the time the
    // caller reads it.
    static const std::string none;
    const std::vector<std::string>& names = CommandNames();
    if (code < 0 || code >= static_cast<int>(names.size()))
        return none;
    return names[static_cast<size_t>(code)];
}

bool TTCondition::Evaluate() const
{
    TQuistralenObjectList underEvaluation;
    return EvaluateChecked(underEvaluation);
}

bool TTCondition::EvaluateChecked(TQuistralenObjectList& underEvaluation) const
{
    if (IsInvalid())
        return true;
    if (GetBool(kFieldConditionPlain))
        return GetBool(kFieldConditionValue);
    // The list holds only the path from the first condition down to this one, as each level takes
    // itself off again. A condition shared by two branches is therefore no cycle.
    for (const TQuistralenObject& condition : underEvaluation) {
        if (condition != *this)
            continue;
        std::string chain;
        for (const TQuistralenObject& entry : underEvaluation)
            chain += Format("'%s' (id: %d) - ", entry.GetName().c_str(), entry.GetKey().objectId);
        chain += Format("'%s' (id: %d)", GetName().c_str(), GetKey().objectId);
        const TQuistralenObject& first = underEvaluation.Front();
        LogWarning("Tried to evaluate condition '%s' (id: %d) which has a cyclic reference: %s",
            first.GetName().c_str(), first.GetKey().objectId, chain.c_str());
        // This condition's own negation is not applied to the false, but the negate flags of the
        // condition that links here still are.
        return false;
    }
    underEvaluation.Add(*this);
    TTCondition first(GetLink(kFieldConditionFirst));
    TTCondition second(GetLink(kFieldConditionSecond));
    // Both sides are evaluated even when the first decides the result, so a cycle in the second is
    // logged too.
    bool a = first.EvaluateChecked(underEvaluation);
    bool b = second.EvaluateChecked(underEvaluation);
    underEvaluation.RemoveLast();
    if (GetBool(kFieldConditionNegateFirst))
        a = !a;
    if (GetBool(kFieldConditionNegateSecond))
        b = !b;
    int combination = GetInt(kFieldConditionCombination);
    bool result = combination == 0 ? (a && b) : combination == 1 ? (a || b) : a;
    // A missing side evaluates to true and must not count. With no first, a false second and
    // combination 1 (or), the result would be true; here it becomes the second's false.
    if (first.IsInvalid())
        result = b;
    if (second.IsInvalid())
        result = a;
    if (GetBool(kFieldConditionNegate))
        result = !result;
    return result;
}

bool TTCondition::SetValue(bool value)
{
    if (IsInvalid() || !GetBool(kFieldConditionPlain) || GetBool(kFieldConditionValue) == value)
        return false;
    SetBool(kFieldConditionValue, value, eChangeIfDifferent);
    return true;
}

void TTValue::SetRandomValue(int min, int max)
{
    // Bounds in the wrong order are swapped, and the range is computed in 64 bits, so
    // neither a reversed nor the widest range divides by zero or leaves the range.
    if (max < min)
        std::swap(min, max);
    // For 3 to 7 the range is 5; a random 13 leaves 3, which gives 6.
    int64_t range = int64_t(max) - int64_t(min) + 1;
    int64_t value = int64_t(min) + int64_t(GameRandom()) % range;
    SetInt(kFieldValueValue, static_cast<int32_t>(value), eChangeIfDifferent);
}

bool IsImmediateExecutionType(int executionType)
{
    switch (executionType) {
    case 1: case 2: case 7: case 13: case 15: case 16: case 18: case 19: case 20: case 22: case 24: case 26:
    case 28:
        return true;
    default:
        return false;
    }
}

bool IsConditionalBlockCode(int code)
{
    switch (code) {
    case 69: case 79: case 84: case 92: case 95: case 103: case 123: case 140:
        return true;
    default:
        return false;
    }
}

void PrintAllValues(std::vector<std::string>& lines, const TQuistralen& project)
{
    TQuistralenObjectList values;
    project.GetObjects(eTableValues, values, false);
    values.SortByName();
    if (values.empty()) {
        lines.push_back("This Game Has No Values");
        return;
    }
    lines.push_back("All Values:");
    for (const TQuistralenObject& value : values) {
        lines.push_back(Format("Value: \"%s\" (Id: %d), Value: %d", value.GetName().c_str(), value.GetKey().objectId,
            value.GetInt(kFieldValueValue)));
    }
}

void PrintAllConditions(std::vector<std::string>& lines, const TQuistralen& project)
{
    TQuistralenObjectList conditions;
    project.GetObjects(eTableConditions, conditions, false);
    conditions.SortByName();
    if (conditions.empty()) {
        lines.push_back("This Game Has No Conditions");
        return;
    }
    lines.push_back("All Conditions:");
    for (const TQuistralenObject& condition : conditions) {
        // Prints the stored value field without evaluating, so a combined condition can show
        // something other than Evaluate returns.
        lines.push_back(Format("Condition: \"%s\" (Id: %d), Value: %s", condition.GetName().c_str(),
            condition.GetKey().objectId, condition.GetBool(kFieldConditionValue) ? "True" : "False"));
    }
}
