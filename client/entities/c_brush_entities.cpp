/*
 * Receives the networked state of several brush entities and turns it into what the client draws
 * and hears. The portal window and the LOD brush work from the distance to the current view,
 * scaled by the local player's zoom, to choose a blend or whether to draw. The occluder passes its
 * state on to the engine with each data update. The track train measures its box once on creation,
 * and its sound code later uses those measures to move the sound along its length.
 */
#include "client/entities/c_brush_entities.h"

#include <cmath>

#include "platform/engine/iclientnetworkable.h"

#include "brodel1/convar/convar.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

ConVar lod_Enable("lod_Enable", "1", 0);
// The width of the band past m_fDisappearDist: with 800, a brush that starts to go at 1000 is gone
// at 1800.
ConVar lod_TransitionDist("lod_TransitionDist", "800", 0);
ConVar r_DoCovertTransitions("r_DoCovertTransitions", "1", 0x1000);

namespace
{
constexpr int kBrushModel = 1;
constexpr unsigned kTranslucentPass = 0x80000000u;

// The distance from the current view, as the local player's zoom makes it look.
float ViewDistanceScaled(float distance)
{
	// A ratio of 0.5 makes 1000 units count as 500. Without a local player the distance stays as
	// it is.
	if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
		distance *= player->GetFOVRatio();
	return distance;
}

} // namespace

QV_CLIENT_CLASS_IMPL(C_FuncAreaPortalWindow, DT_FuncAreaPortalWindow, CFuncAreaPortalWindow);
RECV_TABLE_BEGIN(C_FuncAreaPortalWindow, DT_FuncAreaPortalWindow)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropFloat(RECV_MEMBER(m_flFadeStartDist)), RecvPropFloat(RECV_MEMBER(m_flFadeDist)),
	RecvPropFloat(RECV_MEMBER(m_flTranslucencyLimit)), RecvPropInt(RECV_MEMBER(m_iBackgroundModelIndex)),
RECV_TABLE_END()

float C_FuncAreaPortalWindow::GetTranslucency()
{
	// The distance to the window's box, not to its origin: a wide window is near along all its width.
	const float distance = ViewDistanceScaled(CollisionProp()->DistanceFromPoint(CurrentViewOrigin()));

	// The limit is the lowest opacity, reached at the start distance. With start 100, end 300 and
	// limit 0.2, a distance of 200 gives 0.2 + 100 * 0.8 / 200 = 0.6.
	const float limit = m_flTranslucencyLimit;
	const float band = m_flFadeDist - m_flFadeStartDist;
	// A map that sets both distances equal fades in one step at the start distance instead of dividing by zero.
	float value;
	if (band == 0.0f)
		value = distance < m_flFadeStartDist ? limit : 1.0f;
	else
		value = limit + (distance - m_flFadeStartDist) * (1.0f - limit) / band;
	// Nearer than the start the line falls below the limit, and past the end it rises above 1, so
	// both sides are cut off here.
	return value < limit ? limit : (value > 1.0f ? 1.0f : value);
}

int C_FuncAreaPortalWindow::DrawModel(int flags)
{
	const model_t* model = GetModel();
	// Returning 0 tells the caller that nothing was drawn; past this point the result is 1, even
	// if the background model is not found.
	if (!WasInterpolatedThisFrame() || !model || !modelinfo || modelinfo->GetModelType(model) != kBrushModel || !render)
		return 0;
	const bool translucent = (static_cast<unsigned>(flags) & kTranslucentPass) != 0;
	render->SetBlend(GetTranslucency());
	const Vector& origin = GetAbsOrigin();
	const QAngle& angles = GetAbsAngles();
	render->DrawBrushModel(this, model, origin, angles, translucent);
	if (m_iBackgroundModelIndex >= 0)
	{
		// The blend set for the window would otherwise carry over to the background, which is
		// drawn at full opacity in the same place.
		render->SetBlend(1.0f);
		const model_t* background = modelinfo->GetModel(m_iBackgroundModelIndex);
		if (background && modelinfo->GetModelType(background) == kBrushModel)
		{
			const Vector& backgroundOrigin = GetAbsOrigin();
			const QAngle& backgroundAngles = GetAbsAngles();
			render->DrawBrushModel(this, background, backgroundOrigin, backgroundAngles, translucent);
		}
	}
	return 1;
}

QV_CLIENT_CLASS_IMPL(C_BaseDoor, DT_BaseDoor, CBaseDoor);
RECV_TABLE_BEGIN(C_BaseDoor, DT_BaseDoor)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropFloat(RECV_MEMBER(m_flWaveHeight)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_Func_LOD, DT_Func_LOD, CFunc_LOD);
RECV_TABLE_BEGIN(C_Func_LOD, DT_Func_LOD)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropFloat(RECV_MEMBER(m_fDisappearDist)),
RECV_TABLE_END()

bool C_Func_LOD::LODTest()
{
	// With LOD off the brush is drawn, and the remembered zone and state stay as they were.
	if (!lod_Enable.GetInt())
		return true;
	// Measured to the centre of the brush, unlike the portal window, which measures to its box.
	const float distance = ViewDistanceScaled((CurrentViewOrigin() - WorldSpaceCenter()).Length());
	const float start = m_fDisappearDist;
	const float end = start + lod_TransitionDist.GetFloat();
	// Outside the band the answer depends on distance alone, and the zone records which side the
	// view was on last. With a transition distance of 0 there is no band, and the brush goes
	// exactly at start.
	if (distance < start)
	{
		m_bLastDrawn = true;
		m_nLastZone = 0;
		return true;
	}
	if (distance >= end)
	{
		m_nLastZone = 1;
		m_bLastDrawn = false;
		return false;
	}
	if (!r_DoCovertTransitions.GetInt())
	{
		// In view the brush holds what it was: the change waits until nobody sees it.
		Vector mins, maxs;
		GetRenderBounds(mins, maxs);
		const Vector centre = GetRenderOrigin() + (mins + maxs) * 0.5f;
		if (!CullSphereToCurrentView(centre, (maxs - mins).Length() * 0.5f))
			return m_bLastDrawn;
	}
	// Inside the band the brush changes once, towards the side being approached: coming from near
	// it turns off, coming from far it turns on. Later calls in the band match neither case and
	// keep that state.
	if (m_nLastZone == 0 && m_bLastDrawn)
		m_bLastDrawn = false;
	else if (m_nLastZone == 1 && !m_bLastDrawn)
		m_bLastDrawn = true;
	return m_bLastDrawn;
}

int C_Func_LOD::GetFadeAlpha()
{
	// The same start and end as in LODTest, so the two have to change together.
	return ComputeFadeAlpha(this, m_fDisappearDist, m_fDisappearDist + lod_TransitionDist.GetFloat(), 1.0f);
}

QV_CLIENT_CLASS_IMPL(C_FuncMonitor, DT_FuncMonitor, CFuncMonitor);
RECV_TABLE_BEGIN(C_FuncMonitor, DT_FuncMonitor)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_FuncOccluder, DT_FuncOccluder, CFuncOccluder);
// This table does not include DT_BaseEntity, so the two fields listed are all it receives.
RECV_TABLE_BEGIN(C_FuncOccluder, DT_FuncOccluder)
RecvPropInt(RECV_MEMBER(m_bActive)), RecvPropInt(RECV_MEMBER(m_nOccluderIndex)),
RECV_TABLE_END()

void C_FuncOccluder::OnDataChanged(DataUpdateKind updateType)
{
	// The base class handles the update first; the engine is then told the state on each update,
	// not only on creation.
	C_BaseEntity::OnDataChanged(updateType);
	if (engine)
		engine->ActivateOccluder(m_nOccluderIndex, m_bActive);
}

QV_CLIENT_CLASS_IMPL(C_FuncTrackTrain, DT_FuncTrackTrain, CFuncTrackTrain);
RECV_TABLE_BEGIN(C_FuncTrackTrain, DT_FuncTrackTrain)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
RECV_TABLE_END()

void C_FuncTrackTrain::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// Later updates keep the axis, length and radius found on creation, even if the bounds change.
	if (updateType != UPDATE_KIND_CREATED)
		return;
	const Vector size = CollisionProp()->m_vecMaxs - CollisionProp()->m_vecMins;
	// Ties go to the later axis: a cube stands along z.
	if (size.x > size.y && size.x > size.z)
		m_nLongAxis = 0;
	else if (size.y > size.z)
		m_nLongAxis = 1;
	else
		m_nLongAxis = 2;
	// The radius is half the diagonal of the cross-section. A box of 100 by 60 by 80 has axis 0,
	// length 100 and radius 0.5 * sqrt(3600 + 6400) = 50.
	m_flLength = size[m_nLongAxis];
	const float a = size[(m_nLongAxis + 1) % 3], b = size[(m_nLongAxis + 2) % 3];
	m_flRadius = 0.5f * sqrtf(a * a + b * b);
}

// Places the sound at the point of the train's centre line nearest to the main view, so a long
// train is heard along its whole length. Each output pointer may be null, and a dormant train
// leaves them all untouched.
bool C_FuncTrackTrain::GetSoundSpatialization(SoundSpatialization& info)
{
	if (IsDormant())
		return false;
	if (info.radius)
		*info.radius = m_flRadius;
	if (info.origin)
	{
		Vector axes[3];
		AnglesToVectors(GetAbsAngles(), &axes[0], &axes[1], &axes[2]);
		// The box's y axis is the frame's left, its z axis the frame's up.
		const Vector direction = m_nLongAxis == 1 ? axes[1] * -1.0f : axes[m_nLongAxis];
		Vector mins, maxs;
		WorldSpaceAABB(&mins, &maxs);
		// The world box is aligned to the axes, but its centre is also that of the turned box, so
		// the line can run from there by half the length each way.
		const Vector centre = (mins + maxs) * 0.5f;
		const Vector start = centre - direction * (m_flLength * 0.5f);
		const float along = DotProduct(MainViewOrigin() - start, direction);
		// Held to the ends of the train: with length 200, a view 260 along the line gets the far
		// end, and one at 50 gets the point 50 from the start.
		const float clamped = along < 0.0f ? 0.0f : (along > m_flLength ? m_flLength : along);
		*info.origin = start + direction * clamped;
	}
	if (info.angles)
		*info.angles = CollisionProp()->GetCollisionAngles();
	return true;
}
