/*
 * Moves values between panel members and KeyValues entries, so that a panel's variables can be
 * read, written and given defaults by script name. GetData stores the member under the variable's
 * script name, SetData reads the entry of that name back, and InitFromDefault parses the
 * variable's default text. They reach the member through the variable's accessor, an untyped
 * address, so the converter chosen for a variable has to match the member's type. Proportional
 * versions scale on the way in and normalize on the way out. Colours and fonts go through the
 * panel's scheme, textures through the surface.
 */
#include "client/panex/animationconverters.h"

#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdlib>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/panel.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/quenlib/qstrings.h"

namespace panex
{
namespace
{
// The cast is unchecked: T has to be the member's exact type, or the write lands on memory of
// another shape.
template <class T> T& Member(Panel* panel, AnimatableVariable* variable)
{
	return *static_cast<T*>(variable->accessor(panel));
}

// Decimal conversions of default texts: leading number, 0 for none, saturated.
float TextToFloat(const char* text)
{
	double value = text ? strtod(text, nullptr) : 0.0;
	// strtod also accepts "inf" and "nan" and returns infinity for 1e999; all of these become 0.
	if (!std::isfinite(value))
		return 0.0f;
	// Keeps the value within float's range, since converting a double beyond it is undefined: 1e39
	// becomes 3e38.
	return static_cast<float>(std::fmax(std::fmin(value, 3.0e38), -3.0e38));
}

int TextToInt(const char* text)
{
	// Reads base 10 only, so "0x10" gives 0. strtoll saturates at its own limits, and the next
	// line narrows to int: 3000000000 becomes 2147483647.
	long long value = text ? strtoll(text, nullptr, 10) : 0;
	return static_cast<int>(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value);
}

int FloatToInt(float value)
{
	// Only NaN differs from itself. It has to be caught here because it fails both range checks
	// below, and casting it to int is undefined.
	if (!(value == value))
		return 0;
	// As a float this constant rounds up to 2147483648, so >= catches each value an int can't
	// hold. The next float below it, 2147483520, still fits.
	if (value >= 2147483647.0f)
		return INT_MAX;
	if (value <= -2147483648.0f)
		return INT_MIN;
	// Drops the fraction towards zero: -1.9 gives -1.
	return static_cast<int>(value);
}

int Scaled(int value) { return GetSchemeManager()->ScaleProportional(value); }
int Normalized(int value) { return GetSchemeManager()->NormalizeProportional(value); }

ISchemeData* SchemeOf(Panel* panel) { return GetSchemeManager()->GetSchemeData(panel->GetScheme()); }

void SetTexture(Panel* panel, AnimatableVariable* variable, const char* fileName)
{
	// A reference, so each assignment below changes the panel's member directly.
	int& id = Member<int>(panel, variable);
	if (!fileName || !*fileName)
	{
		// An empty or null name means no texture, and the surface isn't asked.
		id = kInvalidTexture;
		return;
	}
	ISurface* surface = GetSurface();
	// One id per file: a file already bound keeps its id.
	id = surface->FindTextureForFile(fileName);
	if (id == kInvalidTexture)
		id = surface->CreateTextureId();
	// Runs for an id that was found as well as for a new one.
	surface->BindTextureFile(id, fileName, 0, true);
}
} // namespace

void CFloatProperty::GetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	kv->SetFloat(variable->scriptName, Member<float>(panel, variable));
}

void CFloatProperty::SetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	Member<float>(panel, variable) = kv->GetFloat(variable->scriptName);
}

void CFloatProperty::InitFromDefault(Panel* panel, AnimatableVariable* variable)
{
	Member<float>(panel, variable) = TextToFloat(variable->defaultValue);
}

void CProportionalFloatProperty::GetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	// Scaling works on whole numbers, so the fraction is dropped first: 10.9 is normalized as 10.
	kv->SetFloat(variable->scriptName, static_cast<float>(Normalized(FloatToInt(Member<float>(panel, variable)))));
}

void CProportionalFloatProperty::SetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	// The script's value loses its fraction before scaling, so 0.5 arrives as 0.
	Member<float>(panel, variable) = static_cast<float>(Scaled(FloatToInt(kv->GetFloat(variable->scriptName))));
}

void CProportionalFloatProperty::InitFromDefault(Panel* panel, AnimatableVariable* variable)
{
	Member<float>(panel, variable) = static_cast<float>(Scaled(FloatToInt(TextToFloat(variable->defaultValue))));
}

void CIntProperty::GetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	kv->SetInt(variable->scriptName, Member<int>(panel, variable));
}

void CIntProperty::SetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	Member<int>(panel, variable) = kv->GetInt(variable->scriptName);
}

void CIntProperty::InitFromDefault(Panel* panel, AnimatableVariable* variable)
{
	Member<int>(panel, variable) = TextToInt(variable->defaultValue);
}

void CProportionalIntProperty::GetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	kv->SetInt(variable->scriptName, Normalized(Member<int>(panel, variable)));
}

void CProportionalIntProperty::SetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	Member<int>(panel, variable) = Scaled(kv->GetInt(variable->scriptName));
}

void CProportionalIntProperty::InitFromDefault(Panel* panel, AnimatableVariable* variable)
{
	Member<int>(panel, variable) = Scaled(TextToInt(variable->defaultValue));
}

void CColorProperty::GetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	kv->SetColor(variable->scriptName, Member<Color>(panel, variable));
}

void CColorProperty::SetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	ISchemeData* scheme = SchemeOf(panel);
	// Without a scheme the member keeps its colour, even when the entry holds a plain colour
	// value.
	if (!scheme)
		return;
	// A colour entry has to read as empty text here to reach GetColor below. A number reads as its
	// digits, is looked up as a name, and ends as (0, 0, 0, 0) when the scheme doesn't know it.
	const char* text = kv->GetString(variable->scriptName, "");
	// A name of the scheme's colours, or else the entry's own colour value.
	Member<Color>(panel, variable) =
		*text ? scheme->GetColor(text, Color(0, 0, 0, 0)) : kv->GetColor(variable->scriptName);
}

void CColorProperty::InitFromDefault(Panel* panel, AnimatableVariable* variable)
{
	// An unknown name gives (0, 0, 0, 0); with no scheme the member is left as it was.
	if (ISchemeData* scheme = SchemeOf(panel))
		Member<Color>(panel, variable) = scheme->GetColor(variable->defaultValue, Color(0, 0, 0, 0));
}

void CBoolProperty::GetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	kv->SetInt(variable->scriptName, Member<bool>(panel, variable) ? 1 : 0);
}

void CBoolProperty::SetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	Member<bool>(panel, variable) = kv->GetInt(variable->scriptName) != 0;
}

void CBoolProperty::InitFromDefault(Panel* panel, AnimatableVariable* variable)
{
	const char* text = variable->defaultValue ? variable->defaultValue : "";
	// "TRUE" and "2" are true. "yes" has no leading number, so it counts as 0 and is false, as is
	// a null default.
	Member<bool>(panel, variable) = strcasecmp(text, "true") == 0 || TextToInt(text) != 0;
}

void CStringProperty::GetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	// The accessor gives the address of the text's first character, so it is cast directly instead
	// of going through Member.
	kv->SetString(variable->scriptName, static_cast<const char*>(variable->accessor(panel)));
}

void CStringProperty::SetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	// The capacity limits the copy, so it must not exceed the size of the member's array.
	Q_strncpy(static_cast<char*>(variable->accessor(panel)), kv->GetString(variable->scriptName, ""),
			  variable->capacity);
}

void CStringProperty::InitFromDefault(Panel* panel, AnimatableVariable* variable)
{
	Q_strncpy(static_cast<char*>(variable->accessor(panel)), variable->defaultValue ? variable->defaultValue : "",
			  variable->capacity);
}

void CHFontProperty::GetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	// The member holds a font handle, but the entry carries its name. Without a scheme no entry is
	// written.
	if (ISchemeData* scheme = SchemeOf(panel))
		kv->SetString(variable->scriptName, scheme->GetFontName(Member<HFont>(panel, variable)));
}

void CHFontProperty::SetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	if (ISchemeData* scheme = SchemeOf(panel))
		Member<HFont>(panel, variable) =
			scheme->GetFont(kv->GetString(variable->scriptName, ""), panel->IsProportional());
}

void CHFontProperty::InitFromDefault(Panel* panel, AnimatableVariable* variable)
{
	if (ISchemeData* scheme = SchemeOf(panel))
		Member<HFont>(panel, variable) = scheme->GetFont(variable->defaultValue, panel->IsProportional());
}

void CTextureIdProperty::GetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	// Starts empty, so a panel without a texture yields "", which SetData turns back into the
	// invalid id.
	char fileName[512] = "";
	int id = Member<int>(panel, variable);
	if (id != kInvalidTexture)
		GetSurface()->GetTextureFile(id, fileName, sizeof(fileName));
	kv->SetString(variable->scriptName, fileName);
}

void CTextureIdProperty::SetData(Panel* panel, KeyValues* kv, AnimatableVariable* variable)
{
	SetTexture(panel, variable, kv->GetString(variable->scriptName, ""));
}

void CTextureIdProperty::InitFromDefault(Panel* panel, AnimatableVariable* variable)
{
	// The default may be null; SetTexture treats that like an empty name.
	SetTexture(panel, variable, variable->defaultValue);
}
} // namespace panex
