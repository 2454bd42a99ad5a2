#pragma once
// The harbour master of the demo: he stands on the pier, and a click on him has the
// hero wave a signal flag (the hero's explicit animation "Wave", waited for) before his
// dialog opens: a
// once-only line, a line offered only while the tide is high (Tide >= 3), a sub-dialog
// about the ships, "Goodbye." that ends the dialog, and more lines than the panel holds,
// so it scrolls. The key i shows and hides the command bar.

#include <string>
#include <utility>
#include <vector>

#include "DemoGame.h"
#include "DemoPictures.h"
#include "data/QuistralenObject.h"

std::vector<std::string> DemoDialogPictureNames();
void AddDemoDialog(TQuistralenGame& game, const TQuistralenObject& harbour, const TQuistralenObject& hero,
    const TQuistralenObject& font, const TDemoPicturePath& pathOf);
std::vector<std::pair<std::string, TDemoPicture>> DrawDemoDialogPictures();
