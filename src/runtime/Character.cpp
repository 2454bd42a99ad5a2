#include "runtime/Character.h"

#include "data/GameFields.h"

namespace {
constexpr int kStanding = 2;
}

TBasicCharacter::TBasicCharacter(const TQuistralenObject& character, const TQuistralenObject& scene)
    : m_Character(character)
{
    m_Character.SetInt(kFieldCharacterWalkState, kStanding, eChangeQuietlyIfDifferent);
    m_Character.SetLink(kFieldCharacterScene, scene, false);
    m_Character.SetInt(kFieldCharacterAnimState, 0, eChangeQuietlyIfDifferent);
}

void TBasicCharacter::PlaceOnScene(const TQuistralenObject& scene, const TPoint& point, int direction)
{
    m_Character.SetLink(kFieldCharacterScene, scene, false);
    m_Character.SetPoint(kFieldCharacterPosition, point, eChangeQuietlyIfDifferent);
    m_Character.SetInt(kFieldCharacterDirection, direction, eChangeQuietlyIfDifferent);
}

TPoint TBasicCharacter::GetPosition() const { return m_Character.GetPoint(kFieldCharacterPosition); }
