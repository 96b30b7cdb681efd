// What prediction keeps of a combat character and of the player: the fields it
// compares with what arrives (networked) and the ones it only carries along;
// and what a saved game keeps of the player: the inventory's count and texts.
#include <cstddef>
#include <string>

#include "client/entry/c_descfield.h"
#include "client/player/c_baseplayer.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"

namespace
{
// Passed as the flags of each plain entry in the prediction tables below. The entry's type and
// offset are the same either way; this flag alone decides whether the field takes part in the
// comparison.
constexpr uint16_t kNetworked = FDESC_NETWORKED;
// Zero is simply the absence of the networked flag, so a difference in such a field never counts
// as a prediction error.
constexpr uint16_t kPredicted = 0;
} // namespace

// The tables read inherited members of classes with virtual functions.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")

	datadesc_t* C_BaseCombatCharacter::GetPredictionDescMap()
{
	// Static because the map keeps a pointer to this array and callers keep the map's address
	// after the return. DESC_ARRAY entries cover every element of the member, DESC_FIELD entries a
	// single value.
	static fielddesc_t fields[] = {
		DESC_ARRAY(C_BaseCombatCharacter, FIELD_INTEGER, m_iAmmo, kNetworked),
		DESC_FIELD(C_BaseCombatCharacter, FIELD_FLOAT, m_flNextAttack, kNetworked),
		DESC_FIELD(C_BaseCombatCharacter, FIELD_EHANDLE, m_hActiveWeapon, kNetworked),
		DESC_ARRAY(C_BaseCombatCharacter, FIELD_EHANDLE, m_hMyWeapons, kNetworked),
	};
	// The entry count comes from the array's size, so a new row needs no other change. The base
	// class's map is fetched while this one is first initialised, which links the chain from the
	// base upwards.
	static datadesc_t map = {fields,
							 static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])),
							 "C_BaseCombatCharacter",
							 C_BaseAnimating::GetPredictionDescMap(),
							 0,
							 0,
							 0};
	return &map;
}

namespace
{
// Describes the struct on its own: offsets count from the start of CPlayerLocalData, and the
// player's table supplies where that struct sits. It has no base map because the struct is reached
// by embedding, not by inheritance.
datadesc_t* LocalDataPredictionMap()
{
	static fielddesc_t fields[] = {
		DESC_FIELD(CPlayerLocalData, FIELD_INTEGER, m_iHideHUD, kNetworked),
		DESC_FIELD(CPlayerLocalData, FIELD_INTEGER, m_iFOV, kNetworked),
		DESC_FIELD(CPlayerLocalData, FIELD_VECTOR, m_vecPunchAngle, kNetworked),
		DESC_FIELD(CPlayerLocalData, FIELD_VECTOR, m_vecPunchAngleVel, kNetworked),
		DESC_FIELD(CPlayerLocalData, FIELD_BOOLEAN, m_bDrawViewmodel, kNetworked),
		DESC_FIELD(CPlayerLocalData, FIELD_BOOLEAN, m_bWearingSuit, kNetworked),
		DESC_FIELD(CPlayerLocalData, FIELD_BOOLEAN, m_bPoisoned, kNetworked),
		DESC_FIELD(CPlayerLocalData, FIELD_BOOLEAN, m_bAllowAutoMovement, kNetworked),
		DESC_FIELD(CPlayerLocalData, FIELD_BOOLEAN, m_bDucked, kNetworked),
		DESC_FIELD(CPlayerLocalData, FIELD_BOOLEAN, m_bDucking, kNetworked),
		DESC_FIELD(CPlayerLocalData, FIELD_BOOLEAN, m_bInDuckJump, kNetworked),
		DESC_FIELD(CPlayerLocalData, FIELD_FLOAT, m_flDucktime, kNetworked),
		DESC_FIELD(CPlayerLocalData, FIELD_FLOAT, m_flDuckJumpTime, kNetworked),
		DESC_FIELD(CPlayerLocalData, FIELD_FLOAT, m_flJumpTime, kNetworked),
		// Both arrive quantised (a zero as a small fraction): compared exactly, every packet would be an
		// error and the kept commands would never be kept.
		DESC_FIELD(CPlayerLocalData, FIELD_FLOAT, m_flFallVelocity, kNetworked, 0.5f),
		DESC_FIELD(CPlayerLocalData, FIELD_VECTOR, m_vecClientBaseVelocity, kNetworked),
		DESC_FIELD(CPlayerLocalData, FIELD_FLOAT, m_flStepSize, kNetworked),
		DESC_FIELD(CPlayerLocalData, FIELD_INTEGER, m_nStepside, kPredicted),
		DESC_FIELD(CPlayerLocalData, FIELD_INTEGER, m_nOldButtons, kPredicted),
	};
	static datadesc_t map = {
		fields, static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])), "CPlayerLocalData", nullptr, 0, 0, 0};
	return &map;
}

// Built like the map above, for the player's other embedded struct.
datadesc_t* PlayerStatePredictionMap()
{
	static fielddesc_t fields[] = {DESC_FIELD(CPlayerState, FIELD_CHARACTER, deadflag, kNetworked)};
	// The count is a literal 1 here, so a second row in the table needs this number raised with
	// it.
	static datadesc_t map = {fields, 1, "CPlayerState", nullptr, 0, 0, 0};
	return &map;
}
} // namespace

// Chains to the combat character's map, which chains to the animating base, so a walk along the
// base maps meets the fields of all three levels.
datadesc_t* C_BasePlayer::GetPredictionDescMap()
{
	// The two embedded entries carry no flag themselves; the flags inside their nested maps decide
	// field by field. A trailing number on an entry is its tolerance: with 0.05, a base velocity
	// component of 0 against a received 0.03 is no error, while 0.1 is.
	static fielddesc_t fields[] = {
		DescField(FIELD_EMBEDDED, "m_Local", static_cast<int>(offsetof(C_BasePlayer, m_Local)), 1, 0,
				  static_cast<int>(sizeof(CPlayerLocalData)), 0.0f, LocalDataPredictionMap()),
		DescField(FIELD_EMBEDDED, "pl", static_cast<int>(offsetof(C_BasePlayer, pl)), 1, 0,
				  static_cast<int>(sizeof(CPlayerState)), 0.0f, PlayerStatePredictionMap()),
		DESC_FIELD(C_BasePlayer, FIELD_EHANDLE, m_hVehicle, kNetworked),
		DESC_FIELD(C_BasePlayer, FIELD_FLOAT, m_flMaxspeed, kNetworked),
		DESC_FIELD(C_BasePlayer, FIELD_INTEGER, m_iHealth, kNetworked),
		DESC_FIELD(C_BasePlayer, FIELD_INTEGER, m_intCameraZone, kNetworked),
		DESC_FIELD(C_BasePlayer, FIELD_CHARACTER, m_fOnTarget, kNetworked),
		DESC_FIELD(C_BasePlayer, FIELD_INTEGER, m_nNextThinkTick, kNetworked),
		DESC_FIELD(C_BasePlayer, FIELD_INTEGER, m_lifeState, kNetworked),
		DESC_FIELD(C_BasePlayer, FIELD_INTEGER, m_nWaterLevel, kNetworked),
		DESC_FIELD(C_BasePlayer, FIELD_VECTOR, m_vecBaseVelocity, kNetworked, 0.05f),
		DESC_FIELD(C_BasePlayer, FIELD_EHANDLE, m_hLastWeapon, kNetworked),
		DESC_FIELD(C_BasePlayer, FIELD_INTEGER, m_nTickBase, kNetworked),
		DESC_FIELD(C_BasePlayer, FIELD_EHANDLE, m_hGroundEntity, kNetworked),
		DESC_ARRAY(C_BasePlayer, FIELD_EHANDLE, m_hViewModel, kNetworked),
		DESC_FIELD(C_BasePlayer, FIELD_INTEGER, m_nButtons, kPredicted),
		DESC_FIELD(C_BasePlayer, FIELD_FLOAT, m_flWaterJumpTime, kPredicted),
		DESC_FIELD(C_BasePlayer, FIELD_INTEGER, m_nImpulse, kPredicted),
		DESC_FIELD(C_BasePlayer, FIELD_FLOAT, m_flStepSoundTime, kPredicted),
		DESC_FIELD(C_BasePlayer, FIELD_FLOAT, m_flSwimSoundTime, kPredicted),
		DESC_FIELD(C_BasePlayer, FIELD_VECTOR, m_vecLadderNormal, kPredicted),
		DESC_FIELD(C_BasePlayer, FIELD_FLOAT, m_flPhysics, kPredicted),
		// Read by the movement too: without them a re-predicted command starts from another command's values.
		DESC_FIELD(C_BasePlayer, FIELD_FLOAT, m_flSurfaceFriction, kPredicted),
		DESC_FIELD(C_BasePlayer, FIELD_VECTOR, m_vecWaterJumpVel, kPredicted),
		DESC_ARRAY(C_BasePlayer, FIELD_CHARACTER, m_szAnimExtension, kPredicted),
		DESC_FIELD(C_BasePlayer, FIELD_INTEGER, m_afButtonLast, kPredicted),
		DESC_FIELD(C_BasePlayer, FIELD_INTEGER, m_afButtonPressed, kPredicted),
		DESC_FIELD(C_BasePlayer, FIELD_INTEGER, m_afButtonReleased, kPredicted),
	};
	static datadesc_t map = {fields,
							 static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])),
							 "C_BasePlayer",
							 C_BaseCombatCharacter::GetPredictionDescMap(),
							 0,
							 0,
							 0};
	return &map;
}

_Pragma("GCC diagnostic pop")

namespace
{
// A field of std::string elements, written as NUL-terminated texts one after
// another. The restore reads inside the field's own bytes only (the reader is
// limited to them), keeps at most 254 characters of a text and leaves the
// elements whose texts are missing empty.
class CTextArrayOps final : public CDefSaveRestoreOps
{
public:
	// One more than the longest saved text, for the terminating NUL.
	static constexpr int kBufferSize = static_cast<int>(CQVItemList::kMaxSaveText) + 1;

	// Writes every element, including the empty ones, so that a text's position in the stream is
	// its index in the array. The elements "a", "" and "b" become a, NUL, NUL, b, NUL; skipping
	// the empty one would restore "b" at index 1.
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		const std::string* texts = Texts(info);
		for (int i = 0; i < Count(info); ++i)
			save->WriteString(texts[i].c_str());
	}
	// Reads in the same order and number as Save writes. Each assignment replaces the element's
	// old text, so nothing held before the load survives it.
	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		std::string* texts = Texts(info);
		char buffer[kBufferSize];
		for (int i = 0; i < Count(info); ++i)
		{
			restore->ReadString(buffer, kBufferSize, 0);
			texts[i] = buffer;
		}
	}
	// Looks at the texts alone; the saved item count is a separate field and plays no part.
	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override
	{
		const std::string* texts = Texts(info);
		for (int i = 0; i < Count(info); ++i)
			if (!texts[i].empty())
				return false;
		return true;
	}
	// Clears the texts but keeps the elements, since the array's length is fixed by the
	// descriptor.
	void MakeEmpty(const SaveRestoreFieldInfo_t& info) override
	{
		std::string* texts = Texts(info);
		for (int i = 0; i < Count(info); ++i)
			texts[i].clear();
	}

private:
	// The cast is unchecked: these operations may only be attached to a field that really is an
	// array of constructed std::string objects.
	static std::string* Texts(const SaveRestoreFieldInfo_t& info) { return static_cast<std::string*>(info.pField); }
	// The number of elements, not of bytes.
	static int Count(const SaveRestoreFieldInfo_t& info) { return info.pTypeDesc->fieldSize; }
};
// Holds no state, so one instance can serve any number of fields. Descriptors keep its address,
// which is why it lives as long as the program.
CTextArrayOps g_TextArrayOps;
} // namespace

// The earlier suppression has ended, and offsetof is applied to the player class once more below.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
datadesc_t* C_BasePlayer::GetDataDescMap()
{
	// Being static, it can be read inside the lambda below without a capture.
	static const int items = static_cast<int>(offsetof(C_BasePlayer, m_Items));
	// Both entries reach into the item list by adding the member's offset within the list to the
	// list's offset within the player. They hold only the saved form: OnRestore must run
	// afterwards to rebuild the live items, and it limits the count, so a saved 60 gives 50 items.
	static fielddesc_t fields[] = {
		DescField(FIELD_INTEGER, "qvNumItems", items + CQVItemList::SavedCountOffset(), 1, FDESC_SAVE,
				  static_cast<int>(sizeof(int))),
		[] {
			// Element count and total byte size are passed separately: the operations loop over
			// the first, while the second spans all the string objects.
			fielddesc_t field = DescField(FIELD_CUSTOM, "qvInvSaveData", items + CQVItemList::SavedTextsOffset(),
										  CQVItemList::kMaxItems, FDESC_SAVE,
										  static_cast<int>(sizeof(std::string)) * CQVItemList::kMaxItems);
			// A custom field has no built-in way to be saved. Copying the raw bytes of std::string
			// would store pointers that mean nothing after a load, so the texts go through these
			// operations.
			field.pSaveRestoreOps = &g_TextArrayOps;
			return field;
		}(),
	};
	static datadesc_t map = {fields, static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])), "C_BasePlayer",
							 C_BaseCombatCharacter::GetDataDescMap(), 0, 0, 0};
	return &map;
}
_Pragma("GCC diagnostic pop")
