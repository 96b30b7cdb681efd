#pragma once
// When bones may be set up: only inside the windows the client opens around
// making a user command, the render start, the game systems' update and the
// view's drawing; normal entities and view models are switched apart. There
// are no bone caches to drop and no client-side animations to advance.
// Stand-in: waits for C_BaseAnimating::SetupBones.
void AllowBoneAccess(bool allowForNormalModels, bool allowForViewModels);
bool IsBoneAccessAllowed(bool viewModel);

void InvalidateAllBoneCaches();
void UpdateClientSideAnimations();
