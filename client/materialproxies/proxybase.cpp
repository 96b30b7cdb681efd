/*
 * Turns material script keys into inputs and result variables that concrete proxies read and write
 * on each bind. Init resolves names once, splitting an optional "[n]" component off where one is
 * allowed, and stores the variable pointers. Later reads and writes go through those pointers, so
 * Init has to come first. Entity proxies get their bind argument converted to an entity before
 * their own hook runs, and the scroll helpers compute and store wrapped texture offsets.
 */
#include "client/materialproxies/proxybase.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/vmatrix.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientnetworkable.h"

namespace
{
// Names with an index are copied into this much room, terminator included.
constexpr int kProxyNameSize = 256;
} // namespace

// The cast from void* adjusts nothing, so the argument must have been passed as an
// IClientRenderable pointer. A proxy bound with something else, such as a player index, must not
// come through here.
C_BaseEntity* BindArgToEntity(void* bindArg)
{
	if (!bindArg)
		return nullptr;
	IClientUnknown* unknown = static_cast<IClientRenderable*>(bindArg)->GetIClientUnknown();
	return unknown ? unknown->GetBaseEntity() : nullptr;
}

// Returns null unless the lookup reports the name as found, even if it handed back a variable. The
// found pointer is optional.
IMaterialVar* ProxyFindVar(IMaterial* material, const char* name, bool complain, bool* found)
{
	bool had = false;
	IMaterialVar* var = material && name ? material->FindMaterialVariable(name, &had, complain) : nullptr;
	if (found)
		*found = had && var;
	return had ? var : nullptr;
}

float ProxyCurrentTime() { return ClientCurTime(); }

// Wraps into 0 up to but not including 1. trunc rounds toward zero, so -2.25 leaves -0.25 and
// becomes 0.75. A whole negative such as -2 becomes 1 first, and the last line takes that to 0.
float ScrollWrap(float value)
{
	if (value < 0.0f)
		value = (value - std::trunc(value)) + 1.0f;
	return value - std::trunc(value);
}

float ScrollSine(float angleDegrees) { return static_cast<float>(std::sin(angleDegrees * M_PI / 180.0)); }
float ScrollCosine(float angleDegrees) { return static_cast<float>(std::cos(angleDegrees * M_PI / 180.0)); }

void ScrollOffsets(float rate, float angleDegrees, float time, float& s, float& t)
{
	s = ScrollWrap(ScrollCosine(angleDegrees) * time * rate);
	t = ScrollWrap(ScrollSine(angleDegrees) * time * rate);
}

void ProxyWriteScroll(IMaterialVar* var, float s, float t)
{
	// A matrix variable takes the scroll as a translation; other types take it as a plain vector.
	if (var->GetType() == MATERIAL_VAR_TYPE_MATRIX)
	{
		VMatrix m;
		MatrixBuildTranslation(m, s, t, 0.0f);
		var->SetMatrix(m.Base());
		return;
	}
	var->SetVector(s, t, 0.0f);
}

// "$color[1]" gives "$color" and 1; without a bracket the component is -1, meaning the whole
// variable. Names too long for the buffer are cut but still terminated. Text after the bracket
// that is no number counts as 0.
void ProxySplitComponent(const char* text, char* name, int nameSize, int& component)
{
	component = -1;
	if (nameSize <= 0)
		return;
	const char* bracket = strchr(text, '[');
	const size_t nameLength = bracket ? static_cast<size_t>(bracket - text) : strlen(text);
	const size_t copied = nameLength < static_cast<size_t>(nameSize - 1) ? nameLength : static_cast<size_t>(nameSize - 1);
	memcpy(name, text, copied);
	name[copied] = '\0';
	if (bracket)
		component = static_cast<int>(strtol(bracket + 1, nullptr, 10));
}

// A missing key is no failure: the default becomes the constant. Only a named variable that isn't
// found returns false.
bool CProxyInput::Init(IMaterial* material, KeyValues* keys, const char* keyName, float defaultValue)
{
	m_pVar = nullptr;
	m_nComponent = -1;
	KeyValues* key = keys ? keys->FindKey(keyName) : nullptr;
	if (!key)
	{
		m_flConstant = defaultValue;
		return true;
	}
	if (key->GetDataType() != KeyValues::TYPE_STRING)
	{
		m_flConstant = key->GetFloat();
		return true;
	}
	const char* text = key->GetString();
	float number = 0.0f;
	// A text that begins as a number is that number ("2x" is 2); only a
	// failed number names a variable.
	if (sscanf(text, "%f", &number) == 1)
	{
		m_flConstant = number;
		return true;
	}
	char name[kProxyNameSize];
	ProxySplitComponent(text, name, sizeof(name), m_nComponent);
	// A name the material lacks still keeps what the lookup handed back.
	bool found = false;
	m_pVar = material ? material->FindMaterialVariable(name, &found, true) : nullptr;
	return found;
}

float CProxyInput::GetFloat() const
{
	if (!m_pVar)
		return m_flConstant;
	if (m_nComponent < 0)
		return m_pVar->GetFloat();
	const int count = m_pVar->ComponentCount();
	// The count check keeps GetVector inside the four floats below.
	if (m_nComponent >= count || count > 4)
		return 0.0f;
	float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
	m_pVar->GetVector(values, count);
	return values[m_nComponent];
}

bool CResultProxy::Init(IMaterial* material, KeyValues* keys)
{
	const char* text = keys ? keys->GetString("resultVar", "") : "";
	char name[kProxyNameSize];
	ProxySplitComponent(text, name, sizeof(name), m_nResultComponent);
	bool found = false;
	m_pResult = ProxyFindVar(material, name, true, &found);
	return found;
}

void CResultProxy::SetFloatResult(float value)
{
	if (!m_pResult)
		return;
	if (m_pResult->GetType() != MATERIAL_VAR_TYPE_VECTOR)
	{
		m_pResult->SetFloat(value);
		return;
	}
	int count = m_pResult->ComponentCount();
	// Clamped to the size of the local array, which is filled and read by this count.
	count = count < 0 ? 0 : (count > 4 ? 4 : count);
	float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
	if (m_nResultComponent < 0)
	{
		for (int i = 0; i < count; ++i)
			values[i] = value;
		m_pResult->SetVector(values, count);
		return;
	}
	if (m_nResultComponent >= count)
		return;
	// Read first so the other components survive: writing 0.9 to component 1 of (0.2, 0.4, 0.6)
	// gives (0.2, 0.9, 0.6).
	m_pResult->GetVector(values, count);
	values[m_nResultComponent] = value;
	m_pResult->SetVector(values, count);
}

bool CFunctionProxy::Init(IMaterial* material, KeyValues* keys)
{
	if (!CResultProxy::Init(material, keys))
		return false;
	bool found = false;
	m_pSource1 = ProxyFindVar(material, keys->GetString("srcVar1", ""), true, &found);
	if (!found)
		return false;
	m_pSource2 = nullptr;
	// The second source is optional, but once named it must exist or Init fails.
	const char* second = keys->GetString("srcVar2", "");
	if (!*second)
		return true;
	m_pSource2 = ProxyFindVar(material, second, true, &found);
	return found;
}

// Needs a successful Init, as the result and first source are used unchecked. An undefined result
// takes its type from the first source, then the second. vecSize is written only when a vector is
// met, so callers should set it beforehand. One component of a three-part vector yields FLOAT with
// vecSize 3.
void CFunctionProxy::ComputeResultType(MaterialVarKind& type, int& vecSize) const
{
	type = m_pResult->GetType();
	if (type == MATERIAL_VAR_TYPE_VECTOR)
	{
		if (m_nResultComponent >= 0)
			type = MATERIAL_VAR_TYPE_FLOAT;
		vecSize = m_pResult->ComponentCount();
	}
	else if (type == MATERIAL_VAR_TYPE_UNDEFINED)
	{
		type = m_pSource1->GetType();
		if (type == MATERIAL_VAR_TYPE_VECTOR)
			vecSize = m_pSource1->ComponentCount();
		else if (type == MATERIAL_VAR_TYPE_UNDEFINED && m_pSource2)
		{
			type = m_pSource2->GetType();
			if (type == MATERIAL_VAR_TYPE_VECTOR)
				vecSize = m_pSource2->ComponentCount();
		}
	}
}

void CEntityMaterialProxy::OnBind(void* bindArg)
{
	if (!bindArg)
		return;
	if (C_BaseEntity* entity = BindArgToEntity(bindArg))
		OnBindEntity(entity);
}

// Says what the material system does with it; draws nothing.
class CDummyMaterialProxy final : public IMaterialProxy
{
public:
	CDummyMaterialProxy() { DevMsg(1, "CDummyMaterialProxy::CDummyMaterialProxy()\n"); }
	~CDummyMaterialProxy() override { DevMsg(1, "CDummyMaterialProxy::~CDummyMaterialProxy()\n"); }
	bool Init(IMaterial* material, KeyValues*) override
	{
		DevMsg(1, "CDummyMaterialProxy::Init( material = \"%s\" )\n", material ? material->GetName() : "");
		return true;
	}
	void OnBind(void* bindArg) override { DevMsg(1, "CDummyMaterialProxy::OnBind( %p )\n", bindArg); }
	void Release() override { delete this; }
};
QV_MATERIAL_PROXY(CDummyMaterialProxy, "Dummy");
