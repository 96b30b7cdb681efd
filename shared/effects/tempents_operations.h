/*
 * Feeds one shared list of effect operations to whatever macro a class passes in, which turns each
 * entry into a declaration. Each argument list keeps its own parentheses, so its commas do not
 * split it into several macro arguments and it can be pasted straight after the function name.
 * Default arguments are part of the list; C++ picks a virtual call's defaults by the static type,
 * so interface and system agree on them because both expand the same text. Notes between entries
 * must be block comments, since a line comment would swallow the lines joined on by the
 * backslashes.
 */
#pragma once
// The temporary-entity operations, listed once: the interface declares each as
// pure, and each library's system declares its own body for each, so a new kind
// or a changed argument is written in one place. Each operation takes a
// recipient filter and a delay first, then the event's own fields.
//
// QV_TEMPENT_OPERATIONS(OP) calls OP(Name, (arguments)) for every operation.
#define QV_TEMPENT_OPERATIONS(OP)                                                                                    \
	OP(ArmorRicochet, (IRecipientFilter & filter, float delay, const Vector* pos, const Vector* dir))                 \
	OP(BeamEntPoint, (IRecipientFilter & filter, float delay, int startEntity, const Vector* start, int endEntity,    \
					  const Vector* end, int modelIndex, int haloIndex, int startFrame, int frameRate, float life,    \
					  float width, float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a,       \
					  int speed))                                                                                     \
	OP(BeamEnts, (IRecipientFilter & filter, float delay, int startEntity, int endEntity, int modelIndex,             \
				  int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,              \
				  int fadeLength, float amplitude, int r, int g, int b, int a, int speed))                            \
	OP(BeamFollow, (IRecipientFilter & filter, float delay, int entity, int modelIndex, int haloIndex, float life,    \
					float width, float endWidth, float fadeLength, float r, float g, float b, float a))               \
	OP(BeamPoints, (IRecipientFilter & filter, float delay, const Vector* start, const Vector* end, int modelIndex,   \
					int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,            \
					int fadeLength, float amplitude, int r, int g, int b, int a, int speed))                          \
	OP(BeamLaser, (IRecipientFilter & filter, float delay, int startEntity, int endEntity, int modelIndex,            \
				   int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,             \
				   int fadeLength, float amplitude, int r, int g, int b, int a, int speed))                           \
	OP(BeamRing, (IRecipientFilter & filter, float delay, int startEntity, int endEntity, int modelIndex,             \
				  int haloIndex, int startFrame, int frameRate, float life, float width, float spread,                \
				  float amplitude, int r, int g, int b, int a, int speed, int flags = 0))                             \
	OP(BeamRingPoint, (IRecipientFilter & filter, float delay, const Vector& center, float startRadius,              \
					   float endRadius, int modelIndex, int haloIndex, int startFrame, int frameRate, float life,     \
					   float width, float spread, float amplitude, int r, int g, int b, int a, int speed,             \
					   int flags = 0))                                                                                \
	/* At most 16 points travel: a larger count sends the first 16, a negative one none. */                          \
	OP(BeamSpline, (IRecipientFilter & filter, float delay, int points, const Vector* pointList))                     \
	OP(BloodStream, (IRecipientFilter & filter, float delay, const Vector* origin, const Vector* direction, int r,    \
					 int g, int b, int a, int amount))                                                                \
	OP(BloodSprite, (IRecipientFilter & filter, float delay, const Vector* origin, const Vector* direction, int r,    \
					 int g, int b, int a, int size))                                                                  \
	OP(BreakModel, (IRecipientFilter & filter, float delay, const Vector& origin, const QAngle& angles,               \
					const Vector& size, const Vector& velocity, int modelIndex, int randomization, int count,         \
					float time, int flags))                                                                           \
	OP(BSPDecal, (IRecipientFilter & filter, float delay, const Vector* origin, int entityIndex, int decalIndex))     \
	OP(ProjectDecal, (IRecipientFilter & filter, float delay, const Vector* origin, const QAngle* angles,             \
					  float distance, int decalIndex))                                                                \
	OP(Bubbles, (IRecipientFilter & filter, float delay, const Vector* mins, const Vector* maxs, float height,        \
				 int modelIndex, int count, float speed))                                                             \
	/* A count above 254 travels as 255. */                                                                           \
	OP(BubbleTrail, (IRecipientFilter & filter, float delay, const Vector* mins, const Vector* maxs, float waterZ,    \
					 int modelIndex, int count, float speed))                                                         \
	OP(Decal, (IRecipientFilter & filter, float delay, const Vector* origin, const Vector* start, int entityIndex,    \
			   int hitbox, int decalIndex))                                                                           \
	OP(DynamicLight, (IRecipientFilter & filter, float delay, const Vector* origin, int r, int g, int b,              \
					  int exponent, float radius, float time, float decay))                                           \
	/* Without a normal the client faces the explosion up. */                                                        \
	OP(Explosion, (IRecipientFilter & filter, float delay, const Vector* origin, int modelIndex, float scale,         \
				   int frameRate, int flags, int radius, int magnitude, const Vector* normal = nullptr,               \
				   unsigned char materialType = 'C'))                                                                 \
	OP(ShatterSurface, (IRecipientFilter & filter, float delay, const Vector* origin, const QAngle* angles,           \
						const Vector* force, const Vector* forcePos, float width, float height, float shardSize,      \
						int surfaceType, unsigned char frontR, unsigned char frontG, unsigned char frontB,            \
						unsigned char backR, unsigned char backG, unsigned char backB))                               \
	OP(GlowSprite, (IRecipientFilter & filter, float delay, const Vector* origin, int modelIndex, float life,         \
					float size, int brightness))                                                                      \
	OP(FootprintDecal, (IRecipientFilter & filter, float delay, const Vector* origin, const Vector* direction,        \
						int entityIndex, int decalIndex, unsigned char materialType))                                 \
	OP(Fizz, (IRecipientFilter & filter, float delay, const CPredictionHost* entity, int modelIndex, int density,     \
			  int current))                                                                                           \
	OP(KillPlayerAttachments, (IRecipientFilter & filter, float delay, int player))                                   \
	OP(LargeFunnel, (IRecipientFilter & filter, float delay, const Vector* origin, int modelIndex, int reversed))     \
	OP(MetalSparks, (IRecipientFilter & filter, float delay, const Vector* pos, const Vector* dir))                   \
	OP(EnergySplash, (IRecipientFilter & filter, float delay, const Vector* pos, const Vector* dir, bool explosive))  \
	OP(PlayerDecal, (IRecipientFilter & filter, float delay, const Vector* origin, int player, int entityIndex))      \
	OP(ShowLine, (IRecipientFilter & filter, float delay, const Vector* start, const Vector* end))                    \
	OP(Smoke, (IRecipientFilter & filter, float delay, const Vector* origin, int modelIndex, float scale,             \
			   int frameRate))                                                                                        \
	/* A null direction travels as (0, 0, 0). */                                                                      \
	OP(Sparks, (IRecipientFilter & filter, float delay, const Vector* origin, int magnitude, int trailLength,         \
				const Vector* direction))                                                                             \
	OP(Sprite, (IRecipientFilter & filter, float delay, const Vector* origin, int modelIndex, float size,             \
				int brightness))                                                                                      \
	OP(SpriteSpray, (IRecipientFilter & filter, float delay, const Vector* origin, const Vector* direction,           \
					 int modelIndex, int speed, float noise, int count))                                              \
	OP(WorldDecal, (IRecipientFilter & filter, float delay, const Vector* origin, int decalIndex))                    \
	OP(MuzzleFlash, (IRecipientFilter & filter, float delay, const Vector& origin, const QAngle& angles, float scale, \
					 int type))                                                                                       \
	OP(Dust, (IRecipientFilter & filter, float delay, const Vector& pos, const Vector& dir, float size, float speed)) \
	OP(GaussExplosion, (IRecipientFilter & filter, float delay, const Vector& origin, const Vector& direction,        \
						int type))                                                                                    \
	/* Never delayed, whatever delay is given; the origin is the record's. */                                         \
	OP(DispatchEffect, (IRecipientFilter & filter, float delay, const Vector& origin, const char* name,               \
						const CEffectData& data))                                                                     \
	OP(PhysicsProp, (IRecipientFilter & filter, float delay, int modelIndex, const Vector& origin,                    \
					 const QAngle& angles, const Vector& velocity, int flags))

// A library's system declares its body for every operation with this, inside its class.
#define QV_TEMPENT_DECLARE_OVERRIDE(name, arguments) void name arguments override;
// Expands to the complete set of declarations, for example void ShowLine(IRecipientFilter &
// filter, float delay, const Vector* start, const Vector* end) override; for the ShowLine entry.
// The semicolon comes from the per-entry macro, so the use inside the class needs none. Because of
// override, the compiler rejects an entry whose base class has no virtual function with the same
// arguments. An entry added to the list is therefore declared in every class that uses this macro,
// and each of those classes then needs a definition for it. The per-entry macro must still be
// defined where this one is used, because it is expanded there and not here.
#define QV_TEMPENT_SYSTEM_OVERRIDES QV_TEMPENT_OPERATIONS(QV_TEMPENT_DECLARE_OVERRIDE)
