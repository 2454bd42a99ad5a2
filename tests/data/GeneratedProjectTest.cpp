// The generated project the load benchmarks use survives being written, loaded from
// its file and written again, byte for byte.

#include <gtest/gtest.h>

#include <string>

#include "data/XmlWriter.h"
#include "GeneratedProject.h"
#include "FilesTestUtil.h"

TEST(GeneratedProject, WrittenLoadedAndWrittenAgainIsByteIdentical)
{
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
