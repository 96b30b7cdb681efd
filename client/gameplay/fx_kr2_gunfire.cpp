/*
 * Turns effect records dispatched by name into impacts, tracers and muzzle flashes. Registrations
 * tie each name to a small callback, which draws through the local helpers or through the public
 * functions at the end. An impact is decoded once and traced against its entity before anything is
 * drawn; a tracer measures its shot first and may drop it as too short; a muzzle flash looks up
 * its attachment first and stops without it. Random draws come from a shared stream, so their
 * number and order are part of the behaviour.
 */
#include "client/gameplay/fx_kr2_gunfire.h"

#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/clientsideeffects.h"
#include "client/effects/fx_impact.h"
#include "client/effects/fx_line.h"
#include "client/effects/fx_muzzleflash.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/particles_simple.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/iclientrender.h"
#include "shared/effects/effect_data.h"

// Read at each flash, so a change takes effect with the next one.
extern ConVar muzzleflash_light;

CLIENTEFFECT_GROUP(PrecacheTracers, "effects/ar2ground2", "effects/gunshiptracer", "effects/combinemuzzle1",
				   "effects/combinemuzzle2_nocull")

namespace
{
constexpr const char* kGroup = "Particle/Effect Rendering";
// The heavy guns' rounds leave no decal, and a ragdoll struck on the way counts as a hit.
constexpr int kHeavyImpactFlags = IMPACT_NODECAL | IMPACT_REPORT_RAGDOLL_IMPACTS;

// --- impacts -------------------------------------------------------------------------------

void ImpactCallback(const CEffectData& data)
{
	QV_PROFILE_BUDGET("ImpactCallback", kGroup);
	ImpactEffectSequence(data, 1);
}
// Differs from the plain impact only in the doubled scale of the surface's burst.
void ImpactJeepCallback(const CEffectData& data) { ImpactEffectSequence(data, 2); }
void ImpactGaussCallback(const CEffectData& data) { ImpactEffectSequence(data, 2); }

// An impact record read once: the shot's values and its entity (none when the index resolves to none).
struct DecodedImpact
{
	explicit DecodedImpact(const CEffectData& data)
	{
		// The member defaults are in place before this call, which fills the members by reference
		// and returns the entity.
		entity = ParseImpactData(data, &origin, &start, &direction, surfaceProp, material, damageType, hitbox);
	}
	// The shot traced against its entity with the flags (decals on every level of detail).
	bool Trace(TraceResult& trace, int flags) const
	{
		return Impact(origin, start, material, damageType, hitbox, entity, trace, flags, -1);
	}
	Vector origin, start, direction;
	short surfaceProp = 0;
	int material = 0, damageType = 0, hitbox = 0;
	C_BaseEntity* entity = nullptr;
};

void ImpactAirboatGunCallback(const CEffectData& data)
{
	QV_PROFILE_BUDGET("ImpactAirboatGunCallback", kGroup);
	const DecodedImpact impact(data);
	TraceResult trace;
	if (impact.entity)
	{
		// The flash stands in for the surface's sound as well.
		if (impact.Trace(trace, kHeavyImpactFlags))
			FX_GunImpactFlash(impact.origin, trace.plane.normal, 2.0f);
		// Returns whether or not the trace hit, so a record with an entity makes no sound here
		// even on a miss. Only a record without one reaches the sound below.
		return;
	}
	// No trace has run, so the fraction is set by hand to 1, the value of a trace that met
	// nothing, before the result is passed on.
	trace.fraction = 1.0f;
	PlayImpactSound(nullptr, trace, impact.origin, impact.surfaceProp);
}

void ImpactHelicopterCallback(const CEffectData& data)
{
	QV_PROFILE_BUDGET("ImpactHelicopterCallback", kGroup);
	const DecodedImpact impact(data);
	TraceResult trace;
	if (impact.entity)
	{
		if (impact.Trace(trace, kHeavyImpactFlags))
		{
			FX_GunImpactFlash(impact.origin, trace.plane.normal, 2.0f);
			// Only these two materials get the surface burst on top of the flash, with its flecks
			// turned off. Any other material shows the flash alone.
			if (impact.material == 'M' || impact.material == 'P')
				PerformImpactEffects(impact.origin, trace, impact.direction, impact.material, 1,
									 FLAGS_CUSTIOM_EFFECTS_NOFLECKS);
		}
	}
	else
		trace.fraction = 1.0f;
	// Reached on every path, unlike the airboat gun's: with an entity the sound plays even when
	// the trace missed.
	PlayImpactSound(impact.entity, trace, impact.origin, impact.surfaceProp);
}

// --- tracers -------------------------------------------------------------------------------

void GunshipTracerCallback(const CEffectData& data)
{
	// The scale is cut to a whole number on the way, 2500.9 becoming 2500, and bit 0 of the flags
	// becomes the last argument.
	FX_GunshipTracer(data.m_vStart, data.m_vOrigin, static_cast<int>(data.m_flScale), (data.m_fFlags & 1) != 0);
}
void StriderTracerCallback(const CEffectData& data)
{
	FX_StriderTracer(data.m_vStart, data.m_vOrigin, static_cast<int>(data.m_flScale), (data.m_fFlags & 1) != 0);
}
void GaussTracerCallback(const CEffectData& data)
{
	FX_GaussTracer(data.m_vStart, data.m_vOrigin, static_cast<int>(data.m_flScale));
}

// The rows of the line tracers: speed when the record gives none, the shortest shot that
// shows, the streak's length range and its width.
struct LineTracer
{
	float defaultSpeed;
	float minimumDistance;
	float minLength, maxLength;
	float scale;
};
// A 500-unit shot with no speed given gets a streak of 300 to 400 units that lives (300 + 500) /
// 8000 = 0.1 s to (400 + 500) / 8000 = 0.1125 s.
constexpr LineTracer kAirboatHeavy{8000.0f, 64.0f, 300.0f, 400.0f, 5.0f};
constexpr LineTracer kAirboat{10000.0f, 64.0f, 256.0f, 384.0f, 2.0f};
constexpr LineTracer kHelicopter{8000.0f, 256.0f, 256.0f, 384.0f, 5.0f};

// Draws the streak unless the shot is too short for one; answers where it starts.
Vector DrawLineTracer(const CEffectData& data, const LineTracer& row)
{
	const Vector start = GetTracerOrigin(data);
	// A scale of 0 means the record gives no speed. Replacing it also keeps the lifetime division
	// below from dividing by zero.
	const float speed = data.m_flScale != 0.0f ? data.m_flScale : row.defaultSpeed;
	Vector direction = data.m_vOrigin - start;
	// Makes direction a unit vector in place and returns the length it had, so the distance can
	// only be taken from this call.
	const float distance = NormalizeVector(direction);
	if (!(distance > row.minimumDistance))
		return start;
	// The lifetime lets the streak's tail pass the end point: 384 units of streak over a 600-unit
	// shot at 2500 lasts 984 / 2500, about 0.39 s.
	const float length = Helper_RandomFloat(row.minLength, row.maxLength);
	FX_AddDiscreetLine(start, direction, speed, length, distance, row.scale, (length + distance) / speed,
					   "effects/gunshiptracer");
	// The start is returned on both paths because the helicopter's flyby sound needs it even when
	// no streak was drawn.
	return start;
}

void AirboatGunHeavyTracerCallback(const CEffectData& data) { DrawLineTracer(data, kAirboatHeavy); }
// Neither airboat tracer looks at the flags, so bit 0 brings no flyby sound here as it does for
// the helicopter.
void AirboatGunTracerCallback(const CEffectData& data) { DrawLineTracer(data, kAirboat); }
void HelicopterTracerCallback(const CEffectData& data)
{
	// A round too short for a streak still flies by.
	const Vector start = DrawLineTracer(data, kHelicopter);
	if (data.m_fFlags & 1)
		FX_TracerSound(start, data.m_vOrigin, TRACER_TYPE_GUNSHIP);
}

void AR2TracerCallback(const CEffectData& data)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	// Without a local player nothing is drawn, not even another shooter's tracer.
	if (!player)
		return;
	const Vector start = GetTracerOrigin(data);
	// The speed stays a float: 0.5 cut to a whole number would become 0 and then be divided by.
	const float speed = data.m_flScale != 0.0f ? data.m_flScale : 8000.0f;
	const bool whiz = (data.m_fFlags & 1) != 0;
	// Index 0 means the record names no entity, and such a shot is drawn as someone else's.
	if (data.m_nEntIndex == 0 || data.m_nEntIndex != player->entindex())
	{
		FX_AR2Tracer(start, data.m_vOrigin, speed, whiz);
		return;
	}
	// The player's own shot leaves the gun a little right of and below the eye.
	QAngle viewAngles(0.0f, 0.0f, 0.0f);
	// Without an engine the angles stay zero and the offset is taken for a level view along +x.
	if (engine)
		engine->GetViewAngles(viewAngles);
	Vector forward, right, up;
	AnglesToVectors(viewAngles, &forward, &right, &up);
	// The step right follows the view, but the drop is along the world's z whatever the pitch.
	// Facing +y, right is +x, so a start of (10, 20, 30) becomes (14, 20, 29.5).
	Vector own = data.m_vStart + right * 4.0f;
	own.z -= 0.5f;
	FX_PlayerAR2Tracer(own, data);
}

// --- the pulse rifle's energy ball ---------------------------------------------------------

void AR2ImpactCallback(const CEffectData& data)
{
	// Drawn in turn: as arguments of the call they would be drawn in the compiler's order.
	const float startSize = Helper_RandomFloat(24.0f, 32.0f);
	const float yaw = static_cast<float>(Helper_RandomInt(0, 360));
	// The quad shrinks from its drawn size to nothing while fading out over 0.25 s.
	FX_AddQuad(data.m_vOrigin, data.m_vNormal, startSize, 0.0f, 0.75f, 1.0f, 0.0f, 0.4f, yaw, 0.0f,
			   Vector(1.0f, 1.0f, 1.0f), 0.25f,
			   "effects/combinemuzzle2_nocull", FXQUAD_BIAS_SCALE | FXQUAD_BIAS_ALPHA);
}

void AR2ExplosionCallback(const CEffectData& data)
{
	const Vector& o = data.m_vOrigin;
	const Vector& n = data.m_vNormal;
	const float r = data.m_flRadius;
	// One lifetime serves the quad and both streaks. The second streak takes 0.1 s off it, so the
	// lower bound of 0.4 leaves that streak at least 0.3 s.
	const float life = Helper_RandomFloat(0.4f, 0.75f);
	const float startSize = r;
	const float yaw = static_cast<float>(Helper_RandomInt(0, 360));
	const float yawSpeed = Helper_RandomFloat(-4.0f, 4.0f);
	FX_AddQuad(o, n, startSize, r * 4.0f, 0.85f, 1.0f, 0.0f, 0.25f, yaw, yawSpeed, Vector(1.0f, 1.0f, 1.0f), life,
			   "effects/combinemuzzle1", FXQUAD_BIAS_SCALE | FXQUAD_BIAS_ALPHA);
	// The unit for both streaks' sizes. A radius of 100 gives s = 15, so the first streak reaches
	// 30 to 60 units out and widens from 60 to 75.
	const float s = 0.15f * r;

	// Each streak draws one coin toss first; the streaks keep the stream where it was.
	Helper_RandomInt(0, 1);
	FXLineParams first;
	first.m_vecStart = o;
	first.m_vecEnd = o + n * Helper_RandomFloat(2.0f * s, 4.0f * s);
	first.m_vecStartVelocity = Vector(0.0f, 0.0f, 0.0f);
	// Drawn after the length above; swapping the two statements would give each the other's random
	// number.
	first.m_vecEndVelocity = n * Helper_RandomFloat(200.0f, 350.0f);
	first.m_flStartAlpha = 1.0f;
	first.m_flEndAlpha = 0.0f;
	first.m_flStartScale = 4.0f * s;
	first.m_flEndScale = 5.0f * s;
	first.m_flDieTime = life;
	first.m_pMaterial = FX_FindReferencedMaterial("effects/ar2ground2");
	FX_AddLine(first);

	Helper_RandomInt(0, 1);
	FXLineParams second;
	second.m_vecStart = o;
	// The range as the gun's effect always had it: 16 stays the lower bound even when s / 4 is less.
	second.m_vecEnd = o + n * Helper_RandomFloat(16.0f, s / 4.0f);
	second.m_vecStartVelocity = Vector(0.0f, 0.0f, 0.0f);
	second.m_vecEndVelocity = n * Helper_RandomFloat(64.0f, 128.0f);
	second.m_flStartAlpha = 1.0f;
	second.m_flEndAlpha = 0.0f;
	second.m_flStartScale = 2.0f * s;
	second.m_flEndScale = 4.0f * s;
	second.m_flDieTime = life - 0.1f;
	second.m_pMaterial = FX_FindReferencedMaterial("effects/ar2ground2");
	FX_AddLine(second);
}

// --- muzzle flashes ------------------------------------------------------------------------

struct FlashParticle
{
	Vector position;
	// Borrowed, not owned. For the stepped sprites it points into a buffer that lives for one turn
	// of their loop, so the struct must not be kept longer.
	const char* material;
	float dieTime;
	int size;
	float roll;
};

// One sprite of the flash in the attachment's space; false when the emitter is full.
bool AddFlashParticle(CLocalSpaceEmitter* emitter, const FlashParticle& f)
{
	auto* p = static_cast<SimpleParticle*>(
		emitter->AddParticle(sizeof(SimpleParticle), emitter->GetPMaterial(f.material), f.position));
	if (!p)
		return false;
	p->m_flLifetime = 0.0f;
	p->m_flDieTime = f.dieTime;
	p->m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
	p->m_uchStartAlpha = 255;
	p->m_uchEndAlpha = 128;
	// Sizes are stored in one byte, so they must stay under 256. The largest asked for here is the
	// gunship's, 8 × 1.4285714 × 4.5, cut to 51.
	p->m_uchStartSize = p->m_uchEndSize = static_cast<unsigned char>(f.size);
	p->m_flRoll = f.roll;
	p->m_flRollDelta = 0.0f;
	p->m_iFlags = 0;
	return true;
}

// The flash's light at the muzzle, unless lights are off for muzzle flashes.
void AddFlashLight(int entityIndex, const Matrix3x4& attachment, int exponent, int radiusMin, int radiusMax)
{
	if (!muzzleflash_light.GetInt() || !effects)
		return;
	// The offset keeps these keys apart from plain entity indices, and every flash of one entity
	// asks under the same key.
	DynamicLight* light = effects->AllocateDynamicLight(entityIndex + 0x40000000);
	if (!light)
		return;
	// Column 3 of the 3x4 matrix is its translation, here the muzzle's position.
	MatrixGetColumn(attachment, 3, light->origin);
	light->red = 255;
	light->green = 192;
	light->blue = 64;
	light->exponent = static_cast<int8_t>(exponent);
	light->radius = static_cast<float>(Helper_RandomInt(radiusMin, radiusMax));
	// Losing twenty radii a second, the light shrinks to nothing in 0.05 s, within the 0.1 s it is
	// given below.
	light->decay = light->radius * 20.0f;
	light->dieTime = ClientCurTime() + 0.1f;
}

const char* CombineMuzzleMaterial(char* buffer, size_t size)
{
	// Uses one draw. The result is the caller's buffer and lives only as long as it; the longest
	// name is 22 characters plus the terminator.
	std::snprintf(buffer, size, "effects/combinemuzzle%d", Helper_RandomInt(1, 2));
	return buffer;
}

// The six stepped sprites of the airboat's and the chopper's flashes, the largest nearest.
bool AddSteppedSprites(CLocalSpaceEmitter* emitter, float k, float step, int firstN, float dieTimeMin,
					   float dieTimeMax)
{
	// As i moves the sprites outward, n counts down from firstN to shrink them: 8 to 3 for the
	// airboat, 9 to 4 for the chopper.
	for (int i = 1, n = firstN; i <= 6; ++i, --n)
	{
		char material[40];
		FlashParticle f;
		f.position = Vector(step * k * i, 0.0f, 0.0f);
		f.material = CombineMuzzleMaterial(material, sizeof(material));
		// Equal bounds skip the draw, so an airboat sprite uses three random numbers (material,
		// size, roll) and a chopper sprite four.
		f.dieTime = dieTimeMin == dieTimeMax ? dieTimeMin : Helper_RandomFloat(dieTimeMin, dieTimeMax);
		// The factor is 1/7, so n = 7 would be the plain size. With k = 2.5 and a draw of 8, the
		// airboat's sprites go from 22 at n = 8 down to 8 at n = 3.
		f.size = static_cast<int>(Helper_RandomFloat(6.0f, 8.0f) * n * 0.14285715f * k);
		f.roll = static_cast<float>(Helper_RandomInt(0, 360));
		if (!AddFlashParticle(emitter, f))
			return false;
	}
	return true;
}

void AirboatMuzzleFlashCallback(const CEffectData& data)
{
	MuzzleFlash_Airboat(data.m_nEntIndex, data.m_nAttachmentIndex);
}
void ChopperMuzzleFlashCallback(const CEffectData& data)
{
	MuzzleFlash_Chopper(data.m_nEntIndex, data.m_nAttachmentIndex);
}
void GunshipMuzzleFlashCallback(const CEffectData& data)
{
	MuzzleFlash_Gunship(data.m_nEntIndex, data.m_nAttachmentIndex);
}
} // namespace

// The callbacks are local to this file, so these names are how the rest of the program reaches
// them. A name must match the dispatched string exactly.
QV_CLIENT_EFFECT("ImpactJeep", ImpactJeepCallback);
QV_CLIENT_EFFECT("ImpactGauss", ImpactGaussCallback);
QV_CLIENT_EFFECT("Impact", ImpactCallback);
QV_CLIENT_EFFECT("AirboatGunImpact", ImpactAirboatGunCallback);
QV_CLIENT_EFFECT("HelicopterImpact", ImpactHelicopterCallback);
QV_CLIENT_EFFECT("GunshipTracer", GunshipTracerCallback);
QV_CLIENT_EFFECT("StriderTracer", StriderTracerCallback);
QV_CLIENT_EFFECT("GaussTracer", GaussTracerCallback);
QV_CLIENT_EFFECT("AirboatGunHeavyTracer", AirboatGunHeavyTracerCallback);
QV_CLIENT_EFFECT("AirboatGunTracer", AirboatGunTracerCallback);
QV_CLIENT_EFFECT("HelicopterTracer", HelicopterTracerCallback);
QV_CLIENT_EFFECT("AR2Tracer", AR2TracerCallback);
QV_CLIENT_EFFECT("AR2Explosion", AR2ExplosionCallback);
QV_CLIENT_EFFECT("AR2Impact", AR2ImpactCallback);
QV_CLIENT_EFFECT("AirboatMuzzleFlash", AirboatMuzzleFlashCallback);
QV_CLIENT_EFFECT("ChopperMuzzleFlash", ChopperMuzzleFlashCallback);
QV_CLIENT_EFFECT("GunshipMuzzleFlash", GunshipMuzzleFlashCallback);

void ImpactEffectSequence(const CEffectData& data, int scale, int effectFlags)
{
	const DecodedImpact impact(data);
	TraceResult trace;
	if (impact.entity)
	{
		// With flags of 0 the trace may leave its decal, and it does not ask for ragdoll hits to
		// be reported as the heavy guns do.
		if (impact.Trace(trace, 0))
			PerformImpactEffects(impact.origin, trace, impact.direction, impact.material, scale, effectFlags);
	}
	else
		trace.fraction = 1.0f;
	PlayImpactSound(impact.entity, trace, impact.origin, impact.surfaceProp);
}

void FX_GunImpactFlash(const Vector& position, const Vector& normal, float scale)
{
	// The normal is passed twice, as the sparks' direction and as the surface's normal, so they
	// fly straight off the surface. The scale is cut to a whole number and affects only the
	// sparks, not the quad.
	FX_MetalSpark(position, normal, normal, static_cast<int>(scale));
	const float startSize = Helper_RandomFloat(16.0f, 32.0f);
	const float endSize = Helper_RandomFloat(32.0f, 48.0f);
	FX_AddQuad(position, normal, startSize, endSize, 0.75f, 1.0f, 0.0f, 0.4f,
			   static_cast<float>(Helper_RandomInt(0, 360)), 0.0f, Vector(1.0f, 1.0f, 1.0f), 0.05f,
			   "effects/combinemuzzle2_nocull", FXQUAD_BIAS_SCALE | FXQUAD_BIAS_ALPHA);
}

void FX_AR2Tracer(const Vector& start, const Vector& end, float speed, bool whiz)
{
	QV_PROFILE_BUDGET("FX_AR2Tracer", kGroup);
	Vector direction = end - start;
	const float distance = NormalizeVector(direction);
	// A shot of exactly 128 units is still drawn, whereas the line tracers need more than their
	// minimum. A shorter one also leaves before the flyby sound.
	if (distance < 128.0f)
		return;
	const float length = Helper_RandomFloat(128.0f, 256.0f);
	const float width = Helper_RandomFloat(0.5f, 1.5f);
	// The speed is a divisor, so callers must not pass 0; the tracer callback puts 8000 in its
	// place beforehand.
	FX_AddDiscreetLine(start, direction, speed, length, distance, width, (length + distance) / speed,
					   "effects/gunshiptracer");
	if (whiz)
		FX_TracerSound(start, end, TRACER_TYPE_GUNSHIP);
}

void FX_PlayerAR2Tracer(const Vector& start, const CEffectData& data)
{
	QV_PROFILE_BUDGET("FX_PlayerAR2Tracer", kGroup);
	Vector direction = data.m_vOrigin - start;
	const float distance = NormalizeVector(direction);
	if (distance < 128.0f)
		return;
	const Vector begin = start + direction * Helper_RandomFloat(0.0f, 8.0f);
	const float first = Helper_RandomFloat(256.0f, 1024.0f);
	// The first draw only picks the case: if it is longer than the shot, the line takes the whole
	// distance, and otherwise a second draw sets the length. The number of draws therefore varies
	// from shot to shot.
	const float length = first > distance ? distance : Helper_RandomFloat(256.0f, 1024.0f);
	const Vector end = begin + direction * length;
	const float scale = Helper_RandomFloat(6.0f, 12.0f);
	g_pEffectsList->AddEffect(new CFXStaticLine("Tracer", begin, end, scale, 0.01f, "effects/gunshiptracer", 0));
}

void MuzzleFlash_Airboat(int entityIndex, int attachment)
{
	QV_PROFILE_BUDGET("MuzzleFlash_Airboat", kGroup);
	Matrix3x4 matrix;
	// Checked before the emitter exists, so a missing attachment makes neither sprites nor light.
	// The matrix serves only the light, since the emitter places the sprites in the attachment's
	// space itself.
	if (!FX_AttachmentTransform(entityIndex, attachment, matrix))
		return;
	CSmartPtr<CLocalSpaceEmitter> emitter =
		CLocalSpaceEmitter::Create("MuzzleFlash", EntityHandleOf(entityIndex), attachment, 0);
	// One factor for the whole flash scales the spacing and the size of the stepped sprites
	// together. At 2.5 the sixth sprite sits 6 × 2.5 × 6 = 90 units out.
	const float k = Helper_RandomFloat(0.75f, 2.5f);
	if (AddSteppedSprites(emitter, k, 6.0f, 8, 0.01f, 0.01f))
	{
		FlashParticle core{Vector(0.0f, 0.0f, 0.0f), "sprites/ar2_muzzle1", 0.05f,
						   static_cast<int>(Helper_RandomFloat(16.0f, 24.0f)), 0.0f};
		// Rolls in steps of 60 degrees, from 0 to 300.
		core.roll = static_cast<float>(Helper_RandomInt(0, 5) * 60);
		AddFlashParticle(emitter, core);
	}
	// Outside the branch above, so the light is asked for even when the emitter ran out of room.
	AddFlashLight(entityIndex, matrix, 5, 64, 128);
}

void MuzzleFlash_Chopper(int entityIndex, int attachment)
{
	QV_PROFILE_BUDGET("MuzzleFlash_Chopper", kGroup);
	Matrix3x4 matrix;
	if (!FX_AttachmentTransform(entityIndex, attachment, matrix))
		return;
	CSmartPtr<CLocalSpaceEmitter> emitter =
		CLocalSpaceEmitter::Create("MuzzleFlash", EntityHandleOf(entityIndex), attachment, 0);
	const float k = Helper_RandomFloat(2.5f, 4.5f);
	// The result is not needed, as no core sprite follows. The farthest sprite is at most 2 × 4.5
	// × 6 = 54 units out.
	AddSteppedSprites(emitter, k, 2.0f, 9, 0.05f, 0.1f);
	AddFlashLight(entityIndex, matrix, 6, 128, 256);
}

void MuzzleFlash_Gunship(int entityIndex, int attachment)
{
	QV_PROFILE_BUDGET("MuzzleFlash_Gunship", kGroup);
	Matrix3x4 matrix;
	if (!FX_AttachmentTransform(entityIndex, attachment, matrix))
		return;
	CSmartPtr<CLocalSpaceEmitter> emitter =
		CLocalSpaceEmitter::Create("MuzzleFlash", EntityHandleOf(entityIndex), attachment, 0);
	const float k = Helper_RandomFloat(2.5f, 4.5f);
	FlashParticle f;
	f.position = Vector(2.0f * k, 0.0f, 0.0f);
	f.material = "effects/gunshipmuzzle";
	f.dieTime = Helper_RandomFloat(0.05f, 0.1f);
	// The factor is 10/7, the stepped sprites' size formula with n = 10, so this single sprite is
	// larger than any of the chopper's for the same draws.
	f.size = static_cast<int>(Helper_RandomFloat(6.0f, 8.0f) * 1.4285714f * k);
	f.roll = static_cast<float>(Helper_RandomInt(0, 360));
	AddFlashParticle(emitter, f);
	AddFlashLight(entityIndex, matrix, 6, 128, 256);
}
