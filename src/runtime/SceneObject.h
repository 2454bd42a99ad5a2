#pragma once
// Objects of the game's Objects table as the player shows them: TMObject is what scene
// objects and inventory items share (own picture and animation, alpha from the data),
// TGObject a scene object (border, parallax, brightness tint, overlay animation),
// THObject the scene object that follows its visibility condition and data fields, and
// TGItem an object in an interface's item slot.

#include <memory>
#include <vector>

#include "data/EventHandlerInterface.h"
#include "graphics/ParticleSystem.h"
#include "platform/Stopwatch.h"
#include "runtime/ManagedObject.h"

class TPictureIO;

class TMObject : public TManagedObject {
public:
    TMObject(const TQuistralenObject& data, bool showAnimation);
    ~TMObject() override;

    void SetShown(bool shown) override;
    std::string GetDisplayName() const override;
    void OnAlphaChanged() override;
    void GetActions(TQuistralenObjectList& actions) const override;
    // Starts the own animation again when it is missing (slots refilled).
    void RestartOwnAnimation();

private:
    std::unique_ptr<TPictureIO> m_OwnPicture;
    bool m_ShowAnimation = false;
};

class TGObject : public TMObject {
public:
    explicit TGObject(const TQuistralenObject& data);
    ~TGObject() override;

    bool HitTestFiltered(const TPoint& point, const THitFilter& filter) override;
    bool AcceptsDefaultCommand() const override;
    void OnCharacterArrived(TManagedObject& character) override;
    void SetShown(bool shown) override;
    void Paint() override;
    void SetSceneActive(bool active) override;
    void RemoveAnimation(TGAnimation* animation) override;

    bool HasParallax() const { return m_Parallax; }
    TGAnimation* GetOverlayAnimation() const { return m_OverlayAnimation; }
    // The object's particle effect, built while it is shown.
    const TGParticleSystem& GetParticleSystem() const { return m_Particles; }

protected:
    // Scroll percentages 538 and 539: a parallax object follows the scroll by them.
    void SetScrollPercentages(int x, int y);

private:
    void HideOverlayAnimation();

    bool m_Parallax = false;
    TPoint m_ParallaxOffset;
    bool m_HasParticles = false;
    TGParticleSystem m_Particles;
    // Time not yet given to the particles.
    TStopwatch m_ParticleClock;
    TGAnimation* m_OverlayAnimation = nullptr;
};

class THObject : public TGObject, public TEventHandlerInterface {
public:
    explicit THObject(const TQuistralenObject& data);
    ~THObject() override;
    void OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object) override;

    const std::vector<TQuistralenObject>& GetObservedConditions() const { return m_Conditions; }

private:
    void RegisterConditions();
    void UnregisterConditions();

    std::vector<TQuistralenObject> m_Conditions;
};

// An object in an interface's item slot, centred on its item position. Clicking it with
// a combining or giving command (or picking it up when items ride on the cursor) makes
// it the used item.
class TGItem : public TMObject {
public:
    TGItem(const TQuistralenObject& data, bool showAnimation);

    void Paint() override;
    void PreEvent(const TObjectEvent& event) override;
    void AfterEvent(const TObjectEvent& event, const TEventOutcome& outcome) override;
    void SetItemPosition(const TPoint& position) { m_ItemPosition = position; }
    // The item position moved right by half the shown frame's width.
    TPoint GetDrawPosition() const;

private:
    TPictureIO* ShownFrame() const;

    TPoint m_ItemPosition;
};

// Listens to every plain condition a condition is built of; warns once about a cycle.
void ObserveConditions(const TQuistralenObject& condition, TEventHandlerInterface* listener,
    std::vector<TQuistralenObject>& observed);
void StopObservingConditions(TEventHandlerInterface* listener, std::vector<TQuistralenObject>& observed);
