#pragma once
// The stats and achievements wrapper. The master control owns one for the whole game;
// nothing is reported until the stats service is part of the player.

class TSteamSDK {
public:
    virtual ~TSteamSDK() = default;
};
