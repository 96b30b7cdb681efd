// Server utilities: entity set-up helpers, players and clients, vectors and text.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/vmatrix.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/baseanimating.h"
#include "server/effects/effect_dispatch.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "shared/movement/movement_vars.h"
#include "server/player/player.h"

// --- entity set-up -----------------------------------------------------------------------------------

int UTIL_DropToFloor(CBaseEntity* entity, unsigned int mask)
{
	// The old ground is dropped before the sweep, so an entity that gets -1 or 0 back stands on
	// nothing afterwards, though its position is unchanged.
	entity->SetGroundEntity(nullptr);
	TraceResult trace;
	// The sweep reaches 256 units below the origin. An entity resting 300 units above the floor
	// ends with fraction 1 and gets 0, while one that begins inside something solid gets -1.
	UTIL_TraceEntity(entity, entity->GetAbsOrigin(), entity->GetAbsOrigin() - Vector(0, 0, 256), mask, &trace);
	if (trace.startsolid)
		return -1;
	if (trace.fraction == 1.0f)
		return 0;
	entity->SetAbsOrigin(trace.endpos);
	entity->SetGroundEntity(TraceHitEntity(trace));
	return 1;
}

bool UTIL_PointAtEntity(CBaseEntity* entity, CBaseEntity* target)
{
	if (!entity || !target)
		return false;
	Vector direction = target->GetAbsOrigin() - entity->GetAbsOrigin();
	QAngle angles;
	VectorToAngles(direction, angles);
	entity->SetAbsAngles(angles);
	entity->SetLocalAngles(angles);
	return true;
}

void UTIL_PointAtNamedEntity(CBaseEntity* entity, string_t targetName)
{
	CBaseEntity* target = gEntList.FindEntityByName(nullptr, targetName);
	// UTIL_PointAtEntity also fails for a null entity, so the second test keeps the message from
	// reading the name of one. The message therefore means that the target was not found.
	if (!UTIL_PointAtEntity(entity, target) && entity)
		DevMsg("%s (%s) was unable to point at an entity named: %s\n", STRING(entity->GetEntityName()),
			   entity->GetClassname(), STRING(targetName));
}

int UTIL_PrecacheDecal(const char* name, bool preload)
{
	if (!engine || !name)
		return -1;
	// A late precache only draws a warning; the decal is registered all the same.
	if (!CBaseEntity::IsPrecacheAllowed() && !engine->IsDecalPrecached(name))
		Warning("Late precache of %s\n", name);
	return engine->PrecacheDecal(name, preload);
}

// Null gives 0, an index UTIL_EntityByIndex turns back into null.
int UTIL_EntityIndex(const CBaseEntity* entity) { return entity ? entity->entindex() : 0; }

void UTIL_DefaultPooledName(string_t& name, const char* defaultText)
{
	const char* text = STRING(name);
	// A pooled name counts as unset when it is null, empty or the text "0". The null test comes
	// first, so the text is read only for a name that exists.
	if (!name || !text[0] || strcmp(text, "0") == 0)
		name = AllocPooledString(defaultText);
}

// --- players and clients ------------------------------------------------------------------------------

CBasePlayer* UTIL_PlayerByName(const char* name)
{
	if (!name || !name[0])
		return nullptr;
	// Slots run from 1 to maxClients. When two players bear the same name, ignoring case, the
	// lower slot wins.
	for (int i = 1; g_engineGlobals && i <= g_engineGlobals->maxClients; ++i)
	{
		CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i));
		if (player && player->IsConnected() && player->GetPlayerName() && !strcasecmp(player->GetPlayerName(), name))
			return player;
	}
	return nullptr;
}

CBasePlayer* UTIL_GetListenServerHost()
{
	if (engine && engine->IsDedicatedServer())
	{
		Warning("UTIL_GetListenServerHost() called from a dedicated server or single-player game.\n");
		return nullptr;
	}
	// The host of a listen server sits in slot 1. The result is null while that slot holds no
	// player.
	return ToBasePlayer(UTIL_PlayerByIndex(1));
}

bool UTIL_IsCommandIssuedByServerAdmin()
{
	const int issuer = UTIL_GetCommandClientIndex();
	// Index 0 is the only issuer accepted on a dedicated server. Elsewhere index 1 passes too, the
	// slot UTIL_GetListenServerHost takes for the host.
	if (engine && engine->IsDedicatedServer())
		return issuer == 0;
	return issuer < 2;
}

void UTIL_GetPlayerConnectionInfo(int playerIndex, int& ping, int& packetLoss)
{
	// Both results are zeroed first, so a missing player, a bot or a channel without statistics
	// reads as 0 and 0.
	ping = 0;
	packetLoss = 0;
	CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(playerIndex));
	float latency = 0.0f;
	float loss = 0.0f;
	if (!player || !player->IsConnected() || player->IsFakeClient() || !engine ||
		!engine->GetClientChannelStats(playerIndex, &latency, &loss))
		return;
	// What the channel measures holds half a command interval and a tick of the client's own.
	const char* rateText = engine->GetClientConVarValue(playerIndex, "cl_cmdrate");
	// A missing or non-numeric setting becomes 0 and is then raised to 1, which keeps the division
	// below from dividing by zero.
	int commandRate = rateText ? atoi(rateText) : 0;
	if (commandRate <= 0)
		commandRate = 1;
	const float interval = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.0f;
	// With a latency of 0.1 s, a command rate of 50 and a tick of 0.02 s this is 0.1 - (0.01 +
	// 0.02) - 0.01 = 0.06 s, or 60 ms.
	const float milliseconds =
		(latency - (0.5f / static_cast<float>(commandRate) + interval) - interval * 0.5f) * 1000.0f;
	// Converting a NaN or an infinity to int is undefined, hence the finite test. A measured ping
	// lies between 5 and 1000, so 0 is left to mean that nothing was measured.
	ping = std::isfinite(milliseconds) ? static_cast<int>(std::min(1000.0f, std::max(5.0f, milliseconds))) : 5;
	// Loss arrives as a fraction: 0.25 becomes 25 percent.
	packetLoss = std::isfinite(loss) ? static_cast<int>(std::min(100.0f, std::max(0.0f, loss * 100.0f))) : 0;
}

bool UTIL_TeamsMatch(const char* teamA, const char* teamB)
{
	// Without teamplay any two names match, null ones included. With it, a null or empty name
	// matches nothing, not even another empty one.
	if (!g_gameRules || !g_gameRules->TeamplayActive())
		return true;
	return teamA && teamB && teamA[0] && teamB[0] && !strcasecmp(teamA, teamB);
}

float UTIL_GetSimulationInterval()
{
	float interval = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.0f;
	// On alternate ticks each simulation step covers two ticks: 0.015 s becomes 0.03 s.
	return IsSimulatingOnAlternateTicks() ? interval * 2.0f : interval;
}

Vector UTIL_PointInFrontOfPlayer(CBasePlayer* player, float distance)
{
	Vector forward;
	// The direction comes from the eyes but the distance is laid off from the player's origin, so
	// the point's height counts from the origin. The player must not be null.
	player->EyeVectors(&forward);
	return player->GetAbsOrigin() + forward * distance;
}

// --- vectors -------------------------------------------------------------------------------------------

void UTIL_SnapDirectionToAxis(Vector& direction, float epsilon)
{
	// The three components are addressed as an array, which relies on x, y and z lying one after
	// another in Vector.
	float* component = &direction.x;
	for (int i = 0; i < 3; ++i)
	{
		// With an epsilon of 0.01 a component of -0.995 exceeds 0.99 in size, and the direction
		// becomes exactly -1 on that axis and 0 on the others. Without such a component the vector
		// stays as it was.
		if (fabsf(component[i]) > 1.0f - epsilon)
		{
			// The sign must be read before Init clears the component it comes from.
			float sign = component[i] > 0.0f ? 1.0f : -1.0f;
			direction.Init(0, 0, 0);
			(&direction.x)[i] = sign;
			return;
		}
	}
}

Vector UTIL_RandomUpwardVector()
{
	// Separate statements fix the order of the three draws; as constructor arguments they could be
	// evaluated in any order. The vector is not normalised.
	float x = enginerandom->RandomFloat(-1.0f, 1.0f);
	float y = enginerandom->RandomFloat(-1.0f, 1.0f);
	float z = enginerandom->RandomFloat(0.0f, 1.0f);
	return Vector(x, y, z);
}

void UTIL_ClampVectorChange(Vector& value, const Vector& base, const Vector& limits)
{
	for (int i = 0; i < 3; ++i)
	{
		float limit = (&limits.x)[i];
		// The limit applies to value plus base, not to value alone. With value 10, base 3 and
		// limit 5 the sum 13 is cut to 5 and value becomes 2.
		float sum = (&value.x)[i] + (&base.x)[i];
		sum = sum > limit ? limit : (sum < -limit ? -limit : sum);
		(&value.x)[i] = sum - (&base.x)[i];
	}
}

float UTIL_FlatDotToTarget(const Vector& from, const Vector& to, const Vector& facing)
{
	Vector2D flat(to.x - from.x, to.y - from.y);
	float length = sqrtf(flat.LengthSqr());
	// A target straight above or below leaves a zero vector, so the result is 0 instead of a
	// division by zero. Facing is used as given: any vertical part in it lowers the result.
	if (length > 0.0f)
		flat = Vector2D(flat.x / length, flat.y / length);
	return flat.x * facing.x + flat.y * facing.y;
}

Vector UTIL_InverseRotateScaled(const Matrix3x4& matrix, const Vector& vector, float scale)
{
	Vector out;
	MatrixInverseRotateVector(vector * scale, matrix, out);
	return out;
}

void VMatrix::InitFromEntity(CBaseEntity* entity, int attachment)
{
	if (!entity)
	{
		Identity();
		return;
	}
	// Attachment 0 means none. When the entity has no animating part or the lookup fails, control
	// falls through to the entity's own placement.
	if (attachment)
	{
		CBaseAnimating* animating = entity->GetBaseAnimating();
		Vector origin;
		QAngle angles;
		if (animating && animating->GetAttachment(attachment, origin, angles))
		{
			SetupMatrixOrgAngles(origin, angles);
			return;
		}
	}
	SetupMatrixOrgAngles(entity->GetAbsOrigin(), entity->GetAbsAngles());
}

void VMatrix::InitFromEntityLocal(CBaseEntity* entity)
{
	if (!entity || !entity->edict())
	{
		Identity();
		return;
	}
	SetupMatrixOrgAngles(entity->GetLocalOrigin(), entity->GetLocalAngles());
}

void MapEntity_DirectionFromAngles(const QAngle& angles, float yaw, float pitch, Vector& direction)
{
	// The yaw of 0 takes the angles' before the markers -1 and -2 are read, as the utilities give it.
	if (yaw == 0.0f)
		yaw = angles.y;
	if (yaw == -1.0f)
		direction.Init(0, 0, 1);
	else if (yaw == -2.0f)
		direction.Init(0, 0, -1);
	else
		direction = UTIL_YawToVector(yaw);
	if (pitch == 0.0f)
		pitch = angles.x;
	// A positive pitch points up here: 90 degrees gives z = 1 and shrinks x and y to nearly 0.
	float radians = pitch * 0.017453292f;
	direction.z = sinf(radians);
	direction.x *= cosf(radians);
	direction.y *= cosf(radians);
}

void MatrixInitFromEntity(Matrix3x4& matrix, CBaseEntity* entity, int attachment)
{
	if (!entity)
	{
		MatrixSetIdentity(matrix);
		return;
	}
	if (attachment != 0)
		if (CBaseAnimating* animating = entity->GetBaseAnimating())
			if (animating->GetAttachmentMatrix(attachment, matrix))
				return;
	// This also serves when the attachment has no matrix.
	AnglesToMatrixWithPosition(entity->GetAbsAngles(), entity->GetAbsOrigin(), matrix);
}

float UTIL_ConvarFloatRatio(float value)
{
	float gravity = sv_gravity.GetFloat();
	// A gravity of zero or less yields 0, avoiding the division. With a gravity of 800, a value of
	// 400 gives 0.5.
	return gravity > 0.0f ? value / gravity : 0.0f;
}

// --- text ----------------------------------------------------------------------------------------------

const char* UTIL_VarArgs(const char* format, ...)
{
	// One static buffer serves all calls, so a result lasts only until the next call and must be
	// copied to be kept. Text beyond 1023 characters is cut.
	static char s_buffer[1024];
	va_list args;
	va_start(args, format);
	vsnprintf(s_buffer, sizeof(s_buffer), format, args);
	va_end(args);
	return s_buffer;
}

const char* UTIL_ParseDelimited(char* output, int outputSize, const char* text, char separator)
{
	if (outputSize > 0)
		output[0] = '\0';
	// Null ends a walk over the parts. For "ab,cd" the calls give "ab", then "cd" with an empty
	// rest, then null.
	if (!text || !text[0])
		return nullptr;
	const char* end = strchr(text, separator);
	size_t length = end ? static_cast<size_t>(end - text) : strlen(text);
	if (outputSize > 0)
	{
		// One byte is kept for the terminator. A part that is too long is cut in the output, yet
		// the returned pointer still passes all of it.
		size_t copy = length < static_cast<size_t>(outputSize - 1) ? length : static_cast<size_t>(outputSize - 1);
		memcpy(output, text, copy);
		output[copy] = '\0';
	}
	return end ? end + 1 : text + length;
}

void UTIL_StripAfterHash(const char* text, char* output, int outputSize)
{
	// What is kept is the text before the first '#', or the whole text when there is none.
	UTIL_ParseDelimited(output, outputSize, text, '#');
}

unsigned char* UTIL_LoadFileForMe(const char* path, int* length)
{
	if (length)
		*length = 0;
	if (!filesystem || !path)
		return nullptr;
	FileRef file = filesystem->Open(path, "rb");
	if (!file)
		return nullptr;
	unsigned int size = filesystem->Size(file);
	// The length answered is an int, and the buffer needs one byte more.
	unsigned char* buffer = size < 0x7FFFFFFFu ? static_cast<unsigned char*>(malloc(size + 1)) : nullptr;
	// A size too large for an int and a failed allocation both end here, and the file must still
	// be closed.
	if (!buffer)
	{
		Warning("UTIL_LoadFileForMe:  Couldn't allocate buffer of size %u for file %s\n", size, path);
		filesystem->Close(file);
		return nullptr;
	}
	int read = filesystem->Read(buffer, static_cast<int>(size), file);
	filesystem->Close(file);
	// A failed read gives an empty buffer, not null; the caller owns it either way and releases it
	// with UTIL_FreeFile.
	if (read < 0)
		read = 0;
	// The terminator goes after the bytes actually read, which may be fewer than size. The extra
	// byte allocated makes room for it after a full read.
	buffer[read] = '\0';
	if (length)
		*length = read;
	return buffer;
}

char* UTIL_StripChatQuotes(char* text)
{
	if (!text || !text[0])
		return nullptr;
	char* const buffer = text;
	size_t length = strlen(buffer);
	if (buffer[0] == '"')
	{
		// An opening quote costs the last character too, whatever it is. For a lone quote this
		// clears index 0, and text moves on to the old terminator, giving an empty string.
		buffer[--length] = '\0';
		++text;
	}
	// The cut is counted from the start of the buffer, so a text that began with a quote keeps 126
	// characters and others 127.
	if (length > 127)
		buffer[127] = '\0';
	return text;
}

void UTIL_FreeFile(unsigned char* buffer) { free(buffer); }

void UTIL_ParticleEffect(const Vector&, const Vector&, unsigned long, unsigned long)
{
	Msg("UTIL_ParticleEffect:  Disabled\n");
}

void UTIL_Smoke(const Vector& origin, float scale, float frameRate)
{
	g_pEffectsInterface->Smoke(origin, g_sModelIndexSmoke, scale, frameRate);
}
