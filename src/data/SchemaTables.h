#pragma once

// The game schema as plain data: every table of the game project (and the game object)
// with its field rows, as the table definers hand them to the field declarations and
// table descriptors. Nothing here depends on the object model; the definers read these
// rows and build their declarations from them.
//
// Version windows, fields and tables alike: first inclusive, last exclusive, -1 open.
// A first of -1 means "from the first version on"; a last of -1 means "still exists".
// A window written "X to Y" (both included) becomes first X, last Y + 1; "X to now"
// becomes X, -1; "any to Y" becomes -1, Y + 1; "all" and a window that is not given
// become -1, -1.
//
// How a row maps onto the three field-declaration constructors:
//   kind project only, linked table given -> (id, type, linkedTable, first, last)
//   kind project only, no linked table    -> (id, type, first, last)
//   kind savegame only or both            -> (id, type, kind, first, last,
//                                              savegameFirst, savegameLast)
// so a project-only row always has savegame window -1, -1, and only project-only rows
// carry a linked table (the full constructor has none; no other row names one).
// first/last is the project window. A savegame-only row has no project window, so its
// first/last is -1, -1: the field keeps its storage in every version. That is what
// savegames need, since they are read with the schema of this program's version and the
// savegame migration still reads retired savegame fields (the old text owner 528, the
// old counters 553 to 556). The savegame window is recorded for every row that has one;
// the layout does not read it.
//
// Resolved rows: field 717 exists in project versions 141 and 142 only (141, 143);
// field 528 exists in savegames up to version 124 (-1, 125), field 684 from 125 on;
// the default of field 447 is 0.6667 (the float nearest to it, not 2/3); id 557 is both
// the element of table CommentSetEntries and field 557 of CommentSets, which never meet
// in one element context.

#include <span>

// Table indices, named after the tables' e-names. The game object is table -1.
enum TSchemaTable : int {
    eTableGame = -1,
    eTableCharacters = 0,
    eTableInterfaces = 1,
    eTableButtons = 2,
    eTableFonts = 3,
    eTableScenes = 4,
    eTablePoints = 5,
    eTableObjects = 6,
    eTableActions = 7,
    eTableActionParts = 8,
    eTableAnimations = 9,
    eTableConditions = 10,
    eTableDialogs = 11,
    eTableDialogParts = 12,
    eTableSprites = 13,
    eTableTexts = 14,
    eTableCursors = 15,
    eTableCommentSets = 16,
    eTableOutfits = 17,
    eTableLanguages = 18,
    eTableTextLanguages = 19,
    eTableValues = 20,
    eTableLoadings = 21,
    eTableParticles = 22,
    eTableParticleContainers = 23,
    eTableActiveTexts = 24,
    eTableActiveActions = 25,
    eTableActiveAnimations = 26,
    eTableCommentSetEntries = 27,
    eTableAnimationFrames = 28,
    eTableWaySystems = 29,
    eTableScripts = 30,
    eTableInterfaceClasses = 31,
    eTableActionAreas = 32,
    eTableAreaActions = 33,
    eTableScriptVariables = 34,
    eTableModels = 35,
};

constexpr int kSchemaTableCount = 36;      // tables 0..35, the game object not counted
constexpr int kSchemaMaxFieldId = 741;     // field ids run from 1 to this
constexpr int kSchemaDataVersion = 151;    // the data version this schema describes
constexpr int kSchemaOpenVersion = -1;
constexpr int kSchemaNoLinkedTable = -2;

// Field type codes; the same numbers as the object model's field type.
constexpr int kSchemaBool = 0;
constexpr int kSchemaInt = 1;
constexpr int kSchemaString = 2;
constexpr int kSchemaPath = 3;
constexpr int kSchemaFloat = 4;
constexpr int kSchemaNone = 5;
constexpr int kSchemaRectList = 6;
constexpr int kSchemaSpriteList = 7;
constexpr int kSchemaPointList = 8;
constexpr int kSchemaStringList = 9;
constexpr int kSchemaIntList = 10;
constexpr int kSchemaPathList = 11;
constexpr int kSchemaFloatList = 12;
constexpr int kSchemaPoint = 13;
constexpr int kSchemaRect = 14;
constexpr int kSchemaSprite = 15;
constexpr int kSchemaLink = 16;
constexpr int kSchemaLinkList = 17;

// Where a field or a table is stored (the declaration's and descriptor's kind).
constexpr int kSchemaProjectOnly = 0;
constexpr int kSchemaSavegameOnly = 1;
constexpr int kSchemaBoth = 2;

struct TSchemaFieldRow {
    int id;
    int type;            // kSchemaBool .. kSchemaLinkList
    int linkedTable;     // table index, kSchemaNoLinkedTable when none
    int kind;            // kSchemaProjectOnly, kSchemaSavegameOnly or kSchemaBoth
    int first;           // project window, see the mapping above
    int last;
    int savegameFirst;   // savegame window, -1, -1 when not given
    int savegameLast;
    // The value the table's defaults callback gives a new object, as written (digit
    // groups may be separated by blanks). Alternatives separated by "; " depend on
    // where the object is created (see docs/schema-callbacks.md). nullptr when none.
    const char* defaultText;
    // The value the loaded callback sets after the object was read; nullptr when none.
    const char* afterLoadText;
};

struct TSchemaTableInfo {
    int index;               // eTableGame or 0..35
    const char* eName;
    const char* singular;
    const char* plural;
    int elementId;           // field id naming the table's element; -1 for the game object
    int descriptorId;        // field id naming each object's element and the descriptor
    int kind;                // kSchemaProjectOnly, kSchemaSavegameOnly or kSchemaBoth
    int projectFirst;
    int projectLast;
    int savegameFirst;
    int savegameLast;
    int activeLink;          // link field to the data object of an active-state table, or -1
    bool preLoad;            // read by the pre-load pass with the game object
    const TSchemaFieldRow* fields;   // in declaration order; nullptr when none
    int fieldCount;
};

const TSchemaTableInfo& GetSchemaGameInfo();

// Table index -1 gives the game object's info; nullptr outside -1..35.
const TSchemaTableInfo* GetSchemaTableInfo(int tableIndex);

// The game object and the 36 tables in the order their definers run.
std::span<const TSchemaTableInfo* const> GetSchemaDefinerOrder();

// The row of a field id and, through tableIndex when given, its table; nullptr when the
// id belongs to no table.
const TSchemaFieldRow* FindSchemaField(int fieldId, int* tableIndex = nullptr);
