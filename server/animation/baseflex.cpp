// The flex entity: its weights in each controller's own range, stored as
// fractions, its view target, what it saves and what it sends.
#include "server/animation/baseflex.h"

#include "brodel1/studio/studio.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/flexscenefile.h"
#include "server/entity/sendprop.h"
#include "server/entry/entityfactory.h"

QV_ENTITY_FACTORY(funCBaseFlex, CBaseFlex);

DATA_BEGIN(CBaseFlex)
DATA_AUTO_ARRAY(m_flexWeight, FIELD_FLOAT)
DATA_FIELD(m_viewtarget, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flAllowResponsesEndTime, FIELD_TIME)
DATA_FIELD(m_flLastFlexAnimationTime, FIELD_TIME)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseAnimatingOverlay);

// Weights go out as 12-bit fractions between 0 and 1, which works because SetFlexWeight stores
// them normalized and not in each controller's own range.
QV_SERVER_CLASS_IMPL(CBaseFlex, DT_BaseFlex)
SEND_TABLE_BEGIN(CBaseFlex, DT_BaseFlex)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseAnimatingOverlay)),
	SendPropArrayTable("m_flexWeight", static_cast<int>(offsetof(CBaseFlex, m_flexWeight)), sizeof(float),
					   CBaseFlex::STUDIO_MAX_FLEX_CTRLS, SendPropFloat(nullptr, 0, 4, 12, PROPF_ROUNDDOWN, 0.0f, 1.0f)),
	SendPropInt(SEND_MEMBER(m_blinktoggle), 1, PROPF_UNSIGNED),
	SendPropVector(SEND_MEMBER(m_viewtarget), -1, PROPF_COORD, 0.0f, HIGH_DEFAULT),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vecViewOffset, 0), 0, PROPF_NOSCALE, 0.0f, HIGH_DEFAULT),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vecViewOffset, 1), 0, PROPF_NOSCALE, 0.0f, HIGH_DEFAULT),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vecViewOffset, 2), 0, PROPF_NOSCALE, 0.0f, HIGH_DEFAULT),
	SEND_TABLE_END()

		namespace
{
	// A flex controller record holds its range after the type and name offsets.
	const int kFlexControllerMin = 12;
	const int kFlexControllerMax = 16;

	// The controller's record, only for an index the weight array holds.
	const StudioFlexController* Controller(const StudioHdr* header, int index)
	{
		// A model may have more controllers than the weight array has slots. Those from index 64
		// on get null here, so setting them does nothing and reading them gives 0.
		if (!header || index < 0 || index >= CBaseFlex::STUDIO_MAX_FLEX_CTRLS ||
			index >= StudioHeader_FlexControllerCount(header))
			return nullptr;
		return StudioHeader_FlexController(header, index);
	}
} // namespace

CBaseFlex::CBaseFlex() : m_FileMappings(FlexSettingsMapping_Less) {}

CBaseFlex::~CBaseFlex()
{
	// The map holds plain pointers, so each mapping is deleted before the map is emptied. The
	// scenes belong to others, and only the lists of them are released.
	for (unsigned short i = m_FileMappings.First(); m_FileMappings.IsValidIndex(i); i = m_FileMappings.Next(i))
		delete m_FileMappings[i];
	m_FileMappings.RemoveAll();
	m_ActiveChoreoScenes.Purge();
	m_SceneEvents.Purge();
}

int CBaseFlex::Restore(IRestore& restore)
{
	// Tells SetModel, when the base restore calls it, to leave the weights just read from the save
	// alone.
	m_bRestoring = true;
	int result = BaseClass::Restore(restore);
	m_bRestoring = false;
	return result;
}

void CBaseFlex::SetModel(const char* modelName)
{
	// The base call comes first so that the count and ranges below are those of the new model.
	BaseClass::SetModel(modelName);
	if (m_bRestoring)
		return;
	int count = GetNumFlexControllers();
	// Value 0 is not always fraction 0: a controller ranging from -1 to 1 rests at a stored 0.5.
	for (int i = 0; i < count; ++i)
		SetFlexWeight(i, 0.0f);
}

void CBaseFlex::SetViewtarget(const Vector& target)
{
	if (m_viewtarget != target)
	{
		m_viewtarget = target;
		NetworkStateChanged();
	}
}

// Ignores case and returns the first match, or -1 when there is none or the name is null.
int CBaseFlex::FindFlexController(const char* name)
{
	int count = GetNumFlexControllers();
	for (int i = 0; i < count && name; ++i)
	{
		const char* controller = GetFlexControllerName(i);
		if (controller && Q_strcasecmp(controller, name) == 0)
			return i;
	}
	return -1;
}

void CBaseFlex::SetFlexWeight(int index, float value)
{
	const StudioFlexController* controller = Controller(GetStudioHeader(), index);
	if (!controller)
		return;
	float low = studio::ReadFloat(controller, kFlexControllerMin);
	float high = studio::ReadFloat(controller, kFlexControllerMax);
	float weight = value;
	// An empty range would divide by zero, so its value is stored as given, without clamping.
	if (low != high)
	{
		// With a range of -1 to 1, value 0.5 is stored as 1.5 / 2 = 0.75; value 3 gives 2 and is
		// clamped to 1.
		weight = (value - low) / (high - low);
		weight = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
	}
	if (m_flexWeight[index] != weight)
	{
		m_flexWeight[index] = weight;
		NetworkStateChanged();
	}
}

float CBaseFlex::GetFlexWeight(int index)
{
	const StudioFlexController* controller = Controller(GetStudioHeader(), index);
	if (!controller)
		return 0.0f;
	float low = studio::ReadFloat(controller, kFlexControllerMin);
	float high = studio::ReadFloat(controller, kFlexControllerMax);
	if (low == high)
		return m_flexWeight[index];
	// Undoes the scaling of SetFlexWeight: a stored 0.75 in -1 to 1 reads back as -1 + 0.75 * 2 =
	// 0.5.
	return low + m_flexWeight[index] * (high - low);
}
