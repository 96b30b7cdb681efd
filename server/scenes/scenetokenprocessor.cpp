#include "server/scenes/scenetokenprocessor.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/brodel0/dbg.h"

CSceneTokenProcessor::CSceneTokenProcessor() : m_pCurrent(nullptr), m_pEnd(nullptr) { m_szToken[0] = '\0'; }

void CSceneTokenProcessor::SetBuffer(const char* text) { SetBuffer(text, text ? strlen(text) : 0); }

void CSceneTokenProcessor::SetBuffer(const char* text, size_t length)
{
	m_pCurrent = text;
	m_pEnd = text ? text + length : nullptr;
	m_szToken[0] = '\0';
}

const char* CSceneTokenProcessor::CurrentToken() { return m_szToken; }

bool CSceneTokenProcessor::GetToken(bool crossline)
{
	m_szToken[0] = '\0';
	const char* p = m_pCurrent;
	const char* end = m_pEnd;
	if (!p)
		return false;

	for (;;)
	{
		while (p < end && (unsigned char)*p <= ' ')
			++p;
		if (p + 1 < end && p[0] == '/' && p[1] == '/')
		{
			while (p < end && *p != '\n')
				++p;
			continue;
		}
		break;
	}

	if (p >= end)
	{
		m_pCurrent = end;
		return false;
	}

	size_t len = 0;
	auto append = [&](char c)
	{
		if (len < MAX_TOKEN - 1)
			m_szToken[len++] = c;
	};

	if (*p == '"')
	{
		++p;
		while (p < end && *p != '"')
			append(*p++);
		if (p < end)
			++p;
	}
	else if (*p == '{' || *p == '}')
	{
		append(*p++);
	}
	else
	{
		while (p < end && (unsigned char)*p > ' ' && *p != '{' && *p != '}' && *p != '"')
			append(*p++);
	}

	m_szToken[len] = '\0';
	m_pCurrent = p;
	return true;
}

bool CSceneTokenProcessor::TokenAvailable()
{
	const char* p = m_pCurrent;
	if (!p)
		return false;
	// Only the character right after the token counts: blanks before a line end,
	// a carriage return and the end of the text all leave a token available.
	if (p >= m_pEnd)
		return true;
	switch (*p)
	{
	case '\n':
	case ';':
	case '#':
		return false;
	case '/':
		return !(p + 1 < m_pEnd && p[1] == '/');
	default:
		return true;
	}
}

void CSceneTokenProcessor::Error(const char* fmt, ...)
{
	char text[2048];
	va_list args;
	va_start(args, fmt);
	vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	Warning("%s", text);
}
