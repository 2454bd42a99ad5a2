#pragma once
// The writing interface the save pass writes projects and savegames through.

#include <string>

#include "data/FieldValue.h"
#include "data/ProjectFile.h"
#include "data/ProjectFileValue.h"

class TProjectFileWriter : public TProjectFile {
public:
    // Finishes the document; false when a final step (compression, enciphering) fails.
    virtual bool Close() = 0;
    virtual void BeginElement(int id) = 0;
    // An element that has children: BeginElement, then EndAttributes with children.
    virtual void BeginListElement(int id) = 0;
    virtual void WriteAttribute(int id, const TProjectFileValue& value) = 0;
    virtual void EndAttributes(bool hasChildren) = 0;
    virtual void EndElement(int id) = 0;
    // The number of children that follow; a hint the text form does not need.
    virtual void SetChildCount(int count) = 0;
    virtual void WriteStringList(int id, const TStringList& list) = 0;
    virtual void WriteFloatList(int id, const TFloatList& list) = 0;
    virtual void WriteIntList(int id, const TIntList& list) = 0;
    virtual void WritePointList(int id, const TPointList& list) = 0;
    virtual void WritePathList(int id, const TPathList& list) = 0;
    virtual void WriteSpriteList(int id, const TSpriteList& list) = 0;
    virtual void WriteRectList(int id, const TRectList& list) = 0;
    virtual void WriteSprite(int id, const TSprite& sprite) = 0;
    virtual void WriteRect(int id, const TRect& rect) = 0;
    virtual void WritePoint(int id, const TPoint& point) = 0;
    virtual void WritePathAttribute(int id, const TFileName& path) = 0;
    virtual void BeginElementNamed(const std::string& name) = 0;
};
