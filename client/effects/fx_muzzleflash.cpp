/*
 * Draws weapon fire: sprite bursts at a muzzle, tracer streaks between two points, and the sounds
 * that go with them. The callbacks at the end take a CEffectData record dispatched by name, work
 * out a position from the record or from an entity's attachment, and hand it to the drawing
 * functions or to the temporary entity manager. Both burst functions share AddMuzzleSprites and
 * differ in the space their positions are in; the gunship, strider and gauss tracers share
 * AddTracerLine. Nothing is kept here between calls, but the order of the random draws is part of
 * how each effect comes out.
 */
#include "client/effects/fx_muzzleflash.h"

#include <cstdio>

#include "brodel1/math/mathlib.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/clientsideeffects.h"
#include "client/effects/fx_line.h"
#include "client/effects/particles_simple.h"
#include "client/effects/tempentsmgr.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"

// The four numbered muzzle flashes are the names MuzzleMaterialName can build, so widening its
// random range needs new entries here too.
CLIENTEFFECT_GROUP(PrecacheMuzzleFlash, "effects/muzzleflash1", "effects/muzzleflash2", "effects/muzzleflash3",
				   "effects/muzzleflash4", "effects/bluemuzzle", "effects/gunshipmuzzle", "effects/gunshiptracer",
				   "sprites/physcannon_bluelight2", "effects/combinemuzzle1", "effects/combinemuzzle2",
				   "effects/combinemuzzle2_nocull")

namespace
{
// The result is the caller's own buffer, valid only as long as that buffer is.
const char* MuzzleMaterialName(char* buffer, size_t size)
{
	// The longest name takes 21 bytes with its terminator, which fits the 32 the burst passes.
	std::snprintf(buffer, size, "effects/muzzleflash%d", Helper_RandomInt(1, 4));
	return buffer;
}

// The eight sprites of a burst, placed by the caller's position rule.
template <typename PositionOf>
void AddMuzzleSprites(CSimpleEmitter* emitter, float scale, const unsigned char* colour, float dieTime,
					  PositionOf positionOf)
{
	// A scale of 1 gives a size factor of 0.75 to 1.25. The bounds below apply to sprite size
	// alone: the spacing comes from the caller's rule, which uses the scale as given.
	float s = Helper_RandomFloat(scale - 0.25f, scale + 0.25f);
	if (s < 0.5f)
		s = 0.5f;
	else if (s > 8.0f)
		s = 8.0f;
	for (int i = 1; i <= 8; ++i)
	{
		// Runs from 11 for the nearest sprite down to 4 for the farthest, so the burst tapers away
		// from the muzzle.
		const int c = 12 - i;
		char name[32];
		SimpleParticle* p = static_cast<SimpleParticle*>(emitter->AddParticle(
			sizeof(SimpleParticle), emitter->GetPMaterial(MuzzleMaterialName(name, sizeof(name))), positionOf(i)));
		// A refused particle ends the burst early; the sprites already added stay.
		if (!p)
			return;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = dieTime;
		p->m_vecVelocity = Vector(0, 0, 0);
		for (int k = 0; k < 3; ++k)
			p->m_uchColor[k] = colour ? colour[k] : 255;
		p->m_uchStartAlpha = 255;
		p->m_uchEndAlpha = 128;
		// The largest case is 9 * 11 / 9 * 8 = 88, so the cast to a byte cannot overflow while the
		// factor stays within its bounds. Start and end share one draw, so a sprite keeps its
		// size.
		p->m_uchStartSize = p->m_uchEndSize =
			static_cast<unsigned char>(static_cast<int>(Helper_RandomFloat(6.0f, 9.0f) * c / 9.0f * s));
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		p->m_flRollDelta = 0.0f;
		p->m_iFlags = 0;
	}
}

// One streak of a tracer primitive, when the shot is long enough to show: its length, then its
// width, drawn between their bounds only then. False when too short.
bool AddTracerLine(const Vector& start, const Vector& end, float velocity, float lengthLow, float lengthHigh,
				   float widthLow, float widthHigh, const char* material)
{
	Vector direction = end - start;
	const float dist = direction.Length();
	// Also keeps the division by dist below away from zero. It comes before the random draws, so a
	// short shot uses none.
	if (dist <= 256.0f)
		return false;
	const float length = Helper_RandomFloat(lengthLow, lengthHigh);
	// Equal bounds mean a fixed width and skip the draw, as for the gunship and the strider.
	const float width = widthLow == widthHigh ? widthLow : Helper_RandomFloat(widthLow, widthHigh);
	// A streak without speed would never move nor end: none is drawn, though the shot still whizzes.
	if (!(velocity > 0.0f))
		return true;
	direction *= 1.0f / dist;
	// The lifetime covers the whole distance plus the streak's own length, so the tail can arrive
	// too: 1000 units with a length of 200 at speed 6000 last 0.2 s.
	FX_AddDiscreetLine(start, direction, velocity, length, dist, width, (length + dist) / velocity, material);
	return true;
}

C_BaseEntity* EntityAt(int index) { return ClientEntityList().GetBaseEntity(index); }
} // namespace

// World-space form: sprite i sits 2 * i * scale units along forward, so a scale of 1 spreads the
// burst from 2 to 16 units ahead of the origin.
void FX_MuzzleEffect(const Vector& origin, const QAngle& angles, float scale, int, const unsigned char* colour, bool)
{
	QV_PROFILE_BUDGET("FX_MuzzleEffect", "Particle/Effect Rendering");
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("MuzzleFlash");
	emitter->SetSortOrigin(origin);
	Vector forward;
	AnglesToForward(angles, forward);
	AddMuzzleSprites(emitter, scale, colour, 0.1f,
					 [&](int i) { return origin + forward * (2.0f * static_cast<float>(i) * scale); });
}

// Attachment-space form: the positions are offsets along the attachment's own x axis, which is why
// no angles are needed. The first-person lifetime of 0.0001 s is shorter than any normal frame, so
// the burst does not linger behind a moving view.
void FX_MuzzleEffect(float scale, const CHandleBase& entity, int attachment, const unsigned char* colour,
					 bool firstPerson)
{
	QV_PROFILE_BUDGET("FX_MuzzleEffect", "Particle/Effect Rendering");
	CSmartPtr<CLocalSpaceEmitter> emitter = CLocalSpaceEmitter::Create("MuzzleFlash", entity, attachment, 0);
	AddMuzzleSprites(emitter, scale, colour, firstPerson ? 0.0001f : 0.1f,
					 [&](int i) { return Vector(2.0f * static_cast<float>(i) * scale, 0.0f, 0.0f); });
}

void FX_GunshipMuzzleEffect(const Vector& origin, const QAngle&, float, int, const unsigned char*)
{
	QV_PROFILE_BUDGET("FX_GunshipMuzzleEffect", "Particle/Effect Rendering");
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("MuzzleFlash");
	emitter->SetSortOrigin(origin);
	SimpleParticle* p = static_cast<SimpleParticle*>(
		emitter->AddParticle(sizeof(SimpleParticle), emitter->GetPMaterial("effects/gunshipmuzzle"), origin));
	if (!p)
		return;
	p->m_flLifetime = 0.0f;
	p->m_flDieTime = 0.15f;
	p->m_vecVelocity = Vector(0, 0, 0);
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
	// Equal alphas mean no fade: the sprite stays at full strength until its 0.15 s are over.
	p->m_uchStartAlpha = p->m_uchEndAlpha = 255;
	p->m_uchStartSize = p->m_uchEndSize = static_cast<unsigned char>(static_cast<int>(Helper_RandomFloat(40, 50)));
	p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
	p->m_flRollDelta = 0.15f;
	p->m_iFlags = 0;
}

void FX_BlueSparkMuzzleEffect(const Vector& origin, const QAngle& angles, float, int, const unsigned char*)
{
	QV_PROFILE_BUDGET("FX_BlueSparkMuzzleEffect", "Particle/Effect Rendering");
	Vector forward;
	AnglesToForward(angles, forward);
	float velocity = 100.0f;
	// Speeds run 100, 150, 225, 337.5 and 506.25 along one direction. Each line's distance is what
	// it covers in its 0.3 s, from 30 to about 152 units, so the sparks string out ahead of the
	// muzzle.
	for (int i = 0; i < 5; ++i, velocity *= 1.5f)
		FX_AddDiscreetLine(origin, forward, velocity, 32.0f, 0.3f * velocity, 5.0f, 0.3f, "effects/bluespark");
}

void FX_GunshipTracer(const Vector& start, const Vector& end, int velocity, bool whiz)
{
	QV_PROFILE_BUDGET("FX_GunshipTracer", "Particle/Effect Rendering");
	// The line has to stand first in the condition: it is then drawn without whiz as well, and a
	// shot too short to draw makes no sound.
	if (AddTracerLine(start, end, static_cast<float>(velocity), 128.0f, 256.0f, 5.0f, 5.0f, "effects/gunshiptracer") &&
		whiz)
		FX_TracerSound(start, end, TRACER_TYPE_GUNSHIP);
}

void FX_StriderTracer(const Vector& start, const Vector& end, int velocity, bool whiz)
{
	QV_PROFILE_BUDGET("FX_StriderTracer", "Particle/Effect Rendering");
	if (AddTracerLine(start, end, static_cast<float>(velocity), 64.0f, 128.0f, 2.5f, 2.5f, "effects/gunshiptracer") &&
		whiz)
		FX_TracerSound(start, end, TRACER_TYPE_STRIDER);
}

void FX_GaussTracer(const Vector& start, const Vector& end, int velocity)
{
	QV_PROFILE_BUDGET("FX_GaussTracer", "Particle/Effect Rendering");
	AddTracerLine(start, end, static_cast<float>(velocity), 250.0f, 500.0f, 5.0f, 8.0f, "effects/spark");
}

void FX_Tracer(const Vector& start, const Vector& end, int velocity, bool whiz)
{
	QV_PROFILE_BUDGET("FX_Tracer", "Particle/Effect Rendering");
	Vector direction = end - start;
	const float dist = direction.Length();
	// A shot of exactly 256 units is drawn here, while AddTracerLine refuses it. The sound below
	// stands outside this block, so short shots still whiz.
	if (dist >= 256.0f)
	{
		direction *= 1.0f / dist;
		const float length = Helper_RandomFloat(64, 128);
		const float width = Helper_RandomFloat(0.75f, 0.9f);
		// A bullet with no speed would never arrive: its draws are made, its line is not.
		if (velocity != 0)
			FX_AddDiscreetLine(start, direction, static_cast<float>(velocity), length, dist, width,
							   (length + dist) / static_cast<float>(velocity), "effects/spark");
	}
	if (whiz)
		FX_TracerSound(start, end, TRACER_TYPE_DEFAULT);
}

void FX_PlayerTracer(const Vector& start, const Vector& end)
{
	QV_PROFILE_BUDGET("FX_PlayerTracer", "Particle/Effect Rendering");
	Vector direction = end - start;
	const float dist = direction.Length();
	// A short shot returns before the division by dist, so start and end may coincide.
	if (dist < 256.0f)
		return;
	direction *= 1.0f / dist;
	// The line starts 16 units behind to 72 units ahead of start and covers 10 to 60 percent of
	// the distance. It cannot pass the end: at the shortest distance of 256 it reaches at most 72
	// + 153.6 = 225.6 units.
	const Vector from = start + direction * (Helper_RandomFloat(-24, 64) + 8.0f);
	const Vector to = from + direction * (Helper_RandomFloat(0.1f, 0.6f) * dist);
	CFXStaticLine* line =
		new CFXStaticLine("Tracer", from, to, Helper_RandomFloat(0.5f, 0.75f), 0.01f, "effects/spark", 0);
	// A full list drops it: kept nowhere, it would leak.
	if (!g_pEffectsList->AddEffect(line))
		delete line;
}

void FX_RicochetSound(const Vector& position)
{
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, 0, "FX_RicochetSound.Ricochet", &position);
}

bool FX_GetAttachmentOriginAndAngles(int entityIndex, int attachment, Vector* origin, QAngle* angles)
{
	// Either output pointer may be null, here and below; a caller can ask for just one of the two.
	if (entityIndex == -1 || attachment < 1)
	{
		if (origin)
			*origin = Vector(0, 0, 0);
		if (angles)
			*angles = QAngle(0, 0, 0);
		return false;
	}
	C_BaseEntity* entity = EntityAt(entityIndex);
	if (!entity)
		return false;
	// What the attachment lookup answers, also for an attachment the model lacks: the entity's own
	// place, as the lookup gives it then.
	Vector o = entity->GetAbsOrigin();
	QAngle a = entity->GetAbsAngles();
	entity->GetAttachment(attachment, o, a);
	if (origin)
		*origin = o;
	if (angles)
		*angles = a;
	return true;
}

bool FX_GetAttachmentMatrix(int entityIndex, int attachment, Matrix3x4& matrix)
{
	Vector origin;
	QAngle angles;
	if (!FX_GetAttachmentOriginAndAngles(entityIndex, attachment, &origin, &angles))
	{
		// The locals are not used after a failed lookup, since a missing entity leaves them
		// unwritten.
		MatrixSetIdentity(matrix);
		return false;
	}
	AnglesToMatrixWithPosition(angles, origin, matrix);
	return true;
}

// Stricter than FX_GetAttachmentMatrix: a missing attachment gives false and the identity here,
// where that one gives the entity's own place and true.
bool FX_AttachmentTransform(int entityIndex, int attachment, Matrix3x4& matrix)
{
	// Set first, so that each early return leaves a usable matrix.
	MatrixSetIdentity(matrix);
	C_BaseEntity* entity = entityIndex == -1 || attachment < 1 ? nullptr : EntityAt(entityIndex);
	Vector origin;
	QAngle angles;
	if (!entity || !entity->GetAttachment(attachment, origin, angles))
		return false;
	AnglesToMatrixWithPosition(angles, origin, matrix);
	return true;
}

Vector GetTracerOrigin(const CEffectData& data)
{
	Vector start = data.m_vStart;
	C_BaseEntity* entity = (data.m_fFlags & 2) ? EntityAt(data.m_nEntIndex) : nullptr;
	if (!entity)
		return start;
	// The cast gives null for an entity that is not a weapon, which then keeps its own attachment.
	auto* weapon = dynamic_cast<C_BaseCombatWeapon*>(entity);
	if (weapon && weapon->IsCarriedByLocalPlayer())
	{
		// A weapon held by the local player is seen through the view model, so the tracer has to
		// leave from that model's muzzle. Without an owner or a view model the weapon entity
		// itself is used.
		if (auto* owner = dynamic_cast<C_BasePlayer*>(weapon->GetOwner()))
			if (C_BaseEntity* viewModel = owner->GetViewModel(0))
				entity = viewModel;
	}
	QAngle angles;
	if (!entity->GetAttachment(data.m_nAttachmentIndex, start, angles))
	{
		// Puts the record's start back, whatever the failed lookup did to the variable.
		start = data.m_vStart;
		DevMsg("GetTracerOrigin: Couldn't find attachment %d on model %s\n", data.m_nAttachmentIndex,
			   entity->GetModelName() ? entity->GetModelName() : "");
	}
	return start;
}

// --- the effects dispatched by name ------------------------------------------------------

namespace
{
void MuzzleFlashCallback(const CEffectData& data)
{
	Vector origin = data.m_vOrigin;
	QAngle angles = data.m_vAngles;
	// Index 0 means no entity: the record's own origin and angles are used. Any other index must
	// resolve, or the flash is dropped.
	if (data.m_nEntIndex)
	{
		C_BaseEntity* entity = EntityAt(data.m_nEntIndex);
		if (!entity)
			return;
		// An attachment the model lacks answers with the entity's own place, as the lookup gives it.
		origin = entity->GetAbsOrigin();
		angles = entity->GetAbsAngles();
		if (data.m_nAttachmentIndex)
			entity->GetAttachment(data.m_nAttachmentIndex, origin, angles);
	}
	// Bit 0x80 travels as a separate yes or no and is masked out of the remaining flags: 0x83 is
	// passed on as 3 and true.
	g_pTempEnts->MuzzleFlash(origin, angles, data.m_fFlags & ~0x80, data.m_nEntIndex, (data.m_fFlags & 0x80) != 0);
}

void TracerCallback(const CEffectData& data)
{
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	if (!local)
		return;
	const Vector start = GetTracerOrigin(data);
	// The record's scale carries the speed, with 0 standing for 5000. The cast drops the fraction,
	// so 0.5 becomes 0, for which FX_Tracer draws no line.
	const int velocity = data.m_flScale != 0.0f ? static_cast<int>(data.m_flScale) : 5000;
	const bool whiz = (data.m_fFlags & 1) != 0;
	// Shots of other entities, and of none, get the moving streak. Past this block the shooter is
	// the local player, whose tracer uses neither the speed nor the whiz flag.
	if (data.m_nEntIndex == 0 || data.m_nEntIndex != local->entindex())
	{
		FX_Tracer(start, data.m_vOrigin, velocity, whiz);
		return;
	}
	QAngle view;
	engine->GetViewAngles(view);
	Vector right;
	AnglesToVectors(view, nullptr, &right, nullptr);
	// Starts from the record's start, not the attachment, moved 4 units to the view's right and
	// half a unit down in the world, so the line does not run straight along the line of sight.
	FX_PlayerTracer(data.m_vStart + right * 4.0f + Vector(0, 0, -0.5f), data.m_vOrigin);
}

// The flags are read twice: GetTracerOrigin tests the bit of value 2, and the whole field is
// passed on as the sound's tracer type.
void TracerSoundCallback(const CEffectData& data) { FX_TracerSound(GetTracerOrigin(data), data.m_vOrigin, data.m_fFlags); }

// The shell needs the entity's angles besides the record's own, so a record whose entity is not
// found ejects nothing.
void EjectShell(const CEffectData& data, int shellType)
{
	C_BaseEntity* entity = EntityAt(data.m_nEntIndex);
	if (entity)
		g_pTempEnts->EjectBrass(data.m_vOrigin, data.m_vAngles, entity->GetAbsAngles(), shellType);
}
void ShellEjectCallback(const CEffectData& data) { EjectShell(data, 0); }
void RifleShellEjectCallback(const CEffectData& data) { EjectShell(data, 1); }
void ShotgunShellEjectCallback(const CEffectData& data) { EjectShell(data, 2); }
} // namespace

// The strings are the names the effects are dispatched by, so they have to match what the senders
// use.
QV_CLIENT_EFFECT("MuzzleFlash", MuzzleFlashCallback);
QV_CLIENT_EFFECT("Tracer", TracerCallback);
QV_CLIENT_EFFECT("TracerSound", TracerSoundCallback);
QV_CLIENT_EFFECT("ShellEject", ShellEjectCallback);
QV_CLIENT_EFFECT("RifleShellEject", RifleShellEjectCallback);
QV_CLIENT_EFFECT("ShotgunShellEject", ShotgunShellEjectCallback);
