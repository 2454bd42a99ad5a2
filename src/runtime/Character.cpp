#include "runtime/Character.h"

#include "data/GameFields.h"
#include "runtime/ManagedObject.h"

namespace {
constexpr int kStanding = 2;

// The character as the scene sees it until characters walk and animate.
class TStandInObject : public TManagedObject {
public:
    explicit TStandInObject(const TQuistralenObject& character) : TManagedObject(character) {}
    int GetPaintOrder() const override { return GetPoint(kFieldCharacterPosition).y; }
    bool HitTestFiltered(const TPoint& point, const THitFilter& filter) override { return false; }
    bool HitTest(const TPoint& point) override { return false; }
    int GetOwnAnimationField() const override { return -1; }
};
} // namespace

TBasicCharacter::TBasicCharacter(const TQuistralenObject& character, const TQuistralenObject& scene)
    : m_Character(character), m_Shown(std::make_unique<TStandInObject>(character))
{
    m_Character.SetInt(kFieldCharacterWalkState, kStanding, eChangeQuietlyIfDifferent);
    m_Character.SetLink(kFieldCharacterScene, scene, false);
    m_Character.SetInt(kFieldCharacterAnimState, 0, eChangeQuietlyIfDifferent);
}

TBasicCharacter::~TBasicCharacter() = default;

void TBasicCharacter::PlaceOnScene(const TQuistralenObject& scene, const TPoint& point, int direction)
{
    m_Character.SetLink(kFieldCharacterScene, scene, false);
    m_Character.SetPoint(kFieldCharacterPosition, point, eChangeQuietlyIfDifferent);
    m_Character.SetInt(kFieldCharacterDirection, direction, eChangeQuietlyIfDifferent);
}

TPoint TBasicCharacter::GetPosition() const { return m_Character.GetPoint(kFieldCharacterPosition); }
