// The view renderer's frame: where the camera is, monitors, the main view and
// the 2-D pass; pitch drift, the level overview, the saved-game picture, the
// view globals and the console commands of the view.
#include "client/view/viewrender.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/animation/bone_setup.h"
#include "client/effects/tempentsmgr.h"
#include "client/effects/viewrenderbeams.h"
#include "client/entities/c_world_controls.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/saverestore.h"
#include "client/hud/voice_status.h"
#include "client/image/tga.h"
#include "client/panex/clientpanex.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_baseviewmodel.h"
#include "client/player/input.h"
#include "client/player/prediction.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientmode.h"
#include "client/view/krtvcamera.h"
#include "client/view/cliententitylist.h"
#include "client/view/rendertexture.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/material_system.h"
#include "platform/engine/spatial_partition.h"

namespace
{
// Seconds of full forward movement before DriftPitch starts to level the view again.
ConVar v_centermove("v_centermove", "0.15", 0);
// Used twice: as the drift's starting speed in degrees a second and as the rate at which that
// speed grows.
ConVar v_centerspeed("v_centerspeed", "500", 0);
ConVar r_mapextents("r_mapextents", "16384", 0x4000,
					"Set the max dimension for the map.  This determines the far clipping plane");
ConVar gl_clear("gl_clear", "0", 0);
ConVar cl_forcehighendmonitors("cl_forcehighendmonitors", "1", 0);
ConVar cl_drawmonitors("cl_drawmonitors", "1", 0);
ConVar r_farz("r_farz", "-1", 0x4000, "Override the far clipping plane. -1 means to use the value in env_fog_controller.");
ConVar cl_demoviewoverride("cl_demoviewoverride", "0", 0, "Override view during demo playback");
ConVar r_screenfademinsize("r_screenfademinsize", "0", 0);
ConVar r_screenfademaxsize("r_screenfademaxsize", "0", 0);

CLIENTEFFECT_GROUP(PrecacheViewRender, "scripted/intro_screenspaceeffect")

// The save-game picture: 180 x 100, 24-bit.
constexpr int kScreenshotWidth = 180;
constexpr int kScreenshotHeight = 100;
// The pixels alone take 180 x 100 x 3 = 54000 bytes; the rest is room for what the image format
// adds.
constexpr int kScreenshotBufferSize = 73024;
// Frame-buffer monitor insets.
constexpr int kMonitorWidth = 256;
constexpr int kMonitorHeight = 192;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Null both without a registry and for an unknown name, which is why VarFloat takes a value to use
// when the variable is absent.
ConVar* Var(const char* name) { return cvar ? cvar->FindVar(name) : nullptr; }
float VarFloat(const char* name, float absent)
{
	ConVar* var = Var(name);
	return var ? var->GetFloat() : absent;
}

// The main view of the frame before, filled by OnRenderStart just before it stores the new one.
Vector g_PrevMainViewOrigin;
QAngle g_PrevMainViewAngles;

CViewRender g_DefaultViewRender;


// A name the save-game picture may take: relative, without a ".." part.
bool IsSafeScreenshotName(const char* name)
{
	// A leading slash of either kind makes a path absolute, and a colon could name a drive, so
	// both are refused along with null and empty names.
	if (!name || !*name || name[0] == '/' || name[0] == '\\' || std::strchr(name, ':'))
		return false;
	const char* part = name;
	for (const char* c = name;; ++c)
	{
		// The end of the string closes a part just as a slash does, so a trailing ".." is caught
		// too. "save/../x" is refused for its middle part, while "a..b" passes because that part
		// is four characters long.
		if (*c == '/' || *c == '\\' || *c == '\0')
		{
			if (c - part == 2 && part[0] == '.' && part[1] == '.')
				return false;
			if (*c == '\0')
				return true;
			part = c + 1;
		}
	}
}

void CenterView() { ViewRender().StartPitchDrift(); }
ConCommand centerview("centerview", CenterView);

// Prints in the form of a spec_goto command, with pitch and yaw only, so the line can be used to
// return to the spot.
void SpecPos()
{
	const viewsetup_t* setup = ViewRender().GetViewSetup();
	Warning("spec_goto %.1f %.1f %.1f %.1f %.1f\n", setup->origin.x, setup->origin.y, setup->origin.z, setup->angles.x,
			setup->angles.y);
}
ConCommand spec_pos("spec_pos", SpecPos, "dump position and angles to the console");

void GetPos()
{
	const viewsetup_t* setup = ViewRender().GetViewSetup();
	// No line break here: the setang half below completes the same line.
	Msg("setpos %f %f %f;", setup->origin.x, setup->origin.y, setup->origin.z);
	Msg("setang %f %f %f\n", setup->angles.x, setup->angles.y, setup->angles.z);
}
ConCommand getpos("getpos", GetPos, "dump position and angles to the console");

// With one argument sets the start (or end) distance, without prints it.
void CheapWaterDistance(bool start)
{
	CViewRender& renderer = ViewRender();
	float distances[2] = {0.0f, 0.0f};
	renderer.GetWaterLODParams(distances[0], distances[1]);
	// The count includes the command's own name, so 2 means one argument. Any other count prints
	// the current value.
	if (engine && engine->Cmd_Argc() == 2)
	{
		// Text that is not a number reads as 0 here.
		const float value = static_cast<float>(std::atof(engine->Cmd_Argv(1)));
		if (start)
			renderer.SetCheapWaterStartDistance(value);
		else
			renderer.SetCheapWaterEndDistance(value);
	}
	else
	{
		Warning(start ? "r_cheapwaterstart: %f\n" : "r_cheapwaterend: %f\n", distances[start ? 0 : 1]);
	}
}
ConCommand r_cheapwaterstart("r_cheapwaterstart", [] { CheapWaterDistance(true); });
ConCommand r_cheapwaterend("r_cheapwaterend", [] { CheapWaterDistance(false); });

// "off" in any letter case removes the overlay, another name sets it, and no argument prints the
// current one.
void ScreenOverlay()
{
	CViewRender& renderer = ViewRender();
	if (engine && engine->Cmd_Argc() == 2)
	{
		const char* name = engine->Cmd_Argv(1);
		if (strcasecmp(name, "off") == 0)
		{
			renderer.SetScreenOverlayMaterial(nullptr);
			return;
		}
		IMaterial* material = materials ? materials->LookupMaterial(name, TEXTURE_GROUP_OTHER, false) : nullptr;
		// An unknown name clears the overlay, so the placeholder for a missing material never
		// covers the screen.
		renderer.SetScreenOverlayMaterial(material && !material->IsMissingMaterial() ? material : nullptr);
		return;
	}
	IMaterial* current = renderer.GetScreenOverlayMaterial();
	Msg("r_screenoverlay: %s\n", current ? current->GetName() : "off");
}
ConCommand r_screenoverlay("r_screenoverlay", ScreenOverlay);
} // namespace

extern kbutton in_forward, in_back, in_moveleft, in_moveright;

IViewRender* view = nullptr;

IViewRender* GetViewRenderInstance() { return &g_DefaultViewRender; }
CViewRender& ViewRender() { return g_DefaultViewRender; }

const Vector& PrevMainViewOrigin() { return g_PrevMainViewOrigin; }
const QAngle& PrevMainViewAngles() { return g_PrevMainViewAngles; }

// Takes a horizontal angle meant for a 4:3 screen and widens it so that the vertical angle stays
// the same. The factor aspect x 0.75 is 1 at 4:3; at 16:9 it is 1.333, which turns 90 degrees into
// about 106.3.
float ScaleFOVByWidthRatio(float fov, float aspect)
{
	const float halfAngle = fov * 0.5f * kDegToRad;
	return 2.0f * std::atan(aspect * 0.75f * std::tan(halfAngle)) / kDegToRad;
}

// The first usable source wins: the setting from 1 up, then the fog's distance if above 0, then
// the map. The last is multiplied by the square root of 3, a cube's diagonal over its side, so
// extents of 16384 give about 28378 and opposite corners stay in range.
float ComputeViewFarZ(float farzSetting, float mapExtents, float fogFarZ)
{
	if (farzSetting >= 1.0f)
		return farzSetting;
	return fogFarZ > 0.0f ? fogFarZ : mapExtents * 1.7320508f;
}

// Without a setup the current view's far distance and angle carry over. The aspect here is height
// over width, the reverse of what ScaleFOVByWidthRatio takes: 1280 x 720 gives 0.5625.
void SetupCurrentView(const Vector& origin, const QAngle& angles, int viewId, const viewsetup_t* setup)
{
	const float farZ = setup ? setup->zFar : CurrentViewFarZ();
	const float fov = setup ? setup->fov : CurrentViewFov();
	const float aspect =
		setup && setup->width > 0 && setup->height > 0 ? static_cast<float>(setup->height) / setup->width : 0.75f;
	BeginCurrentView(viewId, origin, angles, farZ, fov, aspect);
	if (setup)
		SetCurrentViewModelFov(setup->fovViewmodel);
	if (render)
		render->SetScreenSizeFadeRange(r_screenfademinsize.GetFloat(), r_screenfademaxsize.GetFloat());
}

CViewRender::CViewRender() : m_pRenderList(new CRenderList) {}
CViewRender::~CViewRender() = default;

void CViewRender::Init()
{
	m_pDrawEntities = Var("r_drawentities");
	m_pDrawBrushModels = Var("r_drawbrushmodels");
	m_PitchVel = 0.0f;
	m_bNoDrift = false;
	m_flDriftMoveTime = 0.0f;
	// A time the clock does not give, so that StartPitchDrift is not refused at time 0 as if the
	// drift had just been stopped.
	m_flLastStop = -1.0;
	beams->InitBeams();
	g_pTempEnts->Init();
	if (materials)
	{
		m_TranslucentSingleColor =
			materials->LookupMaterial("debug/debugtranslucentsinglecolor", TEXTURE_GROUP_OTHER, true);
		m_ModulateSingleColor = materials->LookupMaterial("engine/modulatesinglecolor", TEXTURE_GROUP_OTHER, true);
		// These references keep the materials alive while the renderer points at them;
		// LevelShutdown gives them back.
		for (IMaterial* material : {m_TranslucentSingleColor, m_ModulateSingleColor})
			if (material)
				material->AddReference();
	}
}

void CViewRender::LevelInit()
{
	beams->ClearBeams();
	// The view's own level start starts the manager's too (the client's level start does it again).
	g_pTempEnts->LevelInit();
	m_ViewsRendered = m_WorldListsBuilt = m_RenderListsBuilt = 0;
	// Also releases the reference to an overlay still set from before.
	SetScreenOverlayMaterial(nullptr);
	m_bViewingFromAnotherEntity = false;
	m_bShakingFixedCamera = false;
}

void CViewRender::LevelShutdown()
{
	// Walks the addresses of the members so that the members themselves become null; a second
	// shutdown then has nothing to release.
	for (IMaterial** material : {&m_TranslucentSingleColor, &m_ModulateSingleColor})
	{
		if (*material)
			(*material)->ReleaseReference();
		*material = nullptr;
	}
	beams->ShutdownBeams();
	g_pTempEnts->Shutdown();
	// The overlay's reference goes now, while the material system is still there: the renderer
	// itself outlives it.
	SetScreenOverlayMaterial(nullptr);
}

void CViewRender::DrawVoiceHeadLabels()
{
	if (VoiceStatusExists())
		GetVoiceStatus()->DrawHeadLabels();
}

// A variable that was not found counts as on.
bool CViewRender::ShouldDrawBrushModels() { return !m_pDrawBrushModels || m_pDrawBrushModels->GetInt() != 0; }

// Render clears the count, the flag and the warning mark early in each frame, so an origin only
// counts if it is added after that point and before visibility is worked out.
void CViewRender::AddVisOrigin(const Vector& origin)
{
	m_bUseExtraVisOrigins = true;
	// The array holds 32: later ones are ignored, with one warning a frame.
	if (m_nNumVisOrigins >= MAX_VIS_ORIGINS)
	{
		if (!m_bWarnedVisOrigins)
			DevWarning("CViewRender::AddVisOrigin: more than %d visibility origins this frame; the rest are ignored\n",
					   MAX_VIS_ORIGINS);
		m_bWarnedVisOrigins = true;
		return;
	}
	m_rgVisOrigins[m_nNumVisOrigins++] = origin;
}

// The new reference is taken before the old one is released. In the other order, setting the same
// material again could drop its last reference while it is still wanted.
void CViewRender::SetScreenOverlayMaterial(IMaterial* material)
{
	if (material)
		material->AddReference();
	if (m_ScreenOverlayMaterial)
		m_ScreenOverlayMaterial->ReleaseReference();
	m_ScreenOverlayMaterial = material;
}

// --- view setup ---

void CViewRender::OnRenderStart()
{
	// Settles the camera for the frame in layers: defaults first, then the relay camera or the
	// player's view, then the client mode's override, then the demo camera. The result is
	// published as the main view only at the end, so each later layer sees and may replace what
	// the earlier ones set. Render then works from m_View.
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	// Without a player the -1 makes ComputeViewFarZ pass over the fog and use the map's extents.
	const float fogFarZ = player ? player->m_Local.m_fog.farz : -1.0f;
	const float farZ = ComputeViewFarZ(r_farz.GetFloat(), r_mapextents.GetFloat(), fogFarZ);
	m_View.zFar = m_View.zFarViewmodel = farZ;
	m_View.zNear = 7.0f;
	m_View.zNearViewmodel = 1.0f;
	m_View.fov = VarFloat("default_fov", 75.0f);
	m_View.context = 0;
	m_View.clearColor = m_View.clearColor || gl_clear.GetInt() != 0;
	m_View.clearDepth = true;
	m_View.m_bOrtho = false;

	// Paired with the call near the end that passes the same mask with true. Both must stay around
	// the work on the view, and a return added between them would leave the lists switched over.
	if (partition)
		partition->SuppressLists(0xAC, false);
	// On a relay the view comes from its own camera alone: the player, the view models and the
	// client mode's override are left out.
	if (engine && engine->IsBroadcastRelay())
	{
		float fov = m_View.fov;
		KRTVCamera()->ComputeView(m_View.origin, m_View.angles, fov);
		m_View.fov = fov;
	}
	else
	{
		if (player)
		{
			float fov = m_View.fov;
			player->ComputeView(m_View.origin, m_View.angles, m_View.zNear, m_View.zFar, fov);
			m_View.fov = fov;
			const int viewEntity = render ? render->GetViewEntity() : 0;
			// An entity number of 0 means the same as the player's own: nothing else is being
			// looked through.
			if (viewEntity == 0 || viewEntity == player->entindex())
			{
				if (vieweffects->GetShakeCount() > 0)
				{
					// The fixed camera shakes about where it stood when the shake began.
					if (!m_bShakingFixedCamera && input)
					{
						m_vecFixedCameraOrigin = input->GetCameraOrigin();
						m_angFixedCameraAngles = input->GetCameraAngles();
					}
					m_bShakingFixedCamera = true;
					if (input)
					{
						const float cameraFov = input->GetCameraFOV();
						// The shake is applied to fresh copies of the stored camera. Applied to
						// the stored values, each frame's offset would add to the last and the
						// camera would wander off.
						Vector origin = m_vecFixedCameraOrigin;
						QAngle angles = m_angFixedCameraAngles;
						vieweffects->ApplyShake(origin, angles, 1.0f);
						input->SetCamera(origin, angles, cameraFov);
					}
				}
				else if (m_bViewingFromAnotherEntity || m_bShakingFixedCamera)
				{
					// Reached once, on the first frame back in the player's own view with no shake
					// running; clearing both flags keeps later frames from releasing the camera
					// again.
					if (input)
						input->ReleaseCamera();
					m_bViewingFromAnotherEntity = m_bShakingFixedCamera = false;
				}
			}
			else
			{
				m_bViewingFromAnotherEntity = true;
				C_BaseEntity* entity = ClientEntityList().GetBaseEntity(viewEntity);
				if (entity && input)
				{
					const Vector& origin = entity->GetAbsOrigin();
					const QAngle& angles = entity->GetAbsAngles();
					input->SetCamera(origin, angles, 75.0f);
				}
			}
			// The weapon models are placed from the player's computed view, so this must follow
			// ComputeView. The cast also passes over an empty slot.
			for (int index = 0; index < 2; ++index)
				if (auto* viewModel = dynamic_cast<C_BaseViewModel*>(player->GetViewModel(index)))
					viewModel->PlaceViewModel(player, m_View.origin, m_View.angles);
		}
		if (g_pClientMode)
			g_pClientMode->OverrideView(&m_View);
		// Comes after the client mode's override so that the engine learns the final values.
		if (engine)
			engine->ViewOverridden(m_View.origin, m_View.angles, m_View.fov);
	}
	// The free-fly camera of demo playback: while it is off it starts where the view is.
	static Vector s_demoOrigin;
	static QAngle s_demoAngles;
	// Copying the view on each frame with the override off lets the free camera take over without
	// a jump.
	if (engine && engine->IsPlayingDemo() && cl_demoviewoverride.GetFloat() <= 0.0f)
	{
		s_demoOrigin = m_View.origin;
		s_demoAngles = m_View.angles;
	}
	if (engine && engine->IsPlayingDemo() && cl_demoviewoverride.GetFloat() > 0.0f && input)
	{
		// The mouse turns it, the movement keys carry it.
		const float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
		// The engine's view angles serve as the working copy: they are set to the camera's, the
		// mouse sample turns them, and they are read back. The order matters, since otherwise the
		// mouse would turn some other view.
		engine->SetViewAngles(s_demoAngles);
		input->ExtraMouseSample(frameTime, true);
		engine->GetViewAngles(s_demoAngles);
		Vector forward, right, up;
		AnglesToVectors(s_demoAngles, &forward, &right, &up);
		// A setting of 1 moves 320 units a second; at 2 a frame of 0.01 s covers 6.4 units.
		const float speed = cl_demoviewoverride.GetFloat() * frameTime * 320.0f;
		// The key states act as factors, so opposite keys held equally cancel out.
		s_demoOrigin += forward * (speed * input->KeyState(&in_forward)) - forward * (speed * input->KeyState(&in_back)) +
						right * (speed * input->KeyState(&in_moveright)) - right * (speed * input->KeyState(&in_moveleft));
		m_View.origin = s_demoOrigin;
		m_View.angles = s_demoAngles;
	}
	const float viewModelFov = g_pClientMode ? g_pClientMode->GetViewModelFOV() : 54.0f;
	// Zooming narrows the weapon's view by as many degrees as the main one: with a default of 75,
	// a zoom to 55 takes 54 down to 34. Both angles are still unscaled here; Render widens them
	// for the screen.
	m_View.fovViewmodel = viewModelFov - (VarFloat("default_fov", 75.0f) - m_View.fov);
	if (partition)
		partition->SuppressLists(0xAC, true);
	AllowBoneAccess(true, true);

	m_View.m_vUnreflectedOrigin = m_View.origin;
	// The old main view must be saved before the setters below replace it.
	g_PrevMainViewOrigin = MainViewOrigin();
	g_PrevMainViewAngles = MainViewAngles();
	SetMainViewOrigin(m_View.origin);
	SetMainViewAngles(m_View.angles);
	if (engine)
		engine->SetMainView(m_View.origin, m_View.angles);
}

// Turns the view into a flat map seen from straight above. A scale of 1 on a 1280 x 720 view gives
// a = 1024 and b = 1820, and moving the origin by half of each, 910 and 512, puts the former
// position in the middle of the picture. It needs the view's final width and height.
void CViewRender::SetUpOverView()
{
	const float scale = VarFloat("cl_leveloverview", 0.0f);
	m_View.m_bOrtho = true;
	const int a = static_cast<int>(scale * 1024.0f);
	const int b = m_View.height > 0 ? static_cast<int>(static_cast<float>(m_View.width) / m_View.height * a) : a;
	m_View.origin.x -= static_cast<float>(b / 2);
	m_View.origin.y += static_cast<float>(a / 2);
	m_View.m_OrthoLeft = 0.0f;
	m_View.m_OrthoTop = static_cast<float>(-a);
	m_View.m_OrthoRight = static_cast<float>(b);
	m_View.m_OrthoBottom = 0.0f;
	m_View.angles = QAngle(90.0f, 90.0f, 0.0f);
	m_View.clearColor = true;
	if (materials)
		materials->ClearColor4ub(0, 255, 0, 255);
	const int sum = static_cast<int>(m_View.origin.x + m_View.origin.y + m_View.origin.z);
	// Prints only when the whole-number sum of the position has changed, so a camera at rest does
	// not fill the console.
	if (sum != m_nOverviewPositionSum)
	{
		Msg("Overview: scale %.2f, pos_x %.0f, pos_y %.0f\n", scale, m_View.origin.x, m_View.origin.y);
		m_nOverviewPositionSum = sum;
	}
}

// --- the frame ---

void CViewRender::Render(vrect_t* rect)
{
	// Draws the frame from the m_View that OnRenderStart prepared. The viewport and angles are
	// settled first, then the monitors and the main view are drawn, and the 2-D pass follows once
	// the stub's scope has closed.
	QV_PROFILE("CViewRender::Render");
	{
		// The 3-D frame, with the stub in place of the material system when it is asked for.
		MaterialStubScope stub;
		if (engine)
			engine->ViewFrameBegin();
		m_bForceNoVis = false;
		m_bUseExtraVisOrigins = false;
		m_nNumVisOrigins = 0;
		m_bWarnedVisOrigins = false;

		const float aspect = engine ? engine->GetScreenAspectRatio() : 4.0f / 3.0f;
		// Scales m_View in place, so it relies on OnRenderStart setting fresh angles every frame;
		// a second call without that would widen them again. The default 75 becomes about 91 at
		// 16:9.
		m_View.fov = ScaleFOVByWidthRatio(m_View.fov, aspect);
		m_View.fovViewmodel = ScaleFOVByWidthRatio(m_View.fovViewmodel, aspect);

		// Copies, so the client mode can shrink the 3-D viewport while the 2-D view below still
		// takes the whole rectangle.
		int x = rect->x, y = rect->y, width = rect->width, height = rect->height;
		if (g_pClientMode)
		{
			g_pClientMode->PreRender(&m_View);
			g_pClientMode->AdjustEngineViewport(x, y, width, height);
		}
		m_View.x = x;
		m_View.y = y;
		m_View.width = width;
		m_View.height = height;

		bool drawViewModel = g_pClientMode ? g_pClientMode->ShouldDrawViewModel() : true;
		// Has to come after the viewport is stored, because SetUpOverView takes its proportions
		// from the width and height.
		if (VarFloat("cl_leveloverview", 0.0f) > 0.0f)
		{
			SetUpOverView();
			drawViewModel = false;
		}
		C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
		if (player && !player->m_Local.m_bDrawViewmodel)
			drawViewModel = false;

		const bool renderTargets = materials && g_pMaterialSystemHardwareConfig &&
								   g_pMaterialSystemHardwareConfig->GetSupportLevel() >= 80;
		// Pictures that go to a texture are drawn before the main view, so that surfaces in it can
		// show this frame's image. Insets go straight to the screen and are drawn after it, or the
		// main view would cover them. The force setting picks the texture way whatever the
		// hardware level.
		if (cl_drawmonitors.GetInt() && (cl_forcehighendmonitors.GetInt() || renderTargets))
			DrawMonitors(m_View, true);

		RenderView(m_View, drawViewModel);

		if (cl_drawmonitors.GetInt() && !cl_forcehighendmonitors.GetInt() && !renderTargets)
			DrawMonitors(m_View, false);

		if (g_pClientMode)
			g_pClientMode->PostRenderPanels();
		if (engine)
			engine->View3DFrameEnd();
	}
	Panex_PreRender();

	viewsetup_t view2D;
	view2D.x = rect->x;
	view2D.y = rect->y;
	view2D.width = rect->width;
	view2D.height = rect->height;
	if (render)
		render->Push2DView(view2D);
	if (render)
		render->Pop2DView();
	if (g_pClientMode)
		g_pClientMode->PostRender2D();
}

// --- monitors ---

void CViewRender::DrawMonitors(const viewsetup_t& mainView, bool renderToTexture)
{
	C_PointCamera* cameras = GetPointCameraList();
	if (!cameras || !materials)
		return;
	int index = 0;
	if (renderToTexture)
	{
		// The cameras' scenes set their own matrices, target and viewport. All of these are saved
		// here and put back below, the matrices in reverse order, so the main view starts from an
		// unchanged state.
		materials->MatrixMode(MATERIAL_PROJECTION);
		materials->PushMatrix();
		materials->MatrixMode(MATERIAL_VIEW);
		materials->PushMatrix();
		int vx, vy, vw, vh;
		materials->GetViewport(vx, vy, vw, vh);
		ITexture* saved = materials->GetRenderTarget();
		ITexture* camera = GetCameraTexture();
		if (camera)
		{
			materials->SetRenderTarget(camera);
			materials->Viewport(0, 0, camera->GetActualWidth(), camera->GetActualHeight());
		}
		for (C_PointCamera* c = cameras; c; c = c->m_pNext)
		{
			// A new copy for each camera, because DrawOneMonitor writes the camera's position,
			// angles and clearing flags into it.
			viewsetup_t view = mainView;
			if (camera)
			{
				view.x = view.y = 0;
				view.width = camera->GetActualWidth();
				view.height = camera->GetActualHeight();
			}
			if (c->IsActive() && !c->IsDormant())
				DrawOneMonitor(c, view, true);
		}
		materials->SetRenderTarget(saved);
		materials->Viewport(vx, vy, vw, vh);
		materials->MatrixMode(MATERIAL_VIEW);
		materials->PopMatrix();
		materials->MatrixMode(MATERIAL_PROJECTION);
		materials->PopMatrix();
		return;
	}
	for (C_PointCamera* c = cameras; c; c = c->m_pNext)
	{
		if (!c->IsActive() || c->IsDormant())
			continue;
		// Along the top edge from the rectangle's left, 256 pixels apart, so they stay on screen.
		viewsetup_t view = mainView;
		view.x = mainView.x + index * kMonitorWidth;
		view.y = mainView.y;
		view.width = kMonitorWidth;
		view.height = kMonitorHeight;
		// Only a monitor that was drawn uses up a place, so inactive cameras leave no gap: with
		// the rectangle at x = 0, the second one drawn sits at 256.
		if (DrawOneMonitor(c, view, false))
			++index;
	}
}

// Fails only when the camera has fog and there is no local player, since the player's fog settings
// are borrowed to carry the camera's. They are saved before the scene and restored after it.
bool CViewRender::DrawOneMonitor(C_PointCamera* camera, viewsetup_t& view, bool renderToTexture)
{
	QV_PROFILE_INCREMENT_COUNTER("cameras rendered", QV_BUDGET_OTHER);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	fogparams_t savedFog;
	const float savedFarZ = view.zFar;
	if (camera->IsFogEnabled())
	{
		if (!player)
			return false;
		savedFog = player->m_Local.m_fog;
		player->m_Local.m_fog.enable = true;
		player->m_Local.m_fog.start = camera->GetFogStart();
		player->m_Local.m_fog.end = camera->GetFogEnd();
		// Fog is complete at its end distance, so the far plane can sit there too without cutting
		// off anything visible.
		player->m_Local.m_fog.farz = camera->GetFogEnd();
		uint8_t red = 0, green = 0, blue = 0;
		camera->GetFogColor(red, green, blue);
		// Red is the lowest byte and the top one is full alpha: red 10, green 20 and blue 30 pack
		// into 0xFF1E140A.
		player->m_Local.m_fog.colorPrimary = red | (green << 8) | (blue << 16) | (0xFFu << 24);
		view.zFar = camera->GetFogEnd();
	}
	view.clearColor = view.clearDepth = true;
	view.origin = camera->GetAbsOrigin();
	view.angles = camera->GetAbsAngles();
	view.fov = camera->GetFOV();
	view.m_bOrtho = false;
	if (renderToTexture)
		view.m_bRenderToSubrectOfLargerScreen = !camera->m_bUseScreenAspectRatio;
	else
		SetupVis(view);
	ViewDrawScene(false, true, view, VIEW_ID_MONITOR, 0);
	if (camera->IsFogEnabled() && player)
		player->m_Local.m_fog = savedFog;
	// The view belongs to the caller, so its own far distance is put back; the other fields keep
	// the camera's values.
	view.zFar = savedFarZ;
	return true;
}

// --- pitch drift ---

void CViewRender::StopPitchDrift()
{
	// The time is kept so that StartPitchDrift refuses a start at the same moment: within one
	// frame a stop beats a start.
	m_flLastStop = engine ? engine->GetCurrentTime() : 0.0f;
	m_bNoDrift = true;
	m_PitchVel = 0.0f;
}

void CViewRender::StartPitchDrift()
{
	const double now = engine ? engine->GetCurrentTime() : 0.0f;
	if (m_flLastStop == now)
		return;
	// A drift already under way keeps the speed it has built up; starting over would throw it back
	// to the initial value.
	if (!m_bNoDrift && m_PitchVel != 0.0f)
		return;
	m_PitchVel = v_centerspeed.GetFloat();
	m_bNoDrift = false;
	m_flDriftMoveTime = 0.0f;
}

// Runs in one of two states. With m_bNoDrift set it waits for enough forward movement and then
// calls StartPitchDrift; otherwise it turns the player's pitch towards the ideal one, faster each
// frame, until it gets there.
void CViewRender::DriftPitch()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	const float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
	// In the air or in a demo both the waiting time and the speed are dropped, so a drift that was
	// cut short does not resume on landing.
	if (!player->GetGroundEntity() || (engine && engine->IsPlayingDemo()))
	{
		m_flDriftMoveTime = 0.0f;
		m_PitchVel = 0.0f;
		return;
	}
	if (m_bNoDrift)
	{
		const float forwardSpeed = VarFloat("cl_forwardspeed", 450.0f);
		// Anything short of full forward or backward speed starts the wait again. At the default
		// of 0.15 s, frames of 0.06 s start the drift on the third one, at 0.18.
		if (!input || std::fabs(input->GetLastForwardMove()) < forwardSpeed)
			m_flDriftMoveTime = 0.0f;
		else
			m_flDriftMoveTime += frameTime;
		if (m_flDriftMoveTime > v_centermove.GetFloat())
			StartPitchDrift();
		return;
	}
	// Running means a velocity too: a finished drift (or none started) leaves the pitch alone.
	if (m_PitchVel == 0.0f)
		return;
	QAngle angles = player->GetLocalAngles();
	const float delta = (prediction ? prediction->GetIdealPitch() : 0.0f) - angles.x;
	if (delta == 0.0f)
	{
		m_PitchVel = 0.0f;
		return;
	}
	// The step uses the speed from before this frame's increase: at 500 a frame of 0.01 s turns 5
	// degrees, and the speed then becomes 505.
	float move = frameTime * m_PitchVel;
	m_PitchVel += frameTime * v_centerspeed.GetFloat();
	if (delta > 0.0f)
	{
		// Cutting the last step to what is left stops the pitch from swinging past the goal: with
		// 3 degrees to go, a step of 5 becomes 3 and the drift ends. A step that fits exactly ends
		// one call later, through the zero test above.
		if (move > delta)
		{
			m_PitchVel = 0.0f;
			move = delta;
		}
		angles.x += move;
	}
	else
	{
		// The step stays positive in both directions, so it is compared with -delta and subtracted
		// from the pitch.
		if (move > -delta)
		{
			m_PitchVel = 0.0f;
			move = -delta;
		}
		angles.x -= move;
	}
	player->SetLocalAngles(angles);
}

// --- the saved-game picture ---

void CViewRender::WriteSaveGameScreenshot(const char* fileName)
{
	// The name goes under the mod's folder: nothing absolute, nothing that climbs out.
	if (!IsSafeScreenshotName(fileName) || std::strlen(fileName) >= 260)
	{
		Warning("WriteSaveGameScreenshot: refusing the file name \"%s\"\n", fileName ? fileName : "");
		return;
	}
	if (!materials)
		return;
	// From here to the end the render state is borrowed, as in DrawMonitors. A return added in
	// between would leave the small viewport, the pushed matrices and the screenshot flag behind.
	materials->MatrixMode(MATERIAL_PROJECTION);
	materials->PushMatrix();
	materials->MatrixMode(MATERIAL_VIEW);
	materials->PushMatrix();
	int vx, vy, vw, vh;
	materials->GetViewport(vx, vy, vw, vh);
	ITexture* savedTarget = materials->GetRenderTarget();
	materials->SetRenderTarget(nullptr);
	materials->Viewport(0, 0, kScreenshotWidth, kScreenshotHeight);
	SetRenderingSaveGameScreenshot(true);

	// A copy, so the picture's size and angle do not reach the view used for the game.
	viewsetup_t shot = m_View;
	shot.x = shot.y = 0;
	shot.width = kScreenshotWidth;
	shot.height = kScreenshotHeight;
	shot.m_bForSaveGameScreenshot = true;
	// Widens the angle through its half-angle's tangent, as ScaleFOVByWidthRatio does; 1.35 equals
	// 180 / 100 x 0.75. An angle of 90 degrees becomes about 107.
	shot.fov = 2.0f * std::atan(std::tan(shot.fov * 0.5f * kDegToRad) * 1.35f) / kDegToRad;
	ViewDrawScene(false, true, shot, VIEW_ID_MAIN, 0);

	// Three bytes a pixel with no padding between rows, matching the RGB888 format named in the
	// conversion below.
	std::vector<uint8_t> pixels(static_cast<size_t>(kScreenshotWidth) * kScreenshotHeight * 3);
	materials->ReadPixels(0, 0, kScreenshotWidth, kScreenshotHeight, pixels.data());
	CByteBuffer buffer(0, kScreenshotBufferSize);
	if (!WriteTgaToBuffer(pixels.data(), buffer, kScreenshotWidth, kScreenshotHeight, IMAGE_FORMAT_RGB888,
						  IMAGE_FORMAT_RGB888))
		Error("Couldn't write bitmap data snapshot.\n");
	if (filesystem)
	{
		// The longest accepted name has 259 characters; with the six of the prefix and the
		// terminator it takes 266, so it is never cut.
		char path[300];
		std::snprintf(path, sizeof(path), "//MOD/%s", fileName);
		if (FileRef file = filesystem->Open(path, "wb"))
		{
			// Writes only the bytes put into the buffer, not its whole capacity. If the file
			// cannot be opened the picture is dropped, and the render state is still restored
			// below.
			filesystem->Write(buffer.Base(), buffer.TellPut(), file);
			filesystem->Close(file);
		}
	}

	materials->SetRenderTarget(savedTarget);
	materials->Viewport(vx, vy, vw, vh);
	materials->MatrixMode(MATERIAL_VIEW);
	materials->PopMatrix();
	materials->MatrixMode(MATERIAL_PROJECTION);
	materials->PopMatrix();
	SetRenderingSaveGameScreenshot(false);
}
