// Monitor cameras, the 3D sky's camera and the screenshot tour's cameras.
#include "server/world/cameras.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/commandline.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/world/brushes.h"
#include "server/world/skycamera.h"
#include "shared/entry/gamesystem.h"

// Runs the camera entities of a level. A point camera keeps two states, on and active: inputs
// switch it on or off, SetActive decides whether it is active, and that alone decides whether
// clients receive it. Changes to networked fields are announced only when a value really differs.
// Sky cameras record their origin, area and fog for the 3D sky, and the head of their list counts
// as the current one. The screenshot cameras work as a tour: each borrows the player's view in
// turn, and a shared count tells the last one to ask for the next map, which a game system does
// for levels without such cameras.
EXTERN_SEND_TABLE(DT_BaseEntity);

namespace
{
// Seconds between two steps of a field of view change. It is both the think interval and the
// factor that turns degrees per second into degrees per step, so the two cannot drift apart.
constexpr float kFOVStep = 0.05f;

// Constructors insert and destructors remove, so these lists hold live objects even before Spawn
// has run.
CEntityClassList<CPointCamera> g_PointCameraList;
CEntityClassList<CSkyCamera> g_SkyCameraList;
} // namespace

// --- point_camera ------------------------------------------------------------------------------

DATA_BEGIN(CPointCamera)
DATA_KEYFIELD(m_FOV, FIELD_FLOAT, "FOV")
DATA_KEYFIELD(m_Resolution, FIELD_FLOAT, "resolution")
DATA_KEYFIELD(m_bFogEnable, FIELD_BOOLEAN, "fogEnable")
DATA_KEYFIELD(m_FogColor, FIELD_COLOR32, "fogColor")
DATA_KEYFIELD(m_flFogStart, FIELD_FLOAT, "fogStart")
DATA_KEYFIELD(m_flFogEnd, FIELD_FLOAT, "fogEnd")
DATA_KEYFIELD(m_bUseScreenAspectRatio, FIELD_BOOLEAN, "UseScreenAspectRatio")
DATA_FIELD(m_bActive, FIELD_BOOLEAN)
DATA_FIELD(m_bIsOn, FIELD_BOOLEAN)
DATA_FIELD(m_TargetFOV, FIELD_FLOAT)
DATA_FIELD(m_DegreesPerSecond, FIELD_FLOAT)
DATA_THINKFUNC(ChangeFOVThink)
DATA_INPUTFUNC(FIELD_STRING, "ChangeFOV", InputChangeFOV)
DATA_INPUTFUNC(FIELD_VOID, "SetOnAndTurnOthersOff", InputSetOnAndTurnOthersOff)
DATA_INPUTFUNC(FIELD_VOID, "SetOn", InputSetOn)
DATA_INPUTFUNC(FIELD_VOID, "SetOff", InputSetOff)
DATA_END()

QV_SERVER_CLASS_IMPL(CPointCamera, DT_PointCamera)
SEND_TABLE_BEGIN(CPointCamera, DT_PointCamera)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropFloat(SEND_MEMBER(m_FOV), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_Resolution), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_bFogEnable), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_FogColor), 32, PROPF_UNSIGNED, SendProxy_Color32ToInt),
	SendPropFloat(SEND_MEMBER(m_flFogStart), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_flFogEnd), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_bActive), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_bUseScreenAspectRatio), 1, PROPF_UNSIGNED), SEND_TABLE_END()

QV_ENTITY_FACTORY(point_camera, CPointCamera);

CPointCamera* GetPointCameraList() { return g_PointCameraList.m_pClassList; }

CPointCamera::CPointCamera() { g_PointCameraList.Insert(this); }

CPointCamera::~CPointCamera() { g_PointCameraList.Remove(this); }

void CPointCamera::Spawn()
{
	BaseClass::Spawn();
	// Being on does not make a camera active: m_bActive is still false here, so a new camera is
	// not sent until SetActive(true) is called.
	m_bIsOn = !(m_spawnflags & SF_CAMERA_START_OFF);
	m_TargetFOV = m_FOV;
	UpdateTransmitState();
}

int CPointCamera::UpdateTransmitState() { return SetTransmitState(m_bActive ? FL_EDICT_ALWAYS : FL_EDICT_DONTSEND); }

void CPointCamera::SetActive(bool active)
{
	if (!m_bIsOn)
		active = false;
	// The visibility code may ask for the same state again and again; only a real change marks the
	// entity as changed.
	if (m_bActive != active)
	{
		m_bActive = active;
		NetworkStateChanged();
	}
	UpdateTransmitState();
}

void CPointCamera::InputSetOff(InputData&)
{
	// Going inactive right away stops the camera from being sent, without waiting for the next
	// visibility pass.
	m_bIsOn = false;
	SetActive(false);
}

// Leaves this camera as the only one that is on. It does not become active here; that still takes
// a call to SetActive.
void CPointCamera::InputSetOnAndTurnOthersOff(InputData&)
{
	for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "point_camera"); entity;
		 entity = gEntList.FindEntityByClassname(entity, "point_camera"))
	{
		auto* camera = static_cast<CPointCamera*>(entity);
		camera->m_bIsOn = false;
		// The loop also visits this camera, which is why m_bIsOn is set to true only after it. An
		// inactive camera is already not sent and needs no update.
		if (camera->m_bActive)
		{
			camera->m_bActive = false;
			camera->NetworkStateChanged();
			camera->UpdateTransmitState();
		}
	}
	m_bIsOn = true;
}

// Takes "fov seconds". From 90, "30 2" gives (30 - 90) / 2 = -30 degrees a second, or 1.5 degrees
// less at each 0.05 s step. Without a second word the change takes one second; with an empty value
// the target is the current field of view.
void CPointCamera::InputChangeFOV(InputData& data)
{
	const char* text = data.value.String();
	char target[64] = {};
	char duration[64] = {};
	// The width of 63 leaves room for the terminator, and the zeroed buffers make a missing word
	// read as empty.
	sscanf(text ? text : "", "%63s %63s", target, duration);
	m_TargetFOV = target[0] ? static_cast<float>(atof(target)) : m_FOV;
	const float seconds = duration[0] ? static_cast<float>(atof(duration)) : 1.0f;
	// No time to spread the change over: the new field of view holds at once.
	if (!(seconds > 0.0f))
	{
		m_DegreesPerSecond = 0.0f;
		if (m_FOV != m_TargetFOV)
		{
			m_FOV = m_TargetFOV;
			NetworkStateChanged();
		}
		// Ends a change that an earlier input may have left running.
		SetNextThink(-1.0f);
		return;
	}
	m_DegreesPerSecond = (m_TargetFOV - m_FOV) / seconds;
	SetThink(&CPointCamera::ChangeFOVThink);
	SetNextThink(Now());
}

void CPointCamera::ChangeFOVThink()
{
	// Schedules the next step first; reaching the target below cancels it.
	SetNextThink(Now() + kFOVStep);
	float fov = m_FOV + m_DegreesPerSecond * kFOVStep;
	// The sign of the rate tells which side the target is approached from. The last step is cut to
	// the target: at 30 degrees a second, 89 would become 90.5 and is set to 90.
	if ((m_DegreesPerSecond >= 0.0f && fov >= m_TargetFOV) || (m_DegreesPerSecond < 0.0f && fov <= m_TargetFOV))
	{
		fov = m_TargetFOV;
		SetNextThink(-1.0f);
	}
	if (fov != m_FOV)
	{
		m_FOV = fov;
		NetworkStateChanged();
	}
}

// --- sky_camera --------------------------------------------------------------------------------

DATA_BEGIN(CSkyCamera)
DATA_KEYFIELD(m_skyboxData.scale, FIELD_INTEGER, "scale")
DATA_FIELD(m_skyboxData.origin, FIELD_VECTOR)
DATA_FIELD(m_skyboxData.area, FIELD_INTEGER)
DATA_KEYFIELD(m_bUseAngles, FIELD_BOOLEAN, "use_angles")
DATA_KEYFIELD(m_skyboxData.fog.enable, FIELD_BOOLEAN, "fogenable")
DATA_KEYFIELD(m_skyboxData.fog.blend, FIELD_BOOLEAN, "fogblend")
DATA_KEYFIELD(m_skyboxData.fog.dirPrimary, FIELD_VECTOR, "fogdir")
DATA_KEYFIELD(m_skyboxData.fog.colorPrimary, FIELD_COLOR32, "fogcolor")
DATA_KEYFIELD(m_skyboxData.fog.colorSecondary, FIELD_COLOR32, "fogcolor2")
DATA_KEYFIELD(m_skyboxData.fog.start, FIELD_FLOAT, "fogstart")
DATA_KEYFIELD(m_skyboxData.fog.end, FIELD_FLOAT, "fogend")
DATA_END()

QV_ENTITY_FACTORY(sky_camera, CSkyCamera);

CSkyCamera::CSkyCamera() { g_SkyCameraList.Insert(this); }

CSkyCamera::~CSkyCamera() { g_SkyCameraList.Remove(this); }

void CSkyCamera::Spawn()
{
	m_skyboxData.origin = GetLocalOrigin();
	// Without an engine the area falls back to 0.
	const int area = engine ? engine->GetArea(m_skyboxData.origin) : 0;
	if (area != m_skyboxData.area)
	{
		m_skyboxData.area = area;
		NetworkStateChanged();
	}
	Precache();
}

void CSkyCamera::Activate()
{
	BaseClass::Activate();
	if (m_bUseAngles)
	{
		// Replaces the "fogdir" key with the direction opposite to the camera's view: a camera
		// looking along (1, 0, 0) gives (-1, 0, 0).
		const Vector forward = AnglesToForward(GetAbsAngles());
		m_skyboxData.fog.dirPrimary = Vector(-forward.x, -forward.y, -forward.z);
	}
}

CSkyCamera* GetCurrentSkyCamera() { return g_SkyCameraList.m_pClassList; }

CSkyCamera* GetSkyCameraListHead() { return g_SkyCameraList.m_pClassList; }

// --- point_devshot_camera ----------------------------------------------------------------------

namespace
{
// Screenshot cameras spawned in this level that have not finished yet. It spaces out their start
// times and shows when the last one is done.
int g_iDevShotCameraCount = 0;

bool MakingDevShots() { return CommandLine()->CheckParm("-makedevshots") != nullptr; }

// Single player: the local player; else the listen server's host (none on a dedicated server).
CBasePlayer* DevShotPlayer()
{
	if (g_engineGlobals && g_engineGlobals->maxClients <= 1)
		return UTIL_GetLocalPlayer();
	return UTIL_GetListenServerHost();
}

void SendClientCommand(CBasePlayer* player, const char* text)
{
	if (engine && player)
		engine->ClientCommand(player->edict(), text);
}

// The name goes inside quotes on the client's console: a quote, a line break
// or a command separator in it would start another command there.
bool IsSafeShotName(const char* name)
{
	for (const char* c = name; *c; ++c)
	{
		// The cast matters where char is signed: bytes from 0x80 up would be negative and be
		// refused as control characters.
		if (*c == '"' || *c == ';' || *c == '\n' || *c == '\r' || static_cast<unsigned char>(*c) < 0x20)
			return false;
	}
	return true;
}
} // namespace

// One stop of the tour, run as a chain of thinks: setup takes over the player's view, the next
// think asks for the screenshot, and the last one follows four seconds later.
class CPointDevShotCamera : public CBaseEntity
{
public:
	QV_CLASS(CPointDevShotCamera, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		if (!MakingDevShots())
		{
			UTIL_Remove(this);
			return;
		}
		SetThink(&CPointDevShotCamera::DevShotThink_Setup);
		// Cameras start at 5, 10, 15 seconds and so on after spawning. Each needs about four, so
		// one is done before the next takes the view.
		SetNextThink(Now() + 5.0f + 5.0f * static_cast<float>(g_iDevShotCameraCount));
		++g_iDevShotCameraCount;
	}
	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_ALWAYS); }

	void DevShotThink_Setup()
	{
		CBasePlayer* player = DevShotPlayer();
		if (!player)
			return;
		SendClientCommand(player, "developer 0");
		SendClientCommand(player, "cl_drawhud 0");
		player->AddSolidFlags(SOLIDF_NOT_SOLID);
		player->EnableControl(false);
		player->SetViewEntity(this);
		player->SetFOV(this, m_iFOV);
		if (CBaseCombatWeapon* weapon = player->GetActiveWeapon())
			weapon->AddEffects(EFFECTF_NODRAW);
		UpdateTransmitState();
		SetThink(&CPointDevShotCamera::DevShotThink_TakeShot);
		SetNextThink(Now());
	}
	void DevShotThink_TakeShot()
	{
		CBasePlayer* player = DevShotPlayer();
		if (!player)
			return;
		const char* name = m_iszCameraName ? STRING(m_iszCameraName) : "";
		// A refused name skips only the screenshot. The last think still runs, so the count goes
		// down and the tour moves on.
		if (IsSafeShotName(name))
		{
			char command[512];
			snprintf(command, sizeof(command), "devshots_screenshot \"%s\"", name);
			SendClientCommand(player, command);
		}
		else
		{
			Warning("point_devshot_camera %s: the camera name holds a quote, a separator or a line break; no "
					"screenshot taken\n",
					GetDebugName());
		}
		SetThink(&CPointDevShotCamera::DevShotThink_PostShot);
		SetNextThink(Now() + 4.0f);
	}
	void DevShotThink_PostShot()
	{
		CBasePlayer* player = DevShotPlayer();
		if (!player)
			return;
		// Gives up the field of view that setup requested in this camera's name.
		player->SetFOV(this, 0);
		--g_iDevShotCameraCount;
		if (g_iDevShotCameraCount <= 0)
			SendClientCommand(player, "devshots_nextmap");
	}

	string_t m_iszCameraName;
	int m_iFOV = 0;
};

DATA_BEGIN(CPointDevShotCamera)
DATA_THINKFUNC(DevShotThink_Setup)
DATA_THINKFUNC(DevShotThink_TakeShot)
DATA_THINKFUNC(DevShotThink_PostShot)
DATA_KEYFIELD(m_iszCameraName, FIELD_STRING, "cameraname")
DATA_KEYFIELD(m_iFOV, FIELD_INTEGER, "FOV")
DATA_END()

QV_ENTITY_FACTORY(point_devshot_camera, CPointDevShotCamera);

// Moves the tour on from a level without screenshot cameras, once per level.
class CDevShotSystem : public CAutoGameSystem
{
public:
	// Must run before the entities spawn, since each screenshot camera counts itself in from zero.
	void LevelInitPreEntity() override
	{
		m_bRequestedNextMap = false;
		g_iDevShotCameraCount = 0;
	}
	// Only a screenshot tour needs the system: without one it takes itself out of the list.
	void FrameUpdateReverse() override
	{
		if (!MakingDevShots())
			IGameSystem::Remove(this);
	}
	void FrameUpdatePostEntityThink() override
	{
		if (m_bRequestedNextMap || !g_engineGlobals || g_engineGlobals->curtime < 5.0f)
			return;
		// Levels with screenshot cameras move on by themselves when their count reaches zero.
		if (gEntList.FindEntityByClassname(nullptr, "point_devshot_camera"))
			return;
		Warning("Devshots: No point_devshot_camera in %s. Moving to next map.\n",
				g_engineGlobals->mapname ? g_engineGlobals->mapname : "");
		SendClientCommand(DevShotPlayer(), "devshots_nextmap");
		// The map does not change at once; without this flag the command would be sent again each
		// frame.
		m_bRequestedNextMap = true;
	}

private:
	bool m_bRequestedNextMap = false;
};

namespace
{
CDevShotSystem g_DevShotSystem;
} // namespace
