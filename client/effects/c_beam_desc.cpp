// What prediction compares of a beam entity and a sprite: every field a predicted
// creation fills in before the server's copy arrives. And what a saved game keeps
// of a sprite trail: its settings, then the ring of points it has laid.
#include <cstddef>

#include "client/effects/c_beam.h"
#include "client/effects/c_sprite.h"
#include "client/effects/c_spritetrail.h"
#include "client/entry/c_descfield.h"

namespace
{
// Rows with this flag hold values the server sends; a row with flags 0 carries no such mark.
constexpr uint16_t kNetworked = FDESC_NETWORKED;
// Keeps the networked bit and adds one more, so a model index still counts as a networked field.
constexpr uint16_t kModelIndex = FDESC_NETWORKED | FDESC_MODELINDEX;
} // namespace

// The tables read inherited members of classes with virtual functions.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")

datadesc_t* C_Beam::GetPredictionDescMap()
{
	// The rows are static because the map returned below points at them. The last row is written
	// out by hand since its name and its member differ: it reads m_vecNetworkOrigin but goes by
	// "m_vecOrigin", so a search for the member's name would not find this row.
	static fielddesc_t fields[] = {
		DESC_FIELD(C_Beam, FIELD_INTEGER, m_nBeamType, kNetworked),
		DESC_FIELD(C_Beam, FIELD_INTEGER, m_nNumBeamEnts, kNetworked),
		DESC_ARRAY(C_Beam, FIELD_EHANDLE, m_hAttachEntity, kNetworked),
		DESC_ARRAY(C_Beam, FIELD_INTEGER, m_nAttachIndex, kNetworked),
		DESC_FIELD(C_Beam, FIELD_INTEGER, m_nHaloIndex, kNetworked),
		DESC_FIELD(C_Beam, FIELD_FLOAT, m_fHaloScale, kNetworked),
		DESC_FIELD(C_Beam, FIELD_FLOAT, m_fWidth, kNetworked),
		DESC_FIELD(C_Beam, FIELD_FLOAT, m_fEndWidth, kNetworked),
		DESC_FIELD(C_Beam, FIELD_FLOAT, m_fFadeLength, kNetworked),
		DESC_FIELD(C_Beam, FIELD_FLOAT, m_fAmplitude, kNetworked),
		DESC_FIELD(C_Beam, FIELD_FLOAT, m_fStartFrame, kNetworked),
		DESC_FIELD(C_Beam, FIELD_FLOAT, m_fSpeed, kNetworked),
		DESC_FIELD(C_Beam, FIELD_INTEGER, m_nRenderFX, kNetworked),
		DESC_FIELD(C_Beam, FIELD_INTEGER, m_nRenderMode, kNetworked),
		DESC_FIELD(C_Beam, FIELD_FLOAT, m_flFrameRate, kNetworked),
		DESC_FIELD(C_Beam, FIELD_FLOAT, m_flFrame, kNetworked),
		DESC_FIELD(C_Beam, FIELD_INTEGER, m_clrRender, kNetworked),
		DESC_FIELD(C_Beam, FIELD_VECTOR, m_vecEndPos, kNetworked),
		DESC_FIELD(C_Beam, FIELD_INTEGER, m_nModelIndex, kModelIndex),
		DescField(FIELD_VECTOR, "m_vecOrigin", static_cast<int>(offsetof(C_Beam, m_vecNetworkOrigin)), 1, kNetworked,
				  static_cast<int>(sizeof(Vector))),
	};
	// The row count comes from the array's size, so a row can be added without another edit. The
	// base entity's map is chained in here, which is why its fields are not repeated above. The
	// name is "CBeam", not the C++ class name.
	static datadesc_t map = {fields,
							 static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])),
							 "CBeam",
							 C_BaseEntity::GetPredictionDescMap(),
							 0,
							 0,
							 0};
	// The same static map is handed out on every call, so callers share it and must not free it.
	return &map;
}

datadesc_t* C_Sprite::GetPredictionDescMap()
{
	// The last three rows carry flags 0: they belong to the description but are not marked as
	// networked, unlike the rows before them.
	static fielddesc_t fields[] = {
		DESC_FIELD(C_Sprite, FIELD_EHANDLE, m_hAttachedToEntity, kNetworked),
		DESC_FIELD(C_Sprite, FIELD_INTEGER, m_nAttachment, kNetworked),
		DESC_FIELD(C_Sprite, FIELD_FLOAT, m_flScaleTime, kNetworked),
		DESC_FIELD(C_Sprite, FIELD_FLOAT, m_flSpriteScale, kNetworked),
		DESC_FIELD(C_Sprite, FIELD_FLOAT, m_flSpriteFramerate, kNetworked),
		DESC_FIELD(C_Sprite, FIELD_FLOAT, m_flFrame, kNetworked),
		DESC_FIELD(C_Sprite, FIELD_FLOAT, m_flBrightnessTime, kNetworked),
		DESC_FIELD(C_Sprite, FIELD_INTEGER, m_nBrightness, kNetworked),
		DESC_FIELD(C_Sprite, FIELD_FLOAT, m_flLastTime, 0),
		DESC_FIELD(C_Sprite, FIELD_FLOAT, m_flMaxFrame, 0),
		DESC_FIELD(C_Sprite, FIELD_FLOAT, m_flDieTime, 0),
	};
	// Chains straight to the base entity, as the beam's map does; the two tables share no rows of
	// their own.
	static datadesc_t map = {fields,
							 static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])),
							 "C_Sprite",
							 C_BaseEntity::GetPredictionDescMap(),
							 0,
							 0,
							 0};
	return &map;
}

namespace
{
// Describes one point of the trail's ring. It has no base map, and C_SpriteTrail's table passes it
// to the embedded row so that each element can be walked field by field.
datadesc_t* TrailPointMap()
{
	// The expiry is typed as a time and the position as a position, not as a plain float and
	// vector, so a reader of the table can tell a moment from a length of time such as
	// m_flLifeTime.
	static fielddesc_t fields[] = {
		DESC_FIELD(TrailPoint_t, FIELD_POSITION_VECTOR, m_vecScreenPos, FDESC_SAVE),
		DESC_FIELD(TrailPoint_t, FIELD_TIME, m_flExpireTime, FDESC_SAVE),
		DESC_FIELD(TrailPoint_t, FIELD_FLOAT, m_flTexCoord, FDESC_SAVE),
		DESC_FIELD(TrailPoint_t, FIELD_FLOAT, m_flWidthVariance, FDESC_SAVE),
	};
	static datadesc_t map = {fields, static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])), "TrailPoint_t",
							 nullptr, 0, 0, 0};
	return &map;
}
} // namespace

// This is the saved-game description, separate from the prediction maps above: its rows are marked
// FDESC_SAVE, not networked.
datadesc_t* C_SpriteTrail::GetDataDescMap()
{
	// The m_vecSteps row covers the full array of MAX_SPRITE_TRAIL_POINTS, with the size of one
	// point as its stride: element 2 starts two TrailPoint_t sizes past the member's offset.
	// m_nFirstStep and m_nStepCount have to be saved with it, since they tell where in the array
	// the trail begins and how many points it has.
	static fielddesc_t fields[] = {
		DESC_FIELD(C_SpriteTrail, FIELD_FLOAT, m_flLifeTime, FDESC_SAVE),
		DESC_FIELD(C_SpriteTrail, FIELD_FLOAT, m_flStartWidth, FDESC_SAVE),
		DESC_FIELD(C_SpriteTrail, FIELD_FLOAT, m_flEndWidth, FDESC_SAVE),
		DESC_FIELD(C_SpriteTrail, FIELD_FLOAT, m_flStartWidthVariance, FDESC_SAVE),
		DESC_FIELD(C_SpriteTrail, FIELD_FLOAT, m_flTextureRes, FDESC_SAVE),
		DESC_FIELD(C_SpriteTrail, FIELD_FLOAT, m_flMinFadeLength, FDESC_SAVE),
		DESC_FIELD(C_SpriteTrail, FIELD_VECTOR, m_vecSkyboxOrigin, FDESC_SAVE),
		DESC_FIELD(C_SpriteTrail, FIELD_FLOAT, m_flSkyboxScale, FDESC_SAVE),
		DescField(FIELD_EMBEDDED, "m_vecSteps", static_cast<int>(offsetof(C_SpriteTrail, m_vecSteps)),
				  MAX_SPRITE_TRAIL_POINTS, FDESC_SAVE, static_cast<int>(sizeof(TrailPoint_t)), 0.0f, TrailPointMap()),
		DESC_FIELD(C_SpriteTrail, FIELD_INTEGER, m_nFirstStep, FDESC_SAVE),
		DESC_FIELD(C_SpriteTrail, FIELD_INTEGER, m_nStepCount, FDESC_SAVE),
		DESC_FIELD(C_SpriteTrail, FIELD_TIME, m_flUpdateTime, FDESC_SAVE),
		DESC_FIELD(C_SpriteTrail, FIELD_VECTOR, m_vecPrevSkyboxOrigin, FDESC_SAVE),
		DESC_FIELD(C_SpriteTrail, FIELD_FLOAT, m_flPrevSkyboxScale, FDESC_SAVE),
		DESC_FIELD(C_SpriteTrail, FIELD_VECTOR, m_vecRenderMins, FDESC_SAVE),
		DESC_FIELD(C_SpriteTrail, FIELD_VECTOR, m_vecRenderMaxs, FDESC_SAVE),
	};
	// The base here is the sprite's data map, not its prediction map, so the sprite's own
	// description for this purpose is reached through the chain.
	static datadesc_t map = {fields,
							 static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])),
							 "CSpriteTrail",
							 C_Sprite::GetDataDescMap(),
							 0,
							 0,
							 0};
	return &map;
}

_Pragma("GCC diagnostic pop")
