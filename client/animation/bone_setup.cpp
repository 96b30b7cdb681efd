#include "client/animation/bone_setup.h"

namespace
{
bool g_bAllowNormalModels = false;
bool g_bAllowViewModels = false;
} // namespace

void AllowBoneAccess(bool allowForNormalModels, bool allowForViewModels)
{
	g_bAllowNormalModels = allowForNormalModels;
	g_bAllowViewModels = allowForViewModels;
}

bool IsBoneAccessAllowed(bool viewModel) { return viewModel ? g_bAllowViewModels : g_bAllowNormalModels; }

void InvalidateAllBoneCaches() {}
void UpdateClientSideAnimations() {}
