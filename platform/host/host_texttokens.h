#pragma once
// Words of the host's key-value texts (sound scripts, material files): quoted
// strings, bare words and single braces, with "//" comments skipped. Each word
// knows the line it started on; a quote that never closes runs to the end of
// the text and is marked.
#include <cctype>
#include <string>

class CHostTextTokens
{
public:
	explicit CHostTextTokens(const char* text) : m_p(text ? text : "") {}

	// False at the end of the text.
	bool Next(std::string& token, bool& brace)
	{
		token.clear();
		brace = m_unterminated = false;
		for (;;)
		{
			while (*m_p && isspace(static_cast<unsigned char>(*m_p)))
				if (*m_p++ == '\n')
					++m_line;
			if (m_p[0] == '/' && m_p[1] == '/')
			{
				while (*m_p && *m_p != '\n')
					++m_p;
				continue;
			}
			break;
		}
		m_tokenLine = m_line;
		if (!*m_p)
			return false;
		if (*m_p == '{' || *m_p == '}')
		{
			token = *m_p++;
			brace = true;
			return true;
		}
		if (*m_p == '"')
		{
			++m_p;
			while (*m_p && *m_p != '"')
			{
				if (*m_p == '\n')
					++m_line;
				token += *m_p++;
			}
			if (*m_p == '"')
				++m_p;
			else
				m_unterminated = true;
			return true;
		}
		while (*m_p && !isspace(static_cast<unsigned char>(*m_p)) && *m_p != '{' && *m_p != '}' && *m_p != '"')
			token += *m_p++;
		return true;
	}
	// The line the last word started on (from 1).
	int Line() const { return m_tokenLine; }
	// The last word was a quote without its closing mark.
	bool Unterminated() const { return m_unterminated; }

private:
	const char* m_p;
	int m_line = 1;
	int m_tokenLine = 1;
	bool m_unterminated = false;
};
