/*
 * Draws each sprite of a glow overlay as one quad, once the glow is found close enough to the view
 * direction and not wholly obstructed. Eye and forward axis come from the current view, so
 * BeginCurrentView must have run for the view being drawn.
 */
#include "client/view/warpoverlay.h"

#include "brodel1/math/mathlib.h"
#include "client/effects/meshbuilder.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/material_system.h"

CLIENTEFFECT_GROUP(PrecacheEffectWarp, "sun/overlay")

void CWarpOverlay::Draw()
{
	Vector direction = m_bDirectional ? m_vDirection : m_vPos - CurrentViewOrigin();
	NormalizeVector(direction);
	const float dot = DotProduct(direction, CurrentViewForward());
	// Leaving before UpdateGlowObstruction keeps the last obstruction value; the negated test also
	// turns away a dot that is not a number.
	if (!(dot > VisibilityThreshold()))
		return;
	UpdateGlowObstruction(direction);
	if (m_flGlowObstructionScale == 0.0f || !materials)
		return;
	for (int i = 0; i < m_nSprites && i < 4; ++i)
	{
		float width = 0.0f, height = 0.0f;
		Vector colour;
		CalcSpriteColorAndSize(dot, &m_Sprites[i], &width, &height, &colour);
		Vector centre, up, right;
		CalcBasis(direction, width, height, centre, up, right);
		IMaterial* material = materials->LookupMaterial("sun/overlay", TEXTURE_GROUP_CLIENT_EFFECTS, false);
		materials->Bind(material, nullptr);
		// Corners run top left, top right, bottom right, bottom left, in step with texCoords,
		// whose second coordinate is 1 at the top.
		const Vector corners[4] = {centre - right + up, centre + right + up, centre + right - up, centre - right - up};
		const float texCoords[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
		CMeshBuilder mesh;
		mesh.Begin(materials->DynamicMeshFor(false, nullptr, nullptr, material), MATERIAL_QUADS, 1);
		for (int c = 0; c < 4; ++c)
		{
			mesh.Color4f(colour.x, colour.y, colour.z, 1.0f);
			mesh.TexCoord2f(0, texCoords[c][0], texCoords[c][1]);
			mesh.Position3fv(&corners[c].x);
			mesh.AdvanceVertex();
		}
		mesh.End(false, true);
	}
}
