// What serves the client's rendering from the server: camera links, material
// modify controls, and the level-of-detail, monitor, occluder and smoke brushes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brodel1/containers/utllinkedlist.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "platform/quenlib/qstrings.h"
#include "server/effects/particle_entity.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entity/sendprop.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/networkproperty.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/world/camera_link.h"
#include "server/world/cameras.h"
#include "server/world/func_brush.h"
#include "shared/entity/text_values.h"

// The send tables below include these two by reference; they are defined elsewhere.
EXTERN_SEND_TABLE(DT_BaseEntity);
EXTERN_SEND_TABLE(DT_CollisionProperty);

namespace
{
constexpr int kMaterialTextLength = 255;

// Copies at most 254 characters and the terminator.
void CopyMaterialText(char (&to)[kMaterialTextLength], const char* from)
{
	// Taking the array by reference keeps its size in the type, so sizeof gives 255 and not the
	// size of a pointer. Longer text is cut short, null becomes empty text, and percent signs in
	// the text are copied as they are.
	snprintf(to, sizeof(to), "%s", from ? from : "");
}
} // namespace

// --- info_camera_link --------------------------------------------------------------------------

class CInfoCameraLink;

namespace
{
// Plain pointers to the links that exist, kept up to date by the constructor and destructor of
// CInfoCameraLink. PointCameraSetupVisibility walks this list instead of searching the entity
// list.
CUtlVector<CInfoCameraLink*> g_InfoCameraLinks;
} // namespace

class CInfoCameraLink : public CLogicalEntity
{
public:
	// Ties a camera to the entity that shows its picture. The link draws nothing; it lets
	// PointCameraSetupVisibility add the camera's surroundings for a player who may see the
	// target.
	QV_CLASS(CInfoCameraLink, CLogicalEntity);
	DATA_DECLARE();

	CInfoCameraLink() { g_InfoCameraLinks.AddToTail(this); }
	~CInfoCameraLink() override
	{
		// Leaving the list here is essential, since a pointer left behind would be followed at the
		// next visibility pass.
		const int found = g_InfoCameraLinks.Find(this);
		if (found >= 0)
			g_InfoCameraLinks.Remove(found);
	}
	void Activate() override
	{
		BaseClass::Activate();
		// Names are looked up only for handles that are still empty. A link built by
		// CreateInfoCameraLink already has its handles, and they must not be replaced by a lookup
		// of names it was never given.
		if (!m_hCamera.Get())
			SetCameraByName(m_strPointCamera ? STRING(m_strPointCamera) : "");
		if (!m_hTargetEntity.Get())
			m_hTargetEntity = m_target ? gEntList.FindEntityByName(nullptr, m_target) : nullptr;
	}
	void InputSetCamera(InputData& data) { SetCameraByName(data.value.String()); }

	void SetCameraByName(const char* name)
	{
		// Three outcomes are possible. An unknown name keeps the present camera; a name that
		// belongs to something other than a camera empties the handle but keeps the stored name; a
		// camera replaces both.
		CBaseEntity* found = gEntList.FindEntityByName(nullptr, name);
		if (!found)
			return;
		auto* camera = dynamic_cast<CPointCamera*>(found);
		m_hCamera = camera;
		// The name is pooled because a string_t must outlive the input data it came from.
		if (camera)
			m_strPointCamera = name && name[0] ? AllocPooledString(name) : STRING_NONE;
	}

	string_t m_strPointCamera;
	EHANDLE m_hCamera;
	EHANDLE m_hTargetEntity;
};

DATA_BEGIN(CInfoCameraLink)
DATA_KEYFIELD(m_strPointCamera, FIELD_STRING, "PointCamera")
DATA_FIELD(m_hCamera, FIELD_EHANDLE)
DATA_FIELD(m_hTargetEntity, FIELD_EHANDLE)
DATA_INPUTFUNC(FIELD_STRING, "SetCamera", InputSetCamera)
DATA_END()

QV_ENTITY_FACTORY(info_camera_link, CInfoCameraLink);

CBaseEntity* CreateInfoCameraLink(CBaseEntity* target, CBaseEntity* camera)
{
	// The cast holds because the info_camera_link factory in this file builds a CInfoCameraLink.
	auto* link = static_cast<CInfoCameraLink*>(CreateEntityByName("info_camera_link"));
	if (!link)
		return nullptr;
	// Both handles are filled before spawning, so Activate finds them set and skips its lookups.
	// The camera argument must really be a CPointCamera, because the visibility pass casts it
	// without a check.
	link->m_hCamera = camera;
	link->m_hTargetEntity = target;
	DispatchSpawn(link);
	return link;
}

void PointCameraSetupVisibility(CBasePlayer* player, int area, unsigned char* pvs, int pvsSize)
{
	// Each call starts from nothing, so cameras switched on by an earlier call go off unless this
	// player's view turns them on again. This runs before the player test, so a call without a
	// player leaves them all inactive.
	for (CPointCamera* camera = GetPointCameraList(); camera; camera = camera->m_pNext)
		camera->SetActive(false);
	if (!player || !engine)
		return;
	for (int i = 0; i < g_InfoCameraLinks.Count(); ++i)
	{
		CInfoCameraLink* link = g_InfoCameraLinks[i];
		CBaseEntity* target = link->m_hTargetEntity.Get();
		// A link whose target is gone has nothing left to show its picture on, so it is removed.
		// The destructor changes the list being walked, and the loop rereads Count() on each pass.
		if (!target)
		{
			UTIL_Remove(link);
			continue;
		}
		// A hidden target keeps its link and is tested again on the next call. The edict is needed
		// by the visibility test that follows.
		if (target->IsEffectActive(EFFECTF_NODRAW) || !target->edict())
			continue;
		if (!target->NetworkProp()->IsInPVS(player->edict(), pvs, pvsSize))
			continue;
		// Being in the PVS is not enough: a closed area portal can still cut the target's area off
		// from the player's.
		if (!engine->CheckAreasConnected(area, engine->GetArea(target->WorldSpaceCenter())))
			continue;
		// No type check is needed for links set by name, as SetCameraByName stores only what
		// passed its dynamic_cast.
		if (auto* camera = static_cast<CPointCamera*>(link->m_hCamera.Get()))
		{
			// Merges what can be seen from the camera into the player's visibility, so that
			// entities near the camera are sent even when the player is far away from it.
			engine->AddOriginToPVS(camera->GetAbsOrigin());
			camera->SetActive(true);
		}
	}
}

// --- material_modify_control -------------------------------------------------------------------

class CMaterialModifyControl : public CBaseEntity
{
public:
	QV_CLASS(CMaterialModifyControl, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	bool KeyValue(const char* keyName, const char* value) override
	{
		// The two texts are fixed character arrays and not keyfields, so they are copied by hand
		// here. Key names match in any letter case.
		if (Q_strcasecmp(keyName, "materialName") == 0)
		{
			CopyMaterialText(m_szMaterialName, value);
			NetworkStateChanged();
			return true;
		}
		if (Q_strcasecmp(keyName, "materialVar") == 0)
		{
			CopyMaterialText(m_szMaterialVar, value);
			NetworkStateChanged();
			return true;
		}
		return BaseClass::KeyValue(keyName, value);
	}
	void Spawn() override
	{
		Precache();
		SetSolid(SHAPE_NONE);
	}
	// Taking the flag out of the inherited capabilities keeps the control from following the
	// player across a level change.
	int ObjectCaps() override { return BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION; }
	// Sent exactly when the parent is; an unparented control never.
	int UpdateTransmitState() override { return SetTransmitState(0); }
	int ShouldTransmit(const TransmitCheck* info) override
	{
		CBaseEntity* parent = GetMoveParent();
		return parent ? parent->ShouldTransmit(info) : FL_EDICT_DONTSEND;
	}
	void SetMaterialVar(InputData& data)
	{
		// The value travels as text whatever kind of material variable it is meant for.
		CopyMaterialText(m_szMaterialVarValue, data.value.String());
		NetworkStateChanged();
	}
	void SetMaterialVarToCurrentTime(InputData&)
	{
		// A time of 12.5 is sent as "12.500000". Even the largest float prints as 39 digits, a
		// point and six decimals, so 64 characters are enough.
		char text[64];
		snprintf(text, sizeof(text), "%f", static_cast<double>(Now()));
		CopyMaterialText(m_szMaterialVarValue, text);
		NetworkStateChanged();
	}

	char m_szMaterialName[kMaterialTextLength] = {};
	char m_szMaterialVar[kMaterialTextLength] = {};
	char m_szMaterialVarValue[kMaterialTextLength] = {};
};

DATA_BEGIN(CMaterialModifyControl)
DATA_INPUTFUNC(FIELD_STRING, "SetMaterialVar", SetMaterialVar)
DATA_INPUTFUNC(FIELD_VOID, "SetMaterialVarToCurrentTime", SetMaterialVarToCurrentTime)
DATA_END()

QV_SERVER_CLASS_IMPL(CMaterialModifyControl, DT_MaterialModifyControl)
SEND_TABLE_BEGIN(CMaterialModifyControl, DT_MaterialModifyControl)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropString(SEND_MEMBER(m_szMaterialName)), SendPropString(SEND_MEMBER(m_szMaterialVar)),
	SendPropString(SEND_MEMBER(m_szMaterialVarValue)), SEND_TABLE_END()

QV_ENTITY_FACTORY(material_modify_control, CMaterialModifyControl);

// --- func_lod ----------------------------------------------------------------------------------

class CFunc_LOD : public CBaseEntity
{
public:
	QV_CLASS(CFunc_LOD, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	bool KeyValue(const char* keyName, const char* value) override
	{
		if (Q_strcasecmp(keyName, "DisappearDist") == 0)
		{
			const float distance = static_cast<float>(atof(value));
			// Comparing first avoids marking the entity as changed when the key repeats the
			// present distance.
			if (distance != m_fDisappearDist)
			{
				m_fDisappearDist = distance;
				NetworkStateChanged();
			}
			return true;
		}
		if (Q_strcasecmp(keyName, "Solid") == 0)
		{
			// A nonzero value makes the brush not solid; zero leaves the solid flags as they are.
			if (atoi(value) != 0)
				AddSolidFlags(SOLIDF_NOT_SOLID);
			return true;
		}
		return BaseClass::KeyValue(keyName, value);
	}
	void Spawn() override
	{
		// The model comes first because both the BSP solid and the static physics object take
		// their shape from it.
		UseOwnModel(this);
		SetSolid(SHAPE_BSP);
		BaseClass::Spawn();
		CreateVPhysics();
	}
	bool CreateVPhysics() override
	{
		VPhysicsInitStatic();
		return true;
	}

	float m_fDisappearDist = 0.0f;
};

// Saved without a key name, because KeyValue above reads DisappearDist itself.
DATA_BEGIN(CFunc_LOD)
DATA_FIELD(m_fDisappearDist, FIELD_FLOAT)
DATA_END()

QV_SERVER_CLASS_IMPL(CFunc_LOD, DT_Func_LOD)
SEND_TABLE_BEGIN(CFunc_LOD, DT_Func_LOD)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropFloat(SEND_MEMBER(m_fDisappearDist), 0, PROPF_NOSCALE), SEND_TABLE_END()

QV_ENTITY_FACTORY(func_lod, CFunc_LOD);

// --- func_monitor ------------------------------------------------------------------------------

class CFuncMonitor : public CFuncBrush
{
public:
	// A brush that shows a camera's picture. It reuses m_target as the camera's name and owns the
	// info_camera_link that pairs the two.
	QV_CLASS(CFuncMonitor, CFuncBrush);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Activate() override
	{
		BaseClass::Activate();
		// Goes through the same path as the SetCamera input, so an existing link is dropped and a
		// new one made.
		SetCameraByName(m_target ? STRING(m_target) : "");
	}
	void UpdateOnRemove() override
	{
		// The link has no use without its monitor, so it goes at once and does not wait for the
		// visibility pass to notice.
		ReleaseCameraLink();
		BaseClass::UpdateOnRemove();
	}
	void InputSetCamera(InputData& data) { SetCameraByName(data.value.String()); }

	EHANDLE m_hInfoCameraLink;

private:
	void ReleaseCameraLink()
	{
		if (CBaseEntity* link = m_hInfoCameraLink.Get())
			UTIL_Remove(link);
		m_hInfoCameraLink = nullptr;
		// Name and link are cleared together, so m_target is set only while there is a camera to
		// go with it.
		m_target = STRING_NONE;
	}
	void SetCameraByName(const char* name)
	{
		// The old link is released before the lookup, so an unknown name leaves the monitor
		// without a camera, whereas CInfoCameraLink would keep its old one. Activate passes the
		// text of m_target itself, which stays readable after the field is cleared because it is
		// pooled.
		ReleaseCameraLink();
		// The cast of a null result is null too, so one test covers both a missing entity and one
		// that is not a camera.
		auto* camera = dynamic_cast<CPointCamera*>(gEntList.FindEntityByName(nullptr, name));
		if (!camera)
			return;
		m_target = name && name[0] ? AllocPooledString(name) : STRING_NONE;
		m_hInfoCameraLink = CreateInfoCameraLink(this, camera);
	}
};

DATA_BEGIN(CFuncMonitor)
DATA_FIELD(m_hInfoCameraLink, FIELD_EHANDLE)
DATA_INPUTFUNC(FIELD_STRING, "SetCamera", InputSetCamera)
DATA_END()

QV_SERVER_CLASS_IMPL(CFuncMonitor, DT_FuncMonitor)
SEND_TABLE_BEGIN(CFuncMonitor, DT_FuncMonitor)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)), SEND_TABLE_END()

QV_ENTITY_FACTORY(func_monitor, CFuncMonitor);

// --- func_occluder -----------------------------------------------------------------------------

class CFuncOccluder : public CBaseEntity
{
public:
	QV_CLASS(CFuncOccluder, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override
	{
		Precache();
		SetTakeDamage(0);
		SetSolid(SHAPE_NONE);
		SetMoveType(MOVETYPE_NONE);
		UseOwnModel(this);
		UpdateTransmitState();
	}
	// Sent to clients wherever they are, without regard to their visibility.
	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_ALWAYS); }
	void InputActivate(InputData&) { SetActive(true); }
	void InputDeactivate(InputData&) { SetActive(false); }
	void InputToggle(InputData&) { SetActive(!m_bActive); }

	bool m_bActive = true;
	// Sent as 10 unsigned bits, so only numbers from 0 to 1023 arrive intact.
	int m_nOccluderIndex = 0;

private:
	void SetActive(bool active)
	{
		// The inputs meet here, and one that asks for the present state causes no network update.
		if (m_bActive == active)
			return;
		m_bActive = active;
		NetworkStateChanged();
	}
};

DATA_BEGIN(CFuncOccluder)
DATA_KEYFIELD(m_bActive, FIELD_BOOLEAN, "StartActive")
DATA_KEYFIELD(m_nOccluderIndex, FIELD_INTEGER, "occludernumber")
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_END()

QV_SERVER_CLASS_IMPL(CFuncOccluder, DT_FuncOccluder)
SEND_TABLE_BEGIN(CFuncOccluder, DT_FuncOccluder)
SendPropBool(SEND_MEMBER(m_bActive)), SendPropInt(SEND_MEMBER(m_nOccluderIndex), 10, PROPF_UNSIGNED),
	SEND_TABLE_END()

QV_ENTITY_FACTORY(func_occluder, CFuncOccluder);

// --- func_smokevolume --------------------------------------------------------------------------

class CFuncSmokeVolume : public CBaseParticleEntity
{
public:
	// Clients are sent the settings of the smoke and the collision bounds it fills. Of
	// m_spawnflags only the low 8 bits are sent.
	QV_CLASS(CFuncSmokeVolume, CBaseParticleEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override
	{
		// Emptied here and filled in Activate, so between the two steps clients would see no
		// material name.
		memset(m_MaterialName, 0, sizeof(m_MaterialName));
		UseOwnModel(this);
		BaseClass::Spawn();
	}
	void Activate() override
	{
		BaseClass::Activate();
		// Clients cannot read a string_t, which refers to the server's string pool, so the text
		// itself is copied into the array that is sent. Names beyond 254 characters are cut.
		snprintf(m_MaterialName, sizeof(m_MaterialName), "%s",
				 m_String_tMaterialName ? STRING(m_String_tMaterialName) : "");
		NetworkStateChanged();
	}

	color32 m_Color1;
	color32 m_Color2;
	string_t m_String_tMaterialName;
	char m_MaterialName[kMaterialTextLength] = {};
	float m_ParticleDrawWidth = 0.0f;
	float m_ParticleSpacingDistance = 0.0f;
	float m_DensityRampSpeed = 0.0f;
	float m_RotationSpeed = 0.0f;
	float m_MovementSpeed = 0.0f;
	float m_Density = 1.0f;
};

// Rotation speed, movement speed and density are listed twice: the key entry saves the field, and
// the input entry is marked as not saved so that it is not written again.
DATA_BEGIN(CFuncSmokeVolume)
DATA_KEYFIELD(m_Color1, FIELD_COLOR32, "Color1")
DATA_KEYFIELD(m_Color2, FIELD_COLOR32, "Color2")
DATA_KEYFIELD(m_String_tMaterialName, FIELD_STRING, "Material")
DATA_AUTO_ARRAY(m_MaterialName, FIELD_CHARACTER)
DATA_KEYFIELD(m_ParticleDrawWidth, FIELD_FLOAT, "ParticleDrawWidth")
DATA_KEYFIELD(m_ParticleSpacingDistance, FIELD_FLOAT, "ParticleSpacingDistance")
DATA_KEYFIELD(m_DensityRampSpeed, FIELD_FLOAT, "DensityRampSpeed")
DATA_KEYFIELD(m_RotationSpeed, FIELD_FLOAT, "RotationSpeed")
DATA_KEYFIELD(m_MovementSpeed, FIELD_FLOAT, "MovementSpeed")
DATA_KEYFIELD(m_Density, FIELD_FLOAT, "Density")
// The inputs write their fields straight.
DATA_INPUT_NOT_SAVED(m_RotationSpeed, FIELD_FLOAT, "SetRotationSpeed")
DATA_INPUT_NOT_SAVED(m_MovementSpeed, FIELD_FLOAT, "SetMovementSpeed")
DATA_INPUT_NOT_SAVED(m_Density, FIELD_FLOAT, "SetDensity")
DATA_END()

QV_SERVER_CLASS_IMPL(CFuncSmokeVolume, DT_FuncSmokeVolume)
SEND_TABLE_BEGIN(CFuncSmokeVolume, DT_FuncSmokeVolume)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseParticleEntity)),
	SendPropInt(SEND_MEMBER(m_Color1), 32, PROPF_UNSIGNED, SendProxy_Color32ToInt),
	SendPropInt(SEND_MEMBER(m_Color2), 32, PROPF_UNSIGNED, SendProxy_Color32ToInt),
	SendPropString(SEND_MEMBER(m_MaterialName)),
	SendPropFloat(SEND_MEMBER(m_ParticleDrawWidth), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_ParticleSpacingDistance), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_DensityRampSpeed), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_RotationSpeed), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_MovementSpeed), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_Density), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_spawnflags), 8, PROPF_UNSIGNED),
	SendPropDataTable("m_Collision", static_cast<int>(offsetof(CFuncSmokeVolume, m_Collision)),
					  &REFERENCE_SEND_TABLE(DT_CollisionProperty), SendProxy_DataTableToDataTable),
	SEND_TABLE_END()

QV_ENTITY_FACTORY(func_smokevolume, CFuncSmokeVolume);
