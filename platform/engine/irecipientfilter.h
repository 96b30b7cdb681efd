#pragma once
// The clients a message, sound or temporary entity goes to, as the engine reads them.
class IRecipientFilter
{
public:
	virtual ~IRecipientFilter() = default;
	virtual bool IsReliable() const = 0;
	virtual bool IsInitMessage() const = 0;
	virtual int GetRecipientCount() const = 0;
	// The entity index of a recipient, -1 outside 0 .. count - 1.
	virtual int GetRecipientIndex(int slot) const = 0;
};
