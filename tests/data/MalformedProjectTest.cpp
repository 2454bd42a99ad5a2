#include <gtest/gtest.h>

#include <functional>

#include "ProjectFixture.h"
#include "platform/Log.h"

using namespace testschema;

namespace {

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

void Remove(std::string& text, const std::string& from)
{
    Replace(text, from, "");
}

const std::string kHallItems = "\t\t\t<T203>\r\n\t\t\t\t<T15 T21=\"T\" T13=\"0\" T19=\"2\" T36=\"F\"/>\r\n";
const std::string kCellarItems = "\t\t\t<T203>\r\n\t\t\t\t<T15 T21=\"T\" T13=\"1\" T19=\"2\" T36=\"F\"/>\r\n";

struct TCase {
    const char* name;
    std::function<void(std::string&)> edit;
    bool loads;
    const char* logged; // a fragment of the logged reason
};

} // namespace

TEST(MalformedProject, EachFailsOrRecoversWithALoggedReason)
{
    const std::string golden = ReadTextFile(GoldenPath("fixture.qmd"));
    ASSERT_FALSE(golden.empty());
    const TCase cases[] = {
        {"not XML", [](std::string& t) { t = "this is not <xml"; }, false, "not well-formed XML"},
        {"empty file", [](std::string& t) { t.clear(); }, false, "not well-formed XML"},
        {"truncated", [](std::string& t) { t.resize(t.size() / 2); }, false, "not well-formed XML"},
        {"wrong root",
            [](std::string& t) {
                Replace(t, "<T100 ", "<T99 ");
                Replace(t, "</T100>", "</T99>");
            },
            false, "root element is not T100"},
        {"empty root", [](std::string& t) { t = "<?xml version=\"1.0\"?>\r\n<T100 T17=\"151\"/>"; }, false,
            "the game object could not be read"},
        {"missing field element", [](std::string& t) { Remove(t, "\t\t\t<T204 T3=\"0\" T4=\"0\" T5=\"479\" T6=\"639\"/>\r\n"); },
            false, "Problem reading from field T204"},
        {"missing table",
            [](std::string& t) {
                size_t from = t.find("\t<T241");
                size_t to = t.find("</T241>\r\n") + 9;
                t.erase(from, to - from);
            },
            false, "Problem reading from table 2 T241"},
        {"ids out of order",
            [](std::string& t) {
                size_t hall = t.find("\t\t<T202 T12=\"Hall\"");
                size_t cellar = t.find("\t\t<T202 T12=\"Cellar\"");
                size_t end = t.find("\t</T201>");
                std::string hallText = t.substr(hall, cellar - hall);
                std::string cellarText = t.substr(cellar, end - cellar);
                t.replace(hall, end - hall, cellarText + hallText);
            },
            true, "not in ascending order"},
        {"id used twice", [](std::string& t) { Replace(t, "T12=\"Cellar\" T13=\"1\"", "T12=\"Cellar\" T13=\"0\""); },
            false, "object id 0 is used twice"},
        {"object without id", [](std::string& t) { Replace(t, "T12=\"Cellar\" T13=\"1\"", "T12=\"Cellar\""); }, true,
            "get new ones"},
        {"owned twice",
            [](std::string& t) {
                Replace(t, kHallItems, kHallItems + "\t\t\t\t<T15 T21=\"T\" T13=\"1\" T19=\"2\" T36=\"F\"/>\r\n");
            },
            false, "is owned more than once"},
        {"owning cycle",
            [](std::string& t) {
                Remove(t, "\t\t\t<T15 T21=\"T\" T13=\"0\" T19=\"0\" T36=\"F\"/>\r\n");
                Remove(t, "\t\t\t<T15 T21=\"T\" T13=\"1\" T19=\"0\" T36=\"F\"/>\r\n");
                Replace(t, kHallItems, kHallItems + "\t\t\t\t<T15 T21=\"T\" T13=\"1\" T19=\"0\" T36=\"F\"/>\r\n");
                Replace(t, kCellarItems, kCellarItems + "\t\t\t\t<T15 T21=\"T\" T13=\"0\" T19=\"0\" T36=\"F\"/>\r\n");
            },
            false, "owns itself through its children"},
        {"owning itself",
            [](std::string& t) {
                Remove(t, "\t\t\t<T15 T21=\"T\" T13=\"1\" T19=\"0\" T36=\"F\"/>\r\n");
                Replace(t, kCellarItems, kCellarItems + "\t\t\t\t<T15 T21=\"T\" T13=\"1\" T19=\"0\" T36=\"F\"/>\r\n");
            },
            false, "owns itself through its children"},
        {"owning a missing object",
            [](std::string& t) {
                Replace(t, kHallItems, kHallItems + "\t\t\t\t<T15 T21=\"T\" T13=\"9\" T19=\"2\" T36=\"F\"/>\r\n");
            },
            true, "owns the missing object 9 of table 2"},
        {"garbage numbers", [](std::string& t) { Replace(t, "T125=\"70\"", "T125=\"seventy\""); }, true, nullptr},
        {"link into no table", [](std::string& t) { Replace(t, "<T223 T21=\"F\" T13=\"0\" T19=\"0\"", "<T223 T21=\"F\" T13=\"0\" T19=\"99\""); },
            true, nullptr},
        {"comments and text between elements",
            [](std::string& t) { Replace(t, "\t<T201 ", "<!-- note -->text<![CDATA[x]]>\t<T201 "); }, true, nullptr},
        {"negative next id", [](std::string& t) { Replace(t, "<T201 T18=\"2\"", "<T201 T18=\"-5\""); }, true, nullptr},
    };

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = golden;
        c.edit(text);
        TTestProject project;
        TLogCapture capture;
        bool loaded = ReadProject(project, text);
        EXPECT_EQ(loaded, c.loads);
        if (c.logged) {
            EXPECT_TRUE(capture.Contains(c.logged));
        }
        // Whatever was read can be used, written, taken apart and destroyed.
        TQuistralenObjectList scenes;
        project.GetObjects(kScenes, scenes, false);
        for (const TQuistralenObject& scene : scenes) {
            TQuistralenObject found;
            EXPECT_TRUE(project.GetObject(scene.GetKey(), found, false));
            EXPECT_EQ(found, scene);
        }
        WriteProject(project);
        for (const TQuistralenObject& scene : scenes)
            project.RemoveObject(scene);
        EXPECT_EQ(project.GetTableSize(kScenes), 0);
        TQuistralenObject created = project.AddScene("New");
        EXPECT_TRUE(created.IsValid());
        if (!scenes.empty()) {
            EXPECT_GE(created.GetKey().objectId, 2); // ids are never reused
        }
    }
}

TEST(MalformedProject, ValuesOfTheRecoveredCasesAreSound)
{
    const std::string golden = ReadTextFile(GoldenPath("fixture.qmd"));
    std::string text = golden;
    Replace(text, "T125=\"70\"", "T125=\"seventy\"");
    Replace(text, "T207=\"T\"", "T207=\"yes\"");
    Replace(text, kHallItems, kHallItems + "\t\t\t\t<T15 T21=\"T\" T13=\"9\" T19=\"2\" T36=\"F\"/>\r\n");
    TTestProject project;
    TLogCapture capture;
    ASSERT_TRUE(ReadProject(project, text));
    EXPECT_EQ(project.GetGameObject().GetInt(kGameVolume), 0);
    TQuistralenObject hall;
    ASSERT_TRUE(project.GetObjectByName("Hall", kScenes, hall));
    EXPECT_FALSE(hall.GetBool(kSceneVisited));
    EXPECT_EQ(hall.GetListSize(kSceneItems), 1); // the link to the missing item is gone
}

// A chain of scenes, each owned by the scene after it (an owner that comes after its
// child in the file), the last owned by the game: long chains (more such links than
// the load follows one by one) and short ones get the same parents, and closing the
// chain into a circle refuses the load as any other circle.
TEST(MalformedProject, ChainsOfOwnersAfterTheirChildrenLoadAndTheirCirclesAreRefused)
{
    const std::string golden = ReadTextFile(GoldenPath("fixture.qmd"));
    ASSERT_FALSE(golden.empty());
    const size_t cellar = golden.find("\t\t<T202 T12=\"Cellar\"");
    const size_t cellarEnd = golden.find("\t\t</T202>\r\n", cellar) + 11;
    const std::string templateScene = golden.substr(cellar, cellarEnd - cellar);
    auto ownerLink = [](int id) {
        return "\t\t\t\t<T15 T21=\"T\" T13=\"" + std::to_string(id) + "\" T19=\"0\" T36=\"F\"/>\r\n";
    };
    struct TChain {
        int count;
        bool closed;
    };
    for (const TChain chain :
        {TChain{3, false}, TChain{10, false}, TChain{5000, false}, TChain{3, true}, TChain{5000, true}}) {
        SCOPED_TRACE(std::to_string(chain.count) + (chain.closed ? " closed" : " open"));
        std::string text = golden;
        // The game owns the last scene only (or none, when the first closes the chain).
        Replace(text, "\t\t\t<T15 T21=\"T\" T13=\"0\" T19=\"0\" T36=\"F\"/>\r\n", "");
        Replace(text, "\t\t\t<T15 T21=\"T\" T13=\"1\" T19=\"0\" T36=\"F\"/>\r\n",
            chain.closed ? "" : ownerLink(chain.count - 1).substr(1));
        std::string scenes;
        for (int id = 0; id < chain.count; ++id) {
            std::string scene = templateScene;
            Replace(scene, "T12=\"Cellar\" T13=\"1\" T14=\"1\"",
                "T12=\"S" + std::to_string(id) + "\" T13=\"" + std::to_string(id) + "\" T14=\"0\"");
            std::string owned;
            if (id > 0)
                owned = ownerLink(id - 1);
            else if (chain.closed)
                owned = ownerLink(chain.count - 1);
            Replace(scene, "\t\t\t<T203>\r\n\t\t\t\t<T15 T21=\"T\" T13=\"1\" T19=\"2\" T36=\"F\"/>\r\n",
                "\t\t\t<T203>\r\n" + owned);
            scenes += scene;
        }
        const size_t first = text.find("\t\t<T202 T12=\"Hall\"");
        const size_t end = text.find("\t</T201>");
        text.replace(first, end - first, scenes);
        Replace(text, "<T201 T18=\"2\"", "<T201 T18=\"" + std::to_string(chain.count) + "\"");

        TTestProject project;
        TLogCapture capture;
        EXPECT_EQ(ReadProject(project, text), !chain.closed);
        ASSERT_EQ(project.GetTableSize(kScenes), chain.count);
        if (chain.closed) {
            EXPECT_TRUE(capture.Contains("owns itself through its children"));
            continue;
        }
        EXPECT_FALSE(capture.Contains("owns itself"));
        EXPECT_FALSE(capture.Contains("owned more than once"));
        for (int id : {0, chain.count / 2, chain.count - 2}) {
            TQuistralenObject scene;
            ASSERT_TRUE(project.GetObject(TObjectKey(id, kScenes), scene, false));
            EXPECT_EQ(scene.GetParent().GetKey(), TObjectKey(id + 1, kScenes));
            EXPECT_EQ(scene.GetParentField(), kSceneItems);
        }
        TQuistralenObject last;
        ASSERT_TRUE(project.GetObject(TObjectKey(chain.count - 1, kScenes), last, false));
        EXPECT_EQ(last.GetParent().GetKey(), project.GetGameObject().GetKey());
    }
}
