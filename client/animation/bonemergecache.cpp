/*
 * Pairs the owner's bones by name with those of the entity it follows, and copies that entity's
 * finished matrices over the owner's. Both the masked copy and the root placement go through
 * SetupFollowed, which first refreshes the pairs and then has the followed entity set up its bones
 * for the mask they need. The pairs hold as long as the followed entity and both model headers
 * stay the same pointers; the pair list, the bit set and the mask are rebuilt together.
 */
#include "client/animation/bonemergecache.h"

#include "brodel1/studio/studio.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "shared/animation/bone_setup.h"

namespace
{
const int kBoneUsedByBoneMerge = 0x40000;

// The bone's place relative to the model's root at the start of the sequence.
void BoneToRootAtStart(const StudioHdr* header, int sequence, int bone, Matrix3x4& out)
{
	ComputeSequenceBoneTransform(header, sequence, 0, bone, out);
	int parent = StudioBone_Parent(StudioHeader_Bone(header, bone));
	// The step limit ends the walk even on a model whose parent links form a loop.
	for (int steps = 0; parent >= 0 && steps < STUDIO_MAX_BONES; ++steps)
	{
		Matrix3x4 parentLocal, combined;
		ComputeSequenceBoneTransform(header, sequence, 0, parent, parentLocal);
		// The parent goes on the left, which lifts the result one level nearer the root. The
		// product needs its own matrix because out is also an input.
		ConcatTransforms(parentLocal, out, combined);
		out = combined;
		const StudioBone* desc = StudioHeader_Bone(header, parent);
		parent = desc ? StudioBone_Parent(desc) : -1;
	}
}
} // namespace

void CMergedBoneCache::UpdateCache()
{
	if (!m_pOwner)
		return;
	C_BaseEntity* followedEntity = m_pOwner->GetFollowedEntity();
	C_BaseAnimating* follow = followedEntity ? followedEntity->GetBaseAnimating() : nullptr;
	// Nothing followed and nothing kept: the update would leave the cache as it is, with the
	// owner's model or without. Most entities follow nobody, and every bone set-up asks.
	if (!follow && !m_pFollow && !m_pFollowHdr && !m_pOwnerHdr && m_MergedBones.empty() && m_BoneMergeBits.empty() &&
		m_nFollowBoneSetupMask == 0)
		return;
	const StudioHdr* ownerHdr = m_pOwner->GetModelPtr();
	// The old pairs stay in this case; SetupFollowed asks for the owner's model again and does not
	// use them.
	if (!ownerHdr)
		return;
	const StudioHdr* followHdr = follow ? follow->GetModelPtr() : nullptr;
	// A followed entity without a model never matches here, because the else branch below stores
	// nulls; the pairs are therefore tried again on each call until its model is there.
	if (follow == m_pFollow && followHdr == m_pFollowHdr && ownerHdr == m_pOwnerHdr)
		return;

	m_MergedBones.clear();
	m_BoneMergeBits.clear();
	if (follow && followHdr)
	{
		m_pFollow = follow;
		m_pFollowHdr = followHdr;
		m_pOwnerHdr = ownerHdr;
		int boneCount = StudioHeader_BoneCount(ownerHdr);
		m_BoneMergeBits.assign(static_cast<size_t>(boneCount / 8 + 1), 0);
		m_nFollowBoneSetupMask = kBoneUsedByBoneMerge;
		for (int i = 0; i < boneCount && i < STUDIO_MAX_BONES; ++i)
		{
			const char* name = StudioBone_Name(StudioHeader_Bone(ownerHdr, i));
			int parentBone = StudioHdr_FindBone(followHdr, name);
			if (parentBone < 0)
				continue;
			m_MergedBones.push_back({static_cast<uint16_t>(i), static_cast<uint16_t>(parentBone)});
			// One bit per owner bone: bone 9 is bit 1 of byte 1.
			m_BoneMergeBits[static_cast<size_t>(i / 8)] |= static_cast<uint8_t>(1 << (i & 7));
			if (!(StudioBone_Flags(StudioHeader_Bone(followHdr, parentBone)) & kBoneUsedByBoneMerge))
			{
				// A single unmarked bone widens the mask for the whole set, since a setup for the
				// merge flag alone would pass that bone by.
				m_nFollowBoneSetupMask = BONE_USED_BY_ANYTHING;
				Warning("Performance warning: Mark bone '%s' in model '%s' as being used by bone merge in the .qc!\n",
						name, StudioHeader_ModelName(followHdr));
			}
		}
		// With no shared name the mask drops to 0 but the three stored pointers stay, so the
		// fruitless search is not repeated until one of them changes.
		if (!m_MergedBones.empty())
			return;
	}
	else
	{
		m_pFollow = nullptr;
		m_pFollowHdr = nullptr;
		m_pOwnerHdr = nullptr;
	}
	m_nFollowBoneSetupMask = 0;
}

const C_BaseAnimating* CMergedBoneCache::SetupFollowed()
{
	UpdateCache();
	if (!m_pOwner || m_MergedBones.empty() || !m_pFollow || !m_pOwner->GetModelPtr())
		return nullptr;
	m_pFollow->SetupBones(nullptr, -1, m_nFollowBoneSetupMask, ClientCurTime());
	return m_pFollow->CachedBones() ? m_pFollow : nullptr;
}

void CMergedBoneCache::MergeMatchingBones(int boneMask)
{
	const C_BaseAnimating* follow = SetupFollowed();
	if (!follow)
		return;
	const StudioHdr* ownerHdr = m_pOwner->GetModelPtr();
	Matrix3x4* bones = m_pOwner->m_CachedBones.data();
	int ownerCount = static_cast<int>(m_pOwner->m_CachedBones.size());
	int followCount = static_cast<int>(follow->m_CachedBones.size());
	for (const MergedBone& pair : m_MergedBones)
	{
		// The pairs come from the model headers while the caches have sizes of their own, so both
		// indices are checked before use.
		if (pair.myBone >= ownerCount || pair.parentBone >= followCount)
			continue;
		if (StudioBone_Flags(StudioHeader_Bone(ownerHdr, pair.myBone)) & boneMask)
			bones[pair.myBone] = follow->m_CachedBones[pair.parentBone];
	}
}

bool CMergedBoneCache::IsBoneMerged(int bone) const
{
	if (!m_pOwnerHdr || bone < 0 || static_cast<size_t>(bone / 8) >= m_BoneMergeBits.size())
		return false;
	return (m_BoneMergeBits[static_cast<size_t>(bone / 8)] >> (bone & 7)) & 1;
}

bool CMergedBoneCache::GetRootBoneFromParent(Vector& origin, QAngle& angles)
{
	const C_BaseAnimating* follow = SetupFollowed();
	if (!follow)
		return false;
	const MergedBone& first = m_MergedBones.front();
	if (first.parentBone >= follow->m_CachedBones.size())
		return false;
	Matrix3x4 boneToRoot, rootToBone, root;
	BoneToRootAtStart(m_pOwner->GetModelPtr(), m_pOwner->GetSequence(), first.myBone, boneToRoot);
	MatrixInvertRigid(boneToRoot, rootToBone);
	// Solves root * boneToRoot = followed bone. With the shared bone at (50, 50, 50) from its root
	// and the followed bone at (120, 0, 0), both unrotated, the root lands at (70, -50, -50).
	ConcatTransforms(follow->m_CachedBones[first.parentBone], rootToBone, root);
	MatrixGetColumn(root, 3, origin);
	MatrixToAngles(root, angles);
	return true;
}
