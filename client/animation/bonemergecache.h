#pragma once
// An animated entity that follows another (an item held in a hand, clothing)
// takes the bones it shares by name with the followed model from that model
// instead of animating them itself. The list of shared bones is built once per
// pair of models; bone setup copies them and leaves them alone after.
#include <cstdint>
#include <vector>

struct StudioHdr;
struct Vector;
struct QAngle;
class C_BaseAnimating;

class CMergedBoneCache
{
public:
	explicit CMergedBoneCache(C_BaseAnimating* owner) : m_pOwner(owner) {}

	// Rebuilds the pairs when the followed entity or either model changed.
	void UpdateCache();
	// Copies the shared bones the mask asks for into the owner's bones.
	void MergeMatchingBones(int boneMask);
	bool IsBoneMerged(int bone) const;
	// The owner's root placed by the followed model; false without shared bones.
	bool GetRootBoneFromParent(Vector& origin, QAngle& angles);

	// What to ask of the followed entity's bones: 0 when nothing is shared.
	int ParentBoneMask() const { return m_nFollowBoneSetupMask; }
	int MergedBoneCount() const { return static_cast<int>(m_MergedBones.size()); }

private:
	struct MergedBone
	{
		uint16_t myBone;
		uint16_t parentBone;
	};
	// The followed entity's bones for the parent mask, set up now; null when it has none.
	const C_BaseAnimating* SetupFollowed();

	C_BaseAnimating* m_pOwner;
	C_BaseAnimating* m_pFollow = nullptr;
	const StudioHdr* m_pFollowHdr = nullptr;
	const StudioHdr* m_pOwnerHdr = nullptr;
	int m_nFollowBoneSetupMask = 0;
	std::vector<MergedBone> m_MergedBones;
	std::vector<uint8_t> m_BoneMergeBits;
};
