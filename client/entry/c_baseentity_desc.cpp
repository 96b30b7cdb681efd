// The entity base's description tables: what a saved game keeps of it, and
// which fields prediction compares (flag 0x100 marks a networked one).
#include "client/entry/c_baseentity.h"
#include "client/entry/c_descfield.h"
#include "shared/entity/isaverestore.h"

namespace
{
constexpr uint16_t kNetworked = FDESC_NETWORKED;
constexpr uint16_t kNoErrorCheck = FDESC_NOERRORCHECK;
constexpr uint16_t kModelIndex = FDESC_MODELINDEX;
} // namespace

// Both functions keep their rows and map in function-local statics, so a table is built on the
// first call and later calls hand back the same address. The maps are shared and stay owned here;
// callers must not free them.
struct CBaseEntityDescTables
{
// Takes name, offset and size from one member, so a row cannot drift from the class layout. The
// element count is fixed at 1. The sizeof operand is not evaluated, so the null pointer is never
// read. Trailing arguments are optional, a float and then a nested map, and ## drops the comma
// when there are none.
#define FIELD_OF(type, name, flags, ...)                                                                               \
	DescField(type, #name, static_cast<int>(offsetof(C_BaseEntity, name)), 1, flags,                                       \
		  static_cast<int>(sizeof(static_cast<C_BaseEntity*>(nullptr)->name)), ##__VA_ARGS__)

	// The collision row is embedded: it carries the map of CCollisionProperty, fetched while this
	// table is first built, so its fields are described there and not here.
	static datadesc_t* Prediction()
	{
		// C_BaseEntity is not a standard-layout class, for which offsetof draws a warning; it is
		// muted for the table alone and restored right after it.
		_Pragma("GCC diagnostic push")
			_Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static fielddesc_t fields[] = {
				FIELD_OF(FIELD_EMBEDDED, m_Collision, FDESC_SAVE, 0.0f, CCollisionProperty::GetPredictionDescMap()),
				FIELD_OF(FIELD_INTEGER, m_MoveType, kNetworked),
				FIELD_OF(FIELD_INTEGER, m_MoveCollide, kNetworked),
				FIELD_OF(FIELD_VECTOR, m_vecAbsVelocity, FDESC_SAVE),
				FIELD_OF(FIELD_VECTOR, m_vecVelocity, kNetworked, 0.5f),
				FIELD_OF(FIELD_INTEGER, m_nRenderMode, kNetworked),
				FIELD_OF(FIELD_INTEGER, m_nRenderFX, kNetworked),
				FIELD_OF(FIELD_INTEGER, m_fFlags, kNetworked),
				FIELD_OF(FIELD_VECTOR, m_vecViewOffset, kNetworked, 0.25f),
				FIELD_OF(FIELD_INTEGER, m_nModelIndex, kNetworked | kModelIndex),
				FIELD_OF(FIELD_FLOAT, m_flFriction, kNetworked),
				FIELD_OF(FIELD_INTEGER, m_iTeamNum, kNetworked),
				FIELD_OF(FIELD_EHANDLE, m_hOwnerEntity, kNetworked),
				FIELD_OF(FIELD_EHANDLE, m_hNetworkMoveParent, kNetworked),
				FIELD_OF(FIELD_VECTOR, m_vecNetworkOrigin, kNetworked, 0.125f),
				FIELD_OF(FIELD_VECTOR, m_angNetworkAngles, kNetworked | kNoErrorCheck),
				FIELD_OF(FIELD_VECTOR, m_vecAbsOrigin, FDESC_SAVE),
				FIELD_OF(FIELD_VECTOR, m_angAbsRotation, FDESC_SAVE),
				FIELD_OF(FIELD_VECTOR, m_vecOrigin, FDESC_SAVE),
				FIELD_OF(FIELD_VECTOR, m_angRotation, FDESC_SAVE),
				FIELD_OF(FIELD_INTEGER, m_nWaterLevel, FDESC_SAVE),
				FIELD_OF(FIELD_INTEGER, m_nWaterType, FDESC_SAVE),
				FIELD_OF(FIELD_VECTOR, m_vecAngVelocity, FDESC_SAVE),
				FIELD_OF(FIELD_BOOLEAN, m_bPredictedEntity, FDESC_SAVE),
				FIELD_OF(FIELD_BOOLEAN, m_bDormant, FDESC_SAVE),
				FIELD_OF(FIELD_VECTOR, m_vecBaseVelocity, FDESC_SAVE),
				FIELD_OF(FIELD_INTEGER, m_iEFlags, FDESC_SAVE),
				FIELD_OF(FIELD_FLOAT, m_flGravity, FDESC_SAVE),
				FIELD_OF(FIELD_FLOAT, m_flProxyRandomValue, FDESC_SAVE),
			};
		// The row count comes from the array's size, so a row can be added or removed above
		// without touching this line.
		_Pragma("GCC diagnostic pop") static datadesc_t map = {
			fields, static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])), "C_BaseEntity", nullptr, 0, 0, 0};
		return &map;
	}

	// Holds absolute values and no local ones; Restore derives the local place from them when
	// there is no parent.
	static datadesc_t* Save()
	{
		// The matrix row is written out by hand because FIELD_OF always gives a count of 1, while
		// a 3x4 matrix is 12 floats under one name.
		_Pragma("GCC diagnostic push") _Pragma(
			"GCC diagnostic ignored \"-Winvalid-offsetof\"") static fielddesc_t fields[] = {
			FIELD_OF(FIELD_STRING, m_ModelName, FDESC_SAVE),
			FIELD_OF(FIELD_POSITION_VECTOR, m_vecAbsOrigin, FDESC_SAVE),
			FIELD_OF(FIELD_VECTOR, m_angAbsRotation, FDESC_SAVE),
			DescField(FIELD_FLOAT, "m_matCoordinateFrame", static_cast<int>(offsetof(C_BaseEntity, m_matCoordinateFrame)),
				  12, FDESC_SAVE, static_cast<int>(sizeof(Matrix3x4))),
			FIELD_OF(FIELD_INTEGER, m_fFlags, FDESC_SAVE),
		};
		_Pragma("GCC diagnostic pop") static datadesc_t map = {
			fields, static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])), "C_BaseEntity", nullptr, 0, 0, 0};
		return &map;
	}
#undef FIELD_OF
};

datadesc_t* C_BaseEntity::GetPredictionDescMap() { return CBaseEntityDescTables::Prediction(); }
datadesc_t* C_BaseEntity::GetDataDescMap() { return CBaseEntityDescTables::Save(); }

// Writes the members as they stand in memory. The absolute ones are caches that may be stale, so
// OnSave, which recomputes them, has to come first.
bool C_BaseEntity::Save(ISave& save) { return save.WriteAll(this, GetDataDescMap()); }

bool C_BaseEntity::Restore(IRestore& restore)
{
	// The result is kept until the end: the steps below run even if the read fails, and the caller
	// still learns of it.
	bool read = restore.ReadAll(this, GetDataDescMap());
	// Rebuilt from the angles and origin just read, so the matrix agrees with them whatever the
	// saved twelve floats were.
	AnglesToMatrixWithPosition(m_angAbsRotation, m_vecAbsOrigin, m_matCoordinateFrame);
	// Only the absolute place is saved; without a parent it is the local one too, which
	// OnRestore's recomputation starts from (a client-only entity would otherwise lose it).
	if (!GetMoveParent())
	{
		// Assigned directly and not through SetLocalOrigin, which would mark the absolute values
		// dirty and pass the change on to children.
		m_vecOrigin = m_vecAbsOrigin;
		m_angRotation = m_angAbsRotation;
	}
	// A ground handle that a derived class restores is linked again by OnRestore.
	return read;
}
