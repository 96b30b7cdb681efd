#ifndef QV_SCENES_SCENETOKENPROCESSOR_H
#define QV_SCENES_SCENETOKENPROCESSOR_H

#include <cstddef>

#include "server/scenes/iscenetokenprocessor.h"

// Cuts scene text into tokens: words, "{" and "}", and quoted strings (handed
// over without their quotes, no escapes). "//" starts a comment that runs to
// the end of the line. The text is not copied; it must outlive the parse.
class CSceneTokenProcessor : public ISceneTokenProcessor
{
public:
	enum
	{
		MAX_TOKEN = 1024
	};

	CSceneTokenProcessor();
	virtual ~CSceneTokenProcessor() = default;

	void SetBuffer(const char* text);
	void SetBuffer(const char* text, size_t length);

	const char* CurrentToken() override;
	// Moves to the next token; false (and CurrentToken "") once the text is
	// used up. The line-crossing argument is not needed by this format.
	bool GetToken(bool crossline) override;
	// Whether another token follows on the current line.
	bool TokenAvailable() override;
	void Error(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));

private:
	const char* m_pCurrent;
	const char* m_pEnd;
	char m_szToken[MAX_TOKEN];
};

#endif
