#include "DemoParticles.h"

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"

namespace {

// Colours of particles keep red in the low byte.
constexpr int Colour(int red, int green, int blue) { return red | (green << 8) | (blue << 16); }

TQuistralenObject AddContainer(TQuistralenGame& game, const std::string& name, int preRunSeconds)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject container = game.CreateObject(eTableParticleContainers, root, kFieldGameParticleContainers);
    container.SetName(name);
    container.SetInt(kFieldParticleContainerPreRunTime, preRunSeconds, eChangeIfDifferent);
    return container;
}

TQuistralenObject AddEmitter(TQuistralenGame& game, const TQuistralenObject& container, const std::string& name)
{
    TQuistralenObject particles = game.CreateObject(eTableParticles, container, kFieldParticleContainerParticles);
    particles.SetName(name);
    return particles;
}

void SetInts(TQuistralenObject& object, std::initializer_list<std::pair<int, int>> fields)
{
    for (const auto& [field, value] : fields)
        object.SetInt(field, value, eChangeIfDifferent);
}

void SetFloats(TQuistralenObject& object, std::initializer_list<std::pair<int, float>> fields)
{
    for (const auto& [field, value] : fields)
        object.SetFloat(field, value, eChangeIfDifferent);
}

// A curve of 100 values from 0 at `start` rising evenly to 1 at the end.
TFloatList Rising(int start)
{
    TFloatList curve(100, 0.0f);
    for (int i = start; i < 100; ++i)
        curve[size_t(i)] = float(i - start) / float(99 - start);
    return curve;
}

} // namespace

std::vector<std::string> DemoParticlePictureNames() { return {"rain.png", "spark.png"}; }

std::vector<std::pair<std::string, TDemoPicture>> DrawDemoParticlePictures()
{
    std::vector<std::pair<std::string, TDemoPicture>> pictures;
    // Eight drops in a 4 x 2 grid of 8 x 32 cells: streaks of different lengths.
    TDemoPicture rain(32, 64);
    for (int cell = 0; cell < 8; ++cell) {
        const int x = (cell % 4) * 8, y = (cell / 4) * 32;
        const int length = 12 + cell * 2;
        rain.FillRect(x + 3, y + (32 - length) / 2, 2, length, 0xffffff, 200);
    }
    pictures.emplace_back("rain.png", rain);
    // Four sparks in a row of 16 x 16 cells, from a full glow to a dot.
    TDemoPicture spark(64, 16);
    for (int cell = 0; cell < 4; ++cell) {
        const int radius = 7 - cell * 2;
        spark.FillEllipse(cell * 16 + 8, 8, radius, radius, 0xffffff);
    }
    pictures.emplace_back("spark.png", spark);
    return pictures;
}

void AddDemoParticles(TQuistralenGame& game, const TQuistralenObject& harbour, const TQuistralenObject& chest,
    const TDemoPicturePath& pathOf)
{
    // Particle space: the view's centre at (0, 0), y upwards, 120 pixels a unit.
    // Rain from a box above the view, falling with a force downwards, ordered by depth.
    TQuistralenObject rainfall = AddContainer(game, "Rain", 2);
    TQuistralenObject rain = AddEmitter(game, rainfall, "Drops");
    rain.SetPath(kFieldParticlePicture, pathOf("rain.png"), eChangeIfDifferent);
    SetInts(rain, {{kFieldParticleBlendMode, 0}, {kFieldParticleLayout, 1}, {kFieldParticleColumns, 4},
                      {kFieldParticleRows, 2}, {kFieldParticleLastFrame, -1}, {kFieldParticleShape, 2},
                      {kFieldParticleCapacity, 300}, {kFieldParticleSpreadX, 4}, {kFieldParticleSpreadY, 4},
                      {kFieldParticleLifeMin, 30}, {kFieldParticleLifeMax, 40},
                      {kFieldParticleColourA, Colour(176, 200, 255)}, {kFieldParticleColourB, Colour(220, 230, 255)},
                      {kFieldParticleAngleZ, 180}, {kFieldParticleColourCurveCount, 0}, {kFieldParticleForceMode, 0}});
    SetFloats(rain, {{kFieldParticleX, 0.0f}, {kFieldParticleY, 2.3f}, {kFieldParticleBoxWidth, 6.0f},
                        {kFieldParticleBoxHeight, 0.2f}, {kFieldParticleBoxDepth, 1.0f}, {kFieldParticleRate, 4.0f},
                        {kFieldParticleSizeMin, 0.012f}, {kFieldParticleSizeMax, 0.02f},
                        {kFieldParticleSpeedMin, 0.1f}, {kFieldParticleSpeedMax, 0.14f},
                        {kFieldParticleForceStrength, 0.2f}, {kFieldParticleDamping, 0.98f}});
    TQuistralenObject(harbour).SetLink(kFieldSceneParticleContainer, rainfall, false);

    // Sparks rising from the closed chest: blended frames of a shrinking glow, added to
    // the picture, from yellow through orange to nothing.
    TQuistralenObject glow = AddContainer(game, "Chest sparks", 1);
    TQuistralenObject sparks = AddEmitter(game, glow, "Sparks");
    sparks.SetPath(kFieldParticlePicture, pathOf("spark.png"), eChangeIfDifferent);
    SetInts(sparks, {{kFieldParticleBlendMode, 1}, {kFieldParticleLayout, 3}, {kFieldParticleColumns, 4},
                        {kFieldParticleRows, 1}, {kFieldParticleLastFrame, -1}, {kFieldParticleShape, 1},
                        {kFieldParticleCapacity, 120}, {kFieldParticleSpreadX, 50}, {kFieldParticleSpreadY, 50},
                        {kFieldParticleLifeMin, 20}, {kFieldParticleLifeMax, 40},
                        {kFieldParticleColourA, Colour(255, 255, 160)}, {kFieldParticleColourB, Colour(255, 210, 80)},
                        {kFieldParticleColourCurveCount, 2}, {kFieldParticleTargetColour0, Colour(255, 96, 0)},
                        {kFieldParticleTargetColour1, Colour(0, 0, 0)}, {kFieldParticleForceMode, 0}});
    // The chest's lid at (480, 336) of the unscrolled view.
    SetFloats(sparks, {{kFieldParticleX, 1.33f}, {kFieldParticleY, -0.8f}, {kFieldParticleRate, 1.5f},
                          {kFieldParticleSizeMin, 0.03f}, {kFieldParticleSizeMax, 0.06f},
                          {kFieldParticleSpeedMin, 0.01f}, {kFieldParticleSpeedMax, 0.025f},
                          {kFieldParticleForceStrength, 0.01f}, {kFieldParticleDamping, 0.97f}});
    sparks.SetFloatList(kFieldParticleColourCurve0, Rising(0), eChangeIfDifferent);
    sparks.SetFloatList(kFieldParticleColourCurve1, Rising(60), eChangeIfDifferent);
    sparks.SetFloatList(kFieldParticleFrameCurve, Rising(0), eChangeIfDifferent);
    TQuistralenObject(chest).SetLink(kFieldObjectParticleContainer, glow, false);
}
