#pragma once
// Weapon fire on the client: muzzle-flash bursts in world space and in an
// attachment's space, the big NPC guns' tracers, the ricochet sound, and the
// attachment lookups the flash and tracer effects share.
#include "brodel1/math/vector.h"

struct Matrix3x4;
class CHandleBase;
class CEffectData;

// Eight sprites stepping out along the angles' forward vector; colour bytes or white.
void FX_MuzzleEffect(const Vector& origin, const QAngle& angles, float scale, int entityIndex,
					 const unsigned char* colour = nullptr, bool oneFrame = false);
// The same burst glued to an entity's attachment; a first-person one lives one frame.
void FX_MuzzleEffect(float scale, const CHandleBase& entity, int attachment, const unsigned char* colour = nullptr,
					 bool firstPerson = false);
void FX_GunshipMuzzleEffect(const Vector& origin, const QAngle& angles, float scale, int entityIndex,
							const unsigned char* colour = nullptr);
void FX_BlueSparkMuzzleEffect(const Vector& origin, const QAngle& angles, float scale, int entityIndex,
							  const unsigned char* colour = nullptr);

// Tracers of 256 units or less draw nothing (and make no whiz).
void FX_GunshipTracer(const Vector& start, const Vector& end, int velocity, bool whiz);
void FX_StriderTracer(const Vector& start, const Vector& end, int velocity, bool whiz);
void FX_GaussTracer(const Vector& start, const Vector& end, int velocity);
// A bullet's streak from start to end; with whiz the near-miss sound, also for short ones.
void FX_Tracer(const Vector& start, const Vector& end, int velocity, bool whiz);
// The local player's own tracer: a short still line somewhere along the shot.
void FX_PlayerTracer(const Vector& start, const Vector& end);

void FX_RicochetSound(const Vector& position);

// An entity's attachment (numbered from 1). Index -1 or attachment < 1 zero the outputs and
// answer false; an index without an entity answers false and leaves them alone; otherwise the
// attachment lookup's answer, the entity's own place for an attachment it lacks, and true.
bool FX_GetAttachmentOriginAndAngles(int entityIndex, int attachment, Vector* origin, QAngle* angles);
// The attachment as a transform, or the identity and false.
bool FX_GetAttachmentMatrix(int entityIndex, int attachment, Matrix3x4& matrix);
// The attachment as a transform when the entity has it (false, and the identity, when the
// entity or the attachment is missing).
bool FX_AttachmentTransform(int entityIndex, int attachment, Matrix3x4& matrix);

// Where a dispatched tracer starts: the record's start, or with flag 2 the entity's
// attachment (the view model's for the local player's weapon).
Vector GetTracerOrigin(const CEffectData& data);
