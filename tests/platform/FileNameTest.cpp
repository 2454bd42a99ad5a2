/*
 * Pins down how TFileName splits, edits and compares paths, and how NormalizePath and
 * FindFileNoCase treat them. The first three tests need no files, while the last builds a small
 * folder tree on disk, because the lookup has to return the spelling that the file system holds.
 * The splitting and lookup tests also feed in backslashes, which come back as forward slashes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/FileName.h"

// The extension starts after the last dot, so archive.tar.gz gives archive.tar and gz, but a dot
// that leads the name starts none.
TEST(FileName, SplitsFolderNameAndExtension)
{
    struct Case {
        const char* input;
        const char* path;
        const char* name;
        const char* ext;
        const char* full;
    } cases[] = {
        {"games/demo/demo.qmd", "games/demo", "demo", "qmd", "games/demo/demo.qmd"},
        {"Pictures\\Scene 1\\bg.PNG", "Pictures/Scene 1", "bg", "PNG", "Pictures/Scene 1/bg.PNG"},
        {"/abs/archive.tar.gz", "/abs", "archive.tar", "gz", "/abs/archive.tar.gz"},
        {"noext", "", "noext", "", "noext"},
        {"dir/.hidden", "dir", ".hidden", "", "dir/.hidden"},
        {"/root.txt", "/", "root", "txt", "/root.txt"},
        {"dir/", "dir", "", "", "dir/"},
    };
    for (const Case& c : cases) {
        TFileName f(c.input);
        EXPECT_EQ(f.GetPath(), c.path) << c.input;
        EXPECT_EQ(f.GetName(), c.name) << c.input;
        EXPECT_EQ(f.GetExt(), c.ext) << c.input;
        EXPECT_EQ(f.GetFullPath(), c.full) << c.input;
    }
}

TEST(FileName, ReplacesExtensionAndNormalises)
{
    TFileName f("data/game.qul");
    f.SetExt("002");
    EXPECT_EQ(f.GetFullPath(), "data/game.002");
    f.ClearExt();
    EXPECT_EQ(f.GetFullName(), "game");
    // The dot and the empty part vanish, c/.. cancels out and the trailing slash goes. In the next
    // two lines a .. at the root is dropped, while one leading a relative path has to stay.
    EXPECT_EQ(NormalizePath("a/./b//c/../d/"), "a/b/d");
    EXPECT_EQ(NormalizePath("/../x"), "/x");
    EXPECT_EQ(NormalizePath("../x"), "../x");
    TFileName rel("sub/../file.png");
    rel.MakeAbsolute("/base");
    EXPECT_EQ(rel.GetFullPath(), "/base/file.png");
}

TEST(FileName, SameAsComparesNormalisedPathsWithoutCase)
{
    EXPECT_TRUE(TFileName("Pictures/BG.png").SameAs(TFileName("./pictures/x/../bg.PNG")));
    // A relative name is taken from the current folder before comparing.
    EXPECT_TRUE(TFileName(CurrentFolder() + "/a.png").SameAs(TFileName("A.PNG")));
    EXPECT_FALSE(TFileName("a.png").SameAs(TFileName("b.png")));
}

TEST(FileName, FindsGameFilesWithoutRegardToCase)
{
    namespace fs = std::filesystem;
    fs::path root = fs::path(::testing::TempDir()) / "qz_nocase";
    // Clears what an interrupted earlier run may have left.
    fs::remove_all(root);
    fs::create_directories(root / "Pictures" / "Scenes");
    std::ofstream(root / "Pictures" / "Scenes" / "Background.PNG") << "x";
    std::string base = root.string();
    EXPECT_EQ(FindFileNoCase(base + "/Pictures/Scenes/Background.PNG"), base + "/Pictures/Scenes/Background.PNG");
    EXPECT_EQ(FindFileNoCase(base + "/pictures/SCENES/background.png"), base + "/Pictures/Scenes/Background.PNG");
    EXPECT_EQ(FindFileNoCase(base + "\\PICTURES\\scenes\\BACKGROUND.png"), base + "/Pictures/Scenes/Background.PNG");
    EXPECT_EQ(FindFileNoCase(base + "/pictures/missing.png"), "");
    EXPECT_EQ(FindFileNoCase(""), "");
    fs::remove_all(root);
}
