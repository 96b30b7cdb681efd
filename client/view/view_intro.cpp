// The scene of a scripted intro: the intro camera's picture and the player's,
// each copied aside, combined over the screen by the intro's blend modes.
#include "client/effects/particlemgr.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/rendertexture.h"
#include "client/view/scriptintro.h"
#include "client/view/viewrender.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "shared/entry/gamesystem.h"

namespace
{
constexpr int kLastBlendMode = 8;

// Copies the current render target into full-frame texture copyIndex and makes it the frame buffer
// copy of that number. When nothing was drawn, colour and depth are cleared first, so the copy
// doesn't pick up what an earlier pass left in the target.
void ClearAndCopy(bool drawn, int copyIndex)
{
	if (!materials)
		return;
	if (!drawn)
		materials->ClearBuffers(true, true);
	ITexture* copy = GetFullFrameFrameBufferTexture(copyIndex);
	materials->CopyRenderTargetToTexture(copy);
	materials->SetFrameBufferCopyTexture(copy, copyIndex);
}

// A material without the named variable is left as it is.
void SetMaterialValue(IMaterial* material, const char* name, float value)
{
	bool found = false;
	if (IMaterialVar* var = material->FindMaterialVariable(name, &found, false))
		var->SetFloat(value);
}
} // namespace

// Both pictures pass through the same render target, so each is copied aside before the next
// begins: the intro camera's to slot 0, the player's to slot 1.
void CViewRender::DrawScriptedIntro(const viewsetup_t& view, const ScriptIntroData& intro)
{
	if (materials)
		materials->ClearColor4ub(0, 0, 0, 255);

	// The intro camera's picture.
	viewsetup_t camera = view;
	camera.clearColor = camera.clearDepth = true;
	camera.origin = intro.m_vecViewOrigin;
	camera.angles = intro.m_angViewAngles;
	// A field of view of 0 means none is set, and the camera keeps the one copied from the
	// player's view.
	if (intro.m_flCameraFOV != 0.0f)
		camera.fov = ScaleFOVByWidthRatio(intro.m_flCameraFOV, engine ? engine->GetScreenAspectRatio() : 4.0f / 3.0f);
	SetupCurrentView(camera.origin, camera.angles, VIEW_ID_INTRO_CAMERA, &camera);
	IGameSystem::PreRenderAllSystems();
	SetupVis(camera);
	if (intro.m_bDrawPrimaryView)
		g_ParticleMgr.IncrementFrameCode();
	if (intro.m_bDrawSecondaryView)
		DrawWorldAndEntities(true, camera);
	ClearAndCopy(intro.m_bDrawSecondaryView, 0);

	// The player's own picture.
	viewsetup_t player = view;
	player.clearColor = player.clearDepth = true;
	SetupCurrentView(player.origin, player.angles, VIEW_ID_INTRO_PLAYER, &player);
	IGameSystem::PreRenderAllSystems();
	SetupVis(player);
	if (intro.m_bDrawPrimaryView)
		DrawWorldAndEntities(true, player);
	ClearAndCopy(intro.m_bDrawPrimaryView, 1);

	// The two pictures combined over the screen, once for each blend still weighing.
	if (materials)
	{
		// Identity matrices let the quad ignore the scene's camera. Each mode has its own stack,
		// so the mode is selected again before its pop.
		materials->MatrixMode(MATERIAL_PROJECTION);
		materials->PushMatrix();
		materials->LoadIdentity();
		materials->MatrixMode(MATERIAL_VIEW);
		materials->PushMatrix();
		materials->LoadIdentity();
		IMaterial* effect = materials->LookupMaterial("scripted/intro_screenspaceeffect", TEXTURE_GROUP_OTHER, true);
		for (const ScriptIntroBlend& blend : intro.m_BlendModes)
		{
			// Halfway entries both draw: weights 0.75 and 0.25 give two quads in list order, while
			// a weight of 0 gives none.
			if (blend.weight == 0.0f || !effect)
				continue;
			// A mode outside 0 to 8 leaves $mode at its previous value, and the quad still draws.
			if (blend.mode >= 0 && blend.mode <= kLastBlendMode)
				SetMaterialValue(effect, "$mode", static_cast<float>(blend.mode));
			SetMaterialValue(effect, "$alpha", blend.weight);
			materials->DrawScreenSpaceQuad(effect);
		}
		materials->MatrixMode(MATERIAL_VIEW);
		materials->PopMatrix();
		materials->MatrixMode(MATERIAL_PROJECTION);
		materials->PopMatrix();
	}

	FinishSceneView(view, false);
}
