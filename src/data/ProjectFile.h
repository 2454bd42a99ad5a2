#pragma once
// What the data model asks of any project reader or writer beyond reading and
// writing: is it a savegame, and which data versions does it read or write.

#include "data/QmdFile.h"

class TProjectFile {
public:
    virtual ~TProjectFile() = default;

    virtual void SetSavegame(bool savegame) = 0;
    virtual bool IsSavegame() const = 0;
    virtual void SetVersions(int readVersion, int writeVersion) = 0;
    // The version of the file (the write version for writers, the read version for
    // readers) lies in [first, last), -1 as an open last.
    virtual bool IsVersionInRange(int first, int last) const = 0;
};

// A reader or writer interface answered by the project file it reads or writes.
template <typename Interface>
class TQmdFileProjectFile : public Interface, public TQmdFile {
public:
    void SetSavegame(bool savegame) override { TQmdFile::SetSavegame(savegame); }
    bool IsSavegame() const override { return TQmdFile::IsSavegame(); }
    void SetVersions(int readVersion, int writeVersion) override
    {
        TQmdFile::SetVersions(readVersion, writeVersion);
    }
    bool IsVersionInRange(int first, int last) const override { return TQmdFile::IsVersionInRange(first, last); }
};
