#include "server/scenes/scenetokenprocessor.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"

CSceneTokenProcessor::CSceneTokenProcessor() : m_pEngine(nullptr), m_pCurrent(nullptr) { m_szToken[0] = '\0'; }

void CSceneTokenProcessor::SetBuffer(IEngineServer* engine, const char* text)
{
	SetBuffer(engine, text, text ? strlen(text) : 0);
}

void CSceneTokenProcessor::SetBuffer(IEngineServer* engine, const char* text, size_t length)
{
	m_pEngine = engine;
	if (text)
		m_Text.assign(text, length);
	else
		m_Text.clear();
	m_pCurrent = text ? m_Text.c_str() : nullptr;
	m_szToken[0] = '\0';
}

const char* CSceneTokenProcessor::CurrentToken() { return m_szToken; }

bool CSceneTokenProcessor::GetToken(bool crossline)
{
	m_szToken[0] = '\0';
	if (!m_pCurrent || !m_pEngine)
		return true;
	const char* next = m_pEngine->ParseFile(m_pCurrent, m_szToken, MAX_TOKEN);
	// The reader answers null once the text is used up; staying on the terminator
	// keeps every later token "" and the end of the text a place a token may follow.
	m_pCurrent = next ? next : m_Text.c_str() + m_Text.size();
	return true;
}

bool CSceneTokenProcessor::TokenAvailable()
{
	const char* p = m_pCurrent;
	if (!p)
		return false;
	// Only the character right after the token counts: blanks before a line end,
	// a carriage return and the end of the text all leave a token available.
	switch (*p)
	{
	case '\n':
	case ';':
	case '#':
		return false;
	case '/':
		return p[1] != '/';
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
