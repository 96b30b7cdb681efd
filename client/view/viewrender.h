#pragma once
// The client's view renderer: the frame (view setup, monitors, the main view,
// the 2-D pass), and the scene passes that turn one view into draws of the
// world's leaves and the renderables the leaf system collects for them.
#include <cstdint>
#include <memory>
#include <vector>

#include "brodel1/math/vector.h"
#include "client/view/iviewrender.h"
#include "platform/engine/viewsetup.h"

class ConVar;
class IMaterial;
class ITexture;
class CRenderList;
class C_PointCamera;
struct FogVolumeInView;
struct fogparams_t;
struct WorldLeafList;
struct RenderListEntry_t;

// The draw-flag word of a scene pass.
enum DrawFlags_t
{
	DF_RENDER_REFRACTION = 0x1,
	DF_RENDER_REFLECTION = 0x2,
	DF_CLIP_Z = 0x4,
	DF_CLIP_BELOW = 0x8,
	DF_RENDER_UNDERWATER = 0x10,
	DF_RENDER_ABOVEWATER = 0x20,
	DF_RENDER_WATER = 0x40,
	DF_CLEARDEPTH = 0x100,
	DF_BUILDWORLDLISTS = 0x400,
	DF_DRAWSKYBOX = 0x800,
	DF_FUDGE_UP = 0x1000,
	DF_DRAW_ENTITITES = 0x2000,
	DF_CLEARCOLOR = 0x4000,
	DF_RENDER_PASSED_TOP = 0x8000,
	DF_RENDER_PASSED_BIT5 = 0x40000,
};

// View ids besides those of the current-view state.
enum
{
	VIEW_ID_MONITOR = 2,
	VIEW_ID_REFRACTION = 4,
	VIEW_ID_INTRO_CAMERA = 5,
	VIEW_ID_INTRO_PLAYER = 6,
	VIEW_ID_UNDERWATER = -1,
};

// How the water in view is drawn: cheap (a plain surface) or with reflection and refraction views.
struct WaterDrawPlan
{
	bool m_bCheapWater = true;
	bool m_bReflect = false;
	bool m_bRefract = false;
	bool m_bReflectEntities = false;
	bool m_bDrawWaterSurface = false;
	bool m_bOpaqueWater = true;
};
// The water decision for the water the eye sees (graphicsLevel: the engine's, below 80 always cheap).
void DetermineWaterRenderInfo(const FogVolumeInView& fogInfo, float cheapWaterEndDistance, int graphicsLevel,
							  WaterDrawPlan& info);
// The water height a pass clips at: moved epsilon past the eye when user clip planes clip and the
// eye is closer than that to the water; offset is how far it moved.
float WaterHeightForEye(float eyeZ, float waterHeight, bool userClipPlanes, float epsilon, float& offset);
// A fog colour, 0..1 each: the player's (blended along forward when it blends), with the numbers an
// override text gives replacing the components they stand for.
void ComputeFogColor(const fogparams_t& fog, const Vector& forward, bool useOverride, const char* overrideText,
					 float rgbOut[3]);

// The engine's world-drawing flags made from a pass's draw flags; the
// translucent-surface flags leave out those of the sky box and bit 15.
unsigned int BuildEngineDrawWorldListFlags(int drawFlags);
unsigned int BuildEngineTranslucentFlags(int drawFlags);
// Fields of view widened for a screen of that aspect (width over height): a 4:3 screen keeps them.
float ScaleFOVByWidthRatio(float fov, float aspect);
// The far plane when "r_farz" is below 1: the map's extent across a cube's diagonal, or the fog's.
float ComputeViewFarZ(float farzSetting, float mapExtents, float fogFarZ);

class CViewRender final : public IViewRender
{
public:
	CViewRender();
	~CViewRender() override;
	CViewRender(const CViewRender&) = delete;
	CViewRender& operator=(const CViewRender&) = delete;

	// --- IViewRender ---
	void Init() override;
	void LevelInit() override;
	void LevelShutdown() override;
	void OnRenderStart() override;
	void Render(vrect_t* rect) override;
	void RenderView(const viewsetup_t& view, bool drawViewModel) override;
	int GetDrawFlags() override { return m_DrawFlags; }
	void StartPitchDrift() override;
	void StopPitchDrift() override;
	const float* GetFrustum() override { return m_Frustum; }
	bool ShouldDrawBrushModels() override;
	const viewsetup_t* GetViewSetup() const override { return &m_View; }
	void AddVisOrigin(const Vector& origin) override;
	void DisableVis() override { m_bForceNoVis = true; }
	int GetViewsRendered() const override { return m_ViewsRendered; }
	int GetWorldListsBuilt() const override { return m_WorldListsBuilt; }
	int GetRenderListsBuilt() const { return m_RenderListsBuilt; }
	// The squared distance limit the last render list was collected with.
	float LastRenderDistanceLimit() const { return m_LastRenderDistSq; }
	void SetCheapWaterStartDistance(float distance) override { m_flCheapWaterStartDistance = distance; }
	void SetCheapWaterEndDistance(float distance) override { m_flCheapWaterEndDistance = distance; }
	void GetWaterLODParams(float& cheapStartDistance, float& cheapEndDistance) override
	{
		cheapStartDistance = m_flCheapWaterStartDistance;
		cheapEndDistance = m_flCheapWaterEndDistance;
	}
	void DriftPitch() override;
	void SetScreenOverlayMaterial(IMaterial* material) override;
	IMaterial* GetScreenOverlayMaterial() override { return m_ScreenOverlayMaterial; }
	void WriteSaveGameScreenshot(const char* fileName) override;
	void DrawVoiceHeadLabels() override;

	// --- scene passes ---
	void ViewDrawScene(bool drew3dSkybox, bool drawSkybox, const viewsetup_t& view, int viewId, int baseDrawFlags);
	void DrawWorldAndEntities(bool drawSkybox, const viewsetup_t& view);
	void DrawSceneWithFlags(const viewsetup_t& view, WorldLeafList& info, CRenderList& renderList, float waterHeight,
							int flags, int viewId, float waterZAdjust, int waterLeaf);
	void BuildWorldRenderLists(const viewsetup_t& view, WorldLeafList& info, bool updateLightmaps,
							   bool buildRenderables, int forcedViewLeaf);
	void BuildRenderableRenderLists(const viewsetup_t* view, const WorldLeafList& info, CRenderList& renderList);
	void SetupRenderList(const viewsetup_t* view, const WorldLeafList& info, CRenderList& renderList);
	void DrawWorld(const WorldLeafList& info, CRenderList& renderList, int flags, float waterZAdjust);
	void DrawOpaqueRenderables(const WorldLeafList& info, CRenderList& renderList);
	void DrawTranslucentRenderables(const WorldLeafList& info, CRenderList& renderList, int flags, int viewId);
	void DrawTranslucentRenderablesNoWorld(CRenderList& renderList, int viewId);
	void DrawTranslucentWorldInLeaves(int from, int to, const WorldLeafList& info, int flags);
	void DrawViewModel(const viewsetup_t& view, bool drawViewModel);
	void PerformScreenOverlay(const viewsetup_t& view);
	void Draw3DDebuggingInfo(const viewsetup_t& view);
	void DisableFog();
	void SetupVis(const viewsetup_t& view);

	// --- water, sky box and fog ---
	void DrawScene(bool drawSkybox, const viewsetup_t& view);
	void ViewDrawScene_EyeAboveWater(bool drawSkybox, const viewsetup_t& view, const FogVolumeInView& fogInfo,
									 const WaterDrawPlan& waterInfo);
	void ViewDrawScene_EyeUnderWater(bool drawSkybox, const viewsetup_t& view, const FogVolumeInView& fogInfo,
									 const WaterDrawPlan& waterInfo);
	void ViewDrawScene_NoWater(bool drawSkybox, const viewsetup_t& view, const FogVolumeInView& fogInfo,
							   const WaterDrawPlan& waterInfo);
	// True when it drew the 3-D sky box.
	bool Draw3dSkyboxworld(const viewsetup_t& view);
	void EnableWorldFog();
	// A pass that clears goes into the water's texture its flags name, mirrored for reflection.
	void SetupWaterRenderTarget(viewsetup_t& view, float waterHeight, int flags);
	// Whether the eye's near plane straddles the water of that volume.
	bool DoesViewPlaneIntersectWater(float waterHeight, int fogVolume);
	// The scene of a running scripted intro: its camera's picture and the player's, blended.
	void DrawScriptedIntro(const viewsetup_t& view, const struct ScriptIntroData& intro);
	// The closing steps of a scene: fog off, glows, pixel visibility, the precipitation when asked,
	// debugging displays.
	void FinishSceneView(const viewsetup_t& view, bool drawPrecipitation);
	// The decision the last scene made.
	const WaterDrawPlan& LastWaterRenderInfo() const { return m_LastWaterRenderInfo; }

	// The render list the passes fill (on the heap: it is large).
	CRenderList& RenderList() { return *m_pRenderList; }
	// Extra visibility origins this frame (at most 32).
	int VisOriginCount() const { return m_nNumVisOrigins; }
	static constexpr int MAX_VIS_ORIGINS = 32;
	float PitchDriftVelocity() const { return m_PitchVel; }

private:
	void SetUpOverView();
	void DrawMonitors(const viewsetup_t& view, bool renderToTexture);
	bool DrawOneMonitor(C_PointCamera* camera, viewsetup_t& view, bool renderToTexture);
	void DrawTranslucentWorldAndDetailPropsInLeaves(int from, int to, const WorldLeafList& info, unsigned int engineFlags,
										std::vector<int>& detailLeaves);
	void DrawDetailLeaves(const viewsetup_t& view, std::vector<int>& detailLeaves);
	void DrawTranslucentRenderable(const RenderListEntry_t& entry);
	void DrawBloom(const viewsetup_t& view);
	void DrawDebugTextures(const viewsetup_t& view);
	void TestMotion(const viewsetup_t& view);
	void SortTranslucentEntries(const viewsetup_t& view, CRenderList& renderList, int first);

	viewsetup_t m_View;
	int m_DrawFlags = 0;
	int m_BaseDrawFlags = 0;
	bool m_bForceNoVis = false;
	bool m_bUseExtraVisOrigins = false;
	int m_nNumVisOrigins = 0;
	bool m_bWarnedVisOrigins = false;
	Vector m_rgVisOrigins[MAX_VIS_ORIGINS];
	float m_Frustum[6 * 4] = {};
	float m_PitchVel = 0.0f;
	bool m_bNoDrift = false;
	float m_flDriftMoveTime = 0.0f;
	double m_flLastStop = -1.0;
	Vector m_LastViewOrigins[8];
	int m_nLastViewOriginIndex = 0;
	int m_ViewsRendered = 0;
	int m_WorldListsBuilt = 0;
	int m_RenderListsBuilt = 0;
	ConVar* m_pDrawEntities = nullptr;
	ConVar* m_pDrawBrushModels = nullptr;
	IMaterial* m_TranslucentSingleColor = nullptr;
	IMaterial* m_ModulateSingleColor = nullptr;
	IMaterial* m_ScreenOverlayMaterial = nullptr;
	float m_flCheapWaterStartDistance = 0.0f;
	float m_flCheapWaterEndDistance = 0.1f;
	bool m_bViewingFromAnotherEntity = false;
	bool m_bShakingFixedCamera = false;
	Vector m_vecFixedCameraOrigin;
	QAngle m_angFixedCameraAngles;
	int m_nOverviewPositionSum = 0x7FFFFFFF;
	float m_LastRenderDistSq = 0.0f;
	std::unique_ptr<CRenderList> m_pRenderList;
	// The current pass's world list and filtered copy, for the translucent drawing.
	const WorldLeafList* m_pWorldList = nullptr;
	// The render target of the scene being drawn, which passes outside the water go back to.
	ITexture* m_pSavedMainRenderTarget = nullptr;
	WaterDrawPlan m_LastWaterRenderInfo;
};

CViewRender& ViewRender();

// Sets the current-view globals for a view about to render (its fade range to the render view).
void SetupCurrentView(const Vector& origin, const QAngle& angles, int viewId, const viewsetup_t* view = nullptr);
const Vector& PrevMainViewOrigin();
const QAngle& PrevMainViewAngles();
