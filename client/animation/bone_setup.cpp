#include "client/animation/bone_setup.h"

#include <cstdint>
#include <vector>

namespace
{
bool g_bAllowNormalModels = false;
bool g_bAllowViewModels = false;
// Each saved pair in one word: bit 0 normal entities, bit 1 view models.
std::vector<uint16_t> g_savedBoneAccess;
int g_nModelBoneFrame = 0;

uint16_t PackAccess() { return static_cast<uint16_t>((g_bAllowNormalModels ? 1 : 0) | (g_bAllowViewModels ? 2 : 0)); }
} // namespace

void AllowBoneAccess(bool allowForNormalModels, bool allowForViewModels)
{
	g_bAllowNormalModels = allowForNormalModels;
	g_bAllowViewModels = allowForViewModels;
	g_savedBoneAccess.clear();
}

void PushAllowBoneAccess(bool allowForNormalModels, bool allowForViewModels)
{
	g_savedBoneAccess.push_back(PackAccess());
	g_bAllowNormalModels = allowForNormalModels;
	g_bAllowViewModels = allowForViewModels;
}

void PopBoneAccess()
{
	if (g_savedBoneAccess.empty())
		return;
	uint16_t saved = g_savedBoneAccess.back();
	g_savedBoneAccess.pop_back();
	g_bAllowNormalModels = (saved & 1) != 0;
	g_bAllowViewModels = (saved & 2) != 0;
}

bool IsBoneAccessAllowed(bool viewModel) { return viewModel ? g_bAllowViewModels : g_bAllowNormalModels; }

void InvalidateAllBoneCaches() { ++g_nModelBoneFrame; }
int ModelBoneFrame() { return g_nModelBoneFrame; }
