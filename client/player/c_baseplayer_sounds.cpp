// The player's footsteps as they are heard, its custom sound, and the per-frame
// step that hears a remote player walk.
#include <cstdio>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/effects/c_recipientfilter.h"
#include "client/entry/c_gamerules.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "client/player/c_baseplayer.h"
#include "client/player/movehelper_client.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/soundscripts.h"
#include "shared/sound/emitsound.h"

// Plays a player's footsteps and custom sound on the client. On each think a remote player is
// traced down to the ground, and the surface found goes to UpdateStepSound, which decides whether
// a step is due and hands it to PlayStepSound. A message of the player's own class whose first
// byte is 1 starts the custom sound, which is copied once from the downloads into sound/temp and
// from then on found there under its checksum name.
extern ConVar sv_footsteps;

namespace
{
ConVar cl_customsounds("cl_customsounds", "0", 0, "Enable customized player sound playback");

constexpr int kChanVoice = 2;
constexpr int kChanBody = 4;
constexpr int kNormalSoundLevel = 75;
constexpr unsigned int kMaskSolidBrushOnly = 0x400B;

// Copies a file within the game's write path; false when it cannot be read or written whole.
bool CopyGameFile(const char* from, const char* to)
{
	FileRef in = filesystem->Open(from, "rb", "MOD");
	if (!in)
		return false;
	const unsigned int size = filesystem->Size(in);
	std::vector<char> data(size);
	const bool read = size == 0 || filesystem->Read(data.data(), static_cast<int>(size), in) == static_cast<int>(size);
	filesystem->Close(in);
	if (!read)
		return false;
	// The folder has to exist before the open below, since opening a file for writing does not
	// create its directories.
	filesystem->CreateDirHierarchy("sound/temp", "MOD");
	FileRef out = filesystem->Open(to, "wb", "MOD");
	if (!out)
		return false;
	const bool written =
		size == 0 || filesystem->Write(data.data(), static_cast<int>(size), out) == static_cast<int>(size);
	filesystem->Close(out);
	return written;
}
} // namespace

void C_BasePlayer::PlayStepSound(const Vector& origin, const surfacedata_t* surface, float volume, bool)
{
	if (engine && engine->GetMaxClients() > 1 && !sv_footsteps.GetInt())
		return;
	if (!surface)
		return;
	// The foot changes before the sound is looked up, so a side without a sound still passes the
	// turn to the other one.
	const uint16_t name = m_Local.m_nStepside ? surface->sounds.stepleft : surface->sounds.stepright;
	m_Local.m_nStepside = m_Local.m_nStepside ? 0 : 1;
	const char* sound = name && g_SurfaceProps ? g_SurfaceProps->GetString(name) : nullptr;
	if (!sound || !sound[0])
		return;
	SoundScriptParameters script;
	// A command predicted again would repeat a step already heard, so only its first run gets past
	// here.
	if (!GetParametersForSound(sound, script, nullptr) || IsRepeatedPrediction())
		return;
	CPASFilter filter(origin);
	EmitSound(filter, entindex(), ScriptSoundAt(script, kChanBody, volume, &origin));
}

void C_BasePlayer::PlayCustomSound()
{
	player_info_t info;
	if (!cl_customsounds.GetInt() || !engine || !engine->QueryPlayerInfo(entindex(), &info) || !info.customFiles[0])
		return;
	// The checksum's four bytes, lowest first, as hexadecimal digits: nothing else can reach the name.
	const uint32_t checksum = info.customFiles[0];
	char hex[9];
	// Checksum 0x12345678 becomes "78563412": eight digits, and the ninth byte of the buffer holds
	// the end of the string.
	std::snprintf(hex, sizeof(hex), "%02x%02x%02x%02x", checksum & 0xFF, (checksum >> 8) & 0xFF,
				  (checksum >> 16) & 0xFF, checksum >> 24);
	char wav[64], download[64], sample[64];
	std::snprintf(wav, sizeof(wav), "sound/temp/%s.wav", hex);
	std::snprintf(download, sizeof(download), "downloads/%s.dat", hex);
	std::snprintf(sample, sizeof(sample), "temp/%s.wav", hex);
	if (!filesystem)
		return;
	// A file already in sound/temp is played without copying. Otherwise the download must exist
	// and be copied whole, or nothing plays.
	if (!filesystem->FileExists(wav, "MOD") &&
		(!filesystem->FileExists(download, "MOD") || !CopyGameFile(download, wav)))
		return;
	if (enginesound)
	{
		CLocalPlayerFilter filter;
		enginesound->EmitSound(filter, entindex(), kChanVoice, sample, 1.0f, kNormalSoundLevel, 0, 100, nullptr,
							   nullptr, nullptr, true, 0.0f, -1);
	}
}

void C_BasePlayer::ReceiveMessage(int classID, CBitBufferReader& message)
{
	// A message addressed to a parent class is passed up unread, so that class finds its bytes
	// from the start.
	if (classID != GetClientClass()->m_ClassID)
	{
		C_BaseCombatCharacter::ReceiveMessage(classID, message);
		return;
	}
	if (message.ReadByte() == 1)
		PlayCustomSound();
}

void C_BasePlayer::ClientThink()
{
	if (!IsLocalPlayer())
	{
		// The local player's steps come from its predicted movement; another player's from the ground under it.
		const Vector origin = GetAbsOrigin();
		TraceResult trace;
		UTIL_TraceHull(origin, origin - Vector(0, 0, 64), GetPlayerMins(), GetPlayerMaxs(), kMaskSolidBrushOnly, this, 0, &trace);
		// A fraction of 1 means the 64 units below are empty. The surface is then null, and
		// UpdateStepSound can still sound a step on a ladder or in water.
		const surfacedata_t* surface =
			trace.fraction < 1.0f && g_SurfaceProps ? g_SurfaceProps->GetSurfaceData(trace.surface.surfaceProps) : nullptr;
		UpdateStepSound(surface, origin, GetAbsVelocity());
	}
	else
	{
		UpdateFlashlight();
	}
	C_BaseCombatCharacter::ClientThink();
}
