#pragma once
// Engine services the client library binds at start-up by version string for
// the drawing it does: models, the render view, engine effects, projected
// shadows, static props and the game-UI functions. They have only the
// operations the client calls so far.
#include <cstdint>

#include "brodel1/math/vector.h"

#define QV_VERSION_MODEL_RENDER "VEngineModel012"
#define QV_VERSION_RENDER_VIEW "VEngineRenderView011"
#define QV_VERSION_ENGINE_EFFECTS "VEngineEffects001"
#define QV_VERSION_ENGINE_SHADOWS "VEngineShadowMgr002"
#define QV_VERSION_STATIC_PROPS_CLIENT "StaticPropMgrClient004"
#define VENGINE_GAMEUIFUNCS_VERSION "VENGINE_GAMEUIFUNCS_VERSION004"
#define QV_VERSION_MODEL_INFO_CLIENT "VModelInfoClient003"
#define QV_VERSION_ENGINE_TRACE_CLIENT "EngineTraceClient003"
#define QV_VERSION_ENGINE_SOUND_CLIENT "IEngineSoundClient003"
#define QV_VERSION_STRING_TABLES_CLIENT "VEngineClientStringTable001"

struct model_t;
struct Matrix3x4;
class IClientRenderable;
class IClientEntity;
class IPhysicsEnvironment;
class IVPhysicsKeyHandler;
struct Vector;
struct QAngle;
struct Ray;
struct TraceResult;

// What the model renderer is given to draw one model.
struct ModelDrawInfo
{
	int flags = 0;
	IClientRenderable* renderable = nullptr;
	unsigned short instance = 0xFFFF;
	int entityIndex = 0;
	const model_t* model = nullptr;
	const Vector* origin = nullptr;
	const QAngle* angles = nullptr;
	int skin = 0;
	int body = 0;
	int hitboxSet = 0;
	const Matrix3x4* modelToWorld = nullptr;
	const Matrix3x4* lightingOffset = nullptr;
	// The leaf system's group of the renderable (3 for view models); -1 when not told.
	int renderGroup = -1;
};

class IModelRender
{
public:
	// Non-zero when something was drawn.
	virtual int DrawModel(const ModelDrawInfo& info) = 0;
	// 0..255: how far a model of that radius at origin has faded for its size on screen, and for
	// the level's own fade distances, each scaled by fadeScale.
	virtual unsigned char ComputeViewScreenFade(const Vector& origin, float radius, float fadeScale) = 0;
	virtual unsigned char ComputeLevelScreenFade(const Vector& origin, float radius, float fadeScale) = 0;
	// A renderable's own instance (decals, lighting state); 0xFFFF when none could be made.
	virtual unsigned short CreateInstance(IClientRenderable* renderable) = 0;
	virtual void DestroyInstance(unsigned short instance) = 0;
	// The instance now belongs to the renderable; false when it cannot move.
	virtual bool ChangeInstance(unsigned short instance, IClientRenderable* renderable) = 0;
	// A decal where the ray meets the instance's model.
	virtual void AddDecal(unsigned short instance, const Ray& ray, const Vector& decalUp, int decalIndex, int body) = 0;
	virtual void RemoveAllDecals(unsigned short instance) = 0;
	// The face of the model being drawn: one value per flex descriptor, and the
	// smoothed values when the face is smoothed (null when not).
	virtual void SetFlexWeights(int /*count*/, const float* /*weights*/, const float* /*delayedWeights*/) {}
	// Where the eyes of the model being drawn look, in world space.
	virtual void SetViewTarget(const Vector& /*target*/) {}
	// The instance's lighting is worked out again and kept until the next refresh (a model that
	// stopped moving is lit once, not every frame).
	virtual void RefreshStaticLighting(unsigned short /*instance*/) {}

protected:
	~IModelRender() = default;
};

struct DynamicLight;
struct viewsetup_t;
class IMaterial;

// The world list the render view builds for one pass: the leaves to draw in
// the order it draws them (nearest first) and each leaf's water volume (-1 for
// none). The arrays belong to the render view until the next build.
struct WorldLeafList
{
	int m_LeafCount = 0;
	const uint16_t* m_pLeafList = nullptr;
	const int16_t* m_pLeafFogVolume = nullptr;
};

// The water the eye sees: its fog volume (-1 for none), the leaf to cull from, whether the eye is
// in it, how far the eye is from it, its surface height and its surface material.
struct FogVolumeInView
{
	int m_nVisibleFogVolume = -1;
	int m_nVisibleFogVolumeLeaf = -1;
	bool m_bEyeInFogVolume = false;
	float m_flDistanceToWater = 0.0f;
	float m_flWaterHeight = 0.0f;
	IMaterial* m_pFogVolumeMaterial = nullptr;
};

class IMaterial;
struct Vector2D;

// One surface of a brush model, as the engine hands it to a brush-surface renderer.
class IBrushSurface
{
public:
	// The base texture's and the lightmap's coordinates of a world position on the surface.
	virtual void ComputeTextureCoordinate(const Vector& worldPos, Vector2D& texCoord) = 0;
	virtual void ComputeLightmapCoordinate(const Vector& worldPos, Vector2D& lightmapCoord) = 0;
	virtual IMaterial* GetMaterial() = 0;

protected:
	~IBrushSurface() = default;
};

// Draws brush surfaces in the engine's place while installed.
class IBrushRenderer
{
public:
	// False: the engine leaves the surface undrawn.
	virtual bool RenderBrushModelSurface(IClientEntity* baseEntity, IBrushSurface* brushSurface) = 0;

protected:
	~IBrushRenderer() = default;
};

class IRenderView
{
public:
	// A scene of the view renderer: begun, and its two closing steps.
	virtual void SceneBegin() {}
	virtual void SceneEndLights() {}
	virtual void SceneEndMasked() {}
	// Where visibility is computed from (ignored with novis).
	virtual void ViewSetupVis(bool /*novis*/, int /*count*/, const Vector* /*origins*/) {}
	// The view the next draws go to, the view renderer's id of it and the pass's draw flags;
	// culling follows it.
	virtual void SetCurrentView(const viewsetup_t& /*view*/, int /*viewId*/, int /*drawFlags*/) {}
	// A renderable of the view's render list about to draw: group 0 opaque, 1 translucent,
	// 3 a view model (the engine keeps what it was asked to draw).
	virtual void NoteRenderableDrawn(IClientRenderable* /*renderable*/, int /*group*/) {}
	// A 2-D view over the screen, and its end.
	virtual void Push2DView(const viewsetup_t& /*view*/) {}
	virtual void Pop2DView() {}
	virtual void BuildWorldLists(WorldLeafList* info, bool /*updateLightmaps*/, int /*forcedViewLeaf*/)
	{
		info->m_LeafCount = 0;
	}
	virtual void DrawWorldLists(const WorldLeafList& /*info*/, unsigned int /*flags*/, float /*waterZAdjust*/) {}
	// Translucent surfaces of the leaf at that position of the list.
	virtual bool LeafHasTranslucentSurfaces(const WorldLeafList& /*info*/, int /*sortIndex*/, unsigned int /*flags*/)
	{
		return false;
	}
	virtual void DrawTranslucentSurfaces(const WorldLeafList& /*info*/, int /*sortIndex*/, unsigned int /*flags*/) {}
	// Whether any of the leaves is visible this frame.
	virtual bool AreAnyLeavesVisible(const int* /*leaves*/, int /*count*/) { return true; }
	// A screen fade of that colour (red, green, blue, alpha) drawn with the material.
	virtual void ViewDrawFade(const uint8_t* /*rgba*/, IMaterial* /*material*/) {}
	// The screen sizes between which small things fade out.
	virtual void SetScreenSizeFadeRange(float /*minSize*/, float /*maxSize*/) {}
	// The engine's own debug displays of a scene.
	virtual void DrawDebugDisplays() {}
	// The projection the view model is drawn with.
	virtual void SetViewModelProjection(float /*fov*/, float /*zNear*/, float /*zFar*/) {}
	// The opacity (0..1) the next draw uses, brush models included.
	virtual void SetBlend(float) {}
	virtual float GetBlend() { return 1.0f; }
	// Red, green and blue (0..1) the next draw is tinted with.
	virtual void SetColorModulation(const float*) {}
	// A light's place or colour changed where the world's lighting caches it.
	virtual void NotifyLightChanged(DynamicLight*) {}
	// A brush model of an entity, at its place; translucent picks the blended surfaces.
	virtual void DrawBrushModel(IClientEntity* entity, const model_t* model, const Vector& origin,
								const QAngle& angles, bool translucent) = 0;
	// A brush model's silhouette into the shadow texture being drawn.
	virtual void DrawBrushModelShadow(IClientRenderable*) {}
	// The entity the view is seen from (0 for none).
	virtual int GetViewEntity() = 0;
	// The water seen from the eye.
	virtual void GetVisibleFogVolume(const Vector& /*eye*/, FogVolumeInView* info)
	{
		*info = FogVolumeInView();
	}
	// The fog of that water volume for the passes that follow; inFog: the eye is in it.
	virtual void SetFogVolumeState(int /*fogVolume*/, bool /*inFog*/) {}
	// The areas visibility may reach (a bit per area, 32 bytes); a pass may narrow them.
	virtual void GetAreaBits(uint8_t* bits, int bytes)
	{
		for (int i = 0; i < bytes; ++i)
			bits[i] = 0xFF;
	}
	virtual void SetAreaBits(const uint8_t* /*bits*/, int /*bytes*/) {}
	// Whether the 3-D sky box can be seen from the point.
	virtual bool IsSkyboxVisibleFromPoint(const Vector& /*point*/) { return false; }
	// Whether the box touches a leaf of that water volume.
	virtual bool DoesBoxTouchWaterVolume(const Vector& /*mins*/, const Vector& /*maxs*/, int /*fogVolume*/)
	{
		return false;
	}
	// While one is installed (null: none), brush-model surfaces go to it first.
	virtual void InstallBrushSurfaceRenderer(IBrushRenderer*) {}

protected:
	~IRenderView() = default;
};

// A point light the engine shines until its time is up, shrinking as it decays.
struct DynamicLight
{
	int32_t key = 0;
	Vector origin;
	float radius = 0.0f;
	float decay = 0.0f; // radius lost a second
	uint8_t red = 0, green = 0, blue = 0;
	int8_t exponent = 0; // colour scale, a power of two
	float dieTime = 0.0f;
	int32_t flags = 0; // 0x1 a spotlight (direction and angles count), 0x2 lights no world
	int32_t style = 0;
	Vector direction;
	float innerAngle = 0.0f;
	float outerAngle = 0.0f;
};

class IEngineEffects
{
public:
	// The engine's index of a decal texture, the same the server's precache answers; -1 for none.
	virtual int32_t DecalIndexFromName(const char* name) = 0;
	// The light of that key, cleared (the same key takes the same light again); null when none is free.
	virtual DynamicLight* AllocateDynamicLight(int32_t key) = 0;
	// A light that only models take; the same rules.
	virtual DynamicLight* AllocateEntityLight(int32_t) { return nullptr; }
	// The world's dynamic lights still shining (entity lights aside): up to max of them into
	// lights, in slot order; how many.
	virtual int GetActiveLights(const DynamicLight** /*lights*/, int /*max*/) { return 0; }
	// A decal on a brush model where the ray from position meets it. surfaceAxis (null for none)
	// lines the decal up along the surface; flags are the engine's own decal flags, passed through.
	virtual void DecalShoot(int decalIndex, int entityIndex, const model_t* model, const Vector& modelOrigin,
						   const QAngle& modelAngles, const Vector& position, const Vector* surfaceAxis,
						   int flags) = 0;
	// A player's logo material where the ray from position meets the entity's model, in that colour.
	virtual void PlayerDecalShoot(IMaterial*, int /*player*/, int /*entityIndex*/, const model_t*, const Vector&,
								  const QAngle&, const Vector& /*position*/, uint8_t, uint8_t, uint8_t, uint8_t)
	{
	}

protected:
	~IEngineEffects() = default;
};

typedef uint16_t ShadowHandle_t;
constexpr ShadowHandle_t SHADOW_HANDLE_NONE = 0xFFFF;
class Frustum;

// What a flashlight projects: from origin along direction within the frustum. The client passes
// it on to the engine unchanged.
struct FlashlightState
{
	Vector direction;
	Vector origin;
	float nearZ = 0.0f;
	float farZ = 0.0f;
	float horizontalFOV = 0.0f; // degrees
	float verticalFOV = 0.0f;
	float quadratic = 0.0f, linear = 0.0f, constant = 0.0f;
	float colour[3] = {0.0f, 0.0f, 0.0f};
};

// What the engine holds of one projected shadow: its projection and falloff, and the part of the
// shadow texture page it reads (origin and size, fractions of the page).
struct ShadowProjection
{
	float worldToShadow[16] = {}; // row after row
	float falloffOffset = 0.0f;
	float maxDist = 0.0f;
	float falloffAmount = 0.0f;
	float texOrigin[2] = {0.0f, 0.0f};
	float texSize[2] = {1.0f, 1.0f};
	uint8_t falloffBias = 0;
};

// The engine's projected shadows and flashlights, "VEngineShadowMgr002": records the client
// creates, projects into the world and hangs on receivers.
class IEngineShadows
{
public:
	// kind 1 a shadow, 2 a flashlight; userData reaches the model material's proxy.
	virtual ShadowHandle_t CreateShadow(IMaterial* material, IMaterial* modelMaterial, void* userData, int kind) = 0;
	virtual void DestroyShadow(ShadowHandle_t handle) = 0;
	virtual void SetShadowMaterial(ShadowHandle_t handle, IMaterial* material, IMaterial* modelMaterial,
								   void* userData) = 0;
	// worldToShadow: sixteen floats row after row; size: width and height in world units.
	virtual void ProjectShadow(ShadowHandle_t handle, const Vector& origin, const Vector& direction,
							   const float* worldToShadow, const float* size, float maxHeight, float falloffOffset,
							   float falloffAmount, const Vector& casterOrigin) = 0;
	virtual void ProjectFlashlight(ShadowHandle_t handle, const float* worldToShadow) = 0;
	virtual const ShadowProjection& GetInfo(ShadowHandle_t handle) = 0;
	virtual const Frustum& GetFlashlightFrustum(ShadowHandle_t handle) = 0;
	virtual void AddShadowToBrushModel(ShadowHandle_t handle, const model_t* model, const Vector& origin,
									   const QAngle& angles) = 0;
	virtual void RemoveAllShadowsFromBrushModel(const model_t* model) = 0;
	virtual void AddShadowToModel(ShadowHandle_t handle, unsigned short instance) = 0;
	virtual void RemoveAllShadowsFromModel(unsigned short instance) = 0;
	virtual void ClearExtraClipPlanes(ShadowHandle_t handle) = 0;
	virtual void AddExtraClipPlane(ShadowHandle_t handle, const Vector& normal, float dist) = 0;
	virtual void EnableShadow(ShadowHandle_t handle, bool enable) = 0;
	virtual void SetFalloffBias(ShadowHandle_t handle, uint8_t bias) = 0;
	// The cell of the texture page, fractions of the page.
	virtual void SetShadowTexCoord(ShadowHandle_t handle, float x, float y, float w, float h) = 0;
	virtual void UpdateFlashlightState(ShadowHandle_t handle, const FlashlightState& state) = 0;

protected:
	~IEngineShadows() = default;
};

class IStaticPropsClient
{
public:
	// The lighting and the base colour (three channels each, 0..1) of static prop n where a shot hit it.
	virtual void GetStaticPropMaterialColorAndLighting(int, const Vector&, float* lighting, float* baseColour)
	{
		for (int i = 0; i < 3; ++i)
			lighting[i] = baseColour[i] = 1.0f;
	}
	// A decal on static prop n where the ray from start to end meets it; with doTrace the prop is
	// traced again, else the caller's trace says where.
	virtual void AddDecalToStaticProp(const Vector&, const Vector&, int, int, bool, TraceResult&) {}
	// The shadows falling on a static prop.
	virtual void AddShadowToStaticProp(ShadowHandle_t, IClientRenderable*) {}
	virtual void RemoveAllShadowsFromStaticProp(IClientRenderable*) {}
	// The map's static props as static objects of the environment, their solids' keys read by the
	// handler (data: what the handler fills, none for its defaults).
	virtual void CreateStaticPropPhysics(IPhysicsEnvironment*, IVPhysicsKeyHandler*, void*) {}
	// Each static prop's fade for this view from the view origin, distances scaled by the factor
	// (-1: the level overview, where nothing fades).
	virtual void ComputePropOpacity(const Vector& /*viewOrigin*/, float /*distanceFactor*/) {}

protected:
	~IStaticPropsClient() = default;
};

class IBindingLookup
{
public:
	// The code of the key bound to the command (as "jump"), -1 when no key is.
	virtual int GetButtonCodeForBind(const char* binding) = 0;

protected:
	~IBindingLookup() = default;
};
