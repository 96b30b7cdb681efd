#include "brodel1/keyvalues/keyvalues.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brodel1/keyvalues/kv_internal.h"
#include "platform/brodel0/dbg.h"

namespace
{
// Fallback chains are followed at most this far, so a chain that loops back
// on itself cannot hang a lookup.
constexpr int kMaxFallbackHops = 32;
// The part of a path before its first "/" is looked up by at most this many bytes.
constexpr size_t kMaxPathSegment = 255;

char* DupString(const char* text)
{
	size_t len = strlen(text);
	char* copy = new char[len + 1];
	memcpy(copy, text, len + 1);
	return copy;
}

char16_t* DupWide(const char16_t* text)
{
	size_t len = kv::WideLength(text);
	char16_t* copy = new char16_t[len + 1];
	memcpy(copy, text, (len + 1) * sizeof(char16_t));
	return copy;
}

char16_t* WidenAscii(const char* text)
{
	size_t len = strlen(text);
	char16_t* wide = new char16_t[len + 1];
	for (size_t i = 0; i <= len; ++i)
		wide[i] = static_cast<unsigned char>(text[i]);
	return wide;
}

int32_t FloatToInt(double f)
{
	if (std::isnan(f))
		return 0;
	if (f >= 2147483647.0)
		return INT32_MAX;
	if (f <= -2147483648.0)
		return INT32_MIN;
	return static_cast<int32_t>(f);
}

int32_t WideToInt(const char16_t* text)
{
	std::string narrow;
	for (const char16_t* p = text; p && *p && narrow.size() < 64; ++p)
		narrow.push_back(*p < 128 ? static_cast<char>(*p) : '?');
	return kv::DecimalToInt(narrow.c_str());
}
} // namespace

void* KeyValues::operator new(size_t size) noexcept { return KeyValuesSystem()->AllocKeyValuesMemory(size); }

void KeyValues::operator delete(void* mem)
{
	if (mem)
		KeyValuesSystem()->FreeKeyValuesMemory(mem);
}

void KeyValues::ClearFields()
{
	m_iKeyName = INVALID_KEY_SYMBOL;
	m_sValue = nullptr;
	m_wsValue = nullptr;
	m_pValue = nullptr;
	m_iDataType = TYPE_NONE;
	m_pPeer = nullptr;
	m_pSub = nullptr;
	m_pChain = nullptr;
	m_bEscapes = false;
}

void KeyValues::Init() { ClearFields(); }

KeyValues::KeyValues(const char* setName)
{
	Init();
	SetName(setName);
}

KeyValues::KeyValues(const char* setName, const char* firstKey, const char* firstValue) : KeyValues(setName)
{
	SetString(firstKey, firstValue);
}

KeyValues::KeyValues(const char* setName, const char* firstKey, const char16_t* firstValue) : KeyValues(setName)
{
	SetWString(firstKey, firstValue);
}

KeyValues::KeyValues(const char* setName, const char* firstKey, int firstValue) : KeyValues(setName)
{
	SetInt(firstKey, firstValue);
}

KeyValues::KeyValues(const char* setName, const char* firstKey, const char* firstValue, const char* secondKey,
					 const char* secondValue)
	: KeyValues(setName)
{
	SetString(firstKey, firstValue);
	SetString(secondKey, secondValue);
}

KeyValues::KeyValues(const char* setName, const char* firstKey, int firstValue, const char* secondKey, int secondValue)
	: KeyValues(setName)
{
	SetInt(firstKey, firstValue);
	SetInt(secondKey, secondValue);
}

KeyValues::~KeyValues() { FreeContents(); }

void KeyValues::deleteThis() { delete this; }

void KeyValues::FreeValues()
{
	delete[] m_sValue;
	m_sValue = nullptr;
	delete[] m_wsValue;
	m_wsValue = nullptr;
}

void KeyValues::FreeContents()
{
	if (m_pSub)
	{
		KeyValues* sub = m_pSub;
		m_pSub = nullptr;
		sub->deleteThis(); // takes the child's own siblings with it
	}
	// Siblings are freed in a loop: a long chain of top-level blocks must not recurse.
	KeyValues* peer = m_pPeer;
	m_pPeer = nullptr;
	while (peer && peer != this)
	{
		KeyValues* next = peer->m_pPeer;
		peer->m_pPeer = nullptr;
		peer->deleteThis();
		peer = next;
	}
	FreeValues();
}

const char* KeyValues::GetNameString() const { return KeyValuesSystem()->GetStringForSymbol(m_iKeyName); }

void KeyValues::SetName(const char* setName)
{
	m_iKeyName = setName ? KeyValuesSystem()->GetSymbolForString(setName) : INVALID_KEY_SYMBOL;
}

KeyValues* KeyValues::FirstBlockChild() const
{
	for (KeyValues* kv = m_pSub; kv; kv = kv->m_pPeer)
		if (kv->m_iDataType == TYPE_NONE)
			return kv;
	return nullptr;
}

KeyValues* KeyValues::NextBlockSibling() const
{
	for (KeyValues* kv = m_pPeer; kv; kv = kv->m_pPeer)
		if (kv->m_iDataType == TYPE_NONE)
			return kv;
	return nullptr;
}

KeyValues* KeyValues::FirstValueChild() const
{
	for (KeyValues* kv = m_pSub; kv; kv = kv->m_pPeer)
		if (kv->m_iDataType != TYPE_NONE)
			return kv;
	return nullptr;
}

KeyValues* KeyValues::NextValueSibling() const
{
	for (KeyValues* kv = m_pPeer; kv; kv = kv->m_pPeer)
		if (kv->m_iDataType != TYPE_NONE)
			return kv;
	return nullptr;
}

KeyValues* KeyValues::LastChild() const
{
	KeyValues* last = m_pSub;
	while (last && last->m_pPeer)
		last = last->m_pPeer;
	return last;
}

KeyValues* KeyValues::FindKeyBySymbol(HKeySymbol symbol) const
{
	if (symbol == INVALID_KEY_SYMBOL)
		return nullptr;
	for (KeyValues* kv = m_pSub; kv; kv = kv->m_pPeer)
		if (kv->m_iKeyName == symbol)
			return kv;
	return nullptr;
}

// One path segment: a direct child, else a fallback's child, else (with create) a new child.
KeyValues* KeyValues::CreateKey(const char* keyName)
{
	KeyValues* child = new KeyValues(keyName);
	if (!child)
		return nullptr;
	KeyValues* last = LastChild();
	if (last)
		last->m_pPeer = child;
	else
		m_pSub = child;
	m_iDataType = TYPE_NONE;
	return child;
}

KeyValues* KeyValues::FindKey(const char* keyName, bool create)
{
	static int s_fallbackDepth = 0; // fallbacks being searched now, at most kMaxFallbackHops
	if (!keyName || !*keyName)
		return this;

	KeyValues* node = this;
	const char* segment = keyName;
	std::string part;
	for (;;)
	{
		const char* slash = strchr(segment, '/');
		const char* name = segment;
		if (slash)
		{
			part.assign(segment, std::min<size_t>(static_cast<size_t>(slash - segment), kMaxPathSegment));
			name = part.c_str();
		}
		if (*name)
		{
			HKeySymbol symbol = KeyValuesSystem()->FindSymbolForString(name);
			KeyValues* found = node->FindKeyBySymbol(symbol);
			if (!found && node->m_pChain && s_fallbackDepth < kMaxFallbackHops)
			{
				// The fallback answers the whole rest of the path, and never grows.
				++s_fallbackDepth;
				KeyValues* inFallback = node->m_pChain->FindKey(segment, false);
				--s_fallbackDepth;
				if (inFallback)
					return inFallback;
			}
			if (!found)
			{
				if (!create)
					return nullptr;
				found = node->CreateKey(name);
				if (!found)
					return nullptr;
			}
			node = found;
		}
		if (!slash)
			return node;
		segment = slash + 1;
	}
}

KeyValues* KeyValues::AppendChild(const char* keyName)
{
	KeyValues* child = new KeyValues(keyName);
	if (!child)
		return nullptr;
	child->m_bEscapes = m_bEscapes;
	KeyValues* last = LastChild();
	if (last)
		last->m_pPeer = child;
	else
		m_pSub = child;
	return child;
}

KeyValues* KeyValues::AppendNumberedChild()
{
	int64_t highest = 0;
	for (KeyValues* kv = m_pSub; kv; kv = kv->m_pPeer)
	{
		int64_t n = kv::DecimalToInt(kv->GetNameString());
		if (n > highest)
			highest = n;
	}
	char name[32];
	snprintf(name, sizeof(name), "%lld", static_cast<long long>(highest + 1));
	return AppendChild(name);
}

void KeyValues::RemoveSubKey(KeyValues* subKey)
{
	if (!subKey)
		return;
	if (m_pSub == subKey)
	{
		m_pSub = subKey->m_pPeer;
	}
	else
	{
		for (KeyValues* kv = m_pSub; kv; kv = kv->m_pPeer)
		{
			if (kv->m_pPeer == subKey)
			{
				kv->m_pPeer = subKey->m_pPeer;
				break;
			}
		}
	}
	subKey->m_pPeer = nullptr;
}

void KeyValues::ClearChildren()
{
	if (m_pSub)
	{
		KeyValues* sub = m_pSub;
		m_pSub = nullptr;
		sub->deleteThis();
	}
	m_iDataType = TYPE_NONE;
}

void KeyValues::CopyValueFrom(const KeyValues& src)
{
	FreeValues();
	m_iDataType = src.m_iDataType;
	m_pValue = src.m_pValue; // the whole value union
	if (src.m_sValue)
		m_sValue = DupString(src.m_sValue);
	if (src.m_wsValue)
		m_wsValue = DupWide(src.m_wsValue);
}

KeyValues* KeyValues::DeepCopy() const
{
	KeyValues* copy = new KeyValues(nullptr);
	if (!copy)
		return nullptr;
	copy->m_iKeyName = m_iKeyName;
	copy->CopyValueFrom(*this);
	KeyValues* tail = nullptr;
	for (const KeyValues* child = m_pSub; child; child = child->m_pPeer)
	{
		KeyValues* childCopy = child->DeepCopy();
		if (!childCopy)
			break;
		if (tail)
			tail->m_pPeer = childCopy;
		else
			copy->m_pSub = childCopy;
		tail = childCopy;
	}
	return copy;
}

void KeyValues::AssignFrom(const KeyValues& src) { CopyChainFrom(src); }

void KeyValues::CopyChainFrom(const KeyValues& src)
{
	// Copy into a scratch node first: src may be this node or lie inside it.
	KeyValues* scratch = new KeyValues(nullptr);
	if (!scratch)
		return;
	KeyValues* dst = scratch;
	for (const KeyValues* from = &src; from; from = from->m_pPeer)
	{
		if (from != &src)
		{
			KeyValues* next = new KeyValues(nullptr);
			if (!next)
				break;
			dst->m_pPeer = next;
			dst = next;
		}
		dst->m_iKeyName = from->m_iKeyName;
		if (from->m_pSub)
		{
			KeyValues* sub = new KeyValues(nullptr);
			if (sub)
			{
				sub->CopyChainFrom(*from->m_pSub);
				dst->m_pSub = sub;
			}
		}
		else
		{
			dst->CopyValueFrom(*from);
			if (from->m_iDataType == TYPE_INT || from->m_iDataType == TYPE_FLOAT)
			{
				char text[256];
				if (from->m_iDataType == TYPE_INT)
					snprintf(text, sizeof(text), "%d", from->m_iValue);
				else
					snprintf(text, sizeof(text), "%f", from->m_flValue);
				delete[] dst->m_sValue;
				dst->m_sValue = DupString(text);
			}
		}
		if (from->m_pPeer == &src)
			break;
	}

	FreeContents();
	m_iKeyName = scratch->m_iKeyName;
	m_iDataType = scratch->m_iDataType;
	m_pValue = scratch->m_pValue;
	m_sValue = scratch->m_sValue;
	m_wsValue = scratch->m_wsValue;
	m_pSub = scratch->m_pSub;
	m_pPeer = scratch->m_pPeer;
	scratch->ClearFields();
	scratch->deleteThis();
}

int32_t KeyValues::RawValue() const
{
	int32_t raw;
	memcpy(&raw, &m_pValue, sizeof(raw));
	return raw;
}

const char* KeyValues::GetString(const char* keyName, const char* defaultValue)
{
	KeyValues* dat = FindKey(keyName, false);
	if (!dat)
		return defaultValue;
	char buf[64];
	switch (dat->m_iDataType)
	{
	case TYPE_STRING:
		return dat->m_sValue ? dat->m_sValue : "";
	case TYPE_WIDE_STRING:
	{
		std::string utf8;
		if (!kv::Utf16ToUtf8(dat->m_wsValue ? dat->m_wsValue : u"", utf8))
			return defaultValue;
		dat->SetString(nullptr, utf8.c_str());
		return dat->m_sValue;
	}
	case TYPE_INT:
	case TYPE_POINTER:
		snprintf(buf, sizeof(buf), "%d", dat->RawValue());
		break;
	case TYPE_FLOAT:
		snprintf(buf, sizeof(buf), "%f", dat->m_flValue);
		break;
	default:
		return defaultValue;
	}
	dat->SetString(nullptr, buf);
	return dat->m_sValue;
}

const char16_t* KeyValues::GetWString(const char* keyName, const char16_t* defaultValue)
{
	KeyValues* dat = FindKey(keyName, false);
	if (!dat)
		return defaultValue;
	char buf[64];
	switch (dat->m_iDataType)
	{
	case TYPE_WIDE_STRING:
		return dat->m_wsValue ? dat->m_wsValue : u"";
	case TYPE_STRING:
	{
		std::u16string wide;
		if (!kv::Utf8ToUtf16(dat->m_sValue ? dat->m_sValue : "", wide))
			return defaultValue;
		dat->SetWString(nullptr, wide.c_str());
		return dat->m_wsValue;
	}
	case TYPE_INT:
	case TYPE_POINTER:
		snprintf(buf, sizeof(buf), "%d", dat->RawValue());
		break;
	case TYPE_FLOAT:
		snprintf(buf, sizeof(buf), "%f", dat->m_flValue);
		break;
	default:
		return defaultValue;
	}
	char16_t* wide = WidenAscii(buf);
	dat->SetWString(nullptr, wide);
	delete[] wide;
	return dat->m_wsValue;
}

int KeyValues::GetInt(const char* keyName, int defaultValue)
{
	KeyValues* dat = FindKey(keyName, false);
	if (!dat)
		return defaultValue;
	switch (dat->m_iDataType)
	{
	case TYPE_STRING:
		return kv::DecimalToInt(dat->m_sValue ? dat->m_sValue : "");
	case TYPE_FLOAT:
		return FloatToInt(dat->m_flValue);
	case TYPE_WIDE_STRING:
		return WideToInt(dat->m_wsValue);
	default:
		return dat->RawValue();
	}
}

float KeyValues::GetFloat(const char* keyName, float defaultValue)
{
	KeyValues* dat = FindKey(keyName, false);
	if (!dat)
		return defaultValue;
	switch (dat->m_iDataType)
	{
	case TYPE_STRING:
		return static_cast<float>(kv::DecimalToDouble(dat->m_sValue ? dat->m_sValue : ""));
	case TYPE_INT:
		return static_cast<float>(dat->m_iValue);
	case TYPE_FLOAT:
		return dat->m_flValue;
	default:
		return 0.0f;
	}
}

void* KeyValues::GetPtr(const char* keyName, void* defaultValue)
{
	KeyValues* dat = FindKey(keyName, false);
	if (!dat)
		return defaultValue;
	return dat->m_iDataType == TYPE_POINTER ? dat->m_pValue : nullptr;
}

Color KeyValues::GetColor(const char* keyName)
{
	Color color;
	KeyValues* dat = FindKey(keyName, false);
	if (!dat)
		return color;
	switch (dat->m_iDataType)
	{
	case TYPE_COLOR:
		color.SetColor(dat->m_Color[0], dat->m_Color[1], dat->m_Color[2], dat->m_Color[3]);
		break;
	case TYPE_FLOAT:
		color.SetColor(FloatToInt(dat->m_flValue) & 0xFF, 0, 0, 0);
		break;
	case TYPE_INT:
		color.SetColor(dat->m_iValue & 0xFF, 0, 0, 0);
		break;
	case TYPE_STRING:
	{
		const char* p = dat->m_sValue ? dat->m_sValue : "";
		int c[4] = {0, 0, 0, 0};
		for (int i = 0; i < 4; ++i)
		{
			bool isInt;
			const char* end = kv::ScanDecimal(p, &isInt);
			if (end == p)
				break;
			std::string number(p, end);
			c[i] = FloatToInt(strtod(number.c_str(), nullptr)) & 0xFF;
			p = end;
		}
		color.SetColor(c[0], c[1], c[2], c[3]);
		break;
	}
	default:
		break;
	}
	return color;
}

KeyValues::types_t KeyValues::GetDataType(const char* keyName)
{
	KeyValues* dat = FindKey(keyName, false);
	return dat ? static_cast<types_t>(dat->m_iDataType) : TYPE_NONE;
}

bool KeyValues::IsEmpty(const char* keyName)
{
	KeyValues* dat = FindKey(keyName, false);
	return !dat || (dat->m_iDataType == TYPE_NONE && !dat->m_pSub);
}

void KeyValues::SetString(const char* keyName, const char* value)
{
	KeyValues* dat = FindKey(keyName, true);
	if (!dat)
		return;
	char* copy = DupString(value ? value : ""); // value may be this node's own text
	dat->FreeValues();
	dat->m_sValue = copy;
	dat->m_iDataType = TYPE_STRING;
}

void KeyValues::SetWString(const char* keyName, const char16_t* value)
{
	KeyValues* dat = FindKey(keyName, true);
	if (!dat)
		return;
	char16_t* copy = DupWide(value ? value : u"");
	dat->FreeValues();
	dat->m_wsValue = copy;
	dat->m_iDataType = TYPE_WIDE_STRING;
}

void KeyValues::SetInt(const char* keyName, int value)
{
	if (KeyValues* dat = FindKey(keyName, true))
	{
		dat->m_iValue = value;
		dat->m_iDataType = TYPE_INT;
	}
}

void KeyValues::SetFloat(const char* keyName, float value)
{
	if (KeyValues* dat = FindKey(keyName, true))
	{
		dat->m_flValue = value;
		dat->m_iDataType = TYPE_FLOAT;
	}
}

void KeyValues::SetPtr(const char* keyName, void* value)
{
	if (KeyValues* dat = FindKey(keyName, true))
	{
		dat->m_pValue = value;
		dat->m_iDataType = TYPE_POINTER;
	}
}

void KeyValues::SetColor(const char* keyName, Color value)
{
	if (KeyValues* dat = FindKey(keyName, true))
	{
		dat->m_pValue = nullptr;
		for (int i = 0; i < 4; ++i)
			dat->m_Color[i] = value[i];
		dat->m_iDataType = TYPE_COLOR;
	}
}

namespace kv
{
namespace
{
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline const char* SkipSpace(const char* p, const char* end)
{
	while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
		++p;
	return p;
}
} // namespace

const char* ScanDecimal(const char* text, const char* end, bool* isInt)
{
	const char* p = SkipSpace(text, end);
	if (p < end && (*p == '+' || *p == '-'))
		++p;
	int digits = 0;
	while (p < end && IsDigit(*p))
		++p, ++digits;
	bool integer = true;
	if (p < end && *p == '.')
	{
		++p;
		integer = false;
		while (p < end && IsDigit(*p))
			++p, ++digits;
	}
	if (digits == 0)
		return text;
	if (p < end && (*p == 'e' || *p == 'E'))
	{
		const char* e = p + 1;
		if (e < end && (*e == '+' || *e == '-'))
			++e;
		if (e < end && IsDigit(*e))
		{
			while (e < end && IsDigit(*e))
				++e;
			p = e;
			integer = false;
		}
	}
	if (isInt)
		*isInt = integer;
	return p;
}

const char* ScanDecimal(const char* text, bool* isInt) { return ScanDecimal(text, text + strlen(text), isInt); }

// As strtoll in base 10 (the longest decimal prefix; saturating), clamped to 32 bits.
int32_t DecimalToInt(const char* text, const char* end)
{
	const char* p = SkipSpace(text, end);
	bool negative = false;
	if (p < end && (*p == '+' || *p == '-'))
		negative = *p++ == '-';
	int64_t magnitude = 0;
	for (; p < end && IsDigit(*p); ++p)
	{
		if (magnitude <= INT64_C(1) << 40) // far past 32 bits: the clamp below decides
			magnitude = magnitude * 10 + (*p - '0');
	}
	int64_t value = negative ? -magnitude : magnitude;
	if (value > INT32_MAX)
		return INT32_MAX;
	if (value < INT32_MIN)
		return INT32_MIN;
	return static_cast<int32_t>(value);
}

int32_t DecimalToInt(const char* text) { return DecimalToInt(text, text + strlen(text)); }

// The longest decimal prefix as strtod reads it. A number of at most 19
// significant digits whose mantissa fits a double exactly and whose power of
// ten is at most 22 either way is one exact multiplication or division, which
// rounds as strtod does; anything else goes to strtod.
double DecimalToDouble(const char* text, const char* end)
{
	static const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
										  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
	const char* numberEnd = ScanDecimal(text, end, nullptr);
	if (numberEnd == text)
		return 0.0;

	const char* p = SkipSpace(text, numberEnd);
	bool negative = false;
	if (*p == '+' || *p == '-')
		negative = *p++ == '-';
	uint64_t mantissa = 0;
	int significant = 0;
	int exponent = 0;
	bool exact = true;
	bool fraction = false;
	for (; p < numberEnd && (IsDigit(*p) || *p == '.'); ++p)
	{
		if (*p == '.')
		{
			fraction = true;
			continue;
		}
		int digit = *p - '0';
		if (mantissa == 0 && digit == 0)
		{
			if (fraction)
				--exponent;
			continue;
		}
		if (significant == 19)
		{
			exact = false;
			break;
		}
		mantissa = mantissa * 10 + static_cast<uint64_t>(digit);
		++significant;
		if (fraction)
			--exponent;
	}
	if (exact && p < numberEnd && (*p == 'e' || *p == 'E'))
	{
		++p;
		bool negativeExponent = false;
		if (*p == '+' || *p == '-')
			negativeExponent = *p++ == '-';
		int e = 0;
		for (; p < numberEnd; ++p)
			e = e < 100000 ? e * 10 + (*p - '0') : e;
		exponent += negativeExponent ? -e : e;
	}
	if (exact && mantissa == 0)
		return negative ? -0.0 : 0.0;
	if (exact && mantissa <= (UINT64_C(1) << 53) && exponent >= -22 && exponent <= 22)
	{
		double value = static_cast<double>(mantissa);
		value = exponent < 0 ? value / kPowersOfTen[-exponent] : value * kPowersOfTen[exponent];
		return negative ? -value : value;
	}
	std::string number(text, numberEnd);
	return strtod(number.c_str(), nullptr);
}

double DecimalToDouble(const char* text) { return DecimalToDouble(text, text + strlen(text)); }

size_t WideLength(const char16_t* text)
{
	size_t n = 0;
	while (text[n])
		++n;
	return n;
}

bool Utf8ToUtf16(const char* in, std::u16string& out)
{
	out.clear();
	const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
	while (*p)
	{
		uint32_t cp;
		int extra;
		if (*p < 0x80)
		{
			cp = *p;
			extra = 0;
		}
		else if ((*p & 0xE0) == 0xC0)
		{
			cp = *p & 0x1F;
			extra = 1;
		}
		else if ((*p & 0xF0) == 0xE0)
		{
			cp = *p & 0x0F;
			extra = 2;
		}
		else if ((*p & 0xF8) == 0xF0)
		{
			cp = *p & 0x07;
			extra = 3;
		}
		else
			return false;
		++p;
		for (int i = 0; i < extra; ++i, ++p)
		{
			if ((*p & 0xC0) != 0x80)
				return false;
			cp = (cp << 6) | (*p & 0x3F);
		}
		static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
		if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
			return false;
		if (cp >= 0x10000)
		{
			cp -= 0x10000;
			out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
			out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
		}
		else
			out.push_back(static_cast<char16_t>(cp));
	}
	return true;
}

bool Utf16ToUtf8(const char16_t* in, std::string& out)
{
	out.clear();
	for (const char16_t* p = in; *p; ++p)
	{
		uint32_t cp = *p;
		if (cp >= 0xD800 && cp <= 0xDBFF)
		{
			if (p[1] < 0xDC00 || p[1] > 0xDFFF)
				return false;
			cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
			++p;
		}
		else if (cp >= 0xDC00 && cp <= 0xDFFF)
			return false;
		if (cp < 0x80)
			out.push_back(static_cast<char>(cp));
		else if (cp < 0x800)
		{
			out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
			out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
		}
		else if (cp < 0x10000)
		{
			out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
			out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
			out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
		}
		else
		{
			out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
			out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
			out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
			out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
		}
	}
	return true;
}
} // namespace kv
