/*
 * Checks action parts that change or test game data by looking at their effects. A test builds
 * values, conditions, characters or links, starts an action, lets a frame execute it and then
 * reads back the data or the captured log. IF parts have no result to read directly, so a marker
 * assignment is put inside their block and the marker tells whether the block ran. Parts that ask
 * the host, for example about the object under the cursor or the existing save slots, get answers
 * that the test stores in the host before the action starts.
 */
#include "ActionTestGame.h"

#include <climits>

#include "data/EventHandlerInterface.h"
#include "data/TextViews.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace {

class FlowPartTest : public ActionTest {
protected:
    // Executes the parts as a new action within a single frame, so later parts are reached only if
    // the earlier ones do not wait. Tests that compare log messages rely on the fixed action name
    // "Run".
    void Run(const std::vector<TPartSpec>& parts)
    {
        StartAction(AddAction("Run", parts));
        Frame();
    }

    // Whether the block that an IF part opens runs.
    bool BlockRuns(const TPartSpec& ifPart)
    {
        // A new marker for each call keeps the results apart. If it were shared, a marker set by
        // an earlier block would make a skipped block look as if it had run.
        TQuistralenObject mark = AddValue("mark");
        Run({ifPart, Set(mark, 1), EndIf()});
        return ValueOf(mark) == 1;
    }
};

// `a` is the starting value of the target, `b` the literal operand and `op` the operator code.
struct TSetCase {
    int a;
    int b;
    int op;
    int expected;
};

class SetValueTest : public FlowPartTest, public ::testing::WithParamInterface<TSetCase> {};

TEST_P(SetValueTest, OperatorsWrapLikeThirtyTwoBitIntegers)
{
    const TSetCase& c = GetParam();
    TQuistralenObject a = AddValue("a", c.a);
    Run({Set(a, c.b, c.op)});
    EXPECT_EQ(ValueOf(a), c.expected);
}

// Codes 0 to 4 set, add, subtract, multiply and divide, while the codes 7 and -1 leave the 5
// unchanged. Division truncates toward zero, so -7 / 2 is -3 and not -4. On overflow the low 32
// bits remain: 65536 * 65536 is 2^32 and gives 0, INT_MAX * 2 gives -2, and INT_MIN / -1 gives
// INT_MIN again.
INSTANTIATE_TEST_SUITE_P(Operators, SetValueTest,
    ::testing::Values(TSetCase {5, 7, 0, 7}, TSetCase {5, 7, 1, 12}, TSetCase {5, 7, 2, -2}, TSetCase {5, 7, 3, 35},
        TSetCase {-7, 2, 4, -3}, TSetCase {7, -2, 4, -3}, TSetCase {5, 7, 7, 5}, TSetCase {5, 7, -1, 5},
        TSetCase {INT_MAX, 1, 1, INT_MIN}, TSetCase {INT_MIN, 1, 2, INT_MAX}, TSetCase {65536, 65536, 3, 0},
        TSetCase {INT_MAX, 2, 3, -2}, TSetCase {INT_MIN, -1, 4, INT_MIN}, TSetCase {INT_MIN, -1, 3, INT_MIN}));

TEST_F(FlowPartTest, DivisionByZeroKeepsTheValueWithAWarning)
{
    TLogCapture log;
    TQuistralenObject a = AddValue("a", 5);
    TQuistralenObject after = AddValue("after");
    Run({Set(a, 0, 4), Set(after, 1)});
    EXPECT_EQ(ValueOf(a), 5);
    EXPECT_EQ(ValueOf(after), 1) << "the action goes on";
    EXPECT_TRUE(log.Contains("Value 'a' in 'Set value' action part of action 'Run'"));
    EXPECT_TRUE(log.Contains("was not changed because it would be divided by 0"));
}

TEST_F(FlowPartTest, TheSecondOperandIsALinkedValueWhenSet)
{
    TQuistralenObject a = AddValue("a", 5);
    TQuistralenObject b = AddValue("b", 3);
    // The literal 1000 must be ignored once a second link is set: 5 + 3 gives 8, where the literal
    // would give 1005.
    Run({{eActionPartSetValue, 1, 1000, 0, a, b}});
    EXPECT_EQ(ValueOf(a), 8);
    // The same rule for a comparison: 8 equals the linked 8, but would not equal the literal 1000.
    EXPECT_TRUE(BlockRuns({eActionPartIfValue, 0, 1000, 0, a, AddValue("eight", 8)}));
}

TEST_F(FlowPartTest, SetValueWithoutTargetWarnsAndGoesOn)
{
    TLogCapture log;
    TQuistralenObject after = AddValue("after");
    // The action is built here and not through Run because the expected message contains its
    // object id.
    TQuistralenObject data = AddAction("Run", {Set(TQuistralenObject(), 3), Set(after, 1)});
    StartAction(data);
    Frame();
    EXPECT_EQ(ValueOf(after), 1);
    EXPECT_TRUE(log.Contains("Value '' in 'Set value' action part of action 'Run' (data id: " +
        std::to_string(data.GetKey().objectId) + ") cannot be set because it is empty"));
}

struct TCompareCase {
    int a;
    int op;
    int b;
    bool result;
};

class IfValueTest : public FlowPartTest, public ::testing::WithParamInterface<TCompareCase> {};

TEST_P(IfValueTest, ComparesByOperator)
{
    const TCompareCase& c = GetParam();
    EXPECT_EQ(BlockRuns(IfValue(AddValue("a", c.a), c.op, c.b)), c.result);
}

// The codes 0 to 5 mean equal, not equal, less or equal, less, greater or equal, and greater; code
// 7 lets the block run. The last case rules out comparing by a wrapped difference: INT_MIN -
// INT_MAX wraps to 1, which would look like "greater".
INSTANTIATE_TEST_SUITE_P(Operators, IfValueTest,
    ::testing::Values(TCompareCase {3, 0, 3, true}, TCompareCase {3, 0, 4, false}, TCompareCase {3, 1, 4, true},
        TCompareCase {3, 1, 3, false}, TCompareCase {3, 2, 3, true}, TCompareCase {4, 2, 3, false},
        TCompareCase {2, 3, 3, true}, TCompareCase {3, 3, 3, false}, TCompareCase {3, 4, 3, true},
        TCompareCase {2, 4, 3, false}, TCompareCase {4, 5, 3, true}, TCompareCase {3, 5, 3, false},
        TCompareCase {3, 7, 4, true}, TCompareCase {INT_MIN, 3, INT_MAX, true}));

// Returns the same number for each draw, so the value picked from a range can be worked out by
// hand.
class FixedRandom : public TRandomSource {
public:
    explicit FixedRandom(int value) : m_Value(value) {}
    int Next() override { return m_Value; }

private:
    int m_Value;
};

struct TRandomCase {
    int minimum;
    int maximum;
    int expected;
};

class RandomValueTest : public FlowPartTest, public ::testing::WithParamInterface<TRandomCase> {};

TEST_P(RandomValueTest, TakesTheRangeOrTheMinimumWhenItIsEmpty)
{
    const TRandomCase& c = GetParam();
    FixedRandom random(12345);
    // Declared after `random`, so it is destroyed first and the source outlives its use.
    TScopedRandomSource scoped(random);
    // 777 is not an expected result of any case, so a part that leaves the value alone fails the
    // test.
    TQuistralenObject a = AddValue("a", 777);
    Run({{eActionPartSetRandomValue, c.minimum, c.maximum, 0, a}});
    EXPECT_EQ(ValueOf(a), c.expected);
}

// The result is the minimum plus the draw modulo the size of the range. For 0 to 9 that is 12345 %
// 10 = 5; for -5 to 5 it is -5 + 12345 % 11 = -5 + 3 = -2. A maximum below the minimum yields the
// minimum. The full int range has 2^32 values, a size that does not fit into 32 bits, and the draw
// is then added unreduced.
INSTANTIATE_TEST_SUITE_P(Ranges, RandomValueTest,
    ::testing::Values(TRandomCase {5, 5, 5}, TRandomCase {0, 9, 5}, TRandomCase {-5, 5, -2},
        TRandomCase {10, 9, 10}, TRandomCase {10, 3, 10}, TRandomCase {INT_MAX, INT_MIN, INT_MAX},
        TRandomCase {INT_MIN, INT_MAX, INT_MIN + 12345}));

TEST_F(FlowPartTest, RandomValuesStayInTheirRange)
{
    // A fixed seed keeps the sequence the same from run to run, so the check that each face turns
    // up does not depend on luck.
    TLcgRandom random(42);
    TScopedRandomSource scoped(random);
    TQuistralenObject a = AddValue("a");
    TQuistralenObject data = AddAction("Dice", {{eActionPartSetRandomValue, 1, 6, 0, a}});
    // Indexed directly by the face 1 to 6; entry 0 stays unused.
    std::vector<int> seen(7, 0);
    for (int i = 0; i < 200; ++i) {
        StartAction(data);
        Frame();
        // These must be ASSERTs: a value outside 1 to 6 has to end the test before it is used as
        // an index into `seen`.
        ASSERT_GE(ValueOf(a), 1);
        ASSERT_LE(ValueOf(a), 6);
        ++seen[static_cast<size_t>(ValueOf(a))];
    }
    for (int face = 1; face <= 6; ++face)
        EXPECT_GT(seen[static_cast<size_t>(face)], 0) << face;
}

TEST_F(FlowPartTest, ConditionsAreSetAndTested)
{
    TQuistralenObject plain = AddCondition("plain", false);
    Run({{eActionPartSetCondition, 0, 0, 0, plain}});
    EXPECT_TRUE(plain.GetBool(kFieldConditionValue));
    // Mode 0 above sets the condition to true, mode 5 sets it to false.
    Run({{eActionPartSetCondition, 5, 0, 0, plain}});
    EXPECT_FALSE(plain.GetBool(kFieldConditionValue));

    TQuistralenObject combined = AddCondition("combined", false);
    // Clearing the plain flag turns this into a combined condition, whose own value the part must
    // leave alone.
    combined.SetBool(kFieldConditionPlain, false, eChangeAndNotify);
    Run({{eActionPartSetCondition, 0, 0, 0, combined}});
    EXPECT_FALSE(combined.GetBool(kFieldConditionValue)) << "a combined condition is not set";

    struct TCase {
        bool value;
        int mode;
        bool runs;
    };
    // Mode 0 runs the block when the condition is true, modes 1 and 3 when it is false.
    for (const TCase& c : {TCase {true, 0, true}, TCase {true, 1, false}, TCase {false, 0, false},
             TCase {false, 3, true}}) {
        plain.SetBool(kFieldConditionValue, c.value, eChangeAndNotify);
        EXPECT_EQ(BlockRuns({eActionPartIfCondition, c.mode, 0, 0, plain}), c.runs) << c.value << " " << c.mode;
    }
    EXPECT_TRUE(BlockRuns({eActionPartIfCondition, 0})) << "an empty condition is true";
    // The combined condition without links is true; negated by 195 it is false.
    combined.SetBool(kFieldConditionNegate, true, eChangeAndNotify);
    EXPECT_FALSE(BlockRuns({eActionPartIfCondition, 0, 0, 0, combined}));
}

TEST_F(FlowPartTest, IfCurrentCharacterAndCharacterOnScene)
{
    TQuistralenObject hero = game.CreateObject(eTableCharacters, game.GetGameObject(), kFieldGameCharacters);
    TQuistralenObject friendly = game.CreateObject(eTableCharacters, game.GetGameObject(), kFieldGameCharacters);
    TQuistralenObject cellar = game.CreateObject(eTableScenes, game.GetGameObject(), kFieldGameScenes);
    hero.SetLink(kFieldCharacterScene, scene, false);
    friendly.SetLink(kFieldCharacterScene, cellar, false);
    host.currentCharacter = hero;

    EXPECT_TRUE(BlockRuns({eActionPartIfCurrentCharacter, 0, 0, 0, hero}));
    EXPECT_FALSE(BlockRuns({eActionPartIfCurrentCharacter, 0, 0, 0, friendly}));
    EXPECT_FALSE(BlockRuns({eActionPartIfCurrentCharacter}));

    struct TCase {
        TQuistralenObject character;
        TQuistralenObject where;
        bool runs;
    };
    // An empty scene link gives the result for `scene`, so the hero matches and the friendly
    // character in the cellar does not. An empty character gives the same results as the hero, who
    // is the current character.
    for (const TCase& c : {TCase {hero, {}, true}, TCase {hero, cellar, false}, TCase {friendly, cellar, true},
             TCase {friendly, {}, false}, TCase {{}, {}, true}, TCase {scene, scene, true},
             TCase {{}, cellar, false}}) {
        EXPECT_EQ(BlockRuns({eActionPartIfCharacterOnScene, 0, 0, 0, c.character, c.where}), c.runs)
            << c.character.GetKey().objectId << " " << c.where.GetKey().objectId;
    }
}

TEST_F(FlowPartTest, IfLanguageAndIfCommand)
{
    TQuistralenObjectList languages;
    game.GetGameObject().GetLinks(kFieldGameLanguages, 0, languages);
    ASSERT_FALSE(languages.empty());
    TQuistralenObject language = languages.Front();
    TTText::SetCurrentLanguage(language);
    EXPECT_TRUE(BlockRuns({eActionPartIfLanguage, 0, 0, 0, language}));
    TQuistralenObject other = game.CreateObject(eTableLanguages, game.GetGameObject(), kFieldGameLanguages);
    // If both ids were equal, the expectation that the other language does not match would be
    // meaningless.
    ASSERT_NE(other.GetKey().objectId, language.GetKey().objectId);
    EXPECT_FALSE(BlockRuns({eActionPartIfLanguage, 0, 0, 0, other}));
    EXPECT_FALSE(BlockRuns({eActionPartIfLanguage}));
    TTText::SetCurrentLanguage(other);
    EXPECT_TRUE(BlockRuns({eActionPartIfLanguage, 0, 0, 0, other}));

    TQuistralenObject interface = game.CreateObject(eTableInterfaces, game.GetGameObject(), kFieldGameInterfaces);
    TQuistralenObject look = game.CreateObject(eTableButtons, interface, kFieldInterfaceButtons);
    game.GetGameObject().SetLink(kFieldGameSelectedCommand, look, false);
    EXPECT_TRUE(BlockRuns({eActionPartIfCommand, 0, 0, 0, look}));
    // While a command is selected the empty link does not match; it does so only after the link is
    // cleared below.
    EXPECT_FALSE(BlockRuns({eActionPartIfCommand}));
    game.GetGameObject().ClearLink(kFieldGameSelectedCommand, false);
    EXPECT_TRUE(BlockRuns({eActionPartIfCommand})) << "no command equals the empty link";
}

TEST_F(FlowPartTest, IfObjectUnderTheCursorByMode)
{
    TQuistralenObject thing = game.CreateObject(eTableObjects, scene, kFieldSceneObjects);
    TQuistralenObject item = game.CreateObject(eTableObjects, scene, kFieldSceneObjects);
    item.SetBool(kFieldObjectIsItem, true, eChangeAndNotify);
    TQuistralenObject character = game.CreateObject(eTableCharacters, game.GetGameObject(), kFieldGameCharacters);
    struct TCase {
        TQuistralenObject under;
        int mode;
        bool runs;
    };
    const TQuistralenObject none;
    // Mode 0 asks for anything under the cursor, 1 for nothing, 2 for an object that is not an
    // item, 3 for an item and 4 for a character. With mode 9 the block runs even though nothing is
    // there.
    for (const TCase& c : {TCase {none, 0, false}, TCase {thing, 0, true}, TCase {none, 1, true},
             TCase {item, 1, false}, TCase {thing, 2, true}, TCase {item, 2, false}, TCase {character, 2, false},
             TCase {item, 3, true}, TCase {thing, 3, false}, TCase {character, 4, true}, TCase {thing, 4, false},
             TCase {none, 4, false}, TCase {none, 9, true}}) {
        host.objectUnderCursor = c.under;
        EXPECT_EQ(BlockRuns({eActionPartIfCurrentObject, c.mode}), c.runs)
            << c.under.GetKey().tableId << " mode " << c.mode;
    }
}

TEST_F(FlowPartTest, IfSavegameExistsBySlotMode)
{
    struct TCase {
        std::vector<int> existing;
        int mode;
        int slot;
        bool runs;
    };
    // Modes 0, 1 and 2 look for the fixed slots -1, -2 and -3 and take no notice of the slot
    // number. Mode 3 looks for the given slot, so 7 is found and 8 is not. Mode 4 runs the block
    // even without any savegame.
    for (const TCase& c : {TCase {{-1}, 0, 0, true}, TCase {{}, 0, 0, false}, TCase {{-2}, 1, 0, true},
             TCase {{-1}, 1, 0, false}, TCase {{-3}, 2, 0, true}, TCase {{7}, 3, 7, true}, TCase {{7}, 3, 8, false},
             TCase {{}, 4, 0, true}}) {
        host.existingSlots = c.existing;
        EXPECT_EQ(BlockRuns({eActionPartIfSavegameExists, c.mode, c.slot}), c.runs) << "mode " << c.mode;
    }
}

} // namespace

TEST_F(FlowPartTest, TheCommandIsSetAndClearedWithNotification)
{
    TQuistralenObject interface = game.CreateObject(eTableInterfaces, game.GetGameObject(), kFieldGameInterfaces);
    TQuistralenObject walk = AddInterfaceButton(interface, "Walk", 3);
    TQuistralenObject root = game.GetGameObject();
    int notified = 0;
    // Counts only changes of the selected command, because the listener on the root object may be
    // told of other fields too.
    struct TCounter : TEventHandlerInterface {
        int* count;
        void OnFieldChanged(int, int fieldId, TQuistralenObject*) override
        {
            if (fieldId == kFieldGameSelectedCommand)
                ++*count;
        }
    } counter;
    // Must be set before the listener is registered, since the callback writes through this
    // pointer.
    counter.count = &notified;
    root.AddFieldListener(&counter, kFieldChangedEvent);
    Run({{eActionPartSetCommand, 0, 0, 0, walk}});
    EXPECT_EQ(root.GetLink(kFieldGameSelectedCommand), walk);
    Run({{eActionPartSetCommand}});
    EXPECT_TRUE(root.GetLink(kFieldGameSelectedCommand).IsInvalid());
    // The counter is a local object, so it is unregistered before it goes out of scope.
    root.RemoveFieldListener(&counter);
    EXPECT_EQ(notified, 2) << "the cursor follows the command through the notification";
}
