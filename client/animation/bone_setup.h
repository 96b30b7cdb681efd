#pragma once
// When bones may be set up: only inside the windows the client opens around
// making a user command, the render start, the game systems' update and the
// view's drawing; normal entities and view models are switched apart. Nested
// users save and restore the pair. A bone setup outside the window is reported
// (at most once a second) and still done.
void AllowBoneAccess(bool allowForNormalModels, bool allowForViewModels);
void PushAllowBoneAccess(bool allowForNormalModels, bool allowForViewModels);
void PopBoneAccess();
bool IsBoneAccessAllowed(bool viewModel);

// Every entity's bone cache counts as stale from here on; the client calls it
// once per rendered frame, so each bone subset is computed at most once a frame.
void InvalidateAllBoneCaches();
// The frame counter of all bone caches.
int ModelBoneFrame();
void UpdateClientSideAnimations();
