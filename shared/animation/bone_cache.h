#pragma once
// The last bone-to-world matrices of an animated entity, for the bones that
// hitbox and attachment queries need, in one compact block per entity. The
// blocks live in a least-recently-used manager with a fixed memory budget; an
// entity holds a handle, and an evicted block is simply built again.
// This file holds no entity types: the client builds the same code.
#include <cstdint>

struct StudioHdr;
struct Matrix3x4;

struct bonecacheparams_t
{
	const StudioHdr* pStudioHdr = nullptr;
	const Matrix3x4* pBoneToWorld = nullptr; // one matrix per model bone
	float curtime = 0.0f;
	int boneMask = 0;
};

// A 20-byte header, then the model-to-cached map (signed 16-bit per model
// bone), the cached-to-model map (16-bit per cached bone) and the matrices,
// which start on a 16-byte boundary.
class CBoneCache
{
public:
	bool IsFresh(float time, float tolerance) const { return time - m_timeValid <= tolerance; }
	void StoreBones(const Matrix3x4* boneToWorld, float time);
	// Null for a bone the block does not hold.
	Matrix3x4* FindBoneMatrix(int bone);
	// Copies every held matrix to its model bone's place; answers how many.
	int CopyOutBones(Matrix3x4* boneToWorld) const;
	// Clears the array, then points each held bone's entry at its matrix.
	void ReadCachedBonePointers(Matrix3x4** bones, int boneCount);

	int BoneMask() const { return m_boneMask; }
	float TimeValid() const { return m_timeValid; }
	uint32_t Size() const { return m_size; }
	int CachedCount() const { return m_cachedBoneCount; }
	void Invalidate() { m_timeValid = -1.0f; }

	static CBoneCache* Create(const bonecacheparams_t& params);
	static void Destroy(CBoneCache* cache);

private:
	CBoneCache() = default;
	int16_t* StudioToCached() { return reinterpret_cast<int16_t*>(this + 1); }
	const int16_t* StudioToCached() const { return reinterpret_cast<const int16_t*>(this + 1); }
	uint16_t* CachedToStudio();
	const uint16_t* CachedToStudio() const;
	Matrix3x4* Matrices();
	const Matrix3x4* Matrices() const;

	float m_timeValid;
	int32_t m_boneMask;
	uint32_t m_size;
	uint16_t m_cachedBoneCount;
	uint16_t m_matrixOffset;
	uint16_t m_cachedToStudioOffset;
};

// Handles: the low 16 bits are the slot + 1 (0 is no handle), the high 16 the slot's serial.
uint32_t BoneCache_Create(const bonecacheparams_t& params);
CBoneCache* BoneCache_Lookup(uint32_t handle);
CBoneCache* BoneCache_Invalidate(uint32_t handle);
void BoneCache_Destroy(uint32_t handle);
// The manager's bytes in use and budget (16384 bytes).
uint32_t BoneCache_MemoryUsed();
uint32_t BoneCache_MemoryLimit();
void BoneCache_Flush();
