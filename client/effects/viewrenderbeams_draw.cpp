// Drawing the service's beams: the pooled ones when the leaf system asks, and
// the beam entity's one-off beam. The kind picks the routine; halos, lasers
// and follow trails depend on where the view is.
#include <algorithm>
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "client/effects/c_beam.h"
#include "client/effects/viewrenderbeams_internal.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"

namespace
{

// A negative index or an absent modelinfo interface gives null, so callers have one pointer to
// test.
const model_t* ViewrenderbeamsDrawModelOf(int index) { return modelinfo && index >= 0 ? modelinfo->GetModel(index) : nullptr; }

// The vector comes in by value because NormalizeVector works in place; the caller's copy keeps its
// length.
Vector Normalized(Vector v)
{
	NormalizeVector(v);
	return v;
}

// The input and output may be the same array, as DrawBeam uses it, since each component is read
// before it is written.
void Scaled(const float* in, float scale, float* out)
{
	for (int i = 0; i < 3; ++i)
		out[i] = in[i] * scale;
}

Vector ScreenOf(const Vector& point)
{
	Vector screen;
	UTIL_WorldToScreen(point, screen);
	return screen;
}
} // namespace

void CViewRenderBeams::DrawBeam(Beam_t* beam)
{
	// This test comes before the kind is looked at, so a follow beam with a delta under 0.1 units
	// also skips the upkeep of its trail for that draw.
	if (beam->delta.Length() < 0.1f)
		return;
	// A negative model index also pulls the beam's end time to now; an index that gives no model
	// only skips this draw.
	if (beam->modelIndex < 0)
	{
		beam->die = ClientCurTime();
		return;
	}
	const model_t* sprite = ViewrenderbeamsDrawModelOf(beam->modelIndex);
	if (!sprite)
		return;
	const model_t* halo = ViewrenderbeamsDrawModelOf(beam->haloIndex);
	const int frameCount = std::max(1, beam->frameCount);
	// The frame runs on the client clock, with beam->frame as the offset. At time 10.25, rate 10,
	// offset 3 and 8 frames, 105.5 is cut to 105 and gives frame 1. The count is held to at least
	// 1 because the remainder by zero is undefined.
	const int frame = static_cast<int>(ClientCurTime() * beam->frameRate + beam->frame) % frameCount;
	const int renderMode = (beam->flags & FBEAM_SOLID) ? 0 : 5;

	float srcColor[3] = {beam->r, beam->g, beam->b};
	// Fade-in wins when both flags are set. At t = 0.25 it leaves a quarter of the colour, while
	// fade-out leaves three quarters.
	if (beam->flags & FBEAM_FADEIN)
		Scaled(srcColor, beam->t, srcColor);
	else if (beam->flags & FBEAM_FADEOUT)
		Scaled(srcColor, 1.0f - beam->t, srcColor);
	// Two colours go on from here, both brought from 0..255 to 0..1. A red of 255 with brightness
	// 51 gives 1.0 in srcColor and 0.2 in color: the halo takes the first, so brightness does not
	// dim it, and the beam takes the second.
	Scaled(srcColor, 1.0f / 255.0f, srcColor);
	float color[3];
	Scaled(srcColor, beam->brightness / 255.0f, color);

	const float fFrame = static_cast<float>(frame);
	switch (beam->kind)
	{
	case BEAMKIND_POINTS:
		if (halo)
			DrawBeamWithHalo(beam, frame, renderMode, color, srcColor, sprite, halo);
		else
			DrawSegments(NOISE_DIVISIONS, beam->rgNoise, sprite, fFrame, renderMode, beam->attachment[0], beam->delta,
						 beam->width, beam->endWidth, beam->amplitude, beam->freq, beam->speed, beam->segments,
						 beam->flags, color, beam->fadeLength);
		break;
	case BEAMKIND_DISK:
		DrawDisk(NOISE_DIVISIONS, beam->rgNoise, sprite, fFrame, renderMode, beam->attachment[0], beam->delta,
				 beam->width, beam->amplitude, beam->freq, beam->speed, beam->segments, color);
		break;
	case BEAMKIND_CYLINDER:
		DrawCylinder(NOISE_DIVISIONS, beam->rgNoise, sprite, fFrame, renderMode, beam->attachment[0], beam->delta,
					 beam->width, beam->amplitude, beam->freq, beam->speed, beam->segments, color);
		break;
	case BEAMKIND_FOLLOW:
		DrawBeamFollowTrail(beam, frame, renderMode, color, sprite, ClientFrameTime());
		break;
	case BEAMKIND_RING:
	case BEAMKIND_RINGPOINT:
		DrawRing(NOISE_DIVISIONS, beam->rgNoise, Noise_Divide, sprite, fFrame, renderMode, beam->attachment[0],
				 beam->delta, beam->width, beam->amplitude, beam->freq, beam->speed, beam->segments, color);
		break;
	case BEAMKIND_SPLINE:
		DrawSplineSegments(NOISE_DIVISIONS, beam->rgNoise, sprite, halo, beam->haloScale, fFrame, renderMode,
						   beam->numAttachments, beam->attachment, beam->width, beam->endWidth, beam->amplitude,
						   beam->freq, beam->speed, beam->segments, beam->flags, color, beam->fadeLength);
		break;
	case BEAMKIND_LASER:
		DrawLaser(beam, frame, renderMode, color, sprite);
		break;
	case BEAMKIND_TESLA:
		DrawTesla(beam, frame, renderMode, color, sprite);
		break;
	default:
		DevWarning("CViewRenderBeams::DrawBeam:  Unknown beam type %i\n", beam->kind);
		break;
	}
}

// The beam dims as the view nears its line, while the halo at its start grows and shows only from
// the side the beam points to. Distances are measured to the endless line through the beam, not to
// the segment.
void CViewRenderBeams::DrawBeamWithHalo(Beam_t* beam, int frame, int renderMode, const float* color,
										const float* srcColor, const model_t* sprite, const model_t* halo)
{
	const Vector& origin = CurrentViewOrigin();
	const Vector dir = Normalized(beam->attachment[1] - beam->attachment[0]);
	const Vector toView = Normalized(origin - beam->attachment[0]);
	const float dot = DotProduct(dir, toView);
	// A view behind the start gives 0 and so no halo. The doubling brings fade to 1 at a dot of
	// 0.5, which is 60 degrees off the beam.
	const float fade = dot < 0.0f ? 0.0f : dot * 2.0f;

	const Vector closest = beam->attachment[0] + dir * DotProduct(origin - beam->attachment[0], dir);
	const float distance = (origin - closest).Length();
	const float threshold = 4.0f * beam->width;
	float scale = 1.0f;
	// Full colour from four widths away, none at one width or nearer. With width 2 the threshold
	// is 8, and a distance of 5 gives 1 - (-3 / -6) = 0.5.
	if (distance < threshold)
		scale = std::clamp(1.0f - (distance - threshold) / (beam->width - threshold), 0.0f, 1.0f);
	float scaled[3];
	Scaled(color, scale, scaled);
	// Without FBEAM_HALOBEAM the beam keeps its start width to the end and is drawn with 2
	// segments, whatever its own endWidth and segments say.
	if (beam->flags & FBEAM_HALOBEAM)
		DrawSegments(NOISE_DIVISIONS, beam->rgNoise, sprite, static_cast<float>(frame), renderMode,
					 beam->attachment[0], beam->delta, beam->width, beam->endWidth, beam->amplitude, beam->freq,
					 beam->speed, beam->segments, beam->flags, scaled, beam->fadeLength);
	else
		DrawSegments(NOISE_DIVISIONS, beam->rgNoise, sprite, static_cast<float>(frame), renderMode,
					 beam->attachment[0], beam->delta, beam->width, beam->width, beam->amplitude, beam->freq,
					 beam->speed, 2, beam->flags, scaled, beam->fadeLength);

	// The visibility query is made before fade is tested, so it also runs on draws where the halo
	// faces away.
	PixelVisQueryParams params;
	params.Init(beam->attachment[0], beam->m_haloProxySize);
	const float visible = PixelVis_FractionVisible(params, beam->m_queryHandleHalo);
	if (fade == 0.0f || visible <= 0.0f)
		return;
	// The halo goes from one to two times haloScale between four widths and half a width. With
	// width 2, a distance of 4.5 gives (-3.5 / -7) + 1 = 1.5.
	const float haloSize =
		std::clamp((distance - threshold) / (beam->width * 0.5f - threshold) + 1.0f, 1.0f, 2.0f) * beam->haloScale;
	float haloColor[3];
	Scaled(srcColor, std::clamp(fade * fade, 0.0f, 1.0f) * visible, haloColor);
	DrawHalo(halo, static_cast<float>(frame), 3, beam->attachment[0], haloSize, haloColor);
}

void CViewRenderBeams::DrawTesla(Beam_t* beam, int frame, int renderMode, const float* color, const model_t* sprite)
{
	DrawTeslaSegments(NOISE_DIVISIONS, beam->rgNoise, sprite, static_cast<float>(frame), renderMode,
					  beam->attachment[0], beam->delta, beam->width, beam->endWidth, beam->amplitude, beam->freq,
					  beam->speed, beam->segments, beam->flags, color, beam->fadeLength);
}

// The laser shows when it points against the view direction, and fades both with that angle and
// with the distance of the view from its line.
void CViewRenderBeams::DrawLaser(Beam_t* beam, int frame, int renderMode, const float* color, const model_t* sprite)
{
	const Vector dir = Normalized(beam->attachment[1] - beam->attachment[0]);
	Vector forward;
	AnglesToForward(CurrentViewAngles(), forward);
	const float dot = DotProduct(dir, forward);
	if (dot > 0.0f)
		return;
	// The dot is zero or negative here, and the even power makes it positive. It falls off
	// steeply: -0.9 gives about 0.35, and -0.5 gives about 0.001, which the 1/255 test below
	// drops.
	float fade = std::pow(dot, 10.0f);
	const Vector toView = CurrentViewOrigin() - beam->attachment[0];
	const float distance = (toView - dir * DotProduct(toView, dir)).Length();
	if (distance > 30.0f)
	{
		// Past 30 units the fade drops with the cube of k and ends at 94 units. At 62 units k is
		// 0.5 and the fade is multiplied by 0.125.
		const float k = 1.0f - (distance - 30.0f) / 64.0f;
		if (k <= 0.0f)
			return;
		fade *= k * k * k;
	}
	if (fade < 1.0f / 255.0f)
		return;
	float faded[3];
	Scaled(color, fade, faded);
	DrawSegments(NOISE_DIVISIONS, beam->rgNoise, sprite, static_cast<float>(frame), renderMode, beam->attachment[0],
				 beam->delta, beam->width, beam->endWidth, beam->amplitude, beam->freq, beam->speed, beam->segments,
				 beam->flags, faded, beam->fadeLength);
}

// Drawing also keeps up the trail: it frees dead nodes, may add one and moves the rest by
// frameTime. A second draw in the same frame therefore moves the nodes again.
void CViewRenderBeams::DrawBeamFollowTrail(Beam_t* beam, int frame, int renderMode, const float* color,
										   const model_t* sprite, float frameTime)
{
	// The head may change or become null here, so this has to come before the head is read.
	FreeDeadTrails(&beam->trail);
	bool added = false;
	float distance = 0.0f;
	if (beam->flags & FBEAM_STARTENTITY)
	{
		if (beam->trail)
			distance = (beam->trail->org - beam->attachment[0]).Length();
		// The newest node is at the head. A new one is wanted for an empty trail or once the beam
		// has moved 32 units from the head; when the free list is empty, the trail goes on with
		// the nodes it has.
		const bool wanted = !beam->trail || distance >= 32.0f;
		if (wanted && m_pFreeTrails)
		{
			BeamTrail_t* node = m_pFreeTrails;
			m_pFreeTrails = node->next;
			node->org = beam->attachment[0];
			// For a follow beam, amplitude is the life of a node in seconds. Each new node also
			// moves the beam's own end time, so the beam's end time matches that of its newest
			// node.
			node->die = ClientCurTime() + beam->amplitude;
			node->vel = Vector();
			node->next = beam->trail;
			beam->trail = node;
			beam->die = ClientCurTime() + beam->amplitude;
			added = true;
		}
	}
	if (!beam->trail)
		return;
	Vector start, screenCurrent, screenLast;
	BeamTrail_t* first = beam->trail;
	// The head lies on the beam's position, or the beam no longer has its start entity flag and
	// distance stayed 0. The drawing then begins at the head and needs a second node; otherwise it
	// begins at the beam's position and runs to the head.
	if (added || distance == 0.0f)
	{
		if (!first->next)
			return;
		start = first->org;
		screenLast = ScreenOf(first->org);
		screenCurrent = ScreenOf(first->next->org);
		first = first->next;
	}
	else
	{
		start = beam->attachment[0];
		screenLast = ScreenOf(beam->attachment[0]);
		screenCurrent = ScreenOf(first->org);
	}
	DrawBeamFollow(sprite, first, static_cast<float>(frame), renderMode, start, screenCurrent, screenLast, beam->die,
				   0.0f, 0.0f, beam->width, beam->amplitude, 0.0f, color);
	for (BeamTrail_t* node = beam->trail; node; node = node->next)
		node->org += node->vel * frameTime;
}

// The beam lives on the stack for this one draw, outside the pool's lists. SetupBeam fills it
// first, the entity's own values then overwrite some fields, and UpdateBeam has to see the final
// kind, flags and ends.
void CViewRenderBeams::DrawBeam(C_Beam* entity)
{
	Beam_t beam;
	BeamInfo_t info;
	info.kind = BEAMKIND_POINTS;
	info.segments = -1;
	info.start = entity->GetAbsStartPos();
	info.end = entity->GetAbsEndPos();
	info.modelIndex = entity->GetModelIndex();
	info.haloIndex = entity->m_nHaloIndex;
	info.haloScale = entity->m_fHaloScale;
	info.life = 0.0f;
	info.width = entity->m_fWidth;
	info.endWidth = entity->m_fEndWidth;
	info.fadeLength = entity->m_fFadeLength;
	info.amplitude = entity->m_fAmplitude;
	info.brightness = static_cast<float>(entity->GetFxBlend());
	info.speed = entity->m_fSpeed;
	SetupBeam(&beam, info);
	beam.frame = static_cast<float>(static_cast<int>(entity->m_fStartFrame));
	beam.frameRate = entity->m_flFrameRate;
	const color32& colour = entity->GetRenderColor();
	beam.r = colour.r;
	beam.g = colour.g;
	beam.b = colour.b;
	if (entity->m_nHaloIndex > 0)
	{
		// The handle belongs to the entity because the local beam is gone after the draw, while
		// the query's state has to last from one draw to the next.
		beam.m_queryHandleHalo = &entity->m_queryHandleHalo;
		// No end width gives the largest proxy; only no halo or width at all as well is no number.
		const float size = entity->m_fHaloScale / entity->m_fEndWidth * entity->m_fWidth + 1.0f;
		// NaN is tested first because std::clamp would pass it through. A halo scale of 2, end
		// width 4 and width 8 give 2 / 4 * 8 + 1 = 5.
		beam.m_haloProxySize = std::isnan(size) ? 1.0f : std::clamp(size, 1.0f, 8.0f);
	}
	const int ends = entity->NumEnds();
	auto takeEnds = [&](int count)
	{
		for (int i = 0; i < count && i < MAX_BEAM_ENTS; ++i)
		{
			C_BaseEntity* end = entity->EndEntity(i);
			beam.entity[i] = end ? end->GetRefEHandle() : CHandleBase();
			beam.attachmentIndex[i] = entity->m_nAttachIndex[i];
		}
		beam.numAttachments = ends;
	};
	switch (entity->m_nBeamType)
	{
	case BEAM_ENTPOINT:
		beam.kind = BEAMKIND_POINTS;
		// Here an end counts as an entity end only if its entity is found, so one end may follow
		// an entity while the other is a plain point.
		beam.flags = (entity->EndEntity(0) ? FBEAM_STARTENTITY : 0) | (entity->EndEntity(1) ? FBEAM_ENDENTITY : 0);
		takeEnds(2);
		break;
	case BEAM_ENTS:
		beam.kind = BEAMKIND_POINTS;
		beam.flags = FBEAM_STARTENTITY | FBEAM_ENDENTITY;
		takeEnds(2);
		break;
	case BEAM_SPLINE:
		beam.kind = BEAMKIND_SPLINE;
		beam.flags = FBEAM_STARTENTITY | FBEAM_ENDENTITY;
		takeEnds(ends);
		break;
	case BEAM_LASER:
		beam.kind = BEAMKIND_LASER;
		beam.flags = FBEAM_STARTENTITY | FBEAM_ENDENTITY;
		takeEnds(2);
		break;
	default: // points and hose: the two points only
		beam.kind = BEAMKIND_POINTS;
		beam.flags = 0;
		break;
	}
	// The mask lets FBEAM_SOLID through but holds back the entity-end and fade bits, so the
	// entity's flags cannot undo the choice made in the switch. This must follow the switch, whose
	// cases assign flags outright.
	beam.flags |= entity->m_nBeamFlags & 0x2f0;
	// In a reflection view the beam is left out when its first end's entity is in render group 3
	// or 4. Returning here leaves nothing to give back to the pool.
	if (C_BaseEntity* start = entity->EndEntity(0); start && CurrentViewID() == VIEW_ID_REFLECTION)
	{
		const int group = start->ChooseRenderGroup();
		if (group == 3 || group == 4)
			return;
	}
	UpdateBeam(&beam, ClientFrameTime());
	DrawBeam(&beam);
}
