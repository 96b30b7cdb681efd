#pragma once
// What the fixed defences (ceiling and floor turrets, the security camera) share:
// one aiming step that moves the gun's pose parameters toward a goal, the hull
// that grows as they open, their glow looks and the puff of a dying one.
#include "brodel1/math/vector.h"

class CAI_BaseNPC;
class CBaseAnimating;
class CBaseEntity;
class CSprite;
class CTakeDamageInfo;
struct BulletFireInfo_t;

// One look of a glow sprite: colour (alpha kept), brightness and scale reached over the time.
struct TurretGlowLook
{
	int r, g, b;
	int brightness;
	float scale;
	float time;
};
void ApplyTurretGlowLook(CSprite* sprite, const TurretGlowLook& look);

// One aiming step: the goal direction taken into the attachment's own frame, each of
// "aim_pitch" and "aim_yaw" moved by 2/3 of at most maxStep degrees toward it. True
// while a step of either axis was larger than 0.1 degree. debug draws both directions.
bool TurretTurnTowardGoal(CBaseAnimating* turret, int attachment, const QAngle& goalAngles, float maxStep,
						  bool debug);

// The box of a hanging turret or camera: 32 wide and deep, reaching depth below its mount.
void TurretSetHullDepth(CBaseEntity* turret, float depth);

// A puff of smoke and a burst of sparks at a random point of the entity's box.
void TurretSmokeAndSparks(CBaseEntity* turret);

// The activity id of a defence's own activity name, registered on first use.
int TurretActivity(const char* name);

// What a blow does to a hanging turret or camera: a tenth of it while the defence is
// inactive, none below its minimum. On the killing blow its health is 0, it takes no
// more damage, counts as an NPC no longer and a harmless explosion marks the place;
// the caller then starts its own death.
enum class DefenceDamage
{
	Ignored,
	Survived,
	Killed,
};
DefenceDamage DefenceTakeDamage(CAI_BaseNPC* defence, const CTakeDamageInfo& info, bool active, int minHealthDmg);

// Where a hanging defence shoots and looks from, relative to its origin: the model's
// eye position, or 64 units below without a model.
Vector DefenceShootOffset(CBaseAnimating* defence);

// The defence's line of sight, through which another hated character in the line
// of fire does not count as blocking: it is as good a target.
bool DefenceFVisible(CAI_BaseNPC* defence, CBaseEntity* entity, int traceMask, CBaseEntity** blocker);

// One shot of a turret's gun from the muzzle: the turret's ammunition to 16384 units,
// every shot with a tracer, its damage the ammunition's own.
BulletFireInfo_t TurretShot(CBaseEntity* turret, const Vector& muzzle, int ammoType);
