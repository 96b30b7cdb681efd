// Game state in materials: the health, speed and random value of the entity
// drawn, the local player's distance, gaze, speed and position, and an eye's
// pupil that narrows in bright light.
#include "client/materialproxies/entity_proxies.h"

#include <cmath>
#include <new>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/materialproxies/proxybase.h"
#include "client/player/c_baseplayer.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"

// Turns the state of the drawn entity or of the local player into material variables at each bind.
// Init resolves variables and keys and returns false when one it needs is missing; OnBind then
// computes the value afresh and writes it to what Init found. Entity proxies start from the bind
// argument and player proxies from the local player, and both write nothing when theirs is absent.
// The free functions hold arithmetic that needs no entity, so it can be called with plain numbers.
// The registrations at the end tie the classes to the names that material files use.
float PlayerViewValue(const Vector& playerCentre, const QAngle& playerAngles, const Vector& entityCentre, float scale)
{
	Vector d = entityCentre - playerCentre;
	// Normalising takes the distance out, so only direction counts: with scale 2, an entity
	// straight ahead gives 2, one at right angles 0 and one behind -2.
	NormalizeVector(d);
	Vector forward;
	AnglesToForward(playerAngles, forward);
	return DotProduct(forward, d) * scale;
}

// The step is a fixed amount a second, not a share of the gap, and fmin and fmax stop it at the
// target. At 0.1 a second, one second takes 0.5 to 0.6 when the target is 1, but only to 0.52 when
// the target is 0.52.
float PupilStep(float current, float target, float closeRate, float openRate, float frameTime)
{
	if (target > current)
		return std::fmin(target, current + closeRate * frameTime);
	return std::fmax(target, current - openRate * frameTime);
}

int PupilFrame(int frames, float value)
{
	// The cast drops the fraction, so 8 frames at 0.5 give frame 4. At 1.0 the product is 8, one
	// past the end, and is cut to 7.
	const int frame = static_cast<int>(static_cast<float>(frames) * value);
	return frame < 0 ? 0 : (frame > frames - 1 ? frames - 1 : frame);
}

namespace
{
// A result proxy of the entity drawn; a bind argument without one does nothing.
class CEntityResultProxy : public CResultProxy
{
public:
	void OnBind(void* bindArg) override
	{
		if (C_BaseEntity* entity = BindArgToEntity(bindArg))
			OnBindEntity(entity);
	}

protected:
	// OnBind calls this with a non-null entity, so overrides use the pointer unchecked.
	virtual void OnBindEntity(C_BaseEntity* entity) = 0;
};

class CProxyHealth final : public CEntityResultProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		return CResultProxy::Init(material, keys) && m_scale.Init(material, keys, "scale", 1.0f);
	}

private:
	void OnBindEntity(C_BaseEntity* entity) override { SetFloatResult(entity->GetHealthRatio() * m_scale.GetFloat()); }
	CProxyInput m_scale;
};

class CEntitySpeedProxy final : public CEntityResultProxy
{
	// The length takes in all three axes, so a falling entity has speed too; (3, 4, 0) gives 5.
	void OnBindEntity(C_BaseEntity* entity) override { m_pResult->SetFloat(entity->GetLocalVelocity().Length()); }
};

class CEntityRandomProxy final : public CEntityResultProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		return CResultProxy::Init(material, keys) && m_scale.Init(material, keys, "scale", 1.0f);
	}

private:
	void OnBindEntity(C_BaseEntity* entity) override
	{
		// No number is drawn here, so the result holds steady for as long as the entity keeps its
		// value: 0.25 with scale 2 gives 0.5.
		m_pResult->SetFloat(m_scale.GetFloat() * entity->m_flProxyRandomValue);
	}
	CProxyInput m_scale;
};

// The local player's proxies read their scale once as a plain number.
template <int DefaultThousandths>
class CPlayerResultProxy : public CResultProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		if (!CResultProxy::Init(material, keys))
			return false;
		// The default arrives as a whole number of thousandths, a form a template argument can
		// take in every C++ version: 2 becomes 0.002 and 2000 becomes 2.
		m_flScale = keys->GetFloat("scale", static_cast<float>(DefaultThousandths) / 1000.0f);
		return true;
	}

protected:
	float m_flScale = 0.0f;
};

class CPlayerProximityProxy final : public CPlayerResultProxy<2>
{
public:
	void OnBind(void* bindArg) override
	{
		C_BaseEntity* entity = BindArgToEntity(bindArg);
		C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
		if (entity && player)
		{
			const Vector centre = entity->WorldSpaceCenter();
			// At the default scale of 0.002, a distance of 500 units gives 1.
			SetFloatResult((centre - player->WorldSpaceCenter()).Length() * m_flScale);
		}
	}
};

class CPlayerViewProxy final : public CPlayerResultProxy<2000>
{
public:
	void OnBind(void* bindArg) override
	{
		C_BaseEntity* entity = BindArgToEntity(bindArg);
		C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
		if (entity && player)
		{
			const Vector eye = player->WorldSpaceCenter();
			const QAngle& view = player->GetAbsAngles();
			const Vector centre = entity->WorldSpaceCenter();
			SetFloatResult(PlayerViewValue(eye, view, centre, m_flScale));
		}
	}
};

class CPlayerSpeedProxy final : public CPlayerResultProxy<5>
{
public:
	void OnBind(void*) override
	{
		if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
			SetFloatResult(player->GetLocalVelocity().Length() * m_flScale);
	}
};

class CPlayerPositionProxy final : public CPlayerResultProxy<5>
{
public:
	void OnBind(void*) override
	{
		if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
		{
			// At the default 0.005 a centre of (200, 400, 0) is written as (1, 2, 0).
			const Vector centre = player->WorldSpaceCenter() * m_flScale;
			const float values[3] = {centre.x, centre.y, centre.z};
			m_pResult->SetVector(values, 3);
		}
	}
};

// $lighting is both output and memory: a bind reads the last value from it, steps it towards the
// light measured now and writes it back, so the pupil adapts over many frames.
class CPupilProxy final : public CEntityMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override
	{
		KeyValues* texture = keys->FindKey("TextureVar");
		KeyValues* frame = keys->FindKey("TextureFrameNumVar");
		if (!texture || !frame)
			return false;
		m_texture = ProxyFindVar(material, texture->GetString(), false);
		m_frame = ProxyFindVar(material, frame->GetString(), false);
		if (!m_texture || !m_frame)
			return false;
		// Without this variable the adapted value has nowhere to live between binds, so Init
		// fails.
		m_lighting = ProxyFindVar(material, "$lighting", false);
		if (!m_lighting)
		{
			Warning("Materials using the pupil proxy must have a field called $lighting which has a value of 0.5!\n");
			return false;
		}
		return m_closeRate.Init(material, keys, "PupilCloseRate", 0.1f) &&
			   m_openRate.Init(material, keys, "PupilOpenRate", 0.03f);
	}
	void OnBindEntity(C_BaseEntity* entity) override
	{
		// A variable that holds no texture leaves both the frame and $lighting as they were.
		if (m_texture->GetType() != MATERIAL_VAR_TYPE_TEXTURE)
			return;
		const ITexture* texture = m_texture->GetTexture();
		const int frames = texture ? texture->AnimationFrameCount() : 0;
		float colour[3] = {0.0f, 0.0f, 0.0f};
		// Without an engine the colour stays black, the target becomes 0 and the pupil opens.
		if (engine)
		{
			Vector forward;
			entity->GetVectors(&forward, nullptr, nullptr);
			engine->LightingAtPoint(entity->EyePosition(), &forward, false, colour, nullptr);
		}
		// The three weights sum to 1, so a colour of (1, 1, 1) gives 0.5, and it takes (2, 2, 2)
		// to reach the upper limit of 1.
		float target = (0.299f * colour[0] + 0.587f * colour[1] + 0.114f * colour[2]) * 0.5f;
		target = target < 0.0f ? 0.0f : (target > 1.0f ? 1.0f : target);
		// A frame time of 0 makes PupilStep return the current value unchanged.
		const float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
		const float value =
			PupilStep(m_lighting->GetFloat(), target, m_closeRate.GetFloat(), m_openRate.GetFloat(), frameTime);
		m_frame->SetInt(PupilFrame(frames, value));
		m_lighting->SetFloat(value);
	}

private:
	IMaterialVar* m_texture = nullptr;
	IMaterialVar* m_frame = nullptr;
	IMaterialVar* m_lighting = nullptr;
	CProxyInput m_closeRate, m_openRate;
};
} // namespace

QV_MATERIAL_PROXY(CProxyHealth, "Health");
QV_MATERIAL_PROXY(CPlayerProximityProxy, "PlayerProximity");
QV_MATERIAL_PROXY(CPlayerViewProxy, "PlayerView");
QV_MATERIAL_PROXY(CPlayerSpeedProxy, "PlayerSpeed");
QV_MATERIAL_PROXY(CPlayerPositionProxy, "PlayerPosition");
QV_MATERIAL_PROXY(CEntitySpeedProxy, "EntitySpeed");
QV_MATERIAL_PROXY(CEntityRandomProxy, "EntityRandom");
QV_MATERIAL_PROXY(CPupilProxy, "Pupil");
