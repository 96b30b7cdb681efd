/*
 * Stores an entity's selected bone matrices in one allocation, laid out as header, two index maps
 * and matrices, and reaches each part by offsets from the end of the header. A shared manager owns
 * the blocks and callers keep handles, which they look up again when they need the block. Creation
 * makes room in the manager first, then builds the block and files it under its exact size.
 * Because the manager may evict a block to make room, pointers into one should not be kept past a
 * later creation.
 */
#include "shared/animation/bone_cache.h"

#include <cstring>
#include <new>

#include "brodel1/lru/resourcelru.h"
#include "brodel1/studio/studio.h"
#include "shared/animation/bone_setup.h"

static_assert(sizeof(CBoneCache) == 20, "the bone cache block starts with a 20-byte header");

namespace
{
const uint32_t kBoneCacheBudget = 0x4000;
const std::align_val_t kBlockAlignment{16};

// Tells the manager how to free a block and how large it is; the manager itself sees untyped
// pointers.
class CBoneCacheStore final : public CResourceLRUBase
{
public:
	CBoneCacheStore() : CResourceLRUBase(kBoneCacheBudget) {}
	// Freed here and not left to the base, whose destructor can no longer reach this class's
	// FreeResource.
	~CBoneCacheStore() override { FreeAll(); }

protected:
	void FreeResource(void* resource) override { CBoneCache::Destroy(static_cast<CBoneCache*>(resource)); }
	uint32_t ResourceSize(void* resource) override { return static_cast<CBoneCache*>(resource)->Size(); }
};

CBoneCacheStore g_BoneCacheManager;
} // namespace

// Offsets count from the end of the header, which is what this + 1 points at. They must be set
// before this or Matrices is used.
uint16_t* CBoneCache::CachedToStudio()
{
	return reinterpret_cast<uint16_t*>(reinterpret_cast<unsigned char*>(this + 1) + m_cachedToStudioOffset);
}

const uint16_t* CBoneCache::CachedToStudio() const
{
	return reinterpret_cast<const uint16_t*>(reinterpret_cast<const unsigned char*>(this + 1) + m_cachedToStudioOffset);
}

Matrix3x4* CBoneCache::Matrices()
{
	return reinterpret_cast<Matrix3x4*>(reinterpret_cast<unsigned char*>(this + 1) + m_matrixOffset);
}

const Matrix3x4* CBoneCache::Matrices() const
{
	return reinterpret_cast<const Matrix3x4*>(reinterpret_cast<const unsigned char*>(this + 1) + m_matrixOffset);
}

// Measures first, then allocates once. With 3 model bones of which 0 and 2 are held, the maps take
// 6 + 4 = 10 bytes, the matrices start at offset 12, and the model-to-cached map reads 0, -1, 1.
CBoneCache* CBoneCache::Create(const bonecacheparams_t& params)
{
	int boneCount = StudioHeader_BoneCount(params.pStudioHdr);
	if (boneCount > STUDIO_MAX_BONES)
		boneCount = STUDIO_MAX_BONES;
	int16_t studioToCached[STUDIO_MAX_BONES];
	uint16_t cachedToStudio[STUDIO_MAX_BONES];
	int cached = 0;
	for (int i = 0; i < boneCount; ++i)
	{
		// Bone 0 is always held: every query can fall back on the root.
		if (i == 0 || (StudioBone_Flags(StudioHeader_Bone(params.pStudioHdr, i)) & params.boneMask))
		{
			studioToCached[i] = static_cast<int16_t>(cached);
			cachedToStudio[cached++] = static_cast<uint16_t>(i);
		}
		else
		{
			studioToCached[i] = -1;
		}
	}
	size_t maps = sizeof(int16_t) * boneCount + sizeof(uint16_t) * cached;
	// The matrices follow the maps, two bytes later when the maps hold an odd count: floats need a 4-byte boundary.
	static_assert(sizeof(CBoneCache) % alignof(Matrix3x4) == 0, "the header keeps the matrices' alignment");
	size_t matrixOffset = (maps + alignof(Matrix3x4) - 1) & ~(alignof(Matrix3x4) - 1);
	size_t size = sizeof(CBoneCache) + matrixOffset + sizeof(Matrix3x4) * cached;
	void* memory = ::operator new(size, kBlockAlignment);
	// The constructor leaves the fields unset, so each must be filled here; StoreBones sets the
	// time.
	CBoneCache* cache = new (memory) CBoneCache;
	cache->m_boneMask = params.boneMask;
	cache->m_size = static_cast<uint32_t>(size);
	cache->m_cachedBoneCount = static_cast<uint16_t>(cached);
	cache->m_matrixOffset = static_cast<uint16_t>(matrixOffset);
	cache->m_cachedToStudioOffset = static_cast<uint16_t>(sizeof(int16_t) * boneCount);
	memcpy(cache->StudioToCached(), studioToCached, sizeof(int16_t) * boneCount);
	memcpy(cache->CachedToStudio(), cachedToStudio, sizeof(uint16_t) * cached);
	cache->StoreBones(params.pBoneToWorld, params.curtime);
	return cache;
}

void CBoneCache::Destroy(CBoneCache* cache)
{
	if (!cache)
		return;
	// The block came from the aligned operator new, so it must go back through the delete with the
	// same alignment.
	cache->~CBoneCache();
	::operator delete(cache, kBlockAlignment);
}

// Refreshes the block in place. The input is indexed by model bone and must reach as far as the
// highest bone held; the set of held bones stays as Create chose it.
void CBoneCache::StoreBones(const Matrix3x4* boneToWorld, float time)
{
	const uint16_t* toStudio = CachedToStudio();
	Matrix3x4* matrices = Matrices();
	for (int i = 0; i < m_cachedBoneCount; ++i)
		matrices[i] = boneToWorld[toStudio[i]];
	m_timeValid = time;
}

Matrix3x4* CBoneCache::FindBoneMatrix(int bone)
{
	// The header has no field for the model's bone count, but the first map has one 16-bit entry
	// per bone, so its length gives it: 6 bytes mean 3 bones.
	int boneCount = m_cachedToStudioOffset / static_cast<int>(sizeof(int16_t));
	if (bone < 0 || bone >= boneCount)
		return nullptr;
	int cached = StudioToCached()[bone];
	return cached >= 0 ? &Matrices()[cached] : nullptr;
}

// Bones that are not held keep whatever the caller's array had.
int CBoneCache::CopyOutBones(Matrix3x4* boneToWorld) const
{
	const uint16_t* toStudio = CachedToStudio();
	const Matrix3x4* matrices = Matrices();
	for (int i = 0; i < m_cachedBoneCount; ++i)
		boneToWorld[toStudio[i]] = matrices[i];
	return m_cachedBoneCount;
}

void CBoneCache::ReadCachedBonePointers(Matrix3x4** bones, int boneCount)
{
	memset(bones, 0, sizeof(Matrix3x4*) * static_cast<size_t>(boneCount));
	const uint16_t* toStudio = CachedToStudio();
	// Held bones beyond the caller's array are passed over. The pointers lead into the block and
	// last only as long as it does.
	for (int i = 0; i < m_cachedBoneCount; ++i)
		if (toStudio[i] < boneCount)
			bones[toStudio[i]] = &Matrices()[i];
}

uint32_t BoneCache_Create(const bonecacheparams_t& params)
{
	// Room is asked for by the model's full bone count, before the mask is applied: 10 bones ask
	// for 520 bytes.
	g_BoneCacheManager.MakeRoom(52u * static_cast<uint32_t>(StudioHeader_BoneCount(params.pStudioHdr)));
	uint16_t slot = g_BoneCacheManager.CreateEntry();
	CBoneCache* cache = CBoneCache::Create(params);
	return g_BoneCacheManager.StoreResource(slot, cache, cache->Size());
}

CBoneCache* BoneCache_Lookup(uint32_t handle)
{
	return handle ? static_cast<CBoneCache*>(g_BoneCacheManager.GetTouched(handle)) : nullptr;
}

// The block stays allocated and its matrices stay readable. A valid time of -1 makes IsFresh fail
// for any time from 0 on with a tolerance below 1. The lookup also counts as a use of the block.
CBoneCache* BoneCache_Invalidate(uint32_t handle)
{
	CBoneCache* cache = BoneCache_Lookup(handle);
	if (cache)
		cache->Invalidate();
	return cache;
}

void BoneCache_Destroy(uint32_t handle)
{
	if (handle)
		g_BoneCacheManager.DestroyEntry(handle);
}

uint32_t BoneCache_MemoryUsed() { return g_BoneCacheManager.MemoryUsed(); }
uint32_t BoneCache_MemoryLimit() { return g_BoneCacheManager.MemoryLimit(); }
void BoneCache_Flush() { g_BoneCacheManager.FreeAll(); }
