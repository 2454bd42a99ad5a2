#pragma once
// The project writer: builds the XML text of a project or savegame in memory. One
// element per line, indented by one tab per level, every line ending in CR LF;
// elements without children are closed in their start tag.

#include <string>

#include "data/ProjectFileWriter.h"

class TXMLWriter : public TQmdFileProjectFile<TProjectFileWriter> {
public:
    TXMLWriter();

    bool Close() override { return true; }
    void BeginElement(int id) override;
    void BeginListElement(int id) override;
    void WriteAttribute(int id, const TProjectFileValue& value) override;
    void EndAttributes(bool hasChildren) override;
    void EndElement(int id) override;
    void SetChildCount(int) override {}
    void WriteStringList(int id, const TStringList& list) override;
    void WriteFloatList(int id, const TFloatList& list) override;
    void WriteIntList(int id, const TIntList& list) override;
    void WritePointList(int id, const TPointList& list) override;
    void WritePathList(int id, const TPathList& list) override;
    void WriteSpriteList(int id, const TSpriteList& list) override;
    void WriteRectList(int id, const TRectList& list) override;
    void WriteSprite(int id, const TSprite& sprite) override;
    void WriteRect(int id, const TRect& rect) override;
    void WritePoint(int id, const TPoint& point) override;
    void WritePathAttribute(int id, const TFileName& path) override;
    void BeginElementNamed(const std::string& name) override;

    // The document text so far (UTF-8).
    const std::string& GetText() const { return m_Buffer; }

protected:
    std::string m_Buffer;

private:
    void Indent();
    // One element without children holding one attribute.
    void WriteValueElement(int elementId, int attributeId, const TProjectFileValue& value);

    int m_Depth = 0;
};
