/*
 * Answers questions about scenes, objects and buttons by reading fields and links through the
 * inherited handle, so each call sees the current data. Display texts go through one helper that
 * follows a link to a text object. Button selection builds on the two button tests, selectable and
 * enabled, and changes a single link of the interface. The scene listing only reads the project
 * and appends lines to the caller's vector.
 */
#include "data/SceneViews.h"

#include "data/ActionViews.h"
#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/TextViews.h"
#include "platform/StringUtil.h"

namespace {

std::string TextOf(const TQuistralenObject& holder, int fieldId)
{
    // The view lives only for this call; the text is returned by value, so nothing refers to it
    // afterwards.
    return TTText(holder.GetLink(fieldId)).GetText();
}

} // namespace

std::string TTScene::GetDisplayName() const
{
    return TextOf(*this, kFieldSceneNameText);
}

std::string TTObject::GetDisplayName() const
{
    std::string text = TextOf(*this, kFieldObjectNameText);
    // Only objects fall back to their name; scenes and buttons return the empty text.
    return text.empty() ? GetName() : text;
}

std::string TTButton::GetDisplayName() const
{
    return TextOf(*this, kFieldButtonNameText);
}

std::string TTButton::GetText() const
{
    return TextOf(*this, kFieldButtonText);
}

bool TTButton::IsSelected() const
{
    // Validity is tested first because invalid handles equal each other: an empty button would
    // otherwise match an interface without a linked command.
    return IsValid() && GetParent().GetLink(kFieldInterfaceDefaultCommand) == *this;
}

bool TTButton::IsSelectable() const
{
    int type = GetInt(kFieldButtonType);
    return IsValid() && (type == 3 || type == 6);
}

bool TTButton::IsEnabled() const
{
    if (IsInvalid())
        return false;
    bool condition = TTCondition(GetLink(kFieldButtonCondition)).Evaluate();
    // The switch flips the result: a true condition enables the button when the switch is off and
    // disables it when it is on.
    return condition != GetBool(kFieldButtonInvertCondition);
}

void TTInterface::SelectNextButton()
{
    if (IsInvalid())
        return;
    TQuistralenObjectList buttons;
    GetLinks(kFieldInterfaceButtons, 1, buttons);
    TQuistralenObject current = GetLink(kFieldInterfaceCurrentCommand);
    size_t count = buttons.size();
    // The count itself is no valid position and so marks "not found".
    size_t start = count;
    for (size_t i = 0; i < count; ++i) {
        // The comparison goes by key, so two different handles of one object match.
        if (buttons[i] == current) {
            start = i;
            break;
        }
    }
    if (start == count)
        return;
    // Visits every other button once and never the current one: with 4 buttons and start 2 it
    // tries 3, 0, 1. If none qualifies, the link stays as it is.
    for (size_t step = 1; step < count; ++step) {
        TTButton candidate(buttons[(start + step) % count]);
        if (candidate.IsSelectable() && candidate.IsEnabled()) {
            SetLink(kFieldInterfaceCurrentCommand, candidate, true);
            return;
        }
    }
}

// Appends to the lines without clearing them, two for each scene after the heading, or a single
// line when there are no scenes.
void PrintAllScenes(std::vector<std::string>& lines, const TQuistralen& project)
{
    TQuistralenObjectList scenes;
    project.GetObjects(eTableScenes, scenes, false);
    if (scenes.empty()) {
        lines.push_back("This Game Has No Scenes");
        return;
    }
    scenes.SortByName();
    lines.push_back("All Scenes:");
    for (const TQuistralenObject& scene : scenes) {
        lines.push_back(Format("Scene: \"%s\" (Id: %d), %s, Brightness: %d%%", scene.GetName().c_str(),
            scene.GetKey().objectId, scene.GetBool(kFieldSceneIsMenu) ? "Menu" : "Playable Scene",
            scene.GetInt(kFieldSceneBrightness)));
        // The continue switch wins over a music path that is also set.
        std::string music = scene.GetBool(kFieldSceneContinueMusic) ? std::string("Continue From Last Scene")
                                                                     : scene.GetPath(kFieldSceneMusic).GetFullPath();
        lines.push_back(Format("Background Music: %s, Volume: %d, Balance: %d", music.c_str(),
            scene.GetInt(kFieldSceneMusicVolume), scene.GetInt(kFieldSceneMusicBalance)));
    }
}
