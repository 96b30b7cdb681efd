// The temporary-entity manager's weapon flashes: a recipe per flash kind, one
// for the player's view model (short additive bursts that show about a frame)
// and one for onlookers.
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/c_localtempentity.h"
#include "client/effects/fx_muzzleflash.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/particles_simple.h"
#include "client/effects/tempentsmgr.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"

// Read only by the strider flash below: at zero that flash still adds its particles but allocates
// no dynamic light.
extern ConVar muzzleflash_light;

// The names the burst recipes can build from their _noz formats are listed here, 1 to 4 for
// muzzleflash and 1 to 2 for combinemuzzle. Raising a recipe's materialCount means adding the new
// names too.
CLIENTEFFECT_GROUP(PrecacheEffectMuzzleFlash, "sprites/ar2_muzzle1", "sprites/ar2_muzzle3", "sprites/ar2_muzzle4",
				   "sprites/muzzleflash4", "particle/fire", "effects/combinemuzzle1_noz", "effects/combinemuzzle2_noz",
				   "effects/muzzleflash1_noz", "effects/muzzleflash2_noz", "effects/muzzleflash3_noz",
				   "effects/muzzleflash4_noz")

namespace
{

// A zero vector comes back unchanged, which avoids dividing by a zero length; any other keeps its
// direction and gets length 1.
Vector Normalised(Vector v)
{
	const float length = v.Length();
	return length > 0.0f ? v * (1.0f / length) : v;
}

// Each axis is drawn on its own, so the offsets fill a cube rather than a ball. The braces fix the
// order of the draws: a braced list is evaluated left to right, so x, y and z take their random
// numbers in that order.
Vector JitterVector(float range)
{
	return Vector{Helper_RandomFloat(-range, range), Helper_RandomFloat(-range, range),
				  Helper_RandomFloat(-range, range)};
}

// Picks one of the materials numbered 1 to last, both included. The format must hold exactly one
// %d, and the finished name is cut at 63 characters.
PMaterialHandle NumberedMaterial(CSimpleEmitter* emitter, const char* format, int last)
{
	char name[64];
	std::snprintf(name, sizeof(name), format, Helper_RandomInt(1, last));
	return emitter->GetPMaterial(name);
}

// How one first-person burst is laid out.
struct BurstRecipe
{
	// Bounds of the one random scale drawn per burst, which stretches both the spacing and the
	// sizes.
	float minScale, maxScale;
	// A counter runs down from firstN to lastN, both included, and weights the size: 7 to 3 gives
	// five particles, the one nearest the muzzle the largest.
	int firstN, lastN;
	// Units between neighbouring particles before the burst's scale is applied.
	float spacing;
	const char* material; // with a %d
	// Highest number put into the material name; numbering starts at 1.
	int materialCount;
	float dieTime;
	// Divides the size weight n, so a recipe with larger n needs a larger divisor to keep its
	// sizes in range.
	float sizeDivisor;
};

// At scale 1.25 the five particles lie 10, 20, 30, 40 and 50 units out. The first has a size of 6
// to 8 times 7 / 6 times 1.25, about 8 to 11 once truncated; the last, with n at 3, ends up at 3
// to 5.
const BurstRecipe kSMG1 = {1.25f, 1.5f, 7, 3, 8.0f, "effects/muzzleflash%d_noz", 4, 0.025f, 6.0f};
const BurstRecipe kShotgun = {1.25f, 1.5f, 7, 3, 8.0f, "effects/muzzleflash%d_noz", 4, 0.0001f, 6.0f};
const BurstRecipe k357 = {1.25f, 1.5f, 7, 3, 8.0f, "effects/muzzleflash%d_noz", 4, 0.01f, 6.0f};
// Half the spacing of the others and a smaller scale: the furthest particle is 20 to 25 units out,
// against 50 to 60 for kSMG1.
const BurstRecipe kPistol = {1.0f, 1.25f, 7, 3, 4.0f, "effects/muzzleflash%d_noz", 4, 0.01f, 6.0f};
// The scale of 2 or more spreads the steps to 16 to 18 units. With n from 11 down to 7 over a
// divisor of 12, the sizes shrink more gently along the burst than in the other recipes.
const BurstRecipe kCombine = {2.0f, 2.25f, 11, 7, 8.0f, "effects/combinemuzzle%d_noz", 2, 0.025f, 12.0f};

// The burst's particles, placed at step i along the muzzle by the caller's rule; false when one
// was refused.
template <typename PositionOf>
bool AddBurst(CSimpleEmitter* emitter, const BurstRecipe& recipe, PositionOf positionOf)
{
	// Drawn once, before the loop, so that spacing and size grow together and the burst keeps its
	// shape.
	const float s = Helper_RandomFloat(recipe.minScale, recipe.maxScale);
	// i counts the distance out from the muzzle while n counts the size down; the first particle
	// is already one step out, not at the muzzle itself.
	for (int i = 1, n = recipe.firstN; n >= recipe.lastN; ++i, --n)
	{
		// The material is picked anew for each particle. positionOf gets only the distance along
		// the barrel, which lets the same loop serve emitters in attachment space and in world
		// space.
		SimpleParticle* p = static_cast<SimpleParticle*>(
			emitter->AddParticle(sizeof(SimpleParticle), NumberedMaterial(emitter, recipe.material, recipe.materialCount),
								 positionOf(static_cast<float>(i) * s * recipe.spacing)));
		// Particles added so far stay in the emitter; the false only tells the caller to add
		// nothing more.
		if (!p)
			return false;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = recipe.dieTime;
		p->m_vecVelocity = Vector(0, 0, 0);
		p->m_uchColor[0] = p->m_uchColor[1] = 255;
		p->m_uchColor[2] = static_cast<unsigned char>(200 + Helper_RandomInt(0, 55));
		// Start and end are equal for both alpha and size, so a burst particle neither fades nor
		// grows during its short life.
		p->m_uchStartAlpha = p->m_uchEndAlpha = 255;
		// Truncated to a whole number before it becomes a byte. The largest result from the
		// recipes above is 8 * 11 / 12 * 2.25, about 16, far below 255.
		p->m_uchStartSize = p->m_uchEndSize = static_cast<unsigned char>(
			static_cast<int>(Helper_RandomFloat(6.0f, 8.0f) * static_cast<float>(n) / recipe.sizeDivisor * s));
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		p->m_flRollDelta = 0.0f;
		p->m_iFlags = 0;
	}
	return true;
}

struct SmokeRecipe
{
	// Lifetime bounds in seconds, then bounds for the speed along the barrel.
	float minDie, maxDie, minSpeed, maxSpeed;
	// Multiplies a start size of 2 to 4, and the product is stored in a byte: at 8 the puff ends
	// at 16 to 32, while a factor of 64 or more could pass 255 and wrap.
	int endSizeFactor;
	float rollSpeed;
};

// The puff a revolver or pistol shot leaves at the muzzle; false when it was refused.
bool AddMuzzleSmoke(CSimpleEmitter* emitter, const Vector& origin, const Vector& forward, const SmokeRecipe& recipe)
{
	SimpleParticle* p = static_cast<SimpleParticle*>(emitter->AddParticle(
		sizeof(SimpleParticle), emitter->GetPMaterial("particle/particle_smokegrenade"), origin + forward * 8.0f));
	if (!p)
		return false;
	p->m_flLifetime = 0.0f;
	p->m_flDieTime = Helper_RandomFloat(recipe.minDie, recipe.maxDie);
	p->m_vecVelocity = forward * Helper_RandomFloat(recipe.minSpeed, recipe.maxSpeed);
	// Added to world z after the forward speed is set, so the puff drifts upward wherever the gun
	// points.
	p->m_vecVelocity.z += Helper_RandomFloat(4.0f, 16.0f);
	// One draw shared by the three channels; separate draws would tint the smoke.
	const unsigned char grey = static_cast<unsigned char>(Helper_RandomInt(200, 255));
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = grey;
	p->m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(64, 128));
	p->m_uchEndAlpha = 0;
	p->m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(2, 4));
	p->m_uchEndSize = static_cast<unsigned char>(p->m_uchStartSize * recipe.endSizeFactor);
	p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
	p->m_flRollDelta = Helper_RandomFloat(-recipe.rollSpeed, recipe.rollSpeed);
	p->m_iFlags = 0;
	return true;
}

// A first-person flash in world space along the attachment, from whatever place the lookup gave
// (the zero origin and angles for no entity index or no attachment). An entity index that names
// no entity has no muzzle anywhere: no flash.
void WorldSpaceBurst(const char* name, int entityIndex, int attachment, const BurstRecipe& recipe,
					 const SmokeRecipe* smoke, bool smokeEveryTime)
{
	Vector origin(0.0f, 0.0f, 0.0f);
	QAngle angles(0.0f, 0.0f, 0.0f);
	// The lookup runs first because it fills origin and angles. Its failure ends the flash only
	// when both numbers claimed a real muzzle: entity 12 with attachment 1 returns here, while
	// entity -1 or attachment 0 goes on and draws.
	if (!FX_GetAttachmentOriginAndAngles(entityIndex, attachment, &origin, &angles) && entityIndex != -1 &&
		attachment >= 1)
		return;
	Vector forward;
	AnglesToForward(angles, forward);
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create(name);
	emitter->SetDrawAfterWorld(true);
	// Smoke goes in before the burst, and if it is refused the burst is skipped as well. Without
	// smokeEveryTime three shots in four leave a puff, since only a 0 out of 0 to 3 skips it; with
	// it set, or with no recipe, no random number is drawn.
	if (smoke && (smokeEveryTime || Helper_RandomInt(0, 3) != 0) && !AddMuzzleSmoke(emitter, origin, forward, *smoke))
		return;
	// Places the particles on the world-space line from the muzzle. The captures by reference hold
	// because AddBurst uses the function only during the call.
	AddBurst(emitter, recipe, [&](float along) { return origin + forward * along; });
}

// Sets what the barrel and arm particles share. Velocity and both sizes are left to the caller,
// which must fill them in after checking for null.
SimpleParticle* AddStriderParticle(CSimpleEmitter* emitter, const Vector& at, float dieTime)
{
	SimpleParticle* p = static_cast<SimpleParticle*>(
		emitter->AddParticle(sizeof(SimpleParticle), NumberedMaterial(emitter, "effects/combinemuzzle%d", 2), at));
	if (!p)
		return nullptr;
	p->m_flLifetime = 0.0f;
	p->m_flDieTime = dieTime;
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
	p->m_uchStartAlpha = 255;
	p->m_uchEndAlpha = 0;
	p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
	p->m_flRollDelta = 0.0f;
	p->m_iFlags = 0;
	return p;
}
} // namespace

// Kind 0 is drawn at the given origin and angles. Kinds 1 to 5 ignore those two and follow the
// entity's attachment 1 instead. Kinds 6 and 7 do nothing here and are reached only through
// MuzzleFlashAttached.
void CTempEnts::MuzzleFlash(const Vector& origin, const QAngle& angles, int type, int entityIndex, bool firstPerson)
{
	switch (type)
	{
	case 0:
		if (firstPerson)
			MuzzleFlash_SpriteBurst_Player(origin, angles);
		else
			FX_MuzzleEffect(origin, angles, 1.0f, entityIndex, nullptr, false);
		break;
	case 1:
	case 2:
	case 4:
	case 5:
		MuzzleFlashAttached(type, entityIndex, 1, firstPerson);
		break;
	case 3:
		// Kind 3 has no drawing of its own and borrows kind 4's, in first person and for onlookers
		// alike.
		MuzzleFlashAttached(4, entityIndex, 1, firstPerson);
		break;
	default:
		break;
	}
}

// Chooses by kind and then by viewer. For onlookers the shared muzzle effect is scaled by weapon:
// 0.5 for kind 4, 0.75 for the shotgun, 1 for kind 2 and 1.5 for kind 7.
void CTempEnts::MuzzleFlashAttached(int type, int entityIndex, int attachment, bool firstPerson)
{
	switch (type)
	{
	case 1:
		if (firstPerson)
			MuzzleFlash_Shotgun_Player(entityIndex, attachment);
		else
			MuzzleFlash_Shotgun_NPC(entityIndex, attachment);
		break;
	case 2:
		if (firstPerson)
			MuzzleFlash_SMG1_Player(entityIndex, attachment);
		else
			FX_MuzzleEffect(1.0f, EntityHandleOf(entityIndex), attachment, nullptr, true);
		break;
	case 4:
		if (firstPerson)
			MuzzleFlash_Pistol_Player(entityIndex, attachment);
		else
			FX_MuzzleEffect(0.5f, EntityHandleOf(entityIndex), attachment, nullptr, true);
		break;
	case 5:
		if (firstPerson)
			MuzzleFlash_Combine_Player(entityIndex, attachment);
		else
			MuzzleFlash_Strider(entityIndex, attachment);
		break;
	// First person only: onlookers get nothing for kind 6, just as the player gets nothing for
	// kind 7.
	case 6:
		if (firstPerson)
			MuzzleFlash_357_Player(entityIndex, attachment);
		break;
	case 7:
		if (!firstPerson)
			FX_MuzzleEffect(1.5f, EntityHandleOf(entityIndex), attachment, nullptr, false);
		break;
	default:
		// Kinds 0 and 3 have no attached form; others are no flash at all.
		break;
	}
}

void CTempEnts::MuzzleFlash_SMG1_Player(int entityIndex, int attachment)
{
	QV_PROFILE_BUDGET("MuzzleFlash_SMG1_Player", "Particle/Effect Rendering");
	// A local-space emitter takes positions relative to the attachment, so the burst is laid along
	// plain x and needs no lookup of the muzzle's place here.
	CSmartPtr<CLocalSpaceEmitter> emitter = CLocalSpaceEmitter::Create(
		"MuzzleFlash_SMG1_Player", EntityHandleOf(entityIndex), attachment, LOCALSPACE_VIEWMODEL);
	emitter->SetDrawAfterWorld(true);
	AddBurst(emitter, kSMG1, [](float along) { return Vector(along, 0.0f, 0.0f); });
}

void CTempEnts::MuzzleFlash_Shotgun_Player(int entityIndex, int attachment)
{
	QV_PROFILE_BUDGET("MuzzleFlash_Shotgun_Player", "Particle/Effect Rendering");
	WorldSpaceBurst("MuzzleFlash_Shotgun_Player", entityIndex, attachment, kShotgun, nullptr, false);
}

void CTempEnts::MuzzleFlash_357_Player(int entityIndex, int attachment)
{
	QV_PROFILE_BUDGET("MuzzleFlash_357_Player", "Particle/Effect Rendering");
	// With smokeEveryTime set below, this puff follows each shot whose muzzle is found. It lasts
	// up to a second and swells to eight times its start size.
	static const SmokeRecipe smoke = {0.5f, 1.0f, 8.0f, 64.0f, 8, 0.5f};
	WorldSpaceBurst("MuzzleFlash_357_Player", entityIndex, attachment, k357, &smoke, true);
}

void CTempEnts::MuzzleFlash_Pistol_Player(int entityIndex, int attachment)
{
	QV_PROFILE_BUDGET("MuzzleFlash_Pistol_Player", "Particle/Effect Rendering");
	// Shorter and smaller than the 357's puff, and left by about three shots in four, because
	// smokeEveryTime is false below.
	static const SmokeRecipe smoke = {0.25f, 0.5f, 48.0f, 64.0f, 4, 0.1f};
	WorldSpaceBurst("MuzzleFlash_Pistol_Player", entityIndex, attachment, kPistol, &smoke, false);
}

void CTempEnts::MuzzleFlash_Combine_Player(int entityIndex, int attachment)
{
	QV_PROFILE_BUDGET("MuzzleFlash_Combine_Player", "Particle/Effect Rendering");
	CSmartPtr<CLocalSpaceEmitter> emitter =
		CLocalSpaceEmitter::Create("MuzzleFlash", EntityHandleOf(entityIndex), attachment, LOCALSPACE_VIEWMODEL);
	emitter->SetDrawAfterWorld(true);
	// The core is added last, and only when the whole burst was accepted.
	if (!AddBurst(emitter, kCombine, [](float along) { return Vector(along, 0.0f, 0.0f); }))
		return;
	// One more sprite right at the attachment, where the burst itself has none: its first particle
	// starts 16 to 18 units out. Unlike the burst, the core fades, from 64 to 128 down to 32.
	SimpleParticle* core = static_cast<SimpleParticle*>(emitter->AddParticle(
		sizeof(SimpleParticle), NumberedMaterial(emitter, "effects/combinemuzzle%d_noz", 2), Vector(0, 0, 0)));
	if (!core)
		return;
	core->m_flLifetime = 0.0f;
	core->m_flDieTime = 0.025f;
	core->m_vecVelocity = Vector(0, 0, 0);
	core->m_uchColor[0] = core->m_uchColor[1] = core->m_uchColor[2] = 255;
	core->m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(64, 128));
	core->m_uchEndAlpha = 32;
	core->m_uchStartSize = core->m_uchEndSize = static_cast<unsigned char>(static_cast<int>(Helper_RandomFloat(10, 16)));
	core->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
	core->m_flRollDelta = 0.0f;
	core->m_iFlags = 0;
}

// Builds five particles along the barrel, three arms of five, one flare and then a light. A
// refused particle ends the function at once, so the later parts, the light included, depend on
// the earlier ones.
void CTempEnts::MuzzleFlash_Strider(int entityIndex, int attachment)
{
	QV_PROFILE_BUDGET("MuzzleFlash_Strider", "Particle/Effect Rendering");
	CSmartPtr<CLocalSpaceEmitter> emitter =
		CLocalSpaceEmitter::Create("MuzzleFlash_Strider", EntityHandleOf(entityIndex), attachment, 0);
	// One scale for the barrel and arm layout and for the flare's size; the speeds are drawn
	// separately.
	const float s = Helper_RandomFloat(1.0f, 1.5f);
	float v = Helper_RandomFloat(50.0f, 150.0f);
	for (int i = 1; i <= 5; ++i)
	{
		// Steps of 2 * s units, so the fifth lies 10 to 15 units out. These five share the single
		// speed drawn above the loop.
		SimpleParticle* p = AddStriderParticle(emitter, Vector(2.0f * i * s, 0, 0), 0.1f);
		if (!p)
			return;
		p->m_vecVelocity = Vector(v, 0, 0);
		// The weight falls from 6.5 / 6 at i = 1 to 2.5 / 6 at i = 5: with s at 1, sizes go from 6
		// to 8 down to 2 to 3.
		p->m_uchStartSize = p->m_uchEndSize =
			static_cast<unsigned char>(static_cast<int>(Helper_RandomFloat(6.0f, 8.0f) * (7.5f - i) / 6.0f * s));
	}
	// Directions in attachment space, not unit length: the two slanting arms are about 1.41 long,
	// so their particles sit further out and move faster than those of the third.
	static const Vector kArms[3] = {Vector(0, 1, -1), Vector(0, -1, -1), Vector(0, 0, 1)};
	for (const Vector& arm : kArms)
	{
		// Redrawn per arm, so the arms differ in speed while the particles within one arm keep
		// together.
		v = Helper_RandomFloat(50.0f, 150.0f);
		for (int i = 1, n = 5; i <= 5; ++i, --n)
		{
			SimpleParticle* p = AddStriderParticle(emitter, arm * (i * s), 0.2f);
			if (!p)
				return;
			p->m_vecVelocity = arm * v * 0.25f;
			// Truncation matters at the tip: with n and s at 1 the value lies between 0.67 and
			// 1.33 and becomes 0 or 1.
			p->m_uchStartSize = p->m_uchEndSize =
				static_cast<unsigned char>(static_cast<int>(Helper_RandomFloat(2.0f, 4.0f) * n / 3.0f * s));
		}
	}
	// The flare lives 0.3 to 0.4 s and outlasts the barrel's 0.1 s and the arms' 0.2 s, shrinking
	// and fading to nothing.
	SimpleParticle* flare = static_cast<SimpleParticle*>(
		emitter->AddParticle(sizeof(SimpleParticle), emitter->GetPMaterial("effects/strider_muzzle"), Vector(0, 0, 0)));
	if (!flare)
		return;
	flare->m_flLifetime = 0.0f;
	flare->m_flDieTime = Helper_RandomFloat(0.3f, 0.4f);
	flare->m_vecVelocity = Vector(0, 0, 0);
	flare->m_uchColor[0] = flare->m_uchColor[1] = flare->m_uchColor[2] = 255;
	flare->m_uchStartAlpha = 255;
	flare->m_uchEndAlpha = 0;
	flare->m_uchStartSize = static_cast<unsigned char>(static_cast<int>(Helper_RandomFloat(12.0f, 16.0f) * s));
	flare->m_uchEndSize = 0;
	flare->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
	flare->m_flRollDelta = 0.0f;
	flare->m_iFlags = 0;

	Matrix3x4 matrix;
	// Tested after the particles are in, so a lookup that fails or a cvar at zero costs only the
	// light.
	if (!FX_GetAttachmentMatrix(entityIndex, attachment, matrix) || !muzzleflash_light.GetInt() || !effects)
		return;
	// The key is a fixed offset from the entity index, so repeated flashes of one entity ask for
	// the same key.
	DynamicLight* light = effects->AllocateEntityLight(entityIndex + 0x40000000);
	if (!light)
		return;
	// Column 3 of the matrix is its translation, the muzzle's position in the world.
	MatrixGetColumn(matrix, 3, light->origin);
	light->red = 64;
	light->green = 128;
	light->blue = 255;
	light->exponent = 5;
	light->radius = static_cast<float>(Helper_RandomInt(32, 128));
	// Matched to the 0.05 s life set next: a radius of 64 decays at 1280 a second, and 1280 * 0.05
	// is 64, so the light has shrunk to nothing as it expires.
	light->decay = light->radius * 20.0f;
	light->dieTime = ClientCurTime() + 0.05f;
}

void CTempEnts::MuzzleFlash_Shotgun_NPC(int entityIndex, int attachment)
{
	QV_PROFILE_BUDGET("MuzzleFlash_Shotgun_NPC", "Particle/Effect Rendering");
	// Asked for before the entity is looked up, so a missing entity or attachment skips only the
	// embers and sparks.
	FX_MuzzleEffect(0.75f, EntityHandleOf(entityIndex), attachment, nullptr, false);
	C_BaseEntity* entity = ClientEntityList().GetBaseEntity(entityIndex);
	Vector origin;
	QAngle angles;
	if (!entity || !entity->GetAttachment(attachment, origin, angles))
		return;
	Vector forward;
	AnglesToForward(angles, forward);

	// One shot in three tries embers, and the count drawn inside may still be 0.
	if (Helper_RandomInt(0, 2) == 0)
	{
		CSmartPtr<CSimpleEmitter> embers = CreateEmberEffect("muzzle_embers");
		embers->SetSortOrigin(origin);
		const int count = Helper_RandomInt(0, 4);
		for (int i = 0; i < count; ++i)
		{
			SimpleParticle* p = static_cast<SimpleParticle*>(
				embers->AddParticle(sizeof(SimpleParticle), embers->GetPMaterial("effects/muzzleflash1"), origin));
			// Leaves the whole function, so a refused ember also means no sparks.
			if (!p)
				return;
			p->m_flLifetime = 0.0f;
			p->m_flDieTime = Helper_RandomFloat(0.2f, 0.4f);
			// Offsets of up to 0.05 per axis on a unit forward turn the direction by about five
			// degrees at most.
			const Vector dir = Normalised(forward + JitterVector(0.05f));
			p->m_vecVelocity = dir * Helper_RandomFloat(64.0f, 256.0f);
			p->m_uchColor[0] = 255;
			p->m_uchColor[1] = 128;
			p->m_uchColor[2] = 64;
			p->m_uchStartAlpha = 255;
			p->m_uchEndAlpha = 0;
			p->m_uchStartSize = 1;
			p->m_uchEndSize = 0;
			p->m_flRoll = 0.0f;
			p->m_flRollDelta = 0.0f;
			p->m_iFlags = 0;
		}
	}

	CSmartPtr<CTrailParticles> sparks = CTrailParticles::Create("MuzzleFlash_Shotgun_NPC");
	sparks->SetSortOrigin(origin);
	sparks->SetFlag(TRAILFLAG_FADE_OUT);
	sparks->SetGravity(0.0f);
	const Vector unitForward = Normalised(forward);
	PMaterialHandle material = sparks->GetPMaterial("effects/muzzleflash1");
	const int count = Helper_RandomInt(4, 8);
	for (int i = 0; i < count; ++i)
	{
		TrailParticle* p = sparks->AddTrailParticle(material, origin);
		if (!p)
			return;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = Helper_RandomFloat(0.1f, 0.2f);
		const Vector d = Normalised(forward + JitterVector(0.05f));
		// Sparks that stray from the barrel's line are slower: with a dot product of 0.998 the
		// factor is 1 - 20 * 0.002 = 0.96, so 500 becomes 480. The steep weight of 20 fits only
		// the small jitter used here; a wide angle would turn the factor negative.
		const float speed =
			Helper_RandomFloat(256.0f, 1024.0f) * (1.0f - 20.0f * (1.0f - std::fabs(DotProduct(unitForward, d))));
		p->m_vecVelocity = d * speed;
		p->m_Color[0] = 255;
		p->m_Color[1] = 242;
		p->m_Color[2] = 191;
		p->m_Color[3] = 255;
		p->m_flStreakTime = 0.05f;
		p->m_flMaxWidth = Helper_RandomFloat(0.25f, 0.5f);
	}
}

// Unlike the other first-person flashes this one uses temporary entities, so it takes places in
// the manager's live list. Eight tinted sprites run along the barrel and a white one sits at the
// origin.
void CTempEnts::MuzzleFlash_SpriteBurst_Player(const Vector& origin, const QAngle& angles)
{
	Vector forward;
	AnglesToForward(angles, forward);
	const float s = Helper_RandomFloat(1.25f, 1.5f);
	const float now = ClientCurTime();
	// The burst's sprites are tinted, the last one at the muzzle white. The tint is drawn before the
	// scale (between scaleLow and scaleHigh, times the factor), the roll last.
	auto setUp =
		[&](C_LocalTempEntity* temp, const Vector& at, bool white, float scaleLow, float scaleHigh, float factor)
	{
		const uint8_t grey = white ? 255 : 164;
		const uint8_t blue = white ? 255 : static_cast<uint8_t>(164 + Helper_RandomInt(0, 64));
		const float scale = Helper_RandomFloat(scaleLow, scaleHigh) * factor;
		temp->m_nRenderMode = 5;
		temp->m_nRenderFX = 0;
		temp->SetRenderColor(grey, grey, blue, 255);
		temp->m_nRenderAmount = 255;
		// Assigned, not added, so flags the entity had before are gone. TEMPENT_PERSIST also
		// exempts it from Update's removal of entities that cannot join the visible set.
		temp->m_nTempFlags = TEMPENT_PERSIST;
		temp->m_flDieTime = now + 0.025f;
		temp->m_flFrame = 0.0f;
		temp->m_flFrameMax = 0.0f;
		temp->SetLocalOrigin(at);
		temp->m_vecVelocity = Vector(0, 0, 0);
		temp->m_flSpriteScale = scale;
		temp->SetLocalAngles(QAngle(0, 0, static_cast<float>(Helper_RandomInt(0, 360))));
		temp->AddToLeafSystem();
	};
	// At s = 1.25 the sprites stand 10 to 80 units out. The first, with n = 11, gets a scale of 6
	// to 8 times 11 / 9 * 1.25 / 32, about 0.29 to 0.38.
	for (int i = 1, n = 11; i <= 8; ++i, --n)
	{
		const Vector at = origin + forward * (static_cast<float>(i) * s * 8.0f);
		// High priority lets these push out older ordinary entities when the list is full. Sprite
		// handles come from LevelInit; a null one makes the allocation fail and ends the flash.
		C_LocalTempEntity* temp = AllocHighPriorityTempEnt(at, m_hAR2MuzzleSprites[Helper_RandomInt(0, 3)]);
		if (!temp)
			return;
		setUp(temp, at, false, 6.0f, 8.0f, static_cast<float>(n) / 9.0f * s / 32.0f);
	}
	// Ordinary priority: with a full list this one is simply not made, and the tinted sprites
	// remain.
	C_LocalTempEntity* temp = AllocTempEnt(origin, m_hMuzzleSprites[0]);
	if (!temp)
		return;
	setUp(temp, origin, true, 0.05f, 0.1f, 1.0f);
}
