// Close captions of played sounds: the "CloseCaption" message with the CRC of
// the sound's lower-case name, and the names behind the CRCs for finding
// missing caption tokens.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "brodel1/checksum/checksum_crc.h"
#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/soundscripts.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/sound/soundemittersystem.h"

namespace
{
ConVar scene_maxcaptionradius("scene_maxcaptionradius", "1200", 0,
							  "Only show closed captions if recipient is within this many units of speaking actor "
							  "(0==disabled).");

struct CaptionToken
{
	std::string name; // lower case, the first name given this CRC
	// Set once the name has been printed, so repeated lookups of one CRC stay quiet.
	bool reported = false;
};

std::map<uint32_t, CaptionToken>& CaptionTokens()
{
	static std::map<uint32_t, CaptionToken> tokens;
	return tokens;
}

void CC_LookupCaptionCrc()
{
	if (!engine || engine->Cmd_Argc() != 2)
		return;
	// The CRC travels as a signed long, so a negative argument maps back to the same bits: -1
	// becomes 4294967295.
	uint32_t crc = static_cast<uint32_t>(atoi(engine->Cmd_Argv(1)));
	auto found = CaptionTokens().find(crc);
	if (found == CaptionTokens().end() || found->second.reported)
		return;
	found->second.reported = true;
	Msg("Missing Close Caption Token %s\n", found->second.name.c_str());
}
ConCommand cc_lookup_crc("cc_lookup_crc", CC_LookupCaptionCrc, "For tracking down missing CC token strings\n", 0);
} // namespace

// One origin within the radius is enough to keep the caption, and a sound without known origins is
// never out of range. Squared lengths are compared: at radius 1200 the limit is 1440000, so an
// origin 1000 units away (1000000) is in range.
bool IsCaptionOutOfRange(const char*, const Vector& listener, const CUtlVector<Vector>& origins)
{
	float radius = scene_maxcaptionradius.GetFloat();
	if (radius <= 0.0f || origins.Count() == 0)
		return false;
	for (int i = 0; i < origins.Count(); ++i)
	{
		if ((origins[i] - listener).LengthSqr() <= radius * radius)
			return false;
	}
	return true;
}

// The CRC covers the lower-cased characters without the terminator, so names differing only in
// case share a token. Only the first 255 characters count, and null is treated as an empty name.
uint32_t RegisterCaptionToken(const char* name)
{
	// Lower-cased and cut to the buffer as before; every played sound comes here, so the
	// token's name is stored only the first time its CRC is seen.
	char lower[256];
	size_t length = 0;
	for (const char* c = name ? name : ""; *c && length < sizeof(lower) - 1; ++c)
		lower[length++] = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
	lower[length] = '\0';
	CrcValue crc;
	Crc32_Begin(&crc);
	Crc32_Update(&crc, lower, static_cast<int>(length));
	Crc32_Finish(&crc);
	auto& tokens = CaptionTokens();
	if (tokens.find(crc) == tokens.end())
		tokens.emplace(crc, CaptionToken{lower, false});
	return crc;
}

void InternalEmitCloseCaption(IRecipientFilter& filter, int entityIndex, bool fromPlayer, const char* name,
							 const CUtlVector<Vector>& origins, float duration, bool warnIfMissing)
{
	(void)entityIndex;
	// Captions are sent in single-player only; with more clients not even the token is registered.
	if (g_engineGlobals && g_engineGlobals->maxClients > 1)
		return;
	// A negative duration asks for the wave's own length, with 2 seconds when no wave or sound
	// engine is found.
	if (duration < 0.0f)
	{
		const char* wave = soundemitterbase ? soundemitterbase->GetWavFileForSound(name, 0) : nullptr;
		duration = wave && wave[0] && enginesound ? enginesound->GetSoundDuration(wave) : 2.0f;
	}

	// Registered before recipients are filtered, so cc_lookup_crc can name the sound even if
	// nobody receives the caption.
	const uint32_t crc = RegisterCaptionToken(name);

	CRecipientFilter wanting;
	// Works on a copy, leaving the caller's filter for the sound itself untouched.
	wanting.CopyFrom(filter);
	RemoveRecipientsNotWantingCaptions(wanting);
	// Runs backwards because removing a recipient shifts the ones after it.
	for (int i = wanting.GetRecipientCount() - 1; i >= 0; --i)
	{
		CBaseEntity* player = UTIL_PlayerByIndex(wanting.GetRecipientIndex(i));
		if (!player)
			continue;
		if (IsCaptionOutOfRange(name, player->GetAbsOrigin(), origins))
			wanting.RemoveRecipient(player);
	}
	if (wanting.GetRecipientCount() == 0)
		return;

	// The duration is sent as one byte in tenths of a second: 3.27 becomes 32, and anything above
	// 25.5 seconds is held at 255.
	int tenths = static_cast<int>(duration * 10.0f);
	if (tenths > 255)
		tenths = 255;
	if (tenths < 0)
		tenths = 0;
	// Bit 0 asks for a missing-caption warning and bit 1 marks a player's sound, so both together
	// give 3.
	int flags = (warnIfMissing ? 1 : 0) | (fromPlayer ? 2 : 0);
	if (!UserMessageBegin(wanting, "CloseCaption"))
		return;
	// The CRC goes as the message's 32-bit long, its bits unchanged.
	WriteLong(static_cast<int>(crc));
	WRITE_BYTE(tenths);
	WRITE_BYTE(flags);
	MessageEnd();
}

void CBaseEntity::EmitCloseCaption(IRecipientFilter& filter, int entityIndex, const char* token,
								   CUtlVector<Vector>& origins, float duration, bool warnIfMissing)
{
	bool fromPlayer = false;
	// Climbs the move parents, so a sound from something attached to a player counts as the
	// player's. An index without an entity counts as not from a player.
	for (CBaseEntity* entity = UTIL_EntityByIndex(entityIndex); entity && !fromPlayer;
		 entity = entity->GetMoveParent())
		fromPlayer = entity->IsPlayer();
	InternalEmitCloseCaption(filter, entityIndex, fromPlayer, token, origins, duration, warnIfMissing);
}
