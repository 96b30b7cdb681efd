// The client's own shots: what predicted weapons and client-side effects fire.
// The traces run through the client's world; hits make impacts, splashes,
// tracers and blood, and deal no damage (the server's shot does that).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/c_baseentity.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/c_tempentssystem.h"
#include "client/effects/effects.h"
#include "client/effects/fx_sparks.h"
#include "client/entry/c_gamerules.h"
#include "client/entry/c_shot_effects.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseviewmodel.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/random.h"
#include "shared/effects/effect_data.h"
#include "shared/entity/bulletinfo.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/shot_spread.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/water_level.h"
#include "shared/effects/util_tracer.h"

// Turns one bullet request into traces and visible effects. FireBullets spreads and traces each
// shot, asks HandleShotImpactingWater about a splash, hands the struck entity a trace attack that
// leads to TraceAttack and its blood, then sends the surface mark through DoImpactEffect and
// UTIL_ImpactTrace to the struck entity's ImpactTrace, and last may draw a tracer. Two pieces of
// state outlive a call: the g_MultiDamage sum, which is settled before new shots add to it, and
// the tracer counter shared by all shooters. Effects go out through DispatchEffect, UTIL_Tracer,
// FX_ElectricSpark or the temporary-entity system, mostly after a ShotEffect line that the tests
// read back.
extern ConVar r_visualizetraces;
// The server's shot debugging switch, declared here too so both libraries share one value.
ConVar ai_debug_shoot_positions("ai_debug_shoot_positions", "0", FCVAR_REAPPLY_DEFAULT | 0x4000);
ConVar g_Language("g_Language", "0", FCVAR_REAPPLY_DEFAULT);

namespace
{
// Leaves out the water and slime bits, so a shot passes through the surface to what lies below.
// The splash trace uses 0x46004033, which is this mask with kContentsWater (0x30) added.
constexpr unsigned int kShotMask = 0x46004003;
constexpr int kContentsWater = 0x30; // water and slime
constexpr int kBloodRed = 247;
constexpr int kBloodMechanical = 20;
// Advances per traced shot, not per FireBullets call, and only for shots that ask for tracers.
int s_nTracerShots = 0;

// Without the trace interface every point counts as empty, which switches off the water handling.
int PointContents(const Vector& point) { return enginetrace ? enginetrace->GetPointContents(point, nullptr) : 0; }

void TraceShot(const Vector& start, const Vector& end, const Vector& halfSize, ITraceFilter& filter,
			   TraceResult* trace)
{
	// halfSize reaches out both ways from the centre: (3, 3, 3) sweeps a box 6 units wide, and
	// zero makes a plain line.
	UTIL_TraceHullFiltered(start, end, -halfSize, halfSize, kShotMask, &filter, trace);
}

// An engine console variable's integer value; false when the engine has none.
bool EngineVarValue(const char* name, int* value)
{
	ConVar* var = cvar ? cvar->FindVar(name) : nullptr;
	// On failure *value is left unwritten, so callers must test the result before they read it.
	if (!var)
		return false;
	*value = var->GetInt();
	return true;
}
} // namespace

int C_BaseEntity::TracerShotCount() { return s_nTracerShots; }

bool UTIL_IsReducedViolence()
{
	// One existing variable at 0 is enough. A variable the engine lacks is skipped and does not
	// count as reduced.
	for (const char* name : {"violence_hblood", "violence_ablood", "violence_hgibs", "violence_agibs"})
	{
		int value;
		if (EngineVarValue(name, &value) && value == 0)
			return true;
	}
	return false;
}

bool UTIL_BloodAllowed(int colour)
{
	// Colour -1 means no blood. Red asks violence_hblood and every other colour violence_ablood;
	// unlike in UTIL_IsReducedViolence, a missing variable counts as a refusal here.
	int value;
	return colour != -1 && EngineVarValue(colour == kBloodRed ? "violence_hblood" : "violence_ablood", &value) &&
		   value != 0;
}

void UTIL_BloodImpact(const TraceResult& trace, int colour)
{
	// A fraction of 1 means the trace reached its end without a hit, so there is nothing to stain.
	if (!UTIL_BloodAllowed(colour) || trace.fraction >= 1.0f)
		return;
	// The hit entity plays it: a ragdoll, say, takes a push as well as the splash.
	if (C_BaseEntity* hit = TraceHitEntity(trace))
		hit->ImpactTrace(trace, DMG_BULLET, colour == kBloodRed ? "Blood" : "YellowBlood");
}

void SpawnBloodDrips(const Vector& origin, const Vector& direction, int colour, int amount)
{
	if (!UTIL_BloodAllowed(colour) || amount == 0)
		return;
	// Has to follow the violence check: red must be judged by violence_hblood, and as colour 0 it
	// would be judged by violence_ablood.
	if (g_Language.GetInt() == 1 && colour == kBloodRed)
		colour = 0;
	if (GameRules() && GameRules()->IsMultiplayer())
		amount *= 5;
	// The cap comes after the multiplayer factor: 40 becomes 200 and passes, while 60 becomes 300
	// and is cut to 255.
	if (amount > 255)
		amount = 255;
	// Mechanical blood is sparks, with smoke on about half the calls. Past the zero check above,
	// the amount plays no part here.
	if (colour == kBloodMechanical)
	{
		ShotEffect("sparks at %.1f %.1f %.1f magnitude 1 trail 1", static_cast<double>(origin.x),
				   static_cast<double>(origin.y), static_cast<double>(origin.z));
		FX_ElectricSpark(origin, 1, 1, nullptr);
		if (enginerandom && enginerandom->RandomInt(0, 1))
			SendSmokeEffect(origin, enginerandom->RandomFloat(10.0f, 15.0f), 10.0f);
		return;
	}
	ShotEffect("bloodstream colour %d amount %d at %.1f %.1f %.1f dir %.2f %.2f %.2f", colour, amount,
			   static_cast<double>(origin.x), static_cast<double>(origin.y), static_cast<double>(origin.z),
			   static_cast<double>(direction.x), static_cast<double>(direction.y), static_cast<double>(direction.z));
	// The drops take the colour the server's drips are sent in.
	CPVSFilter filter(origin);
	g_pTempEntsSystem->BloodStream(filter, 0.0f, &origin, &direction, 247, 63, 14, 255, amount);
}

void SendSmokeEffect(const Vector& origin, float scale, float frameRate)
{
	ShotEffect("smoke at %.1f %.1f %.1f scale %.1f rate %d", static_cast<double>(origin.x),
			   static_cast<double>(origin.y), static_cast<double>(origin.z), static_cast<double>(scale),
			   static_cast<int>(frameRate));
	CPVSFilter filter(origin);
	// The smoke sprite the world precaches.
	const int sprite = modelinfo ? modelinfo->GetModelIndex("sprites/steam1.vmt") : -1;
	g_pTempEntsSystem->Smoke(filter, 0.0f, &origin, sprite, scale, static_cast<int>(frameRate));
}

void SendBubbleEffect(const Vector& start, const Vector& end, int count)
{
	// The bubbles rise from the start to the water's surface above the middle of the trail.
	const Vector middle = (start + end) * 0.5f;
	// The surface is looked for up to 1024 units above the middle, but the height counts from the
	// start. With a trail from z 10 to z 20 in water up to 48, the search begins at 15 and the
	// height is 48 - 10 = 38.
	const float height = UTIL_WaterLevel(middle, middle.z, middle.z + 1024.0f) - start.z;
	// The host test parses this text with sscanf, so its wording and field order must change
	// together with the test.
	ShotEffect("bubbletrail %.1f %.1f %.1f to %.1f %.1f %.1f height %.1f count %d speed 8 sprites/bubble.vmt",
			   static_cast<double>(start.x), static_cast<double>(start.y), static_cast<double>(start.z),
			   static_cast<double>(end.x), static_cast<double>(end.y), static_cast<double>(end.z),
			   static_cast<double>(height), count);
	CPASFilter filter(middle);
	const int sprite = modelinfo ? modelinfo->GetModelIndex("sprites/bubble.vmt") : -1;
	g_pTempEntsSystem->BubbleTrail(filter, 0.0f, &start, &end, height, sprite, count, 8.0f);
}

void UTIL_ImpactTrace(const TraceResult& trace, int damageType, const char* effectName)
{
	// Sky, a miss and a trace that began inside something leave no impact.
	if ((trace.surface.flags & 0x4) || trace.fraction >= 1.0f || trace.startsolid)
		return;
	if (C_BaseEntity* hit = TraceHitEntity(trace))
		hit->ImpactTrace(trace, damageType, effectName);
}

// The client applies no damage: a sum whose target still exists is dropped, one whose target is
// gone stays as it was.
void ApplyMultiDamage()
{
	// A sum whose target is gone yields null here and survives, so a caller that needs an empty
	// sum must also call ClearMultiDamage.
	if (g_MultiDamage.GetTarget())
		ClearMultiDamage();
}

void C_BaseEntity::FireBullets(const BulletFireInfo_t& info)
{
	CAmmoDef* ammo = GetAmmoDef();
	// The shot's own player damage wins. Only when it is 0 and the ammunition has flag 0x2 does
	// the table's value stand in.
	const int ammoType = info.m_iAmmoType;
	const int ammoDamageType = ammo->DamageType(ammoType);
	int playerDamage = info.m_iPlayerDamage;
	if (playerDamage == 0 && (ammo->Flags(ammoType) & 0x2))
		playerDamage = ammo->PlrDamage(ammoType);
	C_BaseEntity* attacker = info.m_pAttacker ? info.m_pAttacker : this;

	// A shot starts a sum of its own: what an earlier one left is settled first.
	ApplyMultiDamage();
	ClearMultiDamage();
	g_MultiDamage.SetDamageType(ammoDamageType | DMG_NEVERGIB);

	// The shooter and one further entity named by the shot are passed through, so neither can stop
	// it.
	CTraceFilterSkipTwoEntities filter(this, info.m_pAdditionalIgnoreEnt, 0);
	const bool startInWater = TestsShotStartInWater() && (PointContents(info.m_vecSrc) & kContentsWater);
	CShotSpread spread(info.m_vecDirShooting);
	// A player's spread comes from the command's seed, so the prediction draws the server's shots.
	int seed = IsPlayer() ? (GetPredictionRandomSeed() & 255) : 0;
	for (int shot = 0; shot < info.m_iShots; ++shot)
	{
		// Seeding anew for each shot also keeps later pellets apart from the random draws that
		// splashes and blood make in between. With seed 0x1234 the low byte is 52, so the shots
		// use 52, 53, 54 and so on; an accurate first shot still uses up its number.
		if (IsPlayer() && enginerandom)
			enginerandom->SetSeed(seed++);
		Vector direction = shot == 0 && info.m_iShots > 1 && (info.m_nFlags & FIRE_BULLETS_FIRST_SHOT_ACCURATE)
							   ? info.m_vecDirShooting
							   : spread.ApplySpread(info.m_vecSpread, 1.0f);
		const Vector end = info.m_vecSrc + direction * info.m_flDistance;
		// A player's shotgun alternates lines with small boxes.
		const bool box = IsPlayer() && info.m_iShots > 1 && (shot % 2) == 1;
		TraceResult trace;
		TraceShot(info.m_vecSrc, end, box ? Vector(3, 3, 3) : Vector(0, 0, 0), filter, &trace);
		// Drawn before the ammunition type is checked, so even an undefined type shows one line;
		// the test counts on this order.
		if (r_visualizetraces.GetBool() && debugoverlay)
			debugoverlay->OverlayLine(&trace.startpos.x, &trace.endpos.x, 255, 0, 0, true, -1.0f);
		// A type past the table is as undefined as none: nothing may be read for it.
		if (ammoType < 0 || ammoType >= ammo->NumAmmoTypes())
		{
			DevMsg("ERROR: Undefined ammo type!\n");
			// Leaves the loop before the tracer count is touched.
			break;
		}

		if (trace.fraction < 1.0f)
		{
			bool hitWater = false;
			// The shot began dry and ended in water, so it crossed a surface on the way. A shot
			// that starts in water never splashes.
			if (!startInWater && (PointContents(trace.endpos) & kContentsWater))
			{
				Vector waterEnd;
				// Passes the full range, not the trace's end, because the water trace finds the
				// surface for itself.
				hitWater = HandleShotImpactingWater(info, end, &waterEnd);
			}
			C_BaseEntity* hit = TraceHitEntity(trace);
			float damage = static_cast<float>(info.m_iDamage);
			if (hit && hit->IsPlayer() && playerDamage)
				damage = static_cast<float>(playerDamage);
			// Damage of exactly 16 still takes 0x1000. The bit is chosen before the game rules
			// replace a zero, so such a shot keeps 0x1000 whatever damage they return.
			int damageType = ammoDamageType | (damage > 16.0f ? 0x2000 : 0x1000);
			if (damage == 0.0f && GameRules())
				damage = GameRules()->GetAmmoDamage(attacker, hit, ammoType);
			// With the flag set, a shot that crossed the surface neither attacks nor marks what it
			// hit; its splash and any tracer remain.
			if (!hitWater || !(info.m_nFlags & FIRE_BULLETS_DONT_HIT_UNDERWATER))
			{
				CTakeDamageInfo hitInfo(attacker, attacker, damage, damageType);
				CalculateBulletDamageForce(&hitInfo, ammoType, direction, trace.endpos, info.m_flDamageForceScale);
				if (hit)
					hit->DispatchTraceAttack(hitInfo, direction, trace);
				// A shot that went under water without the surface-impact flag leaves no ordinary
				// mark, only the RagdollImpact effect below.
				if (startInWater || !hitWater || (info.m_nFlags & FIRE_BULLETS_ALLOW_WATER_SURFACE_IMPACTS))
					DoImpactEffect(trace, damageType);
				else
				{
					ShotEffect("RagdollImpact at %.1f %.1f %.1f", static_cast<double>(trace.endpos.x),
							   static_cast<double>(trace.endpos.y), static_cast<double>(trace.endpos.z));
					CEffectData data;
					data.m_vOrigin = trace.endpos;
					data.m_vStart = trace.startpos;
					data.m_nDamageType = damageType;
					DispatchEffect("RagdollImpact", data);
				}
			}
		}
		// The count is tested before it goes up: at a frequency of 3, counts 0, 3 and 6 draw,
		// which are shots 1, 4 and 7. A frequency of 0 stops at the first test and leaves the
		// count alone. Misses count too, and their tracer runs to the end of the range.
		if (info.m_iTracerFreq > 0 && (s_nTracerShots++ % info.m_iTracerFreq) == 0)
		{
			Vector start;
			GetTracerStart(info.m_vecSrc, &start);
			MakeTracer(start, trace, ammo->TracerType(ammoType));
		}
	}
}

bool C_BaseEntity::HandleShotImpactingWater(const BulletFireInfo_t& info, const Vector& end, Vector* waterEnd)
{
	CTraceFilterSkipTwoEntities filter(this, info.m_pAdditionalIgnoreEnt, 0);
	TraceResult trace;
	// Gives the check below a defined point when there is no trace interface.
	trace.endpos = end;
	if (enginetrace)
	{
		Ray ray;
		ray.Init(info.m_vecSrc, end);
		enginetrace->TraceRay(ray, 0x46004033, &filter, &trace);
	}
	// The trace stops at the surface, so the contents are sampled 0.1 units beneath it. On false,
	// *waterEnd is not written.
	if (!(PointContents(trace.endpos - Vector(0, 0, 0.1f)) & kContentsWater))
		return false;
	// Only the splash is optional: the function still returns true, so FireBullets treats the shot
	// as one that entered water.
	if (ShouldEmitWaterImpacts())
	{
		CAmmoDef* ammo = GetAmmoDef();
		const float scale = enginerandom ? enginerandom->RandomFloat(static_cast<float>(ammo->MinSplashSize(info.m_iAmmoType)),
																	 static_cast<float>(ammo->MaxSplashSize(info.m_iAmmoType)))
										 : static_cast<float>(ammo->MinSplashSize(info.m_iAmmoType));
		const bool slime = (PointContents(trace.endpos - Vector(0, 0, 0.1f)) & 0x10) != 0;
		ShotEffect("gunshotsplash at %.1f %.1f %.1f scale %.1f flags %d", static_cast<double>(trace.endpos.x),
				   static_cast<double>(trace.endpos.y), static_cast<double>(trace.endpos.z),
				   static_cast<double>(scale), slime ? 1 : 0);
		CEffectData data;
		data.m_vOrigin = trace.endpos;
		data.m_vNormal = trace.plane.normal;
		data.m_flScale = scale;
		data.m_fFlags = slime ? 1 : 0;
		DispatchEffect("gunshotsplash", data);
	}
	*waterEnd = trace.endpos;
	return true;
}

void C_BaseEntity::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, const TraceResult& trace)
{
	// Four units back along the shot, so the drips start in front of the struck point.
	const Vector point = trace.endpos - direction * 4.0f;
	// An entity that takes no damage adds nothing to the sum and does not bleed either.
	if (m_nTakeDamage == 0)
		return;
	AddMultiDamage(info, this);
	const float damage = info.GetDamage();
	const int damageType = info.GetDamageType();
	if (BloodColor() != -1)
	{
		// The damage is cut to a whole number, so anything below 1 gives amount 0 and no drips.
		// Drips fly back towards the shooter, while the spray carries on along the shot.
		SpawnBloodDrips(point, -direction, BloodColor(), static_cast<int>(damage));
		TraceBloodSpray(damage, damageType, direction, trace);
	}
}

void C_BaseEntity::TraceBloodSpray(float damage, int damageType, const Vector& direction, const TraceResult& trace)
{
	if (BloodColor() == -1 || BloodColor() == kBloodMechanical || damage == 0.0f || !(damageType & 0x20000C7))
		return;
	// Heavier hits spray more rays over a wider cone: damage 4 gives one ray with noise 0.1, 10
	// gives two with 0.2, and 25 gives four with 0.3.
	float noise = 0.3f;
	int traces = 4;
	if (damage < 10.0f)
	{
		noise = 0.1f;
		traces = 1;
	}
	else if (damage < 25.0f)
	{
		noise = 0.2f;
		traces = 2;
	}
	const float distance = (damageType & 0x2000000) ? 384.0f : 172.0f;
	for (int i = 0; i < traces; ++i)
	{
		Vector spray = direction;
		for (int axis = 0; axis < 3 && enginerandom; ++axis)
			spray[axis] += enginerandom->RandomFloat(-noise, noise);
		TraceResult blood;
		// Ignores the bleeding entity, since the ray starts on it and should stain what is behind.
		CTraceFilterSimple filter(this, 0);
		blood.startpos = trace.endpos;
		if (enginetrace)
		{
			Ray ray;
			ray.Init(trace.endpos, trace.endpos + spray * distance);
			enginetrace->TraceRay(ray, 0x4003, &filter, &blood);
		}
		if (blood.fraction < 1.0f)
			UTIL_BloodImpact(blood, BloodColor());
	}
}

void C_BaseEntity::DoImpactEffect(const TraceResult& trace, int damageType)
{
	// The null name makes ImpactTrace play the plain "Impact" effect.
	UTIL_ImpactTrace(trace, damageType, nullptr);
}

void C_BaseEntity::ImpactTrace(const TraceResult& trace, int damageType, const char* effectName)
{
	// Runs on the entity that was hit, not on the shooter, so an override can react to the impact
	// as well as play it.
	ShotEffect("%s at %.1f %.1f %.1f from %.1f %.1f %.1f surface %d type %d hitbox %d entity %d",
			   effectName ? effectName : "Impact", static_cast<double>(trace.endpos.x),
			   static_cast<double>(trace.endpos.y), static_cast<double>(trace.endpos.z),
			   static_cast<double>(trace.startpos.x), static_cast<double>(trace.startpos.y),
			   static_cast<double>(trace.startpos.z), trace.surface.surfaceProps, damageType, trace.hitbox,
			   HitEntityIndex(trace));
	CEffectData data;
	data.m_vOrigin = trace.endpos;
	data.m_vStart = trace.startpos;
	data.m_nSurfaceProp = trace.surface.surfaceProps;
	data.m_nDamageType = damageType;
	data.m_nHitBox = trace.hitbox;
	data.m_nEntIndex = HitEntityIndex(trace);
	DispatchEffect(effectName ? effectName : "Impact", data);
}

void C_BaseEntity::MakeTracer(const Vector& start, const TraceResult& trace, int tracerType)
{
	// Other types draw nothing, though FireBullets has already counted the shot.
	if (tracerType != 1 && tracerType != 4)
		return;
	const char* name = GetTracerType();
	ShotEffect("tracer %.1f %.1f %.1f to %.1f %.1f %.1f entity %d attachment -1%s%s%s", static_cast<double>(start.x),
			   static_cast<double>(start.y), static_cast<double>(start.z), static_cast<double>(trace.endpos.x),
			   static_cast<double>(trace.endpos.y), static_cast<double>(trace.endpos.z), entindex(),
			   tracerType == 4 ? " whiz" : "", name ? " " : "", name ? name : "");
	UTIL_Tracer(start, trace.endpos, entindex(), -1, 0.0f, tracerType == 4, name);
}

void C_BaseEntity::GetTracerStart(const Vector& shotSource, Vector* start)
{
	// Tested first, so in multiplayer neither the eyes nor a view model decide the start.
	if (GameRules() && GameRules()->IsMultiplayer())
	{
		*start = Vector(999, 999, 999);
		return;
	}
	if (!IsPlayer())
	{
		// The tracer leaves the muzzle of the gun in the local player's hands when there is one.
		*start = shotSource;
		// Each step may fail: no weapon, no view model or no attachment 1 leaves the shot's source
		// as the start.
		C_BaseCombatWeapon* weapon = GetActiveWeapon();
		C_BaseViewModel* viewModel = weapon ? weapon->GetOwnerViewModel() : nullptr;
		QAngle angles;
		Vector muzzle;
		if (viewModel && viewModel->GetAttachment(1, muzzle, angles))
			*start = muzzle;
		return;
	}
	// A player's tracer begins 16 units ahead of the eyes, 2 to the right and 4 down: with level
	// eyes at z 64 it starts at z 60.
	Vector forward, right;
	AnglesToVectors(EyeAngles(), &forward, &right, nullptr);
	*start = EyePosition() + forward * 16.0f + right * 2.0f + Vector(0, 0, -4);
}

void C_BaseEntity::DecalTrace(const TraceResult& trace, const char* decalName)
{
	// A missing effects interface, a null name and an unknown decal all end as a negative index,
	// and nothing is sent.
	const int index = effects && decalName ? effects->DecalIndexFromName(decalName) : -1;
	if (index < 0)
		return;
	CBroadcastRecipientFilter everyone;
	g_pTempEntsSystem->Decal(everyone, 0.0f, &trace.endpos, &trace.startpos, HitEntityIndex(trace), trace.hitbox, index);
}

const char* C_BaseEntity::GetDamageDecal(int damageType, int gameMaterial)
{
	// The render mode is tested before the damage type, so it wins when both would match; the
	// empty name stands for no decal.
	if (m_nRenderMode == 4)
		return "";
	if (m_nRenderMode != 0 && gameMaterial == 71)
		return "BulletProof";
	// Compares the whole value, not one bit: 4 matches, but 4 combined with another bit falls
	// through to the concrete mark.
	if (damageType == 4)
		return "ManhackCut";
	return "Impact.Concrete";
}
