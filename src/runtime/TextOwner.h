#pragma once
// What shows a displayed text with itself (a managed object draws its current text):
// told when the text ends or goes, so neither side keeps a pointer to the other.

class TGText;

class TTextOwner {
public:
    virtual ~TTextOwner() = default;
    virtual void RemoveText(TGText* text) = 0;
};
