/*
 * Builds the user messages for HUD text, chat, hints, shakes and fades, and picks who gets them.
 * Each public function prepares a recipient filter, then a writer begins the message, writes its
 * fields in a fixed order and ends it. The order and width of the fields are the format the client
 * reads, so a change here needs the same change there. Shakes and fades for everyone visit the
 * players one by one, which lets a shake differ in strength for each.
 */
#include "server/entry/util_messages.h"

#include <cmath>

#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entity/hierarchy.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace
{
void WriteHudMessage(IRecipientFilter& filter, const HudTextParams& params, const char* text)
{
	UserMessageBegin(filter, "HudMsg");
	// The channel is an int but travels as one byte, so only its low eight bits are sent: 256
	// arrives as 0.
	WRITE_BYTE(params.channel & 0xFF);
	WriteFloat(params.x);
	WriteFloat(params.y);
	WRITE_BYTE(params.r1);
	WRITE_BYTE(params.g1);
	WRITE_BYTE(params.b1);
	WRITE_BYTE(params.a1);
	WRITE_BYTE(params.r2);
	WRITE_BYTE(params.g2);
	WRITE_BYTE(params.b2);
	WRITE_BYTE(params.a2);
	WRITE_BYTE(params.effect);
	WriteFloat(params.fadeinTime);
	WriteFloat(params.fadeoutTime);
	WriteFloat(params.holdTime);
	WriteFloat(params.fxTime);
	WriteString(text ? text : "");
	MessageEnd();
}

void WriteHudText(IRecipientFilter& filter, const char* text)
{
	UserMessageBegin(filter, "HudText");
	WriteString(text ? text : "");
	MessageEnd();
}

// One player, or every player for none; reliable either way.
void AddPlayerOrAll(CRecipientFilter& filter, CBasePlayer* player)
{
	if (player)
		filter.AddRecipient(player);
	else
		filter.AddAllPlayers();
	filter.MakeReliable();
}

// Calls fn for each slot that holds a player, in index order; empty slots are skipped, and without
// engine globals nothing is called.
template <class Fn> void ForEachPlayer(Fn fn)
{
	for (int i = 1; g_engineGlobals && i <= g_engineGlobals->maxClients; ++i)
		if (CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i)))
			fn(player);
}
} // namespace

void UTIL_HudMessage(CBasePlayer* player, const HudTextParams& params, const char* text)
{
	CRecipientFilter filter;
	AddPlayerOrAll(filter, player);
	WriteHudMessage(filter, params, text);
}

void UTIL_HudMessageAll(const HudTextParams& params, const char* text)
{
	// Unlike UTIL_HudMessage with no player, this filter is not made reliable.
	CBroadcastRecipientFilter filter;
	WriteHudMessage(filter, params, text);
}

void UTIL_HudText(const char* text, CBasePlayer* player)
{
	CRecipientFilter filter;
	AddPlayerOrAll(filter, player);
	WriteHudText(filter, text);
}

void UTIL_HudTextAll(const char* text)
{
	CReliableBroadcastRecipientFilter filter;
	WriteHudText(filter, text);
}

void UTIL_SayTextFilter(IRecipientFilter& filter, const char* text, CBasePlayer* player, bool chat)
{
	UserMessageBegin(filter, "SayText");
	// Index 0 stands for a line without a speaker.
	WRITE_BYTE(player ? player->entindex() : 0);
	WriteString(text ? text : "");
	WRITE_BYTE(chat ? 1 : 0);
	MessageEnd();
}

void UTIL_SayText(const char* text, CBasePlayer* player)
{
	// The player is both the recipient and the speaker named in the message. One without a network
	// client behind him gets nothing.
	if (!player || !player->IsNetClient())
		return;
	CSingleUserRecipientFilter filter(player);
	filter.MakeReliable();
	UTIL_SayTextFilter(filter, text, player, false);
}

void UTIL_SayTextAll(const char* text, CBasePlayer* player, bool chat)
{
	CReliableBroadcastRecipientFilter filter;
	UTIL_SayTextFilter(filter, text, player, chat);
}

void UTIL_HintText(CBasePlayer* player, const char* text)
{
	if (!player)
		return;
	CSingleUserRecipientFilter filter(player);
	filter.MakeReliable();
	UserMessageBegin(filter, "HintText");
	WRITE_BYTE(1);
	WriteString(text ? text : "");
	MessageEnd();
}

// --- shakes -----------------------------------------------------------------------------------------

void UTIL_ScreenShakeOne(CBasePlayer* player, float amplitude, float frequency, float duration, int command)
{
	if (!player)
		return;
	// A stop must go out whatever amplitude was given, so it is exempt from the check that drops
	// shakes without strength.
	if (command == SHAKE_STOP)
		amplitude = 0.0f;
	else if (amplitude <= 0.0f)
		return;
	CSingleUserRecipientFilter filter(player);
	filter.MakeReliable();
	UserMessageBegin(filter, "Shake");
	WRITE_BYTE(command);
	WriteFloat(amplitude);
	WriteFloat(frequency);
	WriteFloat(duration);
	MessageEnd();
}

float ComputeShakeAmplitude(const Vector& centre, const Vector& point, float amplitude, float radius)
{
	if (radius <= 0.0f)
		return amplitude;
	float distance = (centre - point).Length();
	// With amplitude 16 and radius 500, a point 125 away gets (1 - 0.25) * 16 = 12. Exactly at the
	// radius the result is 0; -1 marks a point outside, so callers can tell the two apart.
	return distance <= radius ? (1.0f - distance / radius) * amplitude : -1.0f;
}

void UTIL_ScreenShake(const Vector& centre, float amplitude, float frequency, float duration, float radius,
					  int command, bool airShake)
{
	if (amplitude > MAX_SHAKE_AMPLITUDE)
		amplitude = MAX_SHAKE_AMPLITUDE;
	ForEachPlayer(
		[&](CBasePlayer* player)
		{
			// Only a plain start skips players off the ground; the other commands reach them, so a
			// shake that began on the ground can still be stopped or changed after a jump.
			if (!airShake && command == SHAKE_START && !(player->GetFlags() & FL_ONGROUND))
				return;
			// The range test applies to every command: a stop with a radius doesn't reach players
			// who have left it.
			float local = ComputeShakeAmplitude(centre, player->WorldSpaceCenter(), amplitude, radius);
			if (local < 0.0f)
				return;
			UTIL_ScreenShakeOne(player, local, frequency, duration, command);
		});
}

void UTIL_ScreenShakeObject(CBaseEntity* entity, const Vector& centre, float amplitude, float frequency,
							float duration, float radius, int command, bool airShake)
{
	CBaseEntity* root = GetRootMoveParent(entity);
	ForEachPlayer(
		[&](CBasePlayer* player)
		{
			CBaseEntity* ground = player->GetGroundEntity();
			// Riding means sharing the entity's topmost parent, either through the player's own
			// hierarchy or through the ground he stands on. Riders skip both the air check and the
			// distance falloff.
			bool riding = GetRootMoveParent(player) == root ||
						  ((player->GetFlags() & FL_ONGROUND) && ground && GetRootMoveParent(ground) == root);
			float local = amplitude;
			if (!riding)
			{
				if (!airShake && !(player->GetFlags() & FL_ONGROUND))
					return;
				local = ComputeShakeAmplitude(centre, player->WorldSpaceCenter(), amplitude, radius);
				if (local < 0.0f)
					return;
			}
			UTIL_ScreenShakeOne(player, local, frequency, duration, command);
		});
}

// --- fades ------------------------------------------------------------------------------------------

uint16_t FadeTimeToFixed(float seconds)
{
	// 1.5 seconds become 768, and the largest value, 65535, is just under 128 seconds.
	float fixed = seconds * 512.0f;
	// Written as a negated test so that NaN also gives 0, along with zero and negative times;
	// converting NaN to an integer would be undefined.
	if (!(fixed > 0.0f))
		return 0;
	return fixed >= 65535.0f ? 65535 : static_cast<uint16_t>(fixed);
}

namespace
{
void SendFade(CBaseEntity* player, const ScreenFadeRecord& fade)
{
	// The parameter is a plain entity, so this check also keeps the message from anything that
	// isn't a network client.
	if (!player || !player->IsNetClient())
		return;
	CSingleUserRecipientFilter filter(player);
	filter.MakeReliable();
	UserMessageBegin(filter, "Fade");
	// The times are unsigned: a signed write would cut a fade over 64 s in half.
	WRITE_WORD(fade.duration);
	WRITE_WORD(fade.holdTime);
	WRITE_SHORT(fade.fadeFlags);
	WRITE_BYTE(fade.r);
	WRITE_BYTE(fade.g);
	WRITE_BYTE(fade.b);
	WRITE_BYTE(fade.a);
	MessageEnd();
}

ScreenFadeRecord MakeFade(const color32& colour, float fadeTime, float holdTime, int flags)
{
	ScreenFadeRecord fade;
	fade.duration = FadeTimeToFixed(fadeTime);
	fade.holdTime = FadeTimeToFixed(holdTime);
	// The flags travel as a 16-bit short, so higher bits of the argument are lost.
	fade.fadeFlags = static_cast<int16_t>(flags);
	fade.r = colour.r;
	fade.g = colour.g;
	fade.b = colour.b;
	fade.a = colour.a;
	return fade;
}
} // namespace

void UTIL_ScreenFade(CBaseEntity* player, const color32& colour, float fadeTime, float holdTime, int flags)
{
	SendFade(player, MakeFade(colour, fadeTime, holdTime, flags));
}

void UTIL_ScreenFadeAll(const color32& colour, float fadeTime, float holdTime, int flags)
{
	// The record is the same for everyone, so it is converted once and sent to each player
	// separately, which puts them all through the client check in SendFade.
	ScreenFadeRecord fade = MakeFade(colour, fadeTime, holdTime, flags);
	ForEachPlayer([&](CBasePlayer* player) { SendFade(player, fade); });
}
