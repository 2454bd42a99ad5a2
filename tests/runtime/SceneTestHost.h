#pragma once
// A scene host for the scene tests: a 640 x 480 game whose characters the test makes.

#include <memory>
#include <vector>

#include "runtime/Character.h"
#include "runtime/SceneHost.h"

class TCharactersSceneHost : public TBasicSceneHost {
public:
    TPaintSize GetGameSize() const override { return {640, 480}; }
    std::vector<TGCharacter*> GetAllCharacters() const override
    {
        std::vector<TGCharacter*> all;
        for (const auto& character : characters)
            all.push_back(character.get());
        return all;
    }
    std::vector<std::unique_ptr<TGCharacter>> characters;
};
