#pragma once
// Engine services the client library binds at start-up by version string for
// the drawing it does: models, the render view, engine effects, projected
// shadows, static props and the game-UI functions. They have only the
// operations the client calls so far.
// Stand-in: waits for ViewDrawScene, CClientShadowMgr::ComputeShadowTextures.

#define VENGINE_HUDMODEL_INTERFACE_VERSION "VEngineModel012"
#define VENGINE_RENDERVIEW_INTERFACE_VERSION "VEngineRenderView011"
#define VENGINE_EFFECTS_INTERFACE_VERSION "VEngineEffects001"
#define ENGINE_SHADOWMGR_INTERFACE_VERSION "VEngineShadowMgr002"
#define INTERFACEVERSION_STATICPROPMGR_CLIENT "StaticPropMgrClient004"
#define VENGINE_GAMEUIFUNCS_VERSION "VENGINE_GAMEUIFUNCS_VERSION004"
#define VMODELINFO_CLIENT_INTERFACE_VERSION "VModelInfoClient003"
#define INTERFACEVERSION_ENGINETRACE_CLIENT "EngineTraceClient003"
#define IENGINESOUND_CLIENT_INTERFACE_VERSION "IEngineSoundClient003"
#define VENGINE_CLIENT_STRINGTABLE_INTERFACE_VERSION "VEngineClientStringTable001"

class IModelRender
{
protected:
	~IModelRender() = default;
};

class IRenderView
{
protected:
	~IRenderView() = default;
};

class IEngineEffects
{
protected:
	~IEngineEffects() = default;
};

class IShadowMgr
{
protected:
	~IShadowMgr() = default;
};

class IStaticPropMgrClient
{
protected:
	~IStaticPropMgrClient() = default;
};

class IGameUIFuncs
{
protected:
	~IGameUIFuncs() = default;
};
