/*
 * Tests how GetObjectByPath turns a text into an object. A path starts with a (table,object id)
 * pair or a table name, which needs an index in brackets unless it is Game, and goes on through
 * link fields written as .T and a number. Success and the resulting object are separate answers: a
 * path can succeed and still give an empty object, so a caller has to look at both.
 */
#include "ScriptFixture.h"

#include "script/ObjectPath.h"

namespace {

constexpr int kCharactersTable = 0;

} // namespace

TEST_F(ScriptTest, ObjectPathsResolveOrSayWhy)
{
    TQuistralenObject hero = m_Game.CreateObject(kCharactersTable, m_Game.GetGameObject(), kFieldGameCharacters);
    hero.SetName("Hero");
    // Gives the start scene field a target to follow. The cursor field is left unset, and its path
    // succeeds with an empty object.
    ASSERT_TRUE(m_Game.GetGameObject().SetLink(kFieldGameStartScene, m_Harbour, false));
    const std::string heroTuple = "(0," + std::to_string(hero.GetKey().objectId) + ")";
    const std::string scenes = ".T" + std::to_string(kFieldGameScenes);
    const std::string objects = ".T" + std::to_string(kFieldSceneObjects);
    const std::string startScene = ".T" + std::to_string(kFieldGameStartScene);
    const std::string cursor = ".T" + std::to_string(kFieldSceneCursor);
    const std::string music = ".T" + std::to_string(kFieldSceneMusic);
    const TQuistralenObject game = m_Game.GetGameObject();
    const TQuistralenObject empty;

    // The pair "(0,3" lacks its closing bracket and fails with the message for a bad table name.
    // An oversized table number succeeds with an empty object, while an oversized object id fails.
    // A list field needs an index, and a single link such as T121 refuses one.
    struct Case {
        std::string path;
        bool ok;
        TQuistralenObject expected;
        const char* message; // null: nothing logged
    } cases[] = {
        {"(-1,-1)", true, empty, nullptr},
        {"(-1,7)", true, game, nullptr},
        {heroTuple, true, hero, nullptr},
        {"(0,3", false, empty, "Path must start with a valid table-name."},
        {"(99999999999,1)", true, empty, nullptr},
        {"(0,99999999999)", false, empty, nullptr},
        {"Game", true, game, nullptr},
        {"Game[x]", false, empty, "Table \"Game\" must not be indexed. There is only one game-object."},
        {"Scenes", false, empty, "Table is missing \"index\". You must give an object-name or a number in square-brackets."},
        {"Scenes[Harbour", false, empty, "Missing closing bracket."},
        {"Nothing[x]", false, empty, "Path must start with a valid table-name."},
        {"Scenes[Harbour]", true, m_Harbour, nullptr},
        {"Scenes[Nowhere]", false, empty, "Can't find object \"Nowhere\" in table \"Scenes\"."},
        {"Scenes[Harbour]" + objects + "[Boat]", true, m_Boat, nullptr},
        {"Game" + scenes + "[Harbour]" + objects + "[Boat]", true, m_Boat, nullptr},
        {"Game" + startScene, true, m_Harbour, nullptr},
        {"Scenes[Harbour]" + cursor, true, empty, nullptr},
        {"Scenes[Harbour]" + objects + "[Oar]", false, empty,
            "Can't find object \"Oar\" in field \"T136\"."},
        {"Scenes[Harbour]" + objects, false, empty,
            "Field is missing \"index\". You must give an object-name or a number in square-brackets."},
        {"Scenes[Harbour]" + objects + "[Boat", false, empty, "Missing closing bracket."},
        {"Game" + startScene + "[x]", false, empty, "Field \"T121\" must not be indexed."},
        {"Scenes[Harbour]" + music, false, empty, "Field \"T132\" is not a link-field."},
        {"Scenes[Harbour].Objects[Boat]", false, empty, "Unknown data-field \"Objects\"."},
        {"Scenes[Harbour]x", false, empty, "Expecting '.' before next field-name in path."},
    };
    for (const Case& c : cases) {
        m_Log.Clear();
        TQuistralenObject object;
        EXPECT_EQ(GetObjectByPath(c.path, object, true), c.ok) << c.path;
        EXPECT_EQ(object, c.expected) << c.path;
        // A failure without a message leaves the log unchecked; silence is required only of
        // successes.
        if (c.message) {
            EXPECT_TRUE(Logged(c.message)) << c.path;
        } else if (c.ok) {
            EXPECT_TRUE(m_Log.Lines().empty()) << c.path;
        }
    }
}

TEST_F(ScriptTest, TheWarnFlagSilencesOnlyTheMissingObjectWarnings)
{
    const std::string objects = ".T" + std::to_string(kFieldSceneObjects);
    for (const std::string& path : {std::string("Scenes[Nowhere]"), "Scenes[Harbour]" + objects + "[Oar]"}) {
        m_Log.Clear();
        // Starts out valid, so IsInvalid proves that the failed lookup emptied it.
        TQuistralenObject object = m_Game.GetGameObject();
        EXPECT_FALSE(GetObjectByPath(path, object, false));
        EXPECT_TRUE(object.IsInvalid());
        EXPECT_TRUE(m_Log.Lines().empty()) << path;
    }
    m_Log.Clear();
    TQuistralenObject object;
    // An incomplete path is reported even with the flag off, since no lookup by name has taken
    // place.
    EXPECT_FALSE(GetObjectByPath("Scenes", object, false));
    EXPECT_TRUE(Logged("Table is missing \"index\"."));

    TQuistralenObject untouched = m_Game.GetGameObject();
    // This failure leaves the object as it was, unlike the lookups above, so callers can't count
    // on an emptied output.
    EXPECT_FALSE(GetObjectByPath("", untouched, true));
    EXPECT_EQ(untouched, m_Game.GetGameObject());
}
