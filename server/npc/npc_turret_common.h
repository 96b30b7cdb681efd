#pragma once
// What the fixed defences (ceiling and floor turrets, the security camera) share:
// one aiming step that moves the gun's pose parameters toward a goal, the hull
// that grows as they open, their glow looks and the puff of a dying one.
#include "brodel1/math/vector.h"

class CBaseAnimating;
class CBaseEntity;
class CSprite;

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
