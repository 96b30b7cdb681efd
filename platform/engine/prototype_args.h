#pragma once
// What an effect-prototyping tool hands an effect it starts: the spawn options it was given, each
// a key such as "-FillVolume", some followed by a value.

class IPrototypeArgAccess
{
public:
	// The value after the key; "" for a key given without one; the fallback when the key is absent.
	virtual const char* FindArg(const char* key, const char* fallback = nullptr) = 0;

protected:
	~IPrototypeArgAccess() = default;
};
