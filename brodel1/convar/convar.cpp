#include "brodel1/convar/convar.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/quenlib/qstrings.h"

// Zero-initialised before any static constructor runs, so variables built by
// static initialisers in any order all land on the list.
ConCommandBase* ConCommandBase::s_pConCommandBases = nullptr;
IConCommandBaseAccessor* ConCommandBase::s_pAccessor = nullptr;

namespace
{
const char kNeverAsString[] = "FCVAR_NEVER_AS_STRING";

// "%f" of the largest float needs 47 bytes; a shorter buffer would cut the text
// into a different number.
constexpr int kFloatTextSize = 64;

int DefaultCompletion(const char*, char[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]) { return 0; }

float ToFloat(double value)
{
	if (std::isnan(value))
		return static_cast<float>(value);
	if (value > FLT_MAX)
		return HUGE_VALF;
	if (value < -FLT_MAX)
		return -HUGE_VALF;
	return static_cast<float>(value);
}

// Truncation toward zero, saturating where the float does not fit (the plain
// conversion is undefined there).
int32_t Truncate(float value)
{
	if (std::isnan(value))
		return 0;
	if (value >= 2147483648.0f)
		return INT32_MAX;
	if (value <= -2147483648.0f)
		return INT32_MIN;
	return static_cast<int32_t>(value);
}
} // namespace

double ConVar_ParseNumber(const char* text)
{
	if (!text)
		return 0.0;
	const char* p = text;
	while (*p && isspace(static_cast<unsigned char>(*p)))
		++p;
	bool negative = false;
	if (*p == '+' || *p == '-')
		negative = *p++ == '-';

	const char* start = p;
	int intDigits = 0, fracDigits = 0;
	while (isdigit(static_cast<unsigned char>(*p)))
		++p, ++intDigits;
	if (*p == '.')
	{
		++p;
		while (isdigit(static_cast<unsigned char>(*p)))
			++p, ++fracDigits;
	}
	if (intDigits + fracDigits == 0)
		return 0.0;
	const char* end = p;
	if (*p == 'e' || *p == 'E')
	{
		const char* q = p + 1;
		if (*q == '+' || *q == '-')
			++q;
		if (isdigit(static_cast<unsigned char>(*q)))
		{
			while (isdigit(static_cast<unsigned char>(*q)))
				++q;
			end = q;
		}
	}

	double value = 0.0;
	auto result = std::from_chars(start, end, value, std::chars_format::general);
	if (result.ec == std::errc::result_out_of_range)
	{
		// Beyond a double: infinite when the first significant digit stands
		// left of the point (after the exponent), zero otherwise.
		long exponent = 0;
		bool significant = false;
		for (int i = 0; i < intDigits && !significant; ++i)
			if (start[i] != '0')
				exponent = intDigits - i, significant = true;
		for (int i = 0; i < fracDigits && !significant; ++i)
			if (start[intDigits + 1 + i] != '0')
				exponent = -i, significant = true;
		const char* e = start + intDigits + (start[intDigits] == '.' ? 1 + fracDigits : 0);
		if (e < end)
		{
			++e;
			bool negativeExponent = *e == '-';
			if (*e == '+' || *e == '-')
				++e;
			long written = 0;
			for (; e < end && written < 1000000; ++e)
				written = written * 10 + (*e - '0');
			exponent += negativeExponent ? -written : written;
		}
		value = significant && exponent > 0 ? HUGE_VAL : 0.0;
	}
	else if (result.ec != std::errc())
	{
		value = 0.0;
	}
	return negative ? -value : value;
}

//-----------------------------------------------------------------------------
// ConCommandBase

ConCommandBase::ConCommandBase()
	: m_pNext(nullptr), m_bRegistered(false), m_pszName(nullptr), m_pszHelpString(""), m_nFlags(0)
{
}

ConCommandBase::ConCommandBase(const char* name, const char* helpText, int flags) : ConCommandBase()
{
	Create(name, helpText, flags);
}

ConCommandBase::~ConCommandBase() {}

void ConCommandBase::Create(const char* name, const char* helpText, int flags)
{
	m_bRegistered = false;
	m_pszName = name;
	m_pszHelpString = helpText ? helpText : "";
	m_nFlags = flags;

	if (!(m_nFlags & FCVAR_UNLINKED))
		PushOnList(this);
	else
		m_pNext = nullptr;

	if (s_pAccessor)
		Init();
}

void ConCommandBase::Init()
{
	if (s_pAccessor && !m_bRegistered)
	{
		s_pAccessor->RegisterConCommandBase(this);
		m_bRegistered = true;
	}
}

bool ConCommandBase::IsCommand() const { return true; }
bool ConCommandBase::IsFlagSet(int flags) const { return (m_nFlags & flags) != 0; }
void ConCommandBase::AddFlags(int flags) { m_nFlags |= flags; }
const char* ConCommandBase::GetName() const { return m_pszName; }
const char* ConCommandBase::GetHelpText() const { return m_pszHelpString; }
bool ConCommandBase::IsRegistered() const { return m_bRegistered; }

ConCommandBase* ConCommandBase::ListHead() { return s_pConCommandBases; }

void ConCommandBase::PushOnList(ConCommandBase* base)
{
	base->m_pNext = s_pConCommandBases;
	s_pConCommandBases = base;
}

void ConCommandBase::LinkToConsole(IConCommandBaseAccessor* accessor)
{
	s_pAccessor = accessor;
	ConCommandBase* base = s_pConCommandBases;
	while (base)
	{
		// The accessor rewrites the link, so read it first.
		ConCommandBase* next = base->m_pNext;
		base->Init();
		base = next;
	}
}

ConCommandBase* ConCommandBase::FindByName(const char* name)
{
	if (!name)
		return nullptr;
	for (ConCommandBase* base = s_pConCommandBases; base; base = base->m_pNext)
	{
		const char* baseName = base->GetName();
		if (baseName && !Q_strcasecmp(baseName, name))
			return base;
	}
	return nullptr;
}

void ConCommandBase::DropFlaggedFromList(int flags)
{
	ConCommandBase* base = s_pConCommandBases;
	s_pConCommandBases = nullptr;
	while (base)
	{
		ConCommandBase* next = base->m_pNext;
		if (base->IsFlagSet(flags))
			base->m_pNext = nullptr;
		else
			PushOnList(base);
		base = next;
	}
}

char* ConCommandBase::DuplicateText(const char* text)
{
	size_t length = text ? strlen(text) : 0;
	char* copy = new char[length + 1];
	if (length)
		memcpy(copy, text, length);
	copy[length] = 0;
	return copy;
}

//-----------------------------------------------------------------------------
// ConCommand

ConCommand::ConCommand(const char* name, ConCommandFn callback, const char* helpText, int flags,
					   ConCommandCompletionFn completionFunc)
	: m_fnCommandCallback(nullptr), m_fnCompletionCallback(nullptr), m_bHasCompletionCallback(false)
{
	Create(name, callback, helpText, flags, completionFunc);
}

ConCommand::~ConCommand() {}

bool ConCommand::IsCommand() const { return true; }

void ConCommand::Create(const char* name, ConCommandFn callback, const char* helpText, int flags,
						ConCommandCompletionFn completionFunc)
{
	m_fnCommandCallback = callback;
	m_fnCompletionCallback = completionFunc ? completionFunc : DefaultCompletion;
	m_bHasCompletionCallback = completionFunc != nullptr;
	ConCommandBase::Create(name, helpText, flags);
}

int ConCommand::AutoCompleteSuggest(const char* partial,
									char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	return m_fnCompletionCallback(partial, commands);
}

bool ConCommand::CanAutoComplete() { return m_bHasCompletionCallback; }

void ConCommand::Dispatch()
{
	if (m_fnCommandCallback)
		m_fnCommandCallback();
}

//-----------------------------------------------------------------------------
// ConVar

ConVar::ConVar(const char* name, const char* defaultValue, int flags)
	: ConVar(name, defaultValue, flags, nullptr, false, 0.0f, false, 0.0f, nullptr)
{
}

ConVar::ConVar(const char* name, const char* defaultValue, int flags, const char* helpString)
	: ConVar(name, defaultValue, flags, helpString, false, 0.0f, false, 0.0f, nullptr)
{
}

ConVar::ConVar(const char* name, const char* defaultValue, int flags, const char* helpString, bool hasMin, float min,
			   bool hasMax, float max)
	: ConVar(name, defaultValue, flags, helpString, hasMin, min, hasMax, max, nullptr)
{
}

ConVar::ConVar(const char* name, const char* defaultValue, int flags, const char* helpString, ConVarChangeFn callback)
	: ConVar(name, defaultValue, flags, helpString, false, 0.0f, false, 0.0f, callback)
{
}

ConVar::ConVar(const char* name, const char* defaultValue, int flags, const char* helpString, bool hasMin, float min,
			   bool hasMax, float max, ConVarChangeFn callback)
	: m_pParent(this), m_pszDefaultValue(""), m_pszString(nullptr), m_StringLength(0), m_fValue(0.0f), m_nValue(0),
	  m_bHasMin(false), m_fMinVal(0.0f), m_bHasMax(false), m_fMaxVal(0.0f), m_fnChangeCallback(nullptr)
{
	Create(name, defaultValue, flags, helpString, hasMin, min, hasMax, max, callback);
}

ConVar::~ConVar()
{
	delete[] m_pszString;
	m_pszString = nullptr;
}

void ConVar::Create(const char* name, const char* defaultValue, int flags, const char* helpString, bool hasMin,
					float min, bool hasMax, float max, ConVarChangeFn callback)
{
	m_pParent = this;
	m_pszDefaultValue = defaultValue ? defaultValue : "";

	m_StringLength = static_cast<int32_t>(strlen(m_pszDefaultValue)) + 1;
	m_pszString = new char[m_StringLength];
	memcpy(m_pszString, m_pszDefaultValue, m_StringLength);

	m_bHasMin = hasMin;
	m_fMinVal = min;
	m_bHasMax = hasMax;
	m_fMaxVal = max;
	m_fnChangeCallback = callback;

	m_fValue = ToFloat(ConVar_ParseNumber(m_pszString));
	m_nValue = Truncate(m_fValue);

	ConCommandBase::Create(name, helpString, flags);
}

bool ConVar::IsCommand() const { return false; }
bool ConVar::IsFlagSet(int flags) const { return (m_pParent->m_nFlags & flags) != 0; }
void ConVar::AddFlags(int flags) { m_pParent->m_nFlags |= flags; }
const char* ConVar::GetName() const { return m_pParent->m_pszName; }
const char* ConVar::GetHelpText() const { return m_pParent->m_pszHelpString; }
bool ConVar::IsRegistered() const { return m_pParent->m_bRegistered; }

const char* ConVar::GetString() const
{
	if (m_nFlags & FCVAR_NEVER_AS_STRING)
		return kNeverAsString;
	return m_pParent->m_pszString ? m_pParent->m_pszString : "";
}

void ConVar::SetValueInt(int value) { m_pParent->InternalSetIntValue(value); }
void ConVar::SetValueFloat(float value) { m_pParent->InternalSetFloatValue(value); }
void ConVar::SetValueString(const char* value) { m_pParent->InternalSetValue(value); }

void ConVar::ResetToDefault() { m_pParent->SetValueString(m_pParent->m_pszDefaultValue); }
const char* ConVar::DefaultText() const { return m_pParent->m_pszDefaultValue; }

bool ConVar::QueryMinimum(float& minimum) const
{
	minimum = m_pParent->m_fMinVal;
	return m_pParent->m_bHasMin;
}

bool ConVar::QueryMaximum(float& maximum) const
{
	maximum = m_pParent->m_fMaxVal;
	return m_pParent->m_bHasMax;
}

void ConVar::SetChangeCallback(ConVarChangeFn callback)
{
	m_fnChangeCallback = callback;
	if (m_fnChangeCallback)
		m_fnChangeCallback(this, GetString());
}

void ConVar::ResetAllToDefault()
{
	for (ConCommandBase* base = s_pConCommandBases; base; base = base->NextLink())
	{
		if (!base->IsCommand())
			static_cast<ConVar*>(base)->ResetToDefault();
	}
}

void ConVar::ResetFlaggedToDefault(int flags)
{
	for (ConCommandBase* base = s_pConCommandBases; base; base = base->NextLink())
	{
		if (base->IsCommand() || !base->IsFlagSet(flags))
			continue;
		ConVar* var = static_cast<ConVar*>(base);
		if (Q_strcasecmp(var->GetString(), var->DefaultText()) != 0)
			var->ResetToDefault();
	}
}

void ConVar::InternalSetValue(const char* value)
{
	// A missing text counts as the empty one rather than a crash.
	if (!value)
		value = "";

	float newValue = ToFloat(ConVar_ParseNumber(value));
	char clampedText[kFloatTextSize];
	const char* text = value;
	if (ClampValue(newValue))
	{
		snprintf(clampedText, sizeof(clampedText), "%f", newValue);
		text = clampedText;
	}

	m_fValue = newValue;
	m_nValue = Truncate(newValue);

	if (!(m_nFlags & FCVAR_NEVER_AS_STRING))
		ChangeStringValue(text);
	TellConsoleOfChange();
}

void ConVar::InternalSetFloatValue(float value)
{
	if (value == m_fValue)
		return;

	ClampValue(value);
	m_fValue = value;
	m_nValue = Truncate(value);

	if (!(m_nFlags & FCVAR_NEVER_AS_STRING))
	{
		char text[kFloatTextSize];
		snprintf(text, sizeof(text), "%f", m_fValue);
		ChangeStringValue(text);
	}
	TellConsoleOfChange();
}

void ConVar::InternalSetIntValue(int value)
{
	if (value == m_nValue)
		return;

	float asFloat = static_cast<float>(value);
	if (ClampValue(asFloat))
		value = Truncate(asFloat);

	m_fValue = asFloat;
	m_nValue = value;

	if (!(m_nFlags & FCVAR_NEVER_AS_STRING))
	{
		char text[32];
		snprintf(text, sizeof(text), "%d", m_nValue);
		ChangeStringValue(text);
	}
	TellConsoleOfChange();
}

void ConVar::TellConsoleOfChange()
{
	if (s_pAccessor && m_bRegistered)
		s_pAccessor->OnConVarChanged(this);
}

bool ConVar::ClampValue(float& value)
{
	if (m_bHasMin && value < m_fMinVal)
	{
		value = m_fMinVal;
		return true;
	}
	if (m_bHasMax && value > m_fMaxVal)
	{
		value = m_fMaxVal;
		return true;
	}
	return false;
}

void ConVar::ChangeStringValue(const char* text)
{
	std::vector<char> oldValue;
	if (m_fnChangeCallback)
		oldValue.assign(m_pszString, m_pszString + m_StringLength);

	size_t length = strlen(text) + 1;
	if (length > static_cast<size_t>(m_StringLength))
	{
		// The text may point into the current buffer, so copy before freeing it.
		char* grown = new char[length];
		memcpy(grown, text, length);
		delete[] m_pszString;
		m_pszString = grown;
		m_StringLength = static_cast<int32_t>(length);
	}
	else
	{
		memmove(m_pszString, text, length);
	}

	if (m_fnChangeCallback)
		m_fnChangeCallback(this, oldValue.data());
}
