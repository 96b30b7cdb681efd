/*
 * Turns each temporary-entity call into one line of text handed to EffectRecord. Every operation
 * first passes its filter through FilterOutPredictingPlayer, which may take a player out of the
 * caller's own filter, and records nothing when nobody is left. No state is kept from one
 * operation to the next, so they can be called in any order. Vectors are dereferenced for
 * EffectVector, so callers must pass non-null ones; Explosion's normal alone may be null.
 */
#include "server/effects/temp_entities.h"

#include "server/effects/effect_record.h"
#include "server/entity/baseentity.h"
#include "server/entry/recipientfilter.h"

namespace
{
CTempEntsSystem g_TempEntsSystem;
} // namespace

CTempEntsSystem* g_pTempEntsSystem = &g_TempEntsSystem;

// Edits the caller's filter in place, so a filter used for a second send has already lost the
// host. Returns false for an empty filter even when no host is set.
bool CTempEntsSystem::FilterOutPredictingPlayer(IRecipientFilter& filter)
{
	// The cast is unchecked: the filter passed in must really be a CRecipientFilter.
	CRecipientFilter& recipients = static_cast<CRecipientFilter&>(filter);
	// The host is dropped only if the filter uses prediction rules and does not ignore the cull. A
	// filter holding just the host then counts 0, and the operation records nothing.
	if (recipients.IsUsingPredictionRules() && !recipients.IgnorePredictionCull())
		if (CBaseEntity* host = GetSuppressHost())
			recipients.RemoveRecipient(host);
	return recipients.GetRecipientCount() > 0;
}

void CTempEntsSystem::Decal(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* start,
							int entityIndex, int hitbox, int decalIndex)
{
	if (FilterOutPredictingPlayer(filter))
		EffectRecord("te Decal origin=%s start=%s entity=%d hitbox=%d index=%d", EffectVector(*origin).c_str(),
					 EffectVector(*start).c_str(), entityIndex, hitbox, decalIndex);
}

void CTempEntsSystem::Bubbles(IRecipientFilter& filter, float delay, const Vector* mins, const Vector* maxs,
							  float height, int modelIndex, int count, float speed)
{
	if (FilterOutPredictingPlayer(filter))
		EffectRecord("te Bubbles mins=%s maxs=%s height=%.1f model=%d count=%d speed=%.1f",
					 EffectVector(*mins).c_str(), EffectVector(*maxs).c_str(), height, modelIndex, count, speed);
}

void CTempEntsSystem::BubbleTrail(IRecipientFilter& filter, float delay, const Vector* mins, const Vector* maxs,
								  float height, int modelIndex, int count, float speed)
{
	if (FilterOutPredictingPlayer(filter))
		EffectRecord("te BubbleTrail mins=%s maxs=%s height=%.1f model=%d count=%d speed=%.1f",
					 EffectVector(*mins).c_str(), EffectVector(*maxs).c_str(), height, modelIndex, count, speed);
}

void CTempEntsSystem::BloodSprite(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction,
								  int r, int g, int b, int a, int size)
{
	if (FilterOutPredictingPlayer(filter))
		EffectRecord("te BloodSprite origin=%s dir=%s colour=%d %d %d %d size=%d", EffectVector(*origin).c_str(),
					 EffectVector(*direction).c_str(), r, g, b, a, size);
}

void CTempEntsSystem::PlayerDecal(IRecipientFilter& filter, float delay, const Vector* origin, int player,
								  int entityIndex)
{
	if (FilterOutPredictingPlayer(filter))
		EffectRecord("te PlayerDecal origin=%s player=%d entity=%d", EffectVector(*origin).c_str(), player,
					 entityIndex);
}

// The only operation here whose line carries the delay. A null normal prints as none, and the
// material is printed as a character.
void CTempEntsSystem::Explosion(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex,
								float scale, int frameRate, int flags, int radius, int magnitude, const Vector* normal,
								unsigned char materialType)
{
	if (FilterOutPredictingPlayer(filter))
		EffectRecord("te Explosion origin=%s model=%d scale=%.2f framerate=%d flags=%d radius=%d magnitude=%d "
					 "normal=%s material=%c delay=%.1f",
					 EffectVector(*origin).c_str(), modelIndex, scale, frameRate, flags, radius, magnitude,
					 normal ? EffectVector(*normal).c_str() : "none", materialType, delay);
}

void CTempEntsSystem::Smoke(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float scale,
							int frameRate)
{
	if (FilterOutPredictingPlayer(filter))
		EffectRecord("te Smoke origin=%s model=%d scale=%.2f framerate=%d", EffectVector(*origin).c_str(), modelIndex,
					 scale, frameRate);
}

void CTempEntsSystem::Sprite(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float scale,
							 int brightness)
{
	if (FilterOutPredictingPlayer(filter))
		EffectRecord("te Sprite origin=%s model=%d scale=%.2f brightness=%d", EffectVector(*origin).c_str(),
					 modelIndex, scale, brightness);
}
