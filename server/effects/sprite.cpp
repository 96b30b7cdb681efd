// Sprites: spawning from map keys, turning on and off, animating the frame
// counter on the game clock, growing and fading out, following an entity, and
// whom they are sent to; the spotlight's end mark; the sprite trail's ribbon.
#include "server/effects/sprite.h"
#include "server/effects/effect_time.h"

#include <algorithm>
#include <cmath>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/server_game_entities.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/weapons/baseviewmodel.h"

EXTERN_SEND_TABLE(DT_BaseEntity);

namespace
{
constexpr int kSpriteSpriteModelType = 2;
constexpr int kSpriteEffectNoReceiveShadow = 0x40;
} // namespace

// --- CSprite ------------------------------------------------------------------------------------

DATA_BEGIN(CSprite)
DATA_FIELD(m_flLastTime, FIELD_TIME)
DATA_FIELD(m_flMaxFrame, FIELD_FLOAT)
DATA_FIELD(m_hAttachedToEntity, FIELD_EHANDLE)
DATA_FIELD(m_nAttachment, FIELD_INTEGER)
DATA_FIELD(m_flDieTime, FIELD_TIME)
DATA_FIELD(m_nBrightness, FIELD_INTEGER)
DATA_FIELD(m_flBrightnessTime, FIELD_FLOAT)
DATA_KEYFIELD(m_flSpriteScale, FIELD_FLOAT, "scale")
DATA_KEYFIELD(m_flSpriteFramerate, FIELD_FLOAT, "framerate")
DATA_KEYFIELD(m_flFrame, FIELD_FLOAT, "frame")
DATA_FIELD(m_flScaleTime, FIELD_FLOAT)
DATA_FIELD(m_flStartScale, FIELD_FLOAT)
DATA_FIELD(m_flDestScale, FIELD_FLOAT)
DATA_FIELD(m_flScaleTimeStart, FIELD_TIME)
DATA_FIELD(m_nStartBrightness, FIELD_INTEGER)
DATA_FIELD(m_nDestBrightness, FIELD_INTEGER)
DATA_FIELD(m_flBrightnessTimeStart, FIELD_TIME)
DATA_FIELD(m_bWorldSpaceScale, FIELD_BOOLEAN)
DATA_KEYFIELD(m_flGlowProxySize, FIELD_FLOAT, "GlowProxySize")
DATA_THINKFUNC(AnimateThink)
DATA_THINKFUNC(ExpandThink)
DATA_THINKFUNC(AnimateUntilDead)
DATA_THINKFUNC(BeginFadeOutThink)
DATA_INPUT(m_flSpriteScale, FIELD_FLOAT, "SetScale")
DATA_INPUTFUNC(FIELD_VOID, "HideSprite", InputHideSprite)
DATA_INPUTFUNC(FIELD_VOID, "ShowSprite", InputShowSprite)
DATA_INPUTFUNC(FIELD_VOID, "ToggleSprite", InputToggleSprite)
DATA_END()

// What a predicting client keeps of a sprite: its networked state and its own animation clock.
DATA_PRED_BEGIN(CSprite)
DATA_PRED_NETWORKED_FIELD(FIELD_EHANDLE, m_hAttachedToEntity)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_nAttachment)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_flScaleTime)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_flSpriteScale)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_flSpriteFramerate)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_flFrame)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_flBrightnessTime)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_nBrightness)
DATA_PRED_FIELD(FIELD_FLOAT, m_flLastTime)
DATA_PRED_FIELD(FIELD_FLOAT, m_flMaxFrame)
DATA_PRED_FIELD(FIELD_FLOAT, m_flDieTime)
DATA_PRED_END()

QV_SERVER_CLASS_IMPL(CSprite, DT_Sprite)
SEND_TABLE_BEGIN(CSprite, DT_Sprite)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropEHandle(SEND_MEMBER(m_hAttachedToEntity)), SendPropInt(SEND_MEMBER(m_nAttachment), 8, 0),
	SendPropFloat(SEND_MEMBER(m_flScaleTime), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flSpriteScale), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flGlowProxySize), 6, PROPF_ROUNDUP, 0.0f, 64.0f),
	SendPropFloat(SEND_MEMBER(m_flSpriteFramerate), 8, PROPF_ROUNDUP, 0.0f, 60.0f),
	SendPropFloat(SEND_MEMBER(m_flFrame), 20, PROPF_ROUNDDOWN, 0.0f, 256.0f),
	SendPropFloat(SEND_MEMBER(m_flBrightnessTime), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_nBrightness), 8, PROPF_UNSIGNED), SendPropBool(SEND_MEMBER(m_bWorldSpaceScale)),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(env_sprite, CSprite);
QV_ENTITY_FACTORY(env_glow, CSprite);

CSprite::CSprite() { m_hAttachedToEntity = nullptr; }

namespace
{
// The set-up both ways of making a sprite share; null (the entity removed) when it is no sprite.
CSprite* SetUpSprite(CBaseEntity* entity, const char* spriteName, const Vector& origin, bool animate)
{
	// A cast from null gives null, so a failed creation and a wrong class both end in the branch
	// below; only the wrong class has an entity to warn about and remove.
	CSprite* sprite = dynamic_cast<CSprite*>(entity);
	if (!sprite)
	{
		if (entity)
		{
			Warning("classname %s used to create wrong class type\n", "env_sprite");
			UTIL_Remove(entity);
		}
		return nullptr;
	}
	// SpriteInit runs Spawn, which sets MOVETYPE_NONE, so the move type for sprites made by code
	// has to be set after it.
	sprite->SpriteInit(spriteName, origin);
	sprite->SetSolid(SHAPE_NONE);
	UTIL_SetSize(sprite, vec3_origin, vec3_origin);
	sprite->SetMoveType(MOVETYPE_NOCLIP);
	// Spawn has already turned on a sprite without a name, so passing false does not leave such a
	// sprite hidden; passing true starts it over.
	if (animate)
		sprite->TurnOn();
	return sprite;
}
} // namespace

// Warns here when nothing was created, while SetUpSprite warns about a wrong class, so a failure
// gives one warning and a null result either way. Callers must check for null.
CSprite* CSprite::SpriteCreate(const char* spriteName, const Vector& origin, bool animate)
{
	CBaseEntity* entity = CreateEntityByName("env_sprite");
	if (!entity)
		Warning("classname %s used to create wrong class type\n", "env_sprite");
	return SetUpSprite(entity, spriteName, origin, animate);
}

// Unlike SpriteCreate, gives null without a warning when no entity was created.
CSprite* CSprite::SpriteCreatePredictable(const char* module, int line, const char* spriteName, const Vector& origin,
										  bool animate)
{
	return SetUpSprite(CreatePredictedEntityByName("env_sprite", module, line), spriteName, origin, animate);
}

// The model name and origin have to be in place before Spawn, which precaches and sets the model
// from m_ModelName. A null or empty name becomes STRING_NONE, and the sprite then spawns with
// model index 0.
void CSprite::SpriteInit(const char* spriteName, const Vector& origin)
{
	m_ModelName = spriteName && spriteName[0] ? AllocPooledString(spriteName) : STRING_NONE;
	UpdateTransmitState();
	SetLocalOrigin(origin);
	Spawn();
}

void CSprite::Spawn()
{
	SetSolid(SHAPE_NONE);
	SetMoveType(MOVETYPE_NONE);
	NetworkSet(m_flFrame, 0.0f);
	Precache();
	SetModel(m_ModelName ? STRING(m_ModelName) : "");
	// Leaves the bounds to ComputeSurroundingBox, since they depend on the sprite's scale.
	CollisionProp()->SetSurroundingBoundsType(SURROUND_GAME_CODE);
	const model_t* model = modelinfo ? modelinfo->GetModel(GetModelIndex()) : nullptr;
	// The number of the last frame, not the count: 8 frames give 7, and no model gives -1. It has
	// to be set before the TurnOn below, which uses it to decide whether to animate.
	m_flMaxFrame = static_cast<float>((model ? modelinfo->GetModelFrameCount(model) : 0) - 1);
	AddEffects(EFFECTF_NOSHADOW | kSpriteEffectNoReceiveShadow);
	// A sprite with a name starts hidden, to be switched on later, unless its start-on flag is
	// set; one without a name shows at once.
	if (m_iName && !(m_spawnflags & SF_SPRITE_STARTON))
		TurnOff();
	else
		TurnOn();
	const QAngle& angles = GetLocalAngles();
	// A yaw without a roll is taken as the roll: (0, 90, 0) becomes (0, 0, 90). Angles that
	// already have a roll are kept as they are.
	if (angles.y != 0.0f && angles.z == 0.0f)
		SetLocalAngles(QAngle(angles.x, 0.0f, angles.y));
	float scale = m_flSpriteScale;
	if (scale < 0.0f || scale > kMaxSpriteScale)
	{
		DevMsg("LEVEL DESIGN ERROR: Sprite %s with bad scale %f [0..%f]\n", GetDebugName(), scale, kMaxSpriteScale);
		// An out-of-range scale is reported and then clamped, so -2 spawns as 0 and anything above
		// the limit as kMaxSpriteScale.
		scale = std::max(0.0f, std::min(scale, kMaxSpriteScale));
	}
	SetBrightness(m_clrRender.a, 0.0f);
	// Spawn's scale and brightness are both set with a time of 0, so neither is networked as a
	// gradual change.
	NetworkSet(m_flScaleTime, 0.0f);
	SetSpriteScale(scale);
}

void CSprite::Precache()
{
	if (m_ModelName)
		PrecacheModel(STRING(m_ModelName));
}

void CSprite::SetModel(const char* modelName)
{
	if (!modelName || !modelName[0])
	{
		// Nothing to show: no model, which also keeps the sprite from being sent.
		SetModelIndex(0);
		m_ModelName = STRING_NONE;
		UpdateTransmitState();
		return;
	}
	if (modelinfo)
	{
		// A model of another type only draws a message; it is still set below.
		const model_t* model = modelinfo->GetModel(modelinfo->GetModelIndex(modelName));
		if (model && modelinfo->GetModelType(model) != kSpriteSpriteModelType)
			Msg("Setting CSprite to non-sprite model %s\n", modelName);
	}
	UTIL_SetModel(this, modelName);
}

// Gives a cube around the origin, so the box holds however the sprite is turned. Normally the
// scale multiplies the larger of the model's x and z sizes: a 64 by 32 sprite at scale 0.5 reaches
// 16 units each way. With world-space scale the scale itself is the full size, so 10 reaches 5.
void CSprite::ComputeSurroundingBox(Vector* worldMins, Vector* worldMaxs)
{
	float half = m_flSpriteScale * 0.5f;
	if (!m_bWorldSpaceScale && modelinfo)
	{
		Vector mins, maxs;
		modelinfo->GetModelBounds(modelinfo->GetModel(GetModelIndex()), mins, maxs);
		const Vector size = maxs - mins;
		half *= std::max(size.x, size.z);
	}
	const Vector extent(half, half, half);
	*worldMins = GetAbsOrigin() - extent;
	*worldMaxs = GetAbsOrigin() + extent;
}

// A sprite without a parent is always sent. A parented one gets no fixed state, which leaves the
// decision for each client to ShouldTransmit.
int CSprite::UpdateTransmitState()
{
	if (GetMoveParent())
		return SetTransmitState(0);
	return SetTransmitState(FL_EDICT_ALWAYS);
}

int CSprite::ShouldTransmit(const TransmitCheck* info)
{
	// A sprite on a view model goes only where the view model goes, so it takes the parent's own
	// answer; any other parent makes no difference.
	CBaseEntity* parent = GetMoveParent();
	if (parent && dynamic_cast<CBaseViewModel*>(parent))
		return parent->ShouldTransmit(info);
	return FL_EDICT_ALWAYS;
}

// Sprites stay behind at a level transition, and those flagged temporary are left out of saved
// games as well.
int CSprite::ObjectCaps()
{
	int caps = BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION;
	if (m_spawnflags & SF_SPRITE_TEMPORARY)
		caps |= CAPS_DONT_SAVE;
	return caps;
}

void CSprite::OnRestore()
{
	BaseClass::OnRestore();
	// While the sprite still follows its parent, the attachment is made again from the restored
	// parent and the saved attachment number. Otherwise both networked fields are cleared, so
	// clients are not told of an attachment that no longer holds.
	if (IsFollowingEntity())
		SetAttachment(GetMoveParent(), m_nAttachment);
	else
	{
		NetworkSet(m_hAttachedToEntity, nullptr);
		NetworkSet(m_nAttachment, 0);
	}
}

void CSprite::Use(CBaseEntity*, CBaseEntity*, UseMode useType, float)
{
	const bool on = IsOn();
	// Only two cases do nothing: "on" when already on and "off" when already off. Everything else
	// flips the state, including USEMODE_SET, whose value is ignored.
	const bool toggle = useType == USEMODE_SET || useType == USEMODE_TOGGLE || (useType == USEMODE_ON && !on) ||
						(useType == USEMODE_OFF && on) ||
						(useType != USEMODE_ON && useType != USEMODE_OFF && useType != USEMODE_SET && useType != USEMODE_TOGGLE);
	if (!toggle)
		return;
	if (on)
		TurnOff();
	else
		TurnOn();
}

void CSprite::TurnOn()
{
	RemoveEffects(EFFECTF_NODRAW);
	UpdateTransmitState();
	// Looping needs a framerate and a last frame above 1, that is at least three frames; with two
	// the last frame is 1 and the sprite stands still. A play-once sprite thinks in any case,
	// because the think is what turns it off at the end. The framerate is read only at this
	// moment: setting one later does not start the think by itself.
	if ((m_flSpriteFramerate != 0.0f && m_flMaxFrame > 1.0f) || (m_spawnflags & SF_SPRITE_ONCE))
	{
		SetThink(&CSprite::AnimateThink);
		SetNextThink(ThinkAtOnce());
		// Starts the clock afresh, so the time spent hidden is not played back as frames by the
		// first think.
		m_flLastTime = Now();
	}
	NetworkSet(m_flFrame, 0.0f);
}

// Clears whichever think is running, not just the animation. A sprite turned off during Expand or
// FadeAndDie is therefore hidden but no longer removed by them. AnimateThink relies on the cleared
// think to know that it must not schedule itself again.
void CSprite::TurnOff()
{
	AddEffects(EFFECTF_NODRAW);
	SetThink(nullptr);
	SetNextThink(-1.0f);
}

// The stored brightness takes its new value at once; the duration is only networked beside it, and
// no think here steps the value.
void CSprite::SetBrightness(int brightness, float duration)
{
	NetworkSet(m_nBrightness, brightness);
	NetworkSet(m_flBrightnessTime, duration);
}

void CSprite::SetScale(float scale, float duration)
{
	NetworkSet(m_flScaleTime, duration);
	SetSpriteScale(scale);
}

// An unchanged scale returns early and costs no network update. A new one also marks the bounds
// dirty, because ComputeSurroundingBox derives them from the scale.
void CSprite::SetSpriteScale(float scale)
{
	if (scale == m_flSpriteScale)
		return;
	NetworkStateChanged();
	m_flSpriteScale = scale;
	CollisionProp()->MarkSurroundingBoundsDirty();
}

void CSprite::SetTransparency(int renderMode, int r, int g, int b, int a, int renderFx)
{
	NetworkSet(m_nRenderMode, renderMode);
	SetRenderColorRGB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
	// The alpha goes to the networked brightness, not to m_clrRender.a, which is the value
	// ExpandThink counts down.
	SetBrightness(a, 0.0f);
	NetworkSet(m_nRenderFX, renderFx);
}

void CSprite::SetAttachment(CBaseEntity* entity, int attachment)
{
	// Null is ignored, so it does not detach a sprite that is already attached.
	if (!entity)
		return;
	m_hAttachedToEntity = entity;
	NetworkSet(m_nAttachment, attachment);
	NetworkStateChanged();
	// Following makes the entity the sprite's move parent, which is where OnRestore and the
	// transmit checks look for it.
	FollowEntity(entity, true);
}

void CSprite::SetWorldSpaceScale(bool worldSpace) { NetworkSet(m_bWorldSpaceScale, worldSpace); }

void CSprite::SetGlowProxySize(float size) { NetworkSet(m_flGlowProxySize, size); }

// Replaces the current think, so the frames stop advancing while the sprite grows. scaleSpeed is
// scale per second; fadeSpeed is alpha per second and is kept as a whole number in the health
// field, where ExpandThink reads it: 255 fades an opaque sprite in about a second.
void CSprite::Expand(float scaleSpeed, float fadeSpeed)
{
	m_flSpeed = scaleSpeed;
	SetHealth(static_cast<int>(fadeSpeed));
	SetThink(&CSprite::ExpandThink);
	SetNextThink(ThinkAtOnce());
	m_flLastTime = Now();
}

// The server only networks a brightness of 0 with the duration and waits; AnimateUntilDead keeps
// the frames running and removes the sprite once the time has passed.
void CSprite::FadeAndDie(float duration)
{
	SetBrightness(0, duration);
	SetThink(&CSprite::AnimateUntilDead);
	SetNextThink(ThinkAtOnce());
	m_flDieTime = Now() + duration;
}

void CSprite::Animate(float frames)
{
	float frame = m_flFrame + frames;
	if (frame > m_flMaxFrame)
	{
		if (m_spawnflags & SF_SPRITE_ONCE)
		{
			NetworkSet(m_flFrame, frame);
			TurnOff();
			return;
		}
		// Without this check a single-frame sprite, whose last frame is 0, would get NaN from
		// fmod.
		if (m_flMaxFrame > 0.0f)
			frame = std::fmod(frame, m_flMaxFrame);
	}
	NetworkSet(m_flFrame, frame);
}

void CSprite::AnimateThink()
{
	// Frames follow elapsed time rather than the number of thinks: 0.1 s at a framerate of 10
	// advances one frame.
	Animate((Now() - m_flLastTime) * m_flSpriteFramerate);
	// Playing once may have turned the sprite off: then it thinks no more.
	if (GetThink())
		SetNextThink(ThinkAtOnce());
	m_flLastTime = Now();
}

void CSprite::AnimateUntilDead()
{
	if (Now() > m_flDieTime)
	{
		UTIL_Remove(this);
		return;
	}
	// AnimateThink also schedules the next think. The function set by FadeAndDie or
	// BeginFadeOutThink stays in place, so that think comes back here and checks the time again.
	AnimateThink();
}

void CSprite::ExpandThink()
{
	const float elapsed = Now() - m_flLastTime;
	SetSpriteScale(m_flSpriteScale + m_flSpeed * elapsed);
	const int loss = static_cast<int>(m_iHealth * elapsed);
	// Compared before subtracting, because the alpha is an unsigned byte: 10 less 12 would wrap to
	// 254 and flash the sprite bright instead of ending it. A loss equal to the alpha leaves 0,
	// and a later think removes the sprite.
	if (loss > m_clrRender.a)
	{
		NetworkSet(m_clrRender.a, static_cast<uint8_t>(0));
		UTIL_Remove(this);
		return;
	}
	NetworkSet(m_clrRender.a, static_cast<uint8_t>(m_clrRender.a - loss));
	SetNextThink(ThinkAtOnce());
	m_flLastTime = Now();
}

// Does what FadeAndDie(0.25) does, in the form of a think, so that a fade can be scheduled for
// later.
void CSprite::BeginFadeOutThink()
{
	SetBrightness(0, 0.25f);
	SetThink(&CSprite::AnimateUntilDead);
	SetNextThink(ThinkAtOnce());
	m_flDieTime = Now() + 0.25f;
}

void CSprite::InputHideSprite(InputData&) { TurnOff(); }

void CSprite::InputShowSprite(InputData&) { TurnOn(); }

void CSprite::InputToggleSprite(InputData&)
{
	if (IsOn())
		TurnOff();
	else
		TurnOn();
}

// --- CSpotlightEnd ------------------------------------------------------------------------------

DATA_BEGIN(CSpotlightEnd)
DATA_FIELD(m_flLightScale, FIELD_FLOAT)
DATA_FIELD(m_Radius, FIELD_FLOAT)
DATA_FIELD(m_vSpotlightDir, FIELD_VECTOR)
DATA_FIELD(m_vSpotlightOrg, FIELD_POSITION_VECTOR)
DATA_END()

QV_SERVER_CLASS_IMPL(CSpotlightEnd, DT_SpotlightEnd)
SEND_TABLE_BEGIN(CSpotlightEnd, DT_SpotlightEnd)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropFloat(SEND_MEMBER(m_flLightScale), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_Radius), 0, PROPF_NOSCALE),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(spotlight_end, CSpotlightEnd);

void CSpotlightEnd::Spawn()
{
	Precache();
	m_flLightScale = 100.0f;
	// The light scale above is assigned directly rather than through NetworkSet, so the change has
	// to be announced by hand.
	NetworkStateChanged();
	SetSolid(SHAPE_NONE);
	SetMoveType(MOVETYPE_FLY);
	UTIL_SetSize(this, vec3_origin, vec3_origin);
	AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
	UpdateTransmitState();
}

// Neither saved nor carried to the next level, so code that uses such a mark has to make a new one
// after a load or a transition.
int CSpotlightEnd::ObjectCaps() { return (BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION) | CAPS_DONT_SAVE; }

// --- CSpriteTrail -------------------------------------------------------------------------------

// The ribbon's settings come from the code that makes the trail, never from map keys.
DATA_BEGIN(CSpriteTrail)
DATA_FIELD(m_flLifeTime, FIELD_FLOAT)
DATA_FIELD(m_flStartWidth, FIELD_FLOAT)
DATA_FIELD(m_flEndWidth, FIELD_FLOAT)
DATA_FIELD(m_flStartWidthVariance, FIELD_FLOAT)
DATA_FIELD(m_flTextureRes, FIELD_FLOAT)
DATA_FIELD(m_flMinFadeLength, FIELD_FLOAT)
DATA_FIELD(m_vecSkyboxOrigin, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flSkyboxScale, FIELD_FLOAT)
DATA_END()

// A predicting client keeps nothing of the trail's own.
DATA_PRED_NONE(CSpriteTrail)

QV_SERVER_CLASS_IMPL(CSpriteTrail, DT_SpriteTrail)
SEND_TABLE_BEGIN(CSpriteTrail, DT_SpriteTrail)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_Sprite)),
	SendPropFloat(SEND_MEMBER(m_flLifeTime), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flStartWidth), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flEndWidth), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flStartWidthVariance), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flTextureRes), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flMinFadeLength), 0, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vecSkyboxOrigin), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flSkyboxScale), 0, PROPF_NOSCALE),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(env_spritetrail, CSpriteTrail);

CSpriteTrail::CSpriteTrail() = default;

// Goes through the same steps as SetUpSprite, but for the trail class. A failed creation and a
// wrong class give the same warning and null; only an entity that exists is removed.
CSpriteTrail* CSpriteTrail::SpriteTrailCreate(const char* spriteName, const Vector& origin, bool animate)
{
	CBaseEntity* entity = CreateEntityByName("env_spritetrail");
	CSpriteTrail* trail = dynamic_cast<CSpriteTrail*>(entity);
	if (!trail)
	{
		Warning("classname %s used to create wrong class type\n", "env_spritetrail");
		if (entity)
			UTIL_Remove(entity);
		return nullptr;
	}
	trail->SpriteInit(spriteName, origin);
	trail->SetSolid(SHAPE_NONE);
	// Set after SpriteInit, whose Spawn call would otherwise replace the move type.
	trail->SetMoveType(MOVETYPE_NOCLIP, COLLIDEMODE_DEFAULT);
	UTIL_SetSize(trail, vec3_origin, vec3_origin);
	if (animate)
		trail->TurnOn();
	return trail;
}

// Callers give lengths in ordinary world units, and the stored value is divided by the sky scale:
// 32 at scale 16 is kept as 2. The end width, the width variance and the minimum fade length work
// the same way.
void CSpriteTrail::SetStartWidth(float width) { NetworkSet(m_flStartWidth, width / Scale()); }

void CSpriteTrail::SetEndWidth(float width) { NetworkSet(m_flEndWidth, width / Scale()); }

void CSpriteTrail::SetStartWidthVariance(float variance) { NetworkSet(m_flStartWidthVariance, variance / Scale()); }

void CSpriteTrail::SetMinFadeLength(float length) { NetworkSet(m_flMinFadeLength, length / Scale()); }

// Multiplied where the lengths are divided: this is a density per unit, and in a sky scaled down
// by 16 each unit has to hold 16 times the texels.
void CSpriteTrail::SetTextureResolution(float texelsPerUnit) { NetworkSet(m_flTextureRes, texelsPerUnit * Scale()); }

void CSpriteTrail::SetSkybox(const Vector& origin, float scale)
{
	// Read before m_flSkyboxScale changes. The five values are first brought back to world units
	// with the old scale and then converted with the new one. From scale 1 to 16 a width of 32
	// becomes 2 and a resolution of 0.5 becomes 8; going back to 1 restores both. The setters may
	// therefore be called before or after SetSkybox.
	const float old = Scale();
	NetworkSet(m_flTextureRes, m_flTextureRes / old);
	NetworkSet(m_flMinFadeLength, m_flMinFadeLength * old);
	NetworkSet(m_flStartWidth, m_flStartWidth * old);
	NetworkSet(m_flEndWidth, m_flEndWidth * old);
	NetworkSet(m_flStartWidthVariance, m_flStartWidthVariance * old);
	NetworkSet(m_vecSkyboxOrigin, origin);
	NetworkSet(m_flSkyboxScale, UsableScale(scale));
	// Read again only now that the new scale is stored; the old value would undo the conversion
	// above and leave the trail at its former size.
	const float now = Scale();
	NetworkSet(m_flTextureRes, m_flTextureRes * now);
	NetworkSet(m_flMinFadeLength, m_flMinFadeLength / now);
	NetworkSet(m_flStartWidth, m_flStartWidth / now);
	NetworkSet(m_flEndWidth, m_flEndWidth / now);
	NetworkSet(m_flStartWidthVariance, m_flStartWidthVariance / now);
	// The flag is cleared as well as set, so a trail can be moved back out of the sky by passing a
	// zero origin and a scale of 1.
	if (IsInSkybox())
		AddEFlags(EFLAG_IN_SKYBOX);
	else
		RemoveEFlags(EFLAG_IN_SKYBOX);
	UpdateTransmitState();
}

// A zero origin with a scale of 1 stands for the ordinary world; a difference in either one counts
// as being in the sky.
bool CSpriteTrail::IsInSkybox() const { return m_flSkyboxScale != 1.0f || m_vecSkyboxOrigin != vec3_origin; }
