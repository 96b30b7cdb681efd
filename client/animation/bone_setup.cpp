#include "client/animation/bone_setup.h"

#include <cstdint>
#include <vector>

namespace
{
// Whether bones may be set up now, for ordinary entities and for view models,
// and the pairs saved by nested users.
struct BoneAccessFlags
{
	bool m_bAllowNormalModels = false;
	bool m_bAllowViewModels = false;
	// Each saved pair in one word: bit 0 normal entities, bit 1 view models.
	std::vector<uint16_t> m_Saved;

	uint16_t Pack() const { return static_cast<uint16_t>((m_bAllowNormalModels ? 1 : 0) | (m_bAllowViewModels ? 2 : 0)); }
	void Set(bool normal, bool viewModel)
	{
		m_bAllowNormalModels = normal;
		m_bAllowViewModels = viewModel;
	}
};
BoneAccessFlags g_BoneAccessFlags;
int g_nModelBoneFrame = 0;
} // namespace

void AllowBoneAccess(bool allowForNormalModels, bool allowForViewModels)
{
	g_BoneAccessFlags.Set(allowForNormalModels, allowForViewModels);
	g_BoneAccessFlags.m_Saved.clear();
}

void PushAllowBoneAccess(bool allowForNormalModels, bool allowForViewModels)
{
	g_BoneAccessFlags.m_Saved.push_back(g_BoneAccessFlags.Pack());
	g_BoneAccessFlags.Set(allowForNormalModels, allowForViewModels);
}

void PopBoneAccess()
{
	std::vector<uint16_t>& saved = g_BoneAccessFlags.m_Saved;
	if (saved.empty())
		return;
	const uint16_t pair = saved.back();
	saved.pop_back();
	g_BoneAccessFlags.Set((pair & 1) != 0, (pair & 2) != 0);
}

bool IsBoneAccessAllowed(bool viewModel)
{
	return viewModel ? g_BoneAccessFlags.m_bAllowViewModels : g_BoneAccessFlags.m_bAllowNormalModels;
}

void InvalidateAllBoneCaches() { ++g_nModelBoneFrame; }
int ModelBoneFrame() { return g_nModelBoneFrame; }
