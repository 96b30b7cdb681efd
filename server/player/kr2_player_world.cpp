// The base game's player among others: who may hurt him and who hears of it,
// the mortar's shake, miss targets, the leeches of deep water, the physics
// shadow's handler, the corpse, autoaim, eye directions, the "emit" command and
// the vehicle cheats.
#include <cmath>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/entry/server_clock.h"
#include "server/sound/soundemittersystem.h"
#include "shared/sound/soundenvelope.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/player/gamerules.h"
#include "server/player/kr2_client.h"
#include "server/player/kr2_player.h"

namespace
{
constexpr float kFriendNoticeVertical = 144.0f;
constexpr float kFriendNoticeHorizontalSq = 600.0f * 600.0f;
constexpr int kChannelStatic = 6;
// The player's own sounds carry this far.
constexpr float kKr2PlayerWorldPlayerSoundAttenuation = 0.8f;

CAI_BaseNPC* AsNPC(CBaseEntity* entity) { return entity && entity->IsNPC() ? dynamic_cast<CAI_BaseNPC*>(entity) : nullptr; }

// Keeps a player's shadow where it is while the player touches a physics object, so that
// the object is not shoved by a shadow that runs ahead of the player.
class CPhysicsPlayerCallback final : public IPhysicsPlayerControllerEvent
{
public:
	int ShouldMoveTo(IPhysicsObject* object, const Vector&) override
	{
		CBasePlayer* player = object ? ToBasePlayer(static_cast<CBaseEntity*>(object->GetGameData())) : nullptr;
		return !(player && player->m_bTouchedPhysObject);
	}
};
CPhysicsPlayerCallback g_PlayerPhysicsCallback;

// One of the leeches' looping sounds, made when missing, at full volume.
void StartLoop(CKR2_Player* player, CSoundPatch*& patch, const char* name)
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	if (!patch)
	{
		CPASAttenuationFilter filter(player, kKr2PlayerWorldPlayerSoundAttenuation);
		patch = controller.CreatePatch(filter, player->entindex(), kChannelStatic, name, kKr2PlayerWorldPlayerSoundAttenuation);
	}
	controller.Play(patch, 1.0f, 100.0f);
}
} // namespace

CKR2_Player::~CKR2_Player()
{
	// A player deleted without being removed (a shutdown) still lets its loops go.
	for (CSoundPatch* patch : {m_sndLeeches, m_sndWaterSplashes})
		if (patch)
			CSoundEnvelopeController::GetController().DestroyPatch(patch);
}

bool CKR2_Player::PassesDamageFilter(const CTakeDamageInfo& info)
{
	CAI_BaseNPC* npc = AsNPC(info.GetAttacker());
	if (npc && npc->IsPlayerAlly())
		return false;
	return BaseClass::PassesDamageFilter(info);
}

void CKR2_Player::NotifyFriendsOfDamage(CBaseEntity* attacker)
{
	CAI_BaseNPC* attackingNPC = AsNPC(attacker);
	if (!attackingNPC)
		return;
	const Vector origin = GetAbsOrigin();
	// A friend may answer by removing NPCs: walk a copy.
	const std::vector<CAI_BaseNPC*> npcs = CAI_BaseNPC::AllNPCs();
	for (CAI_BaseNPC* npc : npcs)
	{
		if (!npc->IsPlayerAlly())
			continue;
		const Vector offset = npc->GetAbsOrigin() - origin;
		if (std::fabs(offset.z) < kFriendNoticeVertical && offset.x * offset.x + offset.y * offset.y < kFriendNoticeHorizontalSq)
			npc->OnFriendDamaged(this, attackingNPC);
	}
}

void CKR2_Player::OnDamagedByExplosion(const CTakeDamageInfo& info)
{
	CBaseEntity* inflictor = info.GetInflictor();
	if (inflictor && inflictor->ClassMatches("mortarshell"))
	{
		UTIL_ScreenShake(inflictor->GetAbsOrigin(), 4.0f, 1.0f, 0.5f, 1000.0f, SHAKE_START, false);
		return;
	}
	BaseClass::OnDamagedByExplosion(info);
}

bool CKR2_Player::ShouldShootMissTarget(CBaseCombatCharacter*)
{
	if (Now() <= m_flTargetFindTime)
		return false;
	m_flTargetFindTime = Now() + (enginerandom ? enginerandom->RandomFloat(3.0f, 5.0f) : 4.0f);
	return true;
}

// --- sounds -------------------------------------------------------------------------------------------

void CKR2_Player::StartWaterDeathSounds()
{
	StartLoop(this, m_sndLeeches, "coast.leech_bites_loop");
	StartLoop(this, m_sndWaterSplashes, "coast.leech_water_churn_loop");
}

void CKR2_Player::StopWaterDeathSounds()
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	for (CSoundPatch** patch : {&m_sndLeeches, &m_sndWaterSplashes})
	{
		if (*patch)
			controller.FadeOut(*patch, 0.5f, true);
		*patch = nullptr;
	}
}

void CKR2_Player::StopLoopingSounds()
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	for (CSoundPatch** patch : {&m_sndLeeches, &m_sndWaterSplashes})
	{
		if (*patch)
			controller.DestroyPatch(*patch);
		*patch = nullptr;
	}
	BaseClass::StopLoopingSounds();
}

bool CKR2_Player::ClientCommand(const char* command)
{
	if (command && !strcasecmp(command, "emit"))
	{
		// Heard by the player who asked, from himself.
		CSingleUserRecipientFilter user(this);
		EmitSound(user, entindex(), engine && engine->Cmd_Argc() > 1 ? engine->Cmd_Argv(1) : "Test.Sound");
		return true;
	}
	return BaseClass::ClientCommand(command);
}

// --- physics, body, aim ---------------------------------------------------------------------------------

void CKR2_Player::InitVCollision()
{
	BaseClass::InitVCollision();
	if (m_pShadowController)
		m_pShadowController->SetEventHandler(&g_PlayerPhysicsCallback);
}

void CKR2_Player::CreateCorpse() { CopyToBodyQueue(this); }

Vector CKR2_Player::GetAutoaimVector(float scale)
{
	const float rulesScale = g_gameRules ? g_gameRules->GetAutoAimScale(this) : 1.0f;
	return BaseClass::GetAutoaimVector(scale * rulesScale);
}

// A driver looks where the vehicle's view looks.
Vector CKR2_Player::EyeDirection3D()
{
	Vector forward;
	EyeVectors(&forward);
	return forward;
}

Vector CKR2_Player::EyeDirection2D()
{
	Vector forward = EyeDirection3D();
	forward.z = 0.0f;
	NormalizeVector(forward);
	return forward;
}

// --- vehicles ---------------------------------------------------------------------------------------------

namespace
{
struct VehicleRecipe
{
	const char* className;
	const char* model;
	const char* targetName;
	const char* script;
};
const VehicleRecipe kJeep = {"prop_vehicle_jeep", "models/buggy.mdl", "jeep", "scripts/vehicles/jeep_test.txt"};
const VehicleRecipe kAirboat = {"prop_vehicle_airboat", "models/airboat.mdl", "airboat",
								"scripts/vehicles/airboat.txt"};

// In front of the player, a little up, turned across its view; nothing when the game has no such vehicle.
void CreateVehicle(CBasePlayer* player, const VehicleRecipe& recipe)
{
	CBaseEntity* vehicle = CreateEntityByName(recipe.className);
	if (!vehicle)
		return;
	Vector forward;
	player->EyeVectors(&forward);
	const Vector origin = player->GetAbsOrigin() + forward * 256.0f + Vector(0, 0, 64);
	const QAngle angles(0.0f, player->GetAbsAngles().y - 90.0f, 0.0f);
	vehicle->SetAbsOrigin(origin);
	vehicle->SetAbsAngles(angles);
	vehicle->KeyValue("model", recipe.model);
	vehicle->KeyValue("solid", "6");
	vehicle->KeyValue("targetname", recipe.targetName);
	vehicle->KeyValue("vehiclescript", recipe.script);
	DispatchSpawn(vehicle);
	vehicle->Activate();
	vehicle->Teleport(&origin, &angles, nullptr);
}

void CC_CreateJeep()
{
	if (CKR2_Player* player = dynamic_cast<CKR2_Player*>(UTIL_GetCommandClient()))
		player->CreateJeep();
}
void CC_CreateAirboat()
{
	if (CKR2_Player* player = dynamic_cast<CKR2_Player*>(UTIL_GetCommandClient()))
		player->CreateAirboat();
}
// Flags 0x4000: cheats.
ConCommand ch_createjeep("ch_createjeep", CC_CreateJeep, "Spawn jeep in front of the player.", 0x4000);
ConCommand ch_createairboat("ch_createairboat", CC_CreateAirboat, "Spawn airboat in front of the player.", 0x4000);
} // namespace

void CKR2_Player::CreateJeep() { CreateVehicle(this, kJeep); }
void CKR2_Player::CreateAirboat() { CreateVehicle(this, kAirboat); }
