#include "client/entities/c_brush_entities.h"

#include <cmath>

#include "platform/engine/iclientnetworkable.h"

#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/player/c_baseplayer.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

QV_CLIENT_CLASS_IMPL(C_FuncAreaPortalWindow, DT_FuncAreaPortalWindow, CFuncAreaPortalWindow);
RECV_TABLE_BEGIN(C_FuncAreaPortalWindow, DT_FuncAreaPortalWindow)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropFloat(RECV_MEMBER(m_flFadeStartDist)), RecvPropFloat(RECV_MEMBER(m_flFadeDist)),
	RecvPropFloat(RECV_MEMBER(m_flTranslucencyLimit)), RecvPropInt(RECV_MEMBER(m_iBackgroundModelIndex)),
RECV_TABLE_END()

float C_FuncAreaPortalWindow::GetTranslucency()
{
	// The distance to the window's box, not to its origin: a wide window is near along all its width.
	const Vector& view = MainViewOrigin();
	const Vector mins = GetAbsOrigin() + CollisionProp()->m_vecMins;
	const Vector maxs = GetAbsOrigin() + CollisionProp()->m_vecMaxs;
	Vector nearest;
	for (int i = 0; i < 3; ++i)
		nearest[i] = view[i] < mins[i] ? mins[i] : (view[i] > maxs[i] ? maxs[i] : view[i]);
	float distance = (nearest - view).Length();
	if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
		distance *= player->GetFOVRatio();

	const float limit = m_flTranslucencyLimit;
	const float band = m_flFadeDist - m_flFadeStartDist;
	// A map that sets both distances equal fades in one step at the start distance instead of dividing by zero.
	float value;
	if (band == 0.0f)
		value = distance < m_flFadeStartDist ? limit : 1.0f;
	else
		value = limit + (distance - m_flFadeStartDist) * (1.0f - limit) / band;
	return value < limit ? limit : (value > 1.0f ? 1.0f : value);
}

QV_CLIENT_CLASS_IMPL(C_FuncTrackTrain, DT_FuncTrackTrain, CFuncTrackTrain);
RECV_TABLE_BEGIN(C_FuncTrackTrain, DT_FuncTrackTrain)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
RECV_TABLE_END()

void C_FuncTrackTrain::OnDataChanged(DataUpdateType_t updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType != DATA_UPDATE_CREATED)
		return;
	const Vector size = CollisionProp()->m_vecMaxs - CollisionProp()->m_vecMins;
	// Ties go to the later axis: a cube stands along z.
	if (size.x > size.y && size.x > size.z)
		m_nLongAxis = 0;
	else if (size.y > size.z)
		m_nLongAxis = 1;
	else
		m_nLongAxis = 2;
	m_flLength = size[m_nLongAxis];
	const float a = size[(m_nLongAxis + 1) % 3], b = size[(m_nLongAxis + 2) % 3];
	m_flRadius = 0.5f * sqrtf(a * a + b * b);
}
