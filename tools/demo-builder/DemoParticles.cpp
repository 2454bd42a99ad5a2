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

} // namespace

std::vector<std::string> DemoParticlePictureNames() { return {"rain.png"}; }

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
    return pictures;
}

// Particles stay where they are on the screen whatever the scroll: the rain, which
// falls all over the view, is such an effect.
void AddDemoParticles(TQuistralenGame& game, const TQuistralenObject& harbour, const TDemoPicturePath& pathOf)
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
}
