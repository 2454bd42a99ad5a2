#pragma once
// The demo's texts: the key t has a gull remark shown at the top of the view, then the
// hero says "Ahoy", pauses and tells the tide with a spoken voice, and adds a line
// without speech; a right click on the chest shows a text at the chest.

#include "DemoGame.h"
#include "data/QuistralenObject.h"

class TQuistralenGame;

void AddDemoTexts(TQuistralenGame& game, const TQuistralenObject& hero, const TQuistralenObject& chest,
    const TQuistralenObject& font, const TDemoPicturePath& pathOf);
