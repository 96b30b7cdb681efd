/*
 * Gates the temporary entities raised on the client: each method puts the recipient filter to
 * IsTempEntSuppressed and, unless the event is dropped, calls the free function that performs that
 * kind of effect. The methods store nothing and return nothing, so a caller cannot tell a dropped
 * event from a shown one. Arguments go on in the order they came with no range or null check,
 * which leaves indices, counts and pointers to the caller and the kind's function. DispatchEffect
 * differs: it runs an effect by name and leaves the delay and the point behind.
 */
#include "client/effects/c_tempentssystem.h"

#include "client/effects/c_te_kinds.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_dust.h"
#include "platform/engine/irecipientfilter.h"

namespace
{
C_TempEntsSystem g_TempEntsSystem;
} // namespace

// The address of a static object is a constant, so this pointer is already set before the
// constructors of other globals run and can be read from them.
C_TempEntsSystem* g_pTempEntsSystem = &g_TempEntsSystem;

// The position and direction are passed as pointers and are not looked at here, so a null one
// would reach the kind's function unchanged.
void C_TempEntsSystem::ArmorRicochet(IRecipientFilter& filter, float delay, const Vector* pos, const Vector* dir)
{
	if (!IsTempEntSuppressed(filter))
		TempEntArmorRicochet(filter, delay, pos, dir);
}

// Each end is given twice, as an entity index and as a point, and both forms go on; nothing here
// chooses between them.
void C_TempEntsSystem::BeamEntPoint(IRecipientFilter& filter, float delay, int startEntity, const Vector* start, int endEntity, const Vector* end, int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	if (!IsTempEntSuppressed(filter))
		TempEntBeamEntPoint(filter, delay, startEntity, start, endEntity, end, modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g, b, a, speed);
}

// Takes the same parameter types as BeamLaser, so a call to the wrong one of the two still
// compiles; only the function named in the body separates them.
void C_TempEntsSystem::BeamEnts(IRecipientFilter& filter, float delay, int startEntity, int endEntity, int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	if (!IsTempEntSuppressed(filter))
		TempEntBeamEnts(filter, delay, startEntity, endEntity, modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g, b, a, speed);
}

// Fade length and the four colour channels are floats here, where the beams between points or
// entities take ints, so a fractional value such as 0.5 gets this far without being cut to 0.
void C_TempEntsSystem::BeamFollow(IRecipientFilter& filter, float delay, int entity, int modelIndex, int haloIndex, float life, float width, float endWidth, float fadeLength, float r, float g, float b, float a)
{
	if (!IsTempEntSuppressed(filter))
		TempEntBeamFollow(filter, delay, entity, modelIndex, haloIndex, life, width, endWidth, fadeLength, r, g, b, a);
}

// Both ends are plain points, so unlike BeamEnts no entity index is involved.
void C_TempEntsSystem::BeamPoints(IRecipientFilter& filter, float delay, const Vector* start, const Vector* end, int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	if (!IsTempEntSuppressed(filter))
		TempEntBeamPoints(filter, delay, start, end, modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g, b, a, speed);
}

// The start entity comes before the end entity; both are ints, so swapping them would compile and
// turn the beam's ends around.
void C_TempEntsSystem::BeamLaser(IRecipientFilter& filter, float delay, int startEntity, int endEntity, int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	if (!IsTempEntSuppressed(filter))
		TempEntBeamLaser(filter, delay, startEntity, endEntity, modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g, b, a, speed);
}

// A ring has one spread value in place of the end width and fade length of the straight beams, and
// its flags come last, after the speed.
void C_TempEntsSystem::BeamRing(IRecipientFilter& filter, float delay, int startEntity, int endEntity, int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width, float spread, float amplitude, int r, int g, int b, int a, int speed, int flags)
{
	if (!IsTempEntSuppressed(filter))
		TempEntBeamRing(filter, delay, startEntity, endEntity, modelIndex, haloIndex, startFrame, frameRate, life, width, spread, amplitude, r, g, b, a, speed, flags);
}

// The centre is a reference and so must exist even for a suppressed event, while the straight
// beams take their points as pointers. The start radius comes before the end radius, and both are
// floats that could be swapped unnoticed.
void C_TempEntsSystem::BeamRingPoint(IRecipientFilter& filter, float delay, const Vector& center, float startRadius, float endRadius, int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width, float spread, float amplitude, int r, int g, int b, int a, int speed, int flags)
{
	if (!IsTempEntSuppressed(filter))
		TempEntBeamRingPoint(filter, delay, center, startRadius, endRadius, modelIndex, haloIndex, startFrame, frameRate, life, width, spread, amplitude, r, g, b, a, speed, flags);
}

// The count and the array travel separately and are not compared here, so the caller has to keep
// them in agreement: a count of 4 needs a list of at least 4 points.
void C_TempEntsSystem::BeamSpline(IRecipientFilter& filter, float delay, int points, const Vector* pointList)
{
	if (!IsTempEntSuppressed(filter))
		TempEntBeamSpline(filter, delay, points, pointList);
}

// Shares its parameter types with BloodSprite; the last int is an amount here and a size there.
void C_TempEntsSystem::BloodStream(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction, int r, int g, int b, int a, int amount)
{
	if (!IsTempEntSuppressed(filter))
		TempEntBloodStream(filter, delay, origin, direction, r, g, b, a, amount);
}

void C_TempEntsSystem::BloodSprite(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction, int r, int g, int b, int a, int size)
{
	if (!IsTempEntSuppressed(filter))
		TempEntBloodSprite(filter, delay, origin, direction, r, g, b, a, size);
}

// The model index follows the four spatial arguments, whereas PhysicsProp takes it first. The
// randomization, count and flags are ints on either side of a float time, so their order needs
// care.
void C_TempEntsSystem::BreakModel(IRecipientFilter& filter, float delay, const Vector& origin, const QAngle& angles, const Vector& size, const Vector& velocity, int modelIndex, int randomization, int count, float time, int flags)
{
	if (!IsTempEntSuppressed(filter))
		TempEntBreakModel(filter, delay, origin, angles, size, velocity, modelIndex, randomization, count, time, flags);
}

// The entity index comes before the decal index. PlayerDecal has the same types, but there the
// entity index is the second of the two ints.
void C_TempEntsSystem::BSPDecal(IRecipientFilter& filter, float delay, const Vector* origin, int entityIndex, int decalIndex)
{
	if (!IsTempEntSuppressed(filter))
		TempEntBSPDecal(filter, delay, origin, entityIndex, decalIndex);
}

// The projection is given by angles and a distance rather than by a second point, as Decal has it.
void C_TempEntsSystem::ProjectDecal(IRecipientFilter& filter, float delay, const Vector* origin, const QAngle* angles, float distance, int decalIndex)
{
	if (!IsTempEntSuppressed(filter))
		TempEntProjectDecal(filter, delay, origin, angles, distance, decalIndex);
}

// The float after the box is a height here and a water level in BubbleTrail. The two methods
// otherwise take the same types, so the compiler cannot catch one used for the other.
void C_TempEntsSystem::Bubbles(IRecipientFilter& filter, float delay, const Vector* mins, const Vector* maxs, float height, int modelIndex, int count, float speed)
{
	if (!IsTempEntSuppressed(filter))
		TempEntBubbles(filter, delay, mins, maxs, height, modelIndex, count, speed);
}

void C_TempEntsSystem::BubbleTrail(IRecipientFilter& filter, float delay, const Vector* mins, const Vector* maxs, float waterZ, int modelIndex, int count, float speed)
{
	if (!IsTempEntSuppressed(filter))
		TempEntBubbleTrail(filter, delay, mins, maxs, waterZ, modelIndex, count, speed);
}

// Three ints stand in a row: entity, hitbox, decal. An exchange of two of them would go unnoticed
// by the compiler.
void C_TempEntsSystem::Decal(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* start, int entityIndex, int hitbox, int decalIndex)
{
	if (!IsTempEntSuppressed(filter))
		TempEntDecal(filter, delay, origin, start, entityIndex, hitbox, decalIndex);
}

// The fourth int is the exponent, not an alpha as in the beam and blood calls, so a colour of four
// channels cannot simply be passed through.
void C_TempEntsSystem::DynamicLight(IRecipientFilter& filter, float delay, const Vector* origin, int r, int g, int b, int exponent, float radius, float time, float decay)
{
	if (!IsTempEntSuppressed(filter))
		TempEntDynamicLight(filter, delay, origin, r, g, b, exponent, radius, time, decay);
}

// Scale is a float between two ints, and flags, radius and magnitude follow as three ints in a
// row. The radius is a whole number here, though DynamicLight takes a float.
void C_TempEntsSystem::Explosion(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float scale, int frameRate, int flags, int radius, int magnitude, const Vector* normal, unsigned char materialType)
{
	if (!IsTempEntSuppressed(filter))
		TempEntExplosion(filter, delay, origin, modelIndex, scale, frameRate, flags, radius, magnitude, normal, materialType);
}

// The six colour bytes are the front's red, green and blue, then the back's. As unsigned chars
// they hold 0 to 255, so an int of 256 passed by a caller arrives as 0.
void C_TempEntsSystem::ShatterSurface(IRecipientFilter& filter, float delay, const Vector* origin, const QAngle* angles, const Vector* force, const Vector* forcePos, float width, float height, float shardSize, int surfaceType, unsigned char frontR, unsigned char frontG, unsigned char frontB, unsigned char backR, unsigned char backG, unsigned char backB)
{
	if (!IsTempEntSuppressed(filter))
		TempEntShatterSurface(filter, delay, origin, angles, force, forcePos, width, height, shardSize, surfaceType, frontR, frontG, frontB, backR, backG, backB);
}

// Life comes before size, and both are floats. Sprite has no life argument, so its one float is
// the size.
void C_TempEntsSystem::GlowSprite(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float life, float size, int brightness)
{
	if (!IsTempEntSuppressed(filter))
		TempEntGlowSprite(filter, delay, origin, modelIndex, life, size, brightness);
}

void C_TempEntsSystem::FootprintDecal(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction, int entityIndex, int decalIndex, unsigned char materialType)
{
	if (!IsTempEntSuppressed(filter))
		TempEntFootprintDecal(filter, delay, origin, direction, entityIndex, decalIndex, materialType);
}

// Takes the entity itself rather than an index. The pointer is not read here, so a suppressed call
// never touches the entity.
void C_TempEntsSystem::Fizz(IRecipientFilter& filter, float delay, const C_BaseEntity* entity, int modelIndex, int density, int current)
{
	if (!IsTempEntSuppressed(filter))
		TempEntFizz(filter, delay, entity, modelIndex, density, current);
}

void C_TempEntsSystem::KillPlayerAttachments(IRecipientFilter& filter, float delay, int player)
{
	if (!IsTempEntSuppressed(filter))
		TempEntKillPlayerAttachments(filter, delay, player);
}

// The reversed switch is an int, not a bool, and goes on with its value intact.
void C_TempEntsSystem::LargeFunnel(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, int reversed)
{
	if (!IsTempEntSuppressed(filter))
		TempEntLargeFunnel(filter, delay, origin, modelIndex, reversed);
}

void C_TempEntsSystem::MetalSparks(IRecipientFilter& filter, float delay, const Vector* pos, const Vector* dir)
{
	if (!IsTempEntSuppressed(filter))
		TempEntMetalSparks(filter, delay, pos, dir);
}

// The same position and direction as MetalSparks, plus a flag that is passed on rather than acted
// on here.
void C_TempEntsSystem::EnergySplash(IRecipientFilter& filter, float delay, const Vector* pos, const Vector* dir, bool explosive)
{
	if (!IsTempEntSuppressed(filter))
		TempEntEnergySplash(filter, delay, pos, dir, explosive);
}

void C_TempEntsSystem::PlayerDecal(IRecipientFilter& filter, float delay, const Vector* origin, int player, int entityIndex)
{
	if (!IsTempEntSuppressed(filter))
		TempEntPlayerDecal(filter, delay, origin, player, entityIndex);
}

// Its second pointer is an end point, while the same place in MetalSparks and ArmorRicochet holds
// a direction; the types are identical.
void C_TempEntsSystem::ShowLine(IRecipientFilter& filter, float delay, const Vector* start, const Vector* end)
{
	if (!IsTempEntSuppressed(filter))
		TempEntShowLine(filter, delay, start, end);
}

// Has the parameter types of Sprite, but the float is a scale and the last int a frame rate
// instead of a brightness.
void C_TempEntsSystem::Smoke(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float scale, int frameRate)
{
	if (!IsTempEntSuppressed(filter))
		TempEntSmoke(filter, delay, origin, modelIndex, scale, frameRate);
}

// Magnitude comes before trail length, the order C_TESparks::PostDataUpdate also uses. That path
// handles an event from the server and has no filter to ask, so the suppression test applies only
// to sparks raised through this system.
void C_TempEntsSystem::Sparks(IRecipientFilter& filter, float delay, const Vector* origin, int magnitude, int trailLength, const Vector* direction)
{
	if (!IsTempEntSuppressed(filter))
		TempEntSparks(filter, delay, origin, magnitude, trailLength, direction);
}

void C_TempEntsSystem::Sprite(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float size, int brightness)
{
	if (!IsTempEntSuppressed(filter))
		TempEntSprite(filter, delay, origin, modelIndex, size, brightness);
}

// Speed is an int and noise a float, so a fractional speed is cut before it gets here.
void C_TempEntsSystem::SpriteSpray(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction, int modelIndex, int speed, float noise, int count)
{
	if (!IsTempEntSuppressed(filter))
		TempEntSpriteSpray(filter, delay, origin, direction, modelIndex, speed, noise, count);
}

// No entity index is taken, unlike BSPDecal and Decal.
void C_TempEntsSystem::WorldDecal(IRecipientFilter& filter, float delay, const Vector* origin, int decalIndex)
{
	if (!IsTempEntSuppressed(filter))
		TempEntWorldDecal(filter, delay, origin, decalIndex);
}

void C_TempEntsSystem::MuzzleFlash(IRecipientFilter& filter, float delay, const Vector& origin, const QAngle& angles, float scale, int type)
{
	if (!IsTempEntSuppressed(filter))
		TempEntMuzzleFlash(filter, delay, origin, angles, scale, type);
}

// Size comes before speed and both are floats, so a swapped pair compiles.
void C_TempEntsSystem::Dust(IRecipientFilter& filter, float delay, const Vector& pos, const Vector& dir, float size, float speed)
{
	if (!IsTempEntSuppressed(filter))
		TempEntDust(filter, delay, pos, dir, size, speed);
}

void C_TempEntsSystem::GaussExplosion(IRecipientFilter& filter, float delay, const Vector& origin, const Vector& direction, int type)
{
	if (!IsTempEntSuppressed(filter))
		TempEntGaussExplosion(filter, delay, origin, direction, type);
}

// The delay and the point are unnamed because neither is used: the effect runs during this call,
// and a place set only in the point argument is lost. The filter decides just whether to run it
// and is not passed on.
void C_TempEntsSystem::DispatchEffect(IRecipientFilter& filter, float, const Vector&, const char* name, const CEffectData& data)
{
	if (!IsTempEntSuppressed(filter))
		DispatchEffectToCallback(name, data);
}

// The model index precedes the place, and the velocity comes after the angles.
void C_TempEntsSystem::PhysicsProp(IRecipientFilter& filter, float delay, int modelIndex, const Vector& origin, const QAngle& angles, const Vector& velocity, int flags)
{
	if (!IsTempEntSuppressed(filter))
		TempEntPhysicsProp(filter, delay, modelIndex, origin, angles, velocity, flags);
}
