#pragma once
// The engine services only the client library binds: the engine client, the
// material system with its hardware configuration, and the drawing services
// it binds for later work. Tests read and set their state.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "brodel1/math/vector.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_frame_records.h"
#include "platform/host/host_netchannel.h"
#include "platform/host/host_shadowmgr.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/material_system.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_titles.h"
#include "platform/host/world/host_leafgrid.h"
#include "platform/host/world/host_lights.h"

class IEngineServer;
class CHostVoices;

class CHostEngineServer;

class CHostGui;
class CGuiRaster;
class CHostMaterialSystem;
class IModelInfo;
class IFileSystem;

class CHostEngineClient final : public IEngineClient
{
public:
	explicit CHostEngineClient(CHostGui& gui);
	~CHostEngineClient();

	void Mat_Stub(IMaterialSystem* materials) override { m_materialSwaps.push_back(materials); }
	// The material systems the client handed over to draw with, in order.
	std::vector<IMaterialSystem*> m_materialSwaps;

	// The faces of the world's solid boxes that reach into the sphere, in box order; every face
	// counts as visible.
	int GetIntersectingSurfaces(const Vector& centre, float radius, bool onlyVisible, WorldSurfaceInfo* out,
								int max) override;
	void GetScreenSize(int& wide, int& tall) override;
	float Time() override { return m_time; }
	float GetLastTimeStamp() override { return m_lastTimeStamp; }
	int GetLocalPlayer() override { return 1; }
	int GetMaxClients() override { return m_maxClients; }
	const char* GetLevelName() override { return m_levelName.c_str(); }
	const char* GetMapEntitiesString() override { return m_mapEntities.c_str(); }
	// The host only plays levels.
	bool IsInEditMode() override { return false; }
	// Runs at the end of the client's frame, as typed at the console.
	void ClientCmd(const char* text) override;
	// To the handler when set (the host runs it as client 1's command), and kept in m_serverCommands.
	void ServerCmd(const char* text, bool reliable) override;
	bool IsConnected() override { return m_connected; }
	bool IsInGame() override { return m_inGame; }
	int Cmd_Argc() override;
	const char* Cmd_Argv(int index) override;
	bool IsPaused() override { return m_paused; }
	// The host has no console on screen unless a test shows one.
	bool Con_IsVisible() override { return m_consoleVisible; }
	bool IsDrawingLoadingImage() override { return m_loading; }
	bool IsTakingScreenshot() override { return m_takingScreenshot; }
	bool IsPlayingDemo() override { return m_playingDemo; }
	bool IsBroadcastRelay() override { return m_broadcastRelay; }
	bool IsLevelMenuBackground() override { return m_menuBackground; }
	// From the game's titles file and the engine's own records; the host says its graphics are of
	// the newer kind.
	client_textmessage_t* TextMessageGet(const char* name) override { return m_titles.Find(name); }
	CHostTitles m_titles;
	// Through m_bindingLookup (the host's key bindings), none without it.
	const char* Key_LookupBinding(const char* binding) override;
	std::function<const char*(const char* binding)> m_bindingLookup;
	void GetUILanguage(char* dest, int destLen) override;
	std::string m_uiLanguage = "english";
	int GetGraphicsSupportLevel() override { return m_graphicsSupportLevel; }
	// The graphics level the machine reports (projected flashlights need 70 or more).
	int m_graphicsSupportLevel = 90;
	void RunFrameEvents() override { ++m_frameEvents; }
	void GetViewAngles(QAngle& angles) override { angles = m_viewAngles; }
	void SetViewAngles(const QAngle& angles) override { m_viewAngles = angles; }
	// Handed to the host's key handling; without one the event is only counted.
	void Key_Event(int keyCode, bool down) override;
	bool IsGameMenuVisible() override { return m_gameMenuVisible; }
	// The host has no notify area: the line goes to the log with its number.
	void Con_NPrintf(int line, const char* format, ...) override;
	// Also with its lifetime and colour: "notify N (T s, r g b): text".
	void Con_NXPrintf(const con_nprint_t* info, const char* format, ...) override;
	// The host's players have no custom files unless a test gives client 1 some.
	bool QueryPlayerInfo(int entityIndex, player_info_t* info) override;
	// The host's identities are made from the slot; m_fakePlayers and m_relayPlayers mark slots.
	uint32_t m_fakePlayers = 0, m_relayPlayers = 0;
	const char* GetGameDirectory() override { return m_gameDirectory.empty() ? nullptr : m_gameDirectory.c_str(); }
	std::string m_gameDirectory;
	void* SaveAllocMemory(size_t count, size_t size) override;
	void SaveFreeMemory(void* memory) override;
	// The ambient light (m_light) plus the map's point lights (m_pointLights).
	void GetLightForPoint(const Vector& point, bool clamp, float* rgb) override
	{
		LightingAtPoint(point, nullptr, clamp, rgb, nullptr);
	}
	void LightingAtPoint(const Vector& point, const Vector* normal, bool clamp, float* rgb,
						 Vector* sixSamples) override;
	std::vector<HostPointLight> m_pointLights;
	// Every surface is of one colour (m_surfaceColour, white unless a test paints it), lit by the same light.
	void TraceLineMaterialAndLighting(const Vector&, const Vector&, float* lighting, float* baseColour) override
	{
		for (int i = 0; i < 3; ++i)
		{
			lighting[i] = m_light;
			baseColour[i] = m_surfaceColour[i];
		}
	}
	Vector m_surfaceColour{1.0f, 1.0f, 1.0f};
	// The level's ambient light: the worldspawn key "ambient" (three numbers 0..1), 0.1 each without it.
	void GetAmbientLightColor(Vector& colour) override { colour = m_ambientLight; }
	Vector m_ambientLight{0.1f, 0.1f, 0.1f};
	// Game lumps from maps/NAME.dprp and maps/NAME.dplt: a little-endian int32 version, then the
	// lump's bytes. Read at each level start.
	int GetGameLumpVersion(int id) override;
	int GetGameLumpSize(int id) override;
	bool LoadGameLump(int id, void* buffer, int size) override;
	struct GameLump
	{
		int version = -1;
		std::vector<uint8_t> bytes;
	};
	std::map<int, GameLump> m_gameLumps;
	// Through the engine server's model precache when given (m_models).
	const model_t* LoadModel(const char* name, bool prop) override;
	std::function<const model_t*(const char*)> m_modelLoader;
	// The level's ambient light and game lumps, from its entity text and the game folder.
	void LoadLevelData(IFileSystem* fileSystem, const std::string& mapName, const std::string& entities);
	// The view's cluster is what lies within m_viewClusterRadius of the view origin.
	bool IsBoxInViewCluster(const Vector& mins, const Vector& maxs) override;
	// The world's leaves: a grid of 256-unit cells over the map's world boxes (m_world), rebuilt
	// when the boxes change. Every leaf is of area 0; the area frustum test is the view's frustum
	// test; the occlusion test of studio models never hides anything.
	ISpatialQuery* GetBSPTreeQuery() override;
	int GetLeavesArea(const int*, int) override { return 0; }
	bool DoesBoxTouchAreaFrustum(const Vector& mins, const Vector& maxs, int) override { return !CullBox(mins, maxs); }
	bool IsOccluded(const Vector&, const Vector&) override { return false; }
	// Counted for tests and the views line.
	void ViewFrameBegin() override { ++m_viewFrames; }
	void View3DFrameEnd() override { ++m_view3DEnds; }
	void View3DSceneComplete() override { ++m_viewScenes; }
	void ViewServiceStep() override { ++m_viewServiceSteps; }
	void ViewOverridden(const Vector& origin, const QAngle& angles, float fov) override
	{
		++m_viewOverrides;
		m_overriddenOrigin = origin;
		m_overriddenAngles = angles;
		m_overriddenFov = fov;
	}
	void SetMainView(const Vector& origin, const QAngle& angles) override
	{
		m_mainOrigin = origin;
		m_mainAngles = angles;
	}
	float GetScreenAspectRatio() override;
	const CHostLeafGrid& Leaves();
	const class CHostEngineTrace* m_world = nullptr;
	int m_viewFrames = 0, m_view3DEnds = 0, m_viewScenes = 0, m_viewServiceSteps = 0, m_viewOverrides = 0;
	Vector m_overriddenOrigin;
	QAngle m_overriddenAngles;
	float m_overriddenFov = 0.0f;
	Vector m_mainOrigin;
	QAngle m_mainAngles;
	// A frustum of 90 degrees each way along the view angles from the view origin.
	bool CullBox(const Vector& mins, const Vector& maxs) override;
	// Kept for tests: the occlusion limits, each occluder's switch, the level's prop fade range.
	void SetOcclusionParameters(float maxOccludeeArea, float minOccluderArea) override
	{
		m_occlusionParameters[0] = maxOccludeeArea;
		m_occlusionParameters[1] = minOccluderArea;
	}
	void ActivateOccluder(int occluderIndex, bool active) override { m_occluders[occluderIndex] = active; }
	void SetLevelScreenFadeRange(float minWidth, float maxWidth) override
	{
		m_screenFadeRange[0] = minWidth;
		m_screenFadeRange[1] = maxWidth;
	}
	float m_occlusionParameters[2] = {0.0f, 0.0f};
	std::map<int, bool> m_occluders;
	float m_screenFadeRange[2] = {0.0f, 0.0f};
	// From the server engine's sentence list when one is given.
	int SentenceIndexFromName(const char* name) override;
	IEngineServer* m_sentences = nullptr;
	// The voices the host plays answer for their audio sources; none without them.
	CSentenceData* GetSentence(const void* audioSource) override;
	float GetSentenceLength(const void* audioSource) override;
	CHostVoices* m_voices = nullptr;
	// Kept as "wireframe R G B at X Y Z", one per call, until a test clears them.
	void DebugDrawPhysCollide(const PhysicsShape* collide, const char* material, const Matrix3x4& transform,
							  const uint8_t* rgba) override;
	std::vector<std::string> m_wireframes;
	// The channel of this client's own traffic with the host's server; null when not connected.
	IConnectionStats* GetNetChannelInfo() override { return m_connected ? &m_netChannel : nullptr; }
	CHostNetChannel m_netChannel;
	// The engine's own console commands a client may send: "pause" (toggles, or sets with 0 or 1),
	// "host_timescale VALUE" (kept), "toggleconsole" and "escape" (recorded in m_consoleCommands).
	// False for any other command.
	bool RunCommand(const std::vector<std::string>& args);
	std::vector<std::string> m_consoleCommands;
	float m_hostTimescale = 1.0f;

	float m_time = 0.0f;
	float m_lastTimeStamp = 0.0f;
	int m_maxClients = 1;
	std::string m_levelName;
	std::string m_mapEntities; // the level's entity text
	bool m_hasSkyCamera = false; // whether that text places a "sky_camera" (set by LoadLevelData)
	bool m_paused = false;
	bool m_consoleVisible = false;
	bool m_loading = false;
	bool m_takingScreenshot = false;
	bool m_playingDemo = false;
	bool m_broadcastRelay = false;
	bool m_menuBackground = false;
	int m_frameEvents = 0;
	QAngle m_viewAngles; // the player's own, as input turns them; never the drawn view's
	Vector m_viewOrigin; // where the visibility queries look from
	// The way they look: the view being drawn, punch, roll and shake included.
	QAngle m_cullAngles;
	float m_viewClusterRadius = 1.0e9f;
	bool m_gameMenuVisible = false;
	std::function<void(int keyCode, bool down)> m_keyEventHandler;
	std::vector<std::pair<int, bool>> m_keyEvents; // every Key_Event, in order
	std::vector<std::string> m_commands; // every ClientCmd, in order
	std::vector<std::string> m_serverCommands; // every ServerCmd, in order
	std::function<void(const char* text)> m_serverCommandHandler;
	bool m_connected = false;
	bool m_inGame = false;
	uint32_t m_customSoundChecksum = 0;
	float m_light = 0.75f; // every channel of the light at any point  // client 1's custom sound file, none by default

private:
	CHostGui& m_gui;
	// The inward normals of CullBox's four side planes, for the angles they were made from.
	QAngle m_cullBasisAngles;
	Vector m_cullNormals[4];
	bool m_cullBasisMade = false;
	class CTreeQuery;
	std::unique_ptr<CTreeQuery> m_treeQuery;
	CHostLeafGrid m_leaves;
	int m_leavesGeneration = -2;
};

// The model renderer keeps a record of each model drawn, asking the renderable
// for its bones as a renderer that skins them would; tests read the record.
struct CHostModelDraw
{
	int entityIndex = 0;
	const model_t* model = nullptr;
	int flags = 0;
	Vector origin;
	QAngle angles;
	int skin = 0;
	int body = 0;
	int hitboxSet = 0;
	bool lightingOffset = false;
	bool bones = false; // the renderable gave its bones
	int renderGroup = -1; // the leaf system's group it was drawn in (3: view models)
	// For the picture: each bone's world position and its parent's index (-1 for a root), and
	// where each attachment is.
	std::vector<Vector> bonePositions;
	std::vector<int> boneParents;
	std::vector<Vector> attachments;
	// The face the renderable computed while drawn, one value per flex descriptor, the
	// smoothed values when it smooths, and where its eyes look; empty and unset for a
	// model without a face.
	std::vector<float> flex;
	std::vector<float> flexSmoothed;
	bool hasViewTarget = false;
	Vector viewTarget;

	// Back to a new record's values, the buffers' storage kept for the next draw: every field
	// above is reset here.
	void ResetKeepingBuffers()
	{
		entityIndex = 0;
		model = nullptr;
		flags = 0;
		origin = Vector();
		angles = QAngle();
		skin = 0;
		body = 0;
		hitboxSet = 0;
		lightingOffset = false;
		bones = false;
		renderGroup = -1;
		bonePositions.clear();
		boneParents.clear();
		attachments.clear();
		flex.clear();
		flexSmoothed.clear();
		hasViewTarget = false;
		viewTarget = Vector();
	}
};

class CHostModelRender final : public IModelRender
{
public:
	int DrawModel(const ModelDrawInfo& info) override;
	// Nothing fades for its size or the level's distances here.
	unsigned char ComputeViewScreenFade(const Vector&, float, float) override { return 255; }
	unsigned char ComputeLevelScreenFade(const Vector&, float, float) override { return 255; }
	// Instances are numbered from 0 and never reused while the host runs.
	unsigned short CreateInstance(IClientRenderable* renderable) override;
	void DestroyInstance(unsigned short instance) override;
	bool ChangeInstance(unsigned short instance, IClientRenderable* renderable) override;
	// Decals are only kept: "decal I index D body B" per decal, "decals I removed" per removal.
	void AddDecal(unsigned short instance, const Ray& ray, const Vector& decalUp, int decalIndex, int body) override;
	void RemoveAllDecals(unsigned short instance) override;
	// Kept in the record of the model being drawn.
	void SetFlexWeights(int count, const float* weights, const float* delayedWeights) override;
	void SetViewTarget(const Vector& target) override;
	// Kept: the instances whose static lighting was refreshed, in order.
	void RefreshStaticLighting(unsigned short instance) override
	{
		if (m_keepRecords)
			m_lightingRefreshes.push_back(instance);
	}
	std::vector<unsigned short> m_lightingRefreshes;
	// With m_printFlex, "client: flex ENTITY NAME=VALUE ..." for a face whose values moved by more
	// than 0.05 since its last line (names from the model's flex descriptors).
	void PrintFlexChanges(const CHostModelDraw& draw);
	bool m_printFlex = false;
	std::map<int, std::vector<float>> m_printedFlex; // by entity
	// "draw: frame F model NAME entity E origin X Y Z angles P Y R" for each model drawn this frame.
	std::vector<std::string> ModelLines(int frame) const;
	// A new frame's record; bones are asked for at the frame's time.
	void BeginFrame(float time)
	{
		m_time = time;
		// The records go back for the next frame's draws to fill, their buffers kept.
		SpareFrameRecords(m_draws, m_spareDraws);
	}

	// The current time handed to the renderable when asking for bones.
	float m_time = 0.0f;
	// Where a studio model's skeleton is read from, for the picture; none keeps no skeletons.
	IModelInfo* m_modelInfo = nullptr;
	std::vector<CHostModelDraw> m_draws; // the last frame's
	// Draws with this flag are shadow silhouettes; kept here by renderable until a test clears them.
	static constexpr int kDrawIntoShadowTexture = 0x40000000;
	std::vector<IClientRenderable*> m_shadowDraws;
	static constexpr size_t kKeptShadowDraws = 4096;
	std::map<unsigned short, IClientRenderable*> m_instances; // live instances and their owners
	std::vector<std::string> m_decals;
	int m_nextInstance = 0;
	// Off, the decal lines, shadow draws and lighting refreshes above are not kept (see
	// HostOptions::keepRecords); a frame's own draws still are.
	bool m_keepRecords = true;

private:
	CHostModelDraw* m_drawing = nullptr; // the record of the model being drawn
	std::vector<CHostModelDraw> m_spareDraws; // earlier frames' records, for their buffers
	std::vector<Matrix3x4> m_bones;      // the bones of the model being drawn
};

// One brush model the render view was asked to draw.
struct CHostBrushDraw
{
	int entityIndex = 0;
	const model_t* model = nullptr;
	Vector origin;
	QAngle angles;
	bool translucent = false;
	float blend = 1.0f;
	// The brush model's surfaces (one a box that names a material) an installed brush-surface
	// renderer drew, and those it left to the engine.
	int surfacesByRenderer = 0;
	int surfacesByEngine = 0;
};

// One view the view renderer set up, what it reached and drew.
struct HostViewRecord
{
	int id = 0;
	int flags = 0;
	Vector origin;
	QAngle angles;
	float fov = 0.0f;
	float aspect = 1.0f; // width over height
	float farZ = 0.0f;
	Vector cullNormals[5]; // the eye's plane and the four sides, pointing in
	int leaves = 0;
	bool built = false; // a world list was built for it
	int fade[4] = {0, 0, 0, 0}; // the screen fade drawn over it (alpha 0: none)
	std::vector<uint16_t> leafList; // the world list built for it
	struct Drawn
	{
		Vector origin;
		int group = 0;
	};
	std::vector<Drawn> drawn;
	// Back to a new record's values, the lists' storage kept for the next view: every field above
	// is reset here.
	void ResetKeepingBuffers()
	{
		id = 0;
		flags = 0;
		origin = Vector();
		angles = QAngle();
		fov = 0.0f;
		aspect = 1.0f;
		farZ = 0.0f;
		for (Vector& normal : cullNormals)
			normal = Vector();
		leaves = 0;
		built = false;
		for (int& f : fade)
			f = 0;
		leafList.clear();
		drawn.clear();
	}
	int Count(int group) const
	{
		int count = 0;
		for (const Drawn& d : drawn)
			count += d.group == group;
		return count;
	}
};

// The drawing services the client binds.
struct CHostClientRenderServices
{
	CHostModelRender modelRender;
	// Brush draws are kept; the view entity is whatever a test sets. The view renderer's calls are
	// recorded: one HostViewRecord per view set up, and the frame's steps as words in `events`
	// ("scene", "view I", "world N", "translucent-world L", "2d", "fade R G B A", ...).
	struct RenderView final : IRenderView
	{
		void DrawBrushModel(IClientEntity* entity, const model_t* model, const Vector& origin, const QAngle& angles,
							bool translucent) override;
		int GetViewEntity() override { return viewEntity; }
		void SetBlend(float value) override
		{
			blend = value;
			++blendCalls;
		}
		float GetBlend() override { return blend; }
		// Kept as the last tint asked for.
		void SetColorModulation(const float* rgb) override
		{
			if (!rgb)
				return;
			for (int i = 0; i < 3; ++i)
				modulation[i] = rgb[i];
			colorModulation = Vector(rgb[0], rgb[1], rgb[2]);
			++modulationCalls;
		}
		Vector colorModulation = Vector(1, 1, 1);
		void SceneBegin() override { Event("scene"); }
		void SceneEndLights() override { Event("scene-end-lights"); }
		void SceneEndMasked() override { Event("scene-end-masked"); }
		void ViewSetupVis(bool novis, int count, const Vector* origins) override;
		void SetCurrentView(const viewsetup_t& view, int viewId, int drawFlags) override;
		void Push2DView(const viewsetup_t& view) override;
		void Pop2DView() override { Event("2d-end"); }
		// The leaves the frustum reaches within far Z, nearest first (see CHostLeafGrid).
		void BuildWorldLists(WorldLeafList* info, bool updateLightmaps, int forcedViewLeaf) override;
		void DrawWorldLists(const WorldLeafList& info, unsigned int flags, float waterZAdjust) override;
		// Water leaves hold translucent surfaces when the flags draw water (0x8).
		bool LeafHasTranslucentSurfaces(const WorldLeafList& info, int sortIndex, unsigned int flags) override;
		void DrawTranslucentSurfaces(const WorldLeafList& info, int sortIndex, unsigned int flags) override;
		// Whether any of them is a leaf of the last world list built.
		bool AreAnyLeavesVisible(const int* leaves, int count) override;
		void ViewDrawFade(const uint8_t* rgba, IMaterial* material) override;
		void SetScreenSizeFadeRange(float minSize, float maxSize) override
		{
			screenFadeRange[0] = minSize;
			screenFadeRange[1] = maxSize;
		}
		void NoteRenderableDrawn(IClientRenderable* renderable, int group) override;
		void SetViewModelProjection(float fov, float zNear, float zFar) override;
		// The water of the world's water boxes (contents 0x20): the box the eye is in, else the
		// nearest one the current view reaches within its far Z; its surface is the box's top and
		// its material the worldspawn's "watermaterial" ("water/default" when not given).
		void GetVisibleFogVolume(const Vector& eye, FogVolumeInView* info) override;
		// Kept as "fog-volume V in|out".
		void SetFogVolumeState(int fogVolume, bool inFog) override;
		void GetAreaBits(uint8_t* bits, int bytes) override;
		// Kept, with "area-bits N" naming how many areas are set.
		void SetAreaBits(const uint8_t* bits, int bytes) override;
		// True when the level has a "sky_camera" (whose area the server then gives the player).
		bool IsSkyboxVisibleFromPoint(const Vector& point) override;
		bool DoesBoxTouchWaterVolume(const Vector& mins, const Vector& maxs, int fogVolume) override;
		class CHostMaterialSystem* materials = nullptr;
		uint8_t areaBits[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
								0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
								0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
		// A new frame's record. The last frame's views lend their lists' storage to this frame's.
		void BeginFrame()
		{
			SpareFrameRecords(views, spareViews);
			events.clear();
		}
		// "view: frame F id I flags 0xXXXX origin X Y Z angles P Y R fov F leaves N opaque N
		// translucent N viewmodel N", one per view of the last frame, with " fade R G B A" after a
		// view a screen fade was drawn over.
		std::vector<std::string> ViewLines(int frame) const;
		CHostEngineClient* engine = nullptr;
		std::vector<HostViewRecord> views;
		// Records of earlier frames' views, kept for their lists' storage alone.
		std::vector<HostViewRecord> spareViews;
		std::vector<std::string> events;
		// Only a test reads the steps (HostOptions::keepRecords): without it none is written.
		bool keepEvents = true;
		void Event(const char* step)
		{
			if (keepEvents)
				events.push_back(step);
		}
		std::vector<uint16_t> worldLeaves;
		std::vector<int16_t> worldWater;
		std::vector<std::pair<float, int>> m_reachedLeaves; // BuildWorldLists' leaves by distance
		// What m_reachedLeaves was found for: the grid's build, the view's origin, sides and reach.
		uint32_t m_reachedBuild = 0;
		bool m_reachedKept = false;
		static constexpr int kReachedViewFloats = 3 + 5 * 3 + 1;
		float m_reachedView[kReachedViewFloats] = {};
		std::vector<Vector> visOrigins;
		float modulation[3] = {1.0f, 1.0f, 1.0f};
		int blendCalls = 0, modulationCalls = 0;
		float screenFadeRange[2] = {0.0f, 0.0f};
		// Kept as the changed light's key.
		void NotifyLightChanged(DynamicLight* light) override { changedLights.push_back(light ? light->key : 0); }
		std::vector<CHostBrushDraw> brushDraws;
		// Kept while installed; each install and removal is counted.
		void InstallBrushSurfaceRenderer(IBrushRenderer* renderer) override
		{
			brushRenderer = renderer;
			++brushRendererInstalls;
		}
		IBrushRenderer* brushRenderer = nullptr;
		int brushRendererInstalls = 0;
		// Where a brush model's boxes and their materials are found.
		const class CHostEngineTrace* world = nullptr;
		IModelInfo* modelInfo = nullptr;
		CHostMaterialSystem* hostMaterials = nullptr; // told when a renderer draws, for the picture
		int viewEntity = 0;
		float blend = 1.0f;
		std::vector<int> changedLights;
	} renderView;
	// Decal indices come from the engine server's table, which the host's client shares.
	struct Effects final : IEngineEffects
	{
		int32_t DecalIndexFromName(const char* name) override;
		// At most 32 lights of each kind; a light whose die time has passed frees its slot for
		// another key. A test reads them.
		DynamicLight* AllocateDynamicLight(int32_t key) override { return Alloc(lights, key); }
		DynamicLight* AllocateEntityLight(int32_t key) override { return Alloc(entityLights, key); }
		int GetActiveLights(const DynamicLight** out, int max) override;
		DynamicLight* Alloc(std::vector<DynamicLight>& list, int32_t key);
		// "draw: frame F light KEY origin X Y Z radius R colour R G B E die T" for every light alive
		// (entity lights too), in slot order.
		std::vector<std::string> LightLines(int frame) const;
		// The light of that key still to shine (one released now, its die time now, is gone); null
		// without one.
		const DynamicLight* Find(int32_t key) const;
		float time = 0.0f; // the client's clock
		std::vector<DynamicLight> entityLights;
		// Kept as "decal D ent E at X Y Z[ axis X Y Z] flags F", and among the shots of this frame.
		void DecalShoot(int decalIndex, int entityIndex, const model_t* model, const Vector& modelOrigin,
						const QAngle& modelAngles, const Vector& position, const Vector* surfaceAxis,
						int flags) override;
		// Kept as "playerdecal MATERIAL player P ent E at X Y Z", and among the shots by its material's name.
		void PlayerDecalShoot(IMaterial* material, int player, int entityIndex, const model_t* model,
							  const Vector& modelOrigin, const QAngle& modelAngles, const Vector& position, uint8_t r,
							  uint8_t g, uint8_t b, uint8_t a) override;
		std::vector<std::string> decals;
		bool keepRecords = true; // off: no decal line is kept, the frame's shots still are
		// The decals shot since the last frame's lines; a static prop's has entity -1 - n.
		struct Shot
		{
			int decalIndex = -1;
			int entityIndex = 0;
			Vector position;
			std::string material; // a player's logo instead of a decal index
			bool brushShot = false; // through DecalShoot, which names an axis and flags
			bool hasAxis = false;
			Vector axis;
			int flags = 0;
		};
		std::vector<Shot> shots;
		// "draw: frame F decal NAME entity E at X Y Z[ axis X Y Z] flags F" for each shot since the
		// last call, which forgets them (the axis and flags only for a shot onto a brush model).
		std::vector<std::string> TakeDecalLines(int frame);
		CHostEngineServer* engine = nullptr;
		std::vector<DynamicLight> lights;
	} effects;
	CHostShadowMgr shadowMgr;
	// The host has no static props: a decal asked of one is only kept among the shots, a shadow
	// only counted, their physics only asked for.
	struct StaticProps final : IStaticPropsClient
	{
		void AddDecalToStaticProp(const Vector& start, const Vector& end, int prop, int decalIndex, bool,
								  TraceResult&) override
		{
			if (!shots)
				return;
			Effects::Shot shot;
			shot.decalIndex = decalIndex;
			shot.entityIndex = -1 - prop;
			shot.position = start + (end - start);
			shots->push_back(shot);
		}
		std::vector<Effects::Shot>* shots = nullptr;
		void AddShadowToStaticProp(ShadowHandle_t, IClientRenderable*) override { ++shadowsAdded; }
		void RemoveAllShadowsFromStaticProp(IClientRenderable*) override { ++shadowsRemoved; }
		void ComputePropOpacity(const Vector& viewOrigin, float distanceFactor) override
		{
			++opacityPasses;
			lastOpacityOrigin = viewOrigin;
			lastOpacityFactor = distanceFactor;
		}
		int shadowsAdded = 0, shadowsRemoved = 0;
		// No static prop to make an object of: the environment and key handler asked with are kept.
		void CreateStaticPropPhysics(IPhysicsEnvironment* environment, IVPhysicsKeyHandler* keys, void*) override
		{
			physicsEnvironment = environment;
			physicsKeys = keys;
			++physicsRequests;
		}
		IPhysicsEnvironment* physicsEnvironment = nullptr;
		IVPhysicsKeyHandler* physicsKeys = nullptr;
		int physicsRequests = 0;
		// The fade passes the view asked for, and the last one's origin and factor.
		int opacityPasses = 0;
		Vector lastOpacityOrigin;
		float lastOpacityFactor = 0.0f;
	} staticProps;
	struct BindingLookup final : IBindingLookup
	{
		// Through the host's key bindings when the host gave them.
		int GetButtonCodeForBind(const char* binding) override { return codeForBinding ? codeForBinding(binding) : -1; }
		std::function<int(const char*)> codeForBinding;
	} gameUIFuncs;
};

// Paints each studio model of the last frame's draws as lines from every bone to its parent
// (a dot for a model of one bone) and a cross at each attachment, through the view the client
// last loaded.
void HostPaintModels(CGuiRaster& raster, const CHostMaterialSystem& materials, const CHostModelRender& models);
// The panels the game drew into the world, each painted alone and laid onto its rectangle as
// the view sees it.
class CGuiSurface;
void HostPaintWorldPanels(CGuiRaster& raster, const CHostMaterialSystem& materials, CGuiSurface& surface);
