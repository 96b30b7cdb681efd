#include "client/physics/ragdoll_effects.h"

#include "client/animation/c_clientragdoll.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"

namespace
{
float Now() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }

// Both effects ride on the ragdoll from where it stands.
void Attach(C_BaseEntity* effect, C_BaseEntity* ragdoll)
{
	effect->SetParent(ragdoll, 0);
	effect->OnDataChanged(DATA_UPDATE_CREATED);
	effect->SetAbsOrigin(ragdoll->GetAbsOrigin());
}

template <class T> T* EffectOf(C_BaseEntity* entity)
{
	return entity ? dynamic_cast<T*>(ClientEntityFromHandle(entity->m_hEffectEntity)) : nullptr;
}
} // namespace

C_EntityDissolveStandIn* CreateRagdollDissolve(C_BaseEntity* ragdoll, float startTime)
{
	auto* dissolve = new C_EntityDissolveStandIn;
	// Its sprite, "sprites/blueglow1.vmt", comes with the dissolve's own precache; drawn, it needs none yet.
	if (!dissolve->InitializeAsClientEntity(nullptr))
	{
		dissolve->Release();
		return nullptr;
	}
	ragdoll->AddFlag(FL_DISSOLVING);
	Attach(dissolve, ragdoll);
	dissolve->m_flStartTime = startTime;
	dissolve->m_flFadeOutStart = 2.0f;
	dissolve->m_flFadeOutLength = 0.0f;
	dissolve->m_flFadeOutModelStart = 1.9f;
	dissolve->m_flFadeOutModelLength = 0.1f;
	dissolve->m_flFadeInStart = 0.0f;
	dissolve->m_flFadeInLength = 1.0f;
	dissolve->m_nDissolveType = 0;
	dissolve->m_nMagnitude = 0;
	dissolve->m_bCoreExplode = 0;
	ragdoll->m_hEffectEntity = dissolve->GetRefEHandle();
	DevMsg(2, "client: dissolve on %s from %.2f\n", ragdoll->GetClassname(), static_cast<double>(startTime));
	return dissolve;
}

C_EntityFlameStandIn* CreateRagdollFlame(C_BaseEntity* ragdoll, const float* firstValues, const float* secondValues,
										 const float* thirdValues)
{
	auto* flame = new C_EntityFlameStandIn;
	if (!flame->InitializeAsClientEntity(nullptr))
	{
		flame->Release();
		return nullptr;
	}
	flame->RemoveFromLeafSystem();
	ragdoll->AddFlag(FL_ONFIRE);
	flame->m_hEntAttached = ragdoll->GetRefEHandle();
	flame->m_bUseHitboxes = true;
	Attach(flame, ragdoll);
	ragdoll->EmitSound("General.BurningFlesh");
	for (int k = 0; k < kRagdollFlamePieces; ++k)
	{
		C_EntityFlameStandIn::FirePiece& piece = flame->m_pieces[k];
		piece.exists = true;
		piece.scaleEnd = firstValues[k];
		piece.scaleTimeStart = secondValues[k];
		piece.scaleTimeEnd = thirdValues[k];
	}
	flame->SetNextClientThink(Now() + 7.0f);
	DevMsg(2, "client: flame on %s\n", ragdoll->GetClassname());
	return flame;
}

void TransferRagdollDissolve(C_BaseEntity* ragdoll, C_BaseEntity* source)
{
	auto* old = EffectOf<C_EntityDissolveStandIn>(source);
	auto* clientRagdoll = dynamic_cast<C_ClientRagdoll*>(ragdoll);
	if (!old || !clientRagdoll)
		return;
	clientRagdoll->m_flEffectTime = old->m_flStartTime;
	C_EntityDissolveStandIn* dissolve = CreateRagdollDissolve(ragdoll, old->m_flStartTime);
	if (!dissolve)
		return;
	dissolve->m_nRenderMode = old->m_nRenderMode;
	dissolve->m_nRenderFX = old->m_nRenderFX;
	dissolve->SetRenderColor(255, 255, 255, 255);
	old->SetRenderAlpha(0);
}

void TransferRagdollFlame(C_BaseEntity* ragdoll, C_BaseEntity* source)
{
	auto* old = EffectOf<C_EntityFlameStandIn>(source);
	if (!old || !dynamic_cast<C_ClientRagdoll*>(ragdoll))
		return;
	float first[kRagdollFlamePieces], second[kRagdollFlamePieces], third[kRagdollFlamePieces];
	for (int k = 0; k < kRagdollFlamePieces; ++k)
	{
		const C_EntityFlameStandIn::FirePiece& piece = old->m_pieces[k];
		first[k] = piece.exists ? piece.scaleEnd : 0.2f;
		second[k] = piece.exists ? piece.scaleTimeStart : 1.0f;
		third[k] = piece.exists ? piece.scaleTimeEnd : 2.0f;
	}
	if (C_EntityFlameStandIn* flame = CreateRagdollFlame(ragdoll, first, second, third))
		ragdoll->m_hEffectEntity = flame->GetRefEHandle();
}
