// Reads arbitrary bytes as a project and as a savegame over it, writes what was read,
// and takes the objects apart: nothing may crash, hang or leak. The reader that walks
// the bytes and pugixml's tree must open or refuse the bytes alike and walk them step
// by step alike, and so must the reader that checks the bytes along with its walk.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/XmlFileReader.h"
#include "data/XmlPullCursor.h"
#include "data/XmlTreeCursor.h"
#include "data/XmlWriter.h"
#include "platform/Log.h"

// The small schema of the object model's tests.
#include "../tests/data/TestSchema.cpp"
#include "../tests/data/XmlWalk.h"

namespace {

void Differ(const char* what)
{
    std::fprintf(stderr, "the two readers differ: %s\n", what);
    std::abort();
}

void CompareReaders(const uint8_t* data, size_t size)
{
    TXMLPullCursor pull;
    TXMLPullCursor::TOpenResult result = pull.Open(data, size);
    // Checked along with a walk steered by the bytes, the same document gets the same
    // answer in the end, and a document checked first walks the same way.
    TXMLPullCursor lazy;
    TXMLPullCursor::TOpenResult lazyResult = lazy.Open(data, size, TXMLPullCursor::eCheckWhileReading);
    if (lazyResult == TXMLPullCursor::eOpened) {
        std::string walk = xmlwalk::WalkByScript(lazy, data, size);
        if (result == TXMLPullCursor::eOpened && walk != xmlwalk::WalkByScript(pull, data, size))
            Differ("a walk checked along with the reading");
        pull.Rewind();
        lazyResult = lazy.CheckRest();
    }
    if (lazyResult != result)
        Differ("checking along with the reading answers otherwise");
    if (result == TXMLPullCursor::eTreeNeeded)
        return;
    std::string error;
    TXMLTreeCursor tree;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bool treeOpen = tree.Open(bytes.data(), bytes.size(), true, error);
    if ((result == TXMLPullCursor::eOpened) != treeOpen)
        Differ("one opens what the other refuses");
    if (!treeOpen)
        return;
    constexpr size_t kSteps = 20000;
    if (xmlwalk::WalkAll(pull, kSteps) != xmlwalk::WalkAll(tree, kSteps))
        Differ("a walk over every element");
    pull.Rewind();
    tree.Rewind();
    if (xmlwalk::WalkByScript(pull, data, size) != xmlwalk::WalkByScript(tree, data, size))
        Differ("a walk steered by the bytes");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogToStderr(false);
    testschema::EnsureXMLNames();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace testschema;
    CompareReaders(data, size);
    TQuistralen::SetLoadSaveSwitch((size & 2) != 0);
    TTestProject project;
    TXMLFileReader reader;
    if (!reader.OpenFromBuffer(data, size))
        return 0;
    project.LoadFromReader(reader, nullptr, false);
    if (size & 1)
        project.LoadFromReader(reader, nullptr, true);
    TXMLWriter writer;
    project.Save((size & 4) != 0, writer);

    TQuistralenObjectList scenes;
    project.GetObjects(kScenes, scenes, true);
    if (!scenes.empty()) {
        TQuistralenObject copy;
        project.DuplicateObject(copy, scenes[0], project.GetGameObject(), kGameScenes, true);
    }
    for (int table = 0; table < kTableCount; ++table) {
        TQuistralenObjectList objects;
        project.GetObjects(table, objects, false);
        for (const TQuistralenObject& object : objects) {
            object.GetName();
            object.GetQualifiedName(3);
            project.RemoveObject(object);
        }
    }
    return 0;
}
