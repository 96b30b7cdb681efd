/*
 * Runs a scripted intro view, in which map inputs set the camera, blend modes, field of view and
 * fade of one entity. The inputs mostly just store values in networked fields, which the send
 * table carries to every client. A timed blend goes through the event queue and comes back as the
 * entity's own AdvanceToNextBlendMode input, so the next mode has to be set before the blend time.
 * Activating an intro also records it in a global handle, and the visibility setup reads that
 * handle to add the camera's surroundings to what is sent.
 */
#include "server/world/script_intro.h"

#include <cstdlib>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/world/cameras.h"

// The intro activated last. Deactivating does not clear it, so a reader must also check m_bActive,
// as GetActiveCameraOrigin does.
EHANDLE g_hCurrentScriptIntro;

namespace
{
constexpr const char* kIntroMaterial = "scripted/intro_screenspaceeffect";
} // namespace

// Reads numbers separated by spaces and returns how many it found, at most maxValues. Entries past
// that count are left unset, so callers must check it first. "255 0" gives 2, null or empty text
// gives 0, and a word that is not a number still counts, as 0.
int ReadIntroNumbers(const char* text, float* values, int maxValues)
{
	// The text is split in a copy because strtok_r writes into what it splits. Text longer than
	// kMaxInputText is cut, and strncpy does not end such a copy itself.
	char buffer[CScriptIntro::kMaxInputText + 1];
	strncpy(buffer, text ? text : "", sizeof(buffer) - 1);
	buffer[sizeof(buffer) - 1] = '\0';
	int count = 0;
	char* rest = nullptr;
	for (char* token = strtok_r(buffer, " ", &rest); token && count < maxValues; token = strtok_r(nullptr, " ", &rest))
		values[count++] = static_cast<float>(atof(token));
	return count;
}

// The input name "AdvanceToNextBlendMode" is also written out in InputSetNextBlendTime, so the two
// strings must change together.
DATA_BEGIN(CScriptIntro)
DATA_FIELD(m_vecPlayerView, FIELD_VECTOR)
DATA_FIELD(m_vecPlayerViewAngles, FIELD_VECTOR)
DATA_FIELD(m_vecCameraView, FIELD_VECTOR)
DATA_FIELD(m_vecCameraViewAngles, FIELD_VECTOR)
DATA_FIELD(m_iBlendMode, FIELD_INTEGER)
DATA_FIELD(m_iNextBlendMode, FIELD_INTEGER)
DATA_FIELD(m_flNextBlendTime, FIELD_TIME)
DATA_FIELD(m_flBlendStartTime, FIELD_TIME)
DATA_FIELD(m_bActive, FIELD_BOOLEAN)
DATA_FIELD(m_iNextFOV, FIELD_INTEGER)
DATA_FIELD(m_flNextFOVBlendTime, FIELD_TIME)
DATA_FIELD(m_flFOVBlendStartTime, FIELD_TIME)
DATA_FIELD(m_iFOV, FIELD_INTEGER)
DATA_ARRAY(m_flFadeColor, FIELD_FLOAT, 3)
DATA_FIELD(m_flFadeAlpha, FIELD_FLOAT)
DATA_FIELD(m_flFadeDuration, FIELD_FLOAT)
DATA_FIELD(m_hCameraEntity, FIELD_EHANDLE)
DATA_INPUTFUNC(FIELD_STRING, "SetCameraViewEntity", InputSetCameraViewEntity)
DATA_INPUTFUNC(FIELD_INTEGER, "SetBlendMode", InputSetBlendMode)
DATA_INPUTFUNC(FIELD_INTEGER, "SetNextBlendMode", InputSetNextBlendMode)
DATA_INPUTFUNC(FIELD_FLOAT, "SetNextBlendTime", InputSetNextBlendTime)
DATA_INPUTFUNC(FIELD_INTEGER, "AdvanceToNextBlendMode", InputAdvanceToNextBlendMode)
DATA_INPUTFUNC(FIELD_INTEGER, "SetFOV", InputSetFOV)
DATA_INPUTFUNC(FIELD_INTEGER, "SetNextFOV", InputSetNextFOV)
DATA_INPUTFUNC(FIELD_FLOAT, "SetFOVBlendTime", InputSetFOVBlendTime)
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate)
DATA_INPUTFUNC(FIELD_STRING, "FadeTo", InputFadeTo)
DATA_INPUTFUNC(FIELD_STRING, "SetFadeColor", InputSetFadeColor)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseEntity);
// The player view and its angles are saved but not sent. The fade duration has 10 bits for 0 to
// 255, which makes steps of about a quarter of a second.
QV_SERVER_CLASS_IMPL(CScriptIntro, DT_ScriptIntro)
SEND_TABLE_BEGIN(CScriptIntro, DT_ScriptIntro)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropVector(SEND_MEMBER(m_vecCameraView), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER(m_vecCameraViewAngles), -1, PROPF_COORD), SendPropInt(SEND_MEMBER(m_iBlendMode), 5),
	SendPropInt(SEND_MEMBER(m_iNextBlendMode), 5), SendPropFloat(SEND_MEMBER(m_flNextBlendTime), 10, 0, 0.0f, 1024.0f),
	SendPropFloat(SEND_MEMBER(m_flBlendStartTime), 10, 0, 0.0f, 1024.0f),
	SendPropInt(SEND_MEMBER(m_bActive), 1, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_iFOV), 9),
	SendPropInt(SEND_MEMBER(m_iNextFOV), 9), SendPropFloat(SEND_MEMBER(m_flNextFOVBlendTime), 10, 0, 0.0f, 1024.0f),
	SendPropFloat(SEND_MEMBER(m_flFOVBlendStartTime), 10, 0, 0.0f, 1024.0f),
	SendPropFloat(SEND_MEMBER(m_flFadeAlpha), 10, 0, 0.0f, 1024.0f),
	SendPropFloat(SEND_MEMBER_ARRAY(m_flFadeColor), 0, PROPF_NOSCALE),
	SendPropArray(3, static_cast<int>(sizeof(float)), "m_flFadeColor"),
	SendPropFloat(SEND_MEMBER(m_flFadeDuration), 10, PROPF_ROUNDDOWN, 0.0f, 255.0f),
	SendPropEHandle("m_hCameraEntity", static_cast<int>(offsetof(currentSendDTClass, m_hCameraEntity))),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(script_intro, CScriptIntro);

void CScriptIntro::Precache()
{
	PrecacheMaterial(kIntroMaterial);
	BaseClass::Precache();
}

void CScriptIntro::Spawn()
{
	Precache();
	SetSolid(SHAPE_NONE);
	UTIL_SetSize(this, Vector(-5, -5, -5), Vector(5, 5, 5));
	NetworkSet(m_bActive, false);
	NetworkSet(m_iNextFOV, 0);
	NetworkSet(m_iFOV, 0);
}

// Never null, because the result is printed with %s.
const char* CScriptIntro::ClassText() const { return GetClassname() ? GetClassname() : ""; }

void CScriptIntro::PostConstructor(const char* className)
{
	BaseClass::PostConstructor(className);
	// The base's constructor set the plain state; this class is always sent.
	UpdateTransmitState();
}

int CScriptIntro::UpdateTransmitState() { return SetTransmitState(FL_EDICT_ALWAYS); }

// Writes its outputs only when it returns true. The origin is read from the camera entity on each
// call, so a moving camera is followed, unlike the copy in m_vecCameraView.
bool CScriptIntro::GetActiveCameraOrigin(Vector* origin, CBaseEntity** camera)
{
	CBaseEntity* entity = m_hCameraEntity.Get();
	if (!m_bActive || !entity)
		return false;
	*camera = entity;
	*origin = entity->GetAbsOrigin();
	return true;
}

void CScriptIntro::InputSetCameraViewEntity(InputData& data)
{
	const char* name = data.value.String();
	CBaseEntity* camera = gEntList.FindEntityByName(nullptr, name);
	// An unknown name leaves the earlier camera and its view in place.
	if (!camera)
	{
		Warning("script_intro %s couldn't find SetCameraViewEntity named %s\n", STRING(GetEntityName()), name);
		return;
	}
	m_hCameraEntity = camera;
	NetworkSet(m_vecCameraView, camera->GetAbsOrigin());
	NetworkSet(m_vecCameraViewAngles, camera->GetAbsAngles());
}

void CScriptIntro::InputSetBlendMode(InputData& data) { NetworkSet(m_iBlendMode, data.value.Int()); }

void CScriptIntro::InputSetNextBlendMode(InputData& data) { NetworkSet(m_iNextBlendMode, data.value.Int()); }

// With a delay of 2 at time 100, the blend runs from 100 to 102 and the queued input arrives 2
// seconds from now. A second call queues another change and does not cancel the first.
void CScriptIntro::InputSetNextBlendTime(InputData& data)
{
	const float delay = data.value.Float();
	NetworkSet(m_flNextBlendTime, Now() + delay);
	NetworkSet(m_flBlendStartTime, Now());
	// The mode queued now is the one that becomes current, whatever changes in between.
	variant_t mode;
	mode.SetInt(m_iNextBlendMode);
	g_EventQueue.AddEventForEntity(this, "AdvanceToNextBlendMode", mode, delay, nullptr, nullptr);
}

// Takes the mode from the input's value and not from m_iNextBlendMode, which may have changed
// since the event was queued.
void CScriptIntro::InputAdvanceToNextBlendMode(InputData& data) { NetworkSet(m_iBlendMode, data.value.Int()); }

void CScriptIntro::InputSetFOV(InputData& data) { NetworkSet(m_iFOV, data.value.Int()); }

void CScriptIntro::InputSetNextFOV(InputData& data) { NetworkSet(m_iNextFOV, data.value.Int()); }

// Stores only the period, so a value of 3 at time 50 gives 50 to 53. No event is queued, unlike
// for the blend mode.
void CScriptIntro::InputSetFOVBlendTime(InputData& data)
{
	NetworkSet(m_flNextFOVBlendTime, Now() + data.value.Float());
	NetworkSet(m_flFOVBlendStartTime, Now());
}

void CScriptIntro::InputActivate(InputData&)
{
	NetworkSet(m_bActive, true);
	g_hCurrentScriptIntro = this;
}

void CScriptIntro::InputDeactivate(InputData&) { NetworkSet(m_bActive, false); }

// Needs both numbers and changes nothing unless it has them: "255 2" sets alpha 255 over a
// duration of 2. Further numbers are ignored.
void CScriptIntro::InputFadeTo(InputData& data)
{
	float values[2];
	const int count = ReadIntroNumbers(data.value.String(), values, 2);
	if (count < 1)
	{
		Warning("%s (%s) received FadeTo input without an alpha. Syntax: <fade alpha> <fade duration>\n", ClassText(),
				GetDebugName());
		return;
	}
	if (count < 2)
	{
		Warning("%s (%s) received FadeTo input without a duration. Syntax: <fade alpha> <fade duration>\n", ClassText(),
				GetDebugName());
		return;
	}
	NetworkSet(m_flFadeAlpha, values[0]);
	NetworkSet(m_flFadeDuration, values[1]);
}

void CScriptIntro::InputSetFadeColor(InputData& data)
{
	float values[3];
	// All three components are read before any is stored, so a short list cannot leave a
	// half-changed colour.
	if (ReadIntroNumbers(data.value.String(), values, 3) < 3)
	{
		Warning("%s (%s) received SetFadeColor input without correct parameters. Syntax: <Red> <Green> <Blue>>\n",
				ClassText(), GetDebugName());
		return;
	}
	for (int i = 0; i < 3; ++i)
		NetworkSet(m_flFadeColor[i], values[i]);
}

// The player is not used: the same camera origin is added whichever player this is called for.
void ScriptIntroSetupVisibility(CBasePlayer*)
{
	auto* intro = dynamic_cast<CScriptIntro*>(g_hCurrentScriptIntro.Get());
	Vector origin;
	CBaseEntity* camera = nullptr;
	if (!intro || !intro->GetActiveCameraOrigin(&origin, &camera))
		return;
	// Only a point camera has to be switched on; another kind of entity just lends its position.
	if (auto* pointCamera = dynamic_cast<CPointCamera*>(camera))
		pointCamera->SetActive(true);
	if (engine)
		engine->AddOriginToPVS(origin);
}
