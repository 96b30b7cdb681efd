/*
 * Packs a player command into a bit stream as its differences from an earlier command, and unpacks
 * it again. Most fields are preceded by one bit that says whether a value follows; without it the
 * reader keeps the earlier command's value, or for the command number and tick takes the next one
 * up. ReadUsercmd must therefore start from the same earlier command the writer used, and take
 * fields in the same order and widths. A change to one of the two functions needs its match in the
 * other.
 */
#include "shared/entry/usercmd.h"

#include <cmath>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/checksum/checksum_md5.h"

namespace
{
// Writer and reader share these widths: 11 bits carry 0 to 2047, 6 bits 0 to 63.
constexpr int kWeaponSelectBits = 11;
constexpr int kWeaponSubtypeBits = 6;
constexpr int kEntityIndexBits = 11;
// The least a mark can take on the wire: its index and two empty coordinates.
constexpr int kMinMarkBits = kEntityIndexBits + 2 + 2;

// Moves travel as whole signed 16-bit numbers; a push of more than 32767 must
// not come out with the other sign, and NaN is no speed at all.
int SaturatedMove(float move)
{
	// NaN is caught first because it fails both comparisons below and would reach the cast. The
	// limits also come before the cast, as converting a float that int cannot hold is undefined.
	// 400.7 becomes 400, and 40000 becomes 32767.
	if (std::isnan(move))
		return 0;
	if (move >= 32767.0f)
		return 32767;
	if (move <= -32768.0f)
		return -32768;
	return static_cast<int>(move);
}

// A float from the wire that is not a number reads as 0.
float FiniteOr0(float value) { return std::isfinite(value) ? value : 0.0f; }

// A 1 tells the reader that a value follows, a 0 that none does.
void WriteChanged(CBitBufferWriter* buffer, bool changed) { buffer->WriteOneBit(changed ? 1 : 0); }

void WriteVectorIfChanged(CBitBufferWriter* buffer, const Vector& to, const Vector& from)
{
	// One differing component sends the whole vector.
	bool changed = to != from;
	WriteChanged(buffer, changed);
	if (changed)
		buffer->WriteBitVec3Coord(to);
}

// The number after n, wrapping as the 32-bit field on the wire does.
int32_t Following(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) + 1u); }

// Leaves the reader at its end with the flag set, so every later read is 0.
void FailStream(CBitBufferReader* buffer)
{
	buffer->SetOverflowFlag();
	buffer->Seek(buffer->GetMaxNumBits());
}
} // namespace

// Copies field by field, so a new field must be added here too. ReadUsercmd begins with this
// assignment, and a field left out would keep whatever its target held before.
CUserCmd& CUserCmd::operator=(const CUserCmd& other)
{
	if (this == &other)
		return *this;
	commandNumber = other.commandNumber;
	tickCount = other.tickCount;
	viewAngles = other.viewAngles;
	forwardMove = other.forwardMove;
	sideMove = other.sideMove;
	upMove = other.upMove;
	buttons = other.buttons;
	impulse = other.impulse;
	weaponSelect = other.weaponSelect;
	weaponSubtype = other.weaponSubtype;
	randomSeed = other.randomSeed;
	mouseDx = other.mouseDx;
	mouseDy = other.mouseDy;
	hasBeenPredicted = other.hasBeenPredicted;
	throwStrength = other.throwStrength;
	throwOrigin = other.throwOrigin;
	auxByte = other.auxByte;
	cameraOrigin = other.cameraOrigin;
	strikeVector = other.strikeVector;
	entityMarks = other.entityMarks;
	return *this;
}

// Like the assignment above, this lists its fields by hand, and a new one has to be added.
void CUserCmd::Reset()
{
	commandNumber = 0;
	tickCount = 0;
	viewAngles.Init();
	forwardMove = sideMove = upMove = 0.0f;
	buttons = 0;
	impulse = 0;
	weaponSelect = weaponSubtype = 0;
	randomSeed = 0;
	mouseDx = mouseDy = 0;
	hasBeenPredicted = false;
	throwStrength = 0.0f;
	throwOrigin.Init();
	auxByte = 0;
	cameraOrigin.Init();
	strikeVector.Init();
	entityMarks.RemoveAll();
}

// The earlier command is only read, but the one being sent is changed: its entity marks are
// emptied once written.
void WriteUsercmd(CBitBufferWriter* buffer, CUserCmd* to, const CUserCmd* from)
{
	// Consecutive commands cost one bit here: 41 to 42 writes a 0, while 41 to 44 writes a 1 and
	// the full 32 bits.
	bool numberFollows = to->commandNumber == Following(from->commandNumber);
	WriteChanged(buffer, !numberFollows);
	if (!numberFollows)
		buffer->WriteUBitLong(static_cast<uint32_t>(to->commandNumber), 32);

	bool tickFollows = to->tickCount == Following(from->tickCount);
	WriteChanged(buffer, !tickFollows);
	if (!tickFollows)
		buffer->WriteUBitLong(static_cast<uint32_t>(to->tickCount), 32);

	// The third angle travels with half the bits of the others; ReadUsercmd repeats these widths
	// as literals.
	static const int kAngleBits[3] = {16, 16, 8};
	for (int i = 0; i < 3; ++i)
	{
		bool changed = to->viewAngles[i] != from->viewAngles[i];
		WriteChanged(buffer, changed);
		if (changed)
			buffer->WriteBitAngle(to->viewAngles[i], kAngleBits[i]);
	}

	const float CUserCmd::*moves[3] = {&CUserCmd::forwardMove, &CUserCmd::sideMove, &CUserCmd::upMove};
	for (const float CUserCmd::*move : moves)
	{
		// The comparison uses the full floats, so 100.2 after 100.7 is sent although both travel
		// as 100.
		bool changed = to->*move != from->*move;
		WriteChanged(buffer, changed);
		if (changed)
			buffer->WriteSBitLong(SaturatedMove(to->*move), 16);
	}

	WriteChanged(buffer, to->buttons != from->buttons);
	if (to->buttons != from->buttons)
		buffer->WriteUBitLong(static_cast<uint32_t>(to->buttons), 32);

	WriteChanged(buffer, to->impulse != from->impulse);
	if (to->impulse != from->impulse)
		buffer->WriteUBitLong(to->impulse, 8);

	WriteChanged(buffer, to->weaponSelect != from->weaponSelect);
	if (to->weaponSelect != from->weaponSelect)
	{
		buffer->WriteUBitLong(static_cast<uint32_t>(to->weaponSelect), kWeaponSelectBits);
		// This flag exists in the stream only after a changed weaponSelect, and the reader looks
		// for it only there.
		WriteChanged(buffer, to->weaponSubtype != from->weaponSubtype);
		if (to->weaponSubtype != from->weaponSubtype)
			buffer->WriteUBitLong(static_cast<uint32_t>(to->weaponSubtype), kWeaponSubtypeBits);
	}

	WriteChanged(buffer, to->mouseDx != from->mouseDx);
	if (to->mouseDx != from->mouseDx)
		buffer->WriteShort(to->mouseDx);
	WriteChanged(buffer, to->mouseDy != from->mouseDy);
	if (to->mouseDy != from->mouseDy)
		buffer->WriteShort(to->mouseDy);

	// The one writer the client and the host send with writes the game layer's extras too;
	// the server, which sends no commands, reads them.
	int marks = to->entityMarks.Count();
	// Marks are sent whole whenever there are any, without comparing them to the earlier
	// command's.
	WriteChanged(buffer, marks > 0);
	if (marks > 0)
	{
		// A reader refuses more; the rest would be lost anyway.
		if (marks > MAX_USERCMD_ENTITY_MARKS)
			marks = MAX_USERCMD_ENTITY_MARKS;
		buffer->WriteShort(marks);
		for (int i = 0; i < marks; ++i)
		{
			const GroundContact& mark = to->entityMarks[i];
			buffer->WriteUBitLong(static_cast<uint32_t>(mark.entityIndex), kEntityIndexBits);
			buffer->WriteBitCoord(mark.minHeight);
			buffer->WriteBitCoord(mark.maxHeight);
		}
		// Writing the same command a second time therefore sends no marks.
		to->entityMarks.RemoveAll();
	}

	// The flag here follows the command's buttons, not a difference, so the strength is sent again
	// for as long as a throw button is down. The auxiliary byte and the camera origin below work
	// the same way with their own buttons.
	bool throwing = (to->buttons & BUTTON_THROW_MASK) != 0;
	WriteChanged(buffer, throwing);
	if (throwing)
		buffer->WriteFloat(to->throwStrength);
	WriteVectorIfChanged(buffer, to->throwOrigin, from->throwOrigin);
	WriteVectorIfChanged(buffer, to->strikeVector, from->strikeVector);

	bool aux = (to->buttons & BUTTON_ANIM_EVENT) != 0;
	WriteChanged(buffer, aux);
	if (aux)
		buffer->WriteUBitLong(to->auxByte, 8);

	bool camera = (to->buttons & BUTTON_CAMERA) != 0;
	WriteChanged(buffer, camera);
	if (camera)
		buffer->WriteBitVec3Coord(to->cameraOrigin);
}

void ReadUsercmd(CBitBufferReader* buffer, CUserCmd* to, const CUserCmd* from)
{
	*to = *from;

	// The flag is read before either branch is taken, so the bits are consumed in the writer's
	// order. A clear flag counts on from the earlier command, wrapping from 2147483647 to the
	// lowest negative number.
	to->commandNumber =
		buffer->ReadOneBit() ? static_cast<int32_t>(buffer->ReadUBitLong(32)) : Following(from->commandNumber);
	to->tickCount = buffer->ReadOneBit() ? static_cast<int32_t>(buffer->ReadUBitLong(32)) : Following(from->tickCount);

	if (buffer->ReadOneBit())
		to->viewAngles.x = buffer->ReadBitAngle(16);
	if (buffer->ReadOneBit())
		to->viewAngles.y = buffer->ReadBitAngle(16);
	if (buffer->ReadOneBit())
		to->viewAngles.z = buffer->ReadBitAngle(8);

	// The moves come back as whole numbers between -32768 and 32767.
	if (buffer->ReadOneBit())
		to->forwardMove = static_cast<float>(buffer->ReadSBitLong(16));
	if (buffer->ReadOneBit())
		to->sideMove = static_cast<float>(buffer->ReadSBitLong(16));
	if (buffer->ReadOneBit())
		to->upMove = static_cast<float>(buffer->ReadSBitLong(16));

	if (buffer->ReadOneBit())
		to->buttons = static_cast<int32_t>(buffer->ReadUBitLong(32));
	if (buffer->ReadOneBit())
		to->impulse = static_cast<uint8_t>(buffer->ReadUBitLong(8));

	if (buffer->ReadOneBit())
	{
		to->weaponSelect = static_cast<int32_t>(buffer->ReadUBitLong(kWeaponSelectBits));
		if (buffer->ReadOneBit())
			to->weaponSubtype = static_cast<int32_t>(buffer->ReadUBitLong(kWeaponSubtypeBits));
	}

	// The seed is not in the stream but worked out from the command number, so this has to come
	// after that number is read.
	to->randomSeed = CommandRandomSeed(to->commandNumber);

	if (buffer->ReadOneBit())
		to->mouseDx = static_cast<int16_t>(buffer->ReadShort());
	if (buffer->ReadOneBit())
		to->mouseDy = static_cast<int16_t>(buffer->ReadShort());

	if (buffer->ReadOneBit())
	{
		// Drops the marks copied from the earlier command, so that the received ones replace them
		// and are not appended.
		to->entityMarks.RemoveAll();
		int count = buffer->ReadShort();
		// The count comes from the client: below 1 it leaves the list empty; above
		// that it must be one the writer could have sent, and its records must fit
		// in what is left of the packet.
		if (count > MAX_USERCMD_ENTITY_MARKS ||
			static_cast<int64_t>(count) * kMinMarkBits > buffer->GetNumBitsLeft())
		{
			// A mark takes at least 15 bits, so a count of 10 with 149 bits left ends here. Fields
			// read so far stay in the command, and those after the marks keep the earlier
			// command's values.
			FailStream(buffer);
			return;
		}
		if (count > 0)
			to->entityMarks.EnsureCapacity(count);
		for (int i = 0; i < count; ++i)
		{
			GroundContact mark;
			mark.entityIndex = static_cast<int32_t>(buffer->ReadUBitLong(kEntityIndexBits));
			mark.minHeight = buffer->ReadBitCoord();
			mark.maxHeight = buffer->ReadBitCoord();
			to->entityMarks.AddToTail(mark);
		}
	}

	// The strength travels as a raw float, whose bits can spell NaN or infinity, hence the filter.
	if (buffer->ReadOneBit())
		to->throwStrength = FiniteOr0(buffer->ReadFloat());
	if (buffer->ReadOneBit())
		buffer->ReadBitVec3Coord(to->throwOrigin);
	if (buffer->ReadOneBit())
		buffer->ReadBitVec3Coord(to->strikeVector);
	if (buffer->ReadOneBit())
		to->auxByte = static_cast<uint8_t>(buffer->ReadUBitLong(8));
	if (buffer->ReadOneBit())
		buffer->ReadBitVec3Coord(to->cameraOrigin);
}

int32_t CommandRandomSeed(int32_t commandNumber)
{
	// The mask clears the sign bit, so the seed lies between 0 and 2147483647: a hash of
	// 0x80000001 gives 1. The same command number gives the same seed wherever this is called.
	return static_cast<int32_t>(MD5_SeedToRandom(static_cast<uint32_t>(commandNumber)) & 0x7FFFFFFF);
}
