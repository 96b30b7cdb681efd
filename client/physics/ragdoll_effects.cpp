/*
 * Puts dissolve and flame effects on client ragdolls, from given values or from the effect a
 * source entity already carries. The two Transfer functions find that effect through the source's
 * m_hEffectEntity, read its timing and pass it to the matching Create function.
 * CreateRagdollDissolve links the new effect to the ragdoll itself, while CreateRagdollFlame
 * leaves setting m_hEffectEntity to its caller.
 */
#include "client/view/clientleafsystem.h"
#include "client/physics/ragdoll_effects.h"

#include "client/animation/c_clientragdoll.h"
#include "client/effects/c_entity_dissolve.h"
#include "client/effects/c_fire_smoke.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"

namespace
{

// Gives null for a null entity, for a handle that resolves to nothing and for an effect of another
// type, so callers need a single test.
template <class T> T* EffectOf(C_BaseEntity* entity)
{
	return entity ? dynamic_cast<T*>(ClientEntityFromHandle(entity->m_hEffectEntity)) : nullptr;
}
} // namespace

C_EntityDissolve* CreateRagdollDissolve(C_BaseEntity* ragdoll, float startTime)
{
	auto* dissolve = new C_EntityDissolve;
	// The sprite is among the game's own resources, precached with every level.
	if (!dissolve->InitializeAsClientEntity("sprites/blueglow1.vmt", RENDER_GROUP_TRANSLUCENT))
	{
		dissolve->Release();
		return nullptr;
	}
	// Made here, not by the server: it deletes itself when its fade-out is over.
	dissolve->m_bServerOwned = false;
	// Reached only once the effect is initialized, so a failed start leaves the ragdoll without
	// the flag.
	ragdoll->AddFlag(FL_DISSOLVING);
	dissolve->SetParent(ragdoll, 0);
	dissolve->OnDataChanged(UPDATE_KIND_CREATED);
	dissolve->SetAbsOrigin(ragdoll->GetAbsOrigin());
	dissolve->m_flStartTime = startTime;
	dissolve->m_flFadeOutStart = 2.0f;
	dissolve->m_flFadeOutLength = 0.0f;
	// The model's fade ends at 1.9 + 0.1 = 2.0, just where the zero-length fade-out starts.
	dissolve->m_flFadeOutModelStart = 1.9f;
	dissolve->m_flFadeOutModelLength = 0.1f;
	dissolve->m_flFadeInStart = 0.0f;
	dissolve->m_flFadeInLength = 1.0f;
	dissolve->m_nDissolveType = 0;
	dissolve->m_nMagnitude = 0;
	dissolve->m_bCoreExplode = 0;
	ragdoll->m_hEffectEntity = dissolve->GetRefEHandle();
	return dissolve;
}

C_EntityFlame* CreateRagdollFlame(C_BaseEntity* ragdoll, const float* firstValues, const float* secondValues,
								  const float* thirdValues)
{
	auto* flame = new C_EntityFlame;
	if (!flame->InitializeAsClientEntity(nullptr, RENDER_GROUP_TRANSLUCENT))
	{
		flame->Release();
		return nullptr;
	}
	flame->RemoveFromLeafSystem();
	ragdoll->AddFlag(FL_ONFIRE);
	flame->SetParent(ragdoll, 0);
	flame->m_hEntAttached = ragdoll->GetRefEHandle();
	flame->m_bUseHitboxes = true;
	flame->OnDataChanged(UPDATE_KIND_CREATED);
	flame->SetAbsOrigin(ragdoll->GetAbsOrigin());
	ragdoll->EmitSound("General.BurningFlesh");
	for (int k = 0; k < kRagdollFlamePieces; ++k)
	{
		// A piece without a fire is passed over, and its three array values go unused.
		C_FireSmoke* fire = flame->HitboxFire(k);
		if (!fire)
			continue;
		fire->m_flBlendEndScale = firstValues[k];
		fire->m_flBlendStartTime = secondValues[k];
		fire->m_flBlendEndTime = thirdValues[k];
	}
	// The ragdoll's flames burn seven seconds, then fade.
	flame->SetNextClientThink(ClientCurTime() + 7.0f);
	return flame;
}

void TransferRagdollDissolve(C_BaseEntity* ragdoll, C_BaseEntity* source)
{
	auto* old = EffectOf<C_EntityDissolve>(source);
	auto* clientRagdoll = dynamic_cast<C_ClientRagdoll*>(ragdoll);
	if (!old || !clientRagdoll)
		return;
	// Set before the dissolve is created, so the ragdoll has the start time even when that fails.
	clientRagdoll->m_flEffectTime = old->m_flStartTime;
	C_EntityDissolve* dissolve = CreateRagdollDissolve(ragdoll, old->m_flStartTime);
	if (!dissolve)
		return;
	dissolve->m_nRenderMode = old->m_nRenderMode;
	dissolve->m_nRenderFX = old->m_nRenderFX;
	dissolve->SetRenderColor(255, 255, 255, 255);
	// The old effect is hidden, not removed, and only once its replacement exists.
	old->SetRenderAlpha(0);
}

void TransferRagdollFlame(C_BaseEntity* ragdoll, C_BaseEntity* source)
{
	auto* old = EffectOf<C_EntityFlame>(source);
	if (!old || !dynamic_cast<C_ClientRagdoll*>(ragdoll))
		return;
	float first[kRagdollFlamePieces], second[kRagdollFlamePieces], third[kRagdollFlamePieces];
	for (int k = 0; k < kRagdollFlamePieces; ++k)
	{
		const C_FireSmoke* fire = old->HitboxFire(k);
		// Every slot needs a value, because the new flame may have a fire at an index where the
		// old one has none.
		first[k] = fire ? fire->m_flBlendEndScale : 0.2f;
		second[k] = fire ? fire->m_flBlendStartTime : 1.0f;
		third[k] = fire ? fire->m_flBlendEndTime : 2.0f;
	}
	if (C_EntityFlame* flame = CreateRagdollFlame(ragdoll, first, second, third))
		ragdoll->m_hEffectEntity = flame->GetRefEHandle();
}
