#pragma once
// What every material proxy shares: inputs that are constants or material
// variables (whole or one "[n]" component), the result variable it writes,
// the one- or two-source function base, the entity-bound base, and the
// registration that offers a proxy class by name through CreateInterface.
#include <new>

#include "brodel1/interface/interface.h"
#include "platform/engine/material_proxy.h"
#include "platform/engine/material_system.h"

class C_BaseEntity;

// The entity behind a bind argument (a client renderable), or null.
C_BaseEntity* BindArgToEntity(void* bindArg);

// One float input: a constant, or a material variable or one of its components.
class CProxyInput
{
public:
	// False when the key names a variable the material lacks.
	bool Init(IMaterial* material, KeyValues* keys, const char* keyName, float defaultValue);
	float GetFloat() const;

	float m_flConstant = 0.0f;
	IMaterialVar* m_pVar = nullptr;
	int m_nComponent = -1; // -1: the whole value
};

// "NAME[n]" into NAME and n (-1 without brackets, 0 when n is no number).
// The name is cut within the text's own length and at most 255 bytes.
void ProxySplitComponent(const char* text, char* name, int nameSize, int& component);

// A proxy that writes one result variable ("resultVar", optionally "[n]").
class CResultProxy : public IMaterialProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override;
	void Release() override { delete this; }
	void SetFloatResult(float value);

	IMaterialVar* m_pResult = nullptr;
	int m_nResultComponent = -1;
};

// A result computed from "srcVar1" and an optional "srcVar2".
class CFunctionProxy : public CResultProxy
{
public:
	bool Init(IMaterial* material, KeyValues* keys) override;
	// The kind the result is written as, and its vector size when a vector.
	void ComputeResultType(MaterialVarKind& type, int& vecSize) const;

	IMaterialVar* m_pSource1 = nullptr;
	IMaterialVar* m_pSource2 = nullptr;
};

// A proxy that acts on the entity being drawn.
class CEntityMaterialProxy : public IMaterialProxy
{
public:
	void OnBind(void* bindArg) override;
	void Release() override { delete this; }
	virtual void OnBindEntity(C_BaseEntity* entity) = 0;
};

// The material's variable of that name, or null (the material reports a missing
// one when complain is set).
IMaterialVar* ProxyFindVar(IMaterial* material, const char* name, bool complain, bool* found = nullptr);

// The client's current time (0 before the engine hands over its globals).
float ProxyCurrentTime();

// A texture scroll's (s, t) offsets in 0..1 after that time at that rate along
// that angle (degrees): s from the cosine, t from the sine.
void ScrollOffsets(float rate, float angleDegrees, float time, float& s, float& t);
// One scroll distance brought into 0..1; a negative one counts back from 1.
float ScrollWrap(float value);
// The sine and cosine of an angle in degrees, worked in double precision.
float ScrollSine(float angleDegrees);
float ScrollCosine(float angleDegrees);
// A matrix variable gets the offsets as a translation, any other a vector (s, t, 0).
void ProxyWriteScroll(IMaterialVar* var, float s, float t);

// A new proxy of that class, or null when it cannot be allocated.
template <class Proxy> void* ProxyFactory() { return static_cast<IMaterialProxy*>(new (std::nothrow) Proxy); }

// Offers className under "proxyName_IMaterialProxy003"; each call makes a new proxy.
#define QV_MATERIAL_PROXY(className, proxyName)                                                                        \
	static CInterfaceRegistration __g_Create##className##_proxyReg(ProxyFactory<className>,                            \
																	proxyName QV_VERSION_MATERIAL_PROXY_SUFFIX)
