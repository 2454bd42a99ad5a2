#pragma once
// The file of a project or savegame: a TFile that knows the data versions it is
// read or written with, so field declarations can ask whether they belong to it.

#include "data/File.h"

class TQmdFile : public TFile {
public:
    TQmdFile() = default;
    ~TQmdFile() override = default;

    void SetVersions(int readVersion, int writeVersion)
    {
        m_ReadVersion = readVersion;
        m_WriteVersion = writeVersion;
    }
    int GetReadVersion() const { return m_ReadVersion; }
    int GetWriteVersion() const { return m_WriteVersion; }
    // A writer that builds its text in memory never opens a file for writing; it
    // says so here so that versions are checked against the write version.
    void SetWriting(bool writing) { m_Writing = writing; }
    bool IsWriting() const { return m_Writing || GetMode() == 2; }
    // The write version while writing, else the read version, within [first, last);
    // last -1 means open-ended.
    bool IsVersionInRange(int first, int last) const
    {
        int v = IsWriting() ? m_WriteVersion : m_ReadVersion;
        return v >= first && (v < last || last == -1);
    }

    void SetSavegame(bool savegame) { m_Savegame = savegame; }
    bool IsSavegame() const { return m_Savegame; }

private:
    int m_ReadVersion = -1;
    int m_WriteVersion = -1;
    bool m_Savegame = false;
    bool m_Writing = false;
};
