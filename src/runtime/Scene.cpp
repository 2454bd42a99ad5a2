/*
 * Turns the data of the shown scene into runtime objects, paints them, finds them under the
 * pointer and fades them, and keeps the action areas of all scenes. RebuildSceneObjects makes or
 * reuses the objects, UpdateSceneCharacters collects the characters standing in the scene, and
 * SortPaintList merges both into the paint list. That list holds plain pointers, so it is emptied
 * before its objects can go and rebuilt afterwards. Changes to the scene's data arrive through
 * OnFieldChanged, once ListenTo has registered the scene.
 */
#include "runtime/Scene.h"

#include <algorithm>
#include <map>
#include <set>

#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "graphics/GraphicsInterface.h"
#include "platform/Log.h"
#include "runtime/ActionHost.h"
#include "runtime/Character.h"
#include "runtime/RunningAnimations.h"
#include "runtime/SceneHost.h"
#include "runtime/SceneObject.h"

namespace {

// Not owned; null while no scene exists or after it was set so.
TGScene* g_ShownScene = nullptr;

// Object fade states.
constexpr int kFadeHidden = 0;
// The cycle is hidden, fading in, shown, fading out, hidden. StartObjectFade enters the two fading
// states, also from one another, and ObjectFadeTick the two resting ones.
constexpr int kFadingIn = 1;
constexpr int kFadeShown = 2;
constexpr int kFadingOut = 3;

// Makes an opaque grey: 0.5 gives 127, so 0xFF7F7F7F. Full brightness returns -1, which is the
// same bits as 0xFFFFFFFF. The value must lie between 0 and 1, or the product would spill into the
// neighbouring bytes.
int TintOf(float brightness)
{
    if (brightness == 1.0f)
        return -1;
    const int b = int(brightness * 255.0f);
    return int(0xFF000000u + uint32_t(b) * 0x010101u);
}

} // namespace

TGScene* GetShownSceneView() { return g_ShownScene; }

void SetShownSceneView(TGScene* view) { g_ShownScene = view; }

THScene::THScene() { g_ShownScene = this; }

THScene::~THScene()
{
    // The scene's data holds this object as a listener, so it has to be detached before the
    // members go.
    ListenTo(TQuistralenObject());
    m_PaintList.clear();
    m_Characters.clear();
    m_Objects.clear();
    m_KeptObjects.clear();
    // Another scene may have taken the place already, and its pointer must survive.
    if (g_ShownScene == this)
        g_ShownScene = nullptr;
}

// The old registration is removed before the new one is added, so setting the same scene twice
// does not register twice. An invalid object just detaches.
void THScene::ListenTo(const TQuistralenObject& scene)
{
    if (m_ListenedScene.IsValid())
        m_ListenedScene.RemoveFieldListener(this);
    m_ListenedScene = scene;
    if (m_ListenedScene.IsValid())
        m_ListenedScene.AddFieldListener(this, kFieldChangedEvent);
}

// Changes the data and the listener only; the runtime objects stay those of the former scene until
// RebuildSceneObjects runs.
void THScene::SetSceneObject(const TQuistralenObject& scene)
{
    m_Scene = scene;
    ListenTo(scene);
}

void THScene::ApplyScrollLimits()
{
    SetScrollLimits(m_Scene.GetRect(kFieldSceneScrollBounds), m_Background.GetWidth(), m_Background.GetHeight());
}

void THScene::ApplyBrightness(int percent)
{
    // The clamp keeps the factor in the range TintOf needs.
    m_Brightness = float(std::clamp(percent, 0, 100)) / 100.0f;
}

// A menu takes the cursor from the scene, play takes it from the selected command. Without a valid
// command the current cursor stays.
void THScene::SelectCursor()
{
    if (m_MenuShown) {
        GetSceneHost().SetCursor(false, m_Scene.GetLink(kFieldSceneCursor).GetKey().objectId, true);
        return;
    }
    const TQuistralenObject command = GetActionHost().GetGameObject().GetLink(kFieldGameSelectedCommand);
    if (command.IsValid())
        GetSceneHost().SetCursor(false, command.GetKey().objectId, false);
}

void THScene::RebuildSceneObjects()
{
    // Nothing may point at an object while the lists change.
    m_PaintList.clear();
    TQuistralenObjectList list;
    m_Scene.GetLinksSorted(kFieldSceneObjects, list);
    // Filled from the front, so the sorted links A, B, C become C, B, A. Objects without the
    // animation flag are painted in this order, which puts A on top.
    std::vector<TQuistralenObject> wanted;
    for (const TQuistralenObject& data : list)
        wanted.insert(wanted.begin(), data);

    // The old objects that their scene counter keeps join the kept ones; the others
    // leave, also when the same scene is shown again: its objects are made anew from
    // the data (after a savegame is read, the loaded data).
    std::vector<std::unique_ptr<TManagedObject>> pool = std::move(m_KeptObjects);
    m_KeptObjects.clear();
    // Remembers which objects were kept before this change, since those joining the pool below
    // must not lose a count yet.
    std::set<const TManagedObject*> keptBefore;
    for (const auto& object : pool)
        keptBefore.insert(object.get());
    std::vector<std::unique_ptr<TManagedObject>> leaving;
    for (auto& object : m_Objects) {
        object->SetSceneActive(false);
        if (object->GetSceneCounter() > 0)
            pool.push_back(std::move(object));
        else
            leaving.push_back(std::move(object));
    }
    m_Objects.clear();
    // Gone before their successors start: their own animations go with them.
    for (auto& object : leaving)
        DisposeManagedObject(std::move(object));

    std::vector<std::unique_ptr<TManagedObject>> objects;
    for (const TQuistralenObject& data : wanted) {
        // A reused object is moved out and leaves a null in the pool, so both this search and the
        // later loop have to skip nulls.
        auto reused = std::find_if(pool.begin(), pool.end(),
            [&](const std::unique_ptr<TManagedObject>& kept) { return kept && *kept == data; });
        if (reused != pool.end()) {
            objects.push_back(std::move(*reused));
            continue;
        }
        auto object = std::make_unique<THObject>(data);
        AttachRunningAnimations(*object);
        objects.push_back(std::move(object));
    }
    // With a counter of 2, an object is kept uncounted at the first change, drops to 1 at the
    // second and is still kept, and reaches 0 at the third, where it is disposed of.
    for (auto& object : pool) {
        if (!object)
            continue;
        // Kept from an earlier change: one change less to live.
        if (object->GetSceneCounter() > 0 && keptBefore.count(object.get()))
            object->DecrementSceneCounter();
        if (object->GetSceneCounter() > 0) {
            m_KeptObjects.push_back(std::move(object));
            continue;
        }
        DisposeManagedObject(std::move(object));
    }
    m_Objects = std::move(objects);
    UpdateSceneCharacters();
    SortPaintList();
}

void THScene::UpdateSceneCharacters()
{
    // The former list tells newcomers from characters that were already here; its pointers are
    // only compared, not followed.
    const std::vector<TGCharacter*> old = std::move(m_Characters);
    m_PaintList.clear();
    m_Characters.clear();
    const bool menu = m_Scene.GetBool(kFieldSceneIsMenu);
    const bool keep = GetActionHost().GetGameObject().GetBool(kFieldGameKeepSceneCharacters);
    // One scale row per pixel of the background as it is drawn: the scene's coordinates.
    const int rows = m_Background.GetScaledHeight();
    for (TGCharacter* character : GetSceneHost().GetAllCharacters()) {
        const bool wasShown = std::find(old.begin(), old.end(), character) != old.end();
        TManagedObject* object = character->GetManagedObject();
        if (character->GetDataObject().GetLink(kFieldCharacterScene) == m_Scene) {
            // The second argument is true just for a newcomer whose object is missing or has no
            // scene count left.
            character->EnterShownScene(rows, !wasShown && (!object || object->GetSceneCounter() < 1));
            m_Characters.push_back(character);
            continue;
        }
        // A character that was not shown has nothing to unload by default. A positive counter
        // overrides this: it is reduced, and the character unloads when it reaches 0, or at once
        // if the scene is no menu and the game's field is set.
        bool unload = wasShown;
        if (object && object->GetSceneCounter() > 0) {
            object->DecrementSceneCounter();
            unload = object->GetSceneCounter() < 1 || (!menu && keep);
        }
        character->LeaveShownScene(unload);
    }
    for (TGCharacter* character : m_Characters)
        character->PlayStandingAnimation();
    SortPaintList();
}

// Kind 0 means objects and characters, 1 objects only, 2 characters only; other kinds do nothing.
// The count replaces the old one and takes effect at the following scene changes.
void THScene::KeepObjects(int kind, int count)
{
    if (kind == 0 || kind == 1) {
        for (auto& object : m_Objects)
            object->SetSceneCounter(count);
    }
    if (kind == 0 || kind == 2) {
        for (TGCharacter* character : m_Characters) {
            if (TManagedObject* object = character->GetManagedObject())
                object->SetSceneCounter(count);
        }
    }
}

// Current objects stay but lose their count, so the next rebuild lets them go; the counts of
// characters are left alone.
void THScene::DropKeptObjects()
{
    for (auto& object : m_Objects)
        object->SetSceneCounter(0);
    std::vector<std::unique_ptr<TManagedObject>> kept = std::move(m_KeptObjects);
    m_KeptObjects.clear();
    for (auto& object : kept)
        DisposeManagedObject(std::move(object));
}

// --- each frame ---

void THScene::SortPaintList()
{
    std::vector<TManagedObject*> sorted;
    for (TGCharacter* character : m_Characters) {
        if (TManagedObject* object = character->GetManagedObject())
            sorted.push_back(object);
    }
    for (const auto& object : m_Objects) {
        if (object->IsCurrentAnimationFlagged())
            sorted.push_back(object.get());
    }
    // The stable sort keeps characters ahead of flagged objects, and each group in its own order,
    // where the comparison finds no difference.
    std::stable_sort(sorted.begin(), sorted.end(), TManagedObject::PaintOrderLess);

    m_PaintList.clear();
    m_PaintList.reserve(m_Objects.size() + sorted.size());
    size_t next = 0;
    for (const auto& object : m_Objects) {
        if (object->IsCurrentAnimationFlagged())
            continue;
        // Objects without the flag keep their list order whatever their paint order. Take 10, 30,
        // 20 for them and 20, 25 for the sorted ones: the result is 10, 20, 25, 30, 20. On a tie
        // the sorted one is painted first and so lies beneath.
        while (next < sorted.size() && object->GetPaintOrder() >= sorted[next]->GetPaintOrder())
            m_PaintList.push_back(sorted[next++]);
        m_PaintList.push_back(object.get());
    }
    // What outranks the remaining fixed objects is painted last, on top.
    m_PaintList.insert(m_PaintList.end(), sorted.begin() + long(next), sorted.end());
}

void THScene::Paint()
{
    if (!IsShown())
        return;
    MakeCurrent();
    // Brightness darkens the background alone; objects, savegames and particles are then drawn
    // over it in that order.
    m_Background.Draw(1.0f, TintOf(m_Brightness));
    for (TManagedObject* object : m_PaintList)
        object->Paint();
    m_SavegameList.Paint();
    if (m_ParticlesActive) {
        m_Particles.RunSteps(m_ParticleStopwatch);
        if (TGraphicsInterface* graphics = GetGraphicsInterface())
            graphics->DrawParticleSystem(m_Particles, 0);
    }
}

TManagedObject* THScene::ObjectAt(const TWindowPoint& window, const THitFilter& filter) const
{
    if (!IsShown())
        return nullptr;
    const TPoint point = ScreenToView(window);
    // Walks against the paint order, so the topmost object that passes the filter wins.
    for (auto it = m_PaintList.rbegin(); it != m_PaintList.rend(); ++it) {
        if ((*it)->HitTestFiltered(point, filter))
            return *it;
    }
    return nullptr;
}

// Searches the paint list only, so objects merely kept from an earlier scene are not found.
TManagedObject* THScene::FindManagedObject(const TQuistralenObject& data) const
{
    for (TManagedObject* object : m_PaintList) {
        if (*object == data)
            return object;
    }
    return nullptr;
}

void THScene::StartObjectFade(bool show, int milliseconds)
{
    // Read before the stopwatch restarts below, as it tells how far an interrupted fade had come.
    const int64_t elapsed = m_ObjectFadeStopwatch.GetElapsed();
    if (show) {
        if (m_ObjectFadeState != kFadeHidden && m_ObjectFadeState != kFadingOut)
            return;
        m_ObjectAlphaStart = 0.0f;
        m_ObjectAlphaTarget = 1.0f;
        // Turns a running fade round: 250 ms into a 1000 ms fade-out, part is 0.25, so the new
        // fade starts at 0.75 and a requested 800 ms shrinks to 200. Since elapsed is below the
        // fade time, the divisor cannot be 0.
        if (m_ObjectFadeState == kFadingOut && elapsed < m_ObjectFadeTime) {
            const float part = float(elapsed) / float(m_ObjectFadeTime);
            m_ObjectAlphaStart = 1.0f - part;
            milliseconds = int(float(milliseconds) * part);
        }
        m_ObjectFadeTime = milliseconds;
        m_ObjectFadeState = kFadingIn;
        m_ObjectFadeStopwatch.Restart();
        // Objects become active as the fade-in starts, but inactive only when a fade-out has
        // finished.
        for (TManagedObject* object : m_PaintList)
            object->SetSceneActive(true);
        return;
    }
    if (m_ObjectFadeState != kFadingIn && m_ObjectFadeState != kFadeShown)
        return;
    m_ObjectAlphaStart = 1.0f;
    m_ObjectAlphaTarget = 0.0f;
    // The mirror case: 250 ms into a 1000 ms fade-in, the fade-out starts at 0.25 and takes a
    // quarter of the requested time.
    if (m_ObjectFadeState == kFadingIn && elapsed < m_ObjectFadeTime) {
        const float part = float(elapsed) / float(m_ObjectFadeTime);
        m_ObjectAlphaStart = part;
        milliseconds = int(float(milliseconds) * part);
    }
    m_ObjectFadeTime = milliseconds;
    m_ObjectFadeState = kFadingOut;
    m_ObjectFadeStopwatch.Restart();
}

void THScene::ObjectFadeTick()
{
    // The exact comparison works because the last step assigns the target itself. The state
    // therefore changes one tick after the final alpha is reached.
    if (m_ObjectAlpha == m_ObjectAlphaTarget) {
        if (m_ObjectFadeState == kFadingOut) {
            for (TManagedObject* object : m_PaintList)
                object->SetSceneActive(false);
            m_ObjectFadeState = kFadeHidden;
        } else if (m_ObjectFadeState == kFadingIn) {
            m_ObjectFadeState = kFadeShown;
        }
        return;
    }
    const int64_t elapsed = m_ObjectFadeStopwatch.GetElapsed();
    // From 0.75 to 1 in 200 ms, 100 ms give 0.875. A time of 0 or less jumps to the target.
    if (m_ObjectFadeTime > 0 && elapsed < m_ObjectFadeTime)
        m_ObjectAlpha = m_ObjectAlphaStart + float(elapsed) / float(m_ObjectFadeTime) * (m_ObjectAlphaTarget - m_ObjectAlphaStart);
    else
        m_ObjectAlpha = m_ObjectAlphaTarget;
}

void THScene::OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object)
{
    switch (fieldId) {
    case kFieldSceneEdgeScrolling:
        SetSceneFlag(m_Scene.GetBool(kFieldSceneEdgeScrolling));
        break;
    case kFieldSceneScrollBounds:
        ApplyScrollLimits();
        break;
    case kFieldSceneLightMap:
        LoadLightMap();
        break;
    case kFieldSceneMusic:
        RestartSceneMusic();
        break;
    case kFieldSceneMusicVolume:
    case kFieldSceneMusicBalance:
        ApplyMusicVolume();
        break;
    // The way system's parent decides whose characters get it; without a valid parent it goes to
    // those of the shown scene.
    case kFieldSceneActiveWaySystem: {
        const TQuistralenObject waySystem = m_Scene.GetLink(kFieldSceneActiveWaySystem);
        const TQuistralenObject owner = waySystem.GetParent();
        GiveWaySystem(owner.IsValid() ? owner : m_Scene, waySystem);
        break;
    }
    case kFieldSceneBrightness: {
        // The data is corrected to the nearest limit, while ApplyBrightness clamps for itself: 130
        // stores 100 and gives a factor of 1.
        const int value = m_Scene.GetInt(kFieldSceneBrightness);
        if (value < 0)
            m_Scene.SetInt(kFieldSceneBrightness, 0, eChangeQuietlyIfDifferent);
        else if (value > 100)
            m_Scene.SetInt(kFieldSceneBrightness, 100, eChangeQuietlyIfDifferent);
        ApplyBrightness(value);
        break;
    }
    default:
        break;
    }
}

// --- action areas ---

namespace {
// Never destroyed, as the other lists of running things: see RunningAnimations.cpp.
std::map<int, std::vector<std::unique_ptr<TSceneActionArea>>>& g_ActionAreas =
    *new std::map<int, std::vector<std::unique_ptr<TSceneActionArea>>>;
}

TSceneActionArea::TSceneActionArea(const TQuistralenObject& area) : TQuistralenObject(area)
{
    TPointList border;
    area.GetPointList(kFieldActionAreaPolygon, border);
    // A bad border is only logged; the area is still created with whatever polygons the split
    // left.
    if (!SplitPolygons(border, m_Polygons)) {
        LogWarning("Illegal polygon border for action area '%s' (id: %d)", area.GetQualifiedName(3).c_str(),
            area.GetKey().objectId);
    }
    m_BoundingBox = BoundingBox(m_Polygons);
    TQuistralenObjectList actions;
    area.GetLinks(kFieldActionAreaAreaActions, 0, actions);
    // One such action is enough to lift the scene condition for the whole area. The flag is read
    // once here, so a later change needs BuildAllActionAreas.
    for (const TQuistralenObject& action : actions)
        m_AnyScene = m_AnyScene || action.GetBool(kFieldAreaActionAnyScene);
}

bool TSceneActionArea::Contains(const TPoint& point) const
{
    // The box rejects most distant points before the costlier polygon test.
    return InsideBox(m_BoundingBox, point) && PointInPolygons(point, m_Polygons);
}

bool TSceneActionArea::AppliesTo(const TQuistralenObject& character) const
{
    // Without an any-scene action, the character must stand in the game's shown scene; one without
    // an owning project never qualifies.
    if (!m_AnyScene) {
        const TQuistralen* project = character.GetOwner();
        if (!project ||
            character.GetLink(kFieldCharacterScene) != project->GetGameObject().GetLink(kFieldGameShownScene))
            return false;
    }
    TQuistralenObjectList actions;
    GetLinks(kFieldActionAreaAreaActions, 0, actions);
    for (const TQuistralenObject& action : actions) {
        const TQuistralenObject named = action.GetLink(kFieldAreaActionCharacter);
        // An action without a valid character link applies to everyone, and a single matching
        // action suffices.
        if (named.IsAny() || named.IsInvalid() || named == character)
            return true;
    }
    return false;
}

// Clears first, so a second call does not double the areas; pointers obtained from GetActionAreas
// before are then dangling.
void BuildAllActionAreas(const TQuistralenObject& game)
{
    DeleteAllActionAreas();
    TQuistralenObjectList scenes;
    game.GetLinks(kFieldGameScenes, 0, scenes);
    for (const TQuistralenObject& scene : scenes) {
        TQuistralenObjectList areas;
        scene.GetLinks(kFieldSceneActionAreas, 0, areas);
        for (const TQuistralenObject& area : areas)
            g_ActionAreas[scene.GetKey().objectId].push_back(std::make_unique<TSceneActionArea>(area));
    }
}

void DeleteAllActionAreas() { g_ActionAreas.clear(); }

// Reaches all characters standing in the given scene, which need not be the shown one.
void GiveWaySystem(const TQuistralenObject& scene, const TQuistralenObject& waySystem)
{
    for (TGCharacter* runtime : GetSceneHost().GetAllCharacters()) {
        if (runtime->GetDataObject().GetLink(kFieldCharacterScene) == scene)
            runtime->SetWaySystem(waySystem, true);
    }
}

// Null, not an empty list, for a scene without areas, as only scenes with at least one get an
// entry.
const std::vector<std::unique_ptr<TSceneActionArea>>* GetActionAreas(const TQuistralenObject& scene)
{
    auto found = g_ActionAreas.find(scene.GetKey().objectId);
    return found == g_ActionAreas.end() ? nullptr : &found->second;
}

void FreeSceneCaches() { DeleteAllActionAreas(); }
