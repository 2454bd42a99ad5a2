// The generated project the load benchmarks use survives being written, loaded from
// its file and written again, byte for byte: in the order the player reads (its
// start-up turns the load-and-save switch on, as the benchmarks do) and in the other.

#include <gtest/gtest.h>

#include <string>

#include "data/Quistralen.h"
#include "data/XmlWriter.h"
#include "GeneratedProject.h"
#include "FilesTestUtil.h"

namespace {

struct TSwitchRestored {
    ~TSwitchRestored() { TQuistralen::SetLoadSaveSwitch(false); }
};

} // namespace

TEST(GeneratedProject, WrittenLoadedAndWrittenAgainIsByteIdentical)
{
    TSwitchRestored restored;
    for (bool switchOn : {false, true}) {
        SCOPED_TRACE(switchOn ? "load-and-save switch on" : "load-and-save switch off");
        TQuistralen::SetLoadSaveSwitch(switchOn);
        TTempFolder folder;
        TQuistralenGame game;
        FillGeneratedProject(game, 3);
        std::string path = folder / "generated.qmd";
        ASSERT_TRUE(game.SaveProjectFile(TFileName(path)));
        TBytes written = ReadBytes(path);
        ASSERT_GT(written.size(), 100000u);

        TQuistralenGame loaded;
        ASSERT_TRUE(loaded.LoadProjectFile(TFileName(path)));
        EXPECT_EQ(loaded.GetTableSize(eTableObjects), 3 * 80);
        TXMLWriter again;
        ASSERT_TRUE(loaded.Save(false, again));
        EXPECT_TRUE(std::string(written.begin(), written.end()) == again.GetText())
            << "the second writing differs from the first";
    }
}
