/*
 * Starts, steers and ends a carry built around one grab controller. PlayerPickupObject creates the
 * entity, and Init puts the weapon away, grabs the object and registers this entity as the
 * player's use entity. From then on Use refreshes the hold target, drops the object or throws it.
 * A refused start, a drop and a throw all pass through Shutdown, which undoes what Init changed on
 * the player. The functions at the end answer questions about a carry from a plain entity pointer.
 */
#include "server/weapons/player_pickup_controller.h"

#include <algorithm>

#include "brodel1/convar/convar.h"
#include "platform/engine/random.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/kr2_player.h"
#include "server/player/player.h"
#include "server/player/player_pickup.h"
#include "shared/physics/physics_saverestore.h"

ConVar player_throwforce("player_throwforce", "1000");

namespace
{
// The HUD bit that hides weapon selection while the hands are full.
constexpr int kHideHudWhileCarrying = 0x1;
constexpr int kButtonAttack = 0x1;
constexpr int kButtonAttack2 = 0x800;
constexpr int kDebris = 1;
constexpr int kInteractiveDebris = 3;
constexpr float kErrorLimit = 12.0f;
// Cosine of 30 degrees: a carried object settles onto the nearest world-aligned orientation.
constexpr float kCarryAlignment = 0.8660254f;

float RandomTorque() { return enginerandom ? enginerandom->RandomFloat(-10.0f, 10.0f) : 0.0f; }
} // namespace

QV_ENTITY_FACTORY(player_pickup, CPlayerPickupController);

// The motion controller inside the grab controller is a physics object, so it is saved through the
// physics save operations; OnRestore then binds it again.
DATA_BEGIN(CPlayerPickupController)
DATA_EMBEDDED(m_grabController)
DATA_CUSTOM_FIELD(m_grabController.m_controller, GetPhysObjSaveRestoreOps(PIID_IPHYSICSMOTIONCONTROLLER))
DATA_FIELD(m_pPlayer, FIELD_CLASSPTR)
DATA_END()

CPlayerPickupController::~CPlayerPickupController() { m_grabController.ReleaseEntity(false); }

void CPlayerPickupController::OnRestore() { m_grabController.RebindController(); }

void CPlayerPickupController::Init(CBasePlayer* player, CBaseEntity* object)
{
	// A weapon that refuses to holster cancels the carry. m_pPlayer is still null here, so
	// Shutdown leaves the player's sprint, HUD and use entity alone, none of which has been
	// changed yet.
	if (CBaseCombatWeapon* weapon = player->GetActiveWeapon(); weapon && !weapon->Holster())
	{
		Shutdown(false);
		return;
	}
	if (auto* kr2 = dynamic_cast<CKR2_Player*>(player))
		kr2->EnableSprint(false);
	if (object->GetCollisionGroup() == kDebris)
		object->SetCollisionGroup(kInteractiveDebris);
	SetParent(player);
	m_grabController.SetIgnoreRelativePitch(true);
	m_grabController.SetAngleAlignment(kCarryAlignment);
	m_pPlayer = player;
	PlayerPickupNotifyPickedUp(object, player, 0);
	m_grabController.GrabEntity(player, object, object->VPhysicsGetObject(), false, Vector(0, 0, 0), false);
	player->SetLocal(player->m_Local.m_iHideHUD, player->m_Local.m_iHideHUD | kHideHudWhileCarrying);
	player->m_hUseEntity = this;
}

void CPlayerPickupController::Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value)
{
	(void)caller;
	(void)value;
	CBasePlayer* player = ToBasePlayer(activator);
	// Another activator is ignored and does not end the carry.
	if (!player || player != m_pPlayer)
		return;
	CBaseEntity* held = m_grabController.GetHeldEntity();
	// Any one of these drops the object. The secondary button is tested before the primary, so
	// pressing both drops rather than throws. An error of exactly 12 still holds.
	if (!held || useType == USEMODE_OFF || (player->m_nButtons & kButtonAttack2) ||
		m_grabController.MeasureError() > kErrorLimit)
	{
		Shutdown(false);
		return;
	}
	IPhysicsObject* physics = held->VPhysicsGetObject();
	if (physics && !physics->IsMoveable())
	{
		Shutdown(false);
		return;
	}
	if (player->m_nButtons & kButtonAttack)
	{
		// Shutdown has already asked for this entity's removal, so the throw goes on with the
		// locals held and player.
		Shutdown(true);
		Vector forward;
		player->EyeVectors(&forward);
		// After the release the object has its own mass back, so light things fly further.
		physics = held->VPhysicsGetObject();
		if (!physics)
			return;
		// The factor runs linearly from 0.5 at mass 0.5 to about 4 at mass 15. With
		// player_throwforce at 1000, a mass of 0.5 or less gets a push of 500, and 15 or more gets
		// about 4000.
		const float mass = std::clamp(physics->GetMass(), 0.5f, 15.0f);
		const float factor = (mass - 0.5f) * 0.2413793f + 0.5f;
		physics->ApplyForceCenter(forward * player_throwforce.GetFloat() * factor);
		// Separate statements fix the order of the random draws; as constructor arguments their
		// order would be unspecified.
		const float tx = RandomTorque();
		const float ty = RandomTorque();
		const float tz = RandomTorque();
		const Vector torque(tx, ty, tz);
		physics->ApplyTorqueCenter(torque * factor);
		return;
	}
	if (useType == USEMODE_SET)
		m_grabController.UpdateHoldTarget(player, kErrorLimit);
}

void CPlayerPickupController::Shutdown(bool thrown)
{
	// The object and its contact state are read before the release, while the grab controller
	// still names the object. A throw always passes false.
	CBaseEntity* held = m_grabController.GetHeldEntity();
	IPhysicsObject* physics = held ? held->VPhysicsGetObject() : nullptr;
	const bool touching = !thrown && physics && physics->GetContactPoint(nullptr, nullptr);
	m_grabController.ReleaseEntity(touching);
	if (held)
		PlayerPickupNotifyDropped(held, m_pPlayer, thrown ? 1 : 0);
	if (CBasePlayer* player = m_pPlayer)
	{
		if (auto* kr2 = dynamic_cast<CKR2_Player*>(player))
			kr2->EnableSprint(true);
		player->m_hUseEntity = nullptr;
		// A weapon that cannot be deployed again is replaced by the next best one.
		if (CBaseCombatWeapon* weapon = player->GetActiveWeapon(); weapon && !weapon->Deploy())
			player->SwitchToNextBestWeapon(weapon);
		// Clears just the carry bit, so other reasons for hiding parts of the HUD survive: 0x5
		// becomes 0x4.
		player->SetLocal(player->m_Local.m_iHideHUD, player->m_Local.m_iHideHUD & ~kHideHudWhileCarrying);
	}
	RemoveSelf();
}

void PlayerPickupObject(CBasePlayer* player, CBaseEntity* object)
{
	if (!player || !object || !object->VPhysicsGetObject())
		return;
	auto* controller = static_cast<CPlayerPickupController*>(
		CBaseEntity::Create("player_pickup", object->GetAbsOrigin(), QAngle(0, 0, 0), player));
	if (controller)
		controller->Init(player, object);
}

bool IsPlayerPickupController(CBaseEntity* useEntity)
{
	return dynamic_cast<CPlayerPickupController*>(useEntity) != nullptr;
}

bool PlayerPickupControllerHolds(CBaseEntity* useEntity, CBaseEntity* entity)
{
	auto* controller = dynamic_cast<CPlayerPickupController*>(useEntity);
	return controller && entity && controller->GetGrabController().GetHeldEntity() == entity;
}

// Answers zero when the use entity is null or is not a pickup controller.
float PlayerPickupControllerSavedMass(CBaseEntity* useEntity, IPhysicsObject* object)
{
	auto* controller = dynamic_cast<CPlayerPickupController*>(useEntity);
	return controller ? controller->GetGrabController().GetSavedMass(object) : 0.0f;
}
