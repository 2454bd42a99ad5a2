#pragma once
// One running model animation. It forwards to its model while the model lives; once
// the model is gone it keeps harmless answers.

#include <string>

#include "data/Geometry.h"

class TModel;
class TPictureIO;

class TModelInstance {
public:
    TModelInstance(TModel* model, const std::string& path, int index, const std::string& name, double duration,
        double framesPerSecond, TPictureIO* picture, int texture);

    void SetRotation(int angle);
    // The picture is shown `drawnSize` pixels across (its full size at 100 percent).
    void Render(int milliseconds, int drawnSize);
    void ApplyAnimation();
    bool IsAnimationCurrent() const;
    void SetFramesPerSecond(double framesPerSecond) { m_FramesPerSecond = framesPerSecond; }
    double GetFramesPerSecond() const { return m_FramesPerSecond; }
    int GetDurationMs() const;
    TPoint GetProjectedPoint() const;
    TRect GetScreenRect(const TRect& area) const;

    TModel* GetModel() const { return m_Model; }
    // The model is going away: nothing of it may be used any more.
    void Detach();
    TPictureIO* GetPicture() const { return m_Picture; }
    int GetTexture() const { return m_Texture; }
    int GetAnimationIndex() const { return m_Index; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetPath() const { return m_Path; }

private:
    TModel* m_Model;
    std::string m_Path;
    int m_Index;
    std::string m_Name;
    double m_Duration;
    double m_FramesPerSecond;
    TPictureIO* m_Picture;
    int m_Texture;
};
