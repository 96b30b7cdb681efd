#include "client/entities/c_brush_entities.h"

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
