#pragma once
// The writer the savegame code creates: the XML text in memory, handed over as a byte
// buffer, compressed and enciphered as the writer's file flags ask once it is closed.

#include "data/MemoryBuffer.h"
#include "data/XmlWriter.h"

class TBufferedProjectFileWriter {
public:
    virtual ~TBufferedProjectFileWriter() = default;
    virtual TMemoryBuffer& GetBuffer() = 0;
    virtual const TFileName& GetBufferFileName() const = 0;
};

class TXMLStringWriter : public TXMLWriter, public TBufferedProjectFileWriter {
public:
    // Moves the text into the buffer, then compresses (eEntryCompressed) and
    // enciphers (eEntryEnciphered, with the password); false when a step fails.
    bool Close() override;
    // The closed document; the plain text when Close has not run.
    TMemoryBuffer& GetBuffer() override;
    const TFileName& GetBufferFileName() const override { return GetFileName(); }

private:
    bool FillBuffer();

    TMemoryBuffer m_Output;
    bool m_Filled = false;
    bool m_Closed = false;
};
