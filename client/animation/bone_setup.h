#pragma once
// When bones may be set up: only inside the windows the client opens around
// making a user command, the render start, the game systems' update and the
// view's drawing; normal entities and view models are switched apart. Until
// animated entities land, there are no bone caches to drop and no client-side
// animations to advance.
void AllowBoneAccess(bool allowForNormalModels, bool allowForViewModels);
bool IsBoneAccessAllowed(bool viewModel);

void InvalidateAllBoneCaches();
void UpdateClientSideAnimations();
