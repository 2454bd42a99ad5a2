#pragma once
// The game of the scene benchmarks: a 1280 x 720 view, one scene the actions see, and
// the characters the benchmark makes.

#include <memory>
#include <vector>

#include "runtime/ActionHost.h"
#include "runtime/Character.h"
#include "runtime/SceneHost.h"

class TBenchHost : public TBasicSceneHost, public TBasicActionHost {
public:
    TPaintSize GetGameSize() const override { return {1280, 720}; }
    std::vector<TGCharacter*> GetAllCharacters() const override
    {
        std::vector<TGCharacter*> all;
        for (const auto& character : characters)
            all.push_back(character.get());
        return all;
    }
    TQuistralenObject GetGameObject() const override { return game; }
    TQuistralenObject GetCurrentScene() const override { return scene; }
    TQuistralenObject game;
    TQuistralenObject scene;
    std::vector<std::unique_ptr<TGCharacter>> characters;
};

