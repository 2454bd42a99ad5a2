// Generated from the game schema's field tables by a transcription script;
// edit only by regenerating. SchemaTablesTest checks counts and spot values.

#include "data/SchemaTables.h"

#include <iterator>

namespace {

// Game
const TSchemaFieldRow kFieldsGame[] = {
    {370, kSchemaString, kSchemaNoLinkedTable, kSchemaProjectOnly, 35, -1, -1, -1, nullptr, nullptr},
    {537, kSchemaString, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {117, kSchemaLinkList, eTableScenes, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {118, kSchemaLinkList, eTableCharacters, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {662, kSchemaLinkList, eTableInterfaces, kSchemaProjectOnly, 99, -1, -1, -1, nullptr, nullptr},
    {120, kSchemaLinkList, eTableFonts, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {259, kSchemaLinkList, eTableLanguages, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {121, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {349, kSchemaLinkList, eTableObjects, kSchemaProjectOnly, 26, -1, -1, -1, nullptr, nullptr},
    {358, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 26, -1, -1, -1, nullptr, nullptr},
    {124, kSchemaString, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {125, kSchemaString, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {126, kSchemaPoint, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {215, kSchemaLinkList, eTableCursors, kSchemaProjectOnly, 8, -1, -1, -1, nullptr, nullptr},
    {224, kSchemaPath, kSchemaNoLinkedTable, kSchemaProjectOnly, 15, -1, -1, -1, nullptr, nullptr},
    {244, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 21, -1, 100, -1, "2", nullptr},
    {234, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 17, -1, 47, -1, "600", nullptr},
    {246, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 22, -1, 100, -1, "300", nullptr},
    {247, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 22, -1, -1, -1, nullptr, nullptr},
    {303, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {304, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 23, -1, 100, -1, "0", nullptr},
    {305, kSchemaBool, kSchemaNoLinkedTable, kSchemaBoth, 23, -1, 100, -1, nullptr, nullptr},
    {306, kSchemaLink, kSchemaNoLinkedTable, kSchemaBoth, 23, -1, 100, -1, nullptr, nullptr},
    {318, kSchemaLinkList, eTableActions, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {368, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 34, -1, -1, -1, nullptr, nullptr},
    {337, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 24, -1, -1, -1, nullptr, nullptr},
    {369, kSchemaString, kSchemaNoLinkedTable, kSchemaProjectOnly, 35, -1, -1, -1, nullptr, nullptr},
    {377, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 37, -1, 100, -1, "600", nullptr},
    {378, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 37, -1, 100, -1, "0", nullptr},
    {379, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 37, -1, -1, -1, nullptr, nullptr},
    {380, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 37, -1, 100, -1, "0", nullptr},
    {381, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 37, -1, -1, -1, nullptr, nullptr},
    {385, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 39, -1, 100, -1, "0", nullptr},
    {386, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 39, -1, -1, -1, nullptr, nullptr},
    {448, kSchemaLinkList, eTableParticleContainers, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {547, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 44, -1, 47, -1, "3", nullptr},
    {548, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 45, -1, -1, -1, "0", nullptr},
    {549, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 45, -1, -1, -1, "0", nullptr},
    {468, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {469, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {470, kSchemaPoint, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {471, kSchemaPoint, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {472, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {473, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {474, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {475, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, 99, nullptr, nullptr},
    {476, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {477, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {478, kSchemaLinkList, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 1, 99, nullptr, nullptr},
    {628, kSchemaBool, kSchemaNoLinkedTable, kSchemaBoth, 100, -1, 100, -1, "true", nullptr},
    {479, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, "false"},
    {480, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, "false"},
    {481, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {482, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 99, -1, nullptr, nullptr},
    {483, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {484, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {485, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {615, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, -1, nullptr, nullptr},
    {486, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {556, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 47, 99, nullptr, nullptr},
    {487, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, 47, nullptr, nullptr},
    {561, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 50, -1, nullptr, nullptr},
    {611, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, -1, nullptr, nullptr},
    {562, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 51, -1, -1, -1, "0", nullptr},
    {563, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 51, -1, -1, -1, nullptr, nullptr},
    {565, kSchemaBool, kSchemaNoLinkedTable, kSchemaBoth, 52, -1, 100, -1, "false", nullptr},
    {578, kSchemaBool, kSchemaNoLinkedTable, kSchemaBoth, 55, -1, 100, -1, nullptr, nullptr},
    {579, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 56, -1, nullptr, nullptr},
    {582, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 58, -1, -1, -1, nullptr, nullptr},
    {583, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 59, -1, nullptr, "0"},
    {616, kSchemaPath, kSchemaNoLinkedTable, kSchemaProjectOnly, 99, -1, -1, -1, nullptr, nullptr},
    {617, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 99, -1, -1, -1, "0", nullptr},
    {618, kSchemaPath, kSchemaNoLinkedTable, kSchemaProjectOnly, 99, -1, -1, -1, nullptr, nullptr},
    {619, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 100, -1, -1, -1, "0", nullptr},
    {620, kSchemaPath, kSchemaNoLinkedTable, kSchemaProjectOnly, 100, -1, -1, -1, nullptr, nullptr},
    {621, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 100, -1, -1, -1, "2", nullptr},
    {622, kSchemaPath, kSchemaNoLinkedTable, kSchemaProjectOnly, 100, -1, -1, -1, nullptr, nullptr},
    {627, kSchemaString, kSchemaNoLinkedTable, kSchemaProjectOnly, 100, -1, -1, -1, nullptr, nullptr},
    {610, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, -1, nullptr, nullptr},
    {588, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 99, -1, 116, -1, "1", nullptr},
    {589, kSchemaLink, kSchemaNoLinkedTable, kSchemaBoth, 99, -1, 139, -1, nullptr, nullptr},
    {590, kSchemaRect, kSchemaNoLinkedTable, kSchemaProjectOnly, 99, -1, -1, -1, nullptr, nullptr},
    {629, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 99, -1, -1, -1, nullptr, "false"},
    {630, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 99, -1, nullptr, nullptr},
    {631, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 99, -1, nullptr, nullptr},
    {592, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 99, -1, 99, -1, "0", nullptr},
    {593, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 99, -1, 99, -1, "2", nullptr},
    {633, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 99, -1, nullptr, nullptr},
    {642, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 99, -1, -1, -1, "true", nullptr},
    {643, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 99, -1, -1, -1, "0", nullptr},
    {646, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 99, -1, nullptr, "100"},
    {651, kSchemaLinkList, eTableScripts, kSchemaProjectOnly, 100, -1, -1, -1, nullptr, nullptr},
    {661, kSchemaLinkList, eTableInterfaceClasses, kSchemaProjectOnly, 114, -1, -1, -1, nullptr, nullptr},
    {667, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 119, -1, nullptr, nullptr},
    {668, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 119, -1, nullptr, nullptr},
    {669, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 118, -1, -1, -1, "40", nullptr},
    {670, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 119, -1, -1, -1, "0", nullptr},
    {671, kSchemaPath, kSchemaNoLinkedTable, kSchemaProjectOnly, 119, -1, -1, -1, nullptr, nullptr},
    {682, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 121, -1, -1, -1, "0", nullptr},
    {683, kSchemaPath, kSchemaNoLinkedTable, kSchemaProjectOnly, 121, -1, -1, -1, nullptr, nullptr},
    {685, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 125, -1, -1, -1, nullptr, nullptr},
    {686, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 126, -1, nullptr, nullptr},
    {687, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 126, -1, nullptr, nullptr},
    {689, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 132, -1, "5", nullptr},
    {690, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 132, -1, "5", nullptr},
    {699, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 134, -1, -1, -1, nullptr, nullptr},
    {700, kSchemaString, kSchemaNoLinkedTable, kSchemaProjectOnly, 136, -1, -1, -1, nullptr, nullptr},
    {701, kSchemaString, kSchemaNoLinkedTable, kSchemaProjectOnly, 136, -1, -1, -1, nullptr, nullptr},
    {702, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 59, -1, nullptr, "0"},
    {717, kSchemaLinkList, eTableModels, kSchemaProjectOnly, 141, 143, -1, -1, nullptr, nullptr},
    {730, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 146, -1, nullptr, nullptr},
    {731, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 147, -1, -1, -1, "3", nullptr},
    {732, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 147, -1, -1, -1, "16384", nullptr},
    {733, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 147, -1, -1, -1, "40000", nullptr},
    {735, kSchemaLink, kSchemaNoLinkedTable, kSchemaBoth, 151, -1, 150, 151, nullptr, nullptr},
    {736, kSchemaPoint, kSchemaNoLinkedTable, kSchemaBoth, 151, -1, 150, 151, nullptr, nullptr},
    {737, kSchemaString, kSchemaNoLinkedTable, kSchemaBoth, 151, -1, 150, 151, nullptr, nullptr},
    {738, kSchemaString, kSchemaNoLinkedTable, kSchemaBoth, 151, -1, 150, 151, nullptr, nullptr},
    {739, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 151, -1, -1, -1, nullptr, nullptr},
    {740, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 151, -1, -1, -1, nullptr, nullptr},
};

// Characters
const TSchemaFieldRow kFieldsCharacters[] = {
    {271, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {272, kSchemaPath, kSchemaNoLinkedTable, kSchemaBoth, 23, -1, -1, -1, nullptr, nullptr},
    {585, kSchemaLinkList, eTableInterfaces, kSchemaProjectOnly, 2, -1, -1, -1, nullptr, nullptr},
    {275, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {276, kSchemaLink, kSchemaNoLinkedTable, kSchemaBoth, 23, -1, -1, -1, nullptr, nullptr},
    {277, kSchemaLink, kSchemaNoLinkedTable, kSchemaBoth, 23, -1, -1, -1, nullptr, nullptr},
    {283, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {278, kSchemaLinkList, eTableDialogs, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {279, kSchemaLinkList, eTableTexts, kSchemaProjectOnly, 23, 32, -1, -1, nullptr, nullptr},
    {280, kSchemaLinkList, eTableActions, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {281, kSchemaLinkList, eTableOutfits, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {282, kSchemaLinkList, eTableCommentSets, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {311, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {334, kSchemaLinkList, eTableValues, kSchemaProjectOnly, 24, -1, -1, -1, nullptr, nullptr},
    {331, kSchemaLinkList, eTableConditions, kSchemaProjectOnly, 24, -1, -1, -1, nullptr, nullptr},
    {456, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "true", nullptr},
    {457, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {581, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 57, -1, -1, -1, nullptr, nullptr},
    {458, kSchemaRect, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {459, kSchemaSprite, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {460, kSchemaSprite, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {461, kSchemaSprite, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {462, kSchemaSprite, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {463, kSchemaSprite, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {464, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "10", nullptr},
    {502, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, "true"},
    {503, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {504, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {505, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {506, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {507, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, "-1"},
    {508, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {599, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, "0"},
    {511, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {512, kSchemaPoint, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {513, kSchemaPoint, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {515, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {517, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {598, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, 114, nullptr, nullptr},
    {553, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 47, 100, nullptr, nullptr},
    {554, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 47, 100, nullptr, nullptr},
    {555, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 47, 100, nullptr, nullptr},
    {564, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 51, -1, nullptr, "0"},
    {566, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 52, -1, 52, -1, "100", nullptr},
    {595, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, -1, nullptr, "100"},
    {596, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, -1, nullptr, "100"},
    {597, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, -1, nullptr, "0"},
    {663, kSchemaLinkList, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 114, -1, nullptr, nullptr},
    {664, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 115, -1, nullptr, "-1"},
    {734, kSchemaPoint, kSchemaNoLinkedTable, kSchemaBoth, 149, -1, 148, -1, nullptr, nullptr},
};

// Interfaces
const TSchemaFieldRow kFieldsInterfaces[] = {
    {138, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, -1, -1, 100, -1, "1", nullptr},
    {238, kSchemaSprite, kSchemaNoLinkedTable, kSchemaProjectOnly, 18, -1, -1, -1, nullptr, nullptr},
    {140, kSchemaLinkList, eTableButtons, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {298, kSchemaLink, kSchemaNoLinkedTable, kSchemaBoth, 23, -1, 100, -1, nullptr, nullptr},
    {302, kSchemaPoint, kSchemaNoLinkedTable, kSchemaBoth, 23, -1, 100, -1, nullptr, nullptr},
    {314, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 23, -1, 100, -1, "1", nullptr},
    {320, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {319, kSchemaRect, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {389, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 40, 99, -1, -1, nullptr, nullptr},
    {324, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 23, -1, 100, -1, nullptr, nullptr},
    {325, kSchemaPointList, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {388, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 40, -1, -1, -1, nullptr, nullptr},
    {452, kSchemaLinkList, eTableConditions, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {453, kSchemaLinkList, eTableValues, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {608, kSchemaLinkList, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, 114, nullptr, nullptr},
    {609, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, -1, nullptr, "0"},
    {586, kSchemaBool, kSchemaNoLinkedTable, kSchemaBoth, 99, 114, 100, 114, nullptr, nullptr},
    {606, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, -1, "true", "true"},
    {603, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, -1, nullptr, "100"},
    {604, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, -1, nullptr, "100"},
    {605, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, -1, nullptr, "0"},
    {607, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {587, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 99, -1, -1, -1, nullptr, nullptr},
    {659, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 114, -1, -1, -1, nullptr, nullptr},
    {688, kSchemaPoint, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 128, -1, nullptr, nullptr},
};

// Buttons
const TSchemaFieldRow kFieldsButtons[] = {
    {153, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, -1, 100, -1, -1, nullptr, nullptr},
    {342, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 25, -1, -1, -1, nullptr, nullptr},
    {343, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 25, -1, -1, -1, nullptr, nullptr},
    {229, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 15, -1, -1, -1, nullptr, nullptr},
    {295, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {296, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {297, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, "0", nullptr},
    {612, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 100, -1, -1, -1, "0", nullptr},
    {336, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 24, -1, -1, -1, "2", nullptr},
    {387, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 40, 100, -1, -1, nullptr, nullptr},
    {613, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 100, -1, -1, -1, nullptr, nullptr},
    {454, kSchemaPointList, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {455, kSchemaLinkList, eTableActions, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {543, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 43, -1, -1, -1, nullptr, nullptr},
    {544, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 43, -1, -1, -1, nullptr, nullptr},
    {545, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 43, -1, -1, -1, nullptr, nullptr},
    {546, kSchemaLinkList, eTableAnimations, kSchemaProjectOnly, 43, -1, -1, -1, nullptr, nullptr},
    {567, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 53, -1, -1, -1, "false", nullptr},
    {584, kSchemaLinkList, eTableButtons, kSchemaProjectOnly, 60, -1, -1, -1, nullptr, nullptr},
};

// Fonts
const TSchemaFieldRow kFieldsFonts[] = {
    {248, kSchemaSprite, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {143, kSchemaRectList, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {249, kSchemaString, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {250, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, "-4", nullptr},
    {540, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 42, -1, -1, -1, "3", nullptr},
    {623, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 100, -1, -1, -1, "10", nullptr},
    {634, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 100, -1, -1, -1, "false", nullptr},
    {635, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 100, -1, -1, -1, "100", nullptr},
    {703, kSchemaString, kSchemaNoLinkedTable, kSchemaProjectOnly, 138, -1, -1, -1, nullptr, nullptr},
};

// Scenes
const TSchemaFieldRow kFieldsScenes[] = {
    {236, kSchemaSprite, kSchemaNoLinkedTable, kSchemaProjectOnly, 18, -1, -1, -1, nullptr, nullptr},
    {364, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 28, -1, -1, -1, nullptr, nullptr},
    {132, kSchemaPath, kSchemaNoLinkedTable, kSchemaBoth, 1, -1, 43, -1, nullptr, nullptr},
    {365, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 29, -1, -1, -1, nullptr, nullptr},
    {133, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {315, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 23, -1, 100, -1, "100", nullptr},
    {316, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 23, -1, 100, -1, "0", nullptr},
    {136, kSchemaLinkList, eTableObjects, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {232, kSchemaBool, kSchemaNoLinkedTable, kSchemaBoth, 17, -1, 100, -1, "false", nullptr},
    {292, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {293, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {322, kSchemaRectList, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {323, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, "1", nullptr},
    {332, kSchemaLinkList, eTableValues, kSchemaProjectOnly, 24, -1, -1, -1, nullptr, nullptr},
    {330, kSchemaLinkList, eTableConditions, kSchemaProjectOnly, 24, -1, -1, -1, nullptr, nullptr},
    {335, kSchemaLinkList, eTableActions, kSchemaProjectOnly, 24, -1, -1, -1, nullptr, nullptr},
    {348, kSchemaLink, eTableFonts, kSchemaProjectOnly, 25, -1, -1, -1, nullptr, nullptr},
    {441, kSchemaLink, eTableParticleContainers, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {550, kSchemaPath, kSchemaNoLinkedTable, kSchemaBoth, 46, -1, 46, -1, nullptr, nullptr},
    {568, kSchemaRect, kSchemaNoLinkedTable, kSchemaBoth, 54, -1, 54, -1, nullptr, nullptr},
    {594, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, -1, nullptr, "100"},
    {640, kSchemaLinkList, eTableWaySystems, kSchemaProjectOnly, 99, -1, -1, -1, nullptr, nullptr},
    {641, kSchemaLink, kSchemaNoLinkedTable, kSchemaBoth, 99, -1, 99, -1, nullptr, nullptr},
    {681, kSchemaLinkList, eTableActionAreas, kSchemaProjectOnly, 120, -1, -1, -1, nullptr, nullptr},
};

// Points
const TSchemaFieldRow kFieldsPoints[] = {
    {145, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {146, kSchemaPoint, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {147, kSchemaLinkList, eTablePoints, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
};

// Objects
const TSchemaFieldRow kFieldsObjects[] = {
    {251, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {341, kSchemaPointList, kSchemaNoLinkedTable, kSchemaProjectOnly, 25, -1, -1, -1, nullptr, nullptr},
    {222, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 13, -1, -1, -1, nullptr, nullptr},
    {169, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {170, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {171, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {172, kSchemaLinkList, eTableActions, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {174, kSchemaLinkList, kSchemaNoLinkedTable, kSchemaProjectOnly, -1, 23, -1, -1, nullptr, nullptr},
    {175, kSchemaLinkList, eTableConditions, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {176, kSchemaLinkList, eTableAnimations, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {329, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 24, -1, -1, -1, nullptr, nullptr},
    {333, kSchemaLinkList, eTableValues, kSchemaProjectOnly, 24, -1, -1, -1, nullptr, nullptr},
    {339, kSchemaPoint, kSchemaNoLinkedTable, kSchemaProjectOnly, 24, -1, -1, -1, nullptr, nullptr},
    {350, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 25, -1, -1, -1, nullptr, nullptr},
    {359, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 26, -1, -1, -1, nullptr, nullptr},
    {384, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 38, -1, -1, -1, nullptr, nullptr},
    {467, kSchemaLink, eTableParticleContainers, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {538, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 42, -1, -1, -1, "100", nullptr},
    {539, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 42, -1, -1, -1, "100", nullptr},
    {600, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, -1, nullptr, "100"},
    {601, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, -1, nullptr, "100"},
    {602, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 100, -1, nullptr, nullptr},
    {665, kSchemaLink, eTableAnimations, kSchemaProjectOnly, 117, -1, -1, -1, nullptr, nullptr},
    {666, kSchemaPoint, kSchemaNoLinkedTable, kSchemaProjectOnly, 117, -1, -1, -1, nullptr, nullptr},
};

// Actions
const TSchemaFieldRow kFieldsActions[] = {
    {159, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, "6; 29", nullptr},
    {160, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {161, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {162, kSchemaLinkList, eTableActionParts, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
};

// ActionParts
const TSchemaFieldRow kFieldsActionParts[] = {
    {179, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, "0", nullptr},
    {180, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {181, kSchemaPath, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {242, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 19, -1, -1, -1, "0", nullptr},
    {290, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {291, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, "0", nullptr},
    {591, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 99, -1, -1, -1, "0", nullptr},
    {654, kSchemaString, kSchemaNoLinkedTable, kSchemaProjectOnly, 100, -1, -1, -1, nullptr, nullptr},
};

// Animations
const TSchemaFieldRow kFieldsAnimations[] = {
    {184, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {185, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, -1, 112, -1, -1, nullptr, nullptr},
    {186, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, -1, 112, -1, -1, nullptr, nullptr},
    {187, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, "1", nullptr},
    {188, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, "20", nullptr},
    {189, kSchemaPoint, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {190, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {235, kSchemaSpriteList, kSchemaNoLinkedTable, kSchemaProjectOnly, 18, -1, -1, -1, nullptr, nullptr},
    {284, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {285, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, "270; 90; 180; 0", nullptr},
    {338, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 24, -1, -1, -1, nullptr, nullptr},
    {344, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 25, -1, -1, -1, nullptr, nullptr},
    {360, kSchemaSprite, kSchemaNoLinkedTable, kSchemaProjectOnly, 27, 111, -1, -1, nullptr, nullptr},
    {366, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 30, 111, -1, -1, nullptr, nullptr},
    {367, kSchemaPoint, kSchemaNoLinkedTable, kSchemaProjectOnly, 30, -1, -1, -1, nullptr, nullptr},
    {576, kSchemaLinkList, kSchemaNoLinkedTable, kSchemaProjectOnly, 54, -1, -1, -1, nullptr, nullptr},
    {656, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 112, -1, -1, -1, "0", nullptr},
    {726, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 142, -1, -1, -1, nullptr, nullptr},
    {727, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 142, -1, -1, -1, nullptr, nullptr},
};

// Conditions
const TSchemaFieldRow kFieldsConditions[] = {
    {193, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, "true", nullptr},
    {194, kSchemaBool, kSchemaNoLinkedTable, kSchemaBoth, 1, -1, -1, -1, nullptr, nullptr},
    {195, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {196, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {197, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {198, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, "0", nullptr},
    {199, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {200, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
};

// Dialogs
const TSchemaFieldRow kFieldsDialogs[] = {
    {202, kSchemaLinkList, eTableDialogParts, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
};

// DialogParts
const TSchemaFieldRow kFieldsDialogParts[] = {
    {204, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {219, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 10, 100, -1, -1, nullptr, nullptr},
    {614, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 100, -1, -1, -1, nullptr, nullptr},
    {205, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {206, kSchemaLink, eTableActions, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {655, kSchemaLink, eTableActions, kSchemaProjectOnly, 104, -1, -1, -1, nullptr, nullptr},
    {286, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {287, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, "0", nullptr},
    {288, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {289, kSchemaLink, eTableDialogs, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
    {465, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {466, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {317, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 23, -1, nullptr, "true"},
};

// Sprites
const TSchemaFieldRow kFieldsSprites[] = {
    {237, kSchemaSprite, kSchemaNoLinkedTable, kSchemaProjectOnly, 18, -1, -1, -1, nullptr, nullptr},
};

// Texts
const TSchemaFieldRow kFieldsTexts[] = {
    {253, kSchemaLinkList, kSchemaNoLinkedTable, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
};

// Cursors
const TSchemaFieldRow kFieldsCursors[] = {
    {240, kSchemaSpriteList, kSchemaNoLinkedTable, kSchemaProjectOnly, 18, 99, -1, -1, nullptr, nullptr},
    {241, kSchemaSpriteList, kSchemaNoLinkedTable, kSchemaProjectOnly, 18, 99, -1, -1, nullptr, nullptr},
    {647, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 99, -1, -1, -1, nullptr, nullptr},
    {648, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 99, -1, -1, -1, nullptr, nullptr},
    {239, kSchemaPoint, kSchemaNoLinkedTable, kSchemaProjectOnly, 18, 100, -1, -1, nullptr, nullptr},
};

// CommentSets
const TSchemaFieldRow kFieldsCommentSets[] = {
    {264, kSchemaLinkList, eTableTexts, kSchemaProjectOnly, -1, 48, -1, -1, nullptr, nullptr},
    {557, kSchemaLinkList, eTableCommentSetEntries, kSchemaProjectOnly, 48, -1, -1, -1, nullptr, nullptr},
};

// Outfits
const TSchemaFieldRow kFieldsOutfits[] = {
    {267, kSchemaLinkList, eTableAnimations, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {268, kSchemaLinkList, eTableAnimations, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {321, kSchemaLinkList, eTableAnimations, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {269, kSchemaLinkList, eTableAnimations, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {383, kSchemaLinkList, eTableAnimations, kSchemaProjectOnly, 38, -1, -1, -1, nullptr, nullptr},
    {270, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 1, -1, -1, -1, "350", nullptr},
    {708, kSchemaPath, kSchemaNoLinkedTable, kSchemaProjectOnly, 140, -1, -1, -1, nullptr, nullptr},
    {709, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 140, 142, -1, -1, nullptr, nullptr},
    {710, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 140, -1, 140, -1, "0", nullptr},
    {711, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 140, -1, 140, -1, "0", nullptr},
    {712, kSchemaBool, kSchemaNoLinkedTable, kSchemaBoth, 140, -1, 140, -1, nullptr, nullptr},
    {713, kSchemaFloat, kSchemaNoLinkedTable, kSchemaBoth, 140, -1, 140, -1, "1.0", nullptr},
    {714, kSchemaFloat, kSchemaNoLinkedTable, kSchemaBoth, 140, -1, 140, -1, "1.0", nullptr},
    {715, kSchemaFloat, kSchemaNoLinkedTable, kSchemaBoth, 140, -1, 140, -1, "1.0", nullptr},
    {716, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 140, -1, 140, -1, "10 066 318", nullptr},
    {718, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 142, -1, 140, -1, "100", nullptr},
    {719, kSchemaBool, kSchemaNoLinkedTable, kSchemaBoth, 142, -1, 140, -1, "true", nullptr},
    {720, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 142, -1, 140, -1, "20", nullptr},
    {721, kSchemaBool, kSchemaNoLinkedTable, kSchemaBoth, 142, -1, 140, -1, "false", nullptr},
    {722, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 142, -1, 140, -1, "3", nullptr},
    {723, kSchemaBool, kSchemaNoLinkedTable, kSchemaBoth, 142, -1, 140, -1, "true", nullptr},
    {724, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 142, -1, 140, -1, "0", nullptr},
    {725, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 142, -1, 140, -1, "20", nullptr},
    {728, kSchemaPathList, kSchemaNoLinkedTable, kSchemaProjectOnly, 143, -1, -1, -1, nullptr, nullptr},
    {729, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 140, -1, 140, -1, "8 355 686", nullptr},
};

// TextLanguages
const TSchemaFieldRow kFieldsTextLanguages[] = {
    {256, kSchemaString, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {257, kSchemaPath, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {258, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
};

// Values
const TSchemaFieldRow kFieldsValues[] = {
    {328, kSchemaInt, kSchemaNoLinkedTable, kSchemaBoth, 1, -1, 43, -1, nullptr, nullptr},
    {345, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 25, -1, -1, -1, nullptr, nullptr},
    {346, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 25, -1, -1, -1, nullptr, nullptr},
    {347, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 25, -1, -1, -1, nullptr, nullptr},
    {632, kSchemaString, kSchemaNoLinkedTable, kSchemaBoth, 100, -1, 100, -1, nullptr, nullptr},
    {376, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 37, 43, nullptr, nullptr},
};

// Loadings
const TSchemaFieldRow kFieldsLoadings[] = {
    {357, kSchemaPath, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {353, kSchemaSprite, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {355, kSchemaSprite, kSchemaNoLinkedTable, kSchemaProjectOnly, 99, -1, -1, -1, nullptr, nullptr},
    {356, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
};

// Particles
const TSchemaFieldRow kFieldsParticles[] = {
    {392, kSchemaPath, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {393, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "2", nullptr},
    {394, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "1", nullptr},
    {395, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "1", nullptr},
    {396, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "1", nullptr},
    {397, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0.0", nullptr},
    {398, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0.0", nullptr},
    {399, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "1", nullptr},
    {400, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "1.0", nullptr},
    {401, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "1.0", nullptr},
    {402, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0.0", nullptr},
    {403, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "250", nullptr},
    {404, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "1.0", nullptr},
    {405, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "22", nullptr},
    {406, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "22", nullptr},
    {407, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0.03", nullptr},
    {408, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0.3", nullptr},
    {409, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0.01", nullptr},
    {410, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0.02", nullptr},
    {411, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "60", nullptr},
    {412, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "60", nullptr},
    {413, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "8355711", nullptr},
    {414, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "16777215", nullptr},
    {415, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0", nullptr},
    {416, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0", nullptr},
    {417, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "1", nullptr},
    {418, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0", nullptr},
    {419, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0", nullptr},
    {420, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0", nullptr},
    {421, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0", nullptr},
    {422, kSchemaFloatList, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {423, kSchemaFloatList, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {424, kSchemaFloatList, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {425, kSchemaFloatList, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {426, kSchemaIntList, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {427, kSchemaIntList, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {428, kSchemaIntList, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {429, kSchemaIntList, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {430, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0", nullptr},
    {431, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0.0", nullptr},
    {432, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0", nullptr},
    {433, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0", nullptr},
    {434, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0.0", nullptr},
    {435, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0.0", nullptr},
    {436, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0.0", nullptr},
    {437, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0.999", nullptr},
    {438, kSchemaFloatList, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {439, kSchemaIntList, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {443, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "-1", nullptr},
    {444, kSchemaFloatList, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
    {445, kSchemaIntList, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
};

// ParticleContainers
const TSchemaFieldRow kFieldsParticleContainers[] = {
    {451, kSchemaLinkList, eTableParticles, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {446, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "-3.0", nullptr},
    {447, kSchemaFloat, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0.6667", nullptr},
    {442, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 41, -1, -1, -1, "0", nullptr},
};

// ActiveTexts
const TSchemaFieldRow kFieldsActiveTexts[] = {
    {624, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {521, kSchemaString, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {522, kSchemaString, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {523, kSchemaPoint, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {524, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {525, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {526, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {527, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {528, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, 125, nullptr, nullptr},
    {529, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {530, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {684, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 125, -1, nullptr, nullptr},
};

// ActiveActions
const TSchemaFieldRow kFieldsActiveActions[] = {
    {625, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {488, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, "false", nullptr},
    {489, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, "-1", nullptr},
    {490, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, "0", nullptr},
    {491, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, "false", nullptr},
    {492, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
};

// ActiveAnimations
const TSchemaFieldRow kFieldsActiveAnimations[] = {
    {626, kSchemaLink, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {493, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {541, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 42, -1, "false", nullptr},
    {494, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, "-1", nullptr},
    {495, kSchemaPoint, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {496, kSchemaPoint, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {497, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {499, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, "-1", nullptr},
    {500, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, nullptr},
    {501, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, -1, -1, "0", nullptr},
    {542, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 42, -1, "0", nullptr},
    {577, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 54, -1, "false", nullptr},
    {580, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 56, -1, "false", nullptr},
    {644, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 99, -1, nullptr, nullptr},
    {645, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 99, -1, nullptr, nullptr},
    {691, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 133, -1, "false", nullptr},
};

// CommentSetEntries
const TSchemaFieldRow kFieldsCommentSetEntries[] = {
    {559, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {560, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
};

// AnimationFrames
const TSchemaFieldRow kFieldsAnimationFrames[] = {
    {571, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {572, kSchemaPath, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {573, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, "100", nullptr},
    {574, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, "0", nullptr},
    {575, kSchemaLink, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
};

// WaySystems
const TSchemaFieldRow kFieldsWaySystems[] = {
    {638, kSchemaPointList, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {639, kSchemaLinkList, eTablePoints, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
};

// Scripts
const TSchemaFieldRow kFieldsScripts[] = {
    {652, kSchemaString, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
    {653, kSchemaInt, kSchemaNoLinkedTable, kSchemaProjectOnly, 1, -1, -1, -1, "0", nullptr},
};

// InterfaceClasses
const TSchemaFieldRow kFieldsInterfaceClasses[] = {
    {660, kSchemaString, kSchemaNoLinkedTable, kSchemaProjectOnly, 114, -1, -1, -1, nullptr, nullptr},
};

// ActionAreas
const TSchemaFieldRow kFieldsActionAreas[] = {
    {674, kSchemaPointList, kSchemaNoLinkedTable, kSchemaProjectOnly, 120, -1, -1, -1, nullptr, nullptr},
    {675, kSchemaLinkList, eTableAreaActions, kSchemaProjectOnly, 120, -1, -1, -1, nullptr, nullptr},
};

// AreaActions
const TSchemaFieldRow kFieldsAreaActions[] = {
    {678, kSchemaLink, eTableCharacters, kSchemaProjectOnly, 120, -1, -1, -1, nullptr, nullptr},
    {679, kSchemaBool, kSchemaNoLinkedTable, kSchemaProjectOnly, 120, -1, -1, -1, nullptr, nullptr},
    {680, kSchemaLink, eTableActions, kSchemaProjectOnly, 120, -1, -1, -1, nullptr, nullptr},
};

// ScriptVariables
const TSchemaFieldRow kFieldsScriptVariables[] = {
    {695, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 133, -1, nullptr, nullptr},
    {694, kSchemaInt, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 133, -1, nullptr, nullptr},
    {696, kSchemaString, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 133, -1, nullptr, nullptr},
    {697, kSchemaBool, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 133, -1, nullptr, nullptr},
    {698, kSchemaLinkList, kSchemaNoLinkedTable, kSchemaSavegameOnly, -1, -1, 133, -1, nullptr, nullptr},
};

// Models
const TSchemaFieldRow kFieldsModels[] = {
    {706, kSchemaPath, kSchemaNoLinkedTable, kSchemaProjectOnly, 140, -1, -1, -1, nullptr, nullptr},
    {707, kSchemaPathList, kSchemaNoLinkedTable, kSchemaProjectOnly, 140, -1, -1, -1, nullptr, nullptr},
};

// The Game table stands apart from kTableInfos, so code that covers the whole schema has to
// include it explicitly, as kDefinerOrder does. The initializer is positional: a member added to
// the struct anywhere but at its end shifts the meaning of the values here and in the rows below.
// The field count is taken from the array with std::size, so it follows when rows are added or
// removed.
const TSchemaTableInfo kGameInfo =
    {eTableGame, "eGame", "Game", "Game", -1, 116, kSchemaBoth, -1, -1, -1, -1, -1, false, kFieldsGame, static_cast<int>(std::size(kFieldsGame))};

// Indexed directly by table index, so the row at position i must be the table whose index is i; a
// swapped pair would compile and hand out the wrong fields. Too many rows fail to compile, but a
// missing one would leave a zeroed entry at the end. Languages has no fields of its own and
// therefore a null pointer with count 0, which loops over the count never touch. Project-only
// tables hold only project-only fields and savegame-only tables only savegame-only ones, while
// tables marked kSchemaBoth may mix them.
const TSchemaTableInfo kTableInfos[kSchemaTableCount] = {
    {eTableCharacters, "eCharacters", "Character", "Characters", 105, 148, kSchemaBoth, -1, -1, -1, -1, -1, false, kFieldsCharacters, static_cast<int>(std::size(kFieldsCharacters))},
    {eTableInterfaces, "eInterfaces", "Interface", "Interfaces", 102, 137, kSchemaBoth, 1, -1, 100, -1, -1, false, kFieldsInterfaces, static_cast<int>(std::size(kFieldsInterfaces))},
    {eTableButtons, "eButtons", "Button", "Buttons", 106, 152, kSchemaProjectOnly, -1, -1, -1, -1, -1, false, kFieldsButtons, static_cast<int>(std::size(kFieldsButtons))},
    {eTableFonts, "eFonts", "Font", "Fonts", 103, 141, kSchemaProjectOnly, -1, -1, -1, -1, -1, false, kFieldsFonts, static_cast<int>(std::size(kFieldsFonts))},
    {eTableScenes, "eScenes", "Scene", "Scenes", 101, 129, kSchemaBoth, 1, -1, 43, -1, -1, false, kFieldsScenes, static_cast<int>(std::size(kFieldsScenes))},
    {eTablePoints, "ePoints", "Point", "Points", 104, 144, kSchemaProjectOnly, -1, -1, -1, -1, -1, false, kFieldsPoints, static_cast<int>(std::size(kFieldsPoints))},
    {eTableObjects, "eObjects", "Object", "Objects", 107, 163, kSchemaBoth, 1, -1, 100, -1, -1, false, kFieldsObjects, static_cast<int>(std::size(kFieldsObjects))},
    {eTableActions, "eActions", "Action", "Actions", 108, 158, kSchemaProjectOnly, -1, -1, -1, -1, -1, false, kFieldsActions, static_cast<int>(std::size(kFieldsActions))},
    {eTableActionParts, "eActionParts", "ActionPart", "ActionParts", 109, 178, kSchemaProjectOnly, -1, -1, -1, -1, -1, false, kFieldsActionParts, static_cast<int>(std::size(kFieldsActionParts))},
    {eTableAnimations, "eAnimations", "Animation", "Animations", 110, 182, kSchemaProjectOnly, -1, -1, -1, -1, -1, false, kFieldsAnimations, static_cast<int>(std::size(kFieldsAnimations))},
    {eTableConditions, "eConditions", "Condition", "Conditions", 111, 192, kSchemaBoth, -1, -1, -1, -1, -1, false, kFieldsConditions, static_cast<int>(std::size(kFieldsConditions))},
    {eTableDialogs, "eDialogs", "Dialog", "Dialogs", 112, 201, kSchemaProjectOnly, -1, -1, -1, -1, -1, false, kFieldsDialogs, static_cast<int>(std::size(kFieldsDialogs))},
    {eTableDialogParts, "eDialogParts", "DialogPart", "DialogParts", 113, 203, kSchemaBoth, -1, -1, -1, -1, -1, false, kFieldsDialogParts, static_cast<int>(std::size(kFieldsDialogParts))},
    {eTableSprites, "eSprites", "Sprite", "Sprites", 114, 207, kSchemaProjectOnly, -1, -1, -1, -1, -1, false, kFieldsSprites, static_cast<int>(std::size(kFieldsSprites))},
    {eTableTexts, "eTexts", "Text", "Texts", 115, 209, kSchemaProjectOnly, -1, -1, -1, -1, -1, false, kFieldsTexts, static_cast<int>(std::size(kFieldsTexts))},
    {eTableCursors, "eCursors", "Cursor", "Cursors", 225, 226, kSchemaProjectOnly, 15, -1, -1, -1, -1, false, kFieldsCursors, static_cast<int>(std::size(kFieldsCursors))},
    {eTableCommentSets, "eCommentSets", "CommentSet", "CommentSets", 262, 263, kSchemaProjectOnly, 23, -1, -1, -1, -1, false, kFieldsCommentSets, static_cast<int>(std::size(kFieldsCommentSets))},
    {eTableOutfits, "eOutfits", "Outfit", "Outfits", 265, 266, kSchemaBoth, 23, -1, 100, -1, -1, false, kFieldsOutfits, static_cast<int>(std::size(kFieldsOutfits))},
    {eTableLanguages, "eLanguages", "Language", "Languages", 260, 261, kSchemaProjectOnly, 23, -1, -1, -1, -1, true, nullptr, 0},
    {eTableTextLanguages, "eTextLanguages", "TextLanguage", "TextLanguages", 254, 255, kSchemaProjectOnly, 23, -1, -1, -1, -1, false, kFieldsTextLanguages, static_cast<int>(std::size(kFieldsTextLanguages))},
    {eTableValues, "eValues", "Value", "Values", 326, 327, kSchemaBoth, 24, -1, -1, -1, -1, false, kFieldsValues, static_cast<int>(std::size(kFieldsValues))},
    {eTableLoadings, "eLoadings", "Loading", "Loadings", 351, 352, kSchemaProjectOnly, 26, -1, -1, -1, -1, true, kFieldsLoadings, static_cast<int>(std::size(kFieldsLoadings))},
    {eTableParticles, "eParticles", "Particle", "Particles", 390, 391, kSchemaProjectOnly, 41, -1, -1, -1, -1, false, kFieldsParticles, static_cast<int>(std::size(kFieldsParticles))},
    {eTableParticleContainers, "eParticleContainers", "ParticleContainer", "ParticleContainers", 449, 450, kSchemaProjectOnly, 41, -1, -1, -1, -1, false, kFieldsParticleContainers, static_cast<int>(std::size(kFieldsParticleContainers))},
    {eTableActiveTexts, "eActiveTexts", "ActiveText", "ActiveTexts", 532, 531, kSchemaSavegameOnly, -1, -1, -1, -1, 624, false, kFieldsActiveTexts, static_cast<int>(std::size(kFieldsActiveTexts))},
    {eTableActiveActions, "eActiveActions", "ActiveAction", "ActiveActions", 534, 533, kSchemaSavegameOnly, -1, -1, -1, -1, 625, false, kFieldsActiveActions, static_cast<int>(std::size(kFieldsActiveActions))},
    {eTableActiveAnimations, "eActiveAnimations", "ActiveAnimation", "ActiveAnimations", 536, 535, kSchemaSavegameOnly, -1, -1, -1, -1, 626, false, kFieldsActiveAnimations, static_cast<int>(std::size(kFieldsActiveAnimations))},
    {eTableCommentSetEntries, "eCommentSetEntries", "CommentSetEntry", "CommentSetEntries", 557, 558, kSchemaProjectOnly, 48, -1, -1, -1, -1, false, kFieldsCommentSetEntries, static_cast<int>(std::size(kFieldsCommentSetEntries))},
    {eTableAnimationFrames, "eAnimationFrames", "AnimationFrame", "AnimationFrames", 569, 570, kSchemaProjectOnly, 54, -1, -1, -1, -1, false, kFieldsAnimationFrames, static_cast<int>(std::size(kFieldsAnimationFrames))},
    {eTableWaySystems, "eWaySystems", "WaySystem", "WaySystems", 636, 637, kSchemaProjectOnly, 99, -1, -1, -1, -1, false, kFieldsWaySystems, static_cast<int>(std::size(kFieldsWaySystems))},
    {eTableScripts, "eScripts", "Script", "Scripts", 649, 650, kSchemaProjectOnly, 100, -1, -1, -1, -1, false, kFieldsScripts, static_cast<int>(std::size(kFieldsScripts))},
    {eTableInterfaceClasses, "eInterfaceClasses", "InterfaceClass", "InterfaceClasses", 657, 658, kSchemaProjectOnly, 114, -1, -1, -1, -1, false, kFieldsInterfaceClasses, static_cast<int>(std::size(kFieldsInterfaceClasses))},
    {eTableActionAreas, "eActionAreas", "ActionArea", "ActionAreas", 672, 673, kSchemaProjectOnly, 120, -1, -1, -1, -1, false, kFieldsActionAreas, static_cast<int>(std::size(kFieldsActionAreas))},
    {eTableAreaActions, "eAreaActions", "AreaAction", "AreaActions", 676, 677, kSchemaProjectOnly, 120, -1, -1, -1, -1, false, kFieldsAreaActions, static_cast<int>(std::size(kFieldsAreaActions))},
    {eTableScriptVariables, "eScriptVariables", "ScriptVariable", "ScriptVariables", 692, 693, kSchemaSavegameOnly, -1, -1, 133, -1, -1, false, kFieldsScriptVariables, static_cast<int>(std::size(kFieldsScriptVariables))},
    {eTableModels, "eModels", "Model", "Models", 704, 705, kSchemaBoth, 140, 143, 140, 145, -1, false, kFieldsModels, static_cast<int>(std::size(kFieldsModels))},
};

// The order in which the tables are walked, with Game included, hence one entry more than
// kSchemaTableCount. It differs from the order of kTableInfos in one place besides the leading
// Game: Loadings comes second instead of between Values and Particles. A position here is
// therefore not a table index; the index has to be read from the entry. Each table must appear
// exactly once: a missing entry would leave a null pointer at the end, which FindSchemaField
// dereferences, and a table left out would have fields that cannot be found.
const TSchemaTableInfo* const kDefinerOrder[kSchemaTableCount + 1] = {
    &kGameInfo,
    &kTableInfos[eTableLoadings],
    &kTableInfos[eTableCharacters],
    &kTableInfos[eTableInterfaces],
    &kTableInfos[eTableButtons],
    &kTableInfos[eTableFonts],
    &kTableInfos[eTableScenes],
    &kTableInfos[eTablePoints],
    &kTableInfos[eTableObjects],
    &kTableInfos[eTableActions],
    &kTableInfos[eTableActionParts],
    &kTableInfos[eTableAnimations],
    &kTableInfos[eTableConditions],
    &kTableInfos[eTableDialogs],
    &kTableInfos[eTableDialogParts],
    &kTableInfos[eTableSprites],
    &kTableInfos[eTableTexts],
    &kTableInfos[eTableCursors],
    &kTableInfos[eTableCommentSets],
    &kTableInfos[eTableOutfits],
    &kTableInfos[eTableLanguages],
    &kTableInfos[eTableTextLanguages],
    &kTableInfos[eTableValues],
    &kTableInfos[eTableParticles],
    &kTableInfos[eTableParticleContainers],
    &kTableInfos[eTableActiveTexts],
    &kTableInfos[eTableActiveActions],
    &kTableInfos[eTableActiveAnimations],
    &kTableInfos[eTableCommentSetEntries],
    &kTableInfos[eTableAnimationFrames],
    &kTableInfos[eTableWaySystems],
    &kTableInfos[eTableScripts],
    &kTableInfos[eTableInterfaceClasses],
    &kTableInfos[eTableActionAreas],
    &kTableInfos[eTableAreaActions],
    &kTableInfos[eTableScriptVariables],
    &kTableInfos[eTableModels],
};

} // namespace

// Gives the same object as GetSchemaTableInfo(eTableGame) and the first entry of the definer
// order, but as a reference, so callers need no null check.
const TSchemaTableInfo& GetSchemaGameInfo()
{
    return kGameInfo;
}

// Maps a table index to its description, Game included, and gives null for any other number
// outside the table range. The pointer refers to constant static data: callers must not free it,
// and it may be kept and compared by address, since each table has one description.
const TSchemaTableInfo* GetSchemaTableInfo(int tableIndex)
{
    // Game has no row in kTableInfos, so its index is answered before the range check and must
    // never reach the array access.
    if (tableIndex == eTableGame)
        return &kGameInfo;
    // Both ends matter: a negative index would read before the array, and kSchemaTableCount itself
    // is already one past the last row.
    if (tableIndex < 0 || tableIndex >= kSchemaTableCount)
        return nullptr;
    // Relies on the rows standing in index order; nothing here compares the row's own index with
    // the one asked for.
    return &kTableInfos[tableIndex];
}

// Gives the tables in walking order, Game first and then Loadings. Use it to visit the whole
// schema; to reach one table by its index use GetSchemaTableInfo, because positions in this span
// are shifted against the indices.
std::span<const TSchemaTableInfo* const> GetSchemaDefinerOrder()
{
    // The span takes its length, kSchemaTableCount + 1, from the array type and refers to static
    // data, so it stays valid after the return and copies no entries.
    return kDefinerOrder;
}

// Finds a field by its id alone, without knowing its table, by a linear search through the tables
// in definer order. Asking for 138 passes all rows of Game, Loadings and Characters and stops at
// the first row of Interfaces, with eTableInterfaces as the table index. Only field rows are
// searched, not the numbers in the table descriptions: 558 occurs in the description of
// CommentSetEntries but in no field row, so it yields null. A miss reads every row of the schema,
// which matters to callers that ask often.
const TSchemaFieldRow* FindSchemaField(int fieldId, int* tableIndex)
{
    // If an id stood in two tables, the earlier one in this order would win, so reordering
    // kDefinerOrder could then change the result.
    for (const TSchemaTableInfo* info : kDefinerOrder) {
        // Rows are not sorted by id (Game begins with 370, 537, 117), so the scan can neither stop
        // early at a larger id nor be replaced by a binary search. For Languages the count of 0
        // skips the loop and its null field pointer.
        for (int i = 0; i < info->fieldCount; ++i) {
            if (info->fields[i].id == fieldId) {
                // The table index is optional; callers that need only the row pass null. For a
                // field of Game it becomes eTableGame, which GetSchemaTableInfo accepts like any
                // other index.
                if (tableIndex)
                    *tableIndex = info->index;
                // Points into the constant tables, so it stays valid and is not to be freed.
                // Readers of the row should go by its type to recognise links, because many link
                // fields, such as 121, name no linked table. Its texts are not all plain numbers
                // even for integer fields: 716 has "10 066 318" with spaces and 159 has "6; 29".
                return &info->fields[i];
            }
        }
    }
    // On a miss the caller's table index keeps its former value, so the returned pointer must be
    // tested before the index is used.
    return nullptr;
}
