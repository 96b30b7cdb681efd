#pragma once
// The common user messages a server sends its players: HUD text, chat lines,
// hints, screen shakes and fades.
#include <cstdint>

class CBaseEntity;
class CBasePlayer;
class IRecipientFilter;
struct Vector;

// Where and how long a "HudMsg" text shows.
struct HudTextParams
{
	float x = 0.0f, y = 0.0f; // screen fractions; -1 centres
	int effect = 0;
	uint8_t r1 = 0, g1 = 0, b1 = 0, a1 = 0;
	uint8_t r2 = 0, g2 = 0, b2 = 0, a2 = 0;
	float fadeinTime = 0.0f;
	float fadeoutTime = 0.0f;
	float holdTime = 0.0f;
	float fxTime = 0.0f;
	int channel = 0;
};

void UTIL_HudMessage(CBasePlayer* player, const HudTextParams& params, const char* text);
void UTIL_HudMessageAll(const HudTextParams& params, const char* text);
void UTIL_HudText(const char* text, CBasePlayer* player);
void UTIL_HudTextAll(const char* text);
void UTIL_SayTextFilter(IRecipientFilter& filter, const char* text, CBasePlayer* player, bool chat);
void UTIL_SayText(const char* text, CBasePlayer* player);
void UTIL_SayTextAll(const char* text, CBasePlayer* player = nullptr, bool chat = false);
void UTIL_HintText(CBasePlayer* player, const char* text);

// Shake commands.
enum ShakeCommand_t
{
	SHAKE_START = 0,
	SHAKE_STOP = 1,
	SHAKE_AMPLITUDE = 2,
	SHAKE_FREQUENCY = 3,
	SHAKE_START_RUMBLEONLY = 4,
	SHAKE_START_NORUMBLE = 5,
};
// Amplitudes above this are cut to it.
constexpr float MAX_SHAKE_AMPLITUDE = 16.0f;

void UTIL_ScreenShakeOne(CBasePlayer* player, float amplitude, float frequency, float duration, int command);
// Every player within radius of centre (everyone for radius 0), the amplitude
// falling off with distance; players in the air only when asked.
void UTIL_ScreenShake(const Vector& centre, float amplitude, float frequency, float duration, float radius,
					  int command, bool airShake = false);
// As above, but players riding or standing on the entity's hierarchy get the whole amplitude.
void UTIL_ScreenShakeObject(CBaseEntity* entity, const Vector& centre, float amplitude, float frequency,
							float duration, float radius, int command, bool airShake = false);
// radius 0: the amplitude; within radius it falls off linearly; -1 outside.
float ComputeShakeAmplitude(const Vector& centre, const Vector& point, float amplitude, float radius);

// Fade flags.
enum
{
	FFADE_IN = 0x1,
	FFADE_OUT = 0x2,
	FFADE_MODULATE = 0x4,
	FFADE_STAYOUT = 0x8,
	FFADE_PURGE = 0x10,
};
// The "Fade" message's record: times as seconds x 512 in 16 bits.
struct ScreenFadeRecord
{
	uint16_t duration = 0;
	uint16_t holdTime = 0;
	int16_t fadeFlags = 0;
	uint8_t r = 0, g = 0, b = 0, a = 0;
};
struct color32;
// Seconds in 16-bit fixed point with 9 fraction bits, truncated and clamped.
uint16_t FadeTimeToFixed(float seconds);
void UTIL_ScreenFade(CBaseEntity* player, const color32& colour, float fadeTime, float holdTime, int flags);
void UTIL_ScreenFadeAll(const color32& colour, float fadeTime, float holdTime, int flags);
