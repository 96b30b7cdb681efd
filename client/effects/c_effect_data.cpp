/*
 * Builds the receive table that writes a networked effect record into a CEffectData. Origin and
 * start arrive as separate floats, one for each axis, while angles and normal arrive as whole
 * vectors.
 */
#include "client/effects/c_effect_data.h"

// The macro below steps through a vector by the size of a float, which padding would upset.
static_assert(sizeof(Vector) == 3 * sizeof(float), "the record's vectors are received element by element");

// Yields two arguments, a name and an offset: (m_vOrigin, 2) gives "m_vOrigin[2]" and the member's
// offset plus 8 bytes.
#define RECV_VECTOR_ELEM(name, i)                                                                                      \
#name "[" #i "]", static_cast<int>(offsetof(CEffectData, name) + (i) * sizeof(float))

// The surface property arrives one above its value, so "none" (-1) travels as 0.
RECV_TABLE_BEGIN(CEffectData, DT_EffectData)
RecvPropFloat(RECV_VECTOR_ELEM(m_vOrigin, 0)), RecvPropFloat(RECV_VECTOR_ELEM(m_vOrigin, 1)),
	RecvPropFloat(RECV_VECTOR_ELEM(m_vOrigin, 2)), RecvPropFloat(RECV_VECTOR_ELEM(m_vStart, 0)),
	RecvPropFloat(RECV_VECTOR_ELEM(m_vStart, 1)), RecvPropFloat(RECV_VECTOR_ELEM(m_vStart, 2)),
	RecvPropVector(RECV_MEMBER(m_vAngles)), RecvPropVector(RECV_MEMBER(m_vNormal)),
	RecvPropInt(RECV_MEMBER(m_fFlags)), RecvPropFloat(RECV_MEMBER(m_flMagnitude)),
	RecvPropFloat(RECV_MEMBER(m_flScale)), RecvPropInt(RECV_MEMBER(m_nAttachmentIndex)),
	RecvPropIntMinusOne(RECV_MEMBER(m_nSurfaceProp), RecvProxy_ShortSubOne), RecvPropInt(RECV_MEMBER(m_iEffectName)),
	RecvPropInt(RECV_MEMBER(m_nMaterial)), RecvPropInt(RECV_MEMBER(m_nDamageType)),
	RecvPropInt(RECV_MEMBER(m_nHitBox)), RecvPropInt(RECV_MEMBER(m_nEntIndex)), RecvPropInt(RECV_MEMBER(m_nColor)),
	RecvPropFloat(RECV_MEMBER(m_flRadius)),
RECV_TABLE_END()
