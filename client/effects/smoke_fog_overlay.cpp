#include "client/effects/smoke_fog_overlay.h"

#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "platform/engine/material_system.h"

CLIENTEFFECT_GROUP(PrecacheSmokeFogOverlay, "particle/screenspace_fog")

SmokeFogOverlayState g_SmokeFogOverlay;

void InitSmokeFogOverlay()
{
	TermSmokeFogOverlay();
	if (!materials)
		return;
	IMaterial* material = materials->FindMaterial("particle/screenspace_fog", TEXTURE_GROUP_CLIENT_EFFECTS, true);
	if (!material || material->IsErrorMaterial())
		return;
	material->IncrementReferenceCount();
	g_SmokeFogOverlay.material = material;
}

void TermSmokeFogOverlay()
{
	if (g_SmokeFogOverlay.material)
		g_SmokeFogOverlay.material->DecrementReferenceCount();
	g_SmokeFogOverlay.material = nullptr;
}

void DrawSmokeFogOverlay() {}
