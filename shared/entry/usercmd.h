#pragma once
// One user command: a client's input sample for its player, and its delta
// encoding against the command before it. The server, the client and the host
// compile this one definition, so the wire format has one writer and one reader.
//
// The client's input code knows some fields by other names; by wire order they are
//   minigameForce  -> throwStrength     minigameAim   -> throwOrigin
//   golfStroke     -> strikeVector      animationIndex -> auxByte
//   groundContacts -> entityMarks
#include <cstdint>

#include "brodel1/containers/utlvector.h"
#include "brodel1/math/vector.h"

class CBitBufferReader;
class CBitBufferWriter;

// Button bits. The bits between those named here (0x40, 0x1000-0x8000,
// 0x40000, 0x80000) belong to buttons the client never presses.
enum : int32_t
{
	BUTTON_ATTACK = 0x1,
	BUTTON_JUMP = 0x2,
	BUTTON_DUCK = 0x4,
	BUTTON_FORWARD = 0x8,
	BUTTON_BACK = 0x10,
	BUTTON_USE = 0x20,
	BUTTON_LEFT = 0x80,
	BUTTON_RIGHT = 0x100,
	BUTTON_MOVELEFT = 0x200,
	BUTTON_MOVERIGHT = 0x400,
	BUTTON_ATTACK2 = 0x800,
	BUTTON_SCORE = 0x10000,
	BUTTON_SPEED = 0x20000,
	BUTTON_HUDKEY1 = 0x100000,
	BUTTON_HUDKEY2 = 0x200000,
	// The game layer's bits: each says which extra field of the command is meaningful.
	BUTTON_TRASH_THROW = 0x800000,  // throwStrength, throwOrigin
	BUTTON_ANIM_EVENT = 0x1000000,  // auxByte
	BUTTON_CAMERA = 0x2000000,      // cameraOrigin
	BUTTON_DART_THROW = 0x4000000,  // throwStrength, throwOrigin
	BUTTON_GOLF_SWING = 0x8000000,  // throwOrigin: where the ball is placed
	BUTTON_GOLF_STROKE = 0x10000000 // strikeVector
};
// Commands with any of these carry throwStrength.
constexpr int32_t BUTTON_THROW_MASK = BUTTON_TRASH_THROW | BUTTON_DART_THROW | BUTTON_GOLF_SWING;

// One entity the client marks for the server (its ground contacts: the entity
// and two heights). Only the low 11 bits of the index travel.
struct GroundContact
{
	int32_t entityIndex = 0;
	float minHeight = 0.0f;
	float maxHeight = 0.0f;
};

// A packet never carries more marks than there are networked entities.
constexpr int MAX_USERCMD_ENTITY_MARKS = 2048;

class CUserCmd
{
public:
	CUserCmd() = default;
	CUserCmd(const CUserCmd& other) = default;
	CUserCmd& operator=(const CUserCmd& other);
	virtual ~CUserCmd() = default;

	// Every field to zero; the list keeps its memory.
	void Reset();

	int32_t commandNumber = 0;
	int32_t tickCount = 0;
	QAngle viewAngles;
	float forwardMove = 0.0f;
	float sideMove = 0.0f;
	float upMove = 0.0f;
	int32_t buttons = 0;
	uint8_t impulse = 0;
	int32_t weaponSelect = 0;
	int32_t weaponSubtype = 0;
	int32_t randomSeed = 0; // never sent: derived from commandNumber on reading
	int16_t mouseDx = 0;
	int16_t mouseDy = 0;
	bool hasBeenPredicted = false; // never sent
	float throwStrength = 0.0f;
	Vector throwOrigin;
	uint8_t auxByte = 0;
	Vector cameraOrigin;
	Vector strikeVector;
	CUtlVector<GroundContact> entityMarks;
};

// Appends to against from. Unchanged fields cost one bit; the marks of to are
// sent once and then emptied. The caller checks the writer's overflow flag.
void WriteUsercmd(CBitBufferWriter* buffer, CUserCmd* to, const CUserCmd* from);
// Reads one command written against from. A short or malformed stream sets the
// reader's overflow flag; what could not be read keeps from's values.
void ReadUsercmd(CBitBufferReader* buffer, CUserCmd* to, const CUserCmd* from);

// A command's random seed, the same on both sides: the client sets it when it makes the
// command and the server when it reads it, from the command number alone.
int32_t CommandRandomSeed(int32_t commandNumber);
