#ifndef QV_SCENES_SCENETOKENPROCESSOR_H
#define QV_SCENES_SCENETOKENPROCESSOR_H

#include <cstddef>
#include <string>

#include "server/scenes/iscenetokenprocessor.h"

class IEngineServer;

// Cuts scene text into tokens with the engine's token reader: words, "{" and
// "}", ':' and quoted strings (handed over without their quotes, no escapes);
// "//" starts a comment that runs to the end of the line. The text is copied
// with a terminator, so it need not outlive the parse; it ends at its first
// NUL byte.
class CSceneTokenProcessor : public ISceneTokenProcessor
{
public:
	enum
	{
		MAX_TOKEN = 1024
	};

	CSceneTokenProcessor();
	virtual ~CSceneTokenProcessor() = default;

	// The engine whose token reader cuts the text; without one every token is "".
	void SetBuffer(IEngineServer* engine, const char* text);
	void SetBuffer(IEngineServer* engine, const char* text, size_t length);

	const char* CurrentToken() override;
	// Moves to the next token, which is "" once the text is used up; always
	// true. The line-crossing argument is not needed by this format.
	bool GetToken(bool crossline) override;
	// Whether another token follows on the current line.
	bool TokenAvailable() override;
	void Error(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));

private:
	IEngineServer* m_pEngine;
	std::string m_Text;
	const char* m_pCurrent;
	char m_szToken[MAX_TOKEN];
};

#endif
