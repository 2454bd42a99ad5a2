#pragma once
// What the data model asks of any project reader or writer beyond reading and
// writing: is it a savegame, and which data versions does it read or write.
// Virtual so that a reader or writer built on a file class can answer from there.

class TProjectFile {
public:
    explicit TProjectFile(bool writing) : m_Writing(writing) {}
    virtual ~TProjectFile() = default;

    virtual void SetSavegame(bool savegame) { m_Savegame = savegame; }
    virtual bool IsSavegame() const { return m_Savegame; }
    virtual void SetVersions(int readVersion, int writeVersion)
    {
        m_ReadVersion = readVersion;
        m_WriteVersion = writeVersion;
    }
    virtual int GetReadVersion() const { return m_ReadVersion; }
    virtual int GetWriteVersion() const { return m_WriteVersion; }
    // The version of the file (the write version for writers, the read version for
    // readers) lies in [first, last), -1 as an open last.
    bool IsVersionInRange(int first, int last) const
    {
        int version = m_Writing ? GetWriteVersion() : GetReadVersion();
        return version >= first && (version < last || last == -1);
    }

private:
    bool m_Writing;
    bool m_Savegame = false;
    int m_ReadVersion = -1;
    int m_WriteVersion = -1;
};
