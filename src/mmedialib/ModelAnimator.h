#pragma once
// Turns one animation of an imported scene and a time into node transforms and the bone
// matrices of each mesh. Scene matrices stay row-major as the importer gives them.

#include <assimp/matrix4x4.h>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct aiAnimation;
struct aiBone;
struct aiNode;
struct aiScene;

struct TModelAnimNode {
    std::string name;
    TModelAnimNode* parent = nullptr;
    std::vector<std::unique_ptr<TModelAnimNode>> children;
    aiMatrix4x4 local;
    aiMatrix4x4 global;
    int channel = -1;
};

class TModelAnimator {
public:
    TModelAnimator(const aiScene* scene, int index);
    ~TModelAnimator();
    TModelAnimator(const TModelAnimator&) = delete;
    TModelAnimator& operator=(const TModelAnimator&) = delete;

    void SetAnimation(int index);
    int GetAnimationIndex() const { return m_Index; }
    void Evaluate(double milliseconds, double framesPerSecond);
    // The bone matrices of mesh `meshNumber` of the node, for the time last evaluated.
    const std::vector<aiMatrix4x4>& GetBoneMatrices(const aiNode* node, unsigned meshNumber);
    // The node's transforms; identity for a node outside the tree.
    const aiMatrix4x4& GetGlobalTransform(const aiNode* node) const;
    const aiMatrix4x4& GetLocalTransform(const aiNode* node) const;

private:
    struct TLastKeys {
        unsigned position = 0;
        unsigned rotation = 0;
        unsigned scaling = 0;
    };

    TModelAnimNode* BuildNode(const aiNode* node, TModelAnimNode* parent);
    static void ComputeGlobal(TModelAnimNode& node);
    void UpdateNode(TModelAnimNode& node);
    const TModelAnimNode* Find(const aiNode* node) const;

    const aiScene* m_Scene;
    int m_Index = -1;
    const aiAnimation* m_Animation = nullptr;
    std::unique_ptr<TModelAnimNode> m_Root;
    std::unordered_map<const aiNode*, TModelAnimNode*> m_Nodes;
    std::unordered_map<const aiBone*, const aiNode*> m_BoneNodes;
    std::vector<TLastKeys> m_LastKeys;
    double m_LastTime = 0.0;
    std::vector<aiMatrix4x4> m_Matrices;
    aiMatrix4x4 m_Identity;
};
