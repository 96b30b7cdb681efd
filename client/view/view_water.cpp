// Water seen from above and below (reflection and refraction views into their
// textures), the 3-D sky box, and the world's and sky box's fog.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/vmatrix.h"
#include "client/effects/glow_overlay.h"
#include "client/effects/pixelvisibility.h"
#include "client/entry/engine_interfaces.h"
#include "shared/entry/gamesystem.h"
#include "client/player/c_baseplayer.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientmode.h"
#include "client/view/rendertexture.h"
#include "client/view/viewrender.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/iengine_cache.h"
#include "platform/engine/material_system.h"

namespace
{
ConVar r_3dsky("r_3dsky", "1", 0x4000, "Enable the rendering of 3d sky boxes");
ConVar r_eyewaterepsilon("r_eyewaterepsilon", "7.0f", 0x4000);
ConVar r_debugcheapwater("r_debugcheapwater", "0", 0x4000);
ConVar r_waterforceexpensive("r_waterforceexpensive", "0", 0);
ConVar r_waterforcereflectentities("r_waterforcereflectentities", "0", 0);
ConVar r_WaterDrawRefraction("r_WaterDrawRefraction", "1", 0, "Enable water refraction");
ConVar r_WaterDrawReflection("r_WaterDrawReflection", "1", 0, "Enable water reflection");
ConVar r_ForceWaterLeaf("r_ForceWaterLeaf", "1", 0,
						"Enable for optimization to water - considers view in leaf under water for purposes of culling");
ConVar mat_drawwater("mat_drawwater", "1", 0x4000);
ConVar r_visocclusion("r_visocclusion", "0", 0x4000);
ConVar fog_override("fog_override", "0", 0x4000);
// FogDistance reads exactly -1 as "not set" and keeps the player's own distance. Any other value
// counts only while fog_override is nonzero.
ConVar fog_start("fog_start", "-1", 0);
ConVar fog_end("fog_end", "-1", 0);
ConVar fog_color("fog_color", "-1 -1 -1", 0);
ConVar fog_enable("fog_enable", "1", 0);
ConVar fog_startskybox("fog_startskybox", "-1", 0);
ConVar fog_endskybox("fog_endskybox", "-1", 0);
ConVar fog_colorskybox("fog_colorskybox", "-1 -1 -1", 0);
ConVar fog_enableskybox("fog_enableskybox", "1", 0);

// Below this graphics level DetermineWaterRenderInfo returns before it looks at reflection or
// refraction.
constexpr int kGraphicsLevelWater = 80;
// The area bits fill 32 bytes, room for indices 0 to 255. Since 255 marks "no sky area", a
// drawable sky box has an area from 0 to 254.
constexpr int kNoSkyArea = 255;
constexpr float kSkyNearZ = 0.5f;
constexpr float kSkyFarZ = 18000.0f;
// How close the water's height must come to the near plane's corners for the plane to straddle it.
constexpr float kNearPlaneWaterSlack = 7.0f;
constexpr int kFogLinear = 1;

// A variable that is missing, null or zero reads as false, so a material that doesn't mention a
// flag behaves as if it were off.
bool MaterialFlag(IMaterial* material, const char* name)
{
	bool found = false;
	IMaterialVar* var = material->FindMaterialVariable(name, &found, false);
	return found && var && var->GetInt() != 0;
}

// The type is checked as well as the presence: a variable that exists but holds something other
// than a texture counts as no texture.
bool MaterialHasTexture(IMaterial* material, const char* name)
{
	bool found = false;
	IMaterialVar* var = material->FindMaterialVariable(name, &found, false);
	return found && var && var->GetType() == MATERIAL_VAR_TYPE_TEXTURE;
}

bool UserClipPlanes()
{
	return g_pMaterialSystemHardwareConfig && g_pMaterialSystemHardwareConfig->MaxUserClipPlanes() > 0;
}

void SetClearColor(const uint8_t* rgb)
{
	if (materials)
		materials->ClearColor4ub(rgb[0], rgb[1], rgb[2], 255);
}

// Takes the colour the material system holds at this moment, so the fog set before the call
// decides the result.
void ClearColorToFog()
{
	uint8_t fog[3] = {0, 0, 0};
	if (materials)
		materials->GetFogColor(fog);
	SetClearColor(fog);
}

void ClearColorToBlack()
{
	const uint8_t black[3] = {0, 0, 0};
	SetClearColor(black);
}

ConVar* FindVarByName(const char* name) { return cvar ? cvar->FindVar(name) : nullptr; }

// The colour components (0..255) a player's fog is drawn in, before any override.
void PlayerFogColor(const fogparams_t& fog, const Vector& forward, float out[3])
{
	// Colours are packed with component 0 in the low byte: 0x00332211 gives 17, 34 and 51.
	auto channel = [](uint32_t colour, int index) { return static_cast<float>((colour >> (8 * index)) & 0xFF); };
	if (!fog.blend)
	{
		for (int i = 0; i < 3; ++i)
			out[i] = channel(fog.colorPrimary, i);
		return;
	}
	// Maps the dot product from -1..1 to 0..1, which holds only for unit vectors. Looking along
	// dirPrimary gives the primary colour alone, looking the opposite way the secondary. At a
	// right angle t is 0.5, so components 200 and 100 mix to 150.
	const float t = (DotProduct(fog.dirPrimary, forward) + 1.0f) * 0.5f;
	for (int i = 0; i < 3; ++i)
		out[i] = channel(fog.colorPrimary, i) * t + channel(fog.colorSecondary, i) * (1.0f - t);
}

// The fog record the view uses: the world's or the sky box's, with the override variables.
struct FogVars
{
	// References, so every use reads the variables' current values rather than those at start-up.
	ConVar& start;
	ConVar& end;
	ConVar& color;
	ConVar& enable;
};
FogVars g_WorldFogVars{fog_start, fog_end, fog_color, fog_enable};
FogVars g_SkyFogVars{fog_startskybox, fog_endskybox, fog_colorskybox, fog_enableskybox};

// Takes the record by non-const reference because it writes the normalised direction back. The
// blend follows the player's own angles, not those of the view being drawn. The player is used
// unchecked, so callers must rule out null first.
void FogColorFor(fogparams_t& fog, const FogVars& vars, C_BasePlayer* player, float out[3])
{
	// The blend direction is kept normalised in the player's own record.
	if (fog.blend)
		NormalizeVector(fog.dirPrimary);
	Vector forward;
	AnglesToVectors(player->GetAbsAngles(), &forward, nullptr, nullptr);
	ComputeFogColor(fog, forward, fog_override.GetInt() != 0, vars.color.GetString(), out);
}

// With fog_override on and the variable at 500 the result is 500; with the variable at -1, or
// fog_override off, it is playerValue.
float FogDistance(float playerValue, const ConVar& overrideVar)
{
	if (fog_override.GetInt() && overrideVar.GetFloat() != -1.0f)
		return overrideVar.GetFloat();
	return playerValue;
}

void ApplySkyboxFog()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player || !materials)
		return;
	sky3dparams_t& sky = player->m_Local.m_skybox3d;
	// While fog_override is on, fog_enableskybox decides alone, and the record's own enable is
	// ignored in both directions.
	const bool enabled = fog_override.GetInt() ? fog_enableskybox.GetInt() != 0 : sky.fog.enable;
	if (!enabled)
	{
		materials->FogMode(0);
		return;
	}
	// Draw3dSkyboxworld divides the eye's position by the same scale, so fog distances must shrink
	// with it: at scale 16 a start of 1600 becomes 100. Override distances are scaled too. A scale
	// of zero or less leaves distances as they are.
	const float scale = sky.scale > 0 ? 1.0f / static_cast<float>(sky.scale) : 1.0f;
	float colour[3];
	FogColorFor(sky.fog, g_SkyFogVars, player, colour);
	materials->FogMode(kFogLinear);
	materials->FogColor3f(colour[0], colour[1], colour[2]);
	materials->FogStart(FogDistance(sky.fog.start, fog_startskybox) * scale);
	materials->FogEnd(FogDistance(sky.fog.end, fog_endskybox) * scale);
}
} // namespace

void ComputeFogColor(const fogparams_t& fog, const Vector& forward, bool useOverride, const char* overrideText,
					 float rgbOut[3])
{
	float colour[3];
	PlayerFogColor(fog, forward, colour);
	if (useOverride && overrideText)
	{
		// Only the numbers the text gives replace the player's colour.
		float given[3];
		// The count may be 0 to 3, or -1 for empty text, and the loop then runs that many times or
		// not at all. "255 128" replaces the first two components and keeps the third. The finite
		// test matters because %f also accepts "nan" and "inf".
		const int count = std::sscanf(overrideText, "%f%f%f", &given[0], &given[1], &given[2]);
		for (int i = 0; i < count && i < 3; ++i)
			if (std::isfinite(given[i]))
				colour[i] = given[i];
	}
	// The factor is about 1/255, turning 0..255 into 0..1. Nothing is clamped, so an override
	// above 255 comes out above 1.
	for (int i = 0; i < 3; ++i)
		rgbOut[i] = colour[i] * 0.003921569f;
}

void DetermineWaterRenderInfo(const FogVolumeInView& fogInfo, float cheapWaterEndDistance, int graphicsLevel,
							  WaterDrawPlan& info)
{
	// Reset first, so each early return below leaves the plan's defaults in whatever it hasn't
	// decided yet.
	info = WaterDrawPlan();
	IMaterial* material = fogInfo.m_pFogVolumeMaterial;
	if (fogInfo.m_nVisibleFogVolume < 0 || !material)
		return;
	info.m_bDrawWaterSurface = mat_drawwater.GetInt() != 0;
	if (!info.m_bDrawWaterSurface)
	{
		// With no surface to hide what lies beyond it, the water must not count as opaque, or the
		// scene passes would leave out the far side.
		info.m_bOpaqueWater = false;
		return;
	}
	info.m_bOpaqueWater = !material->IsTranslucent();
	if (graphicsLevel < kGraphicsLevelWater)
		return;
	const bool forceCheap = MaterialFlag(material, "$forcecheap");
	// A material's $forcecheap beats both its own $forceexpensive and the r_waterforceexpensive
	// variable.
	const bool forceExpensive =
		!forceCheap && (r_waterforceexpensive.GetInt() != 0 || MaterialFlag(material, "$forceexpensive"));
	if (r_debugcheapwater.GetInt())
		Msg("Water material: %s dist to water: %f\nforcecheap: %s forceexpensive: %s\n", material->GetName(),
			fogInfo.m_flDistanceToWater, forceCheap ? "true" : "false", forceExpensive ? "true" : "false");
	// Reflection needs the expensive path to be forced, the variable to be on and a real texture
	// in the material; a $reflecttexture alone is not enough.
	const bool canReflect =
		forceExpensive && r_WaterDrawReflection.GetInt() != 0 && MaterialHasTexture(material, "$reflecttexture");
	// Distance makes water cheap unless it can reflect: at distance 1500 with an end distance of
	// 1000, reflecting water goes on and other water stops here. Forced cheap water stops at any
	// distance.
	if ((fogInfo.m_flDistanceToWater >= cheapWaterEndDistance && !canReflect) || forceCheap)
		return;
	info.m_bRefract = r_WaterDrawRefraction.GetInt() != 0 && MaterialHasTexture(material, "$refracttexture");
	if (info.m_bRefract)
		info.m_bOpaqueWater = false;
	info.m_bReflect = canReflect;
	if (info.m_bReflect)
		info.m_bReflectEntities = r_waterforcereflectentities.GetInt() != 0 || MaterialFlag(material, "$reflectentities");
	// Water that is near enough but ends up with neither texture still takes the cheap path in
	// DrawScene.
	info.m_bCheapWater = !info.m_bReflect && !info.m_bRefract;
	if (r_debugcheapwater.GetInt())
		Warning("refract: %s reflect: %s\n", info.m_bRefract ? "true" : "false", info.m_bReflect ? "true" : "false");
}

// Keeps the clip plane at least epsilon from the eye by pushing it away, past the true surface if
// need be. With water at 100 and epsilon 7, an eye at 103 gives 96 and offset -4; an eye at 98
// gives 105 and offset 5. An eye exactly at the surface counts as above it, and one exactly
// epsilon away moves nothing. A nonzero offset tells the callers that a gap is left to fill.
float WaterHeightForEye(float eyeZ, float waterHeight, bool userClipPlanes, float epsilon, float& offset)
{
	offset = 0.0f;
	if (!userClipPlanes || std::fabs(eyeZ - waterHeight) >= epsilon)
		return waterHeight;
	const float adjusted = eyeZ >= waterHeight ? eyeZ - epsilon : eyeZ + epsilon;
	offset = adjusted - waterHeight;
	return adjusted;
}

// --- the water step of a scene ---

void CViewRender::DrawScene(bool drawSkybox, const viewsetup_t& view)
{
	QV_PROFILE("CViewRender::DrawScene");
	// Paired with the Unlock at the end, so a return added in between would leave the cache
	// locked.
	if (engineCache)
		engineCache->Lock();
	// SetupWaterRenderTarget goes back to this target for passes that draw into neither water
	// texture, so it must be stored before any pass runs.
	m_pSavedMainRenderTarget = materials ? materials->GetRenderTarget() : nullptr;
	if (render)
		render->SetCurrentView(view, CurrentViewID(), m_BaseDrawFlags);
	FogVolumeInView fogInfo;
	if (render)
		render->GetVisibleFogVolume(view.origin, &fogInfo);
	WaterDrawPlan waterInfo;
	DetermineWaterRenderInfo(fogInfo, m_flCheapWaterEndDistance, engine ? engine->GetGraphicsSupportLevel() : 0,
							 waterInfo);
	m_LastWaterRenderInfo = waterInfo;
	if (waterInfo.m_bCheapWater)
	{
		ViewDrawScene_NoWater(drawSkybox, view, fogInfo, waterInfo);
	}
	else
	{
		// A leaf of -1 is also what passes without a leaf hand to DrawSceneWithFlags, so switching
		// the variable off drops the leaf from the reflection and underwater passes.
		if (!r_ForceWaterLeaf.GetInt())
			fogInfo.m_nVisibleFogVolumeLeaf = -1;
		viewsetup_t copy = view;
		copy.clearColor = true;
		if (fogInfo.m_bEyeInFogVolume)
			ViewDrawScene_EyeUnderWater(drawSkybox, copy, fogInfo, waterInfo);
		else
			ViewDrawScene_EyeAboveWater(drawSkybox, copy, fogInfo, waterInfo);
	}
	if (materials)
		materials->SetRenderTarget(m_pSavedMainRenderTarget);
	if (engineCache)
		engineCache->Unlock();
}

void CViewRender::ViewDrawScene_EyeAboveWater(bool drawSkybox, const viewsetup_t& view,
											  const FogVolumeInView& fogInfo, const WaterDrawPlan& waterInfo)
{
	const bool userClip = UserClipPlanes();
	float offset = 0.0f;
	// Two heights are in use from here: waterHeight is the true surface, while waterZ may have
	// been moved away from the eye and goes with offset.
	const float waterHeight = fogInfo.m_flWaterHeight;
	const float waterZ =
		WaterHeightForEye(view.origin.z, waterHeight, userClip, r_eyewaterepsilon.GetFloat(), offset);
	WorldLeafList info;
	if (waterInfo.m_bReflect)
	{
		const int flags = waterInfo.m_bReflectEntities ? 0x2D2E : 0xD2E;
		// Occlusion culls from the eye, not from its mirror image.
		const std::string occlusion = r_visocclusion.GetString();
		// The old text was copied into its own string before this change and is put back right
		// after the pass, so the later passes see the user's setting again.
		r_visocclusion.SetValueInt(0);
		EnableWorldFog();
		// Mirroring needs the true surface, so this pass gets waterHeight and no offset even when
		// waterZ was moved.
		DrawSceneWithFlags(view, info, RenderList(), waterHeight, flags, VIEW_ID_REFLECTION, 0.0f,
						   fogInfo.m_nVisibleFogVolumeLeaf);
		r_visocclusion.SetValueString(occlusion.c_str());
		if (materials)
			materials->Flush();
	}
	bool nearPlaneInWater = false;
	if (waterInfo.m_bRefract)
	{
		if (render)
			render->SetFogVolumeState(fogInfo.m_nVisibleFogVolume, true);
		ClearColorToFog();
		DrawSceneWithFlags(view, info, RenderList(), waterZ, 0xF515, VIEW_ID_REFRACTION, offset, -1);
		if (!userClip)
			nearPlaneInWater = DoesViewPlaneIntersectWater(waterHeight, fogInfo.m_nVisibleFogVolume);
		ClearColorToBlack();
	}
	if (materials)
		materials->Flush();
	EnableWorldFog();

	// The extra bits go in when no refraction pass ran before this one, giving 0xE520 instead of
	// 0xA120. If the near plane cuts the water, the next step replaces the whole value, so bits
	// added later must stay below it.
	int flags = 0xA120 | (waterInfo.m_bRefract ? 0 : 0x4400);
	if (nearPlaneInWater && !userClip)
		flags = 0xA12C;
	// The sky box fills the background, so it takes the place of the colour clear.
	if (drawSkybox)
		flags = (flags & ~DF_CLEARCOLOR) | DF_DRAWSKYBOX;
	if (waterInfo.m_bDrawWaterSurface)
		flags |= DF_RENDER_WATER;
	// Without a refraction texture, see-through water shows the real scene beneath it, which this
	// same pass then has to draw.
	if (!waterInfo.m_bRefract && !waterInfo.m_bOpaqueWater)
		flags |= DF_RENDER_UNDERWATER;
	DrawSceneWithFlags(view, info, RenderList(), waterZ, flags, VIEW_ID_MAIN, offset, -1);

	// For an eye at 103 over water at 100 the main pass used 96, so this one draws the underwater
	// part again with the true height of 100. The other branch can be reached only without user
	// clip planes, as nearPlaneInWater is set only then.
	if (offset != 0.0f && userClip && waterInfo.m_bRefract)
	{
		// The gap between the moved clip plane and the water.
		DrawSceneWithFlags(view, info, RenderList(), waterHeight, DF_RENDER_UNDERWATER, VIEW_ID_MAIN, 0.0f, -1);
	}
	else if (nearPlaneInWater)
	{
		ClearColorToFog();
		if (render)
			render->SetFogVolumeState(fogInfo.m_nVisibleFogVolume, true);
		DrawSceneWithFlags(view, info, RenderList(), waterHeight, 0x2014, VIEW_ID_UNDERWATER, 0.0f, -1);
	}
	ClearColorToBlack();
}

// The sky box argument is unnamed and ignored here. The fog volume's state is set before the clear
// colour is read from it, so the background takes the water's fog.
void CViewRender::ViewDrawScene_EyeUnderWater(bool, const viewsetup_t& view, const FogVolumeInView& fogInfo,
											  const WaterDrawPlan& waterInfo)
{
	const bool userClip = UserClipPlanes();
	float offset = 0.0f;
	const float waterZ =
		WaterHeightForEye(view.origin.z, fogInfo.m_flWaterHeight, userClip, r_eyewaterepsilon.GetFloat(), offset);
	if (render)
		render->SetFogVolumeState(fogInfo.m_nVisibleFogVolume, true);
	ClearColorToFog();
	WorldLeafList info;
	int flags = DF_BUILDWORLDLISTS | DF_CLEARCOLOR;
	if (waterInfo.m_bRefract)
	{
		// The refraction pass shows the world beyond the surface, so it uses the world's fog; the
		// fog volume's state is set again before the main pass.
		EnableWorldFog();
		DrawSceneWithFlags(view, info, RenderList(), waterZ, 0x4ED2C, VIEW_ID_REFRACTION, offset, -1);
		// Has to run before the main pass, or the texture would catch that pass's picture instead
		// of the refracted one.
		if (materials)
			materials->CopyRenderTargetToTexture(GetWaterRefractionTexture());
		// The refraction pass has already filled info, which the main pass shares. Without that
		// pass, the main pass must build the lists and clear the colour itself.
		flags = 0;
	}
	flags |= userClip ? 0xB110 : 0xB114;
	if (waterInfo.m_bDrawWaterSurface)
		flags |= DF_RENDER_WATER;
	// The mirror of the case above water: unrefracted, see-through water needs the world above
	// drawn directly.
	if (!waterInfo.m_bRefract && !waterInfo.m_bOpaqueWater)
		flags |= DF_RENDER_ABOVEWATER;
	if (render)
		render->SetFogVolumeState(fogInfo.m_nVisibleFogVolume, false);
	DrawSceneWithFlags(view, info, RenderList(), waterZ, flags, VIEW_ID_MAIN, offset,
					   fogInfo.m_nVisibleFogVolumeLeaf);
	if (offset != 0.0f && userClip && waterInfo.m_bRefract)
		DrawSceneWithFlags(view, info, RenderList(), fogInfo.m_flWaterHeight, DF_RENDER_ABOVEWATER, VIEW_ID_MAIN,
						   0.0f, -1);
	ClearColorToBlack();
}

void CViewRender::ViewDrawScene_NoWater(bool drawSkybox, const viewsetup_t& view,
										const FogVolumeInView& fogInfo, const WaterDrawPlan& waterInfo)
{
	const bool eyeInWater = fogInfo.m_bEyeInFogVolume;
	bool nearPlaneInWater = false;
	if (fogInfo.m_nVisibleFogVolume >= 0)
		nearPlaneInWater = DoesViewPlaneIntersectWater(fogInfo.m_flWaterHeight, fogInfo.m_nVisibleFogVolume);
	// 0x2530 holds both 0x10 and 0x20, one bit for each side of the water. Opaque water hides the
	// far side, so only the eye's side is kept: 0x2510 below, 0x2520 above. If the near plane cuts
	// the surface, both sides can be on screen and both bits stay.
	int flags = 0x2530;
	if (waterInfo.m_bOpaqueWater && !nearPlaneInWater)
		flags = eyeInWater ? 0x2510 : 0x2520;
	if (waterInfo.m_bDrawWaterSurface)
		flags |= DF_RENDER_WATER;
	if (eyeInWater)
	{
		if (render)
			render->SetFogVolumeState(fogInfo.m_nVisibleFogVolume, false);
		// Under water the background is the fog's colour and drawSkybox has no effect. The fog
		// volume's state must be set first, since the clear colour is read back from it.
		ClearColorToFog();
		flags |= DF_CLEARCOLOR;
	}
	else
	{
		EnableWorldFog();
		if (drawSkybox)
			flags |= DF_DRAWSKYBOX;
	}
	WorldLeafList info;
	DrawSceneWithFlags(view, info, RenderList(), 0.0f, flags, VIEW_ID_MAIN, 0.0f, -1);
	ClearColorToBlack();
}

// --- passes into the water's textures ---

void CViewRender::SetupWaterRenderTarget(viewsetup_t& view, float waterHeight, int flags)
{
	if (!materials)
		return;
	// Shifts the clip plane by two units so the cut doesn't fall exactly on the surface: water at
	// 100 clips at 102 with DF_FUDGE_UP and at 98 without.
	float clipHeight = waterHeight + ((flags & DF_FUDGE_UP) ? 2.0f : -2.0f);
	if (flags & DF_RENDER_REFRACTION)
	{
		materials->SetFogZ(clipHeight);
		materials->SetHeightClipZ(clipHeight);
		if (ITexture* texture = GetWaterRefractionTexture())
		{
			// The view takes the texture's size, not the screen's, so that the picture fits the
			// new target.
			view.width = texture->GetActualWidth();
			view.height = texture->GetActualHeight();
			view.m_bForWaterTexture = true;
			materials->SetRenderTarget(texture);
		}
	}
	else if (flags & DF_RENDER_REFLECTION)
	{
		materials->SetFogZ(clipHeight);
		if (ITexture* texture = GetWaterReflectionTexture())
		{
			view.width = texture->GetActualWidth();
			view.height = texture->GetActualHeight();
			materials->SetRenderTarget(texture);
		}
		view.m_bForWaterTexture = true;
		// The eye mirrored in the water's plane, looking up as much as it looked down.
		view.angles.x = -view.angles.x;
		view.angles.z = -view.angles.z;
		// Mirrors the height about the surface: an eye at 150 over water at 100 goes to 50. This
		// needs the true water height, not the fudged one.
		view.origin.z -= 2.0f * (view.origin.z - waterHeight);
		if (UserClipPlanes())
		{
			const float epsilon = r_eyewaterepsilon.GetFloat();
			// Keeps the clip plane at least epsilon above the mirrored eye. With water at 100, an
			// eye at 103 mirrors to 97; with a clip height of 102 and epsilon 7, 97 is above 95,
			// so the plane rises to 104. The fog height set earlier keeps the unraised value.
			if (view.origin.z > clipHeight - epsilon)
				clipHeight = view.origin.z + epsilon;
		}
		materials->SetHeightClipZ(clipHeight);
	}
	else
	{
		materials->SetRenderTarget(m_pSavedMainRenderTarget);
		if (flags & DF_CLIP_Z)
			materials->SetHeightClipZ(clipHeight);
	}
}

// Works from the matrices the material system holds now, so the answer belongs to whichever view
// was set up last. It turns the near plane's four corners back into world space, compares heights
// first, and asks the renderer about the volume only if those fit. A matrix that can't be inverted
// counts as no contact.
bool CViewRender::DoesViewPlaneIntersectWater(float waterHeight, int fogVolume)
{
	if (!materials || !render)
		return false;
	VMatrix viewMatrix, projection;
	materials->GetMatrix(MATERIAL_VIEW, viewMatrix.Base());
	materials->GetMatrix(MATERIAL_PROJECTION, projection.Base());
	VMatrix viewProjection;
	MatrixMultiply4x4(projection, viewMatrix, viewProjection);
	VMatrix inverse;
	if (!MatrixInvertGeneral(viewProjection, inverse))
		return false;
	bool above = false, below = false;
	// Bounds start inside out so that the first corner replaces both ends.
	Vector mins(1e30f, 1e30f, 1e30f), maxs(-1e30f, -1e30f, -1e30f);
	for (int corner = 0; corner < 4; ++corner)
	{
		const Vector screen((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, 0.0f);
		Vector world;
		MatrixTransformPointProjective(inverse, screen, world);
		// Both flags must be set, though by different corners if need be. For water at 100, a
		// corner at 95 sets both, as 100 lies between 88 and 102. Corners from 120 to 130 never
		// set the first flag, and corners from 80 to 90 never set the second, so both planes miss.
		above = above || waterHeight > world.z - kNearPlaneWaterSlack;
		below = below || waterHeight < world.z + kNearPlaneWaterSlack;
		for (int axis = 0; axis < 3; ++axis)
		{
			mins[axis] = std::fmin(mins[axis], world[axis]);
			maxs[axis] = std::fmax(maxs[axis], world[axis]);
		}
	}
	if (!above || !below)
		return false;
	const Vector slack(kNearPlaneWaterSlack, kNearPlaneWaterSlack, kNearPlaneWaterSlack);
	return render->DoesBoxTouchWaterVolume(mins - slack, maxs + slack, fogVolume);
}

// --- the 3-D sky box ---

bool CViewRender::Draw3dSkyboxworld(const viewsetup_t& view)
{
	QV_PROFILE_BUDGET("CViewRender::Draw3dSkyboxworld", "3D Skybox");
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	// These tests and the area check come before any state is changed, so returning false leaves
	// nothing to restore.
	if (!r_3dsky.GetInt() || !render || !render->IsSkyboxVisibleFromPoint(view.origin) || !player)
		return false;
	const sky3dparams_t& sky = player->m_Local.m_skybox3d;
	if (sky.area == kNoSkyArea || sky.area < 0 || sky.area > kNoSkyArea)
		return false;

	uint8_t savedAreaBits[32];
	render->GetAreaBits(savedAreaBits, sizeof(savedAreaBits));
	uint8_t skyAreaBits[32] = {};
	// One bit per area, eight to a byte: area 37 sets bit 5 of byte 4, the value 0x20. The range
	// check above keeps the index inside the array.
	skyAreaBits[sky.area >> 3] = static_cast<uint8_t>(1u << (sky.area & 7));
	render->SetAreaBits(skyAreaBits, sizeof(skyAreaBits));
	const int savedDrawFlags = m_DrawFlags;

	viewsetup_t skyView = view;
	skyView.zNear = kSkyNearZ;
	skyView.zFar = kSkyFarZ;
	skyView.clearDepth = true;
	if (sky.scale > 0)
	{
		// Scaling the eye makes the sky camera move by a fraction of the player's movement: at
		// scale 16, walking 160 units shifts it by 10. The sky's origin is added afterwards,
		// because scaling it too would put the camera in the wrong place.
		const float scale = 1.0f / static_cast<float>(sky.scale);
		skyView.origin *= scale;
	}
	ApplySkyboxFog();
	skyView.origin += sky.origin;
	skyView.m_vUnreflectedOrigin += sky.origin;

	// Visibility is worked out from the sky box's own origin, since the player's position lies in
	// another part of the map.
	render->ViewSetupVis(false, 1, &sky.origin);
	ConVar* skybox = FindVarByName("r_skybox");
	const int flags = skybox && skybox->GetInt() ? 0x870 : 0x70;
	render->SetCurrentView(skyView, VIEW_ID_3DSKY, flags);
	SetupCurrentView(skyView.origin, skyView.angles, VIEW_ID_3DSKY, &skyView);
	IGameSystem::PreRenderAllSystems();

	WorldLeafList info;
	BuildWorldRenderLists(skyView, info, true, true, -1);
	BuildRenderableRenderLists(nullptr, info, RenderList());
	// Members that read m_DrawFlags must see the sky's bits while it is drawn; the saved value
	// goes back at the end.
	m_DrawFlags |= flags;
	DrawWorld(info, RenderList(), flags, 0.0f);
	DrawOpaqueRenderables(info, RenderList());
	DrawTranslucentRenderables(info, RenderList(), flags, VIEW_ID_3DSKY);
	// How much of each sun in the sky shows from here, at this view's far plane.
	CGlowOverlay::UpdateSkyOverlays(skyView.zFar);

	// Fog goes off before the overlays are drawn, so the sky's fog doesn't tint them.
	DisableFog();
	CGlowOverlay::DrawSkyboxOverlays(sky.area);
	PixelVis_EndView();

	// Without this the main view would go on with the sky's area as the only one switched on.
	render->SetAreaBits(savedAreaBits, sizeof(savedAreaBits));
	m_DrawFlags = savedDrawFlags;
	return true;
}

// --- fog ---

void CViewRender::EnableWorldFog()
{
	QV_PROFILE("CViewRender::EnableWorldFog");
	if (!materials)
		return;
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ConVar* overview = FindVarByName("cl_leveloverview");
	// A missing client mode doesn't block the fog; a missing player does, further down.
	const bool modeAllows = !g_pClientMode || g_pClientMode->ShouldDrawFog();
	const bool enabled = fog_override.GetInt() ? fog_enable.GetInt() != 0 : (player && player->m_Local.m_fog.enable);
	// Each reason to have no fog switches it off explicitly, because a water pass or the sky box
	// may have left its own fog on.
	if (!player || (overview && overview->GetFloat() > 0.0f) || !modeAllows || !enabled)
	{
		materials->FogMode(0);
		return;
	}
	fogparams_t& fog = player->m_Local.m_fog;
	float colour[3];
	FogColorFor(fog, g_WorldFogVars, player, colour);
	materials->FogMode(kFogLinear);
	materials->FogColor3f(colour[0], colour[1], colour[2]);
	// World distances go in unscaled, unlike those of the sky box.
	materials->FogStart(FogDistance(fog.start, fog_start));
	materials->FogEnd(FogDistance(fog.end, fog_end));
}
