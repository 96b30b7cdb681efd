/*
 * Covers the view with one translucent grey quad whose opacity is the shared fog amount. Init
 * stores the material and its reference in g_SmokeFogOverlay, Draw reads amount and material from
 * there, and Shutdown gives the reference back. Init also zeroes the amount, so a caller sets it
 * after Init and before Draw.
 */
#include "client/effects/smoke_fog_overlay.h"

#include <algorithm>

#include "client/effects/meshbuilder.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "platform/engine/material_system.h"

CLIENTEFFECT_GROUP(PrecacheSmokeFogOverlay, "particle/screenspace_fog")

SmokeFogOverlayState g_SmokeFogOverlay;

void InitSmokeFogOverlay()
{
	// Releasing first lets Init run again, say after a level change, without holding two
	// references.
	ShutdownSmokeFogOverlay();
	g_SmokeFogOverlay.m_flFogAmount = 0.0f;
	if (!materials)
		return;
	IMaterial* material = materials->LookupMaterial("particle/screenspace_fog", TEXTURE_GROUP_CLIENT_EFFECTS, true);
	if (!material)
		return;
	material->AddReference();
	g_SmokeFogOverlay.material = material;
}

void ShutdownSmokeFogOverlay()
{
	if (g_SmokeFogOverlay.material)
		g_SmokeFogOverlay.material->ReleaseReference();
	g_SmokeFogOverlay.material = nullptr;
}

void DrawSmokeFogOverlay()
{
	const float amount = g_SmokeFogOverlay.m_flFogAmount;
	if (amount == 0.0f || !g_SmokeFogOverlay.material || !materials)
		return;
	// One quad over the whole screen in a unit square; the matrices stay so after it.
	materials->MatrixMode(MATERIAL_PROJECTION);
	materials->LoadIdentity();
	// The view is 1 unit wide and high, so corners at 0 and 1 land on the screen's edges at any
	// resolution; depth 10 lies inside the range.
	materials->Ortho(0, 0, 1, 1, -99999, 99999);
	materials->MatrixMode(MATERIAL_VIEW);
	materials->LoadIdentity();
	materials->MatrixMode(MATERIAL_MODEL);
	materials->LoadIdentity();

	materials->Bind(g_SmokeFogOverlay.material);
	IMesh* mesh = materials->DynamicMeshFor(true, nullptr, nullptr, g_SmokeFogOverlay.material);
	g_SmokeFogOverlay.colour[0] = g_SmokeFogOverlay.colour[1] = g_SmokeFogOverlay.colour[2] = 0.3f;
	const float* colour = g_SmokeFogOverlay.colour;
	auto unit = [](float v) { return std::min(std::max(v, 0.0f), 1.0f); };
	const float alpha = unit(amount);
	const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
	CMeshBuilder builder;
	builder.Begin(mesh, MATERIAL_QUADS, 1);
	for (const auto& corner : corners)
	{
		builder.Position3f(corner[0], corner[1], 10.0f);
		builder.Color4f(unit(colour[0]), unit(colour[1]), unit(colour[2]), alpha);
		builder.TexCoord2f(0, 0.0f, 0.0f);
		builder.AdvanceVertex();
	}
	builder.End(false, true);
}
