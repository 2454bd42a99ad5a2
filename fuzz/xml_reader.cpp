// Reads arbitrary bytes as a project and as a savegame over it, writes what was read,
// and takes the objects apart: nothing may crash, hang or leak.

#include <cstddef>
#include <cstdint>

#include "data/XmlFileReader.h"
#include "data/XmlWriter.h"
#include "platform/Log.h"

// The small schema of the object model's tests.
#include "../tests/data/TestSchema.cpp"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogToStderr(false);
    testschema::EnsureXMLNames();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace testschema;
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
