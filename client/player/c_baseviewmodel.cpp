/*
 * Receives, animates, places and draws the weapon model seen in first person. Network updates
 * arrive through proxies that restart the animation when the sequence or weapon changes, while a
 * parity counter signals a replay of the same sequence. Interpolate turns the time since the
 * animation began into a cycle, and a render pass in DrawModel records the parity it has shown,
 * which ends the restarts. Placement starts at the player's eyes and, outside prediction, adds the
 * weapon's adjustments, lag and shake. Drawing, poses and events also consult the active weapon,
 * and the local player can take over drawing and blending. The last helpers move points between
 * the world's field of view and the view model's.
 */
#include "client/player/c_baseviewmodel.h"

#include <cmath>
#include <cstddef>

#include "brodel1/math/mathlib.h"
#include "client/effects/c_recipientfilter.h"
#include "client/entry/c_descfield.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/player/prediction.h"
#include "client/view/clientleafsystem.h"
#include "client/view/iviewrender.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "shared/entity/entity_consts.h"
#include "shared/sound/emitsound.h"

namespace
{

// Sound events of a view model's sequences: the options name a sound the local player alone hears.
constexpr int kEventClientSound = 14;
constexpr int kEventViewModelSound = 5004;
constexpr int kDrawRender = 0x1;

// The effect bits go through the entity, which shows or hides itself by them.
void RecvProxy_ViewModelEffects(const RecvProxyInput* data, void* object, void*)
{
	static_cast<C_BaseEntity*>(object)->SetEffects(data->m_Value.m_Int);
}

// The muzzle-flash counter arrives as an int and is kept as one byte.
void RecvProxy_MuzzleFlashParity(const RecvProxyInput* data, void*, void* out)
{
	*static_cast<uint8_t*>(out) = static_cast<uint8_t>(data->m_Value.m_Int);
}

// A sequence received from the server restarts the animation from now.
void RecvProxy_ViewModelSequence(const RecvProxyInput* data, void* object, void*)
{
	auto* viewModel = static_cast<C_BaseViewModel*>(object);
	// Receiving the same number changes nothing here. A repeat of the same sequence is noticed
	// through the animation parity in RestartOnParityChange instead.
	if (data->m_Value.m_Int == viewModel->GetSequence())
		return;
	viewModel->SetSequence(data->m_Value.m_Int);
	viewModel->SetAnimTime(ClientCurTime());
	viewModel->SetCycle(0.0f);
}

// Another weapon shown starts its animation from the beginning; the same one again does not.
void RecvProxy_ViewModelWeapon(const RecvProxyInput* data, void* object, void* out)
{
	auto* viewModel = static_cast<C_BaseViewModel*>(object);
	// The old weapon has to be read before the proxy below stores the new handle, or the
	// comparison would find no change. Resolved pointers are compared, so two handles that both
	// resolve to nothing count as the same weapon.
	C_BaseCombatWeapon* before = viewModel->GetShownWeapon();
	RecvProxy_IntToEHandle(data, object, out);
	if (viewModel->GetShownWeapon() == before)
		return;
	viewModel->SetCycle(0.0f);
	viewModel->SetAnimTime(ClientCurTime());
}

C_BasePlayer* LocalPlayer() { return C_BasePlayer::GetLocalPlayer(); }

// True only when a local player exists, so callers may use LocalPlayer() without a null check once
// this has returned true.
bool LocalPlayerOverridesViewModel()
{
	C_BasePlayer* local = LocalPlayer();
	return local && local->OverridesViewModel();
}
} // namespace

QV_CLIENT_CLASS_IMPL(C_BaseViewModel, DT_BaseViewModel, CBaseViewModel);
RECV_TABLE_BEGIN(C_BaseViewModel, DT_BaseViewModel)
RecvPropInt(RECV_MEMBER(m_nModelIndex)),
	RecvPropInt(RECV_MEMBER(m_nSkin)), RecvPropInt(RECV_MEMBER(m_nBody)),
	RecvPropInt(RECV_MEMBER(m_nSequence), 0, RecvProxy_ViewModelSequence), RecvPropInt(RECV_MEMBER(m_nViewModelIndex)),
	RecvPropFloat(RECV_MEMBER(m_flPlaybackRate)),
	RecvPropInt(RECV_MEMBER(m_fEffects), 0, RecvProxy_ViewModelEffects),
	RecvPropInt(RECV_MEMBER(m_nAnimationParity)), RecvPropEHandle(RECV_MEMBER(m_hWeapon), RecvProxy_ViewModelWeapon),
	RecvPropEHandle(RECV_MEMBER(m_hOwner), RecvProxy_IntToEHandle), RecvPropInt(RECV_MEMBER(m_nNewSequenceParity)),
	RecvPropInt(RECV_MEMBER(m_nResetEventsParity)),
	RecvPropInt(RECV_MEMBER(m_nMuzzleFlashParity), 0, RecvProxy_MuzzleFlashParity),
	RecvPropFloat(RECV_MEMBER_ARRAY(m_flPoseParameter)),
	RecvPropArray(STUDIO_MAX_POSE_PARAMS, sizeof(float), "m_flPoseParameter"), RECV_TABLE_END()

	// Made by name on the client as the server makes it.
	static C_BaseEntity* CreateViewModelByName()
{
	return new C_BaseViewModel;
}
// The variable exists for its initialiser: the comma expression registers the class during static
// initialisation and then yields true.
static const bool g_viewModelMapped =
	(GetClassMap().Add("viewmodel", "CBaseViewModel", static_cast<int>(sizeof(C_BaseViewModel)),
					   CreateViewModelByName),
	 true);

// Taking member offsets in a class that is not standard layout makes GCC warn. The push here and
// the pop after the function limit the silence to this table.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")

	datadesc_t* C_BaseViewModel::GetPredictionDescMap()
{
	constexpr uint16_t kNetworked = FDESC_NETWORKED;
	// The table and the map below are static because the function returns a pointer to the map,
	// which in turn points at these rows; both must outlive the call.
	static fielddesc_t fields[] = {
		DESC_FIELD(C_BaseViewModel, FIELD_INTEGER, m_nModelIndex, kNetworked | FDESC_MODELINDEX),
		DESC_FIELD(C_BaseViewModel, FIELD_INTEGER, m_nSkin, kNetworked),
		DESC_FIELD(C_BaseViewModel, FIELD_INTEGER, m_nBody, kNetworked),
		DESC_FIELD(C_BaseViewModel, FIELD_INTEGER, m_nSequence, kNetworked),
		DESC_FIELD(C_BaseViewModel, FIELD_INTEGER, m_nViewModelIndex, kNetworked),
		DESC_FIELD(C_BaseViewModel, FIELD_FLOAT, m_flPlaybackRate, kNetworked, 0.125f),
		DESC_FIELD(C_BaseViewModel, FIELD_INTEGER, m_fEffects, kNetworked | FDESC_OVERRIDE),
		DESC_FIELD(C_BaseViewModel, FIELD_INTEGER, m_nAnimationParity, kNetworked),
		DESC_FIELD(C_BaseViewModel, FIELD_EHANDLE, m_hWeapon, kNetworked),
		DESC_FIELD(C_BaseViewModel, FIELD_FLOAT, m_flAnimTime, 0),
		DESC_FIELD(C_BaseViewModel, FIELD_EHANDLE, m_hOwner, 0),
		DESC_FIELD(C_BaseViewModel, FIELD_FLOAT, m_flTimeWeaponIdle, 0),
		DESC_FIELD(C_BaseViewModel, FIELD_INTEGER, m_Activity, 0),
		DESC_FIELD(C_BaseViewModel, FIELD_FLOAT, m_flCycle, 0),
	};
	// The row count comes from the array's size, so a field added above is counted without another
	// edit. The base class's map is linked in, so only this class's own rows are listed here.
	static datadesc_t map = {fields,
							 static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])),
							 "CBaseViewModel",
							 C_BaseAnimating::GetPredictionDescMap(),
							 0,
							 0,
							 0};
	return &map;
}

_Pragma("GCC diagnostic pop")

	C_BaseViewModel::C_BaseViewModel()
{
	m_hOwner.Term();
	m_hWeapon.Term();
	const color32& colour = GetRenderColor();
	if (colour.r != 255 || colour.g != 255 || colour.b != 255 || colour.a != 255)
		SetRenderColor(255, 255, 255, 255);
}

void C_BaseViewModel::Spawn()
{
	Precache();
	m_Collision.m_vecMins = Vector(-8, -4, -2);
	m_Collision.m_vecMaxs = Vector(8, 4, 2);
	SetSolid(0);
}

bool C_BaseViewModel::Simulate()
{
	// Dropping the latched history keeps interpolation from blending across a jump that was marked
	// as not to be smoothed.
	if (IsEffectActive(EFFECTF_NOINTERP))
		ResetLatched();
	return true;
}

int C_BaseViewModel::ChooseRenderGroup() { return RENDER_GROUP_VIEWMODEL_OPAQUE; }

// Null when the handle resolves to nothing or to an entity that is not a player; the IsPlayer test
// is what permits the static cast.
C_BasePlayer* C_BaseViewModel::GetViewModelOwner() const
{
	C_BaseEntity* owner = ClientEntityFromHandle(m_hOwner);
	return owner && owner->IsPlayer() ? static_cast<C_BasePlayer*>(owner) : nullptr;
}

// The cast gives null both for a handle that resolves to nothing and for an entity that is not a
// weapon.
C_BaseCombatWeapon* C_BaseViewModel::GetShownWeapon() const
{
	return dynamic_cast<C_BaseCombatWeapon*>(ClientEntityFromHandle(m_hWeapon));
}

// --- sequences and models -------------------------------------------------------------------------

void C_BaseViewModel::PlayViewModelSequence(int sequence)
{
	SetSequence(sequence);
	// The counter wraps within 0 to 7, so 7 is followed by 0. Only a difference from the last
	// drawn value matters, not the size of the number.
	m_nAnimationParity = (m_nAnimationParity + 1) % 8;
	// Marking the new parity as already drawn keeps RestartOnParityChange from restarting a
	// sequence that was started here.
	m_nLastDrawnParity = m_nAnimationParity;
	SetAnimTime(ClientCurTime());
	SetCycle(0.0f);
	ResetSequenceInfo();
}

bool C_BaseViewModel::AttachWeaponModel(const char* modelName, C_BaseCombatWeapon* weapon)
{
	// The handle is rewritten only when it resolves to a different weapon, and a null weapon
	// clears it. The model is set in either case, so the same weapon can change its model.
	if (ClientEntityFromHandle(m_hWeapon) != weapon)
	{
		if (weapon)
			m_hWeapon = weapon->GetRefEHandle();
		else
			m_hWeapon.Term();
	}
	return SetModel(modelName);
}

// --- placement ------------------------------------------------------------------------------------

void C_BaseViewModel::ApplyViewModelLag(Vector& origin, QAngle& angles, const QAngle& baseAngles)
{
	Vector baseForward, right, up;
	AnglesToVectors(baseAngles, &baseForward, &right, &up);
	// The weapon seldom turns the view model away from the eyes: then the eyes' forward serves both.
	Vector forward = baseForward;
	if (angles != baseAngles)
		AnglesToVectors(angles, &forward, nullptr, nullptr);
	const float frameTime = ClientFrameTime();
	if (frameTime != 0.0f)
	{
		Vector difference = forward - m_vecLaggedForward;
		// A turn too quick to follow: start again from where the view points.
		if (std::fabs(difference.x) > 1.5f || std::fabs(difference.y) > 1.5f || std::fabs(difference.z) > 1.5f)
			m_vecLaggedForward = forward;
		// The lagged direction closes part of the gap each frame, in proportion to frame time: at
		// 0.02 seconds it covers 0.02 * 5, a tenth of the difference. Adding vectors changes the
		// length, hence the normalising that follows.
		m_vecLaggedForward += difference * (frameTime * 5.0f);
		NormalizeVector(m_vecLaggedForward);
		origin -= difference * 5.0f;
	}
	// Pitch is brought into the range -180 to 180 so that a small tilt gives a small shift. A
	// pitch of 350 becomes -10, which moves the model 0.35 forward, 0.3 right and 0.2 up; left at
	// 350 it would be pushed far the other way.
	float pitch = baseAngles.x;
	if (pitch > 180.0f)
		pitch -= 360.0f;
	else if (pitch < -180.0f)
		pitch += 360.0f;
	origin += baseForward * (-pitch * 0.035f) + right * (-pitch * 0.03f) + up * (-pitch * 0.02f);
}

void C_BaseViewModel::PlaceViewModel(C_BasePlayer*, const Vector& eyePosition, const QAngle& eyeAngles)
{
	Vector origin = eyePosition;
	QAngle angles = eyeAngles;
	// Prediction can run the same command more than once. Lag keeps state between calls, so
	// advancing it there would count the same turn repeatedly; a predicted call therefore places
	// the model plainly at the eyes.
	const bool predicting = prediction && prediction->InPrediction();
	if (C_BaseCombatWeapon* weapon = GetShownWeapon(); weapon && !predicting)
	{
		// The weapon goes first because it may turn the angles. Lag then follows the turned
		// direction but takes its pitch shift from the untouched eye angles.
		weapon->AdjustViewModelPlacement(this, origin, angles);
		weapon->ApplyViewModelBob(this, origin, angles);
		ApplyViewModelLag(origin, angles, eyeAngles);
	}
	// Shake is applied even when no weapon is shown, at a tenth of its scale.
	if (!predicting && vieweffects)
		vieweffects->ApplyShake(origin, angles, 0.1f);
	SetLocalOrigin(origin);
	SetLocalAngles(angles);
}

// --- animation ------------------------------------------------------------------------------------

void C_BaseViewModel::RestartOnParityChange()
{
	// A changed parity means that an animation was started again, even if its sequence number is
	// the same. Until a render pass records the new parity, each call restarts the cycle.
	// Predictable view models are left out.
	if (m_nLastDrawnParity == m_nAnimationParity || GetPredictable())
		return;
	SetCycle(0.0f);
	C_BasePlayer* local = LocalPlayer();
	// With prediction storage the start is stamped in the local player's tick time, otherwise in
	// client time.
	SetAnimTime(local && HasPredictionStorage() ? local->GetTickBaseTime() : ClientCurTime());
}

// Turns elapsed seconds into a position within the sequence. At a rate of 0.5, three seconds give
// 1.5: a looping sequence wraps to 0.5, while one that does not loop holds at 0.999, just short of
// its end.
float C_BaseViewModel::CycleAfter(float elapsed, float cycleRate, bool looping)
{
	// Written as a negated test so that a NaN becomes zero along with negative times.
	if (!(elapsed > 0.0f))
		elapsed = 0.0f;
	float cycle = cycleRate * elapsed;
	if (cycle >= 1.0f)
		cycle = looping ? std::fmod(cycle, 1.0f) : 0.999f;
	return cycle;
}

bool C_BaseViewModel::Interpolate(float currentTime)
{
	// The restart must come before elapsed time is measured, since it moves the animation's start
	// time.
	RestartOnParityChange();
	const bool result = C_BaseAnimating::Interpolate(currentTime);
	float elapsed = currentTime - GetAnimTime();
	// Predicted and client-made view models are timed by the local player's ticks. Ticks advance
	// in steps, so the fraction of the current tick is added for smooth motion: with ticks of
	// 0.015 seconds and an amount of 0.5, that is 0.0075 seconds.
	if (GetPredictable() || IsClientCreated())
	{
		C_BasePlayer* local = LocalPlayer();
		const float now = local ? local->GetTickBaseTime() : ClientCurTime();
		const float tick = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f;
		const float amount = g_engineGlobals ? g_engineGlobals->interpolation_amount : 0.0f;
		elapsed = (now - GetAnimTime()) + amount * tick;
	}
	// This replaces whatever cycle the base class interpolated; only its return value is kept.
	SetCycle(CycleAfter(elapsed, GetSequenceCycleRate(GetSequence()), IsSequenceLooping(GetSequence())));
	return result;
}

// --- drawing --------------------------------------------------------------------------------------

bool C_BaseViewModel::IsTransparent()
{
	if (LocalPlayerOverridesViewModel())
		return LocalPlayer()->IsViewModelTransparent();
	return C_BaseAnimating::IsTransparent();
}

void C_BaseViewModel::ComputeFxBlend()
{
	if (LocalPlayerOverridesViewModel())
	{
		LocalPlayer()->ComputeFxBlend();
		return;
	}
	C_BaseAnimating::ComputeFxBlend();
}

int C_BaseViewModel::GetFxBlend()
{
	return LocalPlayerOverridesViewModel() ? LocalPlayer()->GetFxBlend() : C_BaseAnimating::GetFxBlend();
}

int C_BaseViewModel::DrawModel(int flags)
{
	// Without interpolation this frame the placement and cycle are not current, so nothing is
	// drawn.
	if (!WasInterpolatedThisFrame())
		return 0;
	if (flags & kDrawRender)
	{
		// The factor is 1/255, which turns a blend of 0 to 255 into 0 to 1; 128 gives about 0.5. A
		// fully faded model returns before its parity is recorded, so a pending restart stays
		// pending.
		const float blend = static_cast<float>(GetFxBlend()) * 0.003921569f;
		if (blend <= 0.0f)
			return 0;
		if (render)
		{
			render->SetBlend(blend);
			float colour[3];
			GetColorModulation(colour);
			render->SetColorModulation(colour);
		}
	}
	C_BasePlayer* local = LocalPlayer();
	const int drawn = LocalPlayerOverridesViewModel() ? local->DrawViewModelOverride(this, flags)
													   : C_BaseAnimating::DrawModel(flags);
	if (flags & kDrawRender)
	{
		// Only render passes count as showing the animation. Recording the parity on other passes
		// would end the restart before the model had been seen.
		m_nLastDrawnParity = m_nAnimationParity;
		if (C_BaseCombatWeapon* weapon = ::GetActiveWeapon())
			weapon->OnViewModelDrawn(this);
	}
	return drawn;
}

int C_BaseViewModel::GetPoseParameters(float poseParameters[STUDIO_MAX_POSE_PARAMS])
{
	// The base class fills the array first, so the weapon adjusts finished values and has the last
	// word. The count returned is still the base class's.
	const int count = C_BaseAnimating::GetPoseParameters(poseParameters);
	if (C_BaseCombatWeapon* weapon = ::GetActiveWeapon())
		weapon->AdjustViewModelPoses(this, poseParameters);
	return count;
}

void C_BaseViewModel::FireEvent(const Vector& origin, const QAngle& angles, int event, const char* options)
{
	// For these two events the options string is the sound's name, and the sound is emitted from
	// the owner's entity. Without an owner they go to the weapon like other events.
	if ((event == kEventClientSound || event == kEventViewModelSound) && GetViewModelOwner())
	{
		CLocalPlayerFilter filter;
		EmitSound(filter, GetViewModelOwner()->entindex(), options, &GetAbsOrigin(), 0.0f, nullptr);
		return;
	}
	C_BaseCombatWeapon* weapon = ::GetActiveWeapon();
	// With no active weapon the event is dropped, and the base class does not see it either.
	if (!weapon)
		return;
	// The weapon is asked first; the base class handles the event only if the weapon reports that
	// it did not.
	if (!weapon->ViewModelEventTest(this, origin, angles, event, options))
		C_BaseAnimating::FireEvent(origin, angles, event, options);
}

// --- the field of view ------------------------------------------------------------------------------

float C_BaseViewModel::FovRatio(float fov, float viewModelFov)
{
	constexpr float kHalfDegreeInRadians = 0.0087266463f;
	const float below = std::tan(viewModelFov * kHalfDegreeInRadians);
	return below != 0.0f ? std::tan(fov * kHalfDegreeInRadians) / below : 0.0f;
}

namespace
{
// Splits the point's offset from the eye into forward, right and up parts and scales only the last
// two, so its depth is unchanged. With a scale of 2, a point 30 ahead and 5 right ends 30 ahead
// and 10 right. A scale of 0 puts it on the view axis.
void ScaleAcrossView(Vector& point, float scale)
{
	const Vector& origin = CurrentViewOrigin();
	const Vector offset = point - origin;
	const float f = DotProduct(offset, CurrentViewForward());
	const float r = DotProduct(offset, CurrentViewRight()) * scale;
	const float u = DotProduct(offset, CurrentViewUp()) * scale;
	point = origin + CurrentViewForward() * f + CurrentViewRight() * r + CurrentViewUp() * u;
}
} // namespace

void C_BaseViewModel::ConvertFromViewModelFov(Vector& point)
{
	ScaleAcrossView(point, FovRatio(CurrentViewFov(), CurrentViewModelFov()));
}

void C_BaseViewModel::ConvertToViewModelFov(Vector& point)
{
	// This is the inverse of the conversion above, so converting a point both ways returns it
	// apart from rounding, as long as the ratio is not zero. A zero ratio has no inverse and puts
	// the point on the view axis.
	const float k = FovRatio(CurrentViewFov(), CurrentViewModelFov());
	ScaleAcrossView(point, k != 0.0f ? 1.0f / k : 0.0f);
}

// The inverse flag selects the conversion from the world's field of view to the view model's;
// without it the point goes from the view model's to the world's.
void ConvertViewModelAttachment(Vector& origin, bool inverse)
{
	if (inverse)
		C_BaseViewModel::ConvertToViewModelFov(origin);
	else
		C_BaseViewModel::ConvertFromViewModelFov(origin);
}

// --- network updates ------------------------------------------------------------------------------

void C_BaseViewModel::OnDataChanged(DataUpdateKind updateType)
{
	// Eligibility is set first, so that it already holds when the base class and
	// UpdatePredictionState run.
	SetPredictionEligible(true);
	C_BaseAnimating::OnDataChanged(updateType);
	UpdatePredictionState("OnDataChanged");
}

void C_BaseViewModel::PostDataUpdate(DataUpdateKind updateType)
{
	C_BaseAnimating::PostDataUpdate(updateType);
	// Latching comes after the base class has processed the update, and covers only the variables
	// in the animation group.
	LatchInterpolatedValues(LATCH_ANIMATION_VAR);
}
