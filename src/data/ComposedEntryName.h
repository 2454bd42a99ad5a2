#pragma once
// Virtual entry names: a file inside a container is named like the file it was made
// from, with the extension replaced by "<old extension>#<kind>#<number>#<index>#",
// e.g. folder/door.png#i#-01#00007#. The container number is three characters
// ("-01" for the only container of its kind), the index five digits.

#include <string>

#include "platform/FileName.h"

// Container kinds and their letters in virtual names.
enum TComposedKind : int {
    eComposedMain = 0,      // v: the main data container; its last entry is the project
    eComposedKindS = 1,     // s: numbered containers "qs000"...
    eComposedKindC = 2,     // c: numbered containers "qc000"...
    eComposedVideo = 3,     // m: video files "qv000"..., no container
    eComposedSavegame = 4,  // g: the savegame being read
    eComposedKindI = 5,     // i: numbered containers "qi000"...
    eComposedKindO = 6,     // o: one container "qo"
};

struct TComposedEntryName {
    int index = 0;
    int number = -1; // -1: the only container of its kind
    int kind = eComposedMain;
};

// s c m g i o for kinds 1 to 6, v for any other.
char ComposedKindLetter(int kind);
// The kind of a letter, -1 for letters that name none.
int ComposedKindFromLetter(char letter);
// The extension a container of that kind and number is written with: "qul", "qs007",
// "qs" for number -1, ...; empty for savegames, which keep their name.
std::string ComposedFileExtension(int kind, int number);
// The source's folder and name with the virtual extension.
TFileName MakeComposedEntryName(const TFileName& source, int kind, int number, int index);
// Reads the kind, container number and index from the name's extension.
bool ParseComposedEntryName(const TFileName& name, TComposedEntryName& out);
