// The scene passes: one view into the engine's world list, the leaf system's
// render list, and draws of the opaque and translucent renderables, the view
// model, the fade, overlays and debug displays.
#include <algorithm>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/c_precipitation.h"
#include "client/effects/clientsideeffects.h"
#include "client/effects/glow_overlay.h"
#include "client/effects/meshbuilder.h"
#include "client/effects/particles_simple.h"
#include "client/effects/pixelvisibility.h"
#include "client/effects/smoke_fog_overlay.h"
#include "client/entities/c_rope.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/player/input.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientmode.h"
#include "client/view/detailobjectsystem.h"
#include "client/view/rendertexture.h"
#include "client/view/scriptintro.h"
#include "client/view/view_systems.h"
#include "client/view/viewrender.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/iclientnetworkable.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/material_system.h"

namespace
{
// Draws a complete frame of the game view, from the 3-D sky box through the scene to the view
// model, fade, overlay, bloom and debug pictures, in the order RenderView sets. A scene pass first
// has the engine build a list of visible world leaves, then fills a render list whose entries
// refer to places in that leaf list, then draws the world, the opaque renderables and the
// translucent ones from the end of the list down. The leaf list and the render list must therefore
// stay matched from building to drawing. The passes share m_DrawFlags, m_BaseDrawFlags and the
// current view, and the counters m_WorldListsBuilt and m_RenderListsBuilt stamp the lists so that
// the leaf system can tell one build from the next.
ConVar r_drawopaqueworld("r_drawopaqueworld", "1", 0x4000);
ConVar r_drawtranslucentworld("r_drawtranslucentworld", "1", 0x4000);
ConVar r_drawopaquerenderables("r_drawopaquerenderables", "1", 0x4000);
ConVar r_drawtranslucentrenderables("r_drawtranslucentrenderables", "1", 0x4000);
ConVar r_drawviewmodel("r_drawviewmodel", "1", 0x4000);
ConVar r_updaterefracttexture("r_updaterefracttexture", "1", 0);
ConVar cl_maxrenderable_dist("cl_maxrenderable_dist", "3000", 0x4000,
							 "Max distance from the camera at which things will be rendered");
ConVar r_skybox("r_skybox", "1", 0x4000, "Enable the rendering of sky boxes");
// In units moved per view: TestMotion compares its average over the last eight view origins with
// this value.
ConVar r_TransitionSensitivity("r_TransitionSensitivity", "6", 0,
							   "Controls when LODs are changed. Lower numbers cause more overt LOD transitions.");
ConVar cl_overdraw_test("cl_overdraw_test", "0", 0x5000);
// Zero turns bloom off and any other value runs it. The values 2 to 5 also make DrawDebugTextures
// show one of its four bloom pictures.
ConVar mat_bloom("mat_bloom", "1", 0);
ConVar mat_yuv("mat_yuv", "0", 0);
ConVar mat_hsv("mat_hsv", "0", 0);
ConVar cl_drawmaterial("cl_drawmaterial", "", 0x4000, "Draw a particular material over the frame");
ConVar cl_drawshadowtexture("cl_drawshadowtexture", "0", 0x4000);
ConVar mat_showwatertextures("mat_showwatertextures", "0", 0x4000);
ConVar mat_wateroverlaysize("mat_wateroverlaysize", "128", 0);
ConVar mat_showframebuffertexture("mat_showframebuffertexture", "0", 0x4000);
ConVar mat_framebuffercopyoverlaysize("mat_framebuffercopyoverlaysize", "128", 0);
ConVar mat_showcamerarendertarget("mat_showcamerarendertarget", "0", 0x4000);
ConVar mat_camerarendertargetoverlaysize("mat_camerarendertargetoverlaysize", "128", 0x4000);
ConVar mat_clipz("mat_clipz", "1", 0);

// Model drawing flags.
constexpr int kStudioRender = 0x1;
constexpr int kStudioTwoPass = 0x8;
// This is the sign bit of an int, so flags that hold it are negative: test them with &, not with a
// comparison to zero.
constexpr int kStudioTransparency = 0x80000000;
// The contents of solid.
constexpr int kContentsSolid = 0x1;

ConVar* FindVar(const char* name) { return cvar ? cvar->FindVar(name) : nullptr; }

// Entities draw unless "r_drawentities" exists and is off.
bool ShouldDrawEntities()
{
	// The lookup runs once, at the first call, and its result is kept, a null included; the value
	// itself is read anew on each call.
	static ConVar* drawEntities = FindVar("r_drawentities");
	return !drawEntities || drawEntities->GetInt() != 0;
}

// The world list filtered by the pass's water bits, with each kept leaf's place in the full list.
struct FilteredWorldList
{
	// Owns nothing: its pointers lead into leaves and fog below, so it holds good until either
	// vector is changed or destroyed.
	WorldLeafList info;
	std::vector<uint16_t> leaves;
	std::vector<int16_t> fog;
	// Runs parallel to leaves. If leaves 0 and 2 of a list of three are kept, this holds 0 and 2.
	std::vector<int> original;
};

// A scene pass's filtered list, in the storage the pass before it grew: taken at the start and handed
// back at the end (a pass inside another, none known, starts with empty storage of its own).
class CKeptFilteredWorldList
{
public:
	CKeptFilteredWorldList() { Exchange(); }
	~CKeptFilteredWorldList() { Exchange(); }
	CKeptFilteredWorldList(const CKeptFilteredWorldList&) = delete;
	CKeptFilteredWorldList& operator=(const CKeptFilteredWorldList&) = delete;
	FilteredWorldList list;

private:
	// One swap serves both ends: the constructor takes the grown vectors out of the static and the
	// destructor puts them back. The info member is not exchanged, so it means nothing until
	// FilterWorldList has filled it.
	void Exchange()
	{
		static FilteredWorldList kept;
		list.leaves.swap(kept.leaves);
		list.fog.swap(kept.fog);
		list.original.swap(kept.original);
	}
};

// A fog volume of -1 marks a dry leaf, and with no fog array every leaf counts as dry. For fog
// volumes {-1, 3, -1}, the above-water bit alone keeps leaves 0 and 2, the underwater bit alone
// keeps leaf 1, both bits keep all three and neither keeps none.
void FilterWorldList(const WorldLeafList& in, int flags, FilteredWorldList& out)
{
	const bool under = (flags & DF_RENDER_UNDERWATER) != 0;
	const bool above = (flags & DF_RENDER_ABOVEWATER) != 0;
	out.leaves.clear();
	out.fog.clear();
	out.original.clear();
	for (int i = 0; i < in.m_LeafCount; ++i)
	{
		const bool water = in.m_pLeafFogVolume && in.m_pLeafFogVolume[i] != -1;
		const bool keep = (under && above) || (under && water) || (above && !water);
		if (!keep)
			continue;
		out.leaves.push_back(in.m_pLeafList[i]);
		out.fog.push_back(in.m_pLeafFogVolume ? in.m_pLeafFogVolume[i] : -1);
		out.original.push_back(i);
	}
	// The pointers are taken after the loop because a push_back may move a vector's storage.
	out.info.m_LeafCount = static_cast<int>(out.leaves.size());
	out.info.m_pLeafList = out.leaves.data();
	out.info.m_pLeafFogVolume = out.fog.data();
}

// The midpoint of the bounds is added to the origin with no rotation applied. Bounds from (-8, -8,
// 0) to (8, 8, 64) give a point 32 units above the origin.
Vector RenderableCentre(IClientRenderable* renderable)
{
	Vector mins, maxs;
	renderable->GetRenderBounds(mins, maxs);
	return renderable->GetRenderOrigin() + (mins + maxs) * 0.5f;
}
} // namespace

// Translates the pass's DF_ bits into the engine's own; a bit not tested here is dropped. Above
// and under water each add their own bit and share 0x4, so the two together give 0x7, and the sky
// box with above water gives 0x15.
unsigned int BuildEngineDrawWorldListFlags(int drawFlags)
{
	unsigned int flags = 0;
	if (drawFlags & DF_DRAWSKYBOX)
		flags |= 0x10;
	if (drawFlags & DF_RENDER_ABOVEWATER)
		flags |= 0x1 | 0x4;
	if (drawFlags & DF_RENDER_UNDERWATER)
		flags |= 0x2 | 0x4;
	if (drawFlags & DF_RENDER_WATER)
		flags |= 0x8;
	if (drawFlags & DF_RENDER_PASSED_BIT5)
		flags |= 0x20;
	if (drawFlags & DF_RENDER_PASSED_TOP)
		flags |= 0x80000000u;
	return flags;
}

// The translucent draws run leaf by leaf, so the sky box and the top bit are removed before the
// translation. A pass with the sky box and above water gives 0x5 here instead of 0x15.
unsigned int BuildEngineTranslucentFlags(int drawFlags)
{
	return BuildEngineDrawWorldListFlags(drawFlags & ~(DF_DRAWSKYBOX | DF_RENDER_PASSED_TOP));
}

void CViewRender::SetupVis(const viewsetup_t& view)
{
	QV_PROFILE("CViewRender::SetupVis");
	if (!render)
		return;
	// The extra origins replace the view's own origin and are not added to it. A caller that sets
	// them and still wants to see from the camera has to include the camera's position among them.
	if (m_bUseExtraVisOrigins)
		render->ViewSetupVis(m_bForceNoVis, m_nNumVisOrigins, m_rgVisOrigins);
	else
		render->ViewSetupVis(m_bForceNoVis, 1, &view.origin);
}

void CViewRender::DisableFog()
{
	QV_PROFILE("CViewRander::DisableFog()");
	if (materials)
		materials->FogMode(0);
}

// --- one complete view ---

void CViewRender::RenderView(const viewsetup_t& viewIn, bool drawViewModel)
{
	QV_PROFILE("CViewRender::RenderView");
	// A copy, because the clear flags are changed below according to what the sky box drew and
	// where the camera stands.
	viewsetup_t view = viewIn;
	if (render)
		render->SceneBegin();
	bool drawSkybox = r_skybox.GetInt() != 0;
	const bool drew3dSkybox = Draw3dSkyboxworld(view);
	if (drew3dSkybox)
	{
		// The 3-D sky box is already in the frame: clearing the colour would wipe it out, and the
		// plain sky box would be painted over it.
		view.clearColor = false;
		drawSkybox = false;
	}
	if ((drew3dSkybox || !view.clearColor) && enginetrace)
	{
		// A camera inside walls shows a cleared screen.
		if (enginetrace->GetPointContents(view.origin, nullptr) == kContentsSolid)
			view.clearColor = true;
	}
	if (g_pScriptIntroData)
		DrawScriptedIntro(view, *g_pScriptIntroData);
	else
		ViewDrawScene(drew3dSkybox, drawSkybox, view, VIEW_ID_MAIN, 0);

	if (engine)
		engine->View3DSceneComplete();
	// Fog goes off before the labels, the view model and the screen effects, so that none of them
	// is drawn with the scene's fog.
	DisableFog();
	if (render)
	{
		render->SceneEndLights();
		render->SceneEndMasked();
	}
	DrawVoiceHeadLabels();
	DrawViewModel(view, drawViewModel);
	PixelVis_EndScene();
	if (g_pClientMode)
		g_pClientMode->PostRender();

	// The screen fade of the view effects.
	{
		uint8_t fade[4] = {0, 0, 0, 0};
		bool modulate = false;
		// The smoke fog is drawn between reading the fade and drawing it, so the fade also covers
		// the smoke. The modulate flag chooses which of the two single-colour materials carries
		// the fade colour.
		vieweffects->GetFadeParams(view.context, &fade[0], &fade[1], &fade[2], &fade[3], &modulate);
		DrawSmokeFogOverlay();
		if (render)
			render->ViewDrawFade(fade, modulate ? m_ModulateSingleColor : m_TranslucentSingleColor);
	}
	PerformScreenOverlay(view);
	if (engine)
		engine->ViewServiceStep();
	if (mat_bloom.GetInt() && g_pMaterialSystemHardwareConfig && g_pMaterialSystemHardwareConfig->GetSupportLevel() >= 90)
		DrawBloom(view);

	viewsetup_t view2D = view;
	// Both clears are turned off because the 2-D view goes on top of a finished frame.
	view2D.clearColor = view2D.clearDepth = false;
	if (render)
		render->Push2DView(view2D);
	DrawDebugTextures(view2D);
	if (render)
		render->Pop2DView();

	TestMotion(view);
	++m_ViewsRendered;
	if (cl_overdraw_test.GetInt())
	{
		// Forty faint layers over the whole screen show what filling it costs.
		g_SmokeFogOverlay.m_flFogAmount = 20.0f / 255.0f;
		for (int i = 0; i < 40; ++i)
			DrawSmokeFogOverlay();
		g_SmokeFogOverlay.m_flFogAmount = 0.0f;
	}
}

// Keeps the last eight origins in a ring and adds up the eight gaps between neighbours, including
// the one that closes the ring from newest to oldest. Moving straight on at 10 units a view gives
// seven gaps of 10 and a closing one of 70: 140 / 8 = 17.5, above the default of 6, so the
// transitions are turned on. At 3 units a view the result is 5.25 and they stay off.
void CViewRender::TestMotion(const viewsetup_t& view)
{
	m_LastViewOrigins[m_nLastViewOriginIndex] = view.origin;
	m_nLastViewOriginIndex = (m_nLastViewOriginIndex + 1) & 7;
	float total = 0.0f;
	for (int i = 0; i < 8; ++i)
		total += (m_LastViewOrigins[i] - m_LastViewOrigins[(i + 1) & 7]).Length();
	if (ConVar* covert = FindVar("r_DoCovertTransitions"))
		covert->SetValueInt(total / 8.0f > r_TransitionSensitivity.GetFloat() ? 1 : 0);
}

// The current view is set up first, since later steps read its origin, forward vector and id
// instead of the view passed in. Visibility comes before DrawScene because the world lists are
// built from it. The base flags stay in force for every pass of the view, while m_DrawFlags
// belongs to a single pass and is zero before and after.
void CViewRender::ViewDrawScene(bool, bool drawSkybox, const viewsetup_t& view, int viewId, int baseDrawFlags)
{
	QV_PROFILE("CViewRender::ViewDrawScene");
	m_BaseDrawFlags = baseDrawFlags;
	m_DrawFlags = 0;
	SetupCurrentView(view.origin, view.angles, viewId, &view);
	IGameSystem::PreRenderAllSystems();
	SetupVis(view);
	g_ParticleMgr.IncrementFrameCode();

	DrawScene(drawSkybox, view);
	// Once a view, when its world and entities are drawn, whatever its water passes.
	g_ParticleMgr.DrawAfterWorldEffects();

	FinishSceneView(view, true);
	m_DrawFlags = 0;
}

// The debug step comes last because it also settles which particle effects count as undrawn;
// whatever a view still has to draw belongs before it.
void CViewRender::FinishSceneView(const viewsetup_t& view, bool drawPrecipitation)
{
	DisableFog();
	CGlowOverlay::DrawOverlays();
	PixelVis_EndView();
	if (drawPrecipitation)
		DrawPrecipitation();
	if (engine)
		engine->ViewServiceStep();
	Draw3DDebuggingInfo(view);
}

// The whole scene in one pass, with no split by water: the list from the engine is used
// unfiltered, both to collect the renderables and to draw them.
void CViewRender::DrawWorldAndEntities(bool drawSkybox, const viewsetup_t& view)
{
	QV_PROFILE("CViewRender::DrawWorldAndEntities");
	EnableWorldFog();
	if (render)
		render->SetCurrentView(view, CurrentViewID(), drawSkybox ? 0x870 : 0x70);
	WorldLeafList info;
	BuildWorldRenderLists(view, info, true, true, -1);
	// Must be raised before the two calls below. ComputeTranslucentRenderLeaf and SetupRenderList
	// both use this number, and it has to be the same for one render list.
	++m_RenderListsBuilt;
	if (ShouldDrawEntities() && ClientLeafSystem())
		ClientLeafSystem()->ComputeTranslucentRenderLeaf(info.m_LeafCount, info.m_pLeafList, nullptr, m_RenderListsBuilt);
	SetupRenderList(&view, info, RenderList());
	if (engine)
		engine->ViewServiceStep();
	m_DrawFlags = m_BaseDrawFlags;
	// Must stay equal to the value given to SetCurrentView above: the sky box turns 0x70 into
	// 0x870.
	const int flags = drawSkybox ? 0x870 : 0x70;
	DrawWorld(info, RenderList(), flags, 0.0f);
	DrawOpaqueRenderables(info, RenderList());
	DrawTranslucentRenderables(info, RenderList(), flags, 0);
	m_DrawFlags = 0;
	g_ParticleMgr.DrawAfterWorldEffects();
}

// One pass of a scene that is drawn in parts, steered by its flags. The list in info is filled
// here if the flags ask for it; otherwise it must still hold the leaves of an earlier pass. The
// view id, the height clip mode and m_DrawFlags are set for the pass and set back at the end, so
// anything added here that returns early would leave them wrong for the next pass.
void CViewRender::DrawSceneWithFlags(const viewsetup_t& viewIn, WorldLeafList& info, CRenderList& renderList,
									 float waterHeight, int flags, int viewId, float waterZAdjust, int waterLeaf)
{
	QV_PROFILE("CViewRender::DrawSceneWithFlags");
	const int savedViewId = CurrentViewID();
	viewsetup_t view = viewIn;
	// Without either clear bit the pass sets up no target or view of its own and draws on into
	// what is current.
	if (flags & (DF_CLEARCOLOR | DF_CLEARDEPTH))
	{
		view.clearColor = (flags & DF_CLEARCOLOR) != 0;
		view.clearDepth = (flags & DF_CLEARDEPTH) != 0;
		SetupWaterRenderTarget(view, waterHeight, flags);
	}
	SetCurrentViewID(viewId);
	if ((flags & (DF_CLEARCOLOR | DF_CLEARDEPTH)) && render)
		render->SetCurrentView(view, viewId, flags | m_BaseDrawFlags);
	if (flags & DF_BUILDWORLDLISTS)
		BuildWorldRenderLists(view, info, (flags & DF_CLEARDEPTH) != 0, (flags & DF_DRAW_ENTITITES) != 0, waterLeaf);
	if (engine)
		engine->ViewServiceStep();
	if (materials)
	{
		// Mode 1 is used with the clip-below bit, 2 without it, and 0 turns clipping off. The 0 is
		// set explicitly so that a mode from earlier drawing can't carry over into this pass.
		if ((flags & DF_CLIP_Z) && mat_clipz.GetInt())
			materials->SetHeightClipMode((flags & DF_CLIP_BELOW) ? 1 : 2);
		else
		{
			materials->SetHeightClipMode(0);
		}
	}
	// A pass that keeps the depth buffer adds to a picture already begun, where a sky would be
	// drawn a second time. The bit is taken from the pass's own flags before the base flags are
	// joined in.
	if (!(flags & DF_CLEARDEPTH))
		flags &= ~DF_DRAWSKYBOX;
	m_DrawFlags = flags | m_BaseDrawFlags;
	// Read after the water target has been set up, so the end of the pass puts back the target
	// that was current when its drawing began, whatever the draws switched to in between.
	ITexture* savedTarget = materials ? materials->GetRenderTarget() : nullptr;
	if (materials && engine && engine->GetGraphicsSupportLevel() >= 80)
		materials->SetFrameBufferCopyTexture(GetPowerOfTwoFrameBufferTexture(), 0);

	DrawWorld(info, renderList, m_DrawFlags, waterZAdjust);

	CKeptFilteredWorldList kept;
	FilteredWorldList& filtered = kept.list;
	// The world above was drawn from the full list, with the flags choosing its side of the water.
	// From here on the filtered list counts: the render list's leaf numbers are places in it, so
	// building and drawing must both be given filtered.info. Passing info to one of them would
	// pair renderables with the wrong leaves.
	FilterWorldList(info, m_DrawFlags, filtered);
	if (m_DrawFlags & DF_DRAW_ENTITITES)
	{
		BuildRenderableRenderLists(&view, filtered.info, renderList);
		DrawOpaqueRenderables(filtered.info, renderList);
		DrawTranslucentRenderables(filtered.info, renderList, m_DrawFlags, 0);
	}
	else
	{
		// With no leaf kept this runs from -1 down to 0, which is no step at all.
		DrawTranslucentWorldInLeaves(filtered.info.m_LeafCount - 1, 0, filtered.info, m_DrawFlags);
	}
	// The main view is left out because FinishSceneView ends it, once all its passes are done.
	if (CurrentViewID() != VIEW_ID_MAIN)
		PixelVis_EndView();
	if (materials)
	{
		materials->SetRenderTarget(savedTarget);
		materials->SetHeightClipMode(0);
	}
	m_DrawFlags = m_BaseDrawFlags;
	SetCurrentViewID(savedViewId);
}

// Builds the engine's leaf list into info and, if renderables are wanted, prepares the shadows,
// static props and detail objects that go with it. It has to run before SetupRenderList, which
// reads the leaves and the new m_WorldListsBuilt.
void CViewRender::BuildWorldRenderLists(const viewsetup_t& view, WorldLeafList& info, bool updateLightmaps,
										bool buildRenderables, int forcedViewLeaf)
{
	QV_PROFILE_BUDGET("BuildWorldRenderLists", "World Rendering");
	// Entities that came into the potentially visible set are told so.
	if (CClientLeafSystem* leaves = ClientLeafSystem())
	{
		auto& notifiers = ClientEntityList().PVSNotifiers();
		for (unsigned short i = notifiers.Head(); notifiers.IsValidIndex(i); i = notifiers.Next(i))
		{
			PVSNotifierEntry_t& entry = notifiers[i];
			// INPVS_YES says that the entity is known to be visible, INPVS_THISFRAME that this was
			// confirmed in the current frame. A newcomer gets both bits and one notification. An
			// entity already known just has the second bit renewed, silently, and once it is set
			// the test is skipped for later lists of the frame.
			if (!(entry.m_InPVSStatus & INPVS_YES))
			{
				if (leaves->TestRenderableInPVS(entry.m_pRenderable))
				{
					entry.m_InPVSStatus |= INPVS_YES | INPVS_THISFRAME;
					entry.m_pNotifier->NotifyPVSStatus(true);
				}
			}
			else if (!(entry.m_InPVSStatus & INPVS_THISFRAME) && leaves->TestRenderableInPVS(entry.m_pRenderable))
			{
				entry.m_InPVSStatus |= INPVS_THISFRAME;
			}
		}
	}
	++m_WorldListsBuilt;
	if (render)
		render->BuildWorldLists(&info, updateLightmaps, forcedViewLeaf);
	if (buildRenderables)
	{
		ClientShadowMgr()->ComputeShadowTextures(info.m_LeafCount, info.m_pLeafList);
		// The level overview shows every prop; otherwise a zoom sees them as much nearer.
		if (staticpropmgr)
		{
			const ConVar* overview = cvar ? cvar->FindVar("cl_leveloverview") : nullptr;
			const bool overviewShown = overview && overview->GetFloat() > 0.0f;
			staticpropmgr->ComputePropOpacity(CurrentViewOrigin(), overviewShown ? -1.0f : LocalFovDistanceFactor());
		}
		DetailObjectSystem()->BuildDetailObjectRenderLists();
	}
}

// Fills the render list for a leaf list that already exists, so a water pass can reuse the world
// list and still collect its own renderables. The raised number marks the translucent leaves and
// the render list as one build.
void CViewRender::BuildRenderableRenderLists(const viewsetup_t* view, const WorldLeafList& info,
											 CRenderList& renderList)
{
	++m_RenderListsBuilt;
	if (ShouldDrawEntities() && ClientLeafSystem())
		ClientLeafSystem()->ComputeTranslucentRenderLeaf(info.m_LeafCount, info.m_pLeafList, nullptr, m_RenderListsBuilt);
	SetupRenderList(view, info, renderList);
}

void CViewRender::SetupRenderList(const viewsetup_t* view, const WorldLeafList& info, CRenderList& renderList)
{
	QV_PROFILE("CViewRender::SetupRenderList");
	// The counts are cleared before the early return below, so with entities turned off the draws
	// find an empty list and not the last pass's entries.
	for (int32_t& count : renderList.m_RenderGroupCounts)
		count = 0;
	LeafRenderSetup_t setup;
	setup.m_pRenderList = &renderList;
	setup.m_vecRenderOrigin = view ? view->origin : Vector();
	setup.m_nRenderFrame = m_RenderListsBuilt;
	setup.m_nDetailBuildFrame = m_WorldListsBuilt;
	setup.m_bDrawDetailProps =
		(g_pClientMode ? g_pClientMode->ShouldDrawDetailObjects() : true) && r_DrawDetailProps.GetInt() != 0;
	const float limit = cl_maxrenderable_dist.GetFloat();
	// Squared, to be compared with squared distances: the default of 3000 becomes 9,000,000.
	// Without a view it is 0, and the entries are not sorted either.
	setup.m_flRenderDistSq = view ? limit * limit : 0.0f;
	m_LastRenderDistSq = setup.m_flRenderDistSq;
	CClientLeafSystem* leaves = ClientLeafSystem();
	if (!ShouldDrawEntities() || !leaves)
		return;
	for (int i = 0; i < info.m_LeafCount; ++i)
	{
		// Collecting a leaf appends its entries, so those from this count onward belong to leaf i.
		// Sorting that stretch alone keeps the leaves themselves in order, which
		// DrawTranslucentRenderables relies on.
		const int before = renderList.m_RenderGroupCounts[RENDER_GROUP_TRANSLUCENT];
		leaves->CollectRenderablesInLeaf(info.m_pLeafList[i], i, setup);
		// The translucent entries of one leaf, back to front along the view.
		if (view && renderList.m_RenderGroupCounts[RENDER_GROUP_TRANSLUCENT] - before >= 2)
			SortTranslucentEntries(*view, renderList, before);
	}
}

// Sorts the entries from first to the end by their depth along the view direction, nearest first.
// The translucent draws walk the list from its end, so the farthest is drawn first. Something
// behind the camera has a negative depth and comes out nearest.
void CViewRender::SortTranslucentEntries(const viewsetup_t& view, CRenderList& renderList, int first)
{
	RenderListEntry_t* entries = renderList.m_RenderGroups[RENDER_GROUP_TRANSLUCENT] + first;
	const int count = renderList.m_RenderGroupCounts[RENDER_GROUP_TRANSLUCENT] - first;
	Vector forward;
	AnglesToVectors(view.angles, &forward, nullptr, nullptr);
	// The distances of one leaf's entries, in storage kept from the leaves sorted before.
	static std::vector<float> kept;
	std::vector<float> distance;
	distance.swap(kept);
	distance.resize(static_cast<size_t>(count));
	// Worked out once for each entry and then moved along with it, so that the sort makes no
	// further calls into the renderables. The two arrays must be shifted in step.
	for (int i = 0; i < count; ++i)
		distance[i] = DotProduct(RenderableCentre(entries[i].m_pRenderable) - view.origin, forward);
	// Shell sort, gaps 4, 2, 1, into ascending distance.
	for (int gap : {4, 2, 1})
		for (int i = gap; i < count; ++i)
		{
			const RenderListEntry_t entry = entries[i];
			const float d = distance[i];
			int j = i;
			// Depths {30, 10, 20} pass gap 4 unchanged, become {20, 10, 30} with gap 2 and {10,
			// 20, 30} with gap 1. The strict comparison leaves equal depths where they are.
			for (; j >= gap && distance[j - gap] > d; j -= gap)
			{
				entries[j] = entries[j - gap];
				distance[j] = distance[j - gap];
			}
			entries[j] = entry;
			distance[j] = d;
		}
	distance.swap(kept);
}

// --- drawing ---

void CViewRender::DrawWorld(const WorldLeafList& info, CRenderList&, int flags, float waterZAdjust)
{
	QV_PROFILE_BUDGET("DrawWorld", "World Rendering");
	QV_PROFILE_INCREMENT_COUNTER("RenderWorld", QV_BUDGET_OTHER);
	if (!r_drawopaqueworld.GetInt())
		return;
	const int saved = m_DrawFlags;
	m_DrawFlags |= flags;
	if (render)
		render->DrawWorldLists(info, BuildEngineDrawWorldListFlags(flags), waterZAdjust);
	m_DrawFlags = saved;
}

void CViewRender::DrawOpaqueRenderables(const WorldLeafList&, CRenderList& renderList)
{
	QV_PROFILE("CViewRender::DrawOpaqueRenderables");
	if (!r_drawopaquerenderables.GetInt() || !ShouldDrawEntities())
		return;
	if (render)
		render->SetBlend(1.0f);
	// Asked once, so that the reset before the loop and the draw after it go together. While
	// batching is on, ropes gather in the manager's cache and appear when the loop is over.
	const bool batchRopes = RopesBatched();
	if (batchRopes)
		RopeManager()->ResetRenderCache();
	const int count = renderList.m_RenderGroupCounts[RENDER_GROUP_OPAQUE];
	for (int i = 0; i < count; ++i)
	{
		const RenderListEntry_t& entry = renderList.m_RenderGroups[RENDER_GROUP_OPAQUE][i];
		IClientRenderable* renderable = entry.m_pRenderable;
		float colour[3];
		renderable->GetColorModulation(colour);
		if (render)
		{
			render->SetColorModulation(colour);
			render->NoteRenderableDrawn(renderable, RENDER_GROUP_OPAQUE);
		}
		renderable->DrawModel(entry.m_TwoPass ? kStudioRender | kStudioTwoPass : kStudioRender);
	}
	if (batchRopes)
		RopeManager()->DrawRenderCache();
}

namespace
{
// Ropes drawn among the translucent renderables join the rope manager's batch like the opaque
// ones, and the batch is drawn when the pass ends, so none is queued and then lost.
class CTranslucentRopeBatch
{
public:
	CTranslucentRopeBatch() : m_bBatch(RopesBatched())
	{
		if (m_bBatch)
			RopeManager()->ResetRenderCache();
	}
	~CTranslucentRopeBatch()
	{
		if (m_bBatch)
			RopeManager()->DrawRenderCache();
	}
	CTranslucentRopeBatch(const CTranslucentRopeBatch&) = delete;
	CTranslucentRopeBatch& operator=(const CTranslucentRopeBatch&) = delete;

private:
	// The answer from the start of the pass, kept so that the destructor draws a batch exactly
	// when the constructor reset one, even if the setting changes in between.
	bool m_bBatch;
};
} // namespace

// The refraction copy is renewed right before the draw, so that it holds everything already drawn
// behind this renderable. A blend of 128 gives an alpha of about 0.5, and 0 skips the draw. The
// blend stays set afterwards, so the callers put it back to 1 when their pass is over.
void CViewRender::DrawTranslucentRenderable(const RenderListEntry_t& entry)
{
	IClientRenderable* renderable = entry.m_pRenderable;
	if (renderable->UsesFrameBufferTexture())
		UpdateRefractTexture();
	const float alpha = renderable->GetFxBlend() * (1.0f / 255.0f);
	if (alpha <= 0.0f)
		return;
	float colour[3];
	renderable->GetColorModulation(colour);
	if (render)
	{
		render->SetBlend(alpha);
		render->SetColorModulation(colour);
		render->NoteRenderableDrawn(renderable, RENDER_GROUP_TRANSLUCENT);
	}
	renderable->DrawModel(entry.m_TwoPass ? kStudioTransparency | kStudioRender | kStudioTwoPass
										  : kStudioTransparency | kStudioRender);
}

void CViewRender::DrawTranslucentRenderablesNoWorld(CRenderList& renderList, int viewId)
{
	QV_PROFILE("CViewRender::DrawTranslucentRenderablesNoWorld");
	if (!ShouldDrawEntities() || !r_drawtranslucentrenderables.GetInt())
		return;
	// The lone particles of the shared emitters, the sky box's set in its own view.
	CEZParticleInit::DrawSingletons(viewId == VIEW_ID_3DSKY);
	// Its destructor runs after the blend below is back at 1, so the batched ropes don't take on
	// the alpha of the last renderable.
	CTranslucentRopeBatch ropes;
	for (int i = renderList.m_RenderGroupCounts[RENDER_GROUP_TRANSLUCENT]; i-- > 0;)
		DrawTranslucentRenderable(renderList.m_RenderGroups[RENDER_GROUP_TRANSLUCENT][i]);
	if (render)
		render->SetBlend(1.0f);
}

// Both ends are included and the walk goes down, the same way the translucent renderables are
// drawn. If from is less than to, nothing is drawn.
void CViewRender::DrawTranslucentWorldInLeaves(int from, int to, const WorldLeafList& info, int flags)
{
	QV_PROFILE_BUDGET("CViewRender::DrawTranslucentWorldInLeaves", "World Rendering");
	if (!render)
		return;
	const unsigned int engineFlags = BuildEngineTranslucentFlags(flags);
	for (int leaf = from; leaf >= to; --leaf)
		if (render->LeafHasTranslucentSurfaces(info, leaf, engineFlags))
			render->DrawTranslucentSurfaces(info, leaf, engineFlags);
}

// Draws the gathered leaves in one call and empties the list, so no leaf is drawn twice. Of the
// view only the origin is read, which is why callers may pass one with nothing else filled in.
void CViewRender::DrawDetailLeaves(const viewsetup_t& view, std::vector<int>& detailLeaves)
{
	if (!detailLeaves.empty())
		DetailObjectSystem()->RenderTranslucentDetailObjects(view.origin, CurrentViewForward(),
															 static_cast<int>(detailLeaves.size()), detailLeaves.data());
	detailLeaves.clear();
}

// Detail leaves are gathered for as long as possible and drawn when a leaf with translucent
// surfaces needs them behind it. From 5 to 3, with details in all three leaves and surfaces in
// leaf 4: 5 is gathered, then drawn; the surfaces of 4 follow; 4 and 3 are gathered and left in
// detailLeaves. The caller has to draw or remove what is left.
void CViewRender::DrawTranslucentWorldAndDetailPropsInLeaves(int from, int to, const WorldLeafList& info,
												 unsigned int engineFlags, std::vector<int>& detailLeaves)
{
	QV_PROFILE_BUDGET("CViewRender::DrawTranslucentWorldAndDetailPropsInLeaves", "World Rendering");
	CClientLeafSystem* leaves = ClientLeafSystem();
	for (int index = from; index >= to; --index)
	{
		if (render && render->LeafHasTranslucentSurfaces(info, index, engineFlags))
		{
			viewsetup_t current;
			current.origin = CurrentViewOrigin();
			DrawDetailLeaves(current, detailLeaves);
			render->DrawTranslucentSurfaces(info, index, engineFlags);
		}
		if (leaves && leaves->ShouldDrawLeafDetailObjects(info.m_pLeafList[index], m_WorldListsBuilt))
			detailLeaves.push_back(info.m_pLeafList[index]);
	}
}

// Weaves translucent world surfaces, detail objects and renderables into one walk from the last
// leaf to the first. With six leaves and renderables in leaves 4 and 1, it draws the world of 5
// and 4, the renderables of 4, the world of 3 to 1, the renderables of 1, and finally the world of
// 0. This needs a render list built from this same info, with its entries grouped by rising leaf
// number.
void CViewRender::DrawTranslucentRenderables(const WorldLeafList& info, CRenderList& renderList, int flags,
											 int viewId)
{
	QV_PROFILE("CViewRender::DrawTranslucentRenderables");
	if (!r_drawtranslucentworld.GetInt())
	{
		// Returns before the rope batch below exists, because the function called here opens one
		// of its own.
		DrawTranslucentRenderablesNoWorld(renderList, viewId);
		return;
	}
	const unsigned int engineFlags = BuildEngineTranslucentFlags(flags);
	CTranslucentRopeBatch ropes;
	DetailObjectSystem()->BeginTranslucentDetailRendering();
	std::vector<int> detailLeaves;
	int currentLeaf = info.m_LeafCount - 1;
	viewsetup_t current;
	current.origin = CurrentViewOrigin();
	CClientLeafSystem* leaves = ClientLeafSystem();
	if (ShouldDrawEntities() && r_drawtranslucentrenderables.GetInt())
	{
		CEZParticleInit::DrawSingletons(viewId == VIEW_ID_3DSKY);
		int i = renderList.m_RenderGroupCounts[RENDER_GROUP_TRANSLUCENT] - 1;
		while (i >= 0)
		{
			const int leafIndex = renderList.m_RenderGroups[RENDER_GROUP_TRANSLUCENT][i].m_iWorldListInfoLeaf;
			DrawTranslucentWorldAndDetailPropsInLeaves(currentLeaf, leafIndex, info, engineFlags, detailLeaves);
			const int leaf = leafIndex < info.m_LeafCount ? info.m_pLeafList[leafIndex] : -1;
			const bool details = leaves && leaves->ShouldDrawLeafDetailObjects(leaf, m_WorldListsBuilt);
			if (!details)
			{
				DrawDetailLeaves(current, detailLeaves);
				// Moves the outer loop's own index. The entry that chose leafIndex matches it, so
				// at least one entry is used up each time round and the outer loop ends.
				for (; i >= 0 && renderList.m_RenderGroups[RENDER_GROUP_TRANSLUCENT][i].m_iWorldListInfoLeaf == leafIndex;
					 --i)
					DrawTranslucentRenderable(renderList.m_RenderGroups[RENDER_GROUP_TRANSLUCENT][i]);
			}
			else
			{
				// Leaf L's own detail objects go around its renderables.
				if (!detailLeaves.empty())
					detailLeaves.pop_back();
				// The walk above gathered this leaf last, by the same test that set details, so
				// the entry just removed is this leaf. What remains lies farther back and is drawn
				// now, while this leaf's objects are drawn in portions between its renderables.
				DrawDetailLeaves(current, detailLeaves);
				for (; i >= 0 && renderList.m_RenderGroups[RENDER_GROUP_TRANSLUCENT][i].m_iWorldListInfoLeaf == leafIndex;
					 --i)
				{
					const RenderListEntry_t& entry = renderList.m_RenderGroups[RENDER_GROUP_TRANSLUCENT][i];
					const Vector point = entry.m_pRenderable->GetRenderOrigin();
					DetailObjectSystem()->RenderTranslucentDetailObjectsInLeaf(current.origin, CurrentViewForward(), leaf,
																			 &point);
					DrawTranslucentRenderable(entry);
				}
				DetailObjectSystem()->RenderTranslucentDetailObjectsInLeaf(current.origin, CurrentViewForward(), leaf,
																		 nullptr);
			}
			detailLeaves.clear();
			// The world of leafIndex itself is done, so the next stretch begins one leaf below it.
			currentLeaf = leafIndex - 1;
		}
	}
	// Covers the leaves below the last one with renderables. If there were none, or entities are
	// turned off, that is the whole list.
	DrawTranslucentWorldAndDetailPropsInLeaves(currentLeaf, 0, info, engineFlags, detailLeaves);
	DrawDetailLeaves(current, detailLeaves);
	if (render)
		render->SetBlend(1.0f);
}

void CViewRender::DrawViewModel(const viewsetup_t& view, bool drawViewModel)
{
	QV_PROFILE("CViewRender::DrawViewModel");
	// A chase camera's third-person view hides the view model (the game layer's own third-person
	// switch is another thing).
	if (!drawViewModel || !r_drawviewmodel.GetInt() || (input && input->CAM_IsThirdPerson()) || !ShouldDrawEntities())
		return;
	const int viewEntity = render ? render->GetViewEntity() : 0;
	// Entity numbers up to the client limit belong to players. When the view comes from any other
	// entity there is no view model to show.
	if (engine && viewEntity > engine->GetMaxClients())
		return;
	CClientLeafSystem* leaves = ClientLeafSystem();
	if (!leaves)
		return;
	if (materials)
	{
		materials->MatrixMode(MATERIAL_PROJECTION);
		materials->PushMatrix();
		// Squeezes the view model into the nearest tenth of the depth range, so that walls close
		// to the camera don't cut into it. All the early returns stand above this point, so the
		// pushed matrix and the depth range are always put back below.
		materials->SetDepthRange(0.0f, 0.1f);
	}
	if (render)
		render->SetViewModelProjection(view.fovViewmodel, view.zNearViewmodel, view.zFarViewmodel);
	std::vector<IClientRenderable*> opaque, translucent;
	opaque.reserve(32);
	translucent.reserve(32);
	leaves->CollectViewModelRenderables(opaque, translucent);
	for (const std::vector<IClientRenderable*>* list : {&opaque, &translucent})
		for (IClientRenderable* renderable : *list)
			if (renderable->ShouldDraw())
			{
				if (render)
					render->NoteRenderableDrawn(renderable, RENDER_GROUP_VIEWMODEL_OPAQUE);
				renderable->DrawModel(kStudioRender);
			}
	if (materials)
	{
		materials->SetDepthRange(0.0f, 1.0f);
		// The mode is set again because drawing the models may have changed it, and the pop must
		// reach the projection matrix that was pushed.
		materials->MatrixMode(MATERIAL_PROJECTION);
		materials->PopMatrix();
	}
}

void CViewRender::PerformScreenOverlay(const viewsetup_t&)
{
	QV_PROFILE("CViewRender::PerformScreenOverlay");
	if (!m_ScreenOverlayMaterial || !materials)
		return;
	// An overlay that reads the frame needs a copy of it made first, since it can't read the
	// target it is drawing to. One that reads nothing is drawn as a plain white fade with its own
	// material.
	if (m_ScreenOverlayMaterial->NeedsFullFrameBufferTexture())
	{
		ITexture* copy = GetFullFrameFrameBufferTexture(0);
		materials->CopyRenderTargetToTexture(copy);
		materials->SetFrameBufferCopyTexture(copy, 0);
		materials->DrawScreenSpaceQuad(m_ScreenOverlayMaterial);
	}
	else if (m_ScreenOverlayMaterial->NeedsFrameBufferTexture())
	{
		UpdateRefractTexture();
		materials->DrawScreenSpaceQuad(m_ScreenOverlayMaterial);
	}
	else if (render)
	{
		const uint8_t white[4] = {255, 255, 255, 255};
		render->ViewDrawFade(white, m_ScreenOverlayMaterial);
	}
}

void CViewRender::Draw3DDebuggingInfo(const viewsetup_t&)
{
	QV_PROFILE("CViewRender::Draw3DDebuggingInfo");
	if (render)
		render->DrawDebugDisplays();
	g_pEffectsList->DrawEffects(g_engineGlobals ? g_engineGlobals->frametime : 0.0f);
	// What was drawn by now counts as seen: unseen effects may skip their work next frame.
	g_ParticleMgr.SimulateUndrawnEffects();
}

void CViewRender::DrawBloom(const viewsetup_t&)
{
	if (!materials)
		return;
	const char* names[4] = {"dev/downsample", "dev/blurfilterx", "dev/blurfiltery", "dev/bloom"};
	IMaterial* bloom[4];
	for (int i = 0; i < 4; ++i)
	{
		// All four materials are checked before any target or viewport is touched, so giving up
		// here leaves nothing to restore.
		bloom[i] = materials->LookupMaterial(names[i], TEXTURE_GROUP_OTHER, false);
		if (!bloom[i] || bloom[i]->IsMissingMaterial())
			return;
	}
	ITexture* small0 = GetSmallBufferHDR0();
	ITexture* small1 = GetSmallBufferHDR1();
	if (!small0 || !small1)
		return;
	int vx, vy, vw, vh;
	materials->GetViewport(vx, vy, vw, vh);
	ITexture* saved = materials->GetRenderTarget();
	materials->CopyRenderTargetToTexture(GetFullFrameFrameBufferTexture(0));
	const int w = small0->GetActualWidth(), h = small0->GetActualHeight();
	// The steps alternate between the two small buffers, because a step can't read the buffer it
	// writes to. The result ends in small0, and the fourth material is then drawn onto the saved
	// target. The width and height of small0 serve for both buffers.
	ITexture* targets[3] = {small0, small1, small0};
	for (int i = 0; i < 3; ++i)
	{
		materials->SetRenderTarget(targets[i]);
		materials->Viewport(0, 0, w, h);
		materials->DrawScreenSpaceQuad(bloom[i]);
	}
	materials->SetRenderTarget(saved);
	materials->Viewport(vx, vy, vw, vh);
	materials->DrawScreenSpaceQuad(bloom[3]);
}

namespace
{
// The debug squares' texture coordinates run from 1/512 to 513/512.
constexpr float kDebugTexelLow = 1.0f / 512.0f, kDebugTexelHigh = 513.0f / 512.0f;

// A rectangle of the material on the 2-D view, from (x, y) to (x + wide, y + tall); flipped, the
// texture is upside down.
void DrawDebugQuad(IMaterial* material, float x, float y, float wide, float tall, bool flipped)
{
	if (!material)
		return;
	materials->Bind(material);
	IMesh* mesh = materials->DynamicMeshFor(true);
	if (!mesh)
		return;
	const float top = flipped ? kDebugTexelHigh : kDebugTexelLow, bottom = flipped ? kDebugTexelLow : kDebugTexelHigh;
	// The corners run around the rectangle. A quad needs them in that order; swapping the last two
	// would make its edges cross.
	const float corners[4][4] = {{x, y, kDebugTexelLow, top},
								 {x + wide, y, kDebugTexelHigh, top},
								 {x + wide, y + tall, kDebugTexelHigh, bottom},
								 {x, y + tall, kDebugTexelLow, bottom}};
	CMeshBuilder builder;
	builder.Begin(mesh, MATERIAL_QUADS, 1);
	for (const auto& corner : corners)
	{
		builder.Position3f(corner[0], corner[1], 0.0f);
		builder.Color4ub(255, 255, 255, 255);
		builder.TexCoord2f(0, corner[2], corner[3]);
		builder.AdvanceVertex();
	}
	builder.End(false, true);
}

// Uses materials unchecked, as DrawDebugQuad does: DrawDebugTextures has already returned if it is
// null.
IMaterial* DebugMaterial(const char* name) { return materials->LookupMaterial(name, TEXTURE_GROUP_OTHER, true); }
} // namespace

void CViewRender::DrawDebugTextures(const viewsetup_t& view)
{
	if (!materials)
		return;
	const int level = g_pMaterialSystemHardwareConfig ? g_pMaterialSystemHardwareConfig->GetSupportLevel() : 0;
	auto fullScreen = [](const char* name)
	{
		// The frame is copied anew for each picture, so with both yuv and hsv on, the second works
		// on the result of the first.
		materials->CopyRenderTargetToTexture(GetFullFrameFrameBufferTexture(0));
		materials->SetFrameBufferCopyTexture(GetFullFrameFrameBufferTexture(0), 0);
		materials->DrawScreenSpaceQuad(materials->LookupMaterial(name, TEXTURE_GROUP_OTHER, true));
	};
	if (mat_yuv.GetInt() && level > 79)
		fullScreen("debug/yuv");
	if (mat_hsv.GetInt() && level > 89)
		fullScreen("debug/hsv");
	static const char* const bloomDebug[4] = {"debug/showdestalpha", "debug/showdestalpha_blurred",
											  "debug/showblurredcolor", "debug/showdestalphatimescolor_blurred"};
	const int bloomMode = mat_bloom.GetInt();
	// Modes 2 to 5 select entries 0 to 3, so mode 3 shows "debug/showdestalpha_blurred". Mode 1 is
	// bloom with no debug picture.
	if (bloomMode >= 2 && bloomMode <= 5 && level >= 90)
		materials->DrawScreenSpaceQuad(materials->LookupMaterial(bloomDebug[bloomMode - 2], TEXTURE_GROUP_OTHER, true));
	if (render)
		render->DrawDebugDisplays();
	if (cl_drawshadowtexture.GetInt())
		ClientShadowMgr()->DrawShadowTexturePage(view.width, view.height);
	if (cl_drawmaterial.GetString()[0])
	{
		IMaterial* drawn = DebugMaterial(cl_drawmaterial.GetString());
		if (drawn)
			DrawDebugQuad(drawn, 100.0f, 100.0f, static_cast<float>(drawn->GetMappingWidth()),
						  static_cast<float>(drawn->GetMappingHeight()), false);
	}
	if (mat_showwatertextures.GetInt())
	{
		// Reflection, upside down as it was rendered, then refraction to its right.
		const float side = mat_wateroverlaysize.GetFloat();
		// At the default size of 128 the reflection covers x from 0 to 128 and the refraction 128
		// to 256. The camera and frame buffer squares below start in the same corner, so when
		// several are on, the later one covers the earlier.
		DrawDebugQuad(DebugMaterial("debug/debugreflect"), 0.0f, 0.0f, side, side, true);
		DrawDebugQuad(DebugMaterial("debug/debugrefract"), side, 0.0f, side, side, false);
	}
	if (mat_showcamerarendertarget.GetInt())
	{
		const float side = mat_camerarendertargetoverlaysize.GetFloat();
		DrawDebugQuad(DebugMaterial("debug/debugcamerarendertarget"), 0.0f, 0.0f, side, side, false);
	}
	if (mat_showframebuffertexture.GetInt())
	{
		const float side = mat_framebuffercopyoverlaysize.GetFloat();
		DrawDebugQuad(DebugMaterial("debug/debugfbtexture"), 0.0f, 0.0f, side, side, false);
	}
}
