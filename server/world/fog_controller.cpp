// "env_fog_controller": holds the fog every player's own data copies. It is
// never sent itself; the client blends and fades as it likes.
#include "server/world/fog_controller.h"

#include <cstdio>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/world/skycamera.h"

namespace
{
constexpr int kOverlayText = 0x1;
const char* const kMultipleWarning = "Found multiple fog controllers in the same level.\n";
} // namespace

// Inputs and map keys only write m_fog here; nothing is pushed to players. They pull the values
// through FillFogParamsFromController, which reads the one controller that s_pActiveFogController
// points at, so inputs sent to another controller change that entity's own record and no player's.
class CFogController : public CLogicalEntity
{
public:
	QV_CLASS(CFogController, CLogicalEntity);
	DATA_DECLARE();

	CFogController();
	~CFogController() override;
	void Activate() override;
	int DrawDebugTextOverlays() override;

	void InputSetStartDist(InputData& data) { Change(m_fog.start, data.value.Float()); }
	void InputSetEndDist(InputData& data) { Change(m_fog.end, data.value.Float()); }
	void InputTurnOn(InputData&) { Change(m_fog.enable, true); }
	void InputTurnOff(InputData&) { Change(m_fog.enable, false); }
	void InputSetColor(InputData& data) { Change(m_fog.colorPrimary, data.value.Color32()); }
	void InputSetColorSecondary(InputData& data) { Change(m_fog.colorSecondary, data.value.Color32()); }
	void InputSetFarZ(InputData& data) { Change(m_fog.farz, static_cast<float>(data.value.Int())); }
	void InputSetAngles(InputData& data);

	fogparams_t m_fog;
	bool m_bUseAngles = false;

private:
	// T is deduced from both arguments, so field and value must have exactly the same type; that
	// is why SetFarZ casts its integer to float first.
	template <class T> static void Change(T& field, const T& value)
	{
		if (!(field == value))
			field = value;
	}
	// Reads the absolute angles, so callers bring those up to date first.
	void AimAlongAngles();
};

namespace
{
// The governing controller, or null. It is set by the first constructor to find it empty and
// cleared by that same object's destructor.
CFogController* s_pActiveFogController = nullptr;
} // namespace

DATA_BEGIN(CFogController)
DATA_INPUTFUNC(FIELD_FLOAT, "SetStartDist", InputSetStartDist)
DATA_INPUTFUNC(FIELD_FLOAT, "SetEndDist", InputSetEndDist)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_COLOR32, "SetColor", InputSetColor)
DATA_INPUTFUNC(FIELD_COLOR32, "SetColorSecondary", InputSetColorSecondary)
DATA_INPUTFUNC(FIELD_INTEGER, "SetFarZ", InputSetFarZ)
DATA_INPUTFUNC(FIELD_STRING, "SetAngles", InputSetAngles)
DATA_KEYFIELD(m_bUseAngles, FIELD_BOOLEAN, "use_angles")
DATA_KEYFIELD(m_fog.colorPrimary, FIELD_COLOR32, "fogcolor")
DATA_KEYFIELD(m_fog.colorSecondary, FIELD_COLOR32, "fogcolor2")
DATA_KEYFIELD(m_fog.dirPrimary, FIELD_VECTOR, "fogdir")
DATA_KEYFIELD(m_fog.enable, FIELD_BOOLEAN, "fogenable")
DATA_KEYFIELD(m_fog.blend, FIELD_BOOLEAN, "fogblend")
DATA_KEYFIELD(m_fog.start, FIELD_FLOAT, "fogstart")
DATA_KEYFIELD(m_fog.end, FIELD_FLOAT, "fogend")
DATA_KEYFIELD(m_fog.farz, FIELD_FLOAT, "farz")
DATA_END()

QV_ENTITY_FACTORY(env_fog_controller, CFogController);

// A later controller leaves the pointer alone: it still exists and takes inputs, but its fog is
// not the one handed out.
CFogController::CFogController()
{
	m_fog.enable = false;
	if (s_pActiveFogController)
	{
		Warning("%s", kMultipleWarning);
		return;
	}
	s_pActiveFogController = this;
}

CFogController::~CFogController()
{
	// Only the governing controller may clear the pointer. Left set, it would have
	// FillFogParamsFromController read a destroyed object.
	if (s_pActiveFogController == this)
		s_pActiveFogController = nullptr;
	else
		Warning("%s", kMultipleWarning);
}

// The fog direction is the reverse of where the entity faces: a forward of (1, 0, 0) gives a
// dirPrimary of (-1, 0, 0).
void CFogController::AimAlongAngles()
{
	Vector forward;
	AnglesToForward(GetAbsAngles(), forward);
	m_fog.dirPrimary = Vector(-forward.x, -forward.y, -forward.z);
}

void CFogController::Activate()
{
	BaseClass::Activate();
	// With "use_angles" set, the entity's angles replace whatever "fogdir" loaded; without it the
	// key's vector stays.
	if (m_bUseAngles)
	{
		// The absolute angles are worked out before AimAlongAngles reads them.
		CalcAbsolutePosition();
		AimAlongAngles();
	}
}

// Aims the fog whether or not "use_angles" is set.
void CFogController::InputSetAngles(InputData& data)
{
	// Numbers that are missing or can't be parsed stay zero: "10 90" gives (10, 90, 0), and a null
	// string gives all zeros.
	QAngle angles(0.0f, 0.0f, 0.0f);
	const char* text = data.value.String();
	if (text)
		std::sscanf(text, "%f %f %f", &angles.x, &angles.y, &angles.z);
	SetAbsAngles(angles);
	AimAlongAngles();
}

int CFogController::DrawDebugTextOverlays()
{
	// The base class returns the next free text line; this continues from there and returns the
	// line after its own last one.
	int line = BaseClass::DrawDebugTextOverlays();
	if (!(m_debugOverlays & kOverlayText))
		return line;
	char text[64];
	// All rows share one buffer and one line counter. The value goes straight into a variadic
	// call, so its type must fit the format, hence the casts to double and int below.
	auto draw = [&](const char* format, auto value) {
		std::snprintf(text, sizeof(text), format, value);
		EntityText(line++, text, 0.0f);
	};
	draw("State: %s", m_fog.enable ? "On" : "Off");
	draw("Start: %3.0f", static_cast<double>(m_fog.start));
	draw("End  : %3.0f", static_cast<double>(m_fog.end));
	draw("1) Red  : %i", static_cast<int>(m_fog.colorPrimary.r));
	draw("1) Green: %i", static_cast<int>(m_fog.colorPrimary.g));
	draw("1) Blue : %i", static_cast<int>(m_fog.colorPrimary.b));
	draw("2) Red  : %i", static_cast<int>(m_fog.colorSecondary.r));
	draw("2) Green: %i", static_cast<int>(m_fog.colorSecondary.g));
	draw("2) Blue : %i", static_cast<int>(m_fog.colorSecondary.b));
	return line;
}

namespace
{
// The record hears of a change before it is made, and only of a real one.
template <class T> void ChangeFog(fogparams_t& fog, T& field, const T& value)
{
	if (!(field == value))
	{
		fog.NetworkStateChanged();
		field = value;
	}
}
} // namespace

void FillFogParamsFromController(fogparams_t& fog)
{
	// Also reached once the governing controller has been destroyed, so the next fill switches the
	// fog off.
	if (!s_pActiveFogController)
	{
		ChangeFog(fog, fog.farz, -1.0f);
		ChangeFog(fog, fog.enable, false);
		return;
	}
	// The callback holds the record by reference, so it is good only for as long as the record
	// lives.
	CopyChangedFogParams(fog, s_pActiveFogController->m_fog, [&fog] { fog.NetworkStateChanged(); });
}
