#ifndef QV_SCENES_ISCENETOKENPROCESSOR_H
#define QV_SCENES_ISCENETOKENPROCESSOR_H

// Token source of the scene text reader. CurrentToken is "" once the data
// is exhausted; every block reader relies on that to stop.
class ISceneTokenProcessor
{
public:
	virtual const char* CurrentToken() = 0;
	virtual bool GetToken(bool crossline) = 0;
	virtual bool TokenAvailable() = 0;
	virtual void Error(const char* fmt, ...) = 0;

protected:
	~ISceneTokenProcessor() = default;
};

#endif
