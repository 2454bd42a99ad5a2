#pragma once
// The steps that convert what an older project stored into this version's form. They
// run on a freshly loaded project whose obsolete blocks still hold the old fields, and
// only through data-object and project operations.

#include <functional>

#include "data/ObjectKey.h"
#include "data/QuistralenObjectList.h"

class TQuistralenGame;

class TProjectUpgrade {
public:
    explicit TProjectUpgrade(TQuistralenGame& game) : m_Game(game) {}

    // Runs every step newer than the file version, oldest first.
    void Run(int fileVersion);

private:
    // The action parts, collected again after steps that create or remove them.
    const TQuistralenObjectList& Parts();
    void Each(int tableIndex, const std::function<void(TQuistralenObject&)>& step);

    void Step100();
    void Step100Texts();
    void Step101();
    void Step102();
    void Step103();
    void Step104();
    void Step105();
    void Step106();
    void Step107();
    void Step108();
    void Step109();
    void Step110();
    void Step111();
    void Step111Outfit(TQuistralenObject& outfit);
    void Step111FrameMoves();
    void Step112();
    void Step113();
    void Step114();
    void Step122();
    void Step123();
    void Step124();
    void Step127();
    void Step131();
    void Step135();

    TQuistralenGame& m_Game;
    TQuistralenObjectList m_Parts;
    bool m_PartsStale = true;
};
