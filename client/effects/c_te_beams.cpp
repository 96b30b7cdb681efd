// The beam kinds of temporary entity: each makes one beam of the view-beam
// service from the shared fields of the base beam and its own ends.
#include <cstddef>

#include "client/effects/c_te_kinds.h"
#include "client/effects/viewrenderbeams.h"
#include "platform/brodel0/dbg.h"

namespace
{
// Turns beam events into calls on the view-beam service, whether they came over the network or
// were raised by client code. A received event fills one of these shared objects through its
// receive table, and PostDataUpdate then makes the beam; most local routines fill the same object
// by hand and call PostDataUpdate themselves. Fields stay in an object between events, so a
// routine has to set every field its handler reads before that call. Base fields go in through
// FillBase and out through BeamArgs, which scales two of them. Without a beam service no beam is
// made.
C_TEBeamEntPoint g_TEBeamEntPoint;
C_TEBeamEnts g_TEBeamEnts;
C_TEBeamLaser g_TEBeamLaser;
C_TEBeamPoints g_TEBeamPoints;
C_TEBeamRing g_TEBeamRing;
C_TEBeamRingPoint g_TEBeamRingPoint;
C_TEBeamFollow g_TEBeamFollow;
C_TEBeamSpline g_TEBeamSpline;

// The base fields as every beam kind hands them on: no halo scale, brightness a,
// speed and frame rate in tenths.
struct BeamArgs
{
	// Converts the base fields once, so that the handlers can pass plain values on. Speed and
	// frame rate are stored as whole tenths: a speed of 25 becomes 2.5 and a frame rate of 100
	// becomes 10. Fade length, brightness and colour only change type, so 255 becomes 255.0 and is
	// not brought into 0..1.
	explicit BeamArgs(const C_TEBaseBeam& beam)
		: model(beam.m_nModelIndex), halo(beam.m_nHaloIndex), life(beam.m_fLife), width(beam.m_fWidth),
		  endWidth(beam.m_fEndWidth), fade(static_cast<float>(beam.m_nFadeLength)), amplitude(beam.m_fAmplitude),
		  brightness(static_cast<float>(beam.a)), speed(beam.m_nSpeed * 0.1f), startFrame(beam.m_nStartFrame),
		  frameRate(beam.m_nFrameRate * 0.1f), r(static_cast<float>(beam.r)), g(static_cast<float>(beam.g)),
		  b(static_cast<float>(beam.b))
	{
	}
	// Members are initialised in the order declared here, whatever the order of the constructor's
	// list, so keep the two in step when adding one.
	int model, halo;
	float life, width, endWidth, fade, amplitude, brightness, speed;
	int startFrame;
	float frameRate, r, g, b;
};

// Writes the base fields raw: speed and frame rate must still be in tenths, since BeamArgs scales
// them later and scaling here as well would do it twice. It leaves m_nFlags alone, which keeps its
// value from an earlier event; only the two ring handlers pass the flags on, and their local
// routines set them after this call.
void FillBase(C_TEBaseBeam& beam, int modelIndex, int haloIndex, int startFrame, int frameRate, float life,
			  float width, float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	beam.m_nModelIndex = modelIndex;
	beam.m_nHaloIndex = haloIndex;
	beam.m_nStartFrame = startFrame;
	beam.m_nFrameRate = frameRate;
	beam.m_fLife = life;
	beam.m_fWidth = width;
	beam.m_fEndWidth = endWidth;
	beam.m_nFadeLength = fadeLength;
	beam.m_fAmplitude = amplitude;
	beam.r = r;
	beam.g = g;
	beam.b = b;
	beam.a = a;
	beam.m_nSpeed = speed;
}
} // namespace

// The base kind: made afresh for each event, it does nothing with it.
RECV_TABLE_BEGIN(C_TEBaseBeam, DT_BaseBeam)
RecvPropInt(RECV_MEMBER(m_nModelIndex)), RecvPropInt(RECV_MEMBER(m_nHaloIndex)), RecvPropInt(RECV_MEMBER(m_nStartFrame)),
	RecvPropInt(RECV_MEMBER(m_nFrameRate)), RecvPropFloat(RECV_MEMBER(m_fLife)), RecvPropFloat(RECV_MEMBER(m_fWidth)),
	RecvPropFloat(RECV_MEMBER(m_fEndWidth)), RecvPropInt(RECV_MEMBER(m_nFadeLength)),
	RecvPropFloat(RECV_MEMBER(m_fAmplitude)), RecvPropInt(RECV_MEMBER(m_nSpeed)), RecvPropInt(RECV_MEMBER(r)),
	RecvPropInt(RECV_MEMBER(g)), RecvPropInt(RECV_MEMBER(b)), RecvPropInt(RECV_MEMBER(a)),
	RecvPropInt(RECV_MEMBER(m_nFlags)),
RECV_TABLE_END()

static IClientNetworkable* CreateClientClass_C_TEBaseBeam(int entityIndex, int serialNumber)
{
	// The kinds below hand their macro a shared object, while this makes a new heap object per
	// call and keeps no pointer to it, so it belongs to the caller. Init gives it its entity index
	// and serial number before anyone else sees it.
	C_TEBaseBeam* object = new C_TEBaseBeam;
	object->Init(entityIndex, serialNumber);
	return object;
}
// Ties the registered name, which has no underscore after the C, to the maker function and the
// DT_BaseBeam table. The macro lines below follow the same naming.
ClientClass g_C_TEBaseBeam_ClassReg("CTEBaseBeam", CreateClientClass_C_TEBaseBeam, nullptr,
									&REFERENCE_RECV_TABLE(DT_BaseBeam));
ClientClass* C_TEBaseBeam::GetClientClass() { return &g_C_TEBaseBeam_ClassReg; }

// Each kind pairs this macro, which takes its class, table, registered name and shared object,
// with a receive table listing the fields that arrive. Nesting DT_BaseBeam as "baseclass" brings
// in the base fields without listing them again. The spline is the exception: it takes a point
// count and an array of points, and no base fields.
QV_TEMP_ENTITY_CLASS_IMPL(C_TEBeamEntPoint, DT_TEBeamEntPoint, CTEBeamEntPoint, g_TEBeamEntPoint)
RECV_TABLE_BEGIN(C_TEBeamEntPoint, DT_TEBeamEntPoint)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseBeam)), RecvPropInt(RECV_MEMBER(m_nStartEntity)),
	RecvPropInt(RECV_MEMBER(m_nEndEntity)), RecvPropVector(RECV_MEMBER(m_vecStartPoint)),
	RecvPropVector(RECV_MEMBER(m_vecEndPoint)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEBeamEnts, DT_TEBeamEnts, CTEBeamEnts, g_TEBeamEnts)
RECV_TABLE_BEGIN(C_TEBeamEnts, DT_TEBeamEnts)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseBeam)), RecvPropInt(RECV_MEMBER(m_nStartEntity)),
	RecvPropInt(RECV_MEMBER(m_nEndEntity)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEBeamLaser, DT_TEBeamLaser, CTEBeamLaser, g_TEBeamLaser)
RECV_TABLE_BEGIN(C_TEBeamLaser, DT_TEBeamLaser)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseBeam)), RecvPropInt(RECV_MEMBER(m_nStartEntity)),
	RecvPropInt(RECV_MEMBER(m_nEndEntity)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEBeamPoints, DT_TEBeamPoints, CTEBeamPoints, g_TEBeamPoints)
RECV_TABLE_BEGIN(C_TEBeamPoints, DT_TEBeamPoints)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseBeam)),
	RecvPropVector(RECV_MEMBER(m_vecStartPoint)), RecvPropVector(RECV_MEMBER(m_vecEndPoint)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEBeamRing, DT_TEBeamRing, CTEBeamRing, g_TEBeamRing)
RECV_TABLE_BEGIN(C_TEBeamRing, DT_TEBeamRing)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseBeam)), RecvPropInt(RECV_MEMBER(m_nStartEntity)),
	RecvPropInt(RECV_MEMBER(m_nEndEntity)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEBeamRingPoint, DT_TEBeamRingPoint, CTEBeamRingPoint, g_TEBeamRingPoint)
RECV_TABLE_BEGIN(C_TEBeamRingPoint, DT_TEBeamRingPoint)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseBeam)), RecvPropVector(RECV_MEMBER(m_vecCenter)),
	RecvPropFloat(RECV_MEMBER(m_flStartRadius)), RecvPropFloat(RECV_MEMBER(m_flEndRadius)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEBeamFollow, DT_TEBeamFollow, CTEBeamFollow, g_TEBeamFollow)
RECV_TABLE_BEGIN(C_TEBeamFollow, DT_TEBeamFollow)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseBeam)), RecvPropInt(RECV_MEMBER(m_iEntIndex)),
RECV_TABLE_END()

QV_TEMP_ENTITY_CLASS_IMPL(C_TEBeamSpline, DT_TEBeamSpline, CTEBeamSpline, g_TEBeamSpline)
RECV_TABLE_BEGIN(C_TEBeamSpline, DT_TEBeamSpline)
RecvPropInt(RECV_MEMBER(m_nPoints)), RecvPropVector(RECV_MEMBER_ARRAY(m_vecPoints)),
	RecvPropArray(kMaxBeamSplinePoints, static_cast<int>(sizeof(Vector)), "m_vecPoints"),
RECV_TABLE_END()

void C_TEBeamEntPoint::PostDataUpdate(DataUpdateKind)
{
	// The update kind is ignored in these handlers, so each call makes another beam, not just the
	// first for an object.
	if (!beams)
		return;
	const BeamArgs x(*this);
	// The points go as addresses of members, so the service gets real pointers even when a local
	// caller gave null.
	beams->CreateBeamEntPoint(m_nStartEntity, &m_vecStartPoint, m_nEndEntity, &m_vecEndPoint, x.model, x.halo, 0.0f,
							  x.life, x.width, x.endWidth, x.fade, x.amplitude, x.brightness, x.speed, x.startFrame,
							  x.frameRate, x.r, x.g, x.b);
}

// Both ends are entity numbers and no position is handed over. The closing -1 stands where the
// laser handler passes BEAMKIND_LASER.
void C_TEBeamEnts::PostDataUpdate(DataUpdateKind)
{
	if (!beams)
		return;
	const BeamArgs x(*this);
	beams->CreateBeamEnts(m_nStartEntity, m_nEndEntity, x.model, x.halo, 0.0f, x.life, x.width, x.endWidth, x.fade,
						  x.amplitude, x.brightness, x.speed, x.startFrame, x.frameRate, x.r, x.g, x.b, -1);
}

// Same fields and same service call as the entity beam above; only the last argument differs, so a
// change to the argument list belongs in both.
void C_TEBeamLaser::PostDataUpdate(DataUpdateKind)
{
	if (!beams)
		return;
	const BeamArgs x(*this);
	beams->CreateBeamEnts(m_nStartEntity, m_nEndEntity, x.model, x.halo, 0.0f, x.life, x.width, x.endWidth, x.fade,
						  x.amplitude, x.brightness, x.speed, x.startFrame, x.frameRate, x.r, x.g, x.b,
						  BEAMKIND_LASER);
}

void C_TEBeamPoints::PostDataUpdate(DataUpdateKind)
{
	if (!beams)
		return;
	const BeamArgs x(*this);
	beams->CreateBeamPoints(m_vecStartPoint, m_vecEndPoint, x.model, x.halo, 0.0f, x.life, x.width, x.endWidth, x.fade,
							x.amplitude, x.brightness, x.speed, x.startFrame, x.frameRate, x.r, x.g, x.b);
}

// Hands over m_nFlags as well as the base fields. The end width is passed as stored: a ring's
// spread is scaled in the local routine, so a received end width is used unscaled.
void C_TEBeamRing::PostDataUpdate(DataUpdateKind)
{
	if (!beams)
		return;
	const BeamArgs x(*this);
	beams->CreateBeamRing(m_nStartEntity, m_nEndEntity, x.model, x.halo, 0.0f, x.life, x.width, x.endWidth, x.fade,
						  x.amplitude, x.brightness, x.speed, x.startFrame, x.frameRate, x.r, x.g, x.b, m_nFlags);
}

// A ring around a fixed centre, going by its start and end radius, where the ring above goes by
// two entities.
void C_TEBeamRingPoint::PostDataUpdate(DataUpdateKind)
{
	if (!beams)
		return;
	const BeamArgs x(*this);
	beams->CreateBeamRingPoint(m_vecCenter, m_flStartRadius, m_flEndRadius, x.model, x.halo, 0.0f, x.life, x.width,
							   x.endWidth, x.fade, x.amplitude, x.brightness, x.speed, x.startFrame, x.frameRate, x.r,
							   x.g, x.b, m_nFlags);
}

// Unlike the other beam kinds, the trail takes its fields as they came.
void C_TEBeamFollow::PostDataUpdate(DataUpdateKind)
{
	// Amplitude, speed, start frame and frame rate arrive with the base fields but have no place
	// in this call. The brightness goes last, after the colour, and not before it as in the other
	// kinds.
	if (beams)
		beams->CreateBeamFollow(m_iEntIndex, m_nModelIndex, m_nHaloIndex, 0.0f, m_fLife, m_fWidth, m_fEndWidth,
								static_cast<float>(m_nFadeLength), static_cast<float>(r), static_cast<float>(g),
								static_cast<float>(b), static_cast<float>(a));
}

void C_TEBeamSpline::PostDataUpdate(DataUpdateKind) { DevMsg(1, "Beam spline with %i points received\n", m_nPoints); }

// --- local routines -------------------------------------------------------------------------------

void TempEntBeamEntPoint(IRecipientFilter&, float, int startEntity, const Vector* start, int endEntity,
						 const Vector* end, int modelIndex, int haloIndex, int startFrame, int frameRate, float life,
						 float width, float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a,
						 int speed)
{
	// The filter and the float after it are unnamed and unused, here and in the routines below, so
	// the beam is made at once on this client.
	C_TEBeamEntPoint& beam = g_TEBeamEntPoint;
	FillBase(beam, modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g, b,
			 a, speed);
	beam.m_nStartEntity = startEntity;
	beam.m_nEndEntity = endEntity;
	// A missing point becomes the world origin. It must be written even then, or the beam would
	// start at the point of an earlier event.
	beam.m_vecStartPoint = start ? *start : Vector(0.0f, 0.0f, 0.0f);
	beam.m_vecEndPoint = end ? *end : Vector(0.0f, 0.0f, 0.0f);
	beam.PostDataUpdate(UPDATE_KIND_CREATED);
}

void TempEntBeamEnts(IRecipientFilter&, float, int startEntity, int endEntity, int modelIndex, int haloIndex,
					 int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
					 float amplitude, int r, int g, int b, int a, int speed)
{
	// Fills the entity beam's own object, not the laser's, as the object's type decides which
	// handler runs and so which beam kind is asked for.
	C_TEBeamEnts& beam = g_TEBeamEnts;
	FillBase(beam, modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g, b,
			 a, speed);
	beam.m_nStartEntity = startEntity;
	beam.m_nEndEntity = endEntity;
	beam.PostDataUpdate(UPDATE_KIND_CREATED);
}

void TempEntBeamLaser(IRecipientFilter&, float, int startEntity, int endEntity, int modelIndex, int haloIndex,
					  int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
					  float amplitude, int r, int g, int b, int a, int speed)
{
	C_TEBeamLaser& beam = g_TEBeamLaser;
	FillBase(beam, modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g, b,
			 a, speed);
	beam.m_nStartEntity = startEntity;
	beam.m_nEndEntity = endEntity;
	beam.PostDataUpdate(UPDATE_KIND_CREATED);
}

void TempEntBeamPoints(IRecipientFilter&, float, const Vector* start, const Vector* end, int modelIndex, int haloIndex,
					   int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
					   float amplitude, int r, int g, int b, int a, int speed)
{
	C_TEBeamPoints& beam = g_TEBeamPoints;
	FillBase(beam, modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g, b,
			 a, speed);
	// As with the entity-to-point beam, a null end is stored as the zero vector, so the handler
	// can pass both points without a test.
	beam.m_vecStartPoint = start ? *start : Vector(0.0f, 0.0f, 0.0f);
	beam.m_vecEndPoint = end ? *end : Vector(0.0f, 0.0f, 0.0f);
	beam.PostDataUpdate(UPDATE_KIND_CREATED);
}

// A ring's spread is its end width in tenths; it has no fade.
void TempEntBeamRing(IRecipientFilter&, float, int startEntity, int endEntity, int modelIndex, int haloIndex,
					 int startFrame, int frameRate, float life, float width, float spread, float amplitude, int r,
					 int g, int b, int a, int speed, int flags)
{
	C_TEBeamRing& beam = g_TEBeamRing;
	// A spread of 20 is stored as an end width of 2.0, and the 0 after it is the fade length.
	// Speed and frame rate go in untouched, because BeamArgs turns them from tenths later.
	FillBase(beam, modelIndex, haloIndex, startFrame, frameRate, life, width, spread * 0.1f, 0, amplitude, r, g, b, a,
			 speed);
	beam.m_nStartEntity = startEntity;
	beam.m_nEndEntity = endEntity;
	beam.m_nFlags = flags;
	beam.PostDataUpdate(UPDATE_KIND_CREATED);
}

void TempEntBeamRingPoint(IRecipientFilter&, float, const Vector& center, float startRadius, float endRadius,
						  int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width,
						  float spread, float amplitude, int r, int g, int b, int a, int speed, int flags)
{
	// The spread is cut to a tenth here too, but the radii are stored as given: only the width is
	// in tenths, not the size of the ring.
	C_TEBeamRingPoint& beam = g_TEBeamRingPoint;
	FillBase(beam, modelIndex, haloIndex, startFrame, frameRate, life, width, spread * 0.1f, 0, amplitude, r, g, b, a,
			 speed);
	beam.m_vecCenter = center;
	beam.m_flStartRadius = startRadius;
	beam.m_flEndRadius = endRadius;
	beam.m_nFlags = flags;
	beam.PostDataUpdate(UPDATE_KIND_CREATED);
}

void TempEntBeamFollow(IRecipientFilter&, float, int entity, int modelIndex, int haloIndex, float life, float width,
					   float endWidth, float fadeLength, float r, float g, float b, float a)
{
	// Goes straight to the service and leaves the shared trail object as it was. Fade and colour
	// are floats here, so they keep their fractions.
	if (beams)
		beams->CreateBeamFollow(entity, modelIndex, haloIndex, 0.0f, life, width, endWidth, fadeLength, r, g, b, a);
}

void TempEntBeamSpline(IRecipientFilter&, float, int points, const Vector*)
{
	DevMsg(1, "Beam spline with %i points invoked\n", points);
}
