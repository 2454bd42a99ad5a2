/*
 * Samples an animation's channels at a wrapped time and passes the results down a node tree that
 * mirrors the scene's. SetAnimation builds that tree and resets the key positions, Evaluate brings
 * its local and global transforms to a given time, and GetBoneMatrices combines those globals with
 * the bone offsets. The last two share one matrix buffer, so the channel matrices last only until
 * bone matrices are asked for. The scene is held by bare pointer and must outlive the animator.
 */
#include "mmedialib/ModelAnimator.h"

#include <assimp/scene.h>

#include <cmath>

namespace {

// The key at or before t, searched on from `start`.
template <typename Key>
unsigned FindKey(const Key* keys, unsigned count, unsigned start, double t)
{
    // The search never steps back, so a start later than t would give a key that is too late. With
    // keys at 0, 10 and 20 and t = 12 it goes from key 0 to key 1.
    unsigned k = start < count ? start : 0;
    while (k + 1 < count && keys[k + 1].mTime <= t)
        ++k;
    return k;
}

// The factor from key k to the next key (the first again after the last, across the
// wrap); false when the two lie at the same time.
template <typename Key>
bool KeyFactor(const Key* keys, unsigned count, unsigned k, double t, double duration, double& factor)
{
    const unsigned next = (k + 1) % count;
    double span = keys[next].mTime - keys[k].mTime;
    // From the last key to the first the span is negative until the duration is added: keys at 0,
    // 10 and 20 in a duration of 25 give -20 + 25 = 5, so t = 22 yields the factor 0.4.
    if (span < 0.0)
        span += duration;
    // A lone key is its own neighbour, with span 0. Written this way, the test also turns away a
    // NaN span before the division.
    if (!(span > 0.0))
        return false;
    factor = (t - keys[k].mTime) / span;
    return true;
}

// The value of a key list at t: the key at or before t (searched on from the last one
// while time runs forward) mixed towards the next; `fallback` without keys.
template <typename Key, typename Value, typename Mix>
Value SampleKeys(const Key* keys, unsigned count, unsigned& last, bool forward, double t, double duration,
    const Value& fallback, const Mix& mix)
{
    if (count == 0 || keys == nullptr)
        return fallback;
    const unsigned k = FindKey(keys, count, forward ? last : 0, t);
    last = k;
    double factor = 0.0;
    if (!KeyFactor(keys, count, k, t, duration, factor))
        return keys[k].mValue;
    return mix(keys[k].mValue, keys[(k + 1) % count].mValue, factor);
}

} // namespace

TModelAnimator::TModelAnimator(const aiScene* scene, int index)
    : m_Scene(scene)
{
    if (m_Scene != nullptr && m_Scene->mRootNode != nullptr) {
        // Bone links depend on the scene alone, so they are found once and survive a change of
        // animation. A bone with no node of its name maps to null, which later reads as the
        // identity.
        for (unsigned m = 0; m < m_Scene->mNumMeshes; ++m) {
            const aiMesh* mesh = m_Scene->mMeshes[m];
            for (unsigned b = 0; mesh != nullptr && b < mesh->mNumBones; ++b) {
                const aiBone* bone = mesh->mBones[b];
                m_BoneNodes[bone] = m_Scene->mRootNode->FindNode(bone->mName);
            }
        }
    }
    SetAnimation(index);
}

TModelAnimator::~TModelAnimator() = default;

void TModelAnimator::SetAnimation(int index)
{
    if (index == m_Index)
        return;
    // m_Nodes points into the tree, so the two are dropped together.
    m_Root.reset();
    m_Nodes.clear();
    m_LastKeys.clear();
    m_Index = index;
    m_Animation = nullptr;
    if (m_Scene == nullptr || m_Scene->mNumAnimations == 0)
        return;
    if (index < 0 || unsigned(index) >= m_Scene->mNumAnimations)
        m_Index = 0;
    m_Animation = m_Scene->mAnimations[m_Index];
    if (m_Scene->mRootNode != nullptr)
        m_Root.reset(BuildNode(m_Scene->mRootNode, nullptr));
    // Starting again at key 0 makes the m_LastTime left by the former animation harmless, as a
    // search from there is right in either direction.
    m_LastKeys.assign(m_Animation->mNumChannels, TLastKeys());
}

TModelAnimNode* TModelAnimator::BuildNode(const aiNode* node, TModelAnimNode* parent)
{
    auto animNode = std::make_unique<TModelAnimNode>();
    animNode->name = node->mName.C_Str();
    animNode->parent = parent;
    m_Nodes[node] = animNode.get();
    animNode->local = node->mTransformation;
    ComputeGlobal(*animNode);
    // Channels are matched by name and the first match wins; a node without one keeps channel -1
    // and its imported local transform.
    for (unsigned c = 0; c < m_Animation->mNumChannels; ++c) {
        if (m_Animation->mChannels[c]->mNodeName == node->mName) {
            animNode->channel = int(c);
            break;
        }
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c)
        animNode->children.emplace_back(BuildNode(node->mChildren[c], animNode.get()));
    return animNode.release();
}

// Multiplies from the node up to the root. It reads the ancestors' locals, not their globals, so
// those locals must be current first.
void TModelAnimator::ComputeGlobal(TModelAnimNode& node)
{
    node.global = node.local;
    for (const TModelAnimNode* up = node.parent; up != nullptr; up = up->parent)
        node.global = up->local * node.global;
}

void TModelAnimator::Evaluate(double milliseconds, double framesPerSecond)
{
    if (m_Animation == nullptr || !(m_Animation->mDuration > 0.0))
        return;
    const double duration = m_Animation->mDuration;
    const double f = framesPerSecond != 0.0 ? framesPerSecond : 15.0;
    // Time becomes animation ticks, wrapped at the duration: 2000 ms at 15 a second is 30, which
    // lands on 10 in a duration of 20.
    double t = std::fmod(milliseconds / 1000.0 * f, duration);
    if (!std::isfinite(t))
        t = 0.0;
    const unsigned channels = m_Animation->mNumChannels;
    // GetBoneMatrices may have left the buffer at the size of a mesh's bone list.
    if (m_Matrices.size() != channels)
        m_Matrices.resize(channels);
    // After a wrap, say from 18 to 2, the remembered keys lie too late, so the search starts over.
    const bool forward = m_LastTime <= t;
    for (unsigned c = 0; c < channels; ++c) {
        const aiNodeAnim* channel = m_Animation->mChannels[c];
        TLastKeys& last = m_LastKeys[c];

        const auto lerp = [](const aiVector3D& a, const aiVector3D& b, double f) { return a + (b - a) * float(f); };
        const auto slerp = [](const aiQuaternion& a, const aiQuaternion& b, double f) {
            aiQuaternion out;
            aiQuaternion::Interpolate(out, a, b, float(f));
            return out;
        };
        // Scaling steps from key to key.
        const auto step = [](const aiVector3D& a, const aiVector3D&, double) { return a; };
        // A channel replaces the node's whole local transform, so an empty key list means no
        // shift, no turn or scale 1, not the imported value.
        const aiVector3D position = SampleKeys(channel->mPositionKeys, channel->mNumPositionKeys, last.position,
            forward, t, duration, aiVector3D(0.0f, 0.0f, 0.0f), lerp);
        const aiQuaternion rotation = SampleKeys(channel->mRotationKeys, channel->mNumRotationKeys, last.rotation,
            forward, t, duration, aiQuaternion(), slerp);
        const aiVector3D scaling = SampleKeys(channel->mScalingKeys, channel->mNumScalingKeys, last.scaling, forward,
            t, duration, aiVector3D(1.0f, 1.0f, 1.0f), step);

        const aiMatrix3x3 r = rotation.GetMatrix();
        aiMatrix4x4& m = m_Matrices[c];
        m = aiMatrix4x4(r);
        // Multiplying the columns makes the scale act before the rotation.
        for (int row = 0; row < 3; ++row) {
            m[row][0] *= scaling.x;
            m[row][1] *= scaling.y;
            m[row][2] *= scaling.z;
        }
        m.a4 = position.x;
        m.b4 = position.y;
        m.c4 = position.z;
    }
    m_LastTime = t;
    if (m_Root)
        UpdateNode(*m_Root);
}

// Sets a node's local before visiting its children, whose globals are built from it.
void TModelAnimator::UpdateNode(TModelAnimNode& node)
{
    if (node.channel >= 0) {
        if (size_t(node.channel) >= m_Matrices.size())
            return;
        node.local = m_Matrices[size_t(node.channel)];
    }
    ComputeGlobal(node);
    for (auto& child : node.children)
        UpdateNode(*child);
}

const TModelAnimNode* TModelAnimator::Find(const aiNode* node) const
{
    auto it = m_Nodes.find(node);
    return it == m_Nodes.end() ? nullptr : it->second;
}

const aiMatrix4x4& TModelAnimator::GetGlobalTransform(const aiNode* node) const
{
    const TModelAnimNode* found = Find(node);
    return found != nullptr ? found->global : m_Identity;
}

const aiMatrix4x4& TModelAnimator::GetLocalTransform(const aiNode* node) const
{
    const TModelAnimNode* found = Find(node);
    return found != nullptr ? found->local : m_Identity;
}

const std::vector<aiMatrix4x4>& TModelAnimator::GetBoneMatrices(const aiNode* node, unsigned meshNumber)
{
    if (m_Scene == nullptr || node == nullptr || meshNumber >= node->mNumMeshes
        || node->mMeshes[meshNumber] >= m_Scene->mNumMeshes)
        return m_Matrices;
    const aiMesh* mesh = m_Scene->mMeshes[node->mMeshes[meshNumber]];
    for (aiMatrix4x4& matrix : m_Matrices)
        matrix = aiMatrix4x4();
    m_Matrices.resize(mesh->mNumBones);
    aiMatrix4x4 inverse = GetGlobalTransform(node);
    // A node squashed flat has no inverse; its meshes are then left untransformed.
    if (inverse.Determinant() != 0.0f)
        inverse.Inverse();
    else
        inverse = aiMatrix4x4();
    for (unsigned b = 0; b < mesh->mNumBones; ++b) {
        const aiBone* bone = mesh->mBones[b];
        auto it = m_BoneNodes.find(bone);
        const aiMatrix4x4& boneGlobal = it != m_BoneNodes.end() ? GetGlobalTransform(it->second) : m_Identity;
        // Read from the right: the offset takes a vertex from mesh space to bone space, the bone's
        // global takes it to scene space, and the inverse brings it back into the node's space, so
        // the node's own global is still to be applied.
        m_Matrices[b] = inverse * boneGlobal * bone->mOffsetMatrix;
    }
    return m_Matrices;
}
