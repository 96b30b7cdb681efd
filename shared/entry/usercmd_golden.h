/*
 * Pairs a before and an after command with the exact bits their delta must take, so a codec can be
 * checked in both directions against fixed bytes. The callbacks fill commands the caller supplies,
 * which are expected to start at their defaults. Bits fill each byte from the lowest up, and a
 * command with nothing to send costs 19 flags.
 */
#pragma once
// Golden encodings of user commands, worked out by hand from the bit layout.
// The server's, the client's and the host's tests all check their codec against
// this one table.
#include <cstdint>
#include <vector>

#include "shared/entry/usercmd.h"

struct UserCmdGoldenCase
{
	const char* name;
	void (*makeFrom)(CUserCmd& from);
	void (*makeTo)(CUserCmd& to);
	// Exact length before padding; bytes holds it rounded up, so 19 bits take 3 bytes.
	int bits;
	std::vector<uint8_t> bytes;
};

// Built on the first call and kept until exit, so the returned reference stays valid.
inline const std::vector<UserCmdGoldenCase>& UserCmdGoldenCases()
{
	static const std::vector<UserCmdGoldenCase> cases = {
		{"numbers follow, nothing else changed",
		 [](CUserCmd& f)
		 {
			 f.commandNumber = 10;
			 f.tickCount = 20;
		 },
		 [](CUserCmd& t)
		 {
			 t.commandNumber = 11;
			 t.tickCount = 21;
		 },
		 19,
		 {0x00, 0x00, 0x00}},
		{"roll 180 as the 8-bit value 128",
		 [](CUserCmd&) {},
		 [](CUserCmd& t)
		 {
			 t.commandNumber = 1;
			 t.tickCount = 1;
			 t.viewAngles.z = 180.0f;
		 },
		 27,
		 {0x10, 0x10, 0x00, 0x00}},
		{"forward move -200",
		 [](CUserCmd&) {},
		 [](CUserCmd& t)
		 {
			 t.commandNumber = 1;
			 t.tickCount = 1;
			 // -200 is 0xFF38 in 16 bits; placed after flag bit 5 it gives CE 3F.
			 t.forwardMove = -200.0f;
		 },
		 35,
		 {0x20, 0xCE, 0x3F, 0x00, 0x00}},
		{"weapon 5, subtype unchanged",
		 [](CUserCmd&) {},
		 [](CUserCmd& t)
		 {
			 t.commandNumber = 1;
			 t.tickCount = 1;
			 t.weaponSelect = 5;
		 },
		 31,
		 {0x00, 0x2C, 0x00, 0x00}},
		{"command number that does not follow",
		 [](CUserCmd&) {},
		 [](CUserCmd& t)
		 {
			 // The full number follows its flag: 0x12345678 shifted up one bit, plus 1, is
			 // 0x2468ACF1, low byte first.
			 t.commandNumber = 0x12345678;
			 t.tickCount = 1;
		 },
		 51,
		 {0xF1, 0xAC, 0x68, 0x24, 0x00, 0x00, 0x00}},
		{"aux byte 7 rides its button",
		 [](CUserCmd&) {},
		 [](CUserCmd& t)
		 {
			 t.commandNumber = 1;
			 t.tickCount = 1;
			 t.buttons = BUTTON_ANIM_EVENT;
			 t.auxByte = 7;
		 },
		 59,
		 {0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x1E, 0x00}},
		{"dart throw: strength 1 from (1 0 0)",
		 [](CUserCmd&) {},
		 [](CUserCmd& t)
		 {
			 t.commandNumber = 1;
			 t.tickCount = 1;
			 t.buttons = BUTTON_DART_THROW;
			 t.throwStrength = 1.0f;
			 t.throwOrigin = Vector(1.0f, 0.0f, 0.0f);
		 },
		 103,
		 {0x00, 0x01, 0x00, 0x00, 0x08, 0x40, 0x00, 0x00, 0xC0, 0x9F, 0x09, 0x00, 0x00}},
		{"one mark: entity 5 from 0 to -0.5",
		 [](CUserCmd&) {},
		 [](CUserCmd& t)
		 {
			 t.commandNumber = 1;
			 t.tickCount = 1;
			 GroundContact mark;
			 mark.entityIndex = 5;
			 // -0.5 costs 8 bits: two presence flags, a sign and five fraction bits holding 16/32.
			 mark.maxHeight = -0.5f;
			 t.entityMarks.AddToTail(mark);
		 },
		 56,
		 {0x00, 0x60, 0x00, 0x40, 0x01, 0x30, 0x04}},
	};
	return cases;
}
