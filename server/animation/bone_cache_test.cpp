// The bone cache: which bones a block holds, its layout, freshness, and the
// manager's least-recently-used eviction under its budget.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "brodel1/studio/studio.h"
#include "server/animation/animation_test_util.h"
#include "shared/animation/bone_cache.h"
#include "shared/animation/bone_setup.h"

namespace
{
// bone0 root; bone1 used by a hitbox, bone2 by nothing but vertices.
const char* const kModel = R"(
bone root -1 0 0 0 0 0 0
bone hit root 1 0 0 0 0 0
bone plain root 2 0 0 0 0 0
hitbox hit 0 -1 -1 -1 1 1 1
)";

// Sets the four fields these tests depend on. The mask chooses which bones go into the block, and
// the time becomes its stamp.
bonecacheparams_t Params(const StudioHdr* model, const Matrix3x4* bones, float time, int mask)
{
	bonecacheparams_t params;
	params.pStudioHdr = model;
	params.pBoneToWorld = bones;
	params.curtime = time;
	params.boneMask = mask;
	return params;
}

TEST(BoneCache, HoldsTheRootAndTheMaskedBones)
{
	CTestModel model(kModel);
	Matrix3x4 bones[STUDIO_MAX_BONES];
	// Each bone's x equals its index, so a matrix stored under the wrong bone is noticed.
	for (int i = 0; i < 3; ++i)
		AnglesToMatrixWithPosition(QAngle(0, 0, 0), Vector(static_cast<float>(i), 0, 0), bones[i]);
	uint32_t handle = BoneCache_Create(Params(model, bones, 5.0f, BONE_USED_BY_HITBOX));
	CBoneCache* cache = BoneCache_Lookup(handle);
	ASSERT_NE(cache, nullptr);
	// The root and bone 1, which has the hitbox; bone 2 lacks the mask's flag.
	EXPECT_EQ(cache->CachedCount(), 2);
	ASSERT_NE(cache->FindBoneMatrix(0), nullptr) << "bone 0 is always held";
	ASSERT_NE(cache->FindBoneMatrix(1), nullptr);
	EXPECT_EQ(cache->FindBoneMatrix(2), nullptr) << "a bone outside the mask";
	EXPECT_EQ(cache->FindBoneMatrix(99), nullptr);
	EXPECT_EQ((*cache->FindBoneMatrix(1))[0][3], 1.0f);
	// The matrices follow the two maps (3 + 2 entries), two bytes on to keep their floats 4-byte aligned.
	EXPECT_EQ(reinterpret_cast<uintptr_t>(cache->FindBoneMatrix(0)) % alignof(Matrix3x4), 0u);
	// 20 + 6 + 4 + 2 + 96 = 128 bytes: a fixed 20, the two maps, the padding and two matrices of
	// 48.
	EXPECT_EQ(cache->Size(), 20u + 2u * 3u + 2u * 2u + 2u + 48u * 2u);
	// With an even count of map entries (3 + 1) they follow at once: 20 + 2 x 3 + 50 x 1.
	const uint32_t rootHandle = BoneCache_Create(Params(model, bones, 5.0f, 0));
	CBoneCache* rootOnly = BoneCache_Lookup(rootHandle);
	ASSERT_NE(rootOnly, nullptr);
	EXPECT_EQ(rootOnly->CachedCount(), 1);
	// The 50 is one two-byte map entry and one 48-byte matrix, which makes 76 in all.
	EXPECT_EQ(rootOnly->Size(), 20u + 2u * 3u + 50u);
	BoneCache_Destroy(rootHandle);

	Matrix3x4* pointers[3];
	cache->ReadCachedBonePointers(pointers, 3);
	EXPECT_EQ(pointers[1], cache->FindBoneMatrix(1));
	// A bone the block does not hold gets a null pointer, so callers must check before using it.
	EXPECT_EQ(pointers[2], nullptr);
	Matrix3x4 out[3];
	// CopyOutBones leaves the entries of bones it does not hold alone, so these nines must
	// survive.
	out[2] = Matrix3x4(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
	EXPECT_EQ(cache->CopyOutBones(out), 2);
	EXPECT_EQ(out[1][0][3], 1.0f);
	EXPECT_EQ(out[2][0][0], 9.0f);
	BoneCache_Destroy(handle);
	EXPECT_EQ(BoneCache_Lookup(handle), nullptr) << "a stale handle resolves to nothing";
	// Destroying a handle a second time must do nothing.
	BoneCache_Destroy(handle);
}

TEST(BoneCache, Freshness)
{
	CTestModel model(kModel);
	Matrix3x4 bones[STUDIO_MAX_BONES] = {};
	uint32_t handle = BoneCache_Create(Params(model, bones, 5.0f, BONE_USED_BY_HITBOX));
	CBoneCache* cache = BoneCache_Lookup(handle);
	EXPECT_TRUE(cache->IsFresh(5.0f, 0.0f));
	EXPECT_TRUE(cache->IsFresh(4.0f, 0.0f)) << "stamped later than asked";
	EXPECT_FALSE(cache->IsFresh(5.05f, 0.0f));
	// The stamp of 5.0 is no older than 5.05 - 0.1 = 4.95.
	EXPECT_TRUE(cache->IsFresh(5.05f, 0.1f));
	EXPECT_EQ(BoneCache_Invalidate(handle), cache);
	// The block stays allocated but acts as if stamped -1: 5 - 5.99 = -0.99 is still later than
	// that, while 5 - 6 = -1 just reaches it.
	EXPECT_FALSE(cache->IsFresh(5.0f, 5.99f));
	EXPECT_TRUE(cache->IsFresh(5.0f, 6.0f)) << "an invalidated block is fresh only to a tolerance of time + 1";
	// Storing bones stamps the block again, which ends the invalid state.
	cache->StoreBones(bones, 7.0f);
	EXPECT_TRUE(cache->IsFresh(7.0f, 0.0f));
	BoneCache_Destroy(handle);
}

TEST(BoneCache, OneBoneModelsKeepTheirRootForAnyMask)
{
	CTestModel model("bone only -1 0 0 0 0 0 0\n");
	Matrix3x4 bones[1] = {};
	uint32_t handle = BoneCache_Create(Params(model, bones, 0.0f, 0));
	EXPECT_NE(BoneCache_Lookup(handle)->FindBoneMatrix(0), nullptr);
	BoneCache_Destroy(handle);
}

TEST(BoneCache, EvictsTheLeastRecentlyUsed)
{
	// The cache is shared by all tests, so blocks left by another would use up part of the budget
	// counted on here.
	BoneCache_Flush();
	// 100 bones: each block takes 5232 bytes and asks for 5200 of room; a fourth overflows the 16384-byte budget.
	CTestModel model("bone b0 -1 0 0 0 0 0 0\n");
	// Bones 1 to 99 are copies of bone 0, linked into one long chain.
	for (int i = 1; i < 100; ++i)
	{
		model.builder.m_bones.push_back(model.builder.m_bones[0]);
		model.builder.m_bones[i].name = "b" + std::to_string(i);
		model.builder.m_bones[i].parent = i - 1;
	}
	model.Rebuild();
	Matrix3x4 bones[STUDIO_MAX_BONES] = {};
	uint32_t a = BoneCache_Create(Params(model, bones, 0.0f, BONE_USED_BY_ANYTHING));
	uint32_t b = BoneCache_Create(Params(model, bones, 0.0f, BONE_USED_BY_ANYTHING));
	uint32_t c = BoneCache_Create(Params(model, bones, 0.0f, BONE_USED_BY_ANYTHING));
	// A lookup counts as a use. Looking up b, then a, then c makes b the oldest, although a was
	// created first.
	EXPECT_NE(BoneCache_Lookup(b), nullptr) << "three blocks fit";
	EXPECT_NE(BoneCache_Lookup(a), nullptr);
	EXPECT_NE(BoneCache_Lookup(c), nullptr);
	// Three blocks take 15696 bytes, and 5200 more would pass 16384. Dropping one leaves 10464 +
	// 5200 = 15664, which fits, so b alone has to go.
	uint32_t d = BoneCache_Create(Params(model, bones, 0.0f, BONE_USED_BY_ANYTHING));
	EXPECT_EQ(BoneCache_Lookup(b), nullptr) << "b was the least recently used";
	EXPECT_NE(BoneCache_Lookup(d), nullptr);
	EXPECT_LE(BoneCache_MemoryUsed(), BoneCache_MemoryLimit());
	BoneCache_Flush();
	EXPECT_EQ(BoneCache_MemoryUsed(), 0u);
}
} // namespace
