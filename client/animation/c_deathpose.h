#pragma once
// The bone arrays of a new ragdoll made from an animated body.
#include "brodel1/math/vector.h"

class C_BaseAnimating;
struct Matrix3x4;

// Without a death pose (-1) the current pose at the time; with one, that sequence at cycle
// deathFrame / 6, moved on along the body's last movement. At most 128 bones are written.
void SetupDeathPoseBones(C_BaseAnimating* entity, Matrix3x4* bones, float currentTime, int deathPose, int deathFrame);
