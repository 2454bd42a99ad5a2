/*
 * Moves finished XML text into the output buffer once, then packs it there. Two flags make
 * repeated calls harmless: a filled buffer is not copied over again, so GetBuffer after a
 * successful Close still returns the packed bytes.
 */
#include "data/XmlStringWriter.h"

#include "platform/Log.h"

bool TXMLStringWriter::FillBuffer()
{
    if (m_Filled)
        return true;
    if (m_Buffer.size() > static_cast<size_t>(INT32_MAX)) {
        LogError("TXMLStringWriter: the document is too large (%zu bytes)", m_Buffer.size());
        return false;
    }
    if (!m_Output.Clear(static_cast<int>(m_Buffer.size())) ||
        !m_Output.Append(m_Buffer.data(), static_cast<int>(m_Buffer.size())))
        return false;
    m_Filled = true;
    return true;
}

bool TXMLStringWriter::Close()
{
    if (m_Closed)
        return true;
    if (!FillBuffer())
        return false;
    // Compression runs before enciphering, as enciphered bytes would barely shrink; a flag that is
    // not set skips its step.
    bool packed = (!IsCompressed() || m_Output.Compress()) && (!IsEnciphered() || m_Output.Xor(GetPassword()));
    if (!packed) {
        // A retry starts again from the plain text, never from a half-packed buffer.
        m_Filled = false;
        return false;
    }
    m_Closed = true;
    return true;
}

TMemoryBuffer& TXMLStringWriter::GetBuffer()
{
    FillBuffer();
    return m_Output;
}
